// Associative arrays: a set of objects turned into one array object (a reference to an array
// block whose item references place a source block) or into plain copies, and the explosion of
// such an array back into ordinary entities.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/array_params.hpp"
#include "engine/doc_fwd.hpp"
#include "doc/handle.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/error.hpp"
#include "geom/bounds.hpp"
#include "geom/mat.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::array {

// Deepest block-reference nesting an array may hold, the two levels it adds included.
inline constexpr std::uint64_t kMaxNesting = 16;

// What `create` made: the array object when associative, and the number of copies.
struct Made {
    std::optional<Handle> array;
    std::uint64_t created = 0;
};
// Makes the array of the objects about the base point: associative, the sources removed; else
// plain copies on level 0.
std::expected<Made, EngineError> create(Session& session, std::span<const Handle> handles, brivok_geom::Vec2 base,
                                        brivok_doc::ArrayParams params, bool associative);

// Associative: {"handle", "created", "associative": true}; else {"created"}.
kit::Answer made_answer(const Made& made);

// A copy of the entity moved by the matrix and raised by dz, its handle kept, with layer "0" and
// ByBlock colour, linetype and lineweight taken from the parent reference, and no annotation
// scales (kit::out_of_block).
brivok_doc::entity::Entity placed(const brivok_doc::entity::Entity& parent, const brivok_doc::entity::Entity& e,
                                  const brivok_geom::Mat3& m, double dz = 0.0);

// The entities that replace an associative array's reference when it is exploded; none when the
// entity is not such a reference; into `places` (when given) the transform that put each. Registered
// with EXPLODE.
std::optional<std::vector<brivok_doc::entity::Entity>> explode_array(const brivok_doc::Drawing& drawing,
                                                                    const brivok_doc::entity::Entity& e,
                                                                    std::vector<brivok_geom::Mat3>* places = nullptr);

// Whether the entity can go into an array's blocks (its source, a replacement): a matrix must reach
// its geometry, and a viewport stays on its layout's sheet.
bool array_content(const brivok_doc::entity::EntityKind& kind);

// How deeply block references nest below the entities (0 to kMaxNesting + 1); the memo maps
// upper-cased block names to their depth so that every block is measured once.
std::uint64_t nesting(const brivok_doc::Drawing& drawing, std::span<const brivok_doc::entity::Entity> entities,
                      std::map<std::string, std::uint64_t>& memo, std::uint64_t depth);

// One transform per plain copy: the level-0 items other than the source's own position, each a
// turn about the base point by the item's rotation followed by its offset.
std::vector<brivok_geom::Mat3> item_mats(std::span<const brivok_doc::ArrayItem> items, brivok_geom::Vec2 base);

// (a x b), saturating at the largest 64-bit value.
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b);
// The count clamped to the 32 bits an array record holds.
std::uint32_t clamp32(std::uint64_t n);
// Refuses an array whose items times objects (at least 1) exceed MAXARRAY; objects given by their
// handles count the clip boundaries their copies make too.
std::optional<EngineError> check_size(const Session& session, std::uint64_t items, std::uint64_t objects);
std::optional<EngineError> check_size(const Session& session, std::uint64_t items, std::span<const Handle> objects);
// The largest count one dimension may take with the other dimensions' product and the objects.
std::uint64_t max_count(const Session& session, std::uint64_t others, std::uint64_t objects);

// The centre of a box: the fallback when it is not finite, (0, 0) when the box is empty.
brivok_geom::Vec2 box_centre(const brivok_geom::Bounds2& box, brivok_geom::Vec2 fallback);
// The centre of the first object's box: the fallback without a document or when the object is
// missing or its centre is not finite, (0, 0) when the box is empty.
brivok_geom::Vec2 first_centre(const Session& session, std::span<const Handle> handles, brivok_geom::Vec2 fallback);

// Plain copies of the objects (the path left out) along the path: `count` items spread over it,
// or items `spacing` apart; each turned with the path when aligned. The new handles.
std::expected<std::vector<Handle>, EngineError> arraypath(Session& session, std::span<const Handle> handles, Handle path,
                                                         std::optional<std::uint64_t> count,
                                                         std::optional<double> spacing, bool align);

// ---- what the JSON faces of ARRAYRECT and ARRAYPOLAR share ----
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};
// A count of 0 or more (0 counting as 1), else the default.
kit::Params::Read<std::uint64_t> read_count(const kit::Params& p, std::string_view key, std::uint64_t fallback);
// A length-like number, else the default; refused when its size makes no drawing.
kit::Params::Read<double> read_length(const kit::Params& p, std::string_view key, double fallback);
// "associative", else ARRAYASSOCIATIVITY.
kit::Params::Read<bool> read_associative(const Session& session, const kit::Params& p);

// Joins the module's hooks (the array slot of EXPLODE).
void install();

}  // namespace brivok_engine::cmd::array
