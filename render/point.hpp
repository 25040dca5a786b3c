// Point figures: the shape a point entity is drawn as, chosen by the PDMODE bits and sized by
// the figure size (PDSIZE resolved by the caller), in the point's own coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/vec.hpp"

namespace brivok_render::point {

using brivok_geom::Vec2;

struct Figure {
    std::vector<std::vector<Vec2>> lines;  // strokes, each drawn as one polyline
    bool dot = false;                      // a single point at the position
};

// PDMODE & 31: 0 and 5..31 a dot, 1 nothing, 2 a plus, 3 a cross, 4 a tick upward; bit 32 adds a
// circle, bit 64 a square. size is the figure's full size; rotation turns the figure (not the
// circle's start point); tol is the chord tolerance of the circle.
Figure figure(std::int64_t pdmode, double size, double x, double y, double rotation, double tol);

}  // namespace brivok_render::point
