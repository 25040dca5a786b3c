#include "engine/bounds.hpp"

#include <variant>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"

namespace brivok_engine::bounds {

using brivok_doc::entity::Prim;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {

Bounds2 prim_box(const Prim& p) {
    return std::visit(
        [](const auto& v) -> Bounds2 {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Prim::Seg>) {
                return v.seg.bounds();
            } else if constexpr (std::is_same_v<T, Prim::Circle>) {
                // Centre minus and plus the radius, as they come: a radius that overflows
                // shows in the box.
                const Vec2 r{v.radius, v.radius};
                return Bounds2::of(v.center - r, v.center + r);
            } else if constexpr (std::is_same_v<T, Prim::Ellipse>) {
                return v.ellipse.bounds();
            } else if constexpr (std::is_same_v<T, Prim::Spline>) {
                return v.spline.bounds();
            } else if constexpr (std::is_same_v<T, Prim::Point>) {
                Bounds2 b;
                b.add(v.p);
                return b;
            } else if constexpr (std::is_same_v<T, Prim::Ray>) {
                return Bounds2::empty();
            } else {
                return Bounds2::from_points(v.points);
            }
        },
        p.v);
}

}  // namespace

Bounds2 entity(const brivok_doc::Drawing&, const brivok_doc::entity::Entity& e) {
    // One buffer per thread: measuring a million entities allocates once.
    thread_local std::vector<Prim> prims;
    prims.clear();
    e.kind.append_prims(prims);
    Bounds2 box;
    for (const Prim& p : prims) box = box.union_with(prim_box(p));
    return box;
}

Bounds2 space(const brivok_doc::Drawing& drawing, const brivok_doc::Space& s) {
    const brivok_doc::store::EntityStore* store = drawing.space(s);
    Bounds2 box;
    if (store == nullptr) return box;
    for (const auto& e : *store) {
        if (!drawing.is_visible(*e)) continue;
        Bounds2 b = entity(drawing, *e);
        if (b.is_empty()) continue;
        box = box.union_with(b);
    }
    return box;
}

}  // namespace brivok_engine::bounds
