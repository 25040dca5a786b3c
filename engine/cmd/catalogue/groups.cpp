// The group commands (position 19): group, ungroup, groupedit, the group listing, -group and the
// group selection style. Their rows and code are in engine/cmd/groups/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::groups {

std::vector<CommandSpec> specs() {
    return kit::rows({"group", "ungroup", "groupedit", "groups.list", "-group", "pickstyle"});
}

}  // namespace brivok_engine::cmd::groups
