// Fitting splines through points: parameters and knot vectors, the open and closed (periodic)
// fits, and the kinked fit that makes corners at repeated points. Every caller fits through
// Spline::fit_with (spline.hpp); these are its building blocks. Pure functions that never fail:
// a system that cannot be solved falls back to a simpler curve.
//
// The interpolation and least-squares systems are banded and solved in O(n) memory and time.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geom/fit_options.hpp"
#include "geom/spline.hpp"
#include "geom/vec.hpp"

namespace brivok_geom::spline_fit {

// Fit-point parameters from 0 to 1 by the steps of `kind`; a closed list gets one more value for
// the closing chord (no points: a single 0 when closed, nothing when open).
std::vector<double> params(std::span<const Vec2> points, KnotParam kind, bool closed);

// Sum of the distances between consecutive points.
double chord_length(std::span<const Vec2> points);

struct Cleaned {
    std::vector<Vec2> points;
    // One per kept point: the point was given twice in a row (a corner).
    std::vector<bool> kinks;
};

// Drops points within 1e-12 of the previous kept one, marking a kink on that one. Closed, with at
// least 4 kept points, a last point on the first is dropped and its mark moved to the first.
Cleaned kinks(std::span<const Vec2> points, bool closed);

struct InterpKnots {
    std::size_t degree = 1;
    std::vector<double> knots;
};

// Averaged knots for interpolation through points at parameters t, with room for one more control
// point per given end tangent; degree min(count − 1, 3), at least 1.
InterpKnots interp_knots(std::span<const double> t, bool start_tangent, bool end_tangent);

// Clamped knots for a least-squares fit with `control_count` control points of `degree`.
std::vector<double> lsq_knots(std::span<const double> t, std::size_t control_count, std::size_t degree);

// n + 2p + 1 knots repeating the closed parameters t(0) … t(n−1) with period 1; domain 0 … 1.
std::vector<double> periodic_knots(std::span<const double> t, std::size_t n, std::size_t p);

// Open fit through cleaned points with sanitised options: interpolation (degree up to 3), or with
// a tolerance and 5 to 300 points the fewest-control-point cubic least-squares curve within it.
// Fewer than two points give an invalid placeholder.
Spline open_fit(std::span<const Vec2> points, const FitOptions& opts);

// Closed periodic cubic through (or, with a tolerance, near) cleaned points; a repeated closing
// point is dropped.
Spline closed_fit(std::span<const Vec2> points, KnotParam kind, double tolerance);

// One cubic through all points with corners where a point is given twice in a row; none when
// there is no interior kink (open) or no kink at all (closed), or the pieces do not join.
std::optional<Spline> kinked_fit(std::span<const Vec2> points, bool closed, const FitOptions& opts);

}  // namespace brivok_geom::spline_fit
