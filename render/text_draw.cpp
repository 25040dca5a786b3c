#include "render/text_draw.hpp"

#include "doc/drawing.hpp"
#include "doc/entity/mtext.hpp"
#include "doc/entity/text.hpp"
#include "fonts/mtext.hpp"
#include "fonts/place.hpp"
#include "render/builder.hpp"
#include "render/context.hpp"

namespace brivok_render {

namespace be = brivok_doc::entity;
using brivok_doc::tables::TextStyle;

TextStyle text_style(const brivok_doc::Drawing& drawing, std::string_view name) {
    const TextStyle* s = drawing.text_style(name);
    return s ? *s : TextStyle{};
}

brivok_fonts::Shaped place_text_entity(const brivok_doc::Drawing& drawing, const be::Text& rec, std::string_view text) {
    const TextStyle style = text_style(drawing, rec.style);
    const brivok_fonts::TextFont font = brivok_fonts::TextFont::resolve(style.font);
    brivok_fonts::TextPlacement p;
    if (rec.alignPt) p.align_point = Vec2(rec.alignPt->x, rec.alignPt->y);
    p.insert = Vec2(rec.insert.x, rec.insert.y);
    p.height = rec.height;
    p.rotation = rec.rotation;
    // Single-line text carries its own width factor and oblique; the style's are defaults for new
    // texts only.
    p.width_factor = rec.widthFactor;
    p.oblique = rec.oblique;
    // Mirrored by its style or by its own record: a file's text in a mirrored style carries the
    // style's flags itself.
    p.backwards = style.backwards || rec.backwards;
    p.upside_down = style.upsideDown || rec.upsideDown;
    p.valign = static_cast<brivok_fonts::TextVAlign>(rec.valign);
    p.halign = static_cast<brivok_fonts::TextHAlign>(rec.halign);
    return brivok_fonts::place(font, text, p);
}

namespace {

brivok_fonts::MTextParams mtext_params(const brivok_doc::Drawing& drawing, const be::MText& rec) {
    const TextStyle style = text_style(drawing, rec.style);
    brivok_fonts::MTextParams p;
    if (rec.columns) {
        const be::MTextColumns& c = *rec.columns;
        brivok_fonts::MTextColumnSpec spec;
        // Individual heights count only for dynamic columns whose height does not follow the text.
        if (c.type == be::MTextColumnType::Dynamic && !c.autoHeight) spec.heights = c.heights;
        spec.count = c.count == 0 ? 1 : c.count;
        spec.gutter = c.gutter;
        spec.height = c.height;
        spec.type = c.type == be::MTextColumnType::Dynamic ? brivok_fonts::MTextColumnType::Dynamic
                                                           : brivok_fonts::MTextColumnType::Static;
        spec.flow_reversed = c.flowReversed;
        p.columns = std::move(spec);
    }
    p.insert = Vec2(rec.insert.x, rec.insert.y);
    p.height = rec.height;
    p.width = rec.width;
    p.rotation = rec.rotation;
    p.line_spacing = rec.lineSpacing;
    p.font = brivok_fonts::TextFont::resolve(style.font);
    p.width_factor = style.widthFactor;
    p.oblique = style.oblique;
    p.attach = rec.attach;
    return p;
}

}  // namespace

brivok_fonts::MTextLayout layout_mtext_entity(const brivok_doc::Drawing& drawing, const be::MText& rec) {
    return brivok_fonts::mtext::layout_mtext_with(rec.contents, mtext_params(drawing, rec));
}

std::vector<brivok_fonts::MTextLine> mtext_entity_lines(const brivok_doc::Drawing& drawing, const be::MText& rec) {
    return brivok_fonts::mtext::mtext_lines(rec.contents, mtext_params(drawing, rec));
}

Ink mtext_piece_ink(const Ctx& ctx, const std::optional<brivok_fonts::MTextColor>& color, Ink ink,
                    std::string_view layer) {
    if (!color) return ink;
    if (color->kind == brivok_fonts::MTextColor::Kind::Rgb) {
        return Ink{false, color->r, color->g, color->b, 0};
    }
    const std::uint16_t n = color->aci;
    if (n >= 1 && n <= 255) {
        const Color c = Color::index(static_cast<std::uint8_t>(n));
        return brivok_render::ink(c, c, c);
    }
    // Inline ByLayer and ByBlock mean what they mean for the entity's own colour.
    if (n == 256 || n == 0) {
        const Color layer_color = ctx.layer_color(ctx.effective_layer(layer)).value_or(Color::index(7));
        return brivok_render::ink(n == 0 ? Color::by_block() : Color::by_layer(), layer_color, ctx.block_color);
    }
    return ink;
}

void mtext(Builder& b, const Ctx& ctx, const be::MText& rec, Ink ink, float width, std::string_view layer) {
    if (!ctx.drawing) return;
    const brivok_fonts::MTextLayout layout = layout_mtext_entity(*ctx.drawing, rec);
    for (const brivok_fonts::MTextPiece& piece : layout.pieces) {
        if (piece.shaped.empty()) continue;
        b.shaped(ctx, mtext_piece_ink(ctx, piece.color, ink, layer), width, piece.shaped);
    }
}

}  // namespace brivok_render
