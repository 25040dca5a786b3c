// SCALE: the objects scaled uniformly about a base point, in place or as copies. Its typed face is
// the select-then-act machine.
#include <memory>

#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/select_then.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

constexpr kit::Param kScaleParams[] = {
    kit::handles(),
    kit::point("base").required(),
    kit::number("factor").required(),
    kit::boolean("copy"),
};

// {handles?, base, factor, copy?} -> {"handles": [...]}: the targets scaled uniformly about the
// base (the copies with "copy" true).
std::expected<kit::Answer, EngineError> run_scale(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto base = p.point("base");
    if (!base) return std::unexpected(base.error());
    auto factor = p.number("factor");
    if (!factor) return std::unexpected(factor.error());
    if (*factor <= 0.0) return std::unexpected(p.bad(msg::kFactorPositive));
    auto copy = p.opt_boolean("copy");
    if (!copy) return std::unexpected(copy.error());
    auto done = transform_entities(session, *targets, brivok_geom::Mat3::scale_about(*base, *factor),
                                   copy->value_or(false));
    if (!done) return std::unexpected(done.error());
    return kit::Answer::added(*done);
}

MachineResult scale_machine(Session&) { return std::make_unique<SelectThen>(ModifyOp::Scale); }

}  // namespace

const kit::Register scale_commands{
    kit::Command("scale", "Scale", kRowDefaults)
        .menu({"Modify", "Scale"})
        .aliases({"sc"})
        .params("{handles?, base: [x,y], factor, copy?: bool}")
        .schema(kScaleParams)
        .machine(&scale_machine)
        .run(&run_scale),
};

}  // namespace brivok_engine::cmd::modify
