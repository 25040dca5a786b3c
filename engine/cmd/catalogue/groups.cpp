// The group commands (position 19): group, ungroup, groupedit, the group listing, -group and the
// group selection style. Their rows and code are in engine/cmd/groups/; -group, whose row names
// each option's keys in words, keeps its row here.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::groups {

namespace dash {
// Defined with the command (engine/cmd/groups/dash.cpp).
std::expected<Json, EngineError> run(Session& session, const Json& params);
MachineResult machine(Session& session);
}  // namespace dash

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"group", "ungroup", "groupedit", "groups.list"}));
    rows.add("-group", "Group Options")
        .aliases({"-g"})
        .params(
            "{option?: \"create\" (default) | \"?\" | \"order\" | \"add\" | \"remove\" | \"explode\" | \"rename\" | "
            "\"selectable\", name?, ...}: create {name?, description?, handles?, selectable?}; ? {name?: \"A*,B\" "
            "(default *)} \u2192 {groups}; order {name, from, to, count?: 1} (0-based positions); add/remove {name, "
            "handles? (default the selection)}; explode {name}; rename {name, newName}; selectable {name, "
            "selectable?: bool (default: toggle)}")
        .machine(&dash::machine)
        .run(&dash::run);
    rows.append(kit::rows({"pickstyle"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::groups
