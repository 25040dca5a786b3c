// REGEN, REGENALL and REDRAW. These draw nothing themselves: front ends redraw from the
// document's state, and the change counter tells them that something may look different.
#include "doc/json.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view {

std::expected<Json, EngineError> run_regen(Session& session, const Json&) {
    if (RecalcFn recalc = kit::table_recalc(); recalc != nullptr && session.has_document()) {
        if (auto r = recalc(session); !r) return std::unexpected(r.error());
    }
    session.touch();
    return Json{{"message", std::string(msg::kRegenerating)}};
}

std::expected<Json, EngineError> run_regenall(Session& session, const Json&) {
    session.touch();
    return Json{{"message", std::string(msg::kRegeneratingAll)}};
}

std::expected<Json, EngineError> run_redraw(Session& session, const Json&) {
    session.touch();
    return Json();
}

}  // namespace brivok_engine::cmd::view
