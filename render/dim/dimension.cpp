/*
 * Draws dimension entities by combining their style, the layer and the surrounding blocks with
 * geometry computed elsewhere. The effective style and text settings go into geometry_in, which
 * returns strokes, fills and text in drawing units; dimension then picks a pen for each part and
 * hands them to the Builder. The two dimension_in overloads return the same kind of geometry
 * without drawing, and the one taking an entity applies annotative scaling first through
 * drawn_dimension.
 */
#include "render/dim/dimension.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/anno.hpp"
#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/common.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/linetype.hpp"
#include "doc/tables/name.hpp"
#include "fonts/shaped.hpp"
#include "render/builder.hpp"
#include "render/context.hpp"
#include "render/linetype.hpp"
#include "render/text_draw.hpp"

namespace brivok_render {

namespace {

using brivok_doc::entity::Lineweight;
using brivok_doc::tables::DimStyle;
using brivok_doc::tables::Linetype;

// A style lineweight code in millimetres: -3 Default, -2 ByBlock (the entity's), 0 to 211
// hundredths, anything else ByLayer.
float style_lineweight(std::int16_t code, const brivok_doc::tables::Layer* layer, float entity_mm, float default_mm) {
    if (code == -3) return default_mm;
    if (code == -2) return entity_mm;
    // Code 35 gives 0.35 mm. Codes such as -1 or 300 pass on to the layer's width, and to the
    // default when the layer is missing or has no width of its own.
    if (code >= 0 && code <= 211) return static_cast<float>(code / 100.0);
    if (layer && layer->lineweight.kind() == Lineweight::Kind::Mm100) {
        return static_cast<float>(layer->lineweight.width() / 100.0);
    }
    return default_mm;
}

// The linetype a style names for one part: ByBlock (or no name) the entity's own, whatever its
// elements; ByLayer the layer's; else the named one. A looked-up linetype without elements
// ("Continuous", or a missing one) draws solid.
const Linetype* style_linetype(const brivok_doc::Drawing& drawing, std::string_view name,
                               const brivok_doc::tables::Layer* layer, const Linetype* entity) {
    const std::string key = brivok_base::ascii::lower(brivok_base::unicode::trim(name));
    // The entity's linetype may itself be null, in which case the part is drawn solid.
    if (key.empty() || key == "byblock") return entity;
    const Linetype* lt = nullptr;
    if (key == "bylayer") {
        if (layer) lt = drawing.linetype(layer->linetype);
    } else {
        lt = drawing.linetype(key);
    }
    return lt && !lt->elements.empty() ? lt : nullptr;
}

struct Pen {
    Ink ink;
    float width = 0.0f;
    const Linetype* linetype = nullptr;
};

void stroke(Builder& b, const Ctx& ctx, const Pen& pen, std::span<const Vec2> points, double ltscale, double min_pattern) {
    if (!pen.linetype) {
        b.polyline(ctx, pen.ink, pen.width, points);
        return;
    }
    // The run buffer belongs to the builder and is reused by later strokes, so its spans must not
    // be kept beyond this call.
    linetype::Runs& runs = b.scratch.runs;
    runs.clear();
    linetype::apply_into(points, *pen.linetype, ltscale, min_pattern, runs);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::span<const Vec2> run = runs[k];
        // A run of a single point is a dot of the pattern; it has no length to stroke, so it is
        // sent as a point.
        if (run.size() == 1) {
            b.point(ctx, pen.ink, run[0]);
        } else {
            b.polyline(ctx, pen.ink, pen.width, run);
        }
    }
}

}  // namespace

DimStyle effective_dim_style(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Dimension& dimension) {
    const DimStyle* named = drawing.dim_style(dimension.style);
    // An unknown style name falls back to a default DimStyle, and the dimension's overrides are
    // laid over it in either case.
    return (named ? *named : DimStyle{}).with_overrides(dimension.overrides);
}

DimTextSettings dim_text(const brivok_doc::Drawing& drawing, const DimStyle& style) {
    const brivok_doc::tables::TextStyle ts = text_style(drawing, style.textStyle);
    DimTextSettings s;
    s.font = brivok_fonts::TextFont::resolve(ts.font);
    s.height = ts.height;
    s.width_factor = ts.widthFactor;
    s.oblique = ts.oblique;
    return s;
}

namespace {

DimGeometry geometry_in(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Dimension& dimension,
                        const DimStyle& style, double chord_tolerance = 0.0) {
    // Zero or negative values pass on: the geometry then falls back to its own rule.
    const double scale = drawing.header.f64("DIMSCALE", 1.0);
    DimTextSettings settings = dim_text(drawing, style);
    // dim_text knows nothing of the output, so the tolerance is added here. The default of 0
    // leaves the choice of step to the geometry code, as for the dimension_in callers.
    settings.chord_tolerance = chord_tolerance;
    return dim::dimension_geometry_with(dimension, style, scale, settings);
}

}  // namespace

DimGeometry dimension_in(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Dimension& dimension) {
    return geometry_in(drawing, dimension, effective_dim_style(drawing, dimension));
}

