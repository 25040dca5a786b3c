// The layout module (position 23): layouts, paper-space viewports, model and paper space, page
// setup and plotting, plot styles and plotters. Their code is in engine/cmd/layout/; layout,
// layout.new, layout.delete, layout.rename, layout.copy and pspace declare their rows there too, as
// the plotter manager does in engine/cmd/plotters/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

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
std::expected<Json, EngineError> run_pagesetup(Session& session, const Json& params);
std::expected<Json, EngineError> run_plot_command(Session& session, const Json& params);
std::expected<Json, EngineError> run_exportpdf(Session& session, const Json& params);
namespace plotstyle {
std::expected<Json, EngineError> run_plotstyle(Session& session, const Json& params);
std::expected<Json, EngineError> run_stylesmanager(Session& session, const Json& params);
}  // namespace plotstyle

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
    rows.add("pagesetup", "Page Setup Manager...")
        .menu({"File", "Page Setup Manager..."})
        .params(
            "{layout?: current, device?: plotter name (PLOTTERMANAGER) | \"None\", paper?: the device's paper | "
            "\"A4\"|\"A3\"|\"Letter\"|\"ANSI B\"|…, width?, height? (mm), landscape?, margins?: [l,b,r,t] mm, "
            "lineweights?, plotArea?, scale?, scaleToFit?, center?, plotStyleTable?: "
            "\"monochrome.ctb\"|\"grayscale.ctb\"|\"default.ctb\"|\"None\"|…, displayPlotStyles?: bool}")
        .machine(nullptr)
        .run(&run_pagesetup);
    rows.add("plot", "Print...")
        .menu({"File", "Print..."})
        .aliases({"print"})
        .shortcut("Cmd+P")
        .params(
            "{path? (else returns base64 `data`), layout?: current|\"Model\", paper?, landscape?, fit?: bool, scale?: "
            "number | \"1:50\", lineweights?: bool, plotArea?: extents|display|limits|window (Model) | layout, "
            "window?: [[x1,y1],[x2,y2]]} (typed or from the menu: the Plot dialog)")
        .machine(nullptr)
        .run(&run_plot_command)
        .undo(false);
    rows.add("exportpdf", "Export to PDF...")
        .menu({"File", "Export to PDF..."})
        .params(
            "{path? (else returns base64 `data`), layout?, paper?, landscape?, fit?, scale?, lineweights?, "
            "plotArea?, window?} (as PLOT)")
        .machine(nullptr)
        .run(&run_exportpdf)
        .undo(false);
    rows.append(kit::rows({"mspace", "pspace"}));
    rows.add("plotstyle", "Plot Style...")
        .menu({"Format", "Plot Style..."})
        .params(
            "{name?: \"ByLayer\"|\"ByBlock\"|style name, handles?|handle? (default: the selection; nothing selected "
            "sets the current plot style for new objects, CPLOTSTYLE)} (no name: reports the current style and the "
            "named styles)")
        .machine(nullptr)
        .run(&plotstyle::run_plotstyle);
    rows.add("stylesmanager", "Plot Style Manager...")
        .menu({"File", "Plot Styles..."})
        .params(
            "{action?: list (default)|get|new|set|delete|load|save, name?: table (\"x.ctb\"/\"x.stb\"), kind?: "
            "colorDependent|named (new), from?: table to copy (new), description?, style?: {name, color?: "
            "\"#rrggbb\"|null, grayscale?, screening?: 0-100, linetype?: name|null, lineweight?: mm|null, end?, "
            "join?, fill?, description?} (set), removeStyle?: name (set, named tables), path? (load/save; save "
            "without one returns `text`), text? (load)}")
        .machine(nullptr)
        .run(&plotstyle::run_stylesmanager);
    rows.append(kit::rows({"plottermanager", "-plottermanager"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::layout
