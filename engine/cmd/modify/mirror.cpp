// MIRROR: mirrored copies of the objects, or the objects mirrored in place. Its typed face is the
// select-then-act machine.
#include <memory>

#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/select_then.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

constexpr kit::Param kMirrorParams[] = {
    kit::handles(),
    kit::point("p1").required(),
    kit::point("p2").required(),
    kit::boolean("erase").described("true or false"),
};

// {handles?, p1, p2, erase?} -> {"handles": [...]}: mirrored copies of the targets in the line
// through p1 and p2, or with "erase" true the targets themselves mirrored in place.
std::expected<kit::Answer, EngineError> run_mirror(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto p1 = p.point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.point("p2");
    if (!p2) return std::unexpected(p2.error());
    if (p1->dist(*p2) <= 1e-12) return std::unexpected(p.bad(msg::kMirrorPointsCoincide));
    const auto erase = p.opt_boolean("erase");
    if (!erase) return std::unexpected(erase.error());
    const bool copy = !erase->value_or(false);
    auto done = transform_entities(session, *targets, brivok_geom::Mat3::mirror(*p1, *p2), copy);
    if (!done) return std::unexpected(done.error());
    return kit::Answer::added(*done);
}

MachineResult mirror_machine(Session&) { return std::make_unique<SelectThen>(ModifyOp::Mirror); }

}  // namespace

const kit::Register mirror_commands{
    kit::Command("mirror", "Mirror", kRowDefaults)
        .menu({"Modify", "Mirror"})
        .aliases({"mi"})
        .params("{handles?, p1, p2, erase?: bool}")
        .schema(kMirrorParams)
        .machine(&mirror_machine)
        .run(&run_mirror),
};

}  // namespace brivok_engine::cmd::modify
