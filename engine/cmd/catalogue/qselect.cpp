// Quick select (position 5): the filter command and its information command. Their rows and code
// are in engine/cmd/select/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::qselect {

std::vector<CommandSpec> specs() { return kit::rows({"qselect", "qselect.info"}); }

}  // namespace brivok_engine::cmd::qselect
