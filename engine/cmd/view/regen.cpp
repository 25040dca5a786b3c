// REGEN, REGENALL and REDRAW. These draw nothing themselves: front ends redraw from the
// document's state, and the change counter tells them that something may look different.
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/table_recalc.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view {

namespace {

std::expected<kit::Answer, EngineError> run_regen(Session& session, const kit::Params&) {
    // The recalculation is optional: it runs only when a function is registered and a document is
    // open. If it fails, the error returns before touch, so the change counter does not move.
    if (kit::RecalcFn recalc = kit::table_recalc(); recalc != nullptr && session.has_document()) {
        if (auto r = recalc(session); !r) return std::unexpected(r.error());
    }
    session.touch();
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::kRegenerating);
    return a;
}

// Unlike run_regen, this does not recalculate tables; it only marks a change and answers with its
// message.
std::expected<kit::Answer, EngineError> run_regenall(Session& session, const kit::Params&) {
    session.touch();
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::kRegeneratingAll);
    return a;
}

// The answer is empty, so a typed REDRAW echoes nothing, while the change still counts.
std::expected<kit::Answer, EngineError> run_redraw(Session& session, const kit::Params&) {
    session.touch();
    return kit::Answer();
}

}  // namespace

// Only redraw is transparent, so it can run without ending a typed command that is waiting for
// input.
const kit::Register regen_commands{
    kit::Command("regen", "Regen", {.enabled = &has_doc}).menu({"View", "Regen"}).aliases({"re"}).run(&run_regen),
    kit::Command("regenall", "Regen All", {.enabled = &has_doc})
        .menu({"View", "Regen All"})
        .aliases({"rea"})
        .run(&run_regenall),
    kit::Command("redraw", "Redraw", {.enabled = &has_doc})
        .menu({"View", "Redraw"})
        .aliases({"r"})
        .run(&run_redraw)
        .transparent(),
};

}  // namespace brivok_engine::cmd::view
