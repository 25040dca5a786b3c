#include "engine/snap/sink.hpp"

#include <algorithm>
#include <cmath>

#include "doc/entity/kind.hpp"
#include "engine/snap/checks.hpp"
#include "engine/snap/curves.hpp"
#include "engine/snap/modes.hpp"
#include "engine/snap/polish.hpp"
#include "geom/polyline.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::snap {

using brivok_doc::entity::EntityKind;
using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::Vec3;
using brivok_geom::curve::Ellipse;
using Type = EntityKind::Type;

namespace {

// How far rays and construction lines reach as pieces.
constexpr double kRayReach = 1e7;

// The box of the control points when every weight is positive: the curve lies in their convex
// hull then, so a box that misses the query box proves the curve does too.
std::optional<Bounds2> control_box(const brivok_geom::Spline& s) {
    Bounds2 b;
    for (std::size_t i = 0; i < s.control.size(); ++i) {
        if (!(s.weight(i) > 0.0)) return std::nullopt;
        const Vec2 p = s.control[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        b.add(p);
    }
    return b;
}

// Whether a transformed primitive, or the centre it offers, can come within the radius of the
// cursor: the centre of a short arc lies far off the arc.
bool prim_near(const Sink& sink, const Prim& prim) {
    if (const auto* s = prim.as<Prim::Seg>()) {
        if (const auto* a = s->seg.as_arc(); a != nullptr && sink.near(Bounds2::of(a->arc.center, a->arc.center))) {
            return true;
        }
        return sink.near(s->seg.bounds());
    }
    if (const auto* c = prim.as<Prim::Circle>()) {
        const Vec2 r{c->radius, c->radius};
        return sink.near(Bounds2::of(c->center - r, c->center + r));
    }
    if (const auto* e = prim.as<Prim::Ellipse>()) {
        const Vec2 c = e->ellipse.center;
        return sink.near(Bounds2::of(c, c)) || sink.near(e->ellipse.bounds());
    }
    if (const auto* sp = prim.as<Prim::Spline>()) {
        // The exact box costs a fine tessellation: first try the cheap box that contains it.
        if (auto hull = control_box(sp->spline); hull && !sink.near(*hull)) return false;
        return sink.near(sp->spline.bounds());
    }
    if (const auto* p = prim.as<Prim::Point>()) return sink.near(Bounds2::of(p->p, p->p));
    if (prim.as<Prim::Ray>() != nullptr) return true;
    if (const auto* pg = prim.as<Prim::Polygon>()) {
        Bounds2 b;
        for (Vec2 p : pg->points) b.add(p);
        return sink.near(b);
    }
    return false;
}

void candidates_of(Sink& sink, const Prim& prim, Type type) {
    if (const auto* s = prim.as<Prim::Seg>()) {
        if (const auto* l = s->seg.as_line()) {
            sink.add(kEndpoint, l->a);
            sink.add(kEndpoint, l->b);
            sink.add(kMidpoint, l->a + (l->b - l->a) * 0.5);
            return;
        }
        const auto& arc = s->seg.as_arc()->arc;
        sink.add(kEndpoint, s->seg.start());
        sink.add(kEndpoint, s->seg.end());
        if (sink.wants(kMidpoint)) sink.add(kMidpoint, arc.mid_point());
        sink.add(kCenter, arc.center);
        if (sink.wants(kQuadrant)) {
            for (int q = 0; q < 4; ++q) {
                const double a = q * (kPi / 2.0);
                if (arc.contains_angle(a)) sink.add(kQuadrant, arc.point_at_angle(a));
            }
        }
        return;
    }
    if (const auto* c = prim.as<Prim::Circle>()) {
        sink.add(kCenter, c->center);
        if (sink.wants(kQuadrant)) {
            for (int q = 0; q < 4; ++q) {
                const double a = q * (kPi / 2.0);
                sink.add(kQuadrant, c->center + Vec2::from_angle(a) * c->radius);
            }
        }
        return;
    }
    if (const auto* el = prim.as<Prim::Ellipse>()) {
        const Ellipse& e = el->ellipse;
        sink.add(kCenter, e.center);
        if (sink.wants(kQuadrant)) {
            for (int q = 0; q < 4; ++q) {
                const double t = q * (kPi / 2.0);
                if (brivok_geom::curve::contains_angle(e.start, e.end, t)) sink.add(kQuadrant, e.point_at(t));
            }
        }
        if (sink.wants(kEndpoint) && !curves::is_full_sweep(curves::sweep_of(e.start, e.end))) {
            sink.add(kEndpoint, e.point_at(e.start));
            sink.add(kEndpoint, e.point_at(e.end));
        }
        if (sink.wants(kMidpoint)) {
            if (auto m = curves::ellipse_mid(e)) sink.add(kMidpoint, *m);
        }
        return;
    }
    if (const auto* sp = prim.as<Prim::Spline>()) {
        const auto& s = sp->spline;
        if (sink.wants(kEndpoint) && !s.closed) {
            const auto [t0, t1] = s.domain();
            sink.add(kEndpoint, s.eval(t0));
            sink.add(kEndpoint, s.eval(t1));
        }
        if (sink.wants(kMidpoint)) {
            if (auto m = curves::spline_mid(s)) sink.add(kMidpoint, *m);
        }
        return;
    }
    if (const auto* p = prim.as<Prim::Point>()) {
        if (type == Type::Point) sink.add(kNode, p->p);
        return;
    }
    if (const auto* r = prim.as<Prim::Ray>()) {
        if (type == Type::Ray) sink.add(kEndpoint, r->base);
    }
}

// The shoelace sums are taken about the outline's first point: about the origin their terms
// grow with the square of the coordinates and swamp the area of an outline far from it.

// The area centroid of a closed outline by the shoelace sums; none for a vanishing area.
std::optional<Vec2> centroid(const std::vector<Vec2>& pts) {
    if (pts.size() < 3) return std::nullopt;
    const Vec2 o = pts.front();
    double a2 = 0.0, cx = 0.0, cy = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec2 p = pts[i] - o;
        const Vec2 q = pts[(i + 1) % pts.size()] - o;
        const double cr = p.x * q.y - q.x * p.y;
        a2 += cr;
        cx += (p.x + q.x) * cr;
        cy += (p.y + q.y) * cr;
    }
    if (!(std::fabs(a2) >= 1e-12)) return std::nullopt;
    return o + Vec2{cx / (3.0 * a2), cy / (3.0 * a2)};
}

// The area centroid of a closed outline of straight and arc pieces, exactly: the polygon of the
// piece ends plus, for every arc, the circular segment between its chord and the arc (added for
// an arc travelled counter-clockwise, taken away otherwise). Chords of the aperture's size would
// put the centre of a round outline off by a good part of their sag.
std::optional<Vec2> outline_centroid(const std::vector<Segment>& pieces) {
    if (pieces.empty()) return std::nullopt;
    const Vec2 o = pieces.front().start();
    double a2 = 0.0;
    Vec2 m6;  // six times the first moment of the polygon
    Vec2 mseg;
    double aseg = 0.0;
    for (const Segment& piece : pieces) {
        const Vec2 p = piece.start() - o;
        const Vec2 q = piece.end() - o;
        const double cr = p.x * q.y - q.x * p.y;
        a2 += cr;
        m6 = m6 + (p + q) * cr;
        const auto* a = piece.as_arc();
        if (a == nullptr) continue;
        // The segment's area and the distance of its centroid from the chord, measured from the
        // chord so that nearly flat arcs (huge radii) lose nothing to cancellation.
        const double r = std::fabs(a->arc.radius);
        const double th = brivok_geom::norm_angle(a->arc.end - a->arc.start);  // never a full circle
        const double h = th / 2.0;
        const double sag = 2.0 * r * std::sin(h / 2.0) * std::sin(h / 2.0);
        double area = 0.0;
        double off = 0.0;
        if (th < 1e-3) {
            area = 4.0 / 3.0 * (0.5 * p.dist(q)) * sag;  // a parabolic segment
            off = 0.4 * sag;
        } else {
            const double t2 = th * th;
            const double th_sin = th < 0.5 ? th * t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0 * (1.0 - t2 / 72.0 * (1.0 - t2 / 110.0))))
                                           : th - std::sin(th);
            area = 0.5 * r * r * th_sin;
            const double sh = std::sin(h);
            off = 2.0 / 3.0 * r * r * r * sh * sh * sh / area - r * std::cos(h);
        }
        const double sign = a->ccw ? 1.0 : -1.0;
        const Vec2 u = Vec2::from_angle(a->arc.start + h);
        aseg += sign * area;
        mseg = mseg + ((p + q) * 0.5 + u * off) * (sign * area);
    }
    const double area2 = a2 + 2.0 * aseg;
    if (!(std::fabs(area2) >= 1e-12)) return std::nullopt;
    const Vec2 c = o + (m6 / 6.0 + mseg) / (area2 / 2.0);
    if (!finite(c)) return std::nullopt;
    return c;
}

