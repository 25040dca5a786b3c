// The grip commands (position 20): dragging grips, moving, rotating, scaling and mirroring about
// a grip, the multi-function grip options, and the interactive hot-grip editor. Their code is in
// engine/cmd/grip/. The drags and transforms, whose rows join alternative parameter sets that
// name some keys only in words (`base | baseHandle+index`, `(+ base?)`), keep their rows here.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::gripcmds {

// Defined with their commands (engine/cmd/grip/stretch.cpp, transform.cpp).
std::expected<Json, EngineError> run_grip_move(Session& session, const Json& params);
std::expected<Json, EngineError> run_grip_stretch(Session& session, const Json& params);
std::expected<Json, EngineError> run_grip_rotate(Session& session, const Json& params);
std::expected<Json, EngineError> run_grip_scale(Session& session, const Json& params);
std::expected<Json, EngineError> run_grip_mirror(Session& session, const Json& params);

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
    rows.append(kit::rows({"grip.option", "grip"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::gripcmds
