// The blocks module's start-up, kept with the external references it loads: the external
// references of a drawing load when it is opened.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/hooks.hpp"

namespace brivok_engine::cmd::blocks {

void install() { hooks::set_after_open(&xref::after_open); }

}  // namespace brivok_engine::cmd::blocks
