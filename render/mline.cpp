#include "render/mline.hpp"

#include <vector>

#include "base/unicode.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/linetype.hpp"
#include "doc/tables/name.hpp"
#include "render/builder.hpp"
#include "render/context.hpp"
#include "render/fill.hpp"
#include "render/linetype.hpp"
#include "render/plotstyle.hpp"

namespace brivok_render::mline {

namespace be = brivok_doc::entity;
using brivok_doc::tables::Linetype;
using brivok_doc::tables::same_name;

namespace {

bool is_logical(Color c) { return c.kind() == Color::Kind::ByLayer || c.kind() == Color::Kind::ByBlock; }

struct Pen {
    const Linetype* linetype = nullptr;
    double ltscale = 1.0;
    float width = 0.0f;
    Ink ink;
};

// The linetype after the plot style's override for the ink, if any.
const Linetype* styled_linetype(const Builder& b, const Resolved& r) {
    if (const Styler* styler = b.styler()) {
        if (const auto over = styler->linetype(r.ink, b.named_style)) return *over;
    }
    return r.linetype;
}

Pen element_pen(const Builder& b, const Ctx& ctx, const be::Common& entity, const be::mline::MLineElement& el) {
    be::Common common = entity;
    if (!is_logical(el.color)) common.color = el.color;
    const std::string_view lt = brivok_base::unicode::trim(el.linetype);
    if (!lt.empty() && !same_name(lt, "ByLayer") && !same_name(lt, "ByBlock")) common.linetype = std::string(lt);
    const Resolved r = resolve_common(ctx, common, b.plot(), &b.vars());
    Pen p;
    p.linetype = styled_linetype(b, r);
    p.ltscale = r.ltscale;
    p.width = b.options().lineweights ? r.lineweight : 0.0f;
    p.ink = r.ink;
    return p;
}

}  // namespace

void stroke(Builder& b, const Ctx& ctx, Ink ink, float width, const Linetype* linetype, double ltscale,
            double min_pattern, std::span<const Vec2> points) {
    if (!linetype) {
        b.polyline(ctx, ink, width, points);
        return;
    }
    linetype::Runs& runs = b.scratch.runs;
    runs.clear();
    linetype::apply_into(points, *linetype, ltscale, min_pattern, runs);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::span<const Vec2> run = runs[k];
        if (run.size() == 1) {
            b.point(ctx, ink, run[0]);
        } else {
            b.polyline(ctx, ink, width, run);
        }
    }
}

void draw(Builder& b, const Ctx& ctx, const be::Entity& e, const be::mline::MLine& rec, Ink ink, float width,
          double tol) {
    const be::mline::MLineGeometry g = rec.geometry();
    const be::mline::MLineStyle& style = rec.def;

    if (style.fill && b.options().fill && !g.fills.empty()) {
        const Color c = *style.fill;
        const Ink fill_ink = is_logical(c) ? ink : brivok_render::ink(c, c, c);
        b.tris(ctx, fill_ink, fill::triangulate_evenodd(g.fills));
    }

    std::vector<Pen> pens;
    pens.reserve(style.elements.size());
    for (const be::mline::MLineElement& el : style.elements) pens.push_back(element_pen(b, ctx, e.common, el));

    const double m = b.options().min_pattern_length / ctx.scale();
    for (const be::mline::MLinePiece& piece : g.lines) {
        if (piece.element >= pens.size()) continue;
        const Pen& p = pens[piece.element];
        // Each piece by itself: an element's pattern restarts at every vertex and every gap.
        const Vec2 pts[2] = {piece.start, piece.end};
        stroke(b, ctx, p.ink, p.width, p.linetype, p.ltscale, m, pts);
    }

    if (g.extras.empty()) return;
    const Resolved own = resolve_common(ctx, e.common, b.plot(), &b.vars(), &b.layers);
    const Linetype* lt = styled_linetype(b, own);
    std::vector<Vec2> pts;
    for (const brivok_geom::Segment& seg : g.extras) {
        pts.clear();
        seg.tessellate(tol, pts);
        stroke(b, ctx, ink, width, lt, own.ltscale, m, pts);
    }
}

}  // namespace brivok_render::mline
