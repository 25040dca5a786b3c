// EXPLODE: objects replaced by their pieces (the explosion itself: engine/cmd/kit/explode.hpp). Its
// typed face is the select-then-act machine.
#include <memory>

#include "engine/cmd/kit/explode.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/select_then.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

constexpr kit::Param kExplodeParams[] = {kit::handles()};

// {handles?} (default: the selection) -> {"handles": [...]}: the pieces' new handles in order.
std::expected<kit::Answer, EngineError> run_explode(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto made = kit::explode(session, *targets);
    if (!made) return std::unexpected(made.error());
    return kit::Answer::added(*made);
}

MachineResult explode_machine(Session&) { return std::make_unique<SelectThen>(ModifyOp::Explode); }

}  // namespace

const kit::Register explode_commands{
    kit::Command("explode", "Explode", kRowDefaults)
        .menu({"Modify", "Explode"})
        .aliases({"x"})
        .params("{handles?}")
        .schema(kExplodeParams)
        .machine(&explode_machine)
        .run(&run_explode),
};

}  // namespace brivok_engine::cmd::modify
