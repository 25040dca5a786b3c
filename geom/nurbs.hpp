// Helpers of spline evaluation and editing: the five-point quadrature behind every curve length,
// Bezier knot sequences and degree elevation of one Bezier piece. The Spline methods of this
// module (derivatives, lengths, construction from curves, editing) are declared in spline.hpp.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geom/vec.hpp"

namespace brivok_geom::nurbs {

// Five-point Gauss-Legendre quadrature of f over [a, b], the terms summed in a fixed order so
// that results are reproducible bit for bit.
template <class F>
double gauss(double a, double b, F&& f) {
    const double c = 0.5 * (b - a);
    const double m = 0.5 * (a + b);
    return c * (0.5688888888888889 * f(m) + 0.4786286704993665 * f(m - 0.5384693101056831 * c) +
                0.4786286704993665 * f(m + 0.5384693101056831 * c) + 0.2369268850561891 * f(m - 0.906179845938664 * c) +
                0.2369268850561891 * f(m + 0.906179845938664 * c));
}

// x0 repeated d + 1 times, every inner breakpoint d times, the last d + 1 times.
std::vector<double> bezier_knots(std::span<const double> breakpoints, std::size_t degree);

// One degree elevation of a Bezier piece given as its first `count` homogeneous points
// (w·x, w·y, w): count + 1 points (i/r)·P(i−1) + (1 − i/r)·P(i), r = count.
std::vector<Vec3> elevate_bezier(std::span<const Vec3> points, std::size_t count);

// Length of the polygon through the points (0 for fewer than two).
double poly_len(std::span<const Vec2> points);

}  // namespace brivok_geom::nurbs
