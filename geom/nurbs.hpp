// Helpers of spline evaluation and editing: the five-point quadrature behind every curve length,
// Bezier knot sequences and degree elevation of one Bezier piece. The Spline methods of this
// module (derivatives, lengths, construction from curves, editing) are declared in spline.hpp.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "geom/quadrature.hpp"
#include "geom/vec.hpp"

namespace brivok_geom::nurbs {

// Five-point Gauss-Legendre quadrature of f over [a, b]: the rule every curve length of the
// kernel uses (ellipses too), so the two always agree bit for bit.
template <class F>
double gauss(double a, double b, F&& f) {
    return quadrature::gauss5(a, b, std::forward<F>(f));
}

// x0 repeated d + 1 times, every inner breakpoint d times, the last d + 1 times.
std::vector<double> bezier_knots(std::span<const double> breakpoints, std::size_t degree);

// One degree elevation of a Bezier piece given as its first `count` homogeneous points
// (w·x, w·y, w): count + 1 points (i/r)·P(i−1) + (1 − i/r)·P(i), r = count.
std::vector<Vec3> elevate_bezier(std::span<const Vec3> points, std::size_t count);

// Length of the polygon through the points (0 for fewer than two).
double poly_len(std::span<const Vec2> points);

}  // namespace brivok_geom::nurbs
