// The small routines the object-edit and drawing commands share with the curve edits of the modify
// commands (join, trim, extend and fillet of ellipses, splines and polylines): the plain refusal, the
// replacement of one entity's geometry in place, the addition of a new entity with given
// properties to a named space, the end of a curve nearest a point, and the parameter samples of
// an elliptical arc.
//
// An edited entity keeps its handle, its common properties and its place in its store: commands
// build a new kind and store it with `set_kind`. New entities with explicit properties go through
// `push_entity`; `Session::add_entity` gives them the current ones instead.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct LwPolyline;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

using brivok_geom::Vec2;

// A refusal shown to the user as it stands: `EngineError::message` with a copy of the text.
EngineError other(std::string_view text);

// Replaces the kind of the entity of the handle, in whichever space holds it (model space first,
// then the layouts in order), keeping its handle, common properties and store position. Fails with
// "no active document", or with the drawing's missing-entity error ("no such entity
// Handle(...)") when no space holds the handle; the drawing is then left untouched (not even
// copied).
std::expected<void, EngineError> set_kind(Session& session, Handle handle, brivok_doc::entity::EntityKind kind);

// Adds an entity with exactly these common properties at the end of model space or of the layout
// of exactly that name (letter case counts), creating its layer when the table has none of that
// name (ASCII case ignored); the handle is the drawing's next one. Fails with "no active
// document", "no such space" (checked before anything changes) or the drawing's error once every
// handle is given out.
std::expected<Handle, EngineError> push_entity(Session& session, const brivok_doc::Space& space,
                                               brivok_doc::entity::Common common,
                                               brivok_doc::entity::EntityKind kind);

// Moves the entities just made in the current space to the space holding `source`, keeping their
// handles, so what is made from an object lies beside it. Nothing moves when `source` lies in the
// current space or in none.
std::expected<void, EngineError> beside_source(Session& session, Handle source, std::span<const Handle> made);

// The end of an open curve nearest `near` and the unit direction pointing away from the curve
// there: the kind as a chain of pieces (`curves::Chain::of`: lines, arcs, ellipses, polylines, 3D
// polylines, splines); the end when it is at most as far from `near` as the start (a tie goes to
// the end), with the last piece's forward tangent; else the start, with the first piece's tangent
// reversed. A tangent of length 1e-9 or less is the zero vector. None for other kinds, an empty
// chain or a closed one (circles, full ellipses, closed polylines and splines).
std::optional<std::pair<Vec2, Vec2>> curve_end(const brivok_doc::entity::EntityKind& kind, Vec2 near);

// start + i·sweep/n for i = first .. last (inclusive), in increasing i; empty when n is 0 or
// first > last. The trim and extend of elliptical arcs sample with n = 720 over 0 .. 720.
std::vector<double> ellipse_samples(double start, double sweep, std::size_t n, std::size_t first, std::size_t last);

// One width for the whole polyline: its constant width, with every vertex width cleared, since
// vertex widths win over the constant width in the files and in other programs.
void set_global_width(brivok_doc::entity::LwPolyline& poly, double width);

}  // namespace brivok_engine::cmd::kit
