// The drawing-health commands (position 3): audit, recover and drawingrecovery, under File >
// Drawing Utilities, and the module's table-backed variables SAVETIME and SAVEFILEPATH. Their rows
// and code are in engine/cmd/health/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::audit {

// Defined with the variables.
std::vector<sysvars::TableVar> autosave_variables();

std::vector<CommandSpec> specs() {
    return kit::rows({"audit", "recover", "drawingrecovery"});
}

std::vector<sysvars::TableVar> variables() { return autosave_variables(); }

}  // namespace brivok_engine::cmd::audit
