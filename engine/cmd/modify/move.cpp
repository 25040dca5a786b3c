// MOVE: the objects moved in place. Its typed face is the select-then-act machine.
#include <memory>

#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/select_then.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

constexpr kit::Param kMoveParams[] = {kit::handles(), kit::point("from"), kit::point("to"), kit::point("delta")};

// {handles?, delta | from, to} -> {"moved": n}: the targets moved in place.
std::expected<kit::Answer, EngineError> run_move(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto d = internal::displacement(p, false);
    if (!d) return std::unexpected(d.error());
    auto moved = transform_entities(session, *targets, brivok_geom::Mat3::translation(*d), false);
    if (!moved) return std::unexpected(moved.error());
    kit::Answer a = kit::Answer::object();
    a.set("moved", moved->size());
    return a;
}

MachineResult move_machine(Session&) { return std::make_unique<SelectThen>(ModifyOp::Move); }

}  // namespace

const kit::Register move_commands{
    kit::Command("move", "Move", kRowDefaults)
        .menu({"Modify", "Move"})
        .aliases({"m"})
        .params("{handles?, from?: [x,y], to?: [x,y] | delta: [dx,dy]}")
        .schema(kMoveParams)
        .machine(&move_machine)
        .run(&run_move),
};

}  // namespace brivok_engine::cmd::modify
