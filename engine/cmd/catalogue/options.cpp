// The options command (position 28). Its code and row are in engine/cmd/settings/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::options {

std::vector<CommandSpec> specs() { return kit::rows({"options"}); }

}  // namespace brivok_engine::cmd::options
