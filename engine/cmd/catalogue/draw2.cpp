// The further drawing commands (position 9): the arc and circle variants, arc continuation, the
// ellipse variants, divide and measure, revision clouds, wipeouts, 3D polylines, helices,
// control-vertex splines, centre marks and centre lines, followed by the multiline commands. Their
// code is in engine/cmd/draw/, beside the commands whose variants they are.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::draw2 {

// Defined with the drawing commands' variables in engine/cmd/draw/.
sysvars::TableVar revcloud_variable();
sysvars::TableVar wipeoutframe_variable();

namespace mline {

std::vector<CommandSpec> specs() { return kit::rows({"mline", "mlstyle", "mledit"}); }

}  // namespace mline

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"arc.sce",    "arc.sca",      "arc.scl",     "arc.sea",       "arc.sed",
                           "arc.ser",    "arc.cse",      "arc.csa",     "arc.csl",       "arc.continue",
                           "circle.cd",  "circle.2p",    "circle.3p",   "circle.ttr",    "circle.ttt",
                           "ellipse.axis", "ellipse.arc", "divide",     "measure",       "revcloud",
                           "revcloud.polygonal", "revcloud.freehand", "wipeout", "3dpoly", "helix",
                           "spline.cv",  "centermark",   "centerline"}));
    rows.append(mline::specs());
    return std::move(rows).take();
}

std::vector<sysvars::TableVar> variables() { return {revcloud_variable(), wipeoutframe_variable()}; }

}  // namespace brivok_engine::cmd::draw2
