// The layout module's registration with the session: clipped viewports follow their boundaries
// after every command, as the step after the dimensions.
#include "engine/assoc/update.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"

namespace brivok_engine::cmd::layout {

void install() { brivok_engine::assoc::set_viewport_step(&follow_boundaries); }

}  // namespace brivok_engine::cmd::layout
