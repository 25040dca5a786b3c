#include "geom/curve.hpp"

#include <algorithm>
#include <cmath>

#include "geom/num.hpp"
#include "geom/quadrature.hpp"

namespace brivok_geom {

namespace {

constexpr std::size_t kMaxChords = 4096;

// The chord-count rule with a floor: `floor` chords for degenerate input and at least `floor`
// otherwise (1 for circles and arcs, 8 for ellipses).
std::size_t chord_count(double radius, double sweep, double tol, std::size_t floor) {
    const double r = std::fabs(radius);
    if (!std::isfinite(radius) || !std::isfinite(sweep) || r <= 1e-9) return floor;
    // The chord tolerance is never finer than a millionth of the radius (caps the count).
    const double t = num::max(tol, r * 1e-6);
    const double c = num::clamp(1.0 - num::min(r, t) / r, -1.0, 1.0);
    const double step = 2.0 * std::acos(c);
    if (!(step > 1e-6)) return kMaxChords;
    std::size_t n = num::saturate_cast<std::size_t>(std::ceil(std::fabs(sweep) / step));
    return std::clamp(n, floor, kMaxChords);
}

// |C'(t)| of an ellipse.
struct EllipseSpeed {
    Vec2 major;
    Vec2 minor;
    double operator()(double t) const { return (minor * std::cos(t) - major * std::sin(t)).len(); }
};

}  // namespace

std::size_t arc_segments(double radius, double sweep, double tol) { return chord_count(radius, sweep, tol, 1); }

namespace curve {

double full_sweep(double start, double end) {
    double s = norm_angle(end - start);
    return s <= 1e-9 ? kTau : s;
}

bool contains_angle(double start, double end, double theta) {
    const double s = norm_angle(end - start);
    const double limit = (s <= 1e-9 ? kTau : s) + 1e-12;
    const double o = norm_angle(theta - start);
    return o <= limit || kTau - o < 1e-12;
}

}  // namespace curve

// ---- Circle ------------------------------------------------------------------------------

Circle Circle::from_2_points(Vec2 p, Vec2 q) { return {p + (q - p) * 0.5, (p - q).len() * 0.5}; }

std::optional<Circle> Circle::from_3_points(Vec2 p1, Vec2 p2, Vec2 p3) {
    for (double v : {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y})
        if (!std::isfinite(v)) return std::nullopt;
    const Vec2 b = p2 - p1;
    const Vec2 c = p3 - p1;
    const double d = 2.0 * (b.x * c.y - c.x * b.y);
    const double bl = b.len(), cl = c.len();
    // Collinear when the doubled triangle area is negligible against the two sides.
    if (!std::isfinite(d) || std::fabs(d) <= num::max(bl * cl, 1e-300) * 1e-12) return std::nullopt;
    const double b2 = b.dot(b), c2 = c.dot(c);
    const Vec2 center = p1 + Vec2((c.y * b2 - b.y * c2) / d, (b.x * c2 - c.x * b2) / d);
    const double r = center.dist(p1);
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(r)) return std::nullopt;
    return Circle{center, r};
}

void Circle::tessellate(double tol, std::vector<Vec2>& out) const {
    const std::size_t n = arc_segments(radius, kTau, tol);
    out.reserve(out.size() + n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        const double phi = static_cast<double>(i) * kTau / static_cast<double>(n);
        out.push_back(center + Vec2(std::cos(phi), std::sin(phi)) * radius);
    }
}

Vec2 Circle::closest(Vec2 p) const {
    const Vec2 v = p - center;
    if (v.len() < 1e-9) return center + Vec2(radius, 0.0);
    return center + v.normalized() * radius;
}

std::vector<Vec2> Circle::tangent_points(Vec2 p) const {
    const double d = (p - center).len();
    if (!(d > radius + 1e-9)) return {};
    const double phi = center.angle_to(p);
    const double alpha = std::acos(num::clamp(radius / d, -1.0, 1.0));
    return {center + Vec2::from_angle(phi + alpha) * radius, center + Vec2::from_angle(phi - alpha) * radius};
}

std::vector<std::pair<Vec2, Vec2>> Circle::common_tangents(const Circle& o) const {
    std::vector<std::pair<Vec2, Vec2>> out;
    const Vec2 v = o.center - center;
    const double d = v.len();
    const double r1 = radius, r2 = o.radius;
    if (!std::isfinite(d) || !std::isfinite(r1) || !std::isfinite(r2) || d <= 1e-9) return out;
    const Vec2 u = v / d;
    auto push = [&](Vec2 n, double s2) {
        const Vec2 a = center + n * r1;
        const Vec2 b = o.center + n * (s2 * r2);
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y) && a.dist(b) > 1e-9)
            out.emplace_back(a, b);
    };
    // Outer tangents (both circles on the same side), then inner ones (crossing between them).
    const double h = (r1 - r2) / d;
    if (std::fabs(h) <= 0.999999999) {
        const double w = std::sqrt(num::max(1.0 - h * h, 0.0));
        push({h * u.x - w * u.y, h * u.y + w * u.x}, 1.0);
        push({h * u.x + w * u.y, h * u.y - w * u.x}, 1.0);
    }
    const double k = (r1 + r2) / d;
    if (std::fabs(k) <= 0.999999999) {
        const double w = std::sqrt(num::max(1.0 - k * k, 0.0));
        push({k * u.x - w * u.y, k * u.y + w * u.x}, -1.0);
        push({k * u.x + w * u.y, k * u.y - w * u.x}, -1.0);
    }
    return out;
}

