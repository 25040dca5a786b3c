// Circles tangent to objects: the tangency objects, the circle of a given radius tangent to two
// of them, and the circle tangent to three (Newton's method over every tangency combination).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/curves_internal.hpp"
#include "geom/intersect.hpp"

namespace brivok_engine::cmd::curves {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Circle;
using Type = ent::EntityKind::Type;

using internal::finite;

// The foot of the perpendicular from x on the infinite line through a and b (a itself for a
// degenerate line).
Vec2 foot(const TanObj::Line& l, Vec2 x) {
    const Vec2 d = l.b - l.a;
    const double l2 = d.dot(d);
    const double t = l2 <= 1e-18 ? 0.0 : (x - l.a).dot(d) / l2;
    return l.a + d * t;
}

// Whether the circle (x, r) touches the object within tol.
bool touches(const TanObj& obj, Vec2 x, double r, double tol) {
    if (const auto* l = obj.as_line()) return std::fabs(foot(*l, x).dist(x) - r) <= tol;
    const auto& c = *obj.as_circle();
    const double d = x.dist(c.center);
    return std::min(std::fabs(d - (c.radius + r)), std::fabs(d - std::fabs(c.radius - r))) <= tol;
}

// The residual of one condition at (x, s) and its gradient in (x, y, s).
struct Eval {
    double f = 0.0;
    std::array<double, 3> grad{};
};

Eval eval(const TanEq& eq, Vec2 x, double s) {
    if (eq.form == TanEq::Form::Line) return {eq.n.dot(x) + eq.k - eq.sigma * s, {eq.n.x, eq.n.y, -eq.sigma}};
    const double d = std::max(x.dist(eq.c), 1e-12);
    const Vec2 v = (x - eq.c) / d;
    if (eq.form == TanEq::Form::Circle) return {d - (eq.r + eq.sigma * s), {v.x, v.y, -eq.sigma}};
    return {d + eq.r - s, {v.x, v.y, -1.0}};
}

// The object moved by −o.
TanObj tan_moved_back(const TanObj& obj, Vec2 o) {
    if (const auto* l = obj.as_line()) return TanObj::line(l->a - o, l->b - o);
    const auto& c = *obj.as_circle();
    return TanObj::circle(c.center - o, c.radius);
}

// Whether the circle (x, s) is one of the objects: it touches itself, so the search finds it
// whenever a circle already drawn tangent to the other two is picked.
bool tan_is_one_of(const std::array<const TanObj*, 3>& objs, Vec2 x, double s, double scale) {
    return std::any_of(objs.begin(), objs.end(), [&](const TanObj* o) {
        const auto* c = o->as_circle();
        return c != nullptr && c->center.dist(x) <= 1e-9 * scale && std::fabs(c->radius - std::fabs(s)) <= 1e-9 * scale;
    });
}

double det3(const std::array<std::array<double, 3>, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

std::optional<TanObj> TanObj::from_kind(const ent::EntityKind& kind, Vec2 pick) {
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            const Vec2 a = l.a.xy(), b = l.b.xy();
            if (!((b - a).len() > 1e-9)) return std::nullopt;
            return line(a, b);
        }
        case Type::Circle: {
            const auto& c = *kind.get_if<Type::Circle>();
            return circle(c.center.xy(), std::fabs(c.radius));
        }
        case Type::Arc: {
            const auto& a = *kind.get_if<Type::Arc>();
            return circle(a.center.xy(), std::fabs(a.radius));
        }
        case Type::LwPolyline: {
            const auto pieces = kind.get_if<Type::LwPolyline>()->polyline().segments();
            const Segment* best = nullptr;
            double best_d = std::numeric_limits<double>::infinity();
            for (const Segment& s : pieces) {
                // Straight pieces clamp to their ends; arc pieces measure to the stored arc.
                const double d = s.closest(pick).dist(pick);
                if (best == nullptr || d < best_d) {
                    best = &s;
                    best_d = d;
                }
            }
            if (best == nullptr) return std::nullopt;
            if (const auto* a = best->as_arc()) return circle(a->arc.center, std::fabs(a->arc.radius));
            return line(best->as_line()->a, best->as_line()->b);
        }
        case Type::Ray:
        case Type::XLine: {
            const auto& r = kind.type() == Type::Ray ? *kind.get_if<Type::Ray>() : *kind.get_if<Type::XLine>();
            return line(r.base.xy(), r.base.xy() + r.dir.xy());
        }
        default:
            return std::nullopt;
    }
}