void geometric_center(Sink& sink, const EntityKind& kind, const std::optional<Mat3>& m) {
    std::optional<Vec2> c;
    if (const auto* pl = kind.get_if<Type::LwPolyline>(); pl != nullptr && pl->closed) {
        c = outline_centroid(pl->polyline().segments());
    } else if (const auto* s = kind.get_if<Type::Spline>(); s != nullptr && s->closed) {
        c = centroid(s->tessellate(0.001));
    }
    if (c) sink.add(kGeometricCenter, m ? m->apply(*c) : *c);
}

void add_line_piece(std::vector<Segment>& out, Vec2 a, Vec2 b) { out.push_back(Segment::line(a, b)); }

void add_chain(std::vector<Segment>& out, const std::vector<Vec2>& pts) {
    for (std::size_t i = 1; i < pts.size(); ++i) add_line_piece(out, pts[i - 1], pts[i]);
}

// The lines a multileader draws: each leader through its vertices to the landing point, as one
// curve when the leader is a spline, and the landing line. Its display primitives join only the
// stored vertices, and a leader of one vertex, as MLEADER makes it, would offer nothing.
void mleader_prims(const brivok_doc::entity::MLeader& m, std::vector<Prim>& out) {
    for (const std::vector<Vec2>& path : m.leader_paths()) {
        if (path.size() < 2) continue;
        if (m.spline && path.size() > 2) {
            out.push_back(Prim{Prim::Spline{brivok_geom::Spline::from_control(path, 1)}});
            continue;
        }
        for (std::size_t i = 1; i < path.size(); ++i) {
            out.push_back(Prim{Prim::Seg{Segment::line(path[i - 1], path[i])}});
        }
    }
    if (m.dogleg > 0.0) out.push_back(Prim{Prim::Seg{Segment::line(m.landing.xy(), m.landing_end())}});
}