namespace curve {

// ---- Line --------------------------------------------------------------------------------

Vec2 Line::closest(Vec2 p) const {
    const Vec2 d = b - a;
    const double l2 = d.dot(d);
    double t = l2 <= 1e-18 ? 0.0 : (p - a).dot(d) / l2;
    t = num::clamp(t, 0.0, 1.0);
    return a + d * t;
}

Line Line::offset(double dist) const {
    const Vec2 d = b - a;
    const double l = d.len();
    const Vec2 n = l > 1e-9 ? Vec2(-d.y, d.x) / l : Vec2(0.0, 0.0);
    return {a + n * dist, b + n * dist};
}

// ---- Arc ---------------------------------------------------------------------------------

std::optional<Arc> Arc::from_3_points(Vec2 first, Vec2 middle, Vec2 last) {
    auto c = Circle::from_3_points(first, middle, last);
    if (!c) return std::nullopt;
    const double a1 = c->center.angle_to(first);
    const double am = c->center.angle_to(middle);
    const double a2 = c->center.angle_to(last);
    const double r = std::fabs(c->radius);
    if (curve::contains_angle(a1, a2, am)) return Arc{c->center, r, a1, a2};
    return Arc{c->center, r, a2, a1};
}

Arc Arc::from_start_center_end(Vec2 s, Vec2 c, Vec2 e) { return {c, (s - c).len(), c.angle_to(s), c.angle_to(e)}; }

Vec2 Arc::mid_point() const {
    const double s = norm_angle(end - start);
    return point_at_angle(s <= 1e-9 ? start + kPi : start + s / 2.0);
}

Bounds2 Arc::bounds() const {
    Bounds2 b;
    b.add(start_point());
    b.add(end_point());
    for (int q = 0; q < 4; ++q) {
        const double a = q * (kPi / 2.0);
        if (contains_angle(a)) b.add(point_at_angle(a));
    }
    return b;
}

Vec2 Arc::closest(Vec2 p) const {
    const double theta = center.angle_to(p);
    if (contains_angle(theta) && (p - center).len() > 1e-9) return point_at_angle(theta);
    const Vec2 s = start_point(), e = end_point();
    return e.dist(p) < s.dist(p) ? e : s;
}

void Arc::tessellate(double tol, std::vector<Vec2>& out) const {
    const double s = sweep();
    const std::size_t n = arc_segments(radius, s, tol);
    out.reserve(out.size() + n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        const double phi = static_cast<double>(i) * s / static_cast<double>(n) + start;
        out.push_back(point_at_angle(phi));
    }
}

// ---- Ellipse -----------------------------------------------------------------------------

void Ellipse::tessellate(double tol, std::vector<Vec2>& out) const {
    const double s = full_sweep(start, end);
    const std::size_t n = chord_count(major.len(), s, tol, 8);
    out.reserve(out.size() + n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) * s / static_cast<double>(n) + start;
        out.push_back(point_at(t));
    }
}

Bounds2 Ellipse::bounds() const {
    Bounds2 b;
    b.add(point_at(start));
    b.add(point_at(end));
    const Vec2 m = minor();
    const double tx = std::atan2(m.x, major.x);
    const double ty = std::atan2(m.y, major.y);
    for (double t : {tx, tx + kPi, ty, ty + kPi})
        if (contains_angle(start, end, t)) b.add(point_at(t));
    return b;
}

Vec2 Ellipse::closest(Vec2 p) const {
    std::vector<Vec2> pts;
    tessellate(major.len() * 0.001, pts);
    if (pts.empty()) return center;
    if (pts.size() == 1) return pts[0];
    Vec2 best = Line{pts[0], pts[1]}.closest(p);
    double best_d = best.dist(p);
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        const Vec2 q = Line{pts[i], pts[i + 1]}.closest(p);
        const double d = q.dist(p);
        if (d < best_d) {
            best = q;
            best_d = d;
        }
    }
    return best;
}

SquareAxes square_half_axes(Vec2 u, Vec2 v) {
    const double phi = 0.5 * std::atan2(2.0 * u.dot(v), u.dot(u) - v.dot(v));
    const double c = std::cos(phi), s = std::sin(phi);
    return {u * c + v * s, v * c - u * s, phi};
}

double Ellipse::param_of(Vec2 p) const {
    const double ml = major.len();
    if (ml < 1e-9) return 0.0;
    const Vec2 u = major / ml;
    const Vec2 w = p - center;
    const double x = w.dot(u) / ml;
    const double y = u.cross(w) / num::max(ratio * ml, 1e-9);
    return norm_angle(std::atan2(y, x));
}

