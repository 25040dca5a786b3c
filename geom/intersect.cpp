#include "geom/intersect.hpp"

#include <cmath>

#include "geom/num.hpp"

namespace brivok_geom::intersect {

namespace {

bool parallel(Vec2 d1, Vec2 d2, double c) {
    return std::fabs(c) < num::max(d1.len() * d2.len(), 1e-300) * 1e-14;
}

bool in_piece(double t) { return t >= -1e-9 && t <= 1.0 + 1e-9; }

// Straight piece against arc, in the straight piece's parameter order.
FixedVec<Vec2, 2> line_arc(const curve::Line& l, const curve::Arc& a, bool extend) {
    FixedVec<Vec2, 2> out;
    for (const CircleHit& h : line_circle(l, Circle{a.center, std::fabs(a.radius)}))
        if (extend || (in_piece(h.t) && on_arc(a, h.point))) out.push_back(h.point);
    return out;
}

}  // namespace

std::optional<Vec2> line_line(const curve::Line& l1, const curve::Line& l2) {
    const Vec2 d1 = l1.b - l1.a, d2 = l2.b - l2.a;
    const double c = d1.cross(d2);
    if (parallel(d1, d2, c)) return std::nullopt;
    const Vec2 w = l2.a - l1.a;
    const double t = w.cross(d2) / c;
    if (!in_piece(t)) return std::nullopt;
    const double u = w.cross(d1) / c;
    if (!in_piece(u)) return std::nullopt;
    return l1.a + d1 * t;
}

std::optional<LineHit> line_line_infinite(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2) {
    const Vec2 d1 = p2 - p1, d2 = q2 - q1;
    const double c = d1.cross(d2);
    if (parallel(d1, d2, c)) return std::nullopt;
    const Vec2 w = q1 - p1;
    const double t = w.cross(d2) / c;
    const double u = w.cross(d1) / c;
    return LineHit{p1 + d1 * t, t, u};
}

FixedVec<CircleHit, 2> line_circle(const curve::Line& line, const Circle& circle) {
    FixedVec<CircleHit, 2> out;
    const Vec2 d = line.b - line.a;
    const double l2 = d.dot(d);
    const Vec2 ac = line.a - circle.center;
    const double r = circle.radius;
    if (!std::isfinite(l2) || l2 < 1e-18 || !std::isfinite(r) || !ac.is_finite()) return out;
    const double t0 = -d.dot(ac) / l2;
    const Vec2 f = ac + d * t0;  // foot of the perpendicular, relative to the centre
    const double q = r * r - f.dot(f);
    if (!std::isfinite(q)) return out;
    const double eps = 1e-12 * r * r;
    if (q < -eps) return out;
    if (q <= eps) {
        out.push_back({circle.center + f, t0});
        return out;
    }
    const double s = std::sqrt(q / l2);
    out.push_back({circle.center + f - d * s, t0 - s});
    out.push_back({circle.center + f + d * s, t0 + s});
    return out;
}

FixedVec<Vec2, 2> circle_circle(const Circle& c1, const Circle& c2) {
    FixedVec<Vec2, 2> out;
    const Vec2 v = c2.center - c1.center;
    const double d = v.len();
    const double r1 = c1.radius, r2 = c2.radius;
    if (r2 < 0.0 || r1 < 0.0 || d == 0.0 || !std::isfinite(d) || !std::isfinite(r1) || !std::isfinite(r2)) return out;
    // Work in units of the largest length so that the tangency test is scale-free.
    const double scale = num::max(d, num::max(r1, r2));
    const double dd = d / scale, a1 = r1 / scale, a2 = r2 / scale;
    if (dd > a1 + a2 || dd < std::fabs(a1 - a2)) return out;
    // Centres this close are the same centre: an arc's centre computed from a bulge or three points
    // misses the true one by rounding, and such a pair would "cross" at points chosen by that noise.
    if (dd <= 1e-12) return out;
    const double a = (dd * dd + (a1 - a2) * (a1 + a2)) / (2.0 * dd);
    const double h2 = (a1 - a) * (a1 + a);
    if (h2 < -1e-12) return out;
    const Vec2 foot = c1.center + (v / d) * (a * scale);
    if (!foot.is_finite()) return out;
    if (h2 <= 1e-12) {
        out.push_back(foot);
        return out;
    }
    const double h = scale * std::sqrt(h2);
    const Vec2 n = Vec2(-v.y / d, v.x / d) * h;
    const Vec2 p = foot + n, q = foot - n;
    if (!p.is_finite() || !q.is_finite()) return out;
    out.push_back(p);
    out.push_back(q);
    return out;
}

bool on_arc(const curve::Arc& arc, Vec2 p) { return arc.contains_angle(arc.center.angle_to(p)); }

FixedVec<Vec2, 2> intersect_segments_ext(const Segment& s1, const Segment& s2, bool extend) {
    const auto* l1 = s1.as_line();
    const auto* l2 = s2.as_line();
    if (l1 && l2) {
        FixedVec<Vec2, 2> out;
        if (extend) {
            if (auto h = line_line_infinite(l1->a, l1->b, l2->a, l2->b)) out.push_back(h->point);
        } else if (auto p = line_line(*l1, *l2)) {
            out.push_back(*p);
        }
        return out;
    }
    if (l1) return line_arc(*l1, s2.as_arc()->arc, extend);
    if (l2) return line_arc(*l2, s1.as_arc()->arc, extend);
    const curve::Arc& a1 = s1.as_arc()->arc;
    const curve::Arc& a2 = s2.as_arc()->arc;
    FixedVec<Vec2, 2> out;
    for (Vec2 p : circle_circle(Circle{a1.center, std::fabs(a1.radius)}, Circle{a2.center, std::fabs(a2.radius)}))
        if (extend || (on_arc(a1, p) && on_arc(a2, p))) out.push_back(p);
    return out;
}

}  // namespace brivok_geom::intersect
