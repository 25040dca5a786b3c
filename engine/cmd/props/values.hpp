// How the property commands read a colour and a transparency from their parameters, shared by
// `properties.set`, `color` and the typed faces, and how they turn the degrees they read and show
// into the radians they store and back.
#pragma once

#include <cstdint>
#include <numbers>
#include <optional>

#include "color/color.hpp"
#include "doc/entity/transparency.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::props {

// Radians per degree, and degrees per radian.
inline constexpr double kRadians = std::numbers::pi / 180.0;
inline constexpr double kDegrees = 180.0 / std::numbers::pi;

// A JSON integer from -32768 to 32767 (0 ByBlock, 1 to 255 an index, any other ByLayer), or text
// that names a colour; none for anything else.
std::optional<brivok_color::Color> colour_value(const Json& value);

// "ByLayer" or "ByBlock" (trimmed, ASCII case ignored), a number from 0 to 90, or text holding
// such a number followed by any number of "%" signs; the percentage is rounded to a whole one.
// None for anything else, a value that is not finite or one outside 0 to 90.
std::optional<brivok_doc::entity::Transparency> transparency_param(const Json& value);

// CELWEIGHT of a lineweight: -1 ByLayer, -2 ByBlock, -3 Default (ASCII case ignored), or
// millimetres × 100 rounded (halves away from zero) and held to 0..211. Only JSON numbers are
// millimetres; none for anything else.
std::optional<std::int64_t> lineweight_code(const Json& value);

}  // namespace brivok_engine::cmd::props
