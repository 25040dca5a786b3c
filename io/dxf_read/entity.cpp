#include "io/dxf_read/entity.hpp"

#include <algorithm>
#include <cmath>

#include "geom/mat.hpp"
#include "io/dxf_read/ext.hpp"

namespace brivok_io::dxf_read {

using brivok_color::Color;
using brivok_color::Rgb;
using brivok_geom::Vec3;
using entity::Common;
using entity::EntityKind;
using Type = EntityKind::Type;

namespace {

Color aci_color(std::int64_t v) {
    if (v < 0) return Color::by_layer();
    const auto low = static_cast<std::uint16_t>(v & 0xFFFF);
    if (low == 0) return Color::by_block();
    if (low < 256) return Color::index(static_cast<std::uint8_t>(low));
    return Color::by_layer();
}

Color true_color(std::int64_t v) {
    return Color::true_color(Rgb{static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                                 static_cast<std::uint8_t>(v & 0xFF)});
}

entity::Lineweight lineweight(std::int64_t v) {
    const auto w = static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
    if (w == -3) return entity::Lineweight::default_weight();
    if (w == -2) return entity::Lineweight::by_block();
    if (w >= 0 && w <= 211) return entity::Lineweight::mm100(static_cast<std::uint16_t>(w));
    return entity::Lineweight::by_layer();
}

entity::Transparency transparency(std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint32_t type = u >> 24, alpha = u & 0xFF;
    if (type == 2) return entity::Transparency::percent(static_cast<std::uint8_t>(std::min<std::uint32_t>(100 - (alpha * 100 + 127) / 255, 90)));
    if (type == 1) return entity::Transparency::by_block();
    return entity::Transparency::by_layer();
}

entity::Unknown unknown(std::string_view type, Tags tags) {
    entity::Unknown u;
    u.dxf_type = std::string(type);
    u.tags.reserve(tags.size());
    for (const Tag& t : tags) u.tags.push_back(entity::RawTag{t.code, text_of(t)});
    return u;
}

// The record types the reader models, by name; everything else is kept as Unknown.
enum class Rec : std::uint8_t {
    Line, Point, Circle, Arc, Ellipse, LwPolyline, Spline, Helix, Ray, XLine, Text, MText, AttDef, Insert,
    Dimension, MLine, Leader, MLeader, Hatch, Solid, Trace, Face3d, Viewport, Image, Wipeout, Table, Tolerance,
    Other,
};

Rec rec_of(std::string_view t) {
    // The busiest types first; names are compared whole and with case.
    if (t == "LINE") return Rec::Line;
    if (t == "LWPOLYLINE") return Rec::LwPolyline;
    if (t == "CIRCLE") return Rec::Circle;
    if (t == "ARC") return Rec::Arc;
    if (t == "TEXT") return Rec::Text;
    if (t == "INSERT") return Rec::Insert;
    if (t == "MTEXT") return Rec::MText;
    if (t == "POINT") return Rec::Point;
    if (t == "HATCH") return Rec::Hatch;
    if (t == "DIMENSION") return Rec::Dimension;
    if (t == "SOLID") return Rec::Solid;
    if (t == "ELLIPSE") return Rec::Ellipse;
    if (t == "SPLINE") return Rec::Spline;
    if (t == "ATTDEF") return Rec::AttDef;
    if (t == "3DFACE") return Rec::Face3d;
    if (t == "LEADER") return Rec::Leader;
    if (t == "VIEWPORT") return Rec::Viewport;
    if (t == "TRACE") return Rec::Trace;
    if (t == "RAY") return Rec::Ray;
    if (t == "XLINE") return Rec::XLine;
    if (t == "HELIX") return Rec::Helix;
    if (t == "MLINE") return Rec::MLine;
    if (t == "MLEADER" || t == "MULTILEADER") return Rec::MLeader;
    if (t == "IMAGE") return Rec::Image;
    if (t == "WIPEOUT") return Rec::Wipeout;
    if (t == "ACAD_TABLE") return Rec::Table;
    if (t == "TOLERANCE") return Rec::Tolerance;
    return Rec::Other;
}

entity::RayLine ray_line(Tags tags) {
    const T g(tags);
    return entity::RayLine{g.p(10), g.p(11)};
}

// A downward extrusion mirrors the hatch's plane: x and bulges change sign, the pattern angle
// becomes its mirror image.
void mirror_hatch(entity::Hatch& h) {
    for (entity::HatchLoop& loop : h.loops)
        for (brivok_geom::PolyVertex& v : loop.vertices) {
            v.p.x = -v.p.x;
            v.bulge = -v.bulge;
        }
    h.angle = brivok_geom::norm_angle(brivok_geom::kPi - h.angle);
}

}  // namespace

Common common(Tags tags) {
    const Tag *g8 = nullptr, *g6 = nullptr, *g62 = nullptr, *g420 = nullptr, *g370 = nullptr, *g48 = nullptr,
              *g60 = nullptr, *g440 = nullptr, *g39 = nullptr, *g210 = nullptr, *g220 = nullptr, *g230 = nullptr;
    auto first = [](const Tag*& slot, const Tag& t) {
        if (slot == nullptr) slot = &t;
    };
    for (const Tag& t : tags) {
        switch (t.code) {
        case 8: first(g8, t); break;
        case 6: first(g6, t); break;
        case 62: first(g62, t); break;
        case 420: first(g420, t); break;
        case 370: first(g370, t); break;
        case 48: first(g48, t); break;
        case 60: first(g60, t); break;
        case 440: first(g440, t); break;
        case 39: first(g39, t); break;
        case 210: first(g210, t); break;
        case 220: first(g220, t); break;
        case 230: first(g230, t); break;
        default: break;
        }
    }
    Common c;
    if (g8 != nullptr) c.layer = text_of(*g8);
    if (g6 != nullptr) c.linetype = text_of(*g6);
    if (g62 != nullptr) c.color = aci_color(g62->i64());
    if (g420 != nullptr) c.color = true_color(g420->i64());
    if (g370 != nullptr) c.lineweight = lineweight(g370->i64());
    if (g48 != nullptr) {
        const double s = g48->f64();
        c.ltscale = s > 0.0 ? s : 1.0;
    }
    if (g60 != nullptr && g60->i64() == 1) c.visible = false;
    if (g440 != nullptr) c.transparency = transparency(g440->i64());
    if (g39 != nullptr) c.thickness = g39->f64();
    c.extrusion = Vec3(g210 ? g210->f64() : 0.0, g220 ? g220->f64() : 0.0, g230 ? g230->f64() : 1.0);
    return c;
}

Vec3 ocs_n(Vec3 n, Vec3 p) {
    if (std::fabs(n.x) <= 1e-12 && std::fabs(n.y) <= 1e-12 && std::fabs(n.z - 1.0) <= 1e-12) return p;
    // The arbitrary-axis matrix is affine (its last row is 0, 0, 0, 1), so no division follows.
    return brivok_geom::Mat4::ocs(n).apply(p);
}

std::optional<Read> read_entity(std::string_view type, Tags tags) {
    const Rec rec = rec_of(type);
    if (rec == Rec::Viewport) {
        if (is_paper_view(tags)) return std::nullopt;
        Common c = common(tags);
        return Read{std::move(c), EntityKind(viewport(tags))};
    }
    Common c = common(tags);
    switch (rec) {
    case Rec::Line: return Read{std::move(c), line(tags)};
    case Rec::Point: return Read{std::move(c), point(tags)};
    case Rec::Circle: {
        EntityKind k = circle(tags, c);
        return Read{std::move(c), std::move(k)};
    }
    case Rec::Arc: {
        EntityKind k = arc(tags, c);
        return Read{std::move(c), std::move(k)};
    }
    case Rec::Ellipse: {
        EntityKind k = ellipse(tags, c);
        return Read{std::move(c), std::move(k)};
    }
    case Rec::LwPolyline: {
        std::optional<EntityKind> k = ext::region_from_polyline(tags, lwpolyline(tags, c));
        if (!k) return std::nullopt;
        return Read{std::move(c), std::move(*k)};
    }
    case Rec::Spline: return Read{std::move(c), EntityKind(spline(tags))};
    case Rec::Helix: return Read{std::move(c), EntityKind(helix(tags))};
    case Rec::Ray: return Read{std::move(c), EntityKind::of<Type::Ray>(ray_line(tags))};
    case Rec::XLine: return Read{std::move(c), EntityKind::of<Type::XLine>(ray_line(tags))};
    case Rec::Text: return Read{std::move(c), EntityKind(text_from(tags))};
    case Rec::MText: {
        EntityKind k(mtext(tags, c));
        return Read{std::move(c), std::move(k)};
    }
    case Rec::AttDef: return Read{std::move(c), EntityKind::of<Type::AttDef>(attdef(tags))};
    case Rec::Insert: {
        EntityKind k(insert(tags, c));
        return Read{std::move(c), std::move(k)};
    }
    case Rec::Dimension: {
        EntityKind k(dimension(tags, c));
        return Read{std::move(c), std::move(k)};
    }
    case Rec::Leader: return Read{std::move(c), leader(tags)};
    case Rec::Hatch: {
        std::optional<entity::Hatch> h = hatch(tags);
        if (!h) return std::nullopt;
        if (c.extrusion.z < 0.0) mirror_hatch(*h);
        return Read{std::move(c), EntityKind(std::move(*h))};
    }
    case Rec::Solid: {
        EntityKind k = solid(tags, c, false);
        return Read{std::move(c), std::move(k)};
    }
    case Rec::Trace: {
        EntityKind k = solid(tags, c, true);
        return Read{std::move(c), std::move(k)};
    }
    case Rec::Face3d: return Read{std::move(c), face3d(tags)};
    case Rec::Wipeout: return Read{std::move(c), wipeout(tags)};
    case Rec::Table: return Read{std::move(c), EntityKind(acad_table(tags))};
    case Rec::Tolerance: return Read{std::move(c), EntityKind(tolerance(tags))};
    case Rec::MLine:
        if (auto k = ext::mline_entity(tags)) return Read{std::move(c), std::move(*k)};
        break;
    case Rec::MLeader:
        if (auto k = ext::mleader_entity(tags)) return Read{std::move(c), std::move(*k)};
        break;
    case Rec::Image:
        if (auto k = ext::image_entity(tags)) return Read{std::move(c), std::move(*k)};
        break;
    case Rec::Viewport:
    case Rec::Other: break;
    }
    return Read{std::move(c), EntityKind(unknown(type, tags))};
}

}  // namespace brivok_io::dxf_read
