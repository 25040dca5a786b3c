// The grip commands (position 20): dragging grips, moving, rotating, scaling and mirroring about
// a grip, the multi-function grip options, and the interactive hot-grip editor. Their code is in
// engine/cmd/grip/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/grip/grip.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::gripcmds {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("grip.move", "Grip Stretch")
        .params(
            "{handle?, handles?, index, to} (stretch the grip) | {handles?, index, baseHandle?, to, mode: \"move\", "
            "copy?} (move about the grip)")
        .run(&run_grip_move);
    rows.add("grip.stretch", "Grip Stretch")
        .params(
            "{handle?, handles?, index, to} | {grips: [[handle, index], ...] (several hot grips), delta | to (+ "
            "base?), handles?, copy?}")
        .run(&run_grip_stretch);
    rows.add("grip.rotate", "Grip Rotate")
        .params("{handles?, base | baseHandle+index, angle (degrees) | to, copy?}")
        .run(&run_grip_rotate);
    rows.add("grip.scale", "Grip Scale").params("{handles?, base | baseHandle+index, factor | to, copy?}").run(&run_grip_scale);
    rows.add("grip.mirror", "Grip Mirror")
        .params("{handles?, base | baseHandle+index, to (second mirror point), copy?}")
        .run(&run_grip_mirror);
    rows.add("grip.option", "Grip Option")
        .params(
            "{handle, index, option: addVertex|removeVertex|toArc|toLine|lengthen|radius, to? (point), value? "
            "(lengthen: length change; radius)}")
        .run(&run_grip_option);
    rows.add("grip", "Grip Edit")
        .params(
            "interactive: select grips, then the grip modes with [Base point/Copy/Undo/Reference/eXit]; JSON: use "
            "grip.stretch/move/rotate/scale/mirror")
        .machine(&griphot::factory)
        .run(&run_grip);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::gripcmds
