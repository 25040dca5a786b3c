// The array family's texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::array::msg {

// Keeps the wording of the array commands in one place, as constants where the text is fixed and
// as functions where a value is filled in. The machines return some of these as errors, and echo
// others as notices while the command carries on.
inline constexpr const char* kNoObjects = "No objects to array (objects on locked layers are left out).";
inline constexpr const char* kBadBase = "The array base point is not a valid point.";
inline constexpr const char* kBadParams = "The array parameters are not valid.";
inline constexpr const char* kNoBlockName = "No free anonymous block name is left for the array.";
// A notice, not an error: the array is still built, with the level count taken as 1.
inline constexpr const char* kLevelsPlain = "Levels need an associative array; the copies are made on one level.";
inline constexpr const char* kBadFill = "Requires a fill angle between -360 and 360 degrees (not 0).";
inline constexpr const char* kZeroAngle = "Requires a nonzero angle.";
inline constexpr const char* kSpanTooWide =
    "The items would span more than 360 degrees; enter a smaller angle or fewer items.";
inline constexpr const char* kBadAngle = "Requires a valid angle in degrees.";
inline constexpr const char* kYesNo = "Requires Yes or No.";
inline constexpr const char* kBadOption = "Invalid option keyword.";
// Returned when a point arrives at the option question, which leaves the stage unchanged.
inline constexpr const char* kNoGrips = "Editing the array with grips is not available yet; choose an option.";
// Echoed by the polar base point question, which then waits for another answer.
inline constexpr const char* kNoKeyPoints = "Key points are not available yet; specify a point.";
inline constexpr const char* kNumber = "Requires a number.";
// Echoed after the typed elevation has already been stored.
inline constexpr const char* kRowElevPlain =
    "Row elevations need an associative array; the copies stay at the same elevation.";
inline constexpr const char* kBadType = "`type` must be \"rectangular\", \"polar\" or \"path\"";

// "The objects nest block references too deeply to array (more than {levels} levels)."
std::string too_deep(std::uint64_t levels);
// "`{key}` must be at most 1e12 in size"
std::string at_most(std::string_view key);
// "Type = Path  Associative = No ({items} items)"
std::string path_done(std::uint64_t items);
inline constexpr std::string_view kPathRequired = "`path` (handle) is required";

}  // namespace brivok_engine::cmd::array::msg
