// Plane curves and path pieces: straight pieces, circles, circular arcs, ellipses and elliptical
// arcs, and Segment (a straight piece or an arc with a direction of travel), with their
// tessellation, lengths, boxes, nearest points, offsets and constructions.
//
// Conventions: angles and ellipse parameters are radians, counter-clockwise. The sweep of an arc
// is norm_angle(end − start); a sweep of 1e-9 or less means the full circle. Tessellations append
// to a caller's buffer (never clearing it) and use the one chord-count rule, arc_segments, so a
// curve never yields more than 4097 points. Nothing here fails: degenerate input gives an absent
// optional or a documented neutral value.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_geom {

// Chords needed so that an arc of this radius and sweep stays within tol of them: 1 to 4096.
// The tolerance is never taken finer than 1e-6 × |radius|; a tiny or non-finite radius, or a
// non-finite sweep, gives 1.
std::size_t arc_segments(double radius, double sweep, double tol);

namespace curve {

// The sweep used for lengths and tessellation: norm_angle(end − start), or 2π when that is 1e-9
// or less (the full circle).
double full_sweep(double start, double end);
// Whether the angle theta lies on the counter-clockwise arc from start to end, with 1e-12 of
// angular slack at both ends (a full circle contains every angle).
bool contains_angle(double start, double end, double theta);

}  // namespace curve

// A full circle.
struct Circle {
    Vec2 center;
    double radius = 0.0;

    // The circle on the diameter pq.
    static Circle from_2_points(Vec2 p, Vec2 q);
    // The circle through three points; absent for collinear or non-finite points.
    static std::optional<Circle> from_3_points(Vec2 p1, Vec2 p2, Vec2 p3);

    void tessellate(double tol, std::vector<Vec2>& out) const;
    // Nearest point; the point at angle 0 for a point at the centre.
    Vec2 closest(Vec2 p) const;
    // The two points where the tangents from p touch the circle (empty when p is not outside).
    std::vector<Vec2> tangent_points(Vec2 p) const;
    // Common tangents as (point on this, point on other): outer pair first, then inner pair.
    std::vector<std::pair<Vec2, Vec2>> common_tangents(const Circle& other) const;

    friend bool operator==(const Circle&, const Circle&) = default;
};

namespace curve {

// Straight piece from a to b.
struct Line {
    Vec2 a;
    Vec2 b;

    // Unit direction a → b, or (0, 0).
    Vec2 dir() const { return (b - a).normalized(); }
    double len() const { return (a - b).len(); }
    double dist(Vec2 p) const { return closest(p).dist(p); }
    Vec2 closest(Vec2 p) const;
    // The piece moved to its left by d (to the right for a negative d).
    Line offset(double d) const;

    friend bool operator==(const Line&, const Line&) = default;
};

// Circular arc running counter-clockwise from the angle start to the angle end.
struct Arc {
    Vec2 center;
    double radius = 0.0;
    double start = 0.0;
    double end = 0.0;

    // The arc through three points, passing through the middle one; its start is the last
    // point's angle when the points turn clockwise. Absent for collinear or non-finite points.
    static std::optional<Arc> from_3_points(Vec2 first, Vec2 middle, Vec2 last);
    // Centre c, radius |s − c|, from the angle of s to the angle of e (e gives a direction only).
    static Arc from_start_center_end(Vec2 s, Vec2 c, Vec2 e);

    Vec2 point_at_angle(double a) const { return center + Vec2::from_angle(a) * radius; }
    Vec2 start_point() const { return point_at_angle(start); }
    Vec2 end_point() const { return point_at_angle(end); }
    // norm_angle(end − start) with the full-circle convention (2π at 1e-9 or less).
    double sweep() const { return full_sweep(start, end); }
    bool contains_angle(double a) const { return curve::contains_angle(start, end, a); }
    double len() const { return radius * sweep(); }
    Vec2 mid_point() const;
    Bounds2 bounds() const;
    Vec2 closest(Vec2 p) const;
    void tessellate(double tol, std::vector<Vec2>& out) const;

