// Moving, copying, rotating, scaling and mirroring entities: one plane transform applied to a
// list of entities of the active drawing, in place or as copies, and the removal of entities.
// The modify commands change many entities at once through these; the grip, array, align and
// path-array commands call `transform_entities` with their own matrices.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "geom/mat.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// An entity of a kind no program here knows is kept as read, so no matrix can reach its
// geometry: whatever places objects by a matrix (moves, copies, arrays, other spaces, other
// files) leaves it where it is or out, never where the objects around it no longer are.
bool transformable(const brivok_doc::entity::EntityKind& kind);
// What a block can hold: a viewport belongs to its layout's sheet, so a block (an array's too, and
// a written block's model space) leaves it where it is.
bool block_content(const brivok_doc::entity::EntityKind& kind);

// Applies `matrix` to the entities of the handles, in the order given, and gives the handles
// acted on in that order:
//   - in place (copy false): each entity found in model space or a layout is transformed where it
//     is (`EntityKind::transform`), keeping its handle, properties and store position; one on a
//     locked layer (its layer found by name, ASCII case ignored) is left out;
//   - as copies (copy true): each entity found gets a transformed copy with a new handle and the
//     source's common properties (its layer is neither created nor looked up; locked layers do
//     not matter), appended at the end of the source's own space; the copies are made, and
//     given, in the sources' draw order (Drawing::in_draw_order), not in the order given;
//   - handles that no space holds are left out, and so are entities of a kind no program here
//     knows (kept as read, they cannot follow a matrix); a handle listed twice is acted on twice;
//   - texts follow MIRRTEXT under a mirroring matrix (brivok_doc::entity::text_mirror);
//   - a copied dimension or associative hatch whose followed objects are copied in the same call
//     follows their copies (assoc::repoint_copies); a dimension's ties to objects not copied stay
//     only where its copied point still lies on them;
//   - in place, the clip boundary of a viewport moved without it takes the same matrix, unless it
//     is among `edited_apart` (objects the caller changes its own way, as STRETCH stretches);
//     as copies, a viewport copied without its boundary is clipped by a copy of it, given after
//     the others, so that what a command made counts them.
// It neither reads nor changes the selection, echoes nothing and records no undo step. The drawing
// is taken for writing only once something changes, so a call that changes nothing leaves the
// document's drawing the same shared value (and the session records no undo step for it). Fails
// with "no active document", or with the drawing's error once every handle is given out.
std::expected<std::vector<Handle>, EngineError> transform_entities(Session& session, std::span<const Handle> handles,
                                                                   const brivok_geom::Mat3& matrix, bool copy,
                                                                   std::span<const Handle> edited_apart = {});

// How many clip boundaries a copy of `handles` makes beside the copies: one for each clipped
// viewport listed without its boundary, so that a command bounding what it makes counts them.
std::size_t boundaries_copied_along(const brivok_doc::Drawing& drawing, std::span<const Handle> handles);

// The objects' start and end were turned round, their points staying where they were (a mirror
// of an arc, which runs counter-clockwise; a line rewritten from its other end): the constraints
// and dimension points on the start of one are put on its end, and the other way round, so that
// they stay on the points they were on.
void swap_turned_ends(brivok_doc::Drawing& drawing, std::span<const Handle> turned);

// Removes the entities of the handles from whichever space holds them, except those on locked
// layers; then empties the selection (also when nothing was removed). Gives the number removed;
// a handle that no space holds (or one listed again after its removal) removes nothing. Fails with
// "no active document".
std::expected<std::size_t, EngineError> erase(Session& session, std::span<const Handle> handles);

}  // namespace brivok_engine::cmd::kit
