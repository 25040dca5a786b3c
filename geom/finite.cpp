#include "geom/finite.hpp"

#include <cmath>

namespace brivok_geom::finite {

void Check::number(double v) {
    if (!std::isfinite(v)) failed_ = true;
}

}  // namespace brivok_geom::finite
