// Grip editing as pure geometry: what an entity kind becomes when one of its grips is dragged,
// which multi-function options a grip offers and what applying one does, and the matrices of the
// move, rotate, scale and mirror grip modes.
//
// A grip is addressed by its position in `EntityKind::grips()`; every function here relies on
// that numbering (a line: start, midpoint, end; a 2D polyline: vertex 0, midpoint of its first
// kept segment, vertex 1, ...). Nothing here touches a drawing or a session, and nothing fails
// loudly: an impossible or degenerate edit is an absent result, and callers word their messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/json_fwd.hpp"
#include "geom/mat.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Ellipse;
struct LwPolyline;
}  // namespace brivok_doc::entity

namespace brivok_engine::grips {

using brivok_doc::entity::EntityKind;
using brivok_geom::Mat3;
using brivok_geom::Vec2;

// The multi-function grip options, in the order they are offered (also their numeric order).
enum class GripAction : std::uint8_t { AddVertex, RemoveVertex, ToArc, ToLine, Lengthen, Radius };
// The grip editing modes in their cycling order.
enum class GripMode : std::uint8_t { Stretch, Move, Rotate, Scale, Mirror };

// "addVertex", "removeVertex", "toArc", "toLine", "lengthen", "radius".
std::string_view json_name(GripAction action);
// The keyword label; its capitals are the abbreviation ("Add vertex", "conVert to arc").
std::string_view label(GripAction action);
// "** ADD VERTEX **" and the like.
std::string_view banner(GripAction action);
// An option from JSON: one of the names as a string, matched exactly, or an object whose only
// key is a name and whose value is null; none for anything else.
std::optional<GripAction> action_from_json(const Json& value);

// What a grip of a 2D polyline is: vertex k, or the midpoint of the segment starting at vertex s.
struct PolyGrip {
    enum class Kind : std::uint8_t { Vertex, Segment };
    Kind kind = Kind::Vertex;
    std::size_t index = 0;

    friend bool operator==(const PolyGrip&, const PolyGrip&) = default;
};
// The polyline grip of a grip number; none past the end of the grip list. Segments whose ends
// coincide without a bulge have no midpoint grip, so the numbering skips them.
std::optional<PolyGrip> poly_grip(const brivok_doc::entity::LwPolyline& polyline, std::size_t grip);
// The number in `after`'s grip list of grip `index` of `before`, `after` being `before` reshaped by
// grip drags: a polyline's midpoint grips come and go as its segments close up or open, so a grip
// keeps its vertex or segment, not its number. None when that grip is gone (a segment closed up).
std::optional<std::size_t> same_grip(const EntityKind& before, const EntityKind& after, std::size_t index);

// The kind with grip `index` dragged to `to`; none for a non-finite target, a grip past the end,
// or a result that would be degenerate.
std::optional<EntityKind> stretch_grip(const EntityKind& kind, std::size_t index, Vec2 to);
// The options the grip offers, in the order they are shown.
std::vector<GripAction> grip_actions(const EntityKind& kind, std::size_t index);
// The kind with the option applied; none when the grip doesn't offer it, a needed point is
// missing, an input is not finite or the result would be degenerate.
std::optional<EntityKind> grip_action(const EntityKind& kind, std::size_t index, GripAction action,
                                      std::optional<Vec2> to, std::optional<double> value);

// The transform of a grip mode from the base point to a second point: none for Stretch, a scale
// whose factor (the distance) is 1e-9 or less or not finite, and a mirror line shorter than 1e-9.
std::optional<Mat3> mode_matrix(GripMode mode, Vec2 base, Vec2 to);

// A copy of the kind moved by (dx, dy) through `EntityKind::transform`, so that everything the
// kind carries (attributes, hatch loops, table geometry) moves with it.
EntityKind translated(const EntityKind& kind, double dx, double dy);
// After the axes of an ellipse turned by +90°, turns its start and end parameters back by π/2
// so that an elliptical arc keeps its extent; a full ellipse is left alone.
void shift_params(brivok_doc::entity::Ellipse& ellipse);

}  // namespace brivok_engine::grips
