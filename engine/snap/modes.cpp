/*
 * Names a snap mode from its bit position, so the table must keep the order of the mode constants.
 */
#include "engine/snap/modes.hpp"

#include <array>
#include <bit>

namespace brivok_engine::snap {

namespace {

// By bit position.
constexpr std::array<std::string_view, 14> kNames{
    "Endpoint", "Midpoint",      "Center",  "Node",    "Quadrant",         "Intersection",          "Insertion",
    "Perpendicular", "Tangent", "Nearest", "Geometric Center", "Apparent Intersection", "Extension", "Parallel",
};

}  // namespace

std::optional<std::string_view> mode_name(std::uint32_t bit) {
    if (!std::has_single_bit(bit)) return std::nullopt;
    const auto i = static_cast<std::size_t>(std::countr_zero(bit));
    // kOff is a single bit too, but its position 14 is one past the last name.
    if (i >= kNames.size()) return std::nullopt;
    return kNames[i];
}

}  // namespace brivok_engine::snap
