// The edit commands (position 4): u, undo, redo, mredo, then the clipboard and selection
// commands. Their rows and code are in engine/cmd/edit/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::edit {

std::vector<CommandSpec> specs() {
    return kit::rows({"u", "undo", "redo", "mredo", "cutclip", "copyclip", "copybase", "pasteclip", "pasteblock",
                      "pasteorig", "erase.selection", "selectall", "ai_deselect", "select"});
}

}  // namespace brivok_engine::cmd::edit
