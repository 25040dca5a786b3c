// The zooms that take no parameters: Previous, In, Out, All and Extents, each one mode of the zoom
// operation.
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view {

namespace {

// Null, or the message of a previous zoom with nothing to go back to.
std::expected<kit::Answer, EngineError> fixed_answer(Session& session, FixedZoom zoom) {
    auto changed = zoom_fixed(session, zoom);
    if (!changed) return std::unexpected(changed.error());
    if (*changed) return kit::Answer();
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::kNoPreviousView);
    return a;
}

std::expected<kit::Answer, EngineError> run_zoom_previous(Session& session, const kit::Params&) {
    return fixed_answer(session, FixedZoom::Previous);
}
std::expected<kit::Answer, EngineError> run_zoom_in(Session& session, const kit::Params&) {
    return fixed_answer(session, FixedZoom::In);
}
std::expected<kit::Answer, EngineError> run_zoom_out(Session& session, const kit::Params&) {
    return fixed_answer(session, FixedZoom::Out);
}
std::expected<kit::Answer, EngineError> run_zoom_all(Session& session, const kit::Params&) {
    return fixed_answer(session, FixedZoom::All);
}
std::expected<kit::Answer, EngineError> run_zoom_extents(Session& session, const kit::Params&) {
    return fixed_answer(session, FixedZoom::Extents);
}

std::vector<std::string_view> fixed_zoom_menu(std::string_view item) { return {"View", "Zoom", item}; }

}  // namespace

const kit::Register zoom_fixed_commands{
    kit::Command("zoom.previous", "Zoom Previous", {.enabled = &has_doc})
        .menu(fixed_zoom_menu("Previous"))
        .run(&run_zoom_previous)
        .transparent(),
    kit::Command("zoom.in", "Zoom In", {.enabled = &has_doc}).menu(fixed_zoom_menu("In")).run(&run_zoom_in).transparent(),
    kit::Command("zoom.out", "Zoom Out", {.enabled = &has_doc}).menu(fixed_zoom_menu("Out")).run(&run_zoom_out).transparent(),
    kit::Command("zoom.all", "Zoom All", {.enabled = &has_doc}).menu(fixed_zoom_menu("All")).run(&run_zoom_all).transparent(),
    kit::Command("zoom.extents", "Zoom Extents", {.enabled = &has_doc})
        .menu(fixed_zoom_menu("Extents"))
        .run(&run_zoom_extents)
        .transparent(),
};

}  // namespace brivok_engine::cmd::view
