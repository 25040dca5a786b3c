#include "geom/polyline.hpp"

#include <algorithm>
#include <cmath>

#include "geom/intersect.hpp"

namespace brivok_geom {

void serialize(brivok_base::json::Sink& s, const PolyVertex& v) {
    s.begin_object();
    s.key("p");
    serialize(s, v.p);
    s.member("bulge", v.bulge);
    s.member("start_width", v.start_width);
    s.member("end_width", v.end_width);
    s.end_object();
}

namespace curve {

std::optional<Segment::Arc> bulge_to_arc(Vec2 p0, Vec2 p1, double bulge) {
    const double c = (p0 - p1).len();
    if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-12 || !(c > 1e-9)) return std::nullopt;
    const double theta = 4.0 * std::atan(bulge);
    if (std::fabs(theta) <= 1e-9) return std::nullopt;
    // Radius and centre offset straight from the bulge (tan of a quarter of the angle): the
    // sine and cosine of the half angle leave a 1e-16 offset at a half circle, whose centre
    // then lies off the chord.
    const double b2 = bulge * bulge;
    const double r = c * (1.0 + b2) / (4.0 * std::fabs(bulge));
    const double h = c * (1.0 - b2) / (4.0 * bulge);  // signed along the chord's left normal
    const Vec2 u = (p1 - p0) / c;
    const Vec2 n{-u.y, u.x};
    const Vec2 mid = p0 + (p1 - p0) * 0.5;
    const Vec2 center = mid + n * h;
    const double a0 = center.angle_to(p0);
    const double a1 = center.angle_to(p1);
    Segment::Arc arc = bulge > 0.0 ? Segment::Arc{{center, std::fabs(r), a0, a1}, true}
                                   : Segment::Arc{{center, std::fabs(r), a1, a0}, false};
    // A short arc whose end angles round together would read as a full circle: keep it straight.
    if (std::fabs(theta) < kPi && norm_angle(arc.arc.end - arc.arc.start) <= 1e-9) return std::nullopt;
    // A nearly flat arc has its centre so far off that its ends, found again from the centre and
    // angles, can miss the vertices by more than the arc departs from its chord (the sagitta,
    // |bulge| × chord / 2): the chord is then the truer piece, and its ends are the vertices.
    if (std::fabs(theta) < 1e-3) {
        const Segment piece(arc);
        const double miss = std::max(piece.start().dist(p0), piece.end().dist(p1));
        if (miss > std::fabs(bulge) * c / 2.0) return std::nullopt;
    }
    return arc;
}

double shoelace(std::span<const Vec2> pts) {
    if (pts.size() < 3) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) sum += (pts[i] - pts[0]).cross(pts[i + 1] - pts[0]);
    return sum * 0.5;
}

