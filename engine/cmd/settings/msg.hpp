// The texts of the settings commands: the drafting toggles, object snaps, drafting settings, the
// system variable commands and isometric drafting.
#pragma once

#include <string>
#include <string_view>

#include "engine/cmd/kit/msg.hpp"

namespace brivok_engine::cmd::settings::msg {

// "<{name} on>" or "<{name} off>"
std::string toggled(std::string_view name, bool on);

// ---- system variable commands ----
inline constexpr std::string_view kNameRequired = "`name` is required";
inline constexpr std::string_view kValueRequired = "`value` is required";
inline constexpr std::string_view kEnterName = "Enter variable name";
// "Enter new value for {NAME}"
std::string enter_value(std::string_view name);
// "Unknown variable {NAME}. Type SETVAR ? to list variables."
std::string unknown_variable(std::string_view name);
// "{NAME} = {value} (read only)"
std::string read_only_value(std::string_view name, std::string_view value);

// ---- isometric drafting ----
// Shared with the isocircle (engine/cmd/kit/isocircle.hpp).
inline constexpr std::string_view kIsodraftPlane = kit::msg::kIsodraftPlane;
inline constexpr std::string_view kIsoplanePlane = "`plane` is left, top or right";
inline constexpr std::string_view kDraftingMode = "Drafting mode?";
inline constexpr std::string_view kIsometricPlane = "Isometric plane?";
// "<Isodraft {Plane}>" or "<Isodraft off>"
std::string isodraft(std::string_view plane, bool on);
// "<Isoplane {Plane}>"
std::string isoplane(std::string_view plane);

}  // namespace brivok_engine::cmd::settings::msg
