// ERASE: the objects removed. Its typed face is the select-then-act machine.
#include <memory>

#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/select_then.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

constexpr kit::Param kEraseParams[] = {kit::handles()};

// {handles?} (default: the selection) -> {"erased": n}.
std::expected<kit::Answer, EngineError> run_erase(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto erased = erase(session, *targets);
    if (!erased) return std::unexpected(erased.error());
    kit::Answer a = kit::Answer::object();
    a.set("erased", *erased);
    return a;
}

MachineResult erase_machine(Session&) { return std::make_unique<SelectThen>(ModifyOp::Erase); }

}  // namespace

const kit::Register erase_commands{
    kit::Command("erase", "Erase", kRowDefaults)
        .menu({"Modify", "Erase"})
        .aliases({"e", "delete"})
        .params("{handles?: [hex]} (default: selection)")
        .schema(kEraseParams)
        .machine(&erase_machine)
        .run(&run_erase),
};

}  // namespace brivok_engine::cmd::modify
