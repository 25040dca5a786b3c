// view.set and view.get: the stored view of the current space.
#include <algorithm>
#include <cmath>

#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/name_list.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view {

std::expected<void, EngineError> view_height_in_range(std::string_view id, double height, double shown) {
    if (height <= kMaxViewExtent || height <= shown) return {};
    return std::unexpected(EngineError::bad_params(std::string(id), std::string(msg::kHeightTooLarge)));
}

std::expected<std::vector<std::string>, EngineError> name_list(const kit::Params& p) {
    constexpr std::size_t kMaxNames = 1000;
    auto names = kit::opt_name_list(p, "names", kMaxNames);
    if (!names) return std::unexpected(names.error());
    if (*names) return std::move(**names);
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    std::vector<std::string> out;
    if (*name) {
        for (std::string_view piece : kit::layers::name_pieces(**name, kMaxNames)) out.emplace_back(piece);
    }
    return out;
}

namespace {

constexpr kit::Param kViewSetParams[] = {kit::point("center").required(), kit::number("height").required()};

std::expected<kit::Answer, EngineError> run_view_set(Session& session, const kit::Params& p) {
    auto centre = p.point("center");
    if (!centre) return std::unexpected(centre.error());
    auto height = p.number("height");
    if (!height) return std::unexpected(height.error());
    if (!(*height > 0)) return std::unexpected(p.bad(msg::kHeightPositive));
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    if (auto in = view_height_in_range(p.id(), *height, (*doc)->view().height); !in) return std::unexpected(in.error());
    (*doc)->set_view(View{*centre, std::max(*height, kMinViewHeight)});
    return kit::Answer();
}

std::expected<kit::Answer, EngineError> run_view_get(Session& session, const kit::Params&) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    const View v = (*doc)->view();
    kit::Answer a = kit::Answer::object();
    a.set("center", v.center).set("height", v.height).set("viewportPx", session.viewport_size());
    return a;
}

}  // namespace

const kit::Register view_commands{
    kit::Command("view.set", "Set View", {.enabled = &has_doc})
        .params("{center: [x,y], height}")
        .schema(kViewSetParams)
        .run(&run_view_set),
    kit::Command("view.get", "Get View", {.enabled = &has_doc}).run(&run_view_get),
};

}  // namespace brivok_engine::cmd::view
