// Circles of a given radius tangent to two curves, for filleting arcs, circles, ellipses and
// splines (lines may take part too). The centre of such a circle lies on an offset of each curve
// at the radius, to one side or the other; the candidate centres are the crossings of sampled
// offsets, each refined by Newton's method on the exact offsets.
//
// Bounded in every dimension: at most 2049 samples per offset run, chunk boxes of 16 segments,
// a crossing search per pair of runs that stops once more than 512 crossings are listed, 40
// Newton steps per crossing and at most 64 results. Nothing is reported: degenerate input gives
// an empty list.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geom/bounds.hpp"
#include "geom/spline.hpp"
#include "geom/vec.hpp"

namespace brivok_geom {

// The operand of the tangent-circle search. A line takes part as the infinite line through its
// points and circles and ellipses whole; only a spline's parameter interval is bounded.
struct TanCurve {
    // p0 + t (p1 − p0)
    struct Line {
        Vec2 p0, p1;
    };
    // center + radius (cos t, sin t)
    struct Circle {
        Vec2 center;
        double radius = 0.0;
    };
    // center + major cos t + ratio (−major.y, major.x) sin t
    struct Ellipse {
        Vec2 center;
        Vec2 major;
        double ratio = 1.0;
    };
    struct Spline {
        brivok_geom::Spline spline;
    };
    // A parameter interval; only a bounded one limits the refinement.
    struct Range {
        double low = 0.0;
        double high = 0.0;
        bool bounded = false;
    };

    std::variant<Line, Circle, Ellipse, Spline> curve;

    static TanCurve line(Vec2 p0, Vec2 p1) { return {Line{p0, p1}}; }
    static TanCurve circle(Vec2 center, double radius) { return {Circle{center, radius}}; }
    static TanCurve ellipse(Vec2 center, Vec2 major, double ratio) { return {Ellipse{center, major, ratio}}; }
    static TanCurve spline(brivok_geom::Spline s) { return {Spline{std::move(s)}}; }

    Vec2 point(double t) const;
    // The derivative whose left normal gives the offset direction.
    Vec2 derivative(double t) const;
    // The parameters to search within the search box; none for a degenerate curve.
    std::optional<Range> range(const Bounds2& search_box) const;
    // The point at t moved by d along the unit left normal of increasing parameter; none where
    // the normal vanishes or the result is not finite.
    std::optional<Vec2> offset(double t, double d) const;
    // The curve's own box (a whole ellipse, a spline's finite control points).
    Bounds2 box() const;
};

// One tangent circle: its tangent points on the two curves, its centre and the two parameters.
struct CornerFit {
    Vec2 tan1;
    Vec2 tan2;
    Vec2 center;
    double t1 = 0.0;
    double t2 = 0.0;
};

namespace fillet {

using brivok_geom::CornerFit;
using brivok_geom::TanCurve;

// (parameter, offset point), parameters increasing along the run.
struct RunPoint {
    double t = 0.0;
    Vec2 p;
};
using Run = std::vector<RunPoint>;

// The offset at distance d sampled from lo to hi (1 interval for a line, 720 for circles and
// ellipses, 16 per control point within 256..2048 for splines), split where it is undefined;
// runs of fewer than two points are dropped.
std::vector<Run> sample(const TanCurve& curve, double lo, double hi, double d);
// Appends the parameter pairs where segments of the two runs cross; stops once the list holds
// more than 512 pairs after an append.
void crossings(const Run& a, const Run& b, std::vector<std::pair<double, double>>& list);
// The circles of radius r (finite, not negative; 0 gives the intersection points) tangent to
// both curves, in the order found, at most 64. The hint points (the picks) widen the search box.
std::vector<CornerFit> tangent_circles(const TanCurve& c1, const TanCurve& c2, double r, std::span<const Vec2> hints);

}  // namespace fillet

}  // namespace brivok_geom
