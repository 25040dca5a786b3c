// The further drawing commands (position 9): the arc and circle variants, arc continuation, the
// ellipse variants, divide and measure, revision clouds, wipeouts, 3D polylines, helices,
// control-vertex splines, centre marks and centre lines, followed by the multiline commands. Their
// code is in engine/cmd/draw/, beside the commands whose variants they are.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::draw2 {

// Defined with their commands in engine/cmd/draw/.
std::expected<Json, EngineError> run_arc_variant(Session& session, const Json& params);
std::expected<Json, EngineError> run_arc_continue(Session& session, const Json& params);
MachineResult arc_continue_machine(Session& session);
MachineResult arc_sce_machine(Session& session);
MachineResult arc_sca_machine(Session& session);
MachineResult arc_scl_machine(Session& session);
MachineResult arc_sea_machine(Session& session);
MachineResult arc_sed_machine(Session& session);
MachineResult arc_ser_machine(Session& session);
MachineResult arc_cse_machine(Session& session);
MachineResult arc_csa_machine(Session& session);
MachineResult arc_csl_machine(Session& session);
std::expected<Json, EngineError> run_divide(Session& session, const Json& params);
std::expected<Json, EngineError> run_measure(Session& session, const Json& params);
MachineResult divide_machine(Session& session);
MachineResult measure_machine(Session& session);
std::expected<Json, EngineError> run_mline(Session& session, const Json& params);
MachineResult mline_machine(Session& session);
std::expected<Json, EngineError> run_mlstyle(Session& session, const Json& params);
std::expected<Json, EngineError> run_mledit(Session& session, const Json& params);
MachineResult mledit_machine(Session& session);
sysvars::TableVar revcloud_variable();
sysvars::TableVar wipeoutframe_variable();

namespace mline {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("mline", "Multiline")
        .menu({"Draw", "Multiline"})
        .aliases({"ml"})
        .params("{points, scale?, justification?: top|zero|bottom, style?, closed?} → {handle}")
        .machine(&mline_machine)
        .run(&run_mline);
    rows.add("mlstyle", "Multiline Style...")
        .menu({"Format", "Multiline Style..."})
        .params(
            "{} → styles | {name, description?, elements?: [{offset, color?, linetype?}], fill?: color|false, "
            "joints?, startCaps?/endCaps?: {line?, outerArc?, innerArcs?, angle? (degrees)}, copyFrom?, current? "
            "(default true)} | {delete: name} | {name, rename: newName}")
        .machine(nullptr)
        .run(&run_mlstyle);
    rows.add("mledit", "Multiline...")
        .menu({"Modify", "Object", "Multiline..."})
        .aliases({"-mledit"})
        .params(
            "{tool: cc|oc|mc|ct|ot|cj, first, p1, second, p2} | {tool: av|dv, handle, point} | "
            "{tool: cs|ca|wa, handle, p1, p2} (handles of multilines; points pick segments and "
            "sides)")
        .machine(&mledit_machine)
        .run(&run_mledit);
    return std::move(rows).take();
}

}  // namespace mline

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("arc.sce", "Start, Center, End")
        .menu({"Draw", "Arc", "Start, Center, End"})
        .params("{start, center, end}")
        .machine(&arc_sce_machine)
        .run(&run_arc_variant);
    rows.add("arc.sca", "Start, Center, Angle")
        .menu({"Draw", "Arc", "Start, Center, Angle"})
        .params("{start, center, angle (degrees, + = CCW)}")
        .machine(&arc_sca_machine)
        .run(&run_arc_variant);
    rows.add("arc.scl", "Start, Center, Length")
        .menu({"Draw", "Arc", "Start, Center, Length"})
        .params("{start, center, length (chord; negative = major arc)}")
        .machine(&arc_scl_machine)
        .run(&run_arc_variant);
    rows.add("arc.sea", "Start, End, Angle")
        .menu({"Draw", "Arc", "Start, End, Angle"})
        .params("{start, end, angle (degrees, + = CCW)}")
        .machine(&arc_sea_machine)
        .run(&run_arc_variant);
    rows.add("arc.sed", "Start, End, Direction")
        .menu({"Draw", "Arc", "Start, End, Direction"})
        .params("{start, end, direction (degrees | [dx,dy])}")
        .machine(&arc_sed_machine)
        .run(&run_arc_variant);
    rows.add("arc.ser", "Start, End, Radius")
        .menu({"Draw", "Arc", "Start, End, Radius"})
        .params("{start, end, radius (negative = major arc)}")
        .machine(&arc_ser_machine)
        .run(&run_arc_variant);
    rows.add("arc.cse", "Center, Start, End")
        .menu({"Draw", "Arc", "Center, Start, End"})
        .params("{center, start, end}")
        .machine(&arc_cse_machine)
        .run(&run_arc_variant);
    rows.add("arc.csa", "Center, Start, Angle")
        .menu({"Draw", "Arc", "Center, Start, Angle"})
        .params("{center, start, angle (degrees)}")
        .machine(&arc_csa_machine)
        .run(&run_arc_variant);
    rows.add("arc.csl", "Center, Start, Length")
        .menu({"Draw", "Arc", "Center, Start, Length"})
        .params("{center, start, length (chord)}")
        .machine(&arc_csl_machine)
        .run(&run_arc_variant);
    rows.add("arc.continue", "Continue")
        .menu({"Draw", "Arc", "Continue"})
        .params("{end} (tangent from the last line/arc) | {start, direction, end}")
        .machine(&arc_continue_machine)
        .run(&run_arc_continue);
    rows.append(kit::rows({"circle.cd", "circle.2p", "circle.3p", "circle.ttr", "circle.ttt", "ellipse.axis", "ellipse.arc"}));
    rows.add("divide", "Divide")
        .menu({"Draw", "Point", "Divide"})
        .aliases({"div"})
        .params("{handle, segments, block?, align?: bool}")
        .machine(&divide_machine)
        .run(&run_divide);
    rows.add("measure", "Measure")
        .menu({"Draw", "Point", "Measure"})
        .aliases({"me"})
        .params("{handle, length, block?, align?: bool, from?: [x,y] (end to start at)}")
        .machine(&measure_machine)
        .run(&run_measure);
    rows.append(kit::rows({"revcloud", "revcloud.polygonal", "revcloud.freehand", "wipeout", "3dpoly", "helix", "spline.cv", "centermark", "centerline"}));
    rows.append(mline::specs());
    return std::move(rows).take();
}

std::vector<sysvars::TableVar> variables() { return {revcloud_variable(), wipeoutframe_variable()}; }

}  // namespace brivok_engine::cmd::draw2
