// Numeric snap points on ellipses and NURBS splines: the point halfway along a curve
// (Midpoint), the feet of perpendiculars from a base point (Perpendicular) and the points where a
// line from the base point touches the curve (Tangent).
//
// The solvers probe a parametrised piece of curve (`Param`) at 513 evenly spaced parameters and
// refine every sign change of the condition by bisection; tangents to an ellipse are solved
// exactly by mapping the ellipse onto the unit circle. The probe count, the bisection limit and
// the root limit bound the work per curve: 513 evaluations plus at most 60 per root, at most 16
// roots. Nothing here fails: degenerate or invalid input gives no point.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "geom/vec.hpp"

namespace brivok_geom {
struct Spline;
namespace curve {
struct Ellipse;
}
}  // namespace brivok_geom

namespace brivok_engine::snap::curves {

using brivok_geom::Vec2;

// Probing: t_i = t0 + i·(t1 − t0) / 512 for i = 0..512.
inline constexpr std::size_t kProbeIntervals = 512;
inline constexpr int kBisections = 60;
inline constexpr std::size_t kMaxRoots = 16;

// A condition on d = point − base and the derivative T; a root is where it is zero.
using Condition = double (*)(Vec2 d, Vec2 t);
// d·T: zero where d is normal to the curve.
double perpendicular(Vec2 d, Vec2 t);
// d × T: zero where d runs along the curve.
double tangent(Vec2 d, Vec2 t);

// A parametrised piece of curve from t0 to t1. The curve is referenced, not owned: it must
// outlive the Param.
struct Param {
    const void* curve = nullptr;
    Vec2 (*point_fn)(const void* curve, double t) = nullptr;
    Vec2 (*derivative_fn)(const Param& self, double t) = nullptr;
    double t0 = 0.0;
    double t1 = 0.0;

    // centre + major·cos t + minor·sin t, derivative minor·cos t − major·sin t.
    static Param ellipse(const brivok_geom::curve::Ellipse& e, double t0, double t1);
    // Spline::eval and Spline::derivative.
    static Param spline(const brivok_geom::Spline& s, double t0, double t1);

    Vec2 point(double t) const { return point_fn(curve, t); }
    Vec2 derivative(double t) const { return derivative_fn(*this, t); }

    // The point halfway along the length of the 512-chord polygon of the probes; none when that
    // length is not positive and finite or the point is not finite.
    std::optional<Vec2> mid() const;
    // The points where f is zero, at most 16, in parameter order; roots closer than
    // (|P − base| + 1)·1e-9 to one already found are reported once.
    std::vector<Vec2> solve(Vec2 base, Condition f) const;
};

// The spline's domain (knots[p], knots[n]) when 0 < p < n, the knot count is n + p + 1, the
// knots never decrease and the two ends are finite with t0 < t1; none otherwise.
std::optional<std::pair<double, double>> spline_domain(const brivok_geom::Spline& s);

// Halfway along an open spline (none for a closed one) or an elliptical arc (none for a full
// ellipse: a sweep that is not finite, at most 1e-9, or within 1e-9 of 2π).
std::optional<Vec2> spline_mid(const brivok_geom::Spline& s);
std::optional<Vec2> ellipse_mid(const brivok_geom::curve::Ellipse& e);

std::vector<Vec2> spline_tangents(const brivok_geom::Spline& s, Vec2 base);
std::vector<Vec2> spline_perpendiculars(const brivok_geom::Spline& s, Vec2 base);
// Exact: up to two points, in the order the unit circle's tangent points come, those outside the
// arc's sweep left out; none from inside the ellipse.
std::vector<Vec2> ellipse_tangents(const brivok_geom::curve::Ellipse& e, Vec2 base);
// Over [start, start + sweep], the whole ellipse when the sweep is at most 1e-9.
std::vector<Vec2> ellipse_perpendiculars(const brivok_geom::curve::Ellipse& e, Vec2 base);

// The sweep end − start brought into [0, 2π) (0 when not finite), and whether it stands for the
// whole curve: at most 1e-9, or within 1e-9 of 2π.
double sweep_of(double start, double end);
bool is_full_sweep(double sweep);

}  // namespace brivok_engine::snap::curves
