// The compare commands (position 21): compare, compare.next, compare.previous, compareclose.
// None changes a drawing or records an undo step. Their rows and code are in
// engine/cmd/file/compare/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::file::compare {

std::vector<CommandSpec> specs() { return kit::rows({"compare", "compare.next", "compare.previous", "compareclose"}); }

}  // namespace brivok_engine::cmd::file::compare
