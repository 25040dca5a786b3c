// Block references as every family that makes or follows them sees them: the block name rule,
// the self-reference test and the one routine that places a reference with its attributes
// (INSERT, BLOCK's convert mode, DIVIDE and MEASURE with a block, pasting, attaching a drawing).
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "doc/entity/text_mirror.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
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
// The block name a caller's text gives: the text as it is when a block has that name (blocks
// may keep leading and trailing spaces), else the text trimmed of white space (also without a
// drawing).
std::string given_block_name(const brivok_doc::Drawing* drawing, std::string_view text);
// Whether any of the entities reaches the block `name` through the blocks they show or name
// (references, multileader contents, dimension arrowheads and picture blocks), directly or
// through those definitions (each expanded once, so cycles end).
bool references_block(const brivok_doc::Drawing& drawing, std::span<const brivok_doc::entity::Entity> entities,
                      std::string_view name);

// ---- placement ----
// The reference record (no attributes) of `block` with `base` in block coordinates put on `at`.
brivok_doc::entity::Insert insert_entity(const brivok_doc::tables::Block& block, brivok_geom::Vec2 at, double sx,
                                         double sy, double rotation, std::optional<brivok_geom::Vec2> base);
// The attribute a reference gets from a variable attribute definition: the definition's text
// placed by the reference transform `m` and raised by `up`, the given value, the definition's tag
// and flags (constant aside), no prompt and no property overrides. A mirroring `m` treats the text
// as `text` says.
brivok_doc::entity::Attrib attribute_of(const brivok_doc::entity::Attrib& def, const brivok_geom::Mat3& m,
                                        std::string value, brivok_doc::entity::TextMirror text, double up = 0.0);
// How far a reference raises what its block holds: its base point is put at the reference's height.
double reference_lift(const brivok_doc::entity::Insert& ref, const brivok_doc::tables::Block& block);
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

// The X and Y factors of a "scale" parameter: one number for both (1 when not finite), or
// [x, y]; 1 and 1 when absent or of another type; none for an array that is no point.
std::optional<std::pair<double, double>> scale_factors(const Json& params);

// ---- placing by hand ----
// The machine that places a reference of `block` from its insertion point on (INSERT's, asking
// the insertion point, scale and rotation), which the block family provides as the program
// starts; null before that.
using PlaceMachine = std::unique_ptr<Interactive> (*)(std::string block);
void set_place_machine(PlaceMachine factory);
PlaceMachine place_machine();

// ---- insertion from a drawing file ----
namespace insert_file {
// The platform's path separators: a backslash is an ordinary file-name character on POSIX.
constexpr bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}
// The last part of a path (split at the platform's separators).
std::string_view file_name(std::string_view path);
// The file name without folder and extension (split at both separators on every platform).
std::string stem(std::string_view path);
}  // namespace insert_file

namespace block_msg {
// "Block \"{name}\" not found."
std::string not_found(std::string_view name);
}  // namespace block_msg

}  // namespace brivok_engine::cmd::kit
