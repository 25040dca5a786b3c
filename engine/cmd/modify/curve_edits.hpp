// Curve-level edits of ellipses and splines: the curve way of JOIN, and the trim and extend of
// ellipses, elliptical arcs and splines that TRIM and EXTEND hand over for kinds they do not treat
// themselves.
//
// Conventions: ellipse parameters are radians, normalised into [0, 2π); the forward distance from
// a to b is norm_angle(b − a); an ellipse is full when its sweep is 1e-9 or less or within 1e-9 of
// 2π. A spline's domain is Spline::domain(). Crossings of a curve with edges are found on chords
// (721 samples for an ellipse, 513 for a spline), each refined by 60 bisection steps of the
// curve's signed distance from the edge.
//
// Nothing here writes to the drawing except `join_curves`: trims and extensions return the
// new kinds for the caller to store. Refusals are plain messages (`modify2::other`).
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "geom/curve.hpp"
#include "geom/vec.hpp"

namespace brivok_geom {
struct Spline;
}
namespace brivok_doc::entity {
struct Ellipse;
}

namespace brivok_engine {
class Session;
}
namespace brivok_engine::cmd::modify {
struct EdgeSet;
}

namespace brivok_engine::cmd::modify2 {

using brivok_geom::Segment;
using brivok_geom::Vec2;

// A trim that failed. `misses` is set when nothing was cut on either side of the pick, or when a
// closed object meets no cutting edge at all: the outcomes on which quick trimming erases the
// object instead. A closed object crossed only once is refused without it and stays.
struct TrimFailure {
    EngineError error;
    bool misses = false;

    std::string text() const { return error.text(); }
};

// The pieces left of an ellipse, elliptical arc or spline once the piece between the two cuts
// around the pick point is removed: a full ellipse gives one arc, an elliptical arc or open spline
// one or two pieces, a closed spline one open spline (`curve_edits::trim_closed_spline`). A spline
// piece that cannot be cut out is left out. Refusals: "Cannot trim that object." (another kind),
// "Ellipse must intersect cutting edges at two or more points.", "Object does not intersect a
// cutting edge.", "Invalid spline.", and those of the closed-spline trim.
//
// `chords`, when given, is the edge set whose segments `edges` are: a crossing with a chord of one
// of its ellipses or splines, or with one of its far-reaching lines, is then taken onto that curve
// or line, so that the cut lies on the edge itself (here and in the extensions below).
std::expected<std::vector<brivok_doc::entity::EntityKind>, TrimFailure> trim_other(
    const brivok_doc::entity::EntityKind& kind, std::span<const Segment> edges, Vec2 pick,
    const modify::EdgeSet* chords = nullptr);

// An elliptical arc or open spline lengthened at the end nearer the pick until it meets a boundary
// edge. Refusals: "Cannot extend that object." (another kind), "Cannot extend a closed
// ellipse.", "Object does not intersect an edge.", and those of `curve_edits::extend_spline`.
std::expected<brivok_doc::entity::EntityKind, EngineError> extend_other(const brivok_doc::entity::EntityKind& kind,
                                                                        std::span<const Segment> edges, Vec2 pick,
                                                                        const modify::EdgeSet* chords = nullptr);

namespace curve_edits {

// The ellipse record as a plane curve (z dropped).
brivok_geom::curve::Ellipse plane_ellipse(const brivok_doc::entity::Ellipse& e);

// The curve way of JOIN. Looks the handles up in every space (each once, in order); none when no
// spline and no ellipse is among them (nothing checked, nothing changed). Otherwise, after these
// checks in order: any object on a locked layer, "An object is on a locked layer."; two or more
// ellipses and nothing else that lie on one ellipse merge into one elliptical arc, or the full
// ellipse, held by the first (the gaps between them filled except the widest); else every object
// is turned into spline pieces (`spline_pieces`), none at all gives "Select at least two objects to
// join.", a chain grown from the first piece (ends within 1e-6 meet) of fewer than two pieces
// "Objects are not connected end to end.", an object split between the chain and the rest "Only
// part of a polyline connects; join it whole or explode it first.", a pair that Spline::joined
// refuses "Cannot join these objects into a spline.". The joined spline (closed when its ends lie
// within 1e-6) replaces the geometry of the object of the first piece, which keeps its handle and
// properties; the other joined objects are removed and the selection emptied. Gives that object.
std::expected<std::optional<Handle>, EngineError> join_curves(Session& session, std::span<const Handle> handles);

// What must be added to b's parameters to express them in a's parametrisation when both lie on
// one ellipse (centres and axis lengths within max(|a.major|, 1) × 1e-6, ratios within 1e-9):
// for a circle (ratio 1) the difference of the major axes' directions, else 0 for the same major
// axis and π for the opposite one; none when they differ.
std::optional<double> same_ellipse(const brivok_geom::curve::Ellipse& a, const brivok_geom::curve::Ellipse& b);

// The arcs (start, sweep) of one ellipse, starts in [0, 2π) relative to the first arc's start,
// merged into one: none when they leave no gap wider than 1e-9 (the whole ellipse); otherwise the
// arc that skips only the widest gap (the later one on a tie), as (start, end) relative to the
// first arc's start: the gap's end and start, not normalised.
std::optional<std::pair<double, double>> merge_arcs(std::vector<std::pair<double, double>> arcs);

// A kind as spline pieces in its direction of travel: a line (longer than 1e-12) one straight
// spline; an arc one exact rational spline; an elliptical arc likewise (a full ellipse none); an
// open 2D polyline one spline per segment longer than 1e-12 (clockwise arcs start at the segment's
// start point); an open spline its clamped form; closed objects, circles and other kinds none.
std::vector<brivok_geom::Spline> spline_pieces(const brivok_doc::entity::EntityKind& kind);

// The points at the two ends of the spline's domain.
std::pair<Vec2, Vec2> ends(const brivok_geom::Spline& spline);

// A closed spline cut at the sorted, distinct parameters `cuts`, keeping the one open piece that
// does not hold the pick parameter: from the cut after the pick through the seam to the cut before
// it, or from the first to the last cut when the pick lies in the piece across the seam.
// Refusals: "Spline must intersect cutting edges at two or more points.", "Cannot trim that
// spline.".
std::expected<brivok_geom::Spline, EngineError> trim_closed_spline(const brivok_geom::Spline& spline,
                                                                   std::span<const double> cuts, double pick);

// An open spline lengthened along its end tangent (at the end nearer the pick; a tie goes to the
// end) to the nearest boundary crossing within 1e8 of that end. Refusals: "Cannot extend a closed
// spline.", "Invalid spline.", "The spline has no direction at that end.", "Object does not
// intersect an edge.", "Cannot extend that spline.".
std::expected<brivok_doc::entity::EntityKind, EngineError> extend_spline(const brivok_geom::Spline& spline,
                                                                         std::span<const Segment> edges, Vec2 pick,
                                                                         const modify::EdgeSet* chords = nullptr);

}  // namespace curve_edits

}  // namespace brivok_engine::cmd::modify2
