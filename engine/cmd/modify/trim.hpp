// BREAK, and the geometry of TRIM and EXTEND for lines, arcs, circles and 2D polylines: the
// cutting or boundary edges as a flat list of straight and circular pieces, positions along a
// polyline, and the operations on one object at one pick point. Ellipses and splines are handed
// to the curve edits (curve_edits.hpp).
//
// Everything works in the plane: pick points and crossings are 2D, and the lines and arcs written
// lie at z 0. New pieces take the source's properties and new handles and are appended to the
// store of the space that held the source. A failure leaves the drawing as it was.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/bounds.hpp"
#include "geom/curve.hpp"
#include "geom/polyline.hpp"
#include "geom/spline.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::modify {

using brivok_geom::Bounds2;
using brivok_geom::PolyVertex;
using brivok_geom::Segment;
using brivok_geom::Vec2;

// ---- edges ----

// Which objects serve as cutting or boundary edges.
struct EdgeOpts {
    // Absent: every visible entity of the space where commands act. Present: only those listed
    // (an empty list gives no edges). The object worked on is never its own edge.
    std::optional<std::vector<Handle>> edges;
    // Lines become 2e8 longer (1e8 each way), arcs whole circles, and an open 2D polyline's end
    // pieces likewise, before intersecting.
    bool extend_edges = false;
};

// The edges as pieces (edge_set), with the ellipses and splines their chords follow: a crossing found
// on a chord is taken onto the curve itself (`on_curve`), so that a cut or an extension ends on it.
struct EdgeSet {
    std::vector<Segment> segments;
    struct Curved {
        std::variant<brivok_geom::curve::Ellipse, brivok_geom::Spline> curve;
        std::size_t first = 0;  // its first chord among `segments`
        std::size_t count = 0;
        double t0 = 0.0;    // an ellipse's parameter at its first chord's start
        double step = 0.0;  // and over each chord
    };
    std::vector<Curved> curved;  // in the order of `first`
    // The far-reaching straight pieces (lengthened lines, rays, construction lines), each with a
    // point of the object it stands for and its direction: their far ends round off that line by
    // some 1e-8, so a crossing with one is taken back onto the line itself.
    struct Reaching {
        std::size_t index = 0;
        Vec2 point;
        Vec2 dir;  // unit
    };
    std::vector<Reaching> reaching;  // in the order of `index`

    // Where the crossing x of `piece` (a straight or circular piece) with segment i lies: on the
    // curve of a chord or the line of a far-reaching piece, where it meets the piece's line or
    // circle near x; else x.
    Vec2 on_curve(std::size_t i, const Segment& piece, Vec2 x) const;
    // The same for a curve (its point and derivative at a parameter) that crosses segment i at
    // its parameter t: the parameter within [lo, hi] where it meets the curve of that chord or the
    // line of that far-reaching piece, or t when segment i is neither or they meet nowhere near.
    double on_curve(std::size_t i, brivok_base::FunctionRef<Vec2(double)> point,
                    brivok_base::FunctionRef<Vec2(double)> derivative, double t, double lo, double hi) const;
    // Whether a curve (its point at a parameter) lies on the curve of chord i at t - h, t and
    // t + h: the same curve drawn twice there, which crosses it nowhere.
    bool runs_along(std::size_t i, brivok_base::FunctionRef<Vec2(double)> point, double t, double h) const;
    // The points where the curve of an ellipse's or spline's chords touches a straight or circular
    // piece without crossing it: there the curve bows past chords that miss the piece.
    void touches(const Segment& piece, brivok_base::FunctionRef<void(Vec2)> each) const;
    // Whether segment i is a chord of an ellipse or spline.
    bool is_chord(std::size_t i) const;
};

// The signed distance of p from the line or circle that carries a piece (left of a line, outside
// a circle positive), and its gradient.
double carrier_distance(const Segment& piece, Vec2 p, Vec2& grad);
// The edges in the space of `self` (the current space when no space holds it), in store order
// and each entity's primitive order: straight and circular pieces as they are, circles as
// full-turn arcs, ellipses and splines as chords (1e-4 relative and absolute), rays and
// construction lines as pieces 1e8 either way of their base, solids by their outline; points,
// texts, references and dimensions give none. Hidden entities, those on layers
// off or frozen, and `self` are passed over; so are entities whose box misses `near` when the
// edges are not lengthened (an edge that cannot reach the object changes nothing). "no active
// document" without a document or when that layout does not exist. A caller that has found the
// space of `self` already gives it as `self_space`.
std::expected<EdgeSet, EngineError> edge_set(const Session& session, const EdgeOpts& opts, Handle self,
                                             const std::optional<Bounds2>& near = std::nullopt,
                                             const brivok_doc::Space* self_space = nullptr);

// Where p lies along the piece in its direction of travel, as a fraction in [0, 1]: the clamped
// projection on a straight piece (0 for a piece of length 1e-9 or less), the angle travelled from
// the start over the sweep on an arc (a direction beyond either end of an arc gives the fraction
// of nearly a full turn, clamped).
double param_on(const Segment& piece, Vec2 p);

// The angle turned counter-clockwise from `start` to the direction of p seen from `centre`, in
// [0, 2pi). A direction less than 1e-9 before the start counts as the start: the start point
// itself, whose direction may come out a rounding below the stored start angle, would otherwise
// lie nearly a full turn on, beyond the arc's end.
double turn_from_start(Vec2 centre, double start, Vec2 p);

