// The hatch module (position 12): hatches and gradients, boundaries and regions, hatch editing.
// Their code, rows with it, is in engine/cmd/hatch/. The pattern-loading command stands in the
// property list. The module's table-backed variable HPNAME is kept with the pattern store.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/hatch_patterns.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::hatch {

std::vector<CommandSpec> specs() { return kit::rows({"hatch", "gradient", "boundary", "region", "hatchedit"}); }

std::vector<sysvars::TableVar> variables() { return {kit::hatch_patterns::hpname_variable()}; }

}  // namespace brivok_engine::cmd::hatch
