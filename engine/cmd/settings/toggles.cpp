// The drafting toggles (ORTHO, GRID, SNAP, POLAR, ...): each flips one boolean setting of the
// session, or sets it from `on`.
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/settings/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::settings {

namespace {

// Shared by all ten commands below. The key must stay the one run_toggle reads, and it is not
// marked required, because a call without it means "flip".
constexpr kit::Param kToggleParams[] = {kit::boolean("on")};
constexpr std::string_view kToggleText = "{on?: bool}";

// {on?: bool} -> {"on", "message"}, the message "<{name} on>" / "<{name} off>". Advances the
// active document's change counter.
template <bool Settings::*Field, const std::string_view* Name>
std::expected<kit::Answer, EngineError> run_toggle(Session& session, const kit::Params& p) {
    // Two layers: the outer one fails when the parameter can't be read as a boolean, the inner one
    // is empty when it was left out. Returning here leaves both the setting and the change counter
    // as they were.
    auto on = p.opt_boolean("on");
    if (!on) return std::unexpected(on.error());
    // A reference into the session's settings, so the assignment below changes the setting itself
    // and the answer reports the new value.
    bool& value = session.settings().*Field;
    // With the setting at true, a call without `on` stores false, while `on` = true stores true
    // again. That second case still counts as a change for touch().
    value = on->value_or(!value);
    session.touch();
    kit::Answer a = kit::Answer::object();
    a.set("on", value).set("message", msg::toggled(*Name, value));
    return a;
}

// The names the messages show.
constexpr std::string_view kOrthoName = "Ortho";
// These are named constants because run_toggle takes the name as a pointer template argument, and
// a string literal can't be used there.
constexpr std::string_view kGridName = "Grid";
constexpr std::string_view kSnapName = "Snap";
constexpr std::string_view kPolarName = "Polar";
constexpr std::string_view kObjectSnapTrackingName = "Object Snap Tracking";
constexpr std::string_view kDynamicInputName = "Dynamic Input";
constexpr std::string_view kLineweightName = "Lineweight";
constexpr std::string_view kTransparencyName = "Transparency";
constexpr std::string_view kQuickPropertiesName = "Quick Properties";
constexpr std::string_view kSelectionCyclingName = "Selection Cycling";

// The starting flags for each toggle; an entry that must differ overrides them in its own chain,
// as the two with .transparent(false) do.
constexpr kit::Defaults kToggleDefaults{.transparent = true};

}  // namespace

// Each entry picks its setting and its message name at compile time, so a new toggle needs a bool
// member of Settings, a name constant and an entry here. The compiler accepts any pairing of
// member and name, so check that the two belong together. The title is separate from the message
// name: "Ortho Mode" answers "Ortho on".
const kit::Register toggles_commands{
    kit::Command("ortho", "Ortho Mode", kToggleDefaults)
        .shortcut("F8")
        .params(kToggleText)
        .schema(kToggleParams)
        .run(&run_toggle<&Settings::orthomode, &kOrthoName>),
    kit::Command("grid", "Grid Display", kToggleDefaults)
        .shortcut("F7")
        .params(kToggleText)
        .schema(kToggleParams)
        .run(&run_toggle<&Settings::gridmode, &kGridName>),
    kit::Command("snap", "Snap Mode", kToggleDefaults)
        .shortcut("F9")
        .params(kToggleText)
        .schema(kToggleParams)
        .run(&run_toggle<&Settings::snapmode, &kSnapName>),
    kit::Command("polar", "Polar Tracking", kToggleDefaults)
        .shortcut("F10")
        .params(kToggleText)
        .schema(kToggleParams)
        .run(&run_toggle<&Settings::polarmode, &kPolarName>),
    kit::Command("otrack", "Object Snap Tracking", kToggleDefaults)
        .shortcut("F11")
        .params(kToggleText)
        .schema(kToggleParams)
        .run(&run_toggle<&Settings::otrack, &kObjectSnapTrackingName>),
    kit::Command("dynmode", "Dynamic Input", kToggleDefaults)
        .shortcut("F12")
        .params(kToggleText)
        .schema(kToggleParams)
        .run(&run_toggle<&Settings::dynmode, &kDynamicInputName>),
    kit::Command("lwdisplay", "Show/Hide Lineweight", kToggleDefaults)
        .params(kToggleText)
        .schema(kToggleParams)
        .run(&run_toggle<&Settings::lwdisplay, &kLineweightName>),
    kit::Command("transparencydisplay", "Show/Hide Transparency", kToggleDefaults)
        .params(kToggleText)
        .schema(kToggleParams)
        .transparent(false)
        .run(&run_toggle<&Settings::transparency_display, &kTransparencyName>),
    kit::Command("qpmode", "Quick Properties", kToggleDefaults)
        .params(kToggleText)
        .schema(kToggleParams)
        .run(&run_toggle<&Settings::qpmode, &kQuickPropertiesName>),
    kit::Command("selectioncycling", "Selection Cycling", kToggleDefaults)
        .params(kToggleText)
        .schema(kToggleParams)
        .transparent(false)
        .run(&run_toggle<&Settings::selection_cycling, &kSelectionCyclingName>),
};

}  // namespace brivok_engine::cmd::settings
