// Gradient fills: a hatch area shaded between two colours. The display list holds only flat
// triangles, so the area is drawn once in the average colour and then, subdivided until its
// triangles are small against the area's extent, in 64 colour bands chosen at each triangle's
// centroid. Subdivision is relative to the extent and stops at 200,000 triangles.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "render/display_list.hpp"

namespace brivok_doc::entity {
struct Gradient;
}

namespace brivok_render {

class Builder;
struct Ctx;

namespace gradient {

inline constexpr std::size_t kBands = 64;
inline constexpr std::size_t kMaxTriangles = 200'000;

enum class Kind : std::uint8_t { Linear, Cylinder, Curved, Spherical, Hemispherical };

struct Shape {
    Kind kind = Kind::Linear;
    bool inverted = false;

    friend bool operator==(const Shape&, const Shape&) = default;
};

// The shape a gradient's name gives: trimmed, ASCII upper-cased, an "INV" prefix inverting it;
// CYLINDER, CURVED, SPHERICAL and HEMISPHERICAL by name, anything else linear.
Shape shape_of(std::string_view name);

// Triangle lists, band 0 in the first colour to band 63 in the second.
using Bands = std::array<std::vector<Vec2>, kBands>;

// The fill's triangles (three points each) subdivided and sorted into bands. Every band is empty
// when the area has no extent (all its points on one line, or none finite).
Bands bands(std::span<const Vec2> tris, const brivok_doc::entity::Gradient& g);

// Draws the fill's triangles in the average colour, then each non-empty band in its colour.
// `first` and `second` are the inks of the gradient's two colours.
void shade(Builder& b, const Ctx& ctx, std::span<const Vec2> tris, Ink first, Ink second,
           const brivok_doc::entity::Gradient& g);

}  // namespace gradient
}  // namespace brivok_render
