#include "engine/cmd/kit/plane.hpp"

#include <algorithm>
#include <cmath>

#include "doc/entity/entity.hpp"

namespace brivok_engine::cmd::curves {

namespace {
namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_geom::Vec2;
}  // namespace

double height_at(const ent::EntityKind& source, Vec2 p) {
    switch (source.type()) {
        case Type::Line: {
            const auto& l = *source.get_if<Type::Line>();
            const Vec2 d = l.b.xy() - l.a.xy();
            const double dd = d.dot(d);
            if (dd <= 1e-18) return l.a.z;
            // Beyond the ends too: an extension runs on along the slope.
            const double t = (p - l.a.xy()).dot(d) / dd;
            return l.a.z + (l.b.z - l.a.z) * t;
        }
        case Type::Point: return source.get_if<Type::Point>()->p.z;
        case Type::Circle: return source.get_if<Type::Circle>()->center.z;
        case Type::Arc: return source.get_if<Type::Arc>()->center.z;
        case Type::Ellipse: return source.get_if<Type::Ellipse>()->center.z;
        case Type::LwPolyline: return source.get_if<Type::LwPolyline>()->elevation;
        case Type::Ray: return source.get_if<Type::Ray>()->base.z;
        case Type::XLine: return source.get_if<Type::XLine>()->base.z;
        case Type::Insert: return source.get_if<Type::Insert>()->insert.z;
        default: return 0.0;
    }
}

std::optional<double> level_height(const ent::EntityKind& kind) {
    if (const auto* l = kind.get_if<Type::Line>()) {
        if (!same_height(l->a.z, l->b.z)) return std::nullopt;
        return l->a.z;
    }
    if (const auto* a = kind.get_if<Type::Arc>()) return a->center.z;
    if (const auto* p = kind.get_if<Type::LwPolyline>()) return p->elevation;
    return std::nullopt;
}

bool same_height(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

ent::EntityKind on_plane_of(const ent::EntityKind& source, ent::EntityKind made) {
    auto lift = [&](brivok_geom::Vec3& q) { q.z = height_at(source, q.xy()); };
    switch (made.type()) {
        case Type::Line: {
            auto& l = *made.get_if<Type::Line>();
            lift(l.a);
            lift(l.b);
            break;
        }
        case Type::Point: lift(made.get_if<Type::Point>()->p); break;
        case Type::Circle: lift(made.get_if<Type::Circle>()->center); break;
        case Type::Arc: lift(made.get_if<Type::Arc>()->center); break;
        case Type::Ellipse: lift(made.get_if<Type::Ellipse>()->center); break;
        case Type::Ray: lift(made.get_if<Type::Ray>()->base); break;
        case Type::XLine: lift(made.get_if<Type::XLine>()->base); break;
        case Type::LwPolyline: {
            auto& p = *made.get_if<Type::LwPolyline>();
            p.elevation = height_at(source, p.vertices.empty() ? Vec2{} : p.vertices.front().p);
            if (const auto* from = source.get_if<Type::LwPolyline>()) {
                p.const_width = from->const_width;
                p.plinegen = from->plinegen;
            }
            break;
        }
        default: break;
    }
    return made;
}

}  // namespace brivok_engine::cmd::curves
