// The texts of the hatch commands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brivok_engine::cmd::hatch::msg {

inline constexpr std::string_view kNoBoundary = "Valid hatch boundary not found.";
inline constexpr std::string_view kNoClosedObjects = "No closed boundary objects selected.";
inline constexpr std::string_view kScale = "`scale` must be positive";
inline constexpr std::string_view kStyle = "`style` is \"normal\", \"outer\" or \"ignore\"";
inline constexpr std::string_view kOriginMode = "unknown `originMode`";
inline constexpr std::string_view kNoInput = "give internal `points` or boundary `handles`";
// "at most {max} internal points in one run"
std::string too_many_points(std::size_t max);
// "no hatch pattern could be read from {label}: {warnings joined by "; "}"
std::string nothing_read(std::string_view label, const std::vector<std::string>& warnings);
// "{count} pattern(s) loaded from {typed file name}: {names joined by ", "}"
std::string loaded_from(std::string_view typed, const std::vector<std::string>& names);
// "Hatch {hatch handle}: its boundary {reason}; the hatch is no longer associative."
std::string detached(std::string_view handle, std::string_view reason);
inline constexpr std::string_view kErased = "was erased";
inline constexpr std::string_view kOpen = "no longer encloses an area";


// Typed HATCH and GRADIENT.
// "Current pattern: {pattern}  Scale: {scale, 4 decimals}  Angle: {degrees, whole}"
std::string current_pattern(std::string_view pattern, double scale, double degrees);
// "Unknown pattern {quoted name}. Available: {every pattern name joined by ", "}"
std::string unknown_available(std::string_view quoted, const std::vector<std::string>& names);
// "Analyzing the selected data... {loops} loop(s)"
std::string analyzing(std::size_t loops);
// "{objects} found"
std::string found(std::size_t objects);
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
// "unknown pattern {pattern name}"
std::string unknown_pattern(std::string_view name);
inline constexpr std::string_view kBoundaryList = "`boundary` is an array of object handles";
// "Hatch {hatch handle}: no boundary object found for {loops not found} loop(s); it stays
// non-associative."
std::string not_linked(std::string_view handle, std::size_t missing);
// "a hatch with more than {loop cap} loops can't be separated"
std::string too_many_loops(std::size_t cap);
inline constexpr std::string_view kNoHatchSelected = "No hatch selected.";
inline constexpr std::string_view kChooseOption = "Choose one of the options.";
// "Unknown pattern {quoted pattern name}."
std::string unknown_pattern_typed(std::string_view quoted);
// "{count} object(s) created."
std::string created(std::size_t count);

}  // namespace brivok_engine::cmd::hatch::msg
