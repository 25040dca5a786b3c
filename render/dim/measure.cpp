#include "render/dim/measure.hpp"

#include <algorithm>
#include <cmath>

#include "doc/entity/dimension.hpp"

namespace brivok_render::dim {

namespace {

using brivok_geom::Vec2;
using Tag = brivok_doc::entity::DimKind::Tag;

Vec2 plane(const brivok_geom::Vec3& p) { return {p.x, p.y}; }

bool finite_dir(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y) && (v.x != 0.0 || v.y != 0.0); }

}  // namespace

Vec2 linear_direction(const brivok_doc::entity::Dimension& d) {
    const Vec2 u = d.kind.tag == Tag::Linear ? Vec2::from_angle(d.kind.rotation) : (plane(d.p14) - plane(d.p13)).normalized();
    return finite_dir(u) ? u : Vec2(1.0, 0.0);
}

AngleSides angle_sides(const brivok_doc::entity::Dimension& d) {
    AngleSides s;
    if (d.kind.tag == Tag::Angular3P) {
        s.vertex = plane(d.p15);
        s.p1 = plane(d.p13);
        s.p2 = plane(d.p14);
        s.arc_pt = plane(d.defpt);
    } else {
        // The crossing of the lines p13 → p14 and defpt → p15; p14 for parallel lines.
        const Vec2 p13 = plane(d.p13);
        const Vec2 defpt = plane(d.defpt);
        s.p1 = plane(d.p14);
        s.p2 = plane(d.p15);
        s.arc_pt = plane(d.p16);
        const Vec2 d1 = s.p1 - p13;
        const Vec2 d2 = s.p2 - defpt;
        const double den = d1.cross(d2);
        s.vertex = s.p1;
        if (!(std::fabs(den) < std::max(d1.len() * d2.len(), 1e-300) * 1e-14)) {
            s.vertex = p13 + d1 * ((defpt - p13).cross(d2) / den);
            // A line may be given from its far end to the vertex (files hold the second line's
            // p15 at the vertex): its other end then tells the side it goes.
            if ((s.p1 - s.vertex).len() <= 1e-9 * d1.len()) s.p1 = p13;
            if ((s.p2 - s.vertex).len() <= 1e-9 * d2.len()) s.p2 = defpt;
        }
    }
    const double a1 = (s.p1 - s.vertex).angle();
    const double a2 = (s.p2 - s.vertex).angle();
    const double aa = (s.arc_pt - s.vertex).angle();
    const double sweep = brivok_geom::norm_angle(a2 - a1);
    const double rel = brivok_geom::norm_angle(aa - a1);
    const double lim = sweep > 1e-9 ? sweep + 1e-12 : 6.283185307180586;
    s.inside = rel <= lim || brivok_geom::kTau - rel < 1e-12;
    s.start = s.inside ? a1 : a2;
    s.end = s.inside ? a2 : a1;
    s.value = brivok_geom::norm_angle(s.end - s.start);
    if (s.value <= 1e-9) s.value = brivok_geom::kTau;
    return s;
}

double measured_value(const brivok_doc::entity::Dimension& d) {
    switch (d.kind.tag) {
        case Tag::Linear:
        case Tag::Aligned: return std::fabs((plane(d.p14) - plane(d.p13)).dot(linear_direction(d)));
        case Tag::Angular:
        case Tag::Angular3P: return angle_sides(d).value;
        case Tag::ArcLength: {
            const Vec2 c = plane(d.p15);
            const double sweep = brivok_geom::norm_angle((plane(d.p14) - c).angle() - (plane(d.p13) - c).angle());
            return (c - plane(d.p13)).len() * (sweep <= 1e-9 ? brivok_geom::kTau : sweep);
        }
        case Tag::Radius:
        case Tag::Diameter: return (plane(d.defpt) - plane(d.p15)).len();
        case Tag::Ordinate: return d.kind.x_type ? std::fabs(d.p13.x - d.defpt.x) : std::fabs(d.p13.y - d.defpt.y);
    }
    return 0.0;
}

}  // namespace brivok_render::dim
