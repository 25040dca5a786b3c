// The layout module (position 23): layouts, paper-space viewports, model and paper space, page
// setup and plotting, plot styles and plotters. Their code is in engine/cmd/layout/; layout,
// layout.new, layout.delete, layout.rename, layout.copy and pspace declare their rows there too.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::plotters {
// Defined with the plotter store.
std::expected<Json, EngineError> run_plottermanager(Session& session, const Json& params);
MachineResult plottermanager_machine(Session& session);
}  // namespace brivok_engine::cmd::plotters

namespace brivok_engine::cmd::layout {

// Defined with their commands.
std::expected<Json, EngineError> run_vports_1(Session& session, const Json& params);
std::expected<Json, EngineError> run_vports_2(Session& session, const Json& params);
std::expected<Json, EngineError> run_vports_3(Session& session, const Json& params);
std::expected<Json, EngineError> run_vports_4(Session& session, const Json& params);
MachineResult vports_1_machine(Session& session);
MachineResult vports_2_machine(Session& session);
MachineResult vports_3_machine(Session& session);
MachineResult vports_4_machine(Session& session);
std::expected<Json, EngineError> run_mview(Session& session, const Json& params);
std::expected<Json, EngineError> run_mview_polygonal(Session& session, const Json& params);
MachineResult vports_machine(Session& session);
MachineResult mview_machine(Session& session);
MachineResult mview_polygonal_machine(Session& session);
std::expected<Json, EngineError> run_viewport_set(Session& session, const Json& params);
std::expected<Json, EngineError> run_vpclip(Session& session, const Json& params);
MachineResult vpclip_machine(Session& session);
MachineResult vplayer_machine(Session& session);

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    auto viewports_menu = [](std::string_view item) { return std::vector<std::string_view>{"View", "Viewports", item}; };
    rows.append(kit::rows({"layout", "layout.new", "layout.delete", "layout.rename", "layout.copy", "layout.list"}));
    rows.add("mview", "Viewports")
        .aliases({"mv"})
        .params(
            "{option?: fit|polygonal|object|on|off|lock|restore, p1?, p2? (default: printable area), count?: 1-4, "
            "arrangement?: vertical|horizontal|left|right|above|below, points?: [[x,y]…] + bulges? (polygonal), "
            "object? (closed object to clip by), handles? + locked? (on/off/lock), layout?}")
        .machine(&mview_machine)
        .run(&run_mview);
    rows.add("mview.polygonal", "Polygonal Viewport")
        .menu(viewports_menu("Polygonal Viewport"))
        .params("{points: [[x,y]…] (at least three), bulges?, layout?}")
        .machine(&mview_polygonal_machine)
        .run(&run_mview_polygonal);
    rows.add("vpclip", "Clip Viewport")
        .menu({"Modify", "Clip", "Viewport"})
        .params(
            "{handle?: viewport (default: selected or active), object?: closed object | points?: [[x,y]…] + "
            "bulges?, delete?: bool, layout?}")
        .machine(&vpclip_machine)
        .run(&run_vpclip);
    rows.add("vports", "New Viewports...")
        .menu(viewports_menu("New Viewports..."))
        .params(
            "{count?: 1-4, arrangement?, p1?, p2?, layout?} (typed in the Model tab: tiled viewports; their JSON "
            "form is -vports)")
        .machine(&vports_machine)
        .run(&run_mview);
    rows.add("vports.1", "1 Viewport")
        .menu(viewports_menu("1 Viewport"))
        .params("{p1?, p2?, layout?}")
        .machine(&vports_1_machine)
        .run(&run_vports_1);
    rows.add("vports.2", "2 Viewports")
        .menu(viewports_menu("2 Viewports"))
        .params("{p1?, p2?, arrangement?: vertical|horizontal, layout?}")
        .machine(&vports_2_machine)
        .run(&run_vports_2);
    rows.add("vports.3", "3 Viewports")
        .menu(viewports_menu("3 Viewports"))
        .params("{p1?, p2?, arrangement?: right|left|above|below|vertical|horizontal, layout?}")
        .machine(&vports_3_machine)
        .run(&run_vports_3);
    rows.add("vports.4", "4 Viewports")
        .menu(viewports_menu("4 Viewports"))
        .params("{p1?, p2?, layout?}")
        .machine(&vports_4_machine)
        .run(&run_vports_4);
    rows.add("viewport.set", "Viewport Properties")
        .params(
            "{handle? (default: selected viewports), scale?: paper units per model unit | \"1:50\", viewHeight?, "
            "center?: [x,y], locked?, freeze?: [layer], thaw?: [layer], colors?: {layer: color | null}}")
        .run(&run_viewport_set);
    rows.add("vplayer", "Viewport Layer Freeze")
        .params(
            "{handle?, freeze?: [layer], thaw?: [layer], colors?: {layer: color (\"red\" | 1..255 | \"r,g,b\") | "
            "null to clear}} (typed: option prompts)")
        .machine(&vplayer_machine)
        .run(&run_viewport_set);
    rows.append(kit::rows({"pagesetup", "plot", "exportpdf"}));
    rows.append(kit::rows({"mspace", "pspace"}));
    rows.append(kit::rows({"plotstyle", "stylesmanager"}));
    rows.add("plottermanager", "Plotter Manager...")
        .menu({"File", "Plotter Manager..."})
        .params(
            "{action?: list (default)|get|new|set|delete|load|save, name?: device, from?: device to copy (new), "
            "output?: pdf|png|svg, description?, resolution?: dpi, orientation?: portrait|landscape, defaultPaper?, "
            "paper?: {name, width, height (mm), margins?: [l,b,r,t] mm} (set: add or replace), removePaper?: name "
            "(set), text? (load), path? (save: native only; without it returns `text`)} (typed: option prompts)")
        .enabled(&always)
        .machine(&plotters::plottermanager_machine)
        .run(&plotters::run_plottermanager)
        .undo(false);
    rows.add("-plottermanager", "Plotter Manager")
        .params("as PLOTTERMANAGER (typed: option prompts)")
        .enabled(&always)
        .machine(&plotters::plottermanager_machine)
        .run(&plotters::run_plottermanager)
        .undo(false);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::layout
