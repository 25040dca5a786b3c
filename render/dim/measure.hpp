// The value a dimension measures, as its text is made from it: from the record's own points, with
// no style, so that the stored measurement follows the drawn text at little cost.
#pragma once

#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Dimension;
}

namespace brivok_render::dim {

// The measured value before the style's length factor: a length in drawing units (a diameter's
// whole span, an arc length along its arc) or, for the angular kinds, an angle in radians.
double measured_value(const brivok_doc::entity::Dimension& dimension);

// The direction a linear or aligned dimension measures along; (1, 0) when there is none.
brivok_geom::Vec2 linear_direction(const brivok_doc::entity::Dimension& dimension);

// The sides of an angular dimension: the vertex, a point on each side, the arc location, and the
// angles from the vertex the arc runs between (counter-clockwise, radians in [0, 2π)).
struct AngleSides {
    brivok_geom::Vec2 vertex;
    brivok_geom::Vec2 p1;
    brivok_geom::Vec2 p2;
    brivok_geom::Vec2 arc_pt;
    double start = 0.0;
    double end = 0.0;
    double value = 0.0;  // the angle measured, (0, 2π]
    bool inside = true;  // the arc runs from the first side to the second
};
AngleSides angle_sides(const brivok_doc::entity::Dimension& dimension);

}  // namespace brivok_render::dim
