// Multiline geometry: directions, miters, effective offsets, visible pieces, caps, joints, fills.
#include <algorithm>
#include <cmath>
#include <optional>

#include "doc/entity/mline/mline.hpp"
#include "geom/num.hpp"

namespace brivok_doc::entity::mline {

using brivok_geom::Segment;
using brivok_geom::Vec2;
namespace num = brivok_geom::num;

namespace {

constexpr double kPi = brivok_geom::kPi;

Vec2 left_normal(Vec2 v) { return {-v.y, v.x}; }
bool usable(Vec2 d) { return !(d.x == 0.0 && d.y == 0.0); }

// For every index j of the directions, the first usable one met going backwards (prev) and
// forwards (next) from j, cyclically; found in two linear passes so that long runs of
// coincident vertices cost nothing extra (a scan per vertex would be quadratic).
struct Neighbours {
    std::vector<std::size_t> prev;
    std::vector<std::size_t> next;
    bool any = false;

    explicit Neighbours(const std::vector<Vec2>& d) : prev(d.size()), next(d.size()) {
        const std::size_t m = d.size();
        std::size_t first = m;
        std::size_t last = m;
        for (std::size_t j = 0; j < m; ++j) {
            if (usable(d[j])) {
                if (first == m) first = j;
                last = j;
            }
        }
        any = first < m;
        if (!any) return;
        for (std::size_t j = 0; j < m; ++j) prev[j] = usable(d[j]) ? j : (j == 0 ? last : prev[j - 1]);
        for (std::size_t j = m; j-- > 0;) next[j] = usable(d[j]) ? j : (j + 1 == m ? first : next[j + 1]);
    }
    Vec2 before(const std::vector<Vec2>& d, std::size_t j) const { return any ? d[prev[j]] : Vec2(1.0, 0.0); }
    Vec2 after(const std::vector<Vec2>& d, std::size_t j) const { return any ? d[next[j]] : Vec2(1.0, 0.0); }
};

// The end miter: l turned by a, scaled to a unit component along the left normal of l.
Vec2 end_miter(Vec2 l, double a) {
    const double s = std::sin(a);
    const double c = std::cos(a);
    if (std::fabs(s) < 1e-6) return left_normal(l);
    return Vec2(c * l.x - s * l.y, s * l.x + c * l.y) / s;
}

}  // namespace

std::vector<Vec2> MLine::directions() const {
    const std::size_t n = vertices.size();
    if (n < 2) return {};
    const std::size_t count = closed ? n : n - 1;
    std::vector<Vec2> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vec2 d = vertices[(i + 1) % n].p.xy() - vertices[i].p.xy();
        const double len = std::hypot(d.x, d.y);
        out.push_back(len > 1e-9 ? d / len : Vec2(0.0, 0.0));
    }
    return out;
}

std::vector<Vec2> MLine::miters() const {
    const std::size_t n = vertices.size();
    const std::vector<Vec2> d = directions();
    if (d.empty()) return std::vector<Vec2>(n, Vec2(0.0, 1.0));
    const std::size_t m = d.size();
    const Neighbours nb(d);
    std::vector<Vec2> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!closed && i == 0) {
            out[i] = end_miter(nb.after(d, 0), def.startCaps.angle);
            continue;
        }
        if (!closed && i == n - 1) {
            out[i] = end_miter(nb.before(d, m - 1), kPi - def.endCaps.angle);
            continue;
        }
        const Vec2 u = nb.before(d, (i + m - 1) % m);
        const Vec2 w = nb.after(d, i % m);
        const Vec2 sum = left_normal(u + w);
        const double len = std::hypot(sum.x, sum.y);
        const Vec2 f = len > 1e-9 ? sum / len : Vec2(0.0, 0.0);
        if (usable(f)) {
            const double c = u.x * f.y - u.y * f.x;  // cosine of half the turn
            out[i] = f / num::max(c, 0.05);
        } else {
            out[i] = left_normal(u);  // the path turns back on itself
        }
    }
    return out;
}

std::vector<double> MLine::offsets() const {
    double ref = 0.0;
    if (justification == MLineJust::Top) {
        ref = -1e12;
        for (const auto& e : def.elements) ref = num::max(ref, e.offset);
    } else if (justification == MLineJust::Bottom) {
        ref = 1e12;
        for (const auto& e : def.elements) ref = num::min(ref, e.offset);
    }
    const double k = std::isfinite(scale) ? scale : 1.0;
    std::vector<double> out;
    out.reserve(def.elements.size());
    for (const auto& e : def.elements) out.push_back((e.offset - ref) * k);
    return out;
}

std::vector<std::pair<double, double>> pieces(std::vector<std::pair<double, double>> cuts, double len) {
    std::erase_if(cuts, [](const auto& c) { return !(c.first < c.second); });
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const auto& a, const auto& b) { return num::total_less(a.first, b.first); });
    std::vector<std::pair<double, double>> out;
    double u = 0.0;
    for (const auto& [lo, hi] : cuts) {
        if (lo > u + 1e-12) out.emplace_back(u, lo);
        u = num::max(u, hi);
    }
    if (len > u + 1e-12) out.emplace_back(u, len);
    return out;
}

