// Spline: a planar non-uniform rational B-spline in the form it is drawn, stored and exchanged.
//
// The record holds the degree p, the knot vector (n + p + 1 non-decreasing values for n control
// points), the control points, optional weights (empty: every weight 1; a missing trailing
// weight counts as 1), and, for a fitted curve, its fit points, closed flag and fit options.
// The parameter domain is [knots[p], knots[n]].
//
// No operation fails: an invalid record (see is_valid) or degenerate input gives a documented
// neutral value or an empty optional. Evaluation, editing and fitting live in three sources:
// spline.cpp (record, point, tessellation, bounds), nurbs.cpp (derivatives, lengths,
// construction from other curves, editing) and spline_fit.cpp (fitting through points).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/json_sink.hpp"
#include "geom/bounds.hpp"
#include "geom/fit_options.hpp"
#include "geom/mat.hpp"
#include "geom/vec.hpp"

namespace brivok_geom {

namespace curve {
struct Ellipse;
}

// The integration intervals of one spline from a start parameter to one end of its domain, in
// walking order, with the running length at the end of each (Spline::length_walk).
struct SplineLengthWalk {
    std::vector<std::pair<double, double>> intervals;
    std::vector<double> ends;
    double start = 0.0;
    bool forward = true;
    // Every length a finite number of at least 0, so that the running lengths can be searched.
    bool searchable = true;
};

// The highest degree any spline may have. Evaluation costs O(p²) per point, so a record of a
// higher degree counts as invalid and every operation treats it as such; 25 is also the limit
// of degree elevation and of straight splines.
inline constexpr std::size_t kMaxSplineDegree = 25;
// The highest degree that drawing files keep: the DXF (and so the DWG) reader clamps a spline's
// degree, and a hatch edge's, to it, so no command may make a higher one.
inline constexpr std::size_t kMaxFileSplineDegree = 10;

struct Spline {
    std::size_t degree = 3;
    std::vector<double> knots;
    std::vector<Vec2> control;
    std::vector<double> weights;
    std::vector<Vec2> fit;
    bool closed = false;
    FitOptions fit_opts;

    friend bool operator==(const Spline&, const Spline&) = default;

    // ---- Record and evaluation -------------------------------------------------------------

    // 0 < p < n, p ≤ kMaxSplineDegree, n + p + 1 knots, none below its predecessor (NaN fails).
    bool is_valid() const;
    // weights[i], or 1 when weights is empty or too short.
    double weight(std::size_t i) const;
    // A closed curve repeats control points to close: its last one repeats the first (clamped
    // knots), or its last p the first p (periodic knots). The count of distinct control points,
    // and every index holding the same point as control point `index` (that index's copies in
    // ascending order; none past the control points). Moving one copy alone opens the curve.
    std::size_t distinct_controls() const;
    std::vector<std::size_t> control_copies(std::size_t index) const;
    // (knots[p], knots[n]); 0 and 1 stand in for knots the sequence does not hold.
    std::pair<double, double> domain() const;

    // The curve point at t (clamped into the domain; NaN gives a NaN point). Invalid: the first
    // control point, or (0, 0).
    Vec2 eval(double t) const;
    // First derivative with respect to the parameter; (0, 0) when invalid or not finite. A
    // non-finite t gives the derivative at the domain start.
    Vec2 derivative(double t) const;
    // Unit tangent, falling back to a short chord where the derivative vanishes; else (0, 0).
    Vec2 unit_tangent(double t) const;
    // Up to 4001 points from start to end, more for a longer control polygon relative to tol
    // (tol below 1e-9, or NaN, counts as 1e-9). Invalid: a copy of the control points.
    std::vector<Vec2> tessellate(double tol) const;
    // Box of the finite points of tessellate(0.001); the empty box when there are none.
    Bounds2 bounds() const;
    // Whether bounds() surely lies strictly inside `box`, clear of each of its sides, so that
    // uniting the two gives `box` again bit for bit; told from the control points alone, without
    // evaluating the curve. False when unsure (weights far from 1, coordinates that are not finite
    // or too large for the rounding margin).
    bool bounds_inside(const Bounds2& box) const;

    // Arc length of the whole domain (0 when invalid).
    double length() const;
    // Arc length between two parameters in either order, clamped into the domain; 0 when invalid,
    // for a non-finite end or a non-finite sum.
    double length_between(double a, double b) const;
    // The integration intervals between a and b: every knot strictly inside splits the range,
    // near-duplicates (< 1e-15) dropped, each piece cut into four equal intervals.
    static std::vector<std::pair<double, double>> length_intervals(std::span<const double> knots, double a, double b);
    // The parameter reached after walking |d| along the curve from t0, forward for d > 0 and
    // backward for d < 0; the domain end in that direction when the curve is shorter.
    double param_at_length(double t0, double d) const;
    // The walk from t0 forward or backward, measured once for walking it by many lengths.
    SplineLengthWalk length_walk(double t0, bool forward) const;
    // param_at_length(walk.start, d), the same number, found by searching the walk's running
    // lengths; a d against the walk's direction walks the curve again.
    double param_at_length(const SplineLengthWalk& walk, double d) const;