void own_prims(const EntityKind& kind, std::vector<Prim>& out) {
    if (const auto* m = kind.get_if<Type::MLeader>()) {
        mleader_prims(*m, out);
    } else {
        kind.append_prims(out);
    }
}

}  // namespace

Sink::Sink(Vec2 cursor, double radius_, std::uint32_t modes_)
    : radius(radius_), box(Bounds2::of(cursor - Vec2{radius_, radius_}, cursor + Vec2{radius_, radius_})),
      modes(modes_) {}

void Sink::add(std::uint32_t mode, Vec2 p) {
    if (wants(mode)) candidates.push_back({mode, p});
}

bool Sink::near(const Bounds2& b) const {
    if (b.is_empty()) return false;
    const Bounds2 padded = Bounds2::of(b.min - Vec2{radius, radius}, b.max + Vec2{radius, radius});
    return boxes_meet(padded, box);
}

void Sink::object(const EntityKind& kind, const std::optional<Mat3>& transform) {
    const Type type = kind.type();
    if (type == Type::Hatch && !wants(kHatches)) return;
    if ((type == Type::Solid || type == Type::Trace) && wants(kEndpoint)) {
        for (const Vec3& c : kind.as<brivok_doc::entity::Solid>()->corners) {
            add(kEndpoint, transform ? transform->apply(c.xy()) : c.xy());
        }
    }
    const std::size_t first = prims.size();
    if (!transform) {
        own_prims(kind, prims);
    } else {
        std::vector<Prim> own;
        own_prims(kind, own);
        for (const Prim& p : own) {
            Prim q = xform_prim(p, *transform);
            if (!prim_near(*this, q)) continue;
            prims.push_back(std::move(q));
        }
    }
    for (std::size_t i = first; i < prims.size(); ++i) candidates_of(*this, prims[i], type);
    if (wants(kGeometricCenter)) geometric_center(*this, kind, transform);
}