// The widths a piece of a 2D polyline starts and ends with.
struct Widths {
    double start = 0.0;
    double end = 0.0;
};

// The widths of a 2D polyline's piece (held by the vertex it starts at) one end of which moved
// along it, its length (or sweep) now `ratio` times what it was: the taper runs on evenly to the
// new end, so that the part kept is drawn at the widths it had; a width that would run below 0
// is 0. `start_moves` when the piece's start is the end that moved.
void taper_on(PolyVertex& piece, bool start_moves, double ratio);

// A piece's ends and bulge as its polyline holds them: an arc piece gives its ends and sweep back
// only to a rounding, so what is kept of a piece takes them from here.
struct HeldEnds {
    Vec2 start;
    Vec2 end;
    double bulge = 0.0;
};

// A 2D polyline's pieces (its segments) and the widths and held ends of each, from the vertex it
// starts at.
struct WidePieces {
    std::vector<Segment> pieces;
    std::vector<Widths> widths;
    std::vector<HeldEnds> held;
};
WidePieces wide_pieces(const brivok_doc::entity::LwPolyline& poly);

// The vertices of a chain of pieces (`held`, one for each piece, already turned round with a
// piece that runs the other way): each vertex the start and bulge a piece holds, or else the end
// the piece before holds where that lies within a rounding of the start found, so that only what
// no object stores is found again from an arc. Across a gap each vertex is the later piece's start.
std::vector<PolyVertex> held_vertices(std::span<const Segment> pieces, std::span<const std::optional<HeldEnds>> held,
                                      bool closed);

// The vertices of the part of a chain of pieces between the distances `from` and `to` from its
// start: in the chain's direction, an arc part's bulge on the vertex that starts it; the widths
// those of the pieces (`widths`, one for each piece, or none for widths 0), a piece cut inside
// taking the width that runs evenly between its ends at the cut; empty when no piece of positive
// length overlaps the interval. With `held` (one for each piece) an end the interval keeps is the
// polyline's own vertex, and a piece kept whole its own bulge, exactly.
std::vector<PolyVertex> sub_polyline(std::span<const Segment> pieces, double from, double to,
                                     std::span<const Widths> widths = {}, std::span<const HeldEnds> held = {});

// The object `source` of the drawing replaced by pieces of it (TRIM, BREAK): the object goes, and
// each piece, made in the plane, is added to `space` with the object's properties and height,
// drawn where it was drawn and in its groups in its place, with the data kept of the object and
// the dimensions tied to its points; their handles in order.
std::expected<std::vector<Handle>, brivok_doc::DocError> replace_by_pieces(
    brivok_doc::Drawing& drawing, const brivok_doc::Space& space, const brivok_doc::entity::Entity& source,
    std::vector<brivok_doc::entity::EntityKind> pieces);

// ---- BREAK ----

// Removes the part of a line, arc, circle or open 2D polyline between the projections of p1 and p2
// (a circle loses the part running counter-clockwise from p1 to p2), leaving the pieces under new
// handles, in order; none when nothing is left. Refusals: "no such object", "The object is on a
// locked layer.", "Cannot break that object." (other kinds, closed polylines), "Arc cannot be full
// 360 degrees." (a circle broken at one point).
std::expected<std::vector<Handle>, EngineError> break_entity(Session& session, Handle handle, Vec2 p1, Vec2 p2);

// ---- TRIM and EXTEND ----

// The TRIMMODE flag of FILLET and CHAMFER: false only when the variable holds the integer 0.
bool trim_mode(const Session& session);

using modify2::TrimFailure;

// Where a piece of a curve over [lo, hi] comes nearest a straight or circular edge (`slope`, the
// rate of change of its distance, changes sign there): the parameter of the touch when `off`, the
// signed distance from the edge, is within `tol` of zero there, or of both crossings when the
// piece bows right across from the side `side` gives the sign of. Shared by TRIM and EXTEND's
// search for curves that touch or graze an edge between the points they are traced by.
void touch_or_graze(brivok_base::FunctionRef<double(double)> slope, brivok_base::FunctionRef<double(double)> off,
                    double lo, double hi, double side, double tol, brivok_base::FunctionRef<void(double)> each);

// Removes the piece of the object between the cuts around the pick and gives the handles of what
// is left (new handles, in order along the object). Refusals: "no such object", "The object is on
// a locked layer.", "Object does not intersect a cutting edge.", "Circle must intersect cutting
// edges at two or more points.", "Polyline must intersect cutting edges at two or more points." (a
// closed polyline cut once), and those of the ellipse and spline trim.
std::expected<std::vector<Handle>, TrimFailure> trim(Session& session, Handle handle, Vec2 pick, const EdgeOpts& opts);

// Lengthens the end of the object nearer the pick to the nearest boundary edge ahead of it; the
// object keeps its handle. An open polyline moves its end vertex along the chord of its end
// piece, arc or not, keeping every bulge. Refusals: "no such object", "The object is on a locked
// layer.", "Object does not intersect an edge.", and those of the ellipse and spline extension.
std::expected<void, EngineError> extend(Session& session, Handle handle, Vec2 pick, const EdgeOpts& opts);

}  // namespace brivok_engine::cmd::modify
