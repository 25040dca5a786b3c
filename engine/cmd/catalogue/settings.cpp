// The settings commands (position 27): the drafting toggles, object snaps, drafting settings,
// isometric drafting and the system variable commands. Their code, rows with it, is in
// engine/cmd/settings/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::settings {

std::vector<CommandSpec> specs() {
    return kit::rows({"ortho", "grid", "snap", "polar", "otrack", "dynmode", "lwdisplay", "isodraft", "isoplane",
                      "transparencydisplay", "qpmode", "selectioncycling", "osnap", "dsettings", "setvar", "getvar",
                      "sysvars"});
}

}  // namespace brivok_engine::cmd::settings
