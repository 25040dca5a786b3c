#include "render/tolerance/frame.hpp"

#include <algorithm>
#include <cmath>

#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/common.hpp"
#include "fonts/place.hpp"
#include "geom/curve.hpp"
#include "render/builder.hpp"
#include "render/context.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_render::tolerance {

namespace {

using brivok_doc::gdt::GdtPrim;
using brivok_geom::Vec2;

brivok_doc::tables::DimStyle style_of(const brivok_doc::Drawing& drawing, const brivok_doc::gdt::Tolerance& record) {
    const brivok_doc::tables::DimStyle* s = drawing.dim_style(record.style);
    return s ? *s : brivok_doc::tables::DimStyle{};
}

brivok_doc::gdt::GdtLayout layout_with(const brivok_doc::Drawing& drawing, const brivok_doc::gdt::Tolerance& record,
                                       const DimTextSettings& settings) {
    // Widths in the style's face when it can be measured, else in the stroke font.
    const auto measure = [&](std::string_view text, double height) {
        if (const auto w = brivok_fonts::ttf::width(settings.font, text, height, settings.width_factor)) return *w;
        return brivok_fonts::line_width(text, height, settings.width_factor);
    };
    return record.layout(drawing, measure);
}

}  // namespace

brivok_doc::gdt::GdtLayout tolerance_in(const brivok_doc::Drawing& drawing, const brivok_doc::gdt::Tolerance& record) {
    return layout_with(drawing, record, dim_text(drawing, style_of(drawing, record)));
}

std::vector<Vec2> gdt_points(const GdtPrim& prim, double t) {
    std::vector<Vec2> out;
    if (const auto* pl = std::get_if<GdtPrim::Polyline>(&prim.v)) {
        out = pl->points;
    } else if (const auto* c = std::get_if<GdtPrim::Circle>(&prim.v)) {
        const double r = std::fabs(c->radius);
        std::size_t n = 1;
        if (std::isfinite(r) && r > 1e-9) {
            // Chords within t, the tolerance never finer than a millionth of the radius.
            const double q = std::fmin(r, std::fmax(t, r * 1e-6)) / r;
            const double k = 2.0 * std::acos(std::clamp(1.0 - q, -1.0, 1.0));
            n = k <= 1e-6 ? 4096 : static_cast<std::size_t>(std::clamp(std::ceil(brivok_geom::kTau / k), 1.0, 4096.0));
        }
        out.reserve(n + 1);
        for (std::size_t i = 0; i <= n; ++i) {
            const double a = brivok_geom::kTau * static_cast<double>(i) / static_cast<double>(n);
            out.push_back(c->center + Vec2(std::cos(a), std::sin(a)) * r);
        }
    } else if (const auto* a = std::get_if<GdtPrim::Arc>(&prim.v)) {
        const brivok_geom::curve::Arc arc{a->center, std::fabs(a->radius), brivok_geom::norm_angle(a->start),
                                          brivok_geom::norm_angle(a->end)};
        brivok_geom::Segment::arc(arc, true).tessellate(t, out);
    } else if (const auto* tri = std::get_if<GdtPrim::Triangle>(&prim.v)) {
        out = {tri->a, tri->b, tri->c};
    }
    return out;
}

void draw(Builder& b, const Ctx& ctx, const brivok_doc::entity::Common& common,
          const brivok_doc::gdt::Tolerance& record, float w, double t) {
    if (!ctx.drawing) return;
    const brivok_doc::Drawing& drawing = *ctx.drawing;
    const brivok_doc::tables::DimStyle style = style_of(drawing, record);

    // The frame takes its colours from its dimension style: ByLayer the entity's layer (the
    // reference's for layer "0" inside a block), ByBlock the entity itself.
    const Color layer_color = ctx.layer_color(ctx.effective_layer(common.layer)).value_or(Color::index(7));
    const Color entity_color = common.color.kind() == Color::Kind::ByLayer   ? layer_color
                               : common.color.kind() == Color::Kind::ByBlock ? ctx.block_color
                                                                             : common.color;
    const Ink frame_ink = ink(style.dimLineColor, layer_color, entity_color);
    const Ink text_ink = ink(style.textColor, layer_color, entity_color);

    const DimTextSettings settings = dim_text(drawing, style);
    const brivok_doc::gdt::GdtLayout layout = layout_with(drawing, record, settings);
    for (const GdtPrim& p : layout.lines) b.polyline(ctx, frame_ink, w, gdt_points(p, t));
    if (!b.options().text) return;

    for (const GdtPrim& p : layout.symbols) {
        const std::vector<Vec2> pts = gdt_points(p, t);
        if (std::holds_alternative<GdtPrim::Triangle>(p.v)) {
            b.tris(ctx, text_ink, pts);
        } else {
            b.polyline(ctx, text_ink, w, pts);
        }
    }
    for (const brivok_doc::gdt::GdtText& text : layout.texts) {
        brivok_fonts::TextPlacement placement;
        placement.insert = text.position;
        placement.height = text.height;
        placement.rotation = text.rotation;
        placement.width_factor = settings.width_factor;
        placement.oblique = settings.oblique;
        b.shaped(ctx, text_ink, w, brivok_fonts::place(settings.font, text.text, placement));
    }
}

}  // namespace brivok_render::tolerance