double Ellipse::arc_length_from(double t0, double dt) const {
    if (!std::isfinite(t0) || !std::isfinite(dt) || !(dt > 0.0)) return 0.0;
    // About 128 quadrature intervals per turn: five-point rules on such short pieces are exact
    // to rounding for any ratio in practical use.
    const double cnt = num::clamp(std::ceil(dt / kTau * 128.0), 1.0, 512.0);
    const std::size_t n = static_cast<std::size_t>(cnt);
    const double h = dt / cnt;
    const EllipseSpeed speed{major, minor()};
    double sum = -0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = t0 + static_cast<double>(i) * h;
        const double b = t0 + static_cast<double>(i + 1) * h;
        sum += quadrature::gauss5(a, b, speed);
    }
    return std::isfinite(sum) ? sum : 0.0;
}

double Ellipse::length() const { return arc_length_from(start, full_sweep(start, end)); }

std::optional<double> Ellipse::param_at_length(double t0, double len) const {
    const EllipseSpeed speed{major, minor()};
    constexpr double h = kTau / 128.0;
    double perimeter = 0.0;
    for (int k = 0; k < 128; ++k) perimeter += quadrature::gauss5(k * h, (k + 1) * h, speed);
    if (!std::isfinite(perimeter)) perimeter = 0.0;
    if (!std::isfinite(t0) || !std::isfinite(len) || std::fabs(len) >= perimeter || perimeter <= 1e-9)
        return std::nullopt;
    const double target = std::fabs(len);
    double lo = 0.0, hi = kTau;
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2.0;
        const double l = len >= 0.0 ? arc_length_from(t0, mid) : arc_length_from(t0 - mid, mid);
        if (l < target)
            lo = mid;
        else
            hi = mid;
    }
    const double dt = (lo + hi) / 2.0;
    return len >= 0.0 ? t0 + dt : t0 - dt;
}

}  // namespace curve

// ---- Segment -----------------------------------------------------------------------------

Vec2 Segment::start() const {
    if (auto l = as_line()) return l->a;
    const Arc& a = std::get<Arc>(piece);
    return a.ccw ? a.arc.start_point() : a.arc.end_point();
}

Vec2 Segment::end() const {
    if (auto l = as_line()) return l->b;
    const Arc& a = std::get<Arc>(piece);
    return a.ccw ? a.arc.end_point() : a.arc.start_point();
}

Vec2 Segment::at(double t) const {
    if (auto l = as_line()) return l->a + (l->b - l->a) * t;
    const Arc& a = std::get<Arc>(piece);
    const double s = a.arc.sweep();
    return a.arc.point_at_angle(a.ccw ? a.arc.start + t * s : a.arc.start + (1.0 - t) * s);
}

double Segment::len() const {
    if (auto l = as_line()) return l->len();
    return std::get<Arc>(piece).arc.len();
}

Vec2 Segment::mid() const {
    if (auto l = as_line()) return l->a + (l->b - l->a) * 0.5;
    return std::get<Arc>(piece).arc.mid_point();
}

Bounds2 Segment::bounds() const {
    if (auto l = as_line())
        return Bounds2::of({num::min(l->a.x, l->b.x), num::min(l->a.y, l->b.y)},
                           {num::max(l->a.x, l->b.x), num::max(l->a.y, l->b.y)});
    return std::get<Arc>(piece).arc.bounds();
}

Vec2 Segment::closest(Vec2 p) const {
    if (auto l = as_line()) return l->closest(p);
    return std::get<Arc>(piece).arc.closest(p);
}

Vec2 Segment::tangent(double t) const {
    if (auto l = as_line()) return l->dir();
    const Arc& a = std::get<Arc>(piece);
    const Vec2 w = at(t) - a.arc.center;
    const Vec2 d = Vec2(-w.y, w.x).normalized();
    return a.ccw ? d : -d;
}

std::optional<Segment> Segment::offset(double d) const {
    if (auto l = as_line()) return Segment(l->offset(d));
    Arc a = std::get<Arc>(piece);
    // The left of a counter-clockwise arc is its inside.
    const double r = a.ccw ? a.arc.radius - d : a.arc.radius + d;
    if (!(r > 1e-9)) return std::nullopt;
    a.arc.radius = r;
    return Segment(a);
}

Segment Segment::reversed() const {
    if (auto l = as_line()) return Segment(Line{l->b, l->a});
    Arc a = std::get<Arc>(piece);
    a.ccw = !a.ccw;
    return Segment(a);
}

void Segment::tessellate(double tol, std::vector<Vec2>& out) const {
    if (auto l = as_line()) {
        out.push_back(l->a);
        out.push_back(l->b);
        return;
    }
    const Arc& a = std::get<Arc>(piece);
    const std::size_t first = out.size();
    a.arc.tessellate(tol, out);
    if (!a.ccw) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

}  // namespace brivok_geom
