// The view commands (position 7): zoom and its variants, the pan commands, regen, regenall,
// redraw, view.set, view.get, layout.set, the named views and the tiled model viewports. Only
// `view` and `-vports` record an undo step. Their code is in engine/cmd/view/; the zooms without
// parameters, zoom.object, the pans, regen, regenall, redraw, view.set and view.get declare their
// rows there too.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::view {

// Defined with their commands.
std::expected<Json, EngineError> run_zoom(Session& session, const Json& params);
std::expected<Json, EngineError> run_zoom_realtime(Session& session, const Json& params);
std::expected<Json, EngineError> run_zoom_dynamic(Session& session, const Json& params);
std::expected<Json, EngineError> run_zoom_window(Session& session, const Json& params);
MachineResult zoom_machine(Session& session);
MachineResult zoom_realtime_machine(Session& session);
MachineResult zoom_dynamic_machine(Session& session);
MachineResult zoom_window_machine(Session& session);
namespace named_views {
std::expected<Json, EngineError> run_view(Session& session, const Json& params);
MachineResult view_machine(Session& session);
}  // namespace named_views
namespace vports {
std::expected<Json, EngineError> run_vports(Session& session, const Json& params);
std::expected<Json, EngineError> run_activate(Session& session, const Json& params);
MachineResult vports_factory(Session& session);
}  // namespace vports
std::expected<Json, EngineError> run_layout_set(Session& session, const Json& params);

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc});
    auto zoom_menu = [](std::string_view item) { return std::vector<std::string_view>{"View", "Zoom", item}; };
    rows.add("zoom", "Zoom")
        .aliases({"z"})
        .params(
            "{mode: extents|all|window|previous|in|out|center|dynamic|scale|realtime|object, p1?, p2?, center?, "
            "height?, factor?, xp?: bool (scale relative to paper space: in a viewport, `factor` paper units per "
            "model unit), limits?: bool (scale relative to the limits)} (center/dynamic: `center` + `height`, or "
            "`factor` with `xp`/`limits`; realtime: `factor` about the view centre; typed: Enter at the first "
            "prompt starts Realtime)")
        .machine(&zoom_machine)
        .run(&run_zoom)
        .transparent();
    rows.add("zoom.realtime", "Zoom Realtime")
        .menu(zoom_menu("Realtime"))
        .params(
            "{factor} (> 1 zooms in, about the view centre); interactive: drag up to zoom in, down to zoom out, "
            "Esc or Enter ends")
        .machine(&zoom_realtime_machine)
        .run(&run_zoom_realtime)
        .transparent();
    rows.add("zoom.dynamic", "Zoom Dynamic")
        .menu(zoom_menu("Dynamic"))
        .params(
            "{center, height}; interactive: a view box over the drawing extents, a point places it, the next "
            "sizes it, Enter accepts")
        .machine(&zoom_dynamic_machine)
        .run(&run_zoom_dynamic)
        .transparent();
    rows.append(kit::rows({"zoom.previous"}));
    rows.add("zoom.window", "Zoom Window")
        .menu(zoom_menu("Window"))
        .params("{p1, p2}")
        .machine(&zoom_window_machine)
        .run(&run_zoom_window)
        .transparent();
    rows.append(kit::rows({"zoom.in", "zoom.out", "zoom.all", "zoom.extents"}));
    rows.append(kit::rows({"zoom.object"}));
    rows.append(kit::rows({"pan", "pan.left", "pan.right", "pan.up", "pan.down"}));
    rows.append(kit::rows({"regen", "regenall", "redraw", "view.set", "view.get"}));
    rows.add("layout.set", "Switch Layout").params("{name: \"Model\" | layout name}").run(&run_layout_set);
    rows.add("view", "Named Views...")
        .menu({"View", "Named Views..."})
        .aliases({"v"})
        .params(
            "{option: save|window|restore|delete|list|settings, name? (save/window/restore), names?: \"a,b*\" | "
            "[names] (delete/list; wildcards), p1?, p2? (window), layerSnapshot?: bool (save: default the Layer "
            "snapshot setting; settings: change it)} (typed VIEW / -VIEW: option prompts)")
        .machine(&named_views::view_machine)
        .run(&named_views::run_view)
        .undo(true);
    rows.add("-vports", "Viewports")
        .params(
            "{option: single|2|3|4|join|save|restore|delete|list, arrangement?: horizontal|vertical (2) | "
            "horizontal|vertical|above|below|left|right (3; default right), applyTo?: current|display (default "
            "current: split the current tile), name? (save/restore), names? (delete/list; wildcards), dominant?, "
            "join? (tile numbers from 1; dominant defaults to the current tile)} (model space; in a layout: MVIEW)")
        .machine(&vports::vports_factory)
        .run(&vports::run_vports)
        .undo(true);
    rows.add("vports.activate", "Set Current Viewport").params("{index: tile number from 1}").run(&vports::run_activate);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::view
