// Renaming named objects and making every reference follow, and the renames of the tables that
// have no command of their own.
//
// Names match ignoring ASCII case (doc/tables/name.hpp); a new name is written as given.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/function_ref.hpp"
#include "engine/cmd/kit/name_refs.hpp"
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

// What objects name and the walk that moves those names (engine/cmd/kit/name_refs.hpp), shared
// with the families that bring in or bind other drawings.
using kit::rename::each_name;
using kit::rename::follow_dim_names;
using kit::rename::Ref;
using kit::rename::rename_each;
using kit::rename::repoint;
using kit::rename::repoint_entity;
using kit::rename::uses;

// The rule of a new block, multileader style, table style, view or UCS name: the symbol-name
// rule and no leading "*".
bool valid_name(std::string_view name);
// Whether the table a rename word names ("block", "layer", "style", "linetype", "dimstyle",
// "tablestyle", "mleaderstyle", "view", "ucs") has a record of that name.
bool exists(const brivok_doc::Drawing& drawing, std::string_view word, std::string_view name);

// The rename of `rename`: the table a word names ("layer", "style" or "textstyle", "dimstyle",
// "linetype" or "ltype", "block", "ucs", "view", "tablestyle", "mleaderstyle" or
// "multileaderstyle", any case), refused in the name of the command that does it.
std::expected<void, EngineError> rename_in(Session& session, std::string_view word, const std::string& from,
                                           const std::string& to);

}  // namespace brivok_engine::cmd::props::rename
