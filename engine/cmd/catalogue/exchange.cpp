// The exchange module (position 24): import, export, plot preview and batch publish, and three
// commands that only refuse. Their code, with their rows, is in engine/cmd/exchange/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::exchange {

std::vector<CommandSpec> specs() {
    return kit::rows({"import", "export", "preview", "publish", "attach", "share", "3dorbit"});
}

}  // namespace brivok_engine::cmd::exchange
