// -BLOCK's JSON face: BLOCK's call with `keep` "delete" unless the call names it (a `keep` of
// null keeps BLOCK's own default), refused in BLOCK's name.
#include "doc/json.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::blocks {

// BLOCK's machine with -BLOCK's questions (define.cpp).
MachineResult dash_block_machine(Session& session);

namespace {

// -BLOCK tells a `keep` of null (BLOCK's own default) from a missing one ("delete"), and reads
// its values as given; `annotative` is read though its row leaves it out.
constexpr kit::Param kDashBlockParams[] = {
    kit::value("name").required(),
    kit::value("base").defaulted(),
    kit::value("handles"),
    kit::value("handle").unlisted(),
    kit::value("keep"),
    kit::value("description"),
    kit::value("annotative").unlisted(),
};

std::expected<Json, EngineError> dash_block_call(Session& session, const Json& params) {
    constexpr std::string_view kBlockRefusals = "block";
    auto name = str_param(params, "name");
    if (!name) return std::unexpected(bad(kBlockRefusals, msg::kNameRequired));
    Vec2 base{0, 0};
    if (const Json* b = member(params, "base"); b != nullptr && !b->is_null()) {
        auto p = point_value(*b);
        if (!p) return std::unexpected(bad(kBlockRefusals, brivok_engine::msg::point_required("base")));
        base = *p;
    }
    if (!within_reach(base)) return std::unexpected(bad(kBlockRefusals, msg::point_out_of_reach("base")));
    auto handles = targets(session, params);
    if (!handles) return std::unexpected(handles.error());
    Keep keep = params.is_object() && !params.contains("keep") ? Keep::Delete : Keep::Convert;
    const auto keep_given = opt_str(kBlockRefusals, params, "keep", msg::kKeepUnknown);
    if (!keep_given) return std::unexpected(keep_given.error());
    if (const auto& text = *keep_given) {
        auto parsed = parse_keep(*text);
        if (!parsed) return std::unexpected(bad(kBlockRefusals, msg::kKeepUnknown));
        keep = *parsed;
    }
    const std::string description = str_param(params, "description").value_or("");
    const Json* a = member(params, "annotative");
    const bool annotative = a != nullptr && a->is_boolean() && a->get<bool>();
    auto placed = define_block(session, *name, base, *handles, keep, description, annotative);
    if (!placed) return std::unexpected(placed.error());
    Json out = Json::object();
    out["block"] = *name;
    out["insert"] = *placed ? Json((*placed)->hex()) : Json(nullptr);
    return out;
}

std::expected<kit::Answer, EngineError> run_dash_block(Session& session, const kit::Params& p) {
    auto r = dash_block_call(session, kit::given_values(p));
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

}  // namespace

const kit::Register dash_block_commands{
    kit::Command("-block", "Create Block", {.enabled = &has_doc, .undo = true})
        .aliases({"-b"})
        .params("{name, base: [x,y], handles?, keep?: \"delete\"|\"retain\"|\"convert\" (default \"delete\"), description?}")
        .machine(&dash_block_machine)
        .schema(kDashBlockParams)
        .run(&run_dash_block),
};

}  // namespace brivok_engine::cmd::blocks
