// Renaming named objects and making every reference follow: what objects name a linetype, a
// text style, a dimension style, a block, a multileader style or a table style, the walk that
// moves those references to a new name over model space, every layout and every block
// definition (copying only the chunks and definitions that hold one), and the renames of the
// tables that have no command of their own.
//
// Names match ignoring ASCII case (doc/tables/name.hpp); a new name is written as given.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/function_ref.hpp"

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::props::rename {

// The kinds of name an object can carry besides its layer.
enum class Ref : std::uint8_t { Linetype, TextStyle, DimStyle, Block, MLeaderStyle, TableStyle };

// Calls `visit` with every name of a `ref` kind the object holds:
//   Linetype     its own linetype, its attributes' linetype overrides, a dimension's linetype
//                overrides;
//   TextStyle    texts, multiline texts, attribute definitions, the attributes of a block
//                reference, the text of a multileader, a dimension's text style override;
//   DimStyle     dimensions, leaders and tolerance frames;
//   Block        block references, a multileader's block content, a dimension's arrowhead
//                overrides;
//   MLeaderStyle multileaders;  TableStyle tables.
void each_name(const brivok_doc::entity::Entity& e, Ref ref,
               brivok_base::FunctionRef<void(const std::string&)> visit);
// Whether one of those names matches `name`.
bool uses(const brivok_doc::entity::Entity& e, Ref ref, std::string_view name);
// Moves each of those references that names `old_name` to `new_name`.
void repoint_entity(brivok_doc::entity::Entity& e, Ref ref, std::string_view old_name, std::string_view new_name);
// Offers each of those references to `rename`, which gives its new name or none to keep it.
void rename_each(brivok_doc::entity::Entity& e, Ref ref,
                 brivok_base::FunctionRef<std::optional<std::string>(std::string_view)> rename);
// The same for every object of model space, the layouts and the block definitions.
void repoint(brivok_doc::Drawing& drawing, Ref ref, std::string_view old_name, std::string_view new_name);

// The rule of a new block, multileader style, table style, view or UCS name: the symbol-name
// rule and no leading "*".
bool valid_name(std::string_view name);
// Whether the table a rename word names ("block", "layer", "style", "linetype", "dimstyle",
// "tablestyle", "mleaderstyle", "view", "ucs") has a record of that name.
bool exists(const brivok_doc::Drawing& drawing, std::string_view word, std::string_view name);

// The run function of `rename`: {table, from, to}; null when done.
std::expected<Json, EngineError> run_rename(Session& session, const Json& params);

}  // namespace brivok_engine::cmd::props::rename
