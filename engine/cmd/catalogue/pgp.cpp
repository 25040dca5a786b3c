// The alias file commands (position 2): aliasedit, reinit. Their rows and code are in
// engine/cmd/file/; the alias store they read and fill is engine/alias_file.hpp.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::file::pgp {

std::vector<CommandSpec> specs() { return kit::rows({"aliasedit", "reinit"}); }

}  // namespace brivok_engine::cmd::file::pgp
