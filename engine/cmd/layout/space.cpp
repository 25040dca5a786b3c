// MSPACE and PSPACE: editing model space through a viewport of the current layout, and back to
// the layout's paper. Both change only the document's state, never the drawing; PSPACE declares
// its row here.
#include <algorithm>

#include "doc/json.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace {

// "at" counts when it is an array of at least two numbers.
std::optional<Vec2> at_param(const Json& params) {
    const Json* at = member(params, "at");
    if (at == nullptr || !at->is_array() || at->size() < 2 || !(*at)[0].is_number() || !(*at)[1].is_number()) {
        return std::nullopt;
    }
    return Vec2{(*at)[0].get<double>(), (*at)[1].get<double>()};
}

}  // namespace

std::expected<Json, EngineError> run_mspace(Session& session, const Json& params) {
    auto candidates = layout_viewports(session);
    if (!candidates) return std::unexpected(candidates.error());
    auto is_candidate = [&](Handle h) {
        return std::any_of(candidates->begin(), candidates->end(), [&](const auto& c) { return c.handle == h; });
    };
    const Json* given = member(params, "handle");
    const std::optional<Handle> handle = given != nullptr ? curves::handle_value(*given) : std::nullopt;
    const std::optional<Vec2> at = at_param(params);

    DocState& doc = **session.state();
    Handle chosen_vp;
    if (handle) {
        if (!is_candidate(*handle)) return std::unexpected(bad("mspace", msg::kHandleNotHere));
        chosen_vp = *handle;
    } else if (at) {
        auto found = viewport_at(session, *at);
        if (!found) return std::unexpected(bad("mspace", msg::kNoViewportAt));
        chosen_vp = *found;
    } else if (doc.viewport && is_candidate(*doc.viewport)) {
        chosen_vp = *doc.viewport;
    } else if (!candidates->empty()) {
        chosen_vp = candidates->front().handle;
    } else {
        return std::unexpected(bad("mspace", msg::kNoActiveViewports));
    }
    doc.viewport = chosen_vp;
    doc.selection.clear();
    session.echo(std::string(msg::kMspaceEcho));
    return Json{{"viewport", chosen_vp.hex()}};
}

namespace {

std::expected<kit::Answer, EngineError> run_pspace(Session& session, const kit::Params& p) {
    auto state = session.state();
    if (!state || !(*state)->layout) return std::unexpected(p.bad(msg::kModelTab));
    (*state)->viewport.reset();
    (*state)->selection.clear();
    kit::Answer a = kit::Answer::object();
    a.set("space", "paper");
    return a;
}

}  // namespace

const kit::Register space_commands{
    kit::Command("pspace", "Paper Space", {.enabled = &has_doc}).aliases({"ps"}).params("").run(&run_pspace),
};

}  // namespace brivok_engine::cmd::layout
