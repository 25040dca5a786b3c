/*
 * Gives curves worked out in x and y a z taken from the object they came from. `on_plane_of`
 * drives this: it asks `height_at` for the source's height over each defining point of the new
 * object and writes it there, and `height_at` hands 3D polylines to a search over their pieces.
 * `level_height` and `same_height` stand apart from that path and tell whether a line has one
 * height. Nothing here keeps state between calls.
 */
#include "engine/cmd/kit/plane.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/entity/entity.hpp"

namespace brivok_engine::cmd::curves {

namespace {
namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_geom::Vec2;

// A 3D polyline's height over p: on its piece whose plan lies nearest p, at p's projection onto
// that plan (the earlier piece on a tie; a piece standing upright gives its start's).
double polyline3d_height_at(const ent::Polyline3d& poly, Vec2 p) {
    const auto& pts = poly.points;
    if (pts.empty()) return 0.0;
    // A closed polyline has one more piece, from the last point back to the first, which the
    // modulo below reaches: 4 points give 4 pieces closed and 3 open. A single point gives none,
    // so its own z is returned.
    const std::size_t pieces = pts.size() < 2 ? 0 : (poly.closed ? pts.size() : pts.size() - 1);
    double best = std::numeric_limits<double>::infinity();
    double z = pts.front().z;
    for (std::size_t i = 0; i < pieces; ++i) {
        const brivok_geom::Vec3 a = pts[i], b = pts[(i + 1) % pts.size()];
        const Vec2 d = b.xy() - a.xy();
        const double dd = d.dot(d);
        // `dd` is a squared length, so pieces shorter than about 1e-9 in plan count as upright and
        // are not divided by. For a piece from (0,0,0) to (10,0,5) and p = (4,3), t is 0.4, the
        // distance 3 and the height 2.
        const double t = dd <= 1e-18 ? 0.0 : std::clamp((p - a.xy()).dot(d) / dd, 0.0, 1.0);
        const double dist = p.dist(a.xy() + d * t);
        if (dist < best) {
            best = dist;
            z = a.z + (b.z - a.z) * t;
        }
    }
    return z;
}
}  // namespace

double height_at(const ent::EntityKind& source, Vec2 p) {
    switch (source.type()) {
        case Type::Line: {
            const auto& l = *source.get_if<Type::Line>();
            // A level line is its height everywhere: a far point's parameter may not be finite.
            if (l.a.z == l.b.z) return l.a.z;
            // Unlike the polyline's t, this one is not clamped: on a line from (0,0,0) to
            // (10,0,5), p = (20,0) gives t = 2 and height 10.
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
        case Type::Polyline3d: return polyline3d_height_at(*source.get_if<Type::Polyline3d>(), p);
        case Type::Ray: return source.get_if<Type::Ray>()->base.z;
        case Type::XLine: return source.get_if<Type::XLine>()->base.z;
        case Type::Insert: return source.get_if<Type::Insert>()->insert.z;
        default: return 0.0;
    }
}

std::optional<double> level_height(const ent::EntityKind& kind) {
    if (const auto* l = kind.get_if<Type::Line>()) {
        // The test has a tolerance, where `height_at` compares the ends exactly; a nearly level
        // line reports its start's height.
        if (!same_height(l->a.z, l->b.z)) return std::nullopt;
        return l->a.z;
    }
    if (const auto* a = kind.get_if<Type::Arc>()) return a->center.z;
    if (const auto* p = kind.get_if<Type::LwPolyline>()) return p->elevation;
    return std::nullopt;
}

// The tolerance is 1e-9 up to a height of 1 and grows with `a` beyond it: at 1000 it is 1e-6. NaN
// equals nothing.
bool same_height(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

ent::EntityKind on_plane_of(const ent::EntityKind& source, ent::EntityKind made) {
    auto lift = [&](brivok_geom::Vec3& q) { q.z = height_at(source, q.xy()); };
    switch (made.type()) {
        case Type::Line: {
            auto& l = *made.get_if<Type::Line>();
            // Each end is lifted by itself, so a part cut from a sloped line keeps the slope: with
            // z running 0 to 5 over x 0 to 10, the part from x 2 to 6 gets heights 1 and 3.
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
            // One elevation serves the whole polyline, so a sloped source counts only at the first
            // vertex; without vertices the origin is used.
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
