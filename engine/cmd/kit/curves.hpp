// Geometry helpers that commands share: curve entities as chains of straight and circular
// pieces (`Chain`), measured and walked by arc length; objects by handle and by pick point; the
// locked-layer test; the distance from a point to an entity kind; the nearest parameter on a
// spline; the reversal of polyline vertices and splines; the arc constructions and bulge
// helpers; and the circles tangent to two or three objects (`TanObj`, `ttr`, `ttt`).
//
// Drawing, modify and edit commands (divide, measure, construction lines, revision clouds,
// wipeouts, centre marks, multilines, spline conversion, tangent circles, grips, polyline edit,
// fillet, lengthen, blend, join, reverse, path arrays, viewports) rely on the exact contracts
// below. Nothing here changes the drawing, nor the session but for `note_arc_drawn`, and nothing
// fails except `entity`: "nothing" is an absent optional, +infinity, false or a bulge of 0, and
// callers word their own messages.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/helpers.hpp"
#include "engine/json_fwd.hpp"
#include "geom/curve.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_geom {
struct Spline;
struct SplineLengthWalk;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::curves {

using brivok_geom::PolyVertex;
using brivok_geom::Segment;
using brivok_geom::Vec2;

struct CurvePath;

// A curve entity as pieces in travel order, each starting where the previous one ends (within
// the source geometry's tolerances). An arc piece is stored counter-clockwise with a direction
// flag; its sweep is norm_angle(end − start), 1e-9 or less counting as a full turn.
struct Chain {
    std::vector<Segment> segments;
    // A circle, a full ellipse, a closed polyline or 3D polyline (whose last piece returns to the
    // first point), or a spline whose closed flag is set.
    bool closed = false;

    // The curve an ellipse's or spline's chords follow: its length and the points along it are
    // taken on the curve itself, not on the chords. Null for the other kinds.
    std::shared_ptr<const CurvePath> curve;

    // The chain of a line (one piece, even of length 0), circle (two half-circle arcs from angle
    // 0), arc, ellipse (chords at 1e-4 × |major axis|, and the curve), 2D polyline (its
    // segments), 3D polyline (chords through its points' x and y) or spline (chords at 1e-4
    // drawing units, and the curve); chords shorter than 1e-15 are skipped. None for every other
    // kind and when no piece results.
    static std::optional<Chain> of(const brivok_doc::entity::EntityKind& kind);

