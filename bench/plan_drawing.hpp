// The plan-like benchmark drawings: a 1000-wide grid of lines, polylines with arcs, arcs, circles,
// points, solids and wide polylines on a few layers, one of them dashed, some entities coloured.
#pragma once

#include <cstddef>

#include "color/color.hpp"
#include "doc/drawing.hpp"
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

// The drawing of n entities, kept between calls for the same n. Layers change every `run`
// entities; the fifth layer is dashed.
inline const brivok_doc::Drawing& plan_drawing(std::size_t n, std::size_t run) {
    static std::size_t built_n = 0, built_run = 0;
    static brivok_doc::Drawing d;
    if (built_n == n && built_run == run) return d;
    d = brivok_doc::Drawing::bare();
    for (const char* name : {"Walls", "Doors", "Furniture", "Hidden"}) d.layers.emplace_back(name);
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Dashed", "", {0.25, -0.125}));
    static const char* layers[] = {"0", "Walls", "Doors", "Furniture", "Hidden"};
    for (std::size_t i = 0; i < n; ++i) {
        brivok_doc::entity::Common c;
        c.layer = layers[(i / run) % 5];
        if ((i / run) % 5 == 4) c.linetype = "Dashed";
        if (i % 7 == 0) c.color = brivok_color::Color::index(static_cast<std::uint8_t>(1 + i % 9));
        (void)d.add(brivok_doc::Space::model(), std::move(c), plan_kind(i));
    }
    built_n = n;
    built_run = run;
    return d;
}

}  // namespace brivok_bench
