#include "render/leader.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "render/builder.hpp"
#include "render/dim/arrowhead.hpp"
#include "render/entity.hpp"
#include "render/insert.hpp"
#include "render/internal/draw.hpp"
#include "render/text_draw.hpp"

namespace brivok_render {

namespace be = brivok_doc::entity;
using brivok_doc::tables::DimStyle;

namespace {

using internal::xy;

}  // namespace

double leader_scale(const brivok_doc::Drawing& drawing, const DimStyle* style, double anno_factor) {
    if (style != nullptr && style->annotative) return std::isfinite(anno_factor) && anno_factor > 0 ? anno_factor : 1.0;
    const double header = drawing.header.f64("DIMSCALE", 1.0);
    return (style ? *style : DimStyle{}).effective_scale(header);
}

std::optional<LeaderArrow> leader_arrow(const brivok_doc::Drawing& drawing, const be::Leader& l, const DimStyle* style,
                                        double anno_factor) {
    if (!l.arrow || l.vertices.size() < 2) return std::nullopt;
    LeaderArrow a;
    a.size = (style ? style->arrowSize : 0.18) * leader_scale(drawing, style, anno_factor);
    if (style) a.block = style->leaderArrowBlock;
    a.tip = xy(l.vertices[0]);
    a.dir = (a.tip - xy(l.vertices[1])).normalized();
    return a;
}

void draw_leader(Builder& b, const Ctx& ctx, const be::Entity& e, const internal::Drawn& d, const be::Leader& l) {
    std::vector<Vec2> pts;
    pts.reserve(l.vertices.size());
    for (const auto& v : l.vertices) pts.push_back(xy(v));
    // The spline flag is not followed: the vertices are joined straight.
    internal::stroke_path(b, ctx, d, pts);
    if (!ctx.drawing) return;
    // Only an annotative style's arrow follows the view; the factor asks where the leader lies.
    const DimStyle* style = l.arrow ? ctx.drawing->dim_style(l.style) : nullptr;
    const double factor = style != nullptr && style->annotative ? anno_view_factor(b, ctx, e) : 1.0;
    const std::optional<LeaderArrow> arrow = leader_arrow(*ctx.drawing, l, style, factor);
    if (!arrow) return;
    const ArrowGeom head = dim::arrowhead(Arrowhead::parse(arrow->block), arrow->tip, arrow->dir, arrow->size, d.t);
    for (const std::vector<Vec2>& line : head.lines) b.polyline(ctx, d.props.ink, d.w, line);
    b.tris(ctx, d.props.ink, head.fill);
}

void draw_mleader(Builder& b, const Ctx& ctx, const be::Entity& e, const internal::Drawn& d, const be::MLeader& m) {
    const double a = m.arrowSize;
    for (const std::vector<Vec2>& path : m.leader_paths()) {
        b.polyline(ctx, d.props.ink, d.w, path);
        if (path.size() < 2) continue;
        const Vec2 tip = path[0];
        const Vec2 u = (tip - path[1]).normalized();
        const Vec2 n(-u.y, u.x);
        const std::array<Vec2, 3> head{tip, tip - u * a + n * (a / 6.0), tip - u * a - n * (a / 6.0)};
        b.tris(ctx, d.props.ink, head);
    }
    // The landing line runs away from the leader whatever the content is, or without any.
    if (m.dogleg > 0.0) {
        const std::array<Vec2, 2> pts{xy(m.landing), m.landing_end()};
        b.polyline(ctx, d.props.ink, d.w, pts);
    }
    // Text content does not depend on the text switch: it is the multileader's own annotation.
    if (m.text) mtext(b, ctx, *m.text, d.props.ink, d.w, e.common.layer);
    if (m.block) insert(b, ctx, e, *m.block, d.props.ink);
}

}  // namespace brivok_render
