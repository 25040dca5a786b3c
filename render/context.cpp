/*
 * Works out what an entity takes on from its layer, the block references around it and the
 * viewport. top_ctx starts a context and sub_ctx derives one for each nested reference by copying
 * the parent and replacing what the contents inherit, so leaving a block needs no undoing.
 * resolve_common then reads a context together with an entity's own properties, settling the
 * effective layer first because visibility, colour, lineweight and linetype can all depend on it.
 */
#include "render/context.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "render/vars.hpp"

namespace brivok_render {

using brivok_doc::tables::same_name;

// fmax: a NaN determinant gives the floor.
double Ctx::scale() const { return std::fmax(std::sqrt(std::fabs(transform.det())), 1e-12); }

std::optional<Color> Ctx::layer_color(std::string_view layer) const {
    for (const auto& [name, color] : layer_colors) {
        if (same_name(name, layer)) return color;
    }
    if (drawing) {
        if (const auto* l = drawing->layer(layer)) return l->color;
    }
    return std::nullopt;
}

// The view returned points into the argument or into this context's own block_layer string, so
// both must outlive its use.
std::string_view Ctx::effective_layer(std::string_view layer) const {
    if (layer == "0" && block_layer) return *block_layer;
    return layer;
}

Ink ink(Color entity, Color layer, Color block) {
    // One step of indirection is followed here: a ByLayer entity on a layer whose own colour is
    // ByLayer or ByBlock stays logical and ends up as contrast ink.
    const Color deciding = entity.kind() == Color::Kind::ByLayer   ? layer
                           : entity.kind() == Color::Kind::ByBlock ? block
                                                                   : entity;
    Ink out;
    switch (deciding.kind()) {
        case Color::Kind::ByLayer:
        case Color::Kind::ByBlock:
            out.contrast = true;
            out.aci = 7;
            break;
        case Color::Kind::Index:
            out.aci = deciding.aci();
            out.contrast = deciding.aci() == 7;
            break;
        case Color::Kind::True: break;
    }
    const brivok_color::Rgb rgb = entity.resolve(layer, block);
    out.r = rgb.r;
    out.g = rgb.g;
    out.b = rgb.b;
    return out;
}

Ctx top_ctx(const brivok_doc::Drawing& drawing, const brivok_geom::Mat3& transform, std::uint64_t tag,
            std::span<const std::string> frozen, std::span<const std::pair<std::string, Color>> layer_colors) {
    Ctx c;
    c.drawing = &drawing;
    c.transform = transform;
    c.tag = tag;
    c.frozen = frozen;
    c.layer_colors = layer_colors;
    return c;
}

Ctx sub_ctx(const Ctx& parent, const brivok_doc::entity::Entity& reference, const brivok_geom::Mat3& transform) {
    const brivok_doc::entity::Common& rc = reference.common;
    Ctx c = parent;
    // A reference on "0" keeps the block_layer copied from the parent. With an outer reference on
    // "A" and an inner one on "0", entities on "0" in the inner block are drawn on "A".
    if (rc.layer != "0") c.block_layer = rc.layer;
    const std::string_view layer = c.block_layer ? std::string_view(*c.block_layer) : std::string_view("0");
    const brivok_doc::tables::Layer* rec = parent.drawing ? parent.drawing->layer(layer) : nullptr;

    switch (rc.color.kind()) {
        // The ByLayer colour is fixed now, against the reference's layer and with viewport
        // overrides applied, because entities inside may lie on other layers.
        case Color::Kind::ByLayer: c.block_color = c.layer_color(layer).value_or(Color::index(7)); break;
        case Color::Kind::ByBlock: c.block_color = parent.block_color; break;
        default: c.block_color = rc.color; break;
    }
    switch (rc.lineweight.kind()) {
        case Lineweight::Kind::ByLayer: c.block_lineweight = rec ? rec->lineweight : Lineweight::default_weight(); break;
        case Lineweight::Kind::ByBlock: c.block_lineweight = parent.block_lineweight; break;
        default: c.block_lineweight = rc.lineweight; break;
    }
    if (same_name(rc.linetype, "ByBlock")) {
        c.block_linetype = parent.block_linetype;
    } else if (same_name(rc.linetype, "ByLayer")) {
        c.block_linetype = rec ? rec->linetype : std::string("Continuous");
    } else {
        c.block_linetype = rc.linetype;
    }
    // Contents go through the reference's transform and then the parent's; swapping the two would
    // misplace nested blocks.
    c.transform = transform.then(parent.transform);
    c.depth = parent.depth + 1;
    return c;
}

float default_lineweight(const brivok_doc::Drawing& drawing) {
    // The fallback of -1 lies outside the accepted range, so a missing variable gives 0.25 just as
    // a bad one does. A value of 35 gives 0.35.
    const std::int64_t lw = drawing.header.i64("LWDEFAULT", -1);
    return lw >= 0 && lw <= 211 ? static_cast<float>(static_cast<double>(lw) / 100.0) : 0.25f;
}

const brivok_doc::tables::Layer* LayerMemo::find(const brivok_doc::Drawing& drawing, std::string_view name) {
    // Each name has one possible slot, and a name that hashes to an occupied slot replaces what is
    // there. A collision costs another table search but cannot return the wrong layer, since
    // drawing and name are compared.
    Slot& s = slots_[std::hash<std::string_view>{}(name) % kSlots];
    if (s.drawing != &drawing || s.name != name) {
        s.drawing = &drawing;
        s.name.assign(name);
        s.layer = drawing.layer(name);
    }
    return s.layer;
}

Resolved resolve_common(const Ctx& ctx, const brivok_doc::entity::Common& common, bool plot, const DrawingVars* vars,
                        LayerMemo* layers) {
    Resolved r;
    const std::string_view layer = ctx.effective_layer(common.layer);
    const brivok_doc::tables::Layer* rec = !ctx.drawing ? nullptr
                                           : layers     ? layers->find(*ctx.drawing, layer)
                                                        : ctx.drawing->layer(layer);

    // A layer with no record hides nothing by itself, but the viewport's frozen list is matched by
    // name and still applies.
    r.visible = common.visible && (!rec || (rec->on && !rec->frozen && (!plot || rec->plot))) &&
                std::none_of(ctx.frozen.begin(), ctx.frozen.end(), [&](const std::string& f) { return same_name(f, layer); });

    // As layer_color, with the layer record already found.
    std::optional<Color> layer_color;
    for (const auto& [name, color] : ctx.layer_colors) {
        if (same_name(name, layer)) {
            layer_color = color;
            break;
        }
    }
    if (!layer_color && rec) layer_color = rec->color;
    r.ink = ink(common.color, layer_color.value_or(Color::index(7)), ctx.block_color);

    auto mm = [](Lineweight w) { return static_cast<float>(w.width() / 100.0); };
    const Lineweight lw = common.lineweight;
    // A ByLayer or ByBlock weight that does not lead to a width in hundredths of a millimetre
    // falls through to the default in the last branch.
    if (lw.kind() == Lineweight::Kind::ByLayer && rec && rec->lineweight.kind() == Lineweight::Kind::Mm100) {
        r.lineweight = mm(rec->lineweight);
    } else if (lw.kind() == Lineweight::Kind::ByBlock && ctx.block_lineweight.kind() == Lineweight::Kind::Mm100) {
        r.lineweight = mm(ctx.block_lineweight);
    } else if (lw.kind() == Lineweight::Kind::Mm100) {
        r.lineweight = mm(lw);
    } else {
        r.lineweight = vars ? vars->lwdefault_mm : ctx.drawing ? default_lineweight(*ctx.drawing) : 0.25f;
    }

    std::string_view lt_name = common.linetype;
    if (same_name(lt_name, "ByLayer")) {
        lt_name = rec ? std::string_view(rec->linetype) : std::string_view("Continuous");
    } else if (same_name(lt_name, "ByBlock")) {
        lt_name = ctx.block_linetype;
    }
    if (ctx.drawing) {
        const brivok_doc::tables::Linetype* lt = ctx.drawing->linetype(lt_name);
        // A linetype without elements is left null, which callers read as continuous.
        if (lt && !lt->elements.empty()) r.linetype = lt;
    }

    const double ltscale = vars ? vars->ltscale : ctx.drawing ? ctx.drawing->header.f64("LTSCALE", 1.0) : 1.0;
    // The three factors multiply: an entity scale of 0.5, LTSCALE 4 and a context factor of 1 give
    // 2.
    r.ltscale = common.ltscale * ltscale * ctx.ltscale;
    return r;
}

}  // namespace brivok_render