MLineGeometry MLine::geometry() const {
    MLineGeometry g;
    const std::size_t n = vertices.size();
    if (n < 2) return g;
    for (const auto& v : vertices) {
        if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y)) return g;
    }
    const std::vector<Vec2> P = points();
    const std::vector<Vec2> M = miters();
    const std::vector<double> O = offsets();
    const std::size_t m = O.size();
    const std::size_t segs = closed ? n : n - 1;
    auto pt = [&](std::size_t e, std::size_t i) { return P[i] + M[i] * O[e]; };

    // Element pieces. The cuts of a vertex are sorted by element once so that each element reads
    // only its own (a scan of all cuts per element would cost elements × cuts).
    std::vector<const MLineCut*> cuts;
    std::vector<std::pair<double, double>> gaps;
    for (std::size_t j = 0; j < segs; ++j) {
        const std::size_t j1 = (j + 1) % n;
        cuts.clear();
        for (const auto& c : vertices[j].cuts) {
            if (c.element < m && std::isfinite(c.start) && std::isfinite(c.end)) cuts.push_back(&c);
        }
        std::stable_sort(cuts.begin(), cuts.end(),
                         [](const MLineCut* a, const MLineCut* b) { return a->element < b->element; });
        std::size_t next_cut = 0;
        for (std::size_t e = 0; e < m; ++e) {
            const std::size_t first_cut = next_cut;
            while (next_cut < cuts.size() && cuts[next_cut]->element == e) ++next_cut;
            const Vec2 a = pt(e, j);
            const Vec2 b = pt(e, j1);
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (len <= 1e-12) continue;
            gaps.clear();
            for (std::size_t k = first_cut; k < next_cut; ++k) {
                const MLineCut& c = *cuts[k];
                gaps.emplace_back(num::max(num::min(c.start, c.end), 0.0), num::min(num::max(c.start, c.end), len));
            }
            const Vec2 dir = (b - a) / len;
            for (const auto& [s, t] : pieces(gaps, len)) g.lines.push_back({e, a + dir * s, a + dir * t});
        }
    }
    if (m == 0) return g;

    std::vector<std::size_t> order(m);
    for (std::size_t e = 0; e < m; ++e) order[e] = e;
    std::stable_sort(order.begin(), order.end(),
                     [&O](std::size_t a, std::size_t b) { return num::total_less(O[b], O[a]); });

    auto cap = [&](std::size_t i, const MLineCaps& c, bool at_start) {
        if (c.line && m >= 2) g.extras.push_back(Segment::line(pt(order[0], i), pt(order[m - 1], i)));
        for (std::size_t k = 0; k < m / 2; ++k) {
            if (!((k == 0 && c.outerArc) || (k >= 1 && c.innerArcs))) continue;
            const Vec2 A = pt(order[k], i);
            const Vec2 B = pt(order[m - 1 - k], i);
            const double h = std::hypot(A.x - B.x, A.y - B.y) * 0.5;
            if (h <= 1e-12) continue;
            const Vec2 centre = A + (B - A) * 0.5;
            const double angle_a = brivok_geom::norm_angle(std::atan2(A.y - centre.y, A.x - centre.x));
            const double angle_b = brivok_geom::norm_angle(std::atan2(B.y - centre.y, B.x - centre.x));
            // Either way the arc is the half circle bulging away from the band.
            if (at_start) {
                g.extras.push_back(Segment::arc({centre, std::fabs(h), angle_a, angle_b}, true));
            } else {
                g.extras.push_back(Segment::arc({centre, std::fabs(h), angle_b, angle_a}, false));
            }
        }
    };
    if (!closed) {
        if (!noStartCaps) cap(0, def.startCaps, true);
        if (!noEndCaps) cap(n - 1, def.endCaps, false);
    }
    if (def.joints && m >= 2) {
        const std::size_t first = closed ? 0 : 1;
        const std::size_t stop = closed ? n : n - 1;
        for (std::size_t i = first; i < stop; ++i) {
            g.extras.push_back(Segment::line(pt(order[0], i), pt(order[m - 1], i)));
        }
    }
    if (def.fill) {
        auto ring = [&](std::size_t e) {
            std::vector<Vec2> r;
            r.reserve(n);
            for (std::size_t i = 0; i < n; ++i) r.push_back(pt(e, i));
            return r;
        };
        if (closed) {
            g.fills.push_back(ring(order[0]));
            g.fills.push_back(ring(order[m - 1]));
        } else {
            std::vector<Vec2> r = ring(order[0]);
            std::vector<Vec2> other = ring(order[m - 1]);
            r.insert(r.end(), other.rbegin(), other.rend());
            g.fills.push_back(std::move(r));
        }
    }
    return g;
}

std::vector<Segment> MLine::segments() const {
    MLineGeometry g = geometry();
    std::vector<Segment> out;
    out.reserve(g.lines.size() + g.extras.size());
    for (const auto& piece : g.lines) out.push_back(Segment::line(piece.start, piece.end));
    out.insert(out.end(), g.extras.begin(), g.extras.end());
    return out;
}

}  // namespace brivok_doc::entity::mline
