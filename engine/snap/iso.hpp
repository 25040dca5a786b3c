// The isometric planes as geometry: their axes, the ortho constraint of point input (onto the
// horizontal or vertical, or onto the nearer axis of the current plane while isometric drafting
// is on), and the radius an isocircle gets from a point picked on a plane.
#pragma once

#include <optional>
#include <utility>

#include "engine/settings.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::snap::iso {

using brivok_geom::Vec2;

// The plane's two axes as unit vectors, in this order: Left 150 and 90 degrees, Top 150 and 30,
// Right 90 and 30. The constraint picks the second axis on equal projections.
std::pair<Vec2, Vec2> axes(IsoPlane plane);

// The cursor constrained from the base: without isometric drafting onto the horizontal or the
// vertical through the base (horizontal on a tie); with it onto the current plane's axis with the
// larger projection (the second on a tie), the cursor itself when that is not finite.
Vec2 constrain(const Settings& settings, Vec2 base, Vec2 cursor);

// The point's distance from the centre measured along the plane's axes (the length of (u, v)
// where point - centre = u·a1 + v·a2); none when not finite or not above 1e-12.
std::optional<double> iso_radius(IsoPlane plane, Vec2 center, Vec2 point);

}  // namespace brivok_engine::snap::iso