bool ring_meets_itself(std::span<const Vec2> points, double eps) {
    std::vector<Vec2> p;
    p.reserve(points.size());
    for (Vec2 q : points) {
        if (p.empty() || p.back().dist(q) > eps) p.push_back(q);
    }
    while (p.size() > 1 && p.back().dist(p.front()) <= eps) p.pop_back();
    const std::size_t n = p.size();
    if (n < 3) return false;
    std::vector<Line> edges(n);
    for (std::size_t i = 0; i < n; ++i) edges[i] = Line{p[i], p[(i + 1) % n]};
    const auto lo_x = [&](std::size_t i) { return std::fmin(edges[i].a.x, edges[i].b.x); };
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lo_x(a) < lo_x(b); });
    // Past this many pairs the answer is "no": an outline built to defeat the sweep keeps what it
    // was taken for before the test.
    std::size_t budget = 50'000'000;
    for (std::size_t k = 0; k < n; ++k) {
        const Line& e = edges[order[k]];
        const double hi_x = std::fmax(e.a.x, e.b.x) + eps;
        const double lo_y = std::fmin(e.a.y, e.b.y) - eps, hi_y = std::fmax(e.a.y, e.b.y) + eps;
        for (std::size_t m = k + 1; m < n && lo_x(order[m]) <= hi_x; ++m) {
            if (--budget == 0) return false;
            const std::size_t i = order[k], j = order[m];
            if ((i + 1) % n == j || (j + 1) % n == i) continue;
            const Line& f = edges[j];
            if (std::fmax(f.a.y, f.b.y) < lo_y || std::fmin(f.a.y, f.b.y) > hi_y) continue;
            if (intersect::line_line(e, f) || e.dist(f.a) <= eps || e.dist(f.b) <= eps || f.dist(e.a) <= eps ||
                f.dist(e.b) <= eps) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace curve

namespace {

// The pieces of a polyline, and when asked the vertex each starts at.
std::vector<Segment> pieces_of(const Polyline& p, std::vector<std::size_t>* starts) {
    std::vector<Segment> out;
    if (starts != nullptr) starts->clear();
    const std::size_t n = p.vertices.size();
    if (n == 0) return out;
    const std::size_t pieces = p.closed ? n : n - 1;
    out.reserve(pieces);
    for (std::size_t i = 0; i < pieces; ++i) {
        const Vec2 p0 = p.vertices[i].p;
        const Vec2 p1 = p.vertices[(i + 1) % n].p;
        const double b = p.vertices[i].bulge;
        if (p0.near(p1, 1e-9) && std::fabs(b) < 1e-12) continue;
        if (auto arc = curve::bulge_to_arc(p0, p1, b))
            out.emplace_back(*arc);
        else
            out.emplace_back(Segment::Line{p0, p1});
        if (starts != nullptr) starts->push_back(i);
    }
    return out;
}

}  // namespace

std::vector<Segment> Polyline::segments() const { return pieces_of(*this, nullptr); }

std::vector<Segment> Polyline::segments(std::vector<std::size_t>& starts) const { return pieces_of(*this, &starts); }

std::vector<Vec2> Polyline::tessellate(double tol) const {
    std::vector<Vec2> out;
    std::vector<Vec2> piece;
    for (const Segment& s : segments()) {
        piece.clear();
        s.tessellate(tol, piece);
        auto first = piece.begin();
        if (!out.empty() && first != piece.end() && out.back().dist(*first) <= 1e-9) ++first;
        out.insert(out.end(), first, piece.end());
    }
    if (out.empty() && !vertices.empty()) out.push_back(vertices.front().p);
    return out;
}

double Polyline::len() const {
    double sum = -0.0;
    for (const Segment& s : segments()) sum += s.len();
    return sum;
}

double Polyline::area() const {
    const std::size_t n = vertices.size();
    if (n == 0) return 0.0;
    const Vec2 p0 = vertices[0].p;
    double total = 0.0;
    // The circular segment between an arc and its chord: (φ − sin φ)·r² / 2 after halving.
    auto bulge_term = [&](Vec2 a, Vec2 b, double bulge) {
        if (auto arc = curve::bulge_to_arc(a, b, bulge)) {
            const double phi = arc->arc.sweep();
            const double r = arc->arc.radius;
            const double term = (phi - std::sin(phi)) * r * r;
            total += arc->ccw ? term : -term;
        }
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Vec2 a = vertices[i].p, b = vertices[i + 1].p;
        total += (a - p0).cross(b - p0);
        bulge_term(a, b, vertices[i].bulge);
    }
    if (closed) bulge_term(vertices[n - 1].p, p0, vertices[n - 1].bulge);
    return total * 0.5;
}

// The box of the vertices and of every piece segments() gives, without building them: a straight
// piece between finite vertices lies in the vertices' box already.
Bounds2 Polyline::bounds() const {
    Bounds2 b;
    for (const PolyVertex& v : vertices) b.add(v.p);
    const std::size_t n = vertices.size();
    if (n == 0) return b;
    const std::size_t pieces = closed ? n : n - 1;
    for (std::size_t i = 0; i < pieces; ++i) {
        const Vec2 p0 = vertices[i].p;
        const Vec2 p1 = vertices[(i + 1) % n].p;
        const double bulge = vertices[i].bulge;
        const bool straight = std::fabs(bulge) < 1e-12;
        if (straight && std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) && std::isfinite(p1.y)) continue;
        if (p0.near(p1, 1e-9) && straight) continue;
        if (auto arc = curve::bulge_to_arc(p0, p1, bulge))
            b = b.union_with(Segment(*arc).bounds());
        else
            b = b.union_with(Segment(Segment::Line{p0, p1}).bounds());
    }
    return b;
}

}  // namespace brivok_geom
