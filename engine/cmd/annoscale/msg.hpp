// The message texts of the annotation-scale commands: parameter messages (wrapped in `cmd::bad` of
// the command id), echoed lines and the answers' messages.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::annoscale::msg {

// ---- parameters ----
// Followed by the scale name, as "`{}` is not in the scale list".
inline constexpr std::string_view kNotListed = "is not in the scale list";
inline constexpr std::string_view kNameLength = "a scale name has 1 to 255 characters";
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

}  // namespace brivok_engine::cmd::annoscale::msg
