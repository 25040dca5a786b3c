// STATUS and TIME: short text reports on the active document.
#include <fmt/format.h>

#include "color/color.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::inquiry {

namespace {

using brivok_color::Color;

// The fallback stands in both for a variable missing from the header and for one whose value is
// not text; a stored empty text is returned as it is.
std::string header_text(const brivok_doc::Drawing& d, std::string_view name, std::string_view fallback) {
    const auto* v = d.header.get(name);
    const std::string* t = v != nullptr ? v->if_text() : nullptr;
    return t != nullptr ? *t : std::string(fallback);
}

Color current_color(const brivok_doc::Drawing& d) {
    const auto* v = d.header.get("CECOLOR");
    if (v == nullptr) return Color::by_layer();
    // A value with no integer reading becomes 256, which falls past both tests below and ends as
    // ByLayer, the same answer as for a missing CECOLOR. A stored 0 gives ByBlock, and 1 to 255
    // give that index.
    const auto n = static_cast<std::uint16_t>(v->as_i64().value_or(256));
    if (n == 0) return Color::by_block();
    if (n <= 255) return Color::index(static_cast<std::uint8_t>(n));
    return Color::by_layer();
}

std::expected<kit::Answer, EngineError> run_status(Session& session, const kit::Params&) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const DocState& doc = **state;
    const brivok_doc::Drawing& d = *doc.current;
    const auto box = d.extents(brivok_doc::Space::model());
    Vec2 lim{0, 0};
    // Only a LIMMIN that holds a point replaces the zeros, so a missing or differently typed one
    // prints as zeros.
    if (const auto* v = d.header.get("LIMMIN"); v != nullptr && v->if_point() != nullptr) lim = v->if_point()->xy();
    const auto f = [&session](double v) { return internal::fmt_d(session, v); };
    // The {:17} field is given an empty string and so prints 17 spaces, the length of "Model space
    // uses ", which puts the upper corner of the box right under the lower one.
    std::string text = fmt::format(
        "{} objects in {}\nModel space limits are X: {}  Y: {}  (Off)\nModel space uses X: {}  Y: {}\n{:17}X: {}  Y: {}\n"
        "Current layer: {}\nCurrent color: {}\nCurrent linetype: {}",
        d.entity_count(), doc.name, f(lim.x), f(lim.y), f(box.min.x), f(box.min.y), "", f(box.max.x), f(box.max.y),
        header_text(d, "CLAYER", "0"), current_color(d).name(), header_text(d, "CELTYPE", "ByLayer"));
    kit::Answer a = kit::Answer::object();
    a.set("message", text);
    return a;
}

// No clock is read: the report is the document's change counter and the depth of its undo stack.
std::expected<kit::Answer, EngineError> run_time(Session& session, const kit::Params&) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const DocState& doc = **state;
    kit::Answer a = kit::Answer::object();
    a.set("message", fmt::format("Drawing revision: {}\nEdits recorded: {}", doc.changes, doc.undo_stack().size()));
    return a;
}

}  // namespace

const kit::Register status_commands{
    kit::Command("time", "Time", kRowDefaults).menu({"Tools", "Inquiry", "Time"}).run(&run_time),
    kit::Command("status", "Status", kRowDefaults).menu({"Tools", "Inquiry", "Status"}).run(&run_status),
};

}  // namespace brivok_engine::cmd::inquiry
