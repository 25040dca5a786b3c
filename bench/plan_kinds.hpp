// The entity mix of the plan-like benchmark drawings: a 1000-wide grid of lines, polylines with
// arcs, arcs, circles, points, solids and wide polylines.
#pragma once

#include <cstddef>

#include "doc/entity/entity.hpp"

namespace brivok_bench {

inline brivok_doc::entity::EntityKind plan_kind(std::size_t i) {
    namespace be = brivok_doc::entity;
    using brivok_geom::Vec3;
    const double x = static_cast<double>(i % 1000);
    const double y = static_cast<double>(i / 1000);
    switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3: return be::Line{{x, y, 0}, {x + 1, y + 0.5, 0}};
        case 4: {
            be::LwPolyline pl;
            for (int k = 0; k < 6; ++k) pl.vertices.push_back({{x + k * 0.1, y + (k % 2) * 0.1}, k % 3 == 0 ? 0.3 : 0.0});
            pl.closed = true;
            return pl;
        }
        case 5: return be::Arc{{x, y, 0}, 0.4, 0.2, 2.5};
        case 6: return be::Circle{{x, y, 0}, 0.3};
        case 7: return be::Point{{x, y, 0}, 0.0};
        case 8: {
            be::Solid s;
            s.corners = {Vec3{x, y, 0}, Vec3{x + 0.2, y, 0}, Vec3{x, y + 0.2, 0}, Vec3{x + 0.2, y + 0.2, 0}};
            return be::EntityKind::of<be::EntityKind::Type::Solid>(s);
        }
        default: {
            be::LwPolyline pl;
            pl.vertices = {{{x, y}}, {{x + 0.8, y}}};
            pl.const_width = 0.05;
            return pl;
        }
    }
}

}  // namespace brivok_bench
