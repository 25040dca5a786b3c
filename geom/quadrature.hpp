// Five-point Gauss-Legendre quadrature over one interval: the arc-length rule of ellipses and
// splines. Exact for polynomials up to degree nine; callers split long intervals first.
#pragma once

namespace brivok_geom::quadrature {

// The integral of f over [a, b]; the five terms are added in a fixed order so that every
// caller gets the same bits.
template <class F>
double gauss5(double a, double b, F&& f) {
    const double c = 0.5 * (b - a);
    const double m = 0.5 * (a + b);
    return c * (0.5688888888888889 * f(m) + 0.4786286704993665 * f(m - 0.5384693101056831 * c) +
                0.4786286704993665 * f(m + 0.5384693101056831 * c) + 0.2369268850561891 * f(m - 0.906179845938664 * c) +
                0.2369268850561891 * f(m + 0.906179845938664 * c));
}

}  // namespace brivok_geom::quadrature
