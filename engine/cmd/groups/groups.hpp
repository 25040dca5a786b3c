// The group operations that GROUP, UNGROUP, GROUPEDIT, the group listing and -GROUP share, the
// upkeep that drops dead members after every command, and the selection hook that widens picks
// to whole groups. Every change goes through the session's drawing, copy on write, and checks
// come before the first change, so a refused operation leaves the drawing as it was.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/hooks.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct Group;
class GroupTable;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::groups {

using GroupList = brivok_doc::tables::GroupTable;

// The row fields the group commands share.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

// More groups than this are refused by `create`.
inline constexpr std::size_t kMaxGroups = 100'000;
// Elements of a JSON handle array read; the rest are ignored.
inline constexpr std::size_t kMaxHandles = 1'000'000;
// Lines of a listing.
inline constexpr std::size_t kMaxListLines = 100'000;

// In model space or a layout (model space first); block definitions do not count.
bool exists(const brivok_doc::Drawing& drawing, Handle h);
// Trimmed: not empty, at most 255 bytes, no leading "*", no control character and none of
// < > / \ " : ; ? * | , = `.
bool valid_name(std::string_view text);
// The handles of existing objects, each once, in order of first occurrence.
std::vector<Handle> existing(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles);
// "*A" and the lowest number no group uses (names compared in ASCII upper case).
std::string next_unnamed(const GroupList& groups);

// A new group at the end of the list; a name absent or blank gives an unnamed one. Failures name
// the command `group`.
std::expected<std::string, EngineError> create(Session& session, std::optional<std::string_view> name,
                                               std::string description, const std::vector<Handle>& handles,
                                               bool selectable);
// These name the command `groupedit`.
std::expected<void, EngineError> rename(Session& session, std::size_t index, std::string_view new_name);
std::expected<std::size_t, EngineError> add_members(Session& session, std::size_t index,
                                                    const std::vector<Handle>& handles);
struct Removed {
    std::size_t count = 0;  // member entries removed
    bool deleted = false;   // the group lost its last member and was removed
};
std::expected<Removed, EngineError> remove_members(Session& session, std::size_t index,
                                                   const std::vector<Handle>& handles);
// Dissolves the groups at these positions; the names in the order the positions were given.
std::expected<std::vector<std::string>, EngineError> ungroup(Session& session,
                                                             const std::vector<std::size_t>& indices);

// The first group whose name equals the trimmed name, ASCII case ignored.
std::optional<std::size_t> find(const brivok_doc::Drawing& drawing, std::string_view name);
// The positions of the groups holding the handle, last first.
std::vector<std::size_t> groups_of(const brivok_doc::Drawing& drawing, Handle h);
// The last-created group of the first handle that belongs to any group.
std::optional<std::size_t> picked_group(const GroupList& groups, const std::vector<Handle>& handles);
// The handle array under the key (absent or null: none); refusals name `groupedit`
// (fields.cpp reads the JSON).
std::expected<std::vector<Handle>, EngineError> handles_at(const Json& params, std::string_view key);
// The same of the value as given (null: none), named by the key in its refusals.
std::expected<std::vector<Handle>, EngineError> handles_in(const Json* value, std::string_view key);
// UNGROUP's `name`: comma-separated names in a text, or an array of names, each trimmed (blank
// pieces of a text dropped); refusals name `ungroup`.
std::expected<std::vector<std::string>, EngineError> group_names(const Json& value);

// "name: description, n object(s), selectable", counting the members that exist.
std::vector<std::string> list_lines(const GroupList& groups, const brivok_doc::Drawing& drawing);
// Echoes the listing, or "No groups defined.".
std::expected<void, EngineError> echo_list(Session& session);

// The after-command upkeep: drops handles of objects that are gone and groups left empty.
void after_command(Session& session, const hooks::DrawingPtr& before);

// The module's registration: the upkeep hook and the selection expansion.
void install();

}  // namespace brivok_engine::cmd::groups
