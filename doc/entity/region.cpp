#include "doc/entity/region.hpp"

#include <cmath>

#include "doc/internal/json_write.hpp"

namespace brivok_doc::entity::region {

using brivok_geom::Bounds2;
using brivok_geom::Polyline;
using brivok_geom::Vec2;

namespace {

Polyline closed_polyline(const HatchLoop& l) { return Polyline{l.vertices, true}; }

double working_tolerance(const Bounds2& b) {
    if (b.is_empty()) return 1e-6;
    return std::fmax((b.width() + b.height()) * 1e-5, 1e-12);
}

// Even-odd containment of p in the closed polygon q.
bool contains(const std::vector<Vec2>& q, Vec2 p) {
    bool inside = false;
    const std::size_t n = q.size();
    for (std::size_t i = 0, prev = n - 1; i < n; prev = i++) {
        const Vec2 a = q[prev];
        const Vec2 b = q[i];
        if ((b.y > p.y) != (a.y > p.y)) {
            const double x = (p.y - b.y) * (a.x - b.x) / (a.y - b.y) + b.x;
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

}  // namespace

Region Region::from_loop(std::vector<brivok_geom::PolyVertex> vertices) {
    Region r;
    r.loops.push_back(HatchLoop{std::move(vertices), true, {}});
    return r;
}

std::vector<Polyline> Region::polylines() const {
    std::vector<Polyline> out;
    out.reserve(loops.size());
    for (const auto& l : loops) out.push_back(closed_polyline(l));
    return out;
}

std::vector<std::vector<Vec2>> Region::tessellate(double tol) const {
    std::vector<std::vector<Vec2>> out;
    out.reserve(loops.size());
    for (const auto& l : loops) out.push_back(closed_polyline(l).tessellate(tol));
    return out;
}

std::vector<brivok_geom::Segment> Region::segments() const {
    std::vector<brivok_geom::Segment> out;
    for (const auto& l : loops) {
        std::vector<brivok_geom::Segment> s = closed_polyline(l).segments();
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

Bounds2 Region::bounds() const {
    Bounds2 out;
    bool have = false;
    for (const auto& l : loops) {
        const Bounds2 b = closed_polyline(l).bounds();
        if (b.min.x > b.max.x || b.min.y > b.max.y) continue;
        if (!have) {
            out = b;
            have = true;
        } else {
            out.min = {std::fmin(out.min.x, b.min.x), std::fmin(out.min.y, b.min.y)};
            out.max = {std::fmax(out.max.x, b.max.x), std::fmax(out.max.y, b.max.y)};
        }
    }
    return out;
}

double Region::area() const {
    double sum = 0.0;
    for (const auto& l : loops) {
        const double a = std::fabs(closed_polyline(l).area());
        sum += l.outer ? a : -a;
    }
    return sum;
}

double Region::perimeter() const {
    double sum = 0.0;
    for (const auto& l : loops) sum += closed_polyline(l).len();
    return sum;
}

namespace {

// ∫1, ∫x, ∫y, ∫x², ∫y², ∫xy over an area.
struct Integrals {
    double a = 0, sx = 0, sy = 0, ixx = 0, iyy = 0, ixy = 0;
};

// Adds the triangle (0, a, b), signed by its turn, times k.
void add_triangle(Integrals& in, Vec2 a, Vec2 b, double k) {
    const double c = k * (a.x * b.y - a.y * b.x);
    in.a += c / 2.0;
    in.sx += (a.x + b.x) * c / 6.0;
    in.sy += (a.y + b.y) * c / 6.0;
    in.ixx += (a.x * a.x + a.x * b.x + b.x * b.x) * c / 12.0;
    in.iyy += (a.y * a.y + a.y * b.y + b.y * b.y) * c / 12.0;
    in.ixy += (a.y * b.x + 2.0 * a.x * a.y + a.x * b.y + 2.0 * b.x * b.y) * c / 24.0;
}

// Adds the circular segment between a bulge piece's chord and its arc, times k: + where the arc
// turns counterclockwise, as the loop's own area counts it. In the frame of the centre, u toward
// the middle of the arc, the segment is symmetric in v, with half-angle t, half the chord
// r sin t and the chord's distance r cos t: the sector less the triangle of centre and chord.
void add_segment(Integrals& in, Vec2 a, Vec2 b, double bulge, double k) {
    const auto arc = brivok_geom::curve::bulge_to_arc(a, b, bulge);
    if (!arc) return;
    const double r = arc->arc.radius;
    const double t = arc->arc.sweep() / 2.0;
    const double half = r * std::sin(t);
    const double h = r * std::cos(t);
    const double r2 = r * r;
    const double area = r2 * (t - std::sin(t) * std::cos(t));
    const double su = 2.0 / 3.0 * r2 * r * std::pow(std::sin(t), 3);
    const double iuu = r2 * r2 / 8.0 * (2.0 * t + std::sin(2.0 * t)) - half * h * h * h / 2.0;
    const double ivv = r2 * r2 / 8.0 * (2.0 * t - std::sin(2.0 * t)) - half * half * half * h / 6.0;
    const Vec2 c = arc->arc.center;
    const Vec2 u = (arc->arc.mid_point() - c) / r;
    const Vec2 v{-u.y, u.x};
    const double s = arc->ccw ? k : -k;
    in.a += s * area;
    in.sx += s * (c.x * area + u.x * su);
    in.sy += s * (c.y * area + u.y * su);
    in.ixx += s * (c.x * c.x * area + 2.0 * c.x * u.x * su + u.x * u.x * iuu + v.x * v.x * ivv);
    in.iyy += s * (c.y * c.y * area + 2.0 * c.y * u.y * su + u.y * u.y * iuu + v.y * v.y * ivv);
    in.ixy += s * (c.x * c.y * area + (c.x * u.y + c.y * u.x) * su + u.x * u.y * iuu + v.x * v.y * ivv);
}

}  // namespace

// Exact for straight and bulge pieces alike: each piece's triangle with a reference point, and
// each arc's segment beyond its chord. The reference is the box's centre: integrals about a
// far origin lose every digit of the centroid moments to cancellation.
RegionProps Region::props() const {
    RegionProps p;
    p.bounds = bounds();
    const Vec2 ref = p.bounds.is_empty() || !std::isfinite(p.bounds.min.x) || !std::isfinite(p.bounds.min.y) ||
                             !std::isfinite(p.bounds.max.x) || !std::isfinite(p.bounds.max.y)
                         ? Vec2{0, 0}
                         : (p.bounds.min + p.bounds.max) * 0.5;
    Integrals in;
    for (const HatchLoop& l : loops) {
        const std::size_t n = l.vertices.size();
        if (n == 0) continue;
        // Outer loops add and holes take away, whichever way round they run.
        const double turn = closed_polyline(l).area();
        const bool clockwise_or_nan = turn < 0.0 || std::isnan(turn);
        const double k = clockwise_or_nan != l.outer ? 1.0 : -1.0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& va = l.vertices[i];
            const Vec2 a = va.p - ref;
            const Vec2 b = l.vertices[(i + 1) % n].p - ref;
            add_triangle(in, a, b, k);
            add_segment(in, a, b, va.bulge, k);
        }
    }
    p.area = area();
    p.perimeter = perimeter();
    // About the reference: the centroid's offset d, then the moments shifted to the origin.
    Vec2 d{0, 0};
    if (std::fabs(in.a) > 1e-300) {
        d = {in.sx / in.a, in.sy / in.a};
        p.centroid = ref + d;
    }
    p.originMoments = {in.iyy + 2.0 * ref.y * in.sy + in.a * ref.y * ref.y,
                       in.ixx + 2.0 * ref.x * in.sx + in.a * ref.x * ref.x};
    p.originProduct = in.ixy + ref.x * in.sy + ref.y * in.sx + in.a * ref.x * ref.y;
    if (std::fabs(in.a) > 1e-300) {
        p.centroidMoments = {in.iyy - in.a * d.y * d.y, in.ixx - in.a * d.x * d.x};
        p.centroidProduct = in.ixy - in.a * d.x * d.y;
    } else {
        p.centroidMoments = p.originMoments;
        p.centroidProduct = p.originProduct;
    }
    return p;
}

void Region::renest() {
    const auto rings = tessellate(working_tolerance(bounds()));
    // A probe at or above a ring's highest y, or below its lowest, crosses none of its edges: the
    // y range skips most rings without changing any answer.
    std::vector<std::pair<double, double>> y_range(rings.size());
    for (std::size_t k = 0; k < rings.size(); ++k) {
        double lo = INFINITY, hi = -INFINITY;
        for (Vec2 q : rings[k]) {
            if (std::isnan(q.y)) {  // a NaN end point may straddle any line: never skip
                lo = -INFINITY;
                hi = INFINITY;
                break;
            }
            lo = std::fmin(lo, q.y);
            hi = std::fmax(hi, q.y);
        }
        y_range[k] = {lo, hi};
    }
    std::vector<bool> outer(loops.size(), true);
    for (std::size_t j = 0; j < rings.size(); ++j) {
        const std::optional<Vec2> pr = probe(rings[j]);
        if (!pr) continue;
        std::size_t depth = 0;
        for (std::size_t k = 0; k < rings.size(); ++k) {
            if (k == j || rings[k].size() < 3) continue;
            if (pr->y < y_range[k].first || pr->y >= y_range[k].second) continue;
            if (contains(rings[k], *pr)) ++depth;
        }
        outer[j] = depth % 2 == 0;
    }
    for (std::size_t j = 0; j < loops.size(); ++j) loops[j].outer = outer[j];
}

std::optional<Vec2> probe(std::span<const Vec2> points) {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = points[i];
        const Vec2 b = points[(i + 1) % n];
        const Vec2 mid = a + (b - a) * 0.5;
        if (std::hypot(b.x - a.x, b.y - a.y) > 1e-12 && std::isfinite(mid.x) && std::isfinite(mid.y)) return mid;
    }
    return std::nullopt;
}

void serialize_members(brivok_base::json::Sink& s, const Region& r) {
    s.key("loops");
    internal::write_list(s, r.loops);
}

void serialize(brivok_base::json::Sink& s, const Region& r) {
    s.begin_object();
    serialize_members(s, r);
    s.end_object();
}

}  // namespace brivok_doc::entity::region
