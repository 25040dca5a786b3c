// HEADER and CLASSES sections, and the model-space extents they start from.
#include <cmath>

#include "doc/entity/prim.hpp"
#include "doc/header.hpp"
#include "io/dxf_write/plan.hpp"

namespace brivok_io::dxf_write {

using brivok_doc::entity::EntityKind;
using brivok_doc::entity::Prim;
using brivok_doc::header::HVal;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {

enum class Kind : std::uint8_t { Text, Real, Int, Point3, Point2 };

struct Var {
    const char* name;
    Kind kind;
    std::int32_t code;
};

// The variables written, in writing order.
constexpr Var kVars[] = {
    {"INSBASE", Kind::Point3, 10},   {"LIMMIN", Kind::Point2, 10},   {"LIMMAX", Kind::Point2, 10},
    {"SNAPUNIT", Kind::Point2, 10},  {"GRIDUNIT", Kind::Point2, 10}, {"ORTHOMODE", Kind::Int, 70},
    {"FILLMODE", Kind::Int, 70},     {"MIRRTEXT", Kind::Int, 70},    {"LTSCALE", Kind::Real, 40},
    {"ATTMODE", Kind::Int, 70},      {"TEXTSIZE", Kind::Real, 40},   {"TRACEWID", Kind::Real, 40},
    {"CMLSTYLE", Kind::Text, 2},     {"CMLJUST", Kind::Int, 70},     {"CMLSCALE", Kind::Real, 40},
    {"TEXTSTYLE", Kind::Text, 7},    {"CLAYER", Kind::Text, 8},      {"CELTYPE", Kind::Text, 6},
    {"CECOLOR", Kind::Int, 62},      {"CELTSCALE", Kind::Real, 40},  {"DIMSCALE", Kind::Real, 40},
    {"DIMSTYLE", Kind::Text, 2},     {"LUNITS", Kind::Int, 70},      {"LUPREC", Kind::Int, 70},
    {"AUNITS", Kind::Int, 70},       {"AUPREC", Kind::Int, 70},      {"ELEVATION", Kind::Real, 40},
    {"THICKNESS", Kind::Real, 40},   {"FILLETRAD", Kind::Real, 40},  {"CHAMFERA", Kind::Real, 40},
    {"CHAMFERB", Kind::Real, 40},    {"ANGBASE", Kind::Real, 50},    {"ANGDIR", Kind::Int, 70},
    {"PDMODE", Kind::Int, 70},       {"PDSIZE", Kind::Real, 40},     {"PLINEWID", Kind::Real, 40},
    {"CELWEIGHT", Kind::Int, 370},   {"LWDISPLAY", Kind::Int, 290},  {"INSUNITS", Kind::Int, 70},
    {"MEASUREMENT", Kind::Int, 70},  {"PSLTSCALE", Kind::Int, 70},
};
static_assert(std::size(kVars) == 41);

bool finite2(const brivok_geom::Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void var(W& w, const Var& v, const HVal& val) {
    std::string name = std::string("$") + v.name;
    switch (v.kind) {
    case Kind::Text:
        if (const std::string* t = val.if_text()) {
            w.s(9, name);
            w.s(v.code, *t);
        }
        return;
    case Kind::Real:
        if (auto r = val.as_f64()) {
            w.s(9, name);
            w.f(v.code, *r);
        }
        return;
    case Kind::Int:
        if (auto n = val.as_i64()) {
            w.s(9, name);
            w.i(v.code, *n);
        }
        return;
    case Kind::Point3:
    case Kind::Point2: {
        const brivok_geom::Vec3* p = val.if_point();
        if (p == nullptr) return;
        brivok_geom::Vec3 q = *p;
        std::string_view n = v.name;
        if (n == "SNAPUNIT" && !(finite2(q) && q.x > 0.0 && q.y > 0.0)) q = {0.5, 0.5, 0.0};
        if (n == "GRIDUNIT" && !(finite2(q) && q.x >= 0.0 && q.y >= 0.0)) q = {0.5, 0.5, 0.0};
        w.s(9, name);
        if (v.kind == Kind::Point3) {
            w.p(10, q);
        } else {
            w.p2(10, q.x, q.y);
        }
        return;
    }
    }
}

void add_prim(Bounds2& b, const Prim& p) {
    if (const auto* s = p.as<Prim::Seg>()) {
        b = b.union_with(s->seg.bounds());
    } else if (const auto* c = p.as<Prim::Circle>()) {
        b.add(Vec2(c->center.x - c->radius, c->center.y - c->radius));
        b.add(Vec2(c->center.x + c->radius, c->center.y + c->radius));
    } else if (const auto* e = p.as<Prim::Ellipse>()) {
        b = b.union_with(e->ellipse.bounds());
    } else if (const auto* sp = p.as<Prim::Spline>()) {
        b = b.union_with(sp->spline.bounds());
    } else if (const auto* pt = p.as<Prim::Point>()) {
        b.add(pt->p);
    } else if (const auto* poly = p.as<Prim::Polygon>()) {
        for (Vec2 q : poly->points) b.add(q);
    }
    // Rays and construction lines have no extent.
}

struct ClassRow {
    const char* record;
    const char* name;
    std::int64_t proxy;
    std::int64_t entity;
};

void write_class(W& w, const ClassRow& c) {
    w.s(0, "CLASS");
    w.s(1, c.record);
    w.s(2, c.name);
    w.s(3, "ObjectDBX Classes");  // the conventional text of this group, which readers expect
    w.i(90, c.proxy);
    w.i(280, 0);
    w.i(281, c.entity);
}

}  // namespace

// Until the drawing measures its own extents, the visible model-space entities are measured by
// their display primitives (texts and block references by their insertion points).
Bounds2 model_extents(const Drawing& d) {
    Bounds2 b;
    std::vector<Prim> prims;
    const std::string* last_layer = nullptr;
    bool last_shown = true;
    for (const auto& ep : d.model) {
        const Entity& e = *ep;
        if (!e.common.visible || d.is_hidden_object(e.handle)) continue;
        // Layers repeat from entity to entity: look the layer up only when it changes.
        if (last_layer == nullptr || *last_layer != e.common.layer) {
            const auto* l = d.layer(e.common.layer);
            last_shown = l == nullptr || (l->on && !l->frozen);
            last_layer = &e.common.layer;
        }
        if (!last_shown) continue;
        Bounds2 eb;
        if (const auto* line = e.kind.get_if<EntityKind::Type::Line>()) {
            eb.add(Vec2(line->a.x, line->a.y));
            eb.add(Vec2(line->b.x, line->b.y));
        } else {
            prims.clear();
            e.kind.append_prims(prims);
            for (const Prim& p : prims) add_prim(eb, p);
        }
        if (!eb.is_empty()) b = b.union_with(eb);
    }
    return b;
}

std::size_t header_section(W& w, const Drawing& d, brivok_dxf::Version version, const Plan& plan) {
    w.s(0, "SECTION");
    w.s(2, "HEADER");
    w.s(9, "$ACADVER");
    w.s(1, version.code());
    w.s(9, "$DWGCODEPAGE");
    w.s(3, "ANSI_1252");
    const Bounds2& x = plan.extents;
    if (!x.is_empty()) {
        w.s(9, "$EXTMIN");
        w.p(10, x.min.x, x.min.y, 0.0);
        w.s(9, "$EXTMAX");
        w.p(10, x.max.x, x.max.y, 0.0);
    }
    for (const Var& v : kVars) {
        if (const HVal* val = d.header.get(v.name)) var(w, v, *val);
    }
    if (const HVal* ml = d.header.get("CMLEADERSTYLE"); ml != nullptr && ml->if_text() != nullptr) {
        w.s(9, "$CMLEADERSTYLE");
        w.s(2, *ml->if_text());
    }
    w.s(9, "$HANDSEED");
    std::size_t seed = w.tags.size();
    w.s(5, "0");
    w.s(0, "ENDSEC");
    return seed;
}

void classes_section(W& w, const Ctx& ctx, const Plan& plan) {
    bool helix = false, mleader = false, wipeout = false;
    for (const Entity* e : plan.all_entities) {
        switch (e->kind.type()) {
        case EntityKind::Type::Helix: helix = true; break;
        case EntityKind::Type::MLeader: mleader = true; break;
        case EntityKind::Type::Wipeout: wipeout = true; break;
        default: break;
        }
        if (helix && mleader && wipeout) break;
    }
    // No image definition is planned until images are written.
    bool images = false;

    w.s(0, "SECTION");
    w.s(2, "CLASSES");
    write_class(w, {"TABLESTYLE", "AcDbTableStyle", 4095, 0});
    write_class(w, {"MLEADERSTYLE", "AcDbMLeaderStyle", 4095, 0});
    write_class(w, {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", 0, 0});
    write_class(w, {"ACDBPLACEHOLDER", "AcDbPlaceHolder", 0, 0});
    if (!ctx.table_blocks.empty()) write_class(w, {"ACAD_TABLE", "AcDbTable", 1025, 1});
    if (helix) write_class(w, {"HELIX", "AcDbHelix", 4095, 1});
    if (!ctx.assoc_plan.empty()) write_class(w, {"DIMASSOC", "AcDbDimAssoc", 0, 0});
    if (mleader) write_class(w, {"MULTILEADER", "AcDbMLeader", 1025, 1});
    if (wipeout) write_class(w, {"WIPEOUT", "AcDbWipeout", 127, 1});
    if (images) {
        write_class(w, {"IMAGE", "AcDbRasterImage", 127, 1});
        write_class(w, {"IMAGEDEF", "AcDbRasterImageDef", 0, 0});
        write_class(w, {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", 1, 0});
        write_class(w, {"RASTERVARIABLES", "AcDbRasterVariables", 0, 0});
    }
    write_class(w, {"SCALE", "AcDbScale", 0, 0});
    w.s(0, "ENDSEC");
}

}  // namespace brivok_io::dxf_write