    friend bool operator==(const Arc&, const Arc&) = default;
};

// Ellipse or elliptical arc: the point at parameter t is center + major·cos t + minor()·sin t,
// and the arc runs counter-clockwise in t from start to end.
struct Ellipse {
    Vec2 center;
    Vec2 major;
    double ratio = 1.0;
    double start = 0.0;
    double end = 0.0;

    // ratio·(−major.y, major.x)
    Vec2 minor() const { return Vec2(-major.y, major.x) * ratio; }
    Vec2 point_at(double t) const {
        const Vec2 u = Vec2::from_angle(t);
        return center + major * u.x + minor() * u.y;
    }
    // d point_at / dt.
    Vec2 derivative(double t) const { return minor() * std::cos(t) - major * std::sin(t); }
    // Never fewer than 8 chords.
    void tessellate(double tol, std::vector<Vec2>& out) const;
    Bounds2 bounds() const;
    // Nearest point on a tessellation with chord tolerance |major| × 0.001.
    Vec2 closest(Vec2 p) const;
    // The parameter of a point in [0, 2π) (0 for a degenerate major axis).
    double param_of(Vec2 p) const;
    // Arc length of the sweep.
    double length() const;
    // Arc length from t0 to t0 + dt (0 unless dt is finite and positive).
    double arc_length_from(double t0, double dt) const;
    // The parameter reached after travelling len along the curve from t0 (backwards for a
    // negative len), not normalised; absent for a non-finite argument, a length of one
    // perimeter or more, or a perimeter of 1e-9 or less.
    std::optional<double> param_at_length(double t0, double len) const;

    friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

// The half-axes of the ellipse c + u·cos t + v·sin t, for any pair of conjugate half-axes u and v
// (the image of an ellipse's major and minor half-axes under a plane transform): the pair of
// conjugates that stand square, the first turned from u, the second from v, by the parameter
// `turn` (the first is the point at t = turn).
struct SquareAxes {
    Vec2 first;
    Vec2 second;
    double turn = 0.0;
};
SquareAxes square_half_axes(Vec2 u, Vec2 v);

}  // namespace curve

// A piece of a path: a straight piece, or an arc with a direction of travel. The arc is always
// stored counter-clockwise; ccw = false means it is travelled from its end angle to its start.
// Direction-dependent operations (start, end, at, tangent, offset, tessellate, reversed) honour
// the flag; the others depend only on the stored arc.
struct Segment {
    using Line = curve::Line;
    struct Arc {
        curve::Arc arc;
        bool ccw = true;
        friend bool operator==(const Arc&, const Arc&) = default;
    };

    std::variant<Line, Arc> piece;

    Segment() = default;
    Segment(Line l) : piece(l) {}  // NOLINT: a straight piece is a segment
    Segment(Arc a) : piece(a) {}   // NOLINT: an arc piece is a segment
    static Segment line(Vec2 a, Vec2 b) { return Segment(Line{a, b}); }
    static Segment arc(const curve::Arc& a, bool ccw) { return Segment(Arc{a, ccw}); }

    bool is_line() const { return piece.index() == 0; }
    bool is_arc() const { return piece.index() == 1; }
    const Line* as_line() const { return std::get_if<Line>(&piece); }
    const Arc* as_arc() const { return std::get_if<Arc>(&piece); }

    Vec2 start() const;
    Vec2 end() const;
    // The point at fraction t of the way in the direction of travel (t not clamped).
    Vec2 at(double t) const;
    double len() const;
    Vec2 mid() const;
    Bounds2 bounds() const;
    Vec2 closest(Vec2 p) const;
    // Unit tangent in the direction of travel, or (0, 0).
    Vec2 tangent(double t) const;
    // The piece moved to the left of its direction of travel; absent when an arc would shrink
    // to a radius of 1e-9 or less.
    std::optional<Segment> offset(double d) const;
    Segment reversed() const;
    // Appends the points in the direction of travel, both ends included.
    void tessellate(double tol, std::vector<Vec2>& out) const;

    friend bool operator==(const Segment&, const Segment&) = default;
};

namespace curve {
// The module's names for the shared types.
using brivok_geom::Circle;
using brivok_geom::Segment;
}  // namespace curve

}  // namespace brivok_geom