brivok_doc::entity::Entity drawn_dimension(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity) {
    // Entities of other kinds come back unchanged, as do dimensions for which no factor is found,
    // so a caller can pass any entity through.
    if (!entity.kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>()) return entity;
    const auto factor = brivok_doc::anno::shown_factor(entity, drawing.anno_draw(entity));
    return factor ? brivok_doc::anno::anno_scaled(entity, *factor) : entity;
}

DimGeometry dimension_in(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity) {
    using brivok_doc::entity::EntityKind;
    const auto* stored = entity.kind.get_if<EntityKind::Type::Dimension>();
    if (stored == nullptr) return DimGeometry{};
    // Most dimensions are drawn as stored: no copy for them.
    if (!brivok_doc::anno::is_annotative(entity)) return dimension_in(drawing, *stored);
    const brivok_doc::entity::Entity drawn = drawn_dimension(drawing, entity);
    // Dereferencing without a check relies on scaling leaving the kind a Dimension, which was
    // established for the stored entity above.
    return dimension_in(drawing, *drawn.kind.get_if<EntityKind::Type::Dimension>());
}

// The lineweight, linetype and ltscale passed in are the entity's own, already resolved, and serve
// the style parts set to ByBlock. The dimension is taken as given, with no annotative scaling
// applied in this function.
void dimension(Builder& b, const Ctx& ctx, const brivok_doc::entity::Common& common,
               const brivok_doc::entity::Dimension& dimension, float lineweight, const Linetype* linetype,
               double ltscale) {
    if (!ctx.drawing) return;
    const brivok_doc::Drawing& drawing = *ctx.drawing;
    const DimStyle style = effective_dim_style(drawing, dimension);
    // The arcs are cut at the list's chord tolerance, in drawing units as every other curve is.
    DimGeometry g = geometry_in(drawing, dimension, style, b.options().chord_tolerance / ctx.scale());

    // ByLayer is the entity's layer (the reference's for layer "0" inside a block), ByBlock the
    // dimension entity itself.
    const std::string_view layer_name = ctx.effective_layer(common.layer);
    const Color layer_color = ctx.layer_color(layer_name).value_or(Color::index(7));
    // The entity's colour is settled first because it is passed to ink as the block colour below.
    // A style colour of ByBlock thus means the dimension's colour, and the enclosing block's
    // colour counts only when the dimension itself is ByBlock.
    const Color entity_color = common.color.kind() == Color::Kind::ByLayer   ? layer_color
                               : common.color.kind() == Color::Kind::ByBlock ? ctx.block_color
                                                                             : common.color;
    const brivok_doc::tables::Layer* layer = drawing.layer(layer_name);

    float dim_width = 0.0f;
    float ext_width = 0.0f;
    // With lineweights switched off both widths stay 0, whatever the style says.
    if (b.options().lineweights) {
        const float default_mm = b.vars().lwdefault_mm;
        dim_width = style_lineweight(style.dimLineweight, layer, lineweight, default_mm);
        ext_width = style_lineweight(style.extLineweight, layer, lineweight, default_mm);
    }
    const Pen dim_pen{ink(style.dimLineColor, layer_color, entity_color), dim_width,
                      style_linetype(drawing, style.dimLinetype, layer, linetype)};
    const Pen ext1_pen{ink(style.extLineColor, layer_color, entity_color), ext_width,
                       style_linetype(drawing, style.extLinetype1, layer, linetype)};
    // The two extension lines share colour and width; a style can give them different linetypes,
    // so just that field is replaced.
    Pen ext2_pen = ext1_pen;
    ext2_pen.linetype = style_linetype(drawing, style.extLinetype2, layer, linetype);
    const Ink text_ink = ink(style.textColor, layer_color, entity_color);

    // The option is a length in output units while the points are in drawing units. At a scale of
    // 2, a minimum of 1 becomes 0.5 here.
    const double min_pattern = b.options().min_pattern_length / ctx.scale();
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
        // A line without a recorded role is drawn as part of the dimension line, which also avoids
        // reading past the end of roles.
        const LineRole role = i < g.roles.size() ? g.roles[i] : LineRole::Dim;
        const Pen* pen = &dim_pen;
        if (role == LineRole::Ext) {
            // ext2_lines holds indices into g.lines, so the lines must not be reordered or removed
            // before this lookup.
            const bool second = std::find(g.ext2_lines.begin(), g.ext2_lines.end(), i) != g.ext2_lines.end();
            pen = second ? &ext2_pen : &ext1_pen;
        }
        stroke(b, ctx, *pen, g.lines[i], ltscale, min_pattern);
    }
    for (const std::array<Vec2, 3>& tri : g.fills) b.tris(ctx, dim_pen.ink, tri);
    if (b.options().text) {
        brivok_fonts::Shaped text;
        // The text parts are moved out rather than copied, so g's text must not be read after this
        // point.
        text.strokes = std::move(g.text_outlines);
        text.outlines = std::move(g.text_fills);
        text.glyphs = std::move(g.glyphs);
        b.shaped(ctx, text_ink, lineweight, text);
    }
}

}  // namespace brivok_render
