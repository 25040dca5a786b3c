#include "engine/snap/viewport.hpp"

#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/store.hpp"
#include "doc/tables/layer.hpp"
#include "engine/snap/checks.hpp"

namespace brivok_engine::snap::viewport {

using brivok_doc::entity::EntityKind;

namespace {

bool positive(double v) { return v > 0.0 && std::isfinite(v); }

}  // namespace

std::optional<Projection> Projection::make(Handle handle, const brivok_doc::entity::Viewport& vp) {
    if (vp.id == 1) return std::nullopt;
    const Vec2 centre{vp.center.x, vp.center.y};
    if (!finite(centre) || !finite(vp.viewCenter)) return std::nullopt;
    if (!positive(vp.width) || !positive(vp.height) || !positive(vp.viewHeight)) return std::nullopt;
    const double scale = vp.height / vp.viewHeight;
    if (!positive(scale) || !positive(1.0 / scale)) return std::nullopt;
    const Vec2 half_paper = Vec2{vp.width, vp.height} * 0.5;
    Projection p;
    p.record = &vp;
    p.handle = handle;
    p.view = brivok_doc::entity::ViewportView(vp);
    p.scale = scale;
    p.paper = Bounds2::of(centre - half_paper, centre + half_paper);
    p.model = p.view->model_box(centre, half_paper);
    if (!finite(p.paper.min) || !finite(p.paper.max) || !finite(p.model.min) || !finite(p.model.max)) return std::nullopt;
    return p;
}

Vec2 Projection::to_model(Vec2 q) const { return view->to_model(q); }

Vec2 Projection::to_paper(Vec2 q) const { return view->to_paper(q); }

std::vector<Projection> near(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& layout,
                             const Bounds2& box) {
    std::vector<Projection> out;
    std::size_t seen = 0;
    for (const auto& e : layout) {
        const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
        if (vp == nullptr) continue;
        if (++seen > kMaxViewports) break;
        // A viewport hidden by object isolation shows nothing, and one turned off shows no model
        // space, so nothing is snapped through them.
        if (!e->common.visible || !vp->on || drawing.is_hidden_object(e->handle)) continue;
        if (const auto* layer = drawing.layer(e->common.layer); layer != nullptr && layer->frozen) continue;
        auto p = Projection::make(e->handle, *vp);
        if (p && boxes_meet(p->paper, box)) out.push_back(*p);
    }
    return out;
}

}  // namespace brivok_engine::snap::viewport
