// The grip commands (position 20): dragging grips, moving, rotating, scaling and mirroring about
// a grip, the multi-function grip options, and the interactive hot-grip editor. Their rows and
// code are in engine/cmd/grip/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::gripcmds {

std::vector<CommandSpec> specs() {
    return kit::rows({"grip.move", "grip.stretch", "grip.rotate", "grip.scale", "grip.mirror", "grip.option", "grip"});
}

}  // namespace brivok_engine::cmd::gripcmds
