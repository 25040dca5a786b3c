// The texts of the settings commands: the drafting toggles, object snaps, drafting settings, the
// system variable commands and isometric drafting.
#pragma once

#include <string>
#include <string_view>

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
inline constexpr std::string_view kIsodraftPlane = "`plane` is left, top, right or orthographic";
inline constexpr std::string_view kIsoplanePlane = "`plane` is left, top or right";
inline constexpr std::string_view kIsocircleRequired = "`isocircle` is required";
inline constexpr std::string_view kIsocirclePlane = "an isocircle's `plane` is left, top or right";
inline constexpr std::string_view kIsocircleSize = "the isocircle needs a finite center and a positive radius";
inline constexpr std::string_view kRequiresDistance = "Requires a distance.";
inline constexpr std::string_view kDraftingMode = "Drafting mode?";
inline constexpr std::string_view kIsometricPlane = "Isometric plane?";
inline constexpr std::string_view kIsocircleCenter = "Specify center of isocircle";
inline constexpr std::string_view kIsocircleRadius = "Specify radius of isocircle";
inline constexpr std::string_view kIsocircleDiameter = "Specify diameter of isocircle";
// "<Isodraft {Plane}>" or "<Isodraft off>"
std::string isodraft(std::string_view plane, bool on);
// "<Isoplane {Plane}>"
std::string isoplane(std::string_view plane);

}  // namespace brivok_engine::cmd::settings::msg
