// The layout module (position 23): layouts, paper-space viewports, model and paper space, page
// setup and plotting, plot styles and plotters. Their code, with their rows, is in
// engine/cmd/layout/ and, for the plotter manager, engine/cmd/plotters/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::layout {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"layout", "layout.new", "layout.delete", "layout.rename", "layout.copy", "layout.list"}));
    rows.append(kit::rows({"mview", "mview.polygonal", "vpclip", "vports", "vports.1", "vports.2", "vports.3",
                           "vports.4", "viewport.set", "vplayer"}));
    rows.append(kit::rows({"pagesetup", "plot", "exportpdf"}));
    rows.append(kit::rows({"mspace", "pspace"}));
    rows.append(kit::rows({"plotstyle", "stylesmanager"}));
    rows.append(kit::rows({"plottermanager", "-plottermanager"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::layout
