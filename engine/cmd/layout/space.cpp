// MSPACE and PSPACE: editing model space through a viewport of the current layout, and back to
// the layout's paper. Both change only the document's state, never the drawing.
#include <algorithm>

#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace {

// A bad `handle` or `at` is refused, never passed over for the next rule.
constexpr kit::Param kMspaceParams[] = {kit::object_handle("handle"), kit::point("at")};

std::expected<kit::Answer, EngineError> run_mspace(Session& session, const kit::Params& p) {
    auto candidates = layout_viewports(session);
    if (!candidates) return std::unexpected(candidates.error());
    auto is_candidate = [&](Handle h) {
        return std::any_of(candidates->begin(), candidates->end(), [&](const auto& c) { return c.handle == h; });
    };
    const auto handle = p.opt_object_handle("handle");
    if (!handle) return std::unexpected(handle.error());
    const auto at = p.opt_point("at");
    if (!at) return std::unexpected(at.error());

    DocState& doc = **session.state();
    Handle chosen_vp;
    if (*handle) {
        if (!is_candidate(**handle)) return std::unexpected(p.bad(msg::kHandleNotHere));
        chosen_vp = **handle;
    } else if (*at) {
        auto found = viewport_at(session, **at);
        if (!found) return std::unexpected(p.bad(msg::kNoViewportAt));
        chosen_vp = *found;
    } else if (doc.viewport && is_candidate(*doc.viewport)) {
        chosen_vp = *doc.viewport;
    } else if (!candidates->empty()) {
        chosen_vp = candidates->front().handle;
    } else {
        return std::unexpected(p.bad(msg::kNoActiveViewports));
    }
    doc.viewport = chosen_vp;
    doc.selection.clear();
    session.echo(std::string(msg::kMspaceEcho));
    kit::Answer a = kit::Answer::object();
    a.set("viewport", chosen_vp);
    return a;
}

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
    kit::Command("mspace", "Model Space (in viewport)", {.enabled = &has_doc})
        .aliases({"ms"})
        .params("{handle?: viewport, at?: [x,y] paper point inside a viewport} (default: the last active or first viewport)")
        .schema(kMspaceParams)
        .run(&run_mspace)
        .switches_space(),
    kit::Command("pspace", "Paper Space", {.enabled = &has_doc})
        .aliases({"ps"})
        .params("")
        .run(&run_pspace)
        .switches_space(),
};

}  // namespace brivok_engine::cmd::layout
