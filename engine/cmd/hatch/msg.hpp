// The texts of the hatch commands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::hatch::msg {

inline constexpr std::string_view kNoBoundary = "Valid hatch boundary not found.";
inline constexpr std::string_view kNoClosedObjects = "No closed boundary objects selected.";
inline constexpr std::string_view kScale = "`scale` must be positive";
inline constexpr std::string_view kStyle = "`style` is \"normal\", \"outer\" or \"ignore\"";
inline constexpr std::string_view kOriginMode = "unknown `originMode`";
inline constexpr std::string_view kNoInput = "give internal `points` or boundary `handles`";
// "at most {max} internal points in one run"
std::string too_many_points(std::size_t max);
// {label}, {warnings joined by "; "}
inline constexpr std::string_view kNothingRead = "no hatch pattern could be read from {}: {}";
// {count}, {typed file name}, {names joined by ", "}
inline constexpr std::string_view kLoadedFrom = "{} pattern(s) loaded from {}: {}";
// {hatch handle}, {reason}
inline constexpr std::string_view kDetached = "Hatch {}: its boundary {}; the hatch is no longer associative.";
inline constexpr std::string_view kErased = "was erased";
inline constexpr std::string_view kOpen = "no longer encloses an area";


// Typed HATCH and GRADIENT.
// {pattern}, {scale}, {angle in degrees}
inline constexpr std::string_view kCurrent = "Current pattern: {}  Scale: {}  Angle: {}";
// {name}, {every pattern name joined by ", "}
inline constexpr std::string_view kUnknownAvailable = "Unknown pattern {}. Available: {}";
// {loops}
inline constexpr std::string_view kAnalyzing = "Analyzing the selected data... {} loop(s)";
// {objects}
inline constexpr std::string_view kFound = "{} found";
inline constexpr std::string_view kSeparateOn = "Separate hatches: on";
inline constexpr std::string_view kSeparateOff = "Separate hatches: off";

// Boundaries and regions.
// "BOUNDARY created {count} polyline(s)"
std::string boundary_created(std::size_t count);
// "{count} Region(s) created."
std::string regions_created(std::size_t count);

// Hatch editing.
inline constexpr std::string_view kSelectHatches = "select one or more hatches";
inline constexpr std::string_view kRecreateRegion = "region boundaries are not available yet; use \"polyline\"";
inline constexpr std::string_view kRecreate = "`recreate` is \"polyline\"";
// {pattern name}
inline constexpr std::string_view kUnknownPattern = "unknown pattern {}";
inline constexpr std::string_view kBoundaryList = "`boundary` is an array of object handles";
// {hatch handle}, {loops not found}
inline constexpr std::string_view kNotLinked =
    "Hatch {}: no boundary object found for {} loop(s); it stays non-associative.";
// {loop cap}
inline constexpr std::string_view kTooManyLoops = "a hatch with more than {} loops can't be separated";
inline constexpr std::string_view kNoHatchSelected = "No hatch selected.";
inline constexpr std::string_view kChooseOption = "Choose one of the options.";
// {pattern name}
inline constexpr std::string_view kUnknownPatternTyped = "Unknown pattern {}.";
// {count}
inline constexpr std::string_view kCreated = "{} object(s) created.";

}  // namespace brivok_engine::cmd::hatch::msg
