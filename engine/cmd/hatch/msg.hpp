// The texts of the hatch commands.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::hatch::msg {

inline constexpr std::string_view kNoBoundary = "Valid hatch boundary not found.";
inline constexpr std::string_view kNoClosedObjects = "No closed boundary objects selected.";
inline constexpr std::string_view kScale = "`scale` must be positive";
inline constexpr std::string_view kStyle = "`style` is \"normal\", \"outer\" or \"ignore\"";
inline constexpr std::string_view kOriginMode = "unknown `originMode`";
inline constexpr std::string_view kNoInput = "give internal `points` or boundary `handles`";
// {pattern name}
inline constexpr std::string_view kBuiltIn = "{} is a built-in pattern; the built-in definition is kept";
// {cap}, {pattern name}
inline constexpr std::string_view kStoreFull = "more than {} user patterns; {} not loaded";
// {label}, {warnings joined by "; "}
inline constexpr std::string_view kNothingRead = "no hatch pattern could be read from {}: {}";
// {hatch handle}, {reason}
inline constexpr std::string_view kDetached = "Hatch {}: its boundary {}; the hatch is no longer associative.";
inline constexpr std::string_view kErased = "was erased";
inline constexpr std::string_view kOpen = "no longer encloses an area";

}  // namespace brivok_engine::cmd::hatch::msg
