// Point and derivative of a spline already known to be valid. The public operations test
// validity (a pass over every knot) once and then evaluate through these, so that tessellating
// or measuring a long spline does not re-check its knots at every sample.
#pragma once

#include "geom/spline.hpp"

namespace brivok_geom::internal {

Vec2 eval_valid(const Spline& s, double t);
// The factor the weights of control points first .. first + p are taken with at a parameter
// whose basis values are `basis`: 1, or one over the largest weighted basis value when that lies
// so far from 1 that the weighted sums would overflow or vanish (the point is the same for
// weights all scaled alike).
double weight_scale(const Spline& s, std::size_t first, std::size_t p, const double* basis);
Vec2 derivative_valid(const Spline& s, double t);

}  // namespace brivok_geom::internal
