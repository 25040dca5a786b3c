// The array commands (position 17): creation, then the editing of an existing array. Their code,
// rows with it, is in engine/cmd/array/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::array {

std::vector<CommandSpec> specs() { return kit::rows({"array", "arrayrect", "arraypolar", "arrayedit", "arrayclose"}); }

}  // namespace brivok_engine::cmd::array
