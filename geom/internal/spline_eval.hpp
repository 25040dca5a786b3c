// Point and derivative of a spline already known to be valid. The public operations test
// validity (a pass over every knot) once and then evaluate through these, so that tessellating
// or measuring a long spline does not re-check its knots at every sample.
#pragma once

#include "geom/spline.hpp"

namespace brivok_geom::internal {

Vec2 eval_valid(const Spline& s, double t);
Vec2 derivative_valid(const Spline& s, double t);

}  // namespace brivok_geom::internal
