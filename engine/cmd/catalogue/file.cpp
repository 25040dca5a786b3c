// The document commands (position 1): new, open, close, closeall, qsave, saveas,
// document.switch, document.bytes. None has a machine, records an undo step or runs
// transparently. Their rows and code are in engine/cmd/file/, one file per command.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::file {

std::vector<CommandSpec> specs() {
    return kit::rows({"new", "open", "close", "closeall", "qsave", "saveas", "document.switch", "document.bytes"});
}

}  // namespace brivok_engine::cmd::file
