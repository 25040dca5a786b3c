// The message texts of the annotation-scale commands: parameter messages (wrapped in `cmd::bad` of
// the command id), echoed lines and the answers' messages. Names and texts the user gave are
// quoted as given.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::annoscale::msg {

// The ids the refusals name: AIOBJECTSCALEADD and AIOBJECTSCALEREMOVE refuse as OBJECTSCALE.
inline constexpr std::string_view kListId = "scalelistedit";
inline constexpr std::string_view kObjectId = "objectscale";

// ---- parameters ----
// "`{name}` is not in the scale list"
std::string not_listed(std::string_view name);
// "`{name}` is the current annotation scale"
std::string is_current(std::string_view name);
// "`{name}` is used by annotative objects"
std::string in_use(std::string_view name);
// "a scale named `{name}` already exists"
std::string already_exists(std::string_view name);
// "`{text}` is not a ratio such as 1:50"
std::string not_a_ratio(std::string_view text);
inline constexpr std::string_view kNameLength = "a scale name has 1 to 255 characters";
inline constexpr std::string_view kNameBytes = "a scale name takes at most 255 bytes in UTF-8";
inline constexpr std::string_view kNameControl = "a scale name has no control characters";
inline constexpr std::string_view kUnitsPositive = "paper and drawing units must be positive";
inline constexpr std::string_view kListFull = "the scale list is full";
inline constexpr std::string_view kNamesMustBeStrings = "scale names must be strings";
inline constexpr std::string_view kNamesExpected = "expected a scale name or an array of scale names";
inline constexpr std::string_view kResetWords = "`reset` is true, \"metric\" or \"imperial\"";
inline constexpr std::string_view kAddNameRequired = "`add.name` is required";
inline constexpr std::string_view kNothingSelected = "nothing selected";

// ---- echoed ----
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
inline constexpr std::string_view kRatioHint = "Enter a ratio such as 1:50.";
inline constexpr std::string_view kNoAnnotative = "No annotative objects selected.";
// "A scale named \"{name}\" already exists."
std::string name_taken(std::string_view name);
// "  {name}  ({paper} paper = {drawing} drawing)"
std::string scale_line(std::string_view name, std::string_view paper, std::string_view drawing);
// "Scales of the selected objects: {a, b, ...}"
std::string scales_of_selected(std::span<const std::string> names);

// ---- answers ----
// "{changed} of {given} object(s) changed", then ", {n} not annotative" and ", {refused} scale(s)
// kept as an object's only scale" when there are such
std::string objects_changed(std::size_t changed, std::size_t given, std::size_t not_annotative, std::size_t refused);
// "{n} annotative object(s) synchronized"
std::string synchronized(std::size_t n);
// "{n} object(s) updated"
std::string updated(std::size_t n);

}  // namespace brivok_engine::cmd::annoscale::msg
