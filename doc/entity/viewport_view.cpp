#include "doc/entity/viewport_view.hpp"

#include <algorithm>
#include <cmath>

#include "doc/entity/viewport.hpp"

namespace brivok_doc::entity {

using brivok_geom::Bounds2;
using brivok_geom::Mat3;
using brivok_geom::Vec2;

ViewTurn::ViewTurn(double twist) {
    if (twist == 0.0 || !std::isfinite(twist)) return;
    // Exact at quarter turns, so a view turned by 90 degrees maps grid points onto grid points.
    cs_ = Vec2::from_angle(twist);
    none_ = cs_.x == 1.0 && cs_.y == 0.0;
}

Vec2 ViewTurn::turned_half(Vec2 half) const {
    if (none_) return half;
    const double c = std::fabs(cs_.x), s = std::fabs(cs_.y);
    return {c * half.x + s * half.y, s * half.x + c * half.y};
}

brivok_geom::Bounds2 ViewTurn::sheet_box(const brivok_geom::Bounds2& model_box) const {
    if (none_ || model_box.is_empty()) return model_box;
    const Vec2 c = to_sheet(model_box.center());
    const Vec2 h = turned_half(Vec2{model_box.width() / 2, model_box.height() / 2});
    return brivok_geom::Bounds2::of(c - h, c + h);
}

ViewportView::ViewportView(const Viewport& vp)
    : centre_(vp.center.x, vp.center.y), view_centre_(vp.viewCenter), scale_(vp.height / vp.viewHeight),
      turn_(vp.twist) {}

Vec2 ViewportView::to_paper(Vec2 model) const { return turn_.to_sheet(model - view_centre_) * scale_ + centre_; }

Vec2 ViewportView::to_model(Vec2 paper) const { return turn_.to_model((paper - centre_) / scale_) + view_centre_; }

Mat3 ViewportView::model_to_paper() const {
    const Vec2 t = turn_.to_sheet(Vec2{scale_, 0.0});
    const Mat3 linear = turn_.none() ? Mat3{scale_, 0.0, 0.0, scale_, 0.0, 0.0} : Mat3{t.x, t.y, -t.y, t.x, 0.0, 0.0};
    return Mat3::translation(centre_).then_before(linear.then_before(Mat3::translation(-view_centre_)));
}

Bounds2 ViewportView::model_box(Vec2 paper_centre, Vec2 paper_half, double widen) const {
    const Vec2 centre = to_model(paper_centre);
    const Vec2 half = turn_.turned_half(paper_half / scale_);
    const Bounds2 box = Bounds2::of(centre - half, centre + half);
    if (!(widen > 0.0) || box.is_empty()) return box;
    const double grow = widen * std::max(half.x, half.y);
    return Bounds2::of(box.min - Vec2(grow, grow), box.max + Vec2(grow, grow));
}

bool reframe_viewport(Viewport& vp, brivok_geom::Vec2 a, brivok_geom::Vec2 b) {
    const double width = std::fabs(b.x - a.x);
    const double height = std::fabs(b.y - a.y);
    if (!(width > 1e-9) || !(height > 1e-9)) return false;
    const brivok_geom::Vec2 centre = (a + b) * 0.5;
    const double k = vp.viewHeight / vp.height;
    if (std::isfinite(k) && k > 0.0) {
        const brivok_geom::Vec2 view = vp.viewCenter + ViewTurn(vp.twist).to_model((centre - vp.center.xy()) * k);
        // The old view height scaled by the new height: the rounded ratio times the height would
        // miss a plain figure by an ulp.
        const double view_height = vp.viewHeight * height / vp.height;
        if (std::isfinite(view.x) && std::isfinite(view.y) && std::isfinite(view_height) && view_height > 0.0) {
            vp.viewCenter = view;
            vp.viewHeight = view_height;
        }
    }
    vp.center.x = centre.x;
    vp.center.y = centre.y;
    vp.width = width;
    vp.height = height;
    return true;
}

}  // namespace brivok_doc::entity
