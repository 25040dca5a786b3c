// EXPLODE: compound entities replaced by the simpler entities they are made of.
//
// `explode_kind` computes the pieces of one entity without touching the drawing (block insertion
// with explode adds them itself); `explode` replaces entities of the active drawing by their
// pieces. What each kind gives:
//   - 2D polyline, region: one line or arc per segment (Polyline::segments, Region::segments), at
//     z 0; widths and elevation are dropped;
//   - 3D polyline: one line per pair of consecutive points with their z, and the closing line of a
//     closed one;
//   - helix: its spline approximation;
//   - multiline text: one text per line of its plain text, each 5/3 of the height below the last;
//   - block reference: the items of an associative array (through the array slot below), else its
//     block's entities placed by the reference, once per column and row of its repetition; layer
//     "0" becomes the reference's layer and ByBlock colour its colour; nested references stay
//     references; a missing block gives none;
//   - dimension: its drawn geometry (lines, open polylines, 3-corner solids for filled arrowheads,
//     one middle-centre multiline text);
//   - multiline, tolerance frame: through their slots below;
//   - every other kind: none (cannot be exploded).
// An annotative text, multiline text, block reference or dimension is exploded as its copy at the
// factor it is drawn with, its pieces carrying no annotation scales. Pieces take the exploded
// entity's common properties unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "geom/mat.hpp"

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// ---- registration points ----
// The explosion of kinds that later families own: associative arrays (a block reference whose
// block carries array parameters), multilines and tolerance frames. Each slot is set once, from
// the owning module's `install` entry (the first installation wins). A slot answers none for "not
// exploded" (the entity stays as it is), else the pieces with handles still to be given; an empty
// slot answers none.
using PiecesFn = std::optional<std::vector<brivok_doc::entity::Entity>> (*)(const brivok_doc::Drawing& drawing,
                                                                          const brivok_doc::entity::Entity& entity);
// An array's pieces, and into `places` (when given) the transform that put each where it is
// from the object of a block it was made of (the identity for a piece of no block object).
using ArrayPiecesFn = std::optional<std::vector<brivok_doc::entity::Entity>> (*)(
    const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity,
    std::vector<brivok_geom::Mat3>* places);
void set_array_explode(ArrayPiecesFn fn);
void set_mline_explode(PiecesFn fn);
void set_tolerance_explode(PiecesFn fn);

// The pieces of one entity, handles unassigned (0, or a block entity's own handle), with final
// layers and colours; none when the kind cannot be exploded (the entity is to stay as it is).
// A block reference repeated in columns and rows whose pieces would number more than `limit`
// (MAXARRAY for the commands) fails with the array limit message and nothing is made. Of a block
// reference, `places` (when given) takes the transform that put each piece where it is.
std::expected<std::optional<std::vector<brivok_doc::entity::Entity>>, EngineError> explode_kind(
    const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity, std::size_t limit,
    std::vector<brivok_geom::Mat3>* places = nullptr);

// The common properties of an object taken out of a block: such an object is drawn at its stored
// size inside the block, however annotative, so it keeps no annotation scales that would redraw
// it at the current annotation scale once out.
void out_of_block(brivok_doc::entity::Common& common);

// Places an object of a block by the matrix of a reference and raises it by `up`, as the reference
// draws it: under unequal scales a circle, an arc or an ellipse becomes the ellipse or elliptical
// arc drawn, and a polyline with arc pieces one exact spline; everything else as
// `EntityKind::transform` places it (texts readable).
void place_as_drawn(brivok_doc::entity::EntityKind& kind, const brivok_geom::Mat3& m, double up);

// What `explode` does with entities on locked layers: passes them over, as a command that edits
// objects does, or explodes them too, for the objects a command has just placed itself (the
// reference of a starred INSERT).
enum class OnLocked : std::uint8_t { PassOver, Explode };

// Replaces each entity of the handles, in order, by its pieces: each piece gets the drawing's next
// handle and is appended to the space that held the entity. Entities on locked layers (unless
// `locked` says otherwise), handles that no space holds and kinds that cannot be exploded are
// passed over without a message. Then the selection is emptied. Gives the new handles in order;
// fails with "no active document" or with the error of `explode_kind` (the limit being the
// session's MAXARRAY), and then the session puts the drawing back.
std::expected<std::vector<Handle>, EngineError> explode(Session& session, std::span<const Handle> handles,
                                                        OnLocked locked = OnLocked::PassOver);

}  // namespace brivok_engine::cmd::kit
