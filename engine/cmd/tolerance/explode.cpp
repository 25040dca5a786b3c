// A tolerance frame taken apart for EXPLODE: its laid-out boxes, symbols and texts as plain
// entities, and the module's installation into EXPLODE's tolerance slot.
#include <cmath>

#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/explode.hpp"
#include "engine/cmd/tolerance/tolerance.hpp"
#include "render/tolerance/frame.hpp"

namespace brivok_engine::cmd::tolerance {

namespace {

namespace ent = brivok_doc::entity;
using brivok_doc::gdt::GdtPrim;
using Type = ent::EntityKind::Type;

std::optional<ent::EntityKind> prim_kind(const GdtPrim& prim) {
    if (const auto* pl = std::get_if<GdtPrim::Polyline>(&prim.v)) {
        if (pl->points.size() < 2) return std::nullopt;
        if (pl->points.size() == 2) return ent::Line{pl->points[0].to3(), pl->points[1].to3()};
        ent::LwPolyline p;
        p.vertices.reserve(pl->points.size());
        for (const auto& v : pl->points) p.vertices.push_back(brivok_geom::PolyVertex{v});
        return p;
    }
    if (const auto* c = std::get_if<GdtPrim::Circle>(&prim.v)) return ent::Circle{c->center.to3(), std::fabs(c->radius)};
    if (const auto* a = std::get_if<GdtPrim::Arc>(&prim.v)) {
        return ent::Arc{a->center.to3(), std::fabs(a->radius), brivok_geom::norm_angle(a->start),
                        brivok_geom::norm_angle(a->end)};
    }
    const auto& t = std::get<GdtPrim::Triangle>(prim.v);
    ent::Solid solid;
    solid.corners = {t.a.to3(), t.b.to3(), t.c.to3(), t.c.to3()};
    return ent::EntityKind::of<Type::Solid>(solid);
}

// EXPLODE's slot. A frame that lays out to nothing stays as it is rather than vanish.
std::optional<std::vector<ent::Entity>> explode_slot(const brivok_doc::Drawing& drawing, const ent::Entity& e) {
    const auto* t = e.kind.get_if<Type::Tolerance>();
    if (t == nullptr) return std::nullopt;
    auto pieces = explode(drawing, e.common, *t);
    if (pieces.empty()) return std::nullopt;
    return pieces;
}

}  // namespace

std::vector<ent::Entity> explode(const brivok_doc::Drawing& drawing, const ent::Common& common,
                                 const brivok_doc::gdt::Tolerance& record) {
    const brivok_doc::gdt::GdtLayout layout = brivok_render::tolerance::tolerance_in(drawing, record);
    const brivok_doc::tables::DimStyle* found = drawing.dim_style(record.style);
    const std::string text_style = found != nullptr ? found->textStyle : brivok_doc::tables::DimStyle{}.textStyle;
    double width = 1.0;
    if (const auto* ts = drawing.text_style(text_style); ts != nullptr && std::isfinite(ts->widthFactor) && ts->widthFactor > 0) {
        width = ts->widthFactor;
    }

    std::vector<ent::Entity> out;
    out.reserve(layout.lines.size() + layout.symbols.size() + layout.texts.size());
    for (const auto* prims : {&layout.lines, &layout.symbols}) {
        for (const GdtPrim& prim : *prims) {
            if (auto kind = prim_kind(prim)) out.push_back(ent::Entity{Handle(0), common, std::move(*kind)});
        }
    }
    for (const auto& text : layout.texts) {
        ent::Text t;
        t.value = text.text;
        t.style = text_style;
        t.insert = text.position.to3();
        t.height = text.height;
        t.rotation = text.rotation;
        t.widthFactor = width;
        out.push_back(ent::Entity{Handle(0), common, std::move(t)});
    }
    return out;
}

void install() { kit::set_tolerance_explode(&explode_slot); }

}  // namespace brivok_engine::cmd::tolerance