    // The first piece's start and the last piece's end; none without pieces.
    std::optional<Vec2> start() const;
    std::optional<Vec2> end() const;
    // The sum of the pieces' lengths (radius × sweep for arcs), or the curve's length; 0
    // without pieces.
    double len() const;
    // Travelled backwards: pieces in reverse order, straight pieces swapped, arcs with the
    // direction flag flipped; the same closed flag.
    Chain reversed() const;
    // One vertex per piece (its start point; bulge tan(±sweep / 4) for arcs, negative when
    // clockwise; widths 0), plus the end point for an open chain.
    std::vector<PolyVertex> vertices() const;
    // The point at arc length s from the start and the unit direction of travel there (zero for
    // a degenerate piece), on the curve where there is one. Zero-length pieces are passed over; s at a piece boundary (within
    // 1e-12) belongs to the earlier piece; s below 0 gives the start of the first piece of
    // positive length, s beyond the chain its end. None without pieces. The first walk measures
    // the pieces once; later walks search those running lengths, so callers that walk often
    // build the chain once and walk it many times.
    std::optional<std::pair<Vec2, Vec2>> at_length(double s) const;

private:
    // The running length at the end of each piece, kept from the first walk. It is measured
    // again when the number of pieces or their storage changed since; a chain whose pieces are
    // replaced in place after a walk must be walked as a fresh copy.
    mutable std::vector<double> ends_;
    mutable const Segment* measured_ = nullptr;
    // A spline's running lengths along `curve`, likewise kept from the first walk.
    mutable std::shared_ptr<const brivok_geom::SplineLengthWalk> walk_;
    mutable const CurvePath* walked_ = nullptr;
};

// The distance from p to the infinite line through the two points of `line`; to its first point
// when |b − a|² is at most 1e-18.
double dist_inf(const brivok_geom::curve::Line& line, Vec2 p);

// ---- objects and handles ----

// A handle from JSON: a string read by Handle::parse_hex (trimmed, optional "+", hexadecimal of
// either case), or a non-negative JSON integer; none for anything else.
std::optional<Handle> handle_value(const Json& value);
// handle_value of the key's value; none when the parameters are not an object or lack the key.
std::optional<Handle> handle_param(const Json& params, std::string_view key);
// handle_value of each element of an array, the elements that give none dropped silently; empty
// for a value that is not an array. Each handle once (unique_handles).
std::vector<Handle> handle_list(const Json& value);

// A copy of the entity of the handle in the active drawing: model space first, then each
// layout in order. "no active document" without one, "no such object" when no space holds it.
std::expected<brivok_doc::entity::Entity, EngineError> entity(const Session& session, Handle handle);
// The object under the point in the space where commands act: the nearest visible entity within
// 1.5 × max(PICKBOX, 1) pixels (the pixel size of the current view). None without a document.
std::optional<Handle> pick_at(const Session& session, Vec2 p);
// The pick aperture of `pick_at` in drawing units.
double pick_aperture(const Session& session);
// A circle's centre and radius, or those of an arc's whole circle (engine/helpers.hpp).
using helpers::circle_of;
// Whether the entity's layer (the first table entry whose name matches, ASCII case ignored) is
// locked; false without a document, for an unknown handle or a layer missing from the table.
bool is_locked(const Session& session, Handle handle);

// ---- measuring and editing ----

// The smallest distance from p to the kind's display primitives (rays and construction lines as
// whole infinite lines, splines on chords at 0.001); +infinity when the kind has none.
double kind_distance(const brivok_doc::entity::EntityKind& kind, Vec2 p);
// The spline parameter nearest p: the best of 401 even samples over the domain, refined by 60
// ternary steps within one sample step either side.
double spline_param_of(const brivok_geom::Spline& spline, Vec2 p);
// The vertices of the same polyline travelled backwards: points reversed, each vertex taking the
// negated bulge and swapped widths of the piece that ended at its point. With `closing` the piece
// from the last vertex back to the first turns too (a closed polyline's, or the one an open
// polyline keeps for when it is closed); without, the last vertex gets bulge and widths 0.
std::vector<PolyVertex> reverse_vertices(const std::vector<PolyVertex>& vertices, bool closing);
// Spline::sub_between and Spline::reversed.
std::optional<brivok_geom::Spline> sub_spline(const brivok_geom::Spline& spline, double a, double b);
brivok_geom::Spline reverse_spline(const brivok_geom::Spline& spline);

// ---- arc constructions ----
//
// Every arc made here is stored counter-clockwise from its start angle to its end angle, both in
// [0, 2π). A construction that runs clockwise from the given start point is stored from the end
// point's angle to the start point's; the caller knows the travel from what it passed (the sign
// of the angle, chord or radius; for arc_sed the side of the direction the end lies on). None
// for degenerate or non-finite input and for a radius of 1e-9 or less.

// Start s, centre c, included angle a (counter-clockwise when positive; clamped to ±2π, so ±2π
// gives a full circle); none for |a| < 1e-12.
std::optional<brivok_geom::curve::Arc> arc_sca(Vec2 s, Vec2 c, double a);
// Start s, centre c, chord length l: always counter-clockwise from s, the larger arc for a
// negative l; none for |l| < 1e-12 or a chord longer than the diameter (+1e-9).
std::optional<brivok_geom::curve::Arc> arc_scl(Vec2 s, Vec2 c, double l);
// Start s, end e, included angle a (counter-clockwise from s when positive); none unless
// 1e-9 ≤ |a| < 2π − 1e-9 and the ends lie more than 1e-9 apart.
std::optional<brivok_geom::curve::Arc> arc_sea(Vec2 s, Vec2 e, double a);
// Start s, end e, direction of travel d at the start (any length); none when e lies on the
// tangent line, and, as for tangent_arc_bulge, when the arc would reach a full turn or beyond the
// range of a drawing (e all but on the tangent line).
std::optional<brivok_geom::curve::Arc> arc_sed(Vec2 s, Vec2 e, Vec2 d);
// Start s, end e, radius r: the smaller arc counter-clockwise from s for r > 0, the larger one
// for r ≤ 0; none when |r| cannot span the chord.
std::optional<brivok_geom::curve::Arc> arc_ser(Vec2 s, Vec2 e, double r);

// The bulge of the polyline piece from s to e that passes through t (engine/helpers.hpp).
using helpers::bulge_through;
// The bulge of the piece from s to e that leaves s along the tangent t; 0 when degenerate.
double bulge_from_tangent(Vec2 s, Vec2 e, Vec2 t);
// bulge_from_tangent for a piece a command is about to draw, or none when no such piece can be
// drawn: e back along the tangent line closes the arc into a full circle (an included angle within
// 1e-9 of 2π, a bulge towards infinity), and an arc that reaches beyond the range of a drawing
// is one the session would refuse with the whole command. Every command that ends a tangent arc
// at a given point asks this first, so that the point is refused at its own prompt.
std::optional<double> tangent_arc_bulge(Vec2 s, Vec2 e, Vec2 t);
// The end point and unit tangent of travel at the end of the last line, arc or open 2D polyline
// of the space where commands act (store order, from the last entity back); lines of 1e-9 or
// less, closed polylines and every other kind are passed over; an arc ends at its start, turning
// clockwise, when note_arc_drawn last noted it drawn from its end. None without a document or
// when nothing qualifies.
std::optional<std::pair<Vec2, Vec2>> last_curve_end(const Session& session);
// Every arc command, typed or JSON, notes the arc it drew and the point it drew it from, so that
// last_curve_end goes on from where an arc drawn clockwise was drawn to.
void note_arc_drawn(Session& session, Handle arc, Vec2 from);

// ---- tangent circles ----

// What a tangent circle touches: the infinite line through two points, or a whole circle.
struct TanObj {
    struct Line {
        Vec2 a;
        Vec2 b;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Circle {
        Vec2 center;
        double radius = 0.0;  // never negative
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    std::variant<Line, Circle> shape;

    static TanObj line(Vec2 a, Vec2 b) { return TanObj{Line{a, b}}; }
    static TanObj circle(Vec2 c, double r) { return TanObj{Circle{c, r}}; }
    const Line* as_line() const { return std::get_if<Line>(&shape); }
    const Circle* as_circle() const { return std::get_if<Circle>(&shape); }

    // A line longer than 1e-9, a circle or arc (its whole circle), the piece of a 2D polyline
    // nearest the pick (the earlier on a tie; an arc piece as its circle), a ray or a
    // construction line; none for every other kind.
    static std::optional<TanObj> from_kind(const brivok_doc::entity::EntityKind& kind, Vec2 pick);
    // Where the circle (centre x, radius r) touches the object: the foot of the perpendicular
    // on a line; on a circle the nearer of the two points on the line of centres whose distance
    // from x is closest to r.
    Vec2 touch(Vec2 x, double r) const;
    // Where the centres of circles of radius r tangent to the object lie: the circles of radius
    // |R + r| and (unless equal within 1e-9) |R − r|; the lines parallel at r, left side first.
    std::vector<TanObj> offsets(double r) const;

    friend bool operator==(const TanObj&, const TanObj&) = default;
};

// The points where two offset objects meet (in the order of geom's intersect functions).
std::vector<Vec2> intersect_tan(const TanObj& a, const TanObj& b);
// The circle of radius r tangent to both objects whose tangent points lie nearest the two picks
// (summed distances; the first of equal scores). None for r ≤ 1e-9 or when none exists within
// max(r, 1) × 1e-6.
std::optional<brivok_geom::Circle> ttr(const TanObj& o1, Vec2 p1, const TanObj& o2, Vec2 p2, double r);

// One tangency condition on a circle of centre X and radius s: a line's n·X + k = σ·s, a
// circle's |X − C| = R + σ·s (outside), or |X − C| = s − R (the object inside the circle).
struct TanEq {
    enum class Form : std::uint8_t { Line, Circle, Inside };
    Form form = Form::Line;
    Vec2 n;            // line: unit left normal
    double k = 0.0;    // line: constant
    Vec2 c;            // circle: centre
    double r = 0.0;    // circle: radius
    double sigma = 0;  // +1 or −1 (0 for the inside form)
};
// The conditions an object offers: a line σ = +1 then −1; a circle outside, within, inside.
std::vector<TanEq> eq_variants(const TanObj& obj);
// The circle tangent to three objects whose tangent points lie nearest the picks, by Newton's
// method from the picks' centroid and from their circumcircle over every combination of
// conditions; none when nothing converges to a radius in (1e-9 g, 1e6 g], g the picks' scale.
// A circle that is one of the three objects does not count.
std::optional<brivok_geom::Circle> ttt(const TanObj& o1, Vec2 p1, const TanObj& o2, Vec2 p2, const TanObj& o3,
                                       Vec2 p3);

}  // namespace brivok_engine::cmd::curves
