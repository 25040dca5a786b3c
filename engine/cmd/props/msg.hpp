// The message texts of the property commands, in one place: parameter messages (wrapped in
// `cmd::bad` of a command id), results, prompts and echoes. Names a user gave are quoted safely
// by the functions below.
#pragma once

#include <string>
#include <string_view>

namespace brivok_engine::cmd::props::msg {

// ---- object properties ----
inline constexpr std::string_view kBadColour = "bad colour";
inline constexpr std::string_view kBadTransparency =
    "transparency must be ByLayer, ByBlock or a percentage from 0 to 90";
inline constexpr std::string_view kBadLineweight = "bad lineweight";
inline constexpr std::string_view kNoSelection = "No selection";
std::string linetype_not_loaded(std::string_view name);  // "linetype `{}` is not loaded"
std::string no_dim_style(std::string_view name);         // "dimension style `{}` not found"

// ---- current colour, lineweight and linetype scale ----
inline constexpr std::string_view kColorRequired = "`color` is required";
inline constexpr std::string_view kLineweightRequired = "`lineweight` is required";
inline constexpr std::string_view kScalePositive = "scale must be positive";
inline constexpr std::string_view kRegenerating = "Regenerating model.";

// ---- units, limits and point style ----
inline constexpr std::string_view kBadPdmode = "`pdmode` must be 0..4, plus 32 and/or 64";

// ---- matching properties ----
inline constexpr std::string_view kSourceRequired = "`source` (object handle) is required";
inline constexpr std::string_view kSourceEmpty = "`source` is required";
inline constexpr std::string_view kNoSource = "no such source object";
std::string properties_kind(std::string_view json);      // "`properties` must be a list of names or {name: bool}, got {}"
std::string properties_name(std::string_view json);      // "`properties` holds names, got {}"
std::string properties_flag(std::string_view key);       // "`properties.{}` must be true or false"
std::string unknown_property(std::string_view name, std::string_view known);  // "unknown property `{}` (known: {})"
inline constexpr std::string_view kSelectSource = "Select source object";
inline constexpr std::string_view kSelectDestination = "Select destination object(s)";
inline constexpr std::string_view kToggleProperty = "Enter a property to turn on or off";
inline constexpr std::string_view kInvalidOption = "Invalid option keyword.";
std::string active_settings(std::string_view labels);  // "Current active settings: {}"

}  // namespace brivok_engine::cmd::props::msg
