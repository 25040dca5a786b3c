// Span search and B-spline basis on caller-supplied scratch, shared by evaluation and fitting.
#pragma once

#include <cstddef>
#include <span>

namespace brivok_geom::internal {

// The knot span of t for a spline of n control points and degree p, t already clamped into the
// domain: n − 1 at or above knots[n], else a bisection between low = p and high = n limited to
// 200 steps. The caller guarantees knots.size() > n.
std::size_t find_span(std::span<const double> knots, std::size_t n, std::size_t p, double t);

// The same bisection between explicit bounds (the periodic fits search between 3 and q + 3);
// the caller guarantees knots.size() > high.
std::size_t bisect_span(std::span<const double> knots, std::size_t low, std::size_t high, double t);

// The p + 1 non-zero basis values at t of span s into out; left and right are scratch arrays of
// p + 1 values. Knot indices outside the sequence read as 0.
void basis_into(std::size_t s, double t, std::size_t p, std::span<const double> knots, double* out, double* left,
                double* right);

}  // namespace brivok_geom::internal
