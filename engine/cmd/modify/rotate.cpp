// ROTATE: the objects turned about a base point, in place or as copies. Its typed face is the
// select-then-act machine.
#include <memory>

#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/select_then.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

constexpr kit::Param kRotateParams[] = {
    kit::handles(),
    kit::point("base").required(),
    kit::number("angle").required(),
    kit::boolean("copy"),
};

// {handles?, base, angle (degrees), copy?} -> {"handles": [...]}: the targets turned
// counter-clockwise about the base (the copies with "copy" true).
std::expected<kit::Answer, EngineError> run_rotate(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto base = p.point("base");
    if (!base) return std::unexpected(base.error());
    auto angle = p.number("angle");
    if (!angle) return std::unexpected(angle.error());
    auto copy = p.opt_boolean("copy");
    if (!copy) return std::unexpected(copy.error());
    const auto m = brivok_geom::Mat3::rotate_about(*base, *angle * kRadiansPerDegree);
    auto done = transform_entities(session, *targets, m, copy->value_or(false));
    if (!done) return std::unexpected(done.error());
    return kit::Answer::added(*done);
}

MachineResult rotate_machine(Session&) { return std::make_unique<SelectThen>(ModifyOp::Rotate); }

}  // namespace

const kit::Register rotate_commands{
    kit::Command("rotate", "Rotate", kRowDefaults)
        .menu({"Modify", "Rotate"})
        .aliases({"ro"})
        .params("{handles?, base: [x,y], angle (degrees), copy?: bool}")
        .schema(kRotateParams)
        .machine(&rotate_machine)
        .run(&run_rotate),
};

}  // namespace brivok_engine::cmd::modify
