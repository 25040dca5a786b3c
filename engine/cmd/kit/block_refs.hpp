// Block references as every family that makes or follows them sees them: the block name rule,
// the self-reference test and the one routine that places a reference with its attributes
// (INSERT, BLOCK's convert mode, DIVIDE and MEASURE with a block, pasting, attaching a drawing).
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/entity/text_mirror.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::tables {
struct Block;
}
namespace brivok_doc::entity {
struct Insert;
struct Attrib;
}  // namespace brivok_doc::entity
namespace brivok_geom {
struct Mat3;
}
namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// ---- rules ----
// At most 255 bytes, not blank, not starting with "*", none of the characters <>/\":;?*|,=`.
// Not trimmed: leading and trailing spaces are part of a valid name.
bool valid_block_name(std::string_view name);
// The block a reference names; none for other kinds.
std::optional<std::string> referenced_block(const brivok_doc::entity::Entity& e);
// Whether any of the entities reaches the block `name` through references, directly or through
// the definitions they name (each definition expanded once, so cycles end).
bool references_block(const brivok_doc::Drawing& drawing, std::span<const brivok_doc::entity::Entity> entities,
                      std::string_view name);

// ---- placement ----
// The reference record (no attributes) of `block` with `base` in block coordinates put on `at`.
brivok_doc::entity::Insert insert_entity(const brivok_doc::tables::Block& block, brivok_geom::Vec2 at, double sx,
                                         double sy, double rotation, std::optional<brivok_geom::Vec2> base);
// The attribute a reference gets from a variable attribute definition: the definition's text
// placed by the reference transform `m`, the given value, the definition's tag and visibility,
// no prompt and no property overrides. A mirroring `m` treats the text as `text` says.
brivok_doc::entity::Attrib attribute_of(const brivok_doc::entity::Attrib& def, const brivok_geom::Mat3& m,
                                        std::string value, brivok_doc::entity::TextMirror text);
// Places a reference of the named block (exact name, else ignoring ASCII case) in the current
// space with one attribute per variable attribute definition, valued from `tags` (a JSON object
// of tag values; anything else gives the defaults). Fails with "Block \"{}\" not found.".
std::expected<Handle, EngineError> insert_with(Session& session, std::string_view name, brivok_geom::Vec2 at,
                                               double sx, double sy, double rotation,
                                               std::optional<brivok_geom::Vec2> base, const Json& tags);
std::expected<Handle, EngineError> insert(Session& session, std::string_view name, brivok_geom::Vec2 at,
                                          double scale, double rotation, const Json& tags);
// The attribute value for a tag among the tag values: the member of exactly that name, else the
// first (byte order) equal to it ignoring ASCII case; a string, a boolean ("true"/"false") or a
// number (as JSON writes it).
std::optional<std::string> value_for(const Json& tags, std::string_view tag);

namespace block_msg {
// "Block \"{name}\" not found."
std::string not_found(std::string_view name);
}  // namespace block_msg

}  // namespace brivok_engine::cmd::kit
