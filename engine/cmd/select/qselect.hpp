// Quick select: the selection replaced, extended or thinned by type, layer, colour and one
// property test over the current space or the selection; and its companion that lists what can be
// filtered.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_engine::cmd::qselect {

enum class Op : std::uint8_t { Equal, NotEqual, Greater, Less, Wildcard };

// The handles to examine: the selection when `selection` (applyTo "sel..." or "current"), else
// every object of the current space in store order.
std::expected<std::vector<Handle>, EngineError> candidates(const Session& session, bool selection);
// No type, a blank one, "*", "all" and "multiple" match everything; else the display or the DXF
// type name, ASCII case ignored.
bool type_matches(const brivok_doc::entity::Entity& entity, const std::optional<std::string>& type);
// The object's properties as (name, scalar) pairs: the common ones first, then the rest of its
// property record by key, then its geometry's members (points split into their X, Y and Z); the
// first of each normalised name wins.
std::vector<std::pair<std::string, Json>> properties(const brivok_doc::Drawing& drawing,
                                                     const brivok_doc::entity::Entity& entity);
// Without white space, "-" and "_", lower-cased (full Unicode mapping).
std::string norm(std::string_view text);
std::optional<double> as_num(const Json& value);
std::string as_text(const Json& value);
bool compare(const Json& property, Op op, const Json& wanted);

}  // namespace brivok_engine::cmd::qselect
