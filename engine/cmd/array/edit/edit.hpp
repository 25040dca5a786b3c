// Editing an existing associative array: finding it, placing and picking its items, changing its
// parameters, moving its base point, rebuilding it, and opening its source objects for editing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/array_params.hpp"
#include "doc/entity/insert.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/mat.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::tables {
struct Block;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::array::edit {

// An item's (column or item, row, level).
using Triple = std::array<std::uint32_t, 3>;

// An array as found from its reference: copies of the reference record and the parameters, and
// the array block.
struct Found {
    Handle handle;
    brivok_doc::entity::Insert ref;
    brivok_doc::ArrayParams params;
    std::shared_ptr<const brivok_doc::tables::Block> block;

    // Array-block to drawing coordinates.
    brivok_geom::Mat3 transform() const;
    // The height the item's contents stand at above their own z: its elevation (levels, row
    // elevation) on top of the reference's; 0 for an item the array does not have.
    double height(Triple item) const;
};

std::expected<Found, EngineError> array_of(const brivok_doc::Drawing& drawing, Handle h);
// The item's placement in the array block: its rotation, then its offset.
std::expected<brivok_geom::Mat3, EngineError> item_place(const brivok_doc::ArrayParams& params, Triple item);
// The item whose box (grown by the tolerance) holds the point, the nearest box centre winning;
// none for an array of more items than MAXARRAY, or when an item's block is missing.
std::optional<Triple> item_at(const Session& session, Handle array, brivok_geom::Vec2 point, double tolerance);
// The centre of the objects' united box; (0, 0) when there is none.
brivok_geom::Vec2 centroid(const brivok_doc::Drawing& drawing, std::span<const Handle> handles);

// A JSON number or none (absent or null); another type is refused.
std::expected<std::optional<double>, EngineError> num_param(const Json& params, std::string_view key);
// Applies the JSON values to the parameters in their fixed order; `to_array` carries a drawing
// point (the centre) into array-block coordinates. The first bad value stops with its error.
std::optional<EngineError> apply_params(brivok_doc::ArrayParams& params, const Json& values,
                                        const brivok_geom::Mat3& to_array);

// Replaces the array's content by the items of the parameters (kept on a new array block) and
// optionally moves the reference; every check runs before the drawing changes.
std::optional<EngineError> rebuild(Session& session, Handle array, brivok_doc::ArrayParams params,
                                   std::optional<brivok_geom::Vec2> insert = std::nullopt);
// Moves the array's base point to a drawing point, the items staying where they are.
std::optional<EngineError> rebase(Session& session, Handle array, brivok_geom::Vec2 point);
// Removes the anonymous blocks among the names that nothing uses any more.
void drop_unused(brivok_doc::Drawing& drawing, std::span<const std::string> names);

// The array block carrying an open source edit and its record, both within the drawing.
struct OpenEdit {
    const std::string& block;
    const brivok_doc::SourceEdit& record;
};
std::optional<OpenEdit> open_edit(const brivok_doc::Drawing& drawing);
// Refused while any array's source objects are open for editing.
std::optional<EngineError> refuse_while_editing(const Session& session);
// Places copies of the source objects at the item, selects them and marks the edit open.
std::expected<std::vector<Handle>, EngineError> open_source(Session& session, Handle array, Triple item);
// Ends the open edit: saves the edited objects as the new source, or discards them.
std::expected<bool, EngineError> close_source(Session& session, bool save);
// A new block of copies of the objects, based at the drawing point, in the array's coordinates.
std::expected<std::string, EngineError> block_from(Session& session, Handle array, std::span<const Handle> objects,
                                                   brivok_geom::Vec2 base);
// After each command while an edit is open: the objects a command made while it took away
// objects from outside the edit are kept out of it.
void track_edit(Session& session, const std::shared_ptr<const brivok_doc::Drawing>& before);

// An item number from JSON: [i, j?, level?].
std::optional<Triple> item_param(const Json& value);

}  // namespace brivok_engine::cmd::array::edit
