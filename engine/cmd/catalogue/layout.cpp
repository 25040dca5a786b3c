// The layout module (position 23): layouts, paper-space viewports, model and paper space, page
// setup and plotting, plot styles and plotters. Their code, with their rows, is in
// engine/cmd/layout/; the plotter manager's rows are still built here.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::plotters {
// Defined with the plotter store.
std::expected<Json, EngineError> run_plottermanager(Session& session, const Json& params);
MachineResult plottermanager_machine(Session& session);
}  // namespace brivok_engine::cmd::plotters

namespace brivok_engine::cmd::layout {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"layout", "layout.new", "layout.delete", "layout.rename", "layout.copy", "layout.list"}));
    rows.append(kit::rows({"mview", "mview.polygonal", "vpclip", "vports", "vports.1", "vports.2", "vports.3",
                           "vports.4", "viewport.set", "vplayer"}));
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
