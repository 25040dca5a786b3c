// The result guard's scan: after a command that changed the drawing, find the first entity the
// command made or changed that holds an infinite or undefined number, or that it took beyond the
// range of a drawing, so that the session can refuse the result.
//
// The scan compares the drawing after the command with the one before and looks only at what
// changed. It relies on copy-on-write sharing and compares identities, never contents: a chunk
// of a store that the command did not touch is the same chunk object (same serial) in both
// drawings and is skipped whole; inside a changed chunk an entity that is the very same shared
// record as before is skipped. So the cost follows what the command changed, not the drawing.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/doc_fwd.hpp"

namespace brivok_engine::finite {

// The characters (UTF-16 units) of one text every DWG release written holds: its length is a
// 16-bit count, which in the code-page texts of 2000 and 2004 takes in the closing NUL. A text, a
// multiline text's contents or an attribute's value any longer would be cut where it is saved.
inline constexpr std::size_t kMostTextUnits = 65'534;

// A changed entity the guard refuses: it holds a non-finite number, or (`beyond_range`) its box
// reaches beyond the range of a drawing (engine/range.hpp) although it did not before the command.
struct Fault {
    Handle handle;
    bool beyond_range = false;
    // A text of it is longer than a DWG file holds (kMostTextUnits), although it was not before.
    bool text_too_long = false;
    friend bool operator==(const Fault&, const Fault&) = default;
};

// The first fault over model space, then each layout (paired with the before drawing's first
// layout of the same name, ASCII case ignored), then each block in name order (skipped while the
// before drawing shares the very same block record under exactly that name, else paired with the
// before drawing's block of that name).
std::optional<Fault> first_fault(const brivok_doc::Drawing& before, const brivok_doc::Drawing& after);

// The first fault of an entity of `after` that is new or changed against `before` (none:
// everything is new); none at once when both stores hold the very same chunks.
std::optional<Fault> changed_fault(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore* before,
                                   const brivok_doc::store::EntityStore& after);

// Whether a text the entity stores whole in a DWG file (a text's or attribute definition's value,
// a multiline text's contents, the values of a reference's attributes) is longer than
// kMostTextUnits.
bool text_over_dwg_limit(const brivok_doc::entity::Entity& e);
// How many objects of the drawing's spaces and blocks hold such a text: read so from a file,
// they are cut where the drawing is saved to DWG.
std::size_t texts_over_dwg_limit(const brivok_doc::Drawing& drawing);

// The fault of `e` taken as a new entity of the drawing, if any.
std::optional<Fault> entity_fault(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e);

// The numbers an entity stores, its common properties first, then its kind record.
bool numbers_finite(const brivok_doc::entity::Entity& e);

// One entity: its common properties, then its kind record, then its box (a box that is not
// empty must have finite corners).
bool entity_is_finite(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e);

}  // namespace brivok_engine::finite