void prim_segments(const Prim& prim, std::vector<Segment>& out) {
    if (const auto* s = prim.as<Prim::Seg>()) {
        out.push_back(s->seg);
    } else if (const auto* c = prim.as<Prim::Circle>()) {
        out.push_back(Segment::arc({c->center, std::fabs(c->radius), 0.0, 0.0}, true));
    } else if (const auto* e = prim.as<Prim::Ellipse>()) {
        std::vector<Vec2> pts;
        e->ellipse.tessellate(chord_sag(prim), pts);
        add_chain(out, pts);
    } else if (const auto* sp = prim.as<Prim::Spline>()) {
        add_chain(out, sp->spline.tessellate(chord_sag(prim)));
    } else if (const auto* r = prim.as<Prim::Ray>()) {
        // A ray runs from its base on only; a construction line runs both ways.
        add_line_piece(out, r->ray ? r->base : r->base - r->dir * kRayReach, r->base + r->dir * kRayReach);
    } else if (const auto* pg = prim.as<Prim::Polygon>()) {
        const auto& p = pg->points;
        for (std::size_t i = 0; i < p.size(); ++i) add_line_piece(out, p[i], p[(i + 1) % p.size()]);
    }
}

std::vector<Segment> prim_segments(const Prim& prim) {
    std::vector<Segment> out;
    prim_segments(prim, out);
    return out;
}

Ellipse xform_ellipse(const Ellipse& e, const Mat3& m) {
    const auto [U, V, phi] = brivok_geom::curve::square_half_axes(m.apply_vector(e.major),
                                                                  m.apply_vector(Vec2(-e.major.y, e.major.x) * e.ratio));
    const double lu = U.len();
    Ellipse out;
    out.center = m.apply(e.center);
    out.major = U;
    out.ratio = lu == 0.0 ? 1.0 : std::min(V.len() / lu, 1.0);
    const double sweep = curves::sweep_of(e.start, e.end);
    if (curves::is_full_sweep(sweep)) {
        out.start = 0.0;
        out.end = kTau;
    } else if (U.cross(V) >= 0.0) {
        out.start = brivok_geom::norm_angle(e.start - phi);
        out.end = brivok_geom::norm_angle(e.end - phi);
    } else {
        out.start = brivok_geom::norm_angle(phi - e.end);
        out.end = brivok_geom::norm_angle(phi - e.start);
    }
    return out;
}

Prim xform_prim(const Prim& prim, const Mat3& m) {
    if (const auto* s = prim.as<Prim::Seg>()) {
        if (const auto* l = s->seg.as_line()) return Prim{Prim::Seg{Segment::line(m.apply(l->a), m.apply(l->b))}};
        const auto& [arc, ccw] = *s->seg.as_arc();
        if (!m.conformal(1e-9)) {
            return Prim{Prim::Ellipse{xform_ellipse({arc.center, {arc.radius, 0.0}, 1.0, arc.start, arc.end}, m)}};
        }
        const Vec2 c = m.apply(arc.center);
        const double r = arc.radius * std::hypot(m.a, m.b);
        const double a0 = (m.apply(arc.start_point()) - c).angle();
        const double a1 = (m.apply(arc.end_point()) - c).angle();
        if (m.det() < 0.0) return Prim{Prim::Seg{Segment::arc({c, r, a1, a0}, !ccw)}};
        return Prim{Prim::Seg{Segment::arc({c, r, a0, a1}, ccw)}};
    }
    if (const auto* c = prim.as<Prim::Circle>()) {
        if (m.conformal(1e-9)) return Prim{Prim::Circle{m.apply(c->center), c->radius * std::hypot(m.a, m.b)}};
        return Prim{Prim::Ellipse{xform_ellipse({c->center, {c->radius, 0.0}, 1.0, 0.0, 0.0}, m)}};
    }
    if (const auto* e = prim.as<Prim::Ellipse>()) return Prim{Prim::Ellipse{xform_ellipse(e->ellipse, m)}};
    if (const auto* sp = prim.as<Prim::Spline>()) {
        Prim::Spline out{sp->spline};
        for (Vec2& p : out.spline.control) p = m.apply(p);
        for (Vec2& p : out.spline.fit) p = m.apply(p);
        return Prim{std::move(out)};
    }
    if (const auto* p = prim.as<Prim::Point>()) return Prim{Prim::Point{m.apply(p->p)}};
    if (const auto* r = prim.as<Prim::Ray>()) {
        return Prim{Prim::Ray{m.apply(r->base), m.apply_vector(r->dir).normalized(), r->ray}};
    }
    if (const auto* pg = prim.as<Prim::Polygon>()) {
        Prim::Polygon out{pg->points};
        for (Vec2& p : out.points) p = m.apply(p);
        return Prim{std::move(out)};
    }
    return prim;
}

}  // namespace brivok_engine::snap
