// Object snap modes: the bits of a snap mode mask, with the values the OSMODE setting stores,
// and their display names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brivok_engine::snap {

inline constexpr std::uint32_t kEndpoint = 1;
inline constexpr std::uint32_t kMidpoint = 2;
inline constexpr std::uint32_t kCenter = 4;
inline constexpr std::uint32_t kNode = 8;
inline constexpr std::uint32_t kQuadrant = 16;
inline constexpr std::uint32_t kIntersection = 32;
inline constexpr std::uint32_t kInsertion = 64;
inline constexpr std::uint32_t kPerpendicular = 128;
inline constexpr std::uint32_t kTangent = 256;
inline constexpr std::uint32_t kNearest = 512;
inline constexpr std::uint32_t kGeometricCenter = 1024;
inline constexpr std::uint32_t kApparent = 2048;
inline constexpr std::uint32_t kExtension = 4096;
inline constexpr std::uint32_t kParallel = 8192;
// In a mask: object snapping is off, whatever else is set.
inline constexpr std::uint32_t kOff = 16384;
// Outside OSMODE: set by the caller when OSNAPHATCH is on; hatches are snappable only with it.
inline constexpr std::uint32_t kHatches = 65536;

// "Endpoint", "Midpoint", "Center", "Node", "Quadrant", "Intersection", "Insertion",
// "Perpendicular", "Tangent", "Nearest", "Geometric Center", "Apparent Intersection",
// "Extension", "Parallel" for the single bits 1 to 8192; none for any other value.
std::optional<std::string_view> mode_name(std::uint32_t bit);

}  // namespace brivok_engine::snap
