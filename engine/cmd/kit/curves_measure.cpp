// Distances to entity kinds, the nearest spline parameter, and reversal of polyline vertices
// and splines.
#include <cmath>
#include <limits>

#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::curves {

namespace {

namespace ent = brivok_doc::entity;

constexpr double kInf = std::numeric_limits<double>::infinity();

// To the nearest point of the piece from a to b (its first point when it is degenerate).
double to_piece(Vec2 a, Vec2 b, Vec2 p) {
    const Vec2 d = b - a;
    const double dd = d.dot(d);
    const double t = dd <= 1e-18 ? 0.0 : std::clamp((p - a).dot(d) / dd, 0.0, 1.0);
    return p.dist(a + d * t);
}

double to_points(const std::vector<Vec2>& pts, Vec2 p, bool closed) {
    if (pts.size() < 2) return kInf;
    double best = kInf;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) best = std::min(best, to_piece(pts[i], pts[i + 1], p));
    if (closed) best = std::min(best, to_piece(pts.back(), pts.front(), p));
    return best;
}

double to_prim(const ent::Prim& prim, Vec2 p) {
    if (const auto* s = prim.as<ent::Prim::Seg>()) {
        if (const auto* l = s->seg.as_line()) return to_piece(l->a, l->b, p);
        return p.dist(s->seg.as_arc()->arc.closest(p));
    }
    if (const auto* c = prim.as<ent::Prim::Circle>()) {
        const Vec2 r = p - c->center;
        const double len = r.len();
        const Vec2 on = len <= 1e-9 ? c->center + Vec2{c->radius, 0.0} : c->center + r * (c->radius / len);
        return p.dist(on);
    }
    if (const auto* e = prim.as<ent::Prim::Ellipse>()) return p.dist(e->ellipse.closest(p));
    if (const auto* s = prim.as<ent::Prim::Spline>()) return to_points(s->spline.tessellate(0.001), p, false);
    if (const auto* pt = prim.as<ent::Prim::Point>()) return p.dist(pt->p);
    if (const auto* r = prim.as<ent::Prim::Ray>()) {
        // A ray counts as its whole line here.
        const double dd = r->dir.dot(r->dir);
        if (dd <= 1e-18) return p.dist(r->base);
        return p.dist(r->base + r->dir * ((p - r->base).dot(r->dir) / dd));
    }
    if (const auto* g = prim.as<ent::Prim::Polygon>()) {
        if (g->points.size() == 1) return p.dist(g->points.front());
        return to_points(g->points, p, true);
    }
    return kInf;
}

}  // namespace

double kind_distance(const ent::EntityKind& kind, Vec2 p) {
    double best = kInf;
    for (const ent::Prim& prim : kind.prims()) {
        const double d = to_prim(prim, p);
        if (!std::isnan(d)) best = std::min(best, d);
    }
    return best;
}

double spline_param_of(const brivok_geom::Spline& spline, Vec2 p) {
    const auto [lo, hi] = spline.domain();
    auto dist = [&](double t) { return spline.eval(t).dist(p); };
    constexpr int kSamples = 400;
    double best = lo;
    double best_d = kInf;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = lo + (hi - lo) * i / kSamples;
        const double d = dist(t);
        if (i == 0 || d < best_d) {
            best = t;
            best_d = d;
        }
    }
    const double step = (hi - lo) / kSamples;
    double a = std::max(best - step, lo);
    double b = std::min(best + step, hi);
    if (std::isnan(a)) a = b;
    if (std::isnan(b)) b = a;
    for (int i = 0; i < 60; ++i) {
        const double m1 = a + (b - a) / 3.0;
        const double m2 = b - (b - a) / 3.0;
        if (dist(m1) < dist(m2)) {
            b = m2;
        } else {
            a = m1;
        }
    }
    return (a + b) / 2.0;
}

std::vector<PolyVertex> reverse_vertices(const std::vector<PolyVertex>& vertices, bool closing) {
    const std::size_t n = vertices.size();
    if (n < 2) return vertices;
    std::vector<PolyVertex> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The piece that ended at this point: input vertex (n − 2 − i) mod n.
        const PolyVertex& k = vertices[(2 * n - 2 - i) % n];
        out[i] = PolyVertex{vertices[n - 1 - i].p, 0.0 - k.bulge, k.end_width, k.start_width};
    }
    if (!closing) out[n - 1] = PolyVertex{out[n - 1].p, 0.0, 0.0, 0.0};
    return out;
}

std::optional<brivok_geom::Spline> sub_spline(const brivok_geom::Spline& spline, double a, double b) {
    return spline.sub_between(a, b);
}

brivok_geom::Spline reverse_spline(const brivok_geom::Spline& spline) { return spline.reversed(); }

}  // namespace brivok_engine::cmd::curves
