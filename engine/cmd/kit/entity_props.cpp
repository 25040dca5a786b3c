// The property record (see entity_props.hpp).
#include "engine/cmd/kit/entity_props.hpp"

#include <cmath>
#include <numbers>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "geom/polyline.hpp"

namespace brivok_engine::cmd::kit {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

constexpr double kFullTurn = 2.0 * std::numbers::pi;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

bool may_be_annotative(Type t) {
    return t == Type::Text || t == Type::MText || t == Type::Insert || t == Type::Dimension || t == Type::MLeader ||
           t == Type::Hatch;
}

// The end angle less the start angle in [0, 2π); 1e-9 or less is a full turn.
double arc_sweep(const ent::Arc& a) {
    double s = a.end - a.start;
    if (!std::isfinite(s)) return kFullTurn;
    s = std::fmod(s, kFullTurn);
    if (s < 0) s += kFullTurn;
    if (s >= kFullTurn) s = 0;
    return s <= 1e-9 ? kFullTurn : s;
}

void add_measures(const ent::EntityKind& kind, Json& out) {
    if (const auto* l = kind.get_if<Type::Line>()) {
        const double dx = l->b.x - l->a.x;
        const double dy = l->b.y - l->a.y;
        double angle = std::atan2(dy, dx);
        if (!std::isfinite(angle)) angle = 0;
        if (angle < 0) angle += kFullTurn;
        if (angle >= kFullTurn) angle = 0;
        out["length"] = number(std::hypot(dx, dy));
        out["angle"] = number(angle * kDegreesPerRadian);
    } else if (const auto* c = kind.get_if<Type::Circle>()) {
        out["diameter"] = number(2 * c->radius);
        out["circumference"] = number(kFullTurn * c->radius);
        out["area"] = number(c->radius * c->radius * std::numbers::pi);
    } else if (const auto* a = kind.get_if<Type::Arc>()) {
        const double sweep = arc_sweep(*a);
        out["arcLength"] = number(a->radius * sweep);
        out["totalAngle"] = number(sweep == kFullTurn ? 360.0 : sweep * kDegreesPerRadian);
    } else if (const auto* p = kind.get_if<Type::LwPolyline>()) {
        const brivok_geom::Polyline pl{p->vertices, p->closed};
        out["length"] = number(pl.len());
        if (p->closed) out["area"] = number(std::abs(pl.area()));
    }
}

}  // namespace

Json transparency_value(const ent::Transparency& t) {
    switch (t.kind()) {
        case ent::Transparency::Kind::Percent: return Json(static_cast<std::uint64_t>(t.value()));
        case ent::Transparency::Kind::ByBlock: return Json("ByBlock");
        case ent::Transparency::Kind::ByLayer: break;
    }
    return Json("ByLayer");
}

Json entity_props(const brivok_doc::Drawing& drawing, const ent::Entity& e) {
    const ent::Common& c = e.common;
    Json out{{"handle", e.handle.hex()},
             {"type", std::string(e.kind.type_name())},
             {"layer", c.layer},
             {"color", c.color.name()},
             {"linetype", c.linetype},
             {"lineweight", c.lineweight.name()},
             {"ltscale", number(c.ltscale)},
             {"transparency", transparency_value(c.transparency)},
             {"visible", c.visible}};
    // Every object answers whether it is annotative, so that a search for non-annotative objects
    // finds the kinds that never are; only those that may be list their scales.
    const bool may_be = may_be_annotative(e.kind.type());
    out["annotative"] = may_be && !c.annoScales.empty();
    if (may_be) {
        Json scales = Json::array();
        for (const auto& s : c.annoScales) scales.push_back(s.name);
        out["annotativeScales"] = std::move(scales);
    }
    Json geometry = brivok_doc::json::to_value(e.kind);
    if (geometry.is_object()) out["geometry"] = std::move(geometry);
    const auto b = brivok_doc::extents::entity_bounds(drawing, e, 0);
    if (b.max.x >= b.min.x && b.max.y >= b.min.y) out["bounds"] = Json{point(b.min), point(b.max)};
    add_measures(e.kind, out);
    return out;
}

}  // namespace brivok_engine::cmd::kit