Vec2 TanObj::touch(Vec2 x, double r) const {
    if (const auto* l = as_line()) return foot(*l, x);
    const auto& c = *as_circle();
    const Vec2 v = x - c.center;
    const double len = v.len();
    const Vec2 u = len <= 1e-9 ? Vec2{1, 0} : v / len;
    const Vec2 p1 = c.center + u * c.radius;
    const Vec2 p2 = c.center - u * c.radius;
    return std::fabs(p1.dist(x) - r) <= std::fabs(p2.dist(x) - r) ? p1 : p2;
}

std::vector<TanObj> TanObj::offsets(double r) const {
    if (const auto* c = as_circle()) {
        std::vector<TanObj> out{circle(c->center, std::fabs(c->radius + r))};
        if (std::fabs(c->radius - r) > 1e-9) out.push_back(circle(c->center, std::fabs(c->radius - r)));
        return out;
    }
    const auto& l = *as_line();
    const Vec2 d = l.b - l.a;
    const double len = d.len();
    const Vec2 n = len <= 1e-9 ? Vec2{} : Vec2{-d.y, d.x} / len;
    return {line(l.a + n * r, l.b + n * r), line(l.a - n * r, l.b - n * r)};
}

std::vector<Vec2> intersect_tan(const TanObj& a, const TanObj& b) {
    namespace isect = brivok_geom::intersect;
    std::vector<Vec2> out;
    const auto* la = a.as_line();
    const auto* lb = b.as_line();
    if (la != nullptr && lb != nullptr) {
        if (auto hit = isect::line_line_infinite(la->a, la->b, lb->a, lb->b)) out.push_back(hit->point);
        return out;
    }
    if (la != nullptr || lb != nullptr) {
        const auto& l = la != nullptr ? *la : *lb;
        const auto& c = la != nullptr ? *b.as_circle() : *a.as_circle();
        for (const auto& h : isect::line_circle({l.a, l.b}, Circle{c.center, c.radius})) out.push_back(h.point);
        return out;
    }
    const auto& ca = *a.as_circle();
    const auto& cb = *b.as_circle();
    for (Vec2 p : isect::circle_circle(Circle{ca.center, ca.radius}, Circle{cb.center, cb.radius})) out.push_back(p);
    return out;
}

std::optional<Circle> ttr(const TanObj& o1, Vec2 p1, const TanObj& o2, Vec2 p2, double r) {
    if (!std::isfinite(r) || r <= 1e-9) return std::nullopt;
    const double tol = std::max(r, 1.0) * 1e-6;
    std::optional<Vec2> best;
    double best_score = 0.0;
    for (const TanObj& a : o1.offsets(r)) {
        for (const TanObj& b : o2.offsets(r)) {
            for (Vec2 x : intersect_tan(a, b)) {
                if (!finite(x) || !touches(o1, x, r, tol) || !touches(o2, x, r, tol)) continue;
                const double score = o1.touch(x, r).dist(p1) + o2.touch(x, r).dist(p2);
                if (!best || score < best_score) {
                    best = x;
                    best_score = score;
                }
            }
        }
    }
    if (!best) return std::nullopt;
    return Circle{*best, r};
}

std::vector<TanEq> eq_variants(const TanObj& obj) {
    if (const auto* l = obj.as_line()) {
        const Vec2 u = (l->b - l->a).normalized();
        const Vec2 n{-u.y, u.x};
        // n·X + k is the signed distance from the line, positive on its left.
        const double k = u.y * l->a.x - u.x * l->a.y;
        TanEq eq;
        eq.n = n;
        eq.k = k;
        eq.sigma = 1;
        std::vector<TanEq> out{eq};
        eq.sigma = -1;
        out.push_back(eq);
        return out;
    }
    const auto& c = *obj.as_circle();
    TanEq outside;
    outside.form = TanEq::Form::Circle;
    outside.c = c.center;
    outside.r = c.radius;
    outside.sigma = 1;
    TanEq within = outside;
    within.sigma = -1;
    TanEq inside = outside;
    inside.form = TanEq::Form::Inside;
    inside.sigma = 0;
    return {outside, within, inside};
}

