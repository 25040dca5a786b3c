// GRIP.OPTION: one multi-function grip option (add or remove a polyline vertex, turn a segment
// into an arc or back, lengthen, change a radius) on one grip; and GRIP's refusing JSON face.
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/grip/grip.hpp"
#include "engine/cmd/grip/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/grips/grips.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::gripcmds {

namespace ent = brivok_doc::entity;

std::expected<Json, EngineError> run_grip_option(Session& session, const Json& params) {
    constexpr std::string_view id = "grip.option";
    const auto h = curves::handle_param(params, "handle");
    if (!h) return std::unexpected(bad(id, msg::kHandleRequired));
    const auto index = u64_param(params, "index");
    if (!index) return std::unexpected(bad(id, msg::kIndexRequired));
    const Json* option_value = member(params, "option");
    const auto option = option_value != nullptr ? grips::action_from_json(*option_value) : std::nullopt;
    if (!option) return std::unexpected(bad(id, msg::kOptionName));
    if (curves::is_locked(session, *h)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
    auto e = curves::entity(session, *h);
    if (!e) return std::unexpected(e.error());
    std::optional<double> value;
    if (const Json* v = member(params, "value"); v != nullptr && v->is_number()) value = v->get<double>();
    auto kind = grips::grip_action(e->kind, *index, *option, point_param(params, "to"), value);
    if (!kind) return std::unexpected(bad(id, msg::kOptionFailed));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    auto changed = (*drawing)->modify_entity(*h, [&](ent::Entity& stored) { stored.kind = std::move(*kind); });
    if (!changed) return std::unexpected(EngineError::from(changed.error()));
    return kit::added(*h);
}

std::expected<Json, EngineError> run_grip(Session&, const Json&) {
    return std::unexpected(bad("grip", msg::kInteractive));
}

}  // namespace brivok_engine::cmd::gripcmds
