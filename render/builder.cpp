#include "render/builder.hpp"

#include <cmath>
#include <limits>

#include "doc/drawing.hpp"
#include "fonts/shaped.hpp"
#include "render/fill.hpp"
#include "render/plotstyle.hpp"

namespace brivok_render {

namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

bool is_identity(const brivok_geom::Mat3& m) { return m == brivok_geom::Mat3::identity(); }

}  // namespace

Builder::Builder(const RenderOptions& options, const Styler* styler, bool plot, DrawingVars vars, DisplayList list)
    : list_(std::move(list)), options_(&options), styler_(styler), plot_(plot), vars_(vars) {}

Builder::Builder(const brivok_doc::Drawing& drawing, const RenderOptions& options, const Styler* styler, bool plot,
                 DisplayList list)
    : Builder(options, styler, plot, DrawingVars::read(drawing.header), std::move(list)) {}

std::pair<Ink, float> Builder::pen_and_style(const Ink& ink, float width, bool record_pen) {
    if (!styler_) return {ink, width};
    if (record_pen) {
        const pen::Pen p = styler_->pen(ink, named_style);
        if (!p.is_zero()) {
            // The pen sits at the index the new primitive is about to take.
            list_.pens.resize(list_.prims.size());
            list_.pens.push_back(p);
        }
    }
    return styler_->apply(ink, named_style, width, options_->lineweights);
}

void Builder::append(const Ctx& ctx, Ink ink, float width, PrimKind kind, std::span<const Vec2> points) {
    std::vector<Vec2>& pool = uses_triangle_pool(kind) ? list_.triangles : list_.vertices;
    DPrim p;
    p.tag = ctx.tag;
    p.width = width;
    p.first = static_cast<std::uint32_t>(pool.size());
    p.count = static_cast<std::uint32_t>(points.size());
    p.r = ink.r;
    p.g = ink.g;
    p.b = ink.b;
    p.kind = kind;
    p.contrast = ink.contrast ? 1 : 0;

    const std::size_t at = pool.size();
    pool.resize(at + points.size());
    Vec2* out = pool.data() + at;
    Bounds2& ext = list_.extents;
    if (is_identity(ctx.transform)) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            out[i] = points[i];
            ext.add(points[i]);
        }
    } else {
        const brivok_geom::Mat3& m = ctx.transform;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec2 v = m.apply(points[i]);
            out[i] = v;
            ext.add(v);
        }
    }
    list_.prims.push_back(p);
}

void Builder::polyline(const Ctx& ctx, Ink ink, float width, std::span<const Vec2> points) {
    if (points.size() < 2 || !list_.admit(PrimKind::Polyline, points.size())) return;
    const auto [styled, w] = pen_and_style(ink, width, true);
    append(ctx, styled, w, PrimKind::Polyline, points);
}

void Builder::tris(const Ctx& ctx, Ink ink, std::span<const Vec2> points) {
    if (points.size() < 3 || !list_.admit(PrimKind::Triangles, points.size())) return;
    const Ink styled = pen_and_style(ink, 0.0f, true).first;
    append(ctx, styled, 0.0f, PrimKind::Triangles, points);
}

void Builder::point(const Ctx& ctx, Ink ink, Vec2 p) {
    if (!list_.admit(PrimKind::Point, 1)) return;
    const Ink styled = pen_and_style(ink, 0.0f, false).first;
    append(ctx, styled, 0.0f, PrimKind::Point, std::span<const Vec2>(&p, 1));
}

void Builder::infinite_line(const Ctx& ctx, Ink ink, Vec2 base, Vec2 dir, bool one_sided) {
    const PrimKind kind = one_sided ? PrimKind::Ray : PrimKind::ConstructionLine;
    if (!list_.admit(kind, 2)) return;
    const Ink styled = styler_ ? styler_->apply(ink, named_style, 0.0f, options_->lineweights).first : ink;
    DPrim p;
    p.tag = ctx.tag;
    p.first = static_cast<std::uint32_t>(list_.vertices.size());
    p.count = 2;
    p.r = styled.r;
    p.g = styled.g;
    p.b = styled.b;
    p.kind = kind;
    p.contrast = styled.contrast ? 1 : 0;
    list_.vertices.push_back(ctx.transform.apply(base));
    list_.vertices.push_back(ctx.transform.apply_vector(dir).normalized());
    list_.prims.push_back(p);
}

void Builder::shaped(const Ctx& ctx, Ink ink, float width, const brivok_fonts::Shaped& text) {
    for (const auto& stroke : text.strokes) polyline(ctx, ink, width, stroke);
    if (text.outlines.empty()) return;

    if (!options_->fill || !vars_.textfill) {
        for (const auto& outline : text.outlines) {
            for (const auto& contour : outline) polyline(ctx, ink, width, contour);
        }
        return;
    }
    std::vector<std::span<const Vec2>> loops;
    std::size_t next_glyph = 0;
    for (std::size_t i = 0; i < text.outlines.size(); ++i) {
        const auto& outline = text.outlines[i];
        loops.assign(outline.begin(), outline.end());
        tri_buf_.clear();
        fill::triangulate_evenodd_into(loops, tri_buf_);
        const std::size_t fill_index = list_.prims.size();
        tris(ctx, ink, tri_buf_);
        if (!plot_) continue;

        while (next_glyph < text.glyphs.size() && text.glyphs[next_glyph].outline < i) ++next_glyph;
        if (next_glyph >= text.glyphs.size() || text.glyphs[next_glyph].outline != i) continue;
        const brivok_fonts::TextGlyph& g = text.glyphs[next_glyph++];
        if (list_.prims.size() <= fill_index || fill_index > kU32Max || tri_buf_.size() > kU32Max) continue;

        PlotText t;
        t.bounds = Bounds2::from_points(list_.vertices_of(list_.prims[fill_index]));
        t.font = g.font;
        t.face = g.face;
        t.outline = g.outline;
        t.origin = ctx.transform.apply(g.origin);
        t.x_axis = ctx.transform.apply_vector(g.x_axis);
        t.y_axis = ctx.transform.apply_vector(g.y_axis);
        t.character = g.character;
        t.glyph = g.glyph;
        t.prim = static_cast<std::uint32_t>(fill_index);
        t.vertex_count = static_cast<std::uint32_t>(tri_buf_.size());
        list_.texts.push_back(std::move(t));
    }
}

}  // namespace brivok_render