std::optional<Circle> ttt(const TanObj& o1_at, Vec2 p1_at, const TanObj& o2_at, Vec2 p2_at, const TanObj& o3_at,
                          Vec2 p3_at) {
    // Solved about the first pick: at survey coordinates a line's n·X + k rounds to about 1e-9,
    // more than the residual the search asks for.
    const Vec2 origin = finite(p1_at) ? p1_at : Vec2{};
    const TanObj o1 = tan_moved_back(o1_at, origin), o2 = tan_moved_back(o2_at, origin),
                 o3 = tan_moved_back(o3_at, origin);
    const Vec2 p1 = p1_at - origin, p2 = p2_at - origin, p3 = p3_at - origin;
    const std::array<const TanObj*, 3> objs{&o1, &o2, &o3};
    const std::array<Vec2, 3> picks{p1, p2, p3};

    const Vec2 g = (p1 + p2 + p3) / 3.0;
    const double mean = (g.dist(p1) + g.dist(p2) + g.dist(p3)) / 3.0;
    std::vector<std::pair<Vec2, double>> starts{{g, std::max(mean, 0.001)}};
    if (auto c = Circle::from_3_points(p1, p2, p3)) starts.emplace_back(c->center, c->radius);

    // The picks' scale sets every tolerance, so the search behaves alike at any drawing size.
    double scale = std::isnan(mean) ? 0.0 : mean;
    const double d12 = p1.dist(p2);
    if (!std::isnan(d12)) scale = std::max(scale, d12);
    scale = std::max(scale, 1e-6);
    const double residual_tol = 1e-11 * scale;

    std::optional<Circle> best;
    double best_score = 0.0;
    const auto e1 = eq_variants(o1), e2 = eq_variants(o2), e3 = eq_variants(o3);
    for (const TanEq& a : e1) {
        for (const TanEq& b : e2) {
            for (const TanEq& c : e3) {
                const std::array<const TanEq*, 3> eqs{&a, &b, &c};
                for (const auto& [start_x, start_s] : starts) {
                    Vec2 x = start_x;
                    double s = start_s;
                    for (int step = 0; step <= 60; ++step) {
                        std::array<double, 3> f{};
                        std::array<std::array<double, 3>, 3> jac{};
                        double worst = 0.0;
                        for (std::size_t i = 0; i < 3; ++i) {
                            const Eval e = eval(*eqs[i], x, s);
                            f[i] = e.f;
                            jac[i] = e.grad;
                            worst = std::max(worst, std::fabs(e.f));
                        }
                        if (worst < residual_tol) {
                            if (s > 1e-9 * scale && s <= 1e6 * scale && !tan_is_one_of(objs, x, s, scale)) {
                                double score = 0.0;
                                for (std::size_t i = 0; i < 3; ++i) score += objs[i]->touch(x, s).dist(picks[i]);
                                if (!best || score < best_score - 1e-12) {
                                    best = Circle{x, std::fabs(s)};
                                    best_score = score;
                                }
                            }
                            break;
                        }
                        if (step == 60) break;
                        // Cramer's rule on J·Δ = −f.
                        const double det = det3(jac);
                        if (!std::isfinite(det) || std::fabs(det) < 1e-14) break;
                        std::array<double, 3> delta{};
                        for (std::size_t col = 0; col < 3; ++col) {
                            auto m = jac;
                            for (std::size_t row = 0; row < 3; ++row) m[row][col] = -f[row];
                            delta[col] = det3(m) / det;
                        }
                        x += Vec2{delta[0], delta[1]};
                        s += delta[2];
                        if (!finite(x) || !std::isfinite(s)) break;
                    }
                }
            }
        }
    }
    if (best) best->center += origin;
    return best;
}

}  // namespace brivok_engine::cmd::curves