    // ---- Construction ----------------------------------------------------------------------

    // Clamped uniform knots on the points; degree 0 becomes 1, and a degree above
    // min(max(n − 1, 1), kMaxSplineDegree) is lowered to it. Fewer than 2 points give an invalid
    // degree-1 record with knots 0, 0, 1, 1.
    static Spline from_control(std::vector<Vec2> points, std::size_t degree);
    // The segment p0 → p1 as p + 1 evenly spaced control points (degree clamped to 1..25), knots
    // running over the segment's length (1 when it is shorter than 1e-12).
    static Spline from_line(Vec2 p0, Vec2 p1, std::size_t degree);
    // The exact rational quadratic of c + u·cos θ + v·sin θ, θ from start over the signed sweep,
    // in 1 to 4 pieces. None for non-finite input, |sweep| > 2π + 1e-9 or < 1e-12, or
    // degenerate axes.
    static std::optional<Spline> from_conic_arc(Vec2 c, Vec2 u, Vec2 v, double start, double sweep);
    // An ellipse or elliptical arc (a sweep of 1e-9 or less is the whole ellipse, which is then
    // marked closed); none as from_conic_arc.
    static std::optional<Spline> from_ellipse(const curve::Ellipse& e);
    // Control points from homogeneous triples (w·x, w·y, w); weights kept when rational.
    static Spline from_homogeneous(std::size_t degree, std::vector<double> knots, std::span<const Vec3> points,
                                   bool rational);
    // The control points as homogeneous triples (w·x, w·y, w).
    std::vector<Vec3> homogeneous() const;

    // ---- Editing (each returns a new record or none; the input is never changed) ----------

    // Inserts t (clamped into the domain) once. None when invalid, for 50,000 or more control
    // points, or a non-finite t.
    std::optional<Spline> insert_knot(double t) const;
    // Cuts at x after raising its multiplicity to p; none when that fails or x is the first knot.
    std::optional<std::pair<Spline, Spline>> split_raw(double x) const;
    // split_raw strictly inside the domain (more than 1e-12 from both ends), both pieces valid.
    std::optional<std::pair<Spline, Spline>> split_at(double x) const;
    // The piece between parameters a and b; no fit points, never closed.
    std::optional<Spline> sub_between(double a, double b) const;
    // The same curve with end knots of full multiplicity; fit points and options cleared.
    std::optional<Spline> clamped() const;
    // The same curve at a degree from p to 25, through Bezier decomposition.
    std::optional<Spline> elevated(std::size_t target_degree) const;
    // This curve followed by next, at the higher of the two degrees; the junction point is the
    // midpoint of this end and next's start. None for more than 20,000 control points together.
    std::optional<Spline> joined(const Spline& next) const;
    // A straight piece of the given length added along the end (or start) tangent.
    std::optional<Spline> extended(bool at_end, double distance) const;
    // The same curve run backwards over the same domain; fit data reversed, tangents swapped and
    // negated.
    Spline reversed() const;
    // Maps control and fit points by m; fit tangents by its linear part, renormalised (absent
    // when the image is not longer than 0.5 after normalising).
    void transform(const Mat3& m);

    // ---- Fitting through points (spline_fit.cpp) ----------------------------------------------

    // The one fitting entry point: sanitises the options, fits corners at repeated points (up to
    // 20,000 points), otherwise an open or closed periodic fit. Never fails; fewer than 2 points
    // give an invalid placeholder.
    static Spline fit_with(std::span<const Vec2> points, bool closed, const FitOptions& opts);
    // fit_with using this spline's fit options.
    Spline refit(std::span<const Vec2> points, bool closed) const;
    static Spline from_fit(std::span<const Vec2> points, bool closed);
    static Spline from_fit_points(std::span<const Vec2> points);
    // The parametrisation that reproduces this spline's knots from its fit points.
    KnotParam infer_knot_param() const;
};

namespace spline {

// The p + 1 non-zero basis values N(s−p) … N(s) at t (triangular recurrence); knot indices
// outside the sequence read as 0. Costs O(p²).
std::vector<double> basis(std::size_t s, double t, std::size_t p, std::span<const double> knots);

// Dense Gaussian elimination with partial pivoting (last row on ties); none when a pivot is below
// 1e-14. The caller gives n rows of n values. The fits never use it: their systems are banded.
std::optional<std::vector<double>> solve(std::vector<std::vector<double>> a, std::vector<double> b);

}  // namespace spline

// {"degree", "knots", "control", "weights", "fit", "closed", "fit_opts"}, every key always.
void serialize(brivok_base::json::Sink& s, const Spline& sp);

}  // namespace brivok_geom
