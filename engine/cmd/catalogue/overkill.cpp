// Delete Duplicate Objects (position 13): the one row of `overkill`, between the hatch rows and
// the block rows. Its code is in engine/cmd/modify/ (overkill.cpp, duplicates.cpp).
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::overkill {

std::vector<CommandSpec> specs() { return kit::rows({"overkill"}); }

}  // namespace brivok_engine::cmd::overkill
