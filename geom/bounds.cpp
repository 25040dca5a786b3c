#include "geom/bounds.hpp"

#include <cmath>

namespace brivok_geom {

namespace {
double mid(double lo, double hi) {
    // Same sign: the difference cannot overflow; different signs: the halves cannot.
    if (std::signbit(lo) == std::signbit(hi)) return lo + (hi - lo) * 0.5;
    return lo * 0.5 + hi * 0.5;
}
}  // namespace

Vec2 Bounds2::center() const {
    if (min.x <= max.x && min.y <= max.y) return {mid(min.x, max.x), mid(min.y, max.y)};
    return {0.0, 0.0};
}

Bounds2 Bounds2::union_with(const Bounds2& o) const {
    if (o.is_empty()) return *this;
    if (is_empty()) return o;
    return of({std::fmin(min.x, o.min.x), std::fmin(min.y, o.min.y)},
              {std::fmax(max.x, o.max.x), std::fmax(max.y, o.max.y)});
}

}  // namespace brivok_geom
