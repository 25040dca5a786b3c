// The hatch module (position 12): hatches and gradients, boundaries and regions, hatch editing.
// Their code, rows with it, is in engine/cmd/hatch/. The pattern-loading command stands in the
// property list.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::hatch {

std::vector<CommandSpec> specs() { return kit::rows({"hatch", "gradient", "boundary", "region", "hatchedit"}); }

}  // namespace brivok_engine::cmd::hatch
