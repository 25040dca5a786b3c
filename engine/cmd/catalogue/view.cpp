// The view commands (position 7): zoom and its variants, the pan commands, regen, regenall,
// redraw, view.set, view.get, layout.set, the named views and the tiled model viewports. Only
// `view` and `-vports` record an undo step. Their code, with their rows, is in engine/cmd/view/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::view {

std::vector<CommandSpec> specs() {
    return kit::rows({"zoom", "zoom.realtime", "zoom.dynamic", "zoom.previous", "zoom.window", "zoom.in", "zoom.out",
                      "zoom.all", "zoom.extents", "zoom.object", "pan", "pan.left", "pan.right", "pan.up", "pan.down",
                      "regen", "regenall", "redraw", "view.set", "view.get", "layout.set", "view", "-vports",
                      "vports.activate"});
}

}  // namespace brivok_engine::cmd::view
