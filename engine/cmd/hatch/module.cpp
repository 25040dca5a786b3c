// The hatch module's registration with the session: associative hatches follow their boundary
// objects after every command, as the step after the dimensions.
#include "engine/assoc/update.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/hatch/assoc/assoc.hpp"

namespace brivok_engine::cmd::hatch {

void install() {
    brivok_engine::assoc::set_hatch_step(&hatch::assoc::update);
    brivok_engine::assoc::set_hatch_refit(&hatch::assoc::refit);
}

}  // namespace brivok_engine::cmd::hatch
