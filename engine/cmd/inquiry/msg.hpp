// The message texts of the inquiry commands, in one place: parameter messages (wrapped in
// `cmd::bad` of the command id).
#pragma once

#include <string>
#include <string_view>

namespace brivok_engine::cmd::inquiry::msg {

// The warning of a drawing whose extents leave out blocks nested too deep; the picture writers
// say the same of what they draw.
inline constexpr std::string_view kNestingCut =
    "blocks nest more than 16 levels deep: the deeper levels are not counted in the extents";

// "`{key}` must be a string"
std::string must_be_string(std::string_view key);
inline constexpr std::string_view kWindowCorners = "`window` must be two corner points [[x0, y0], [x1, y1]]";
inline constexpr std::string_view kCrossingBool = "`crossing` must be true or false";
// "`{key}` must be a whole number, 0 or more"
std::string must_be_count(std::string_view key);

// "`space` must be current, model, all or a layout name, got {given}" (the value as JSON)
std::string space_words(std::string_view given);
// "`object`: {given} is not an object handle"
std::string not_an_object_handle(std::string_view given);

}  // namespace brivok_engine::cmd::inquiry::msg
