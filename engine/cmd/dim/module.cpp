// The annotate module's registration with the session: associative dimensions follow their
// geometry after every command.
#include "engine/assoc/update.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/hooks.hpp"

namespace brivok_engine::cmd::annotate {

void install() { hooks::set_assoc(&assoc::after_command); }

}  // namespace brivok_engine::cmd::annotate
