#include "render/pen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "render/internal/finite.hpp"

namespace brivok_render::pen {

using brivok_geom::kPi;
using brivok_geom::Vec2;

namespace {

using brivok_render::internal::finite;

// The unit vector, or zero when the vector is 1e-9 long or shorter.
Vec2 unit(Vec2 v) {
    const double l = v.len();
    return l > 1e-9 ? v / l : Vec2();
}

Vec2 left_normal(Vec2 v) { return {-v.y, v.x}; }

// One triangle, counter-clockwise; left out when its area is not finite or vanishes.
void emit(std::vector<Vec2>& out, Vec2 a, Vec2 b, Vec2 c) {
    const double cr = (b - a).cross(c - a);
    if (!std::isfinite(cr) || std::fabs(cr) <= 1e-300) return;
    out.push_back(a);
    if (cr > 0.0) {
        out.push_back(b);
        out.push_back(c);
    } else {
        out.push_back(c);
        out.push_back(b);
    }
}

// A fan of n = ceil(|sweep| / π × 12) steps (1 to 24) from angle a0 over sweep.
void fan(std::vector<Vec2>& out, Vec2 centre, double radius, double a0, double sweep) {
    const double steps = std::ceil(std::fabs(sweep) / kPi * 12.0);
    const int n = std::isfinite(steps) ? static_cast<int>(std::clamp(steps, 1.0, 24.0)) : 1;
    Vec2 prev = centre + Vec2(std::cos(a0), std::sin(a0)) * radius;
    for (int i = 1; i <= n; ++i) {
        const double a = a0 + i * sweep / n;
        const Vec2 p = centre + Vec2(std::cos(a), std::sin(a)) * radius;
        emit(out, centre, prev, p);
        prev = p;
    }
}

void join(std::vector<Vec2>& out, Vec2 p, Vec2 v, Vec2 q, double hw, std::uint8_t style) {
    const Vec2 u1 = unit(v - p);
    const Vec2 u2 = unit(q - v);
    const double cr = u1.cross(u2);
    if (std::fabs(cr) <= 1e-12 && u1.dot(u2) > 0.0) return;  // straight on
    // The join fills the wedge on the outer side of the turn.
    const double s = cr > 0.0 ? -hw : hw;
    const Vec2 j = left_normal(u1) * s;
    const Vec2 k = left_normal(u2) * s;
    const Vec2 o = v + j;
    const Vec2 n = v + k;
    const Vec2 lb = unit(j + k);
    const double c = j.dot(lb) / hw;  // cosine of half the turn
    const double m = c > 1e-9 ? 1.0 / c : std::numeric_limits<double>::infinity();
    switch (style) {
        case kJoinMiter:
            if (m <= 10.0) {
                const Vec2 tip = v + lb * (hw * m);
                emit(out, v, o, tip);
                emit(out, v, tip, n);
            } else {
                emit(out, v, o, n);
            }
            break;
        case kJoinBevel: emit(out, v, o, n); break;
        case kJoinDiamond:
            emit(out, v, o, n);
            emit(out, o, n, v + lb * hw);
            break;
        default: round_fan(out, v, hw, j, k); break;  // object and round
    }
}

// One stripe family of a fill pattern: stripe i covers i·period ≤ normal·x ≤ i·period + thickness;
// a crossed family cuts each stripe again along cross_normal into cells.
struct StripeFamily {
    bool crossed = false;
    Vec2 cross_normal;
    Vec2 normal;
    double period = 0.0;
    double thickness = 0.0;
    bool checker = false;
};

std::vector<StripeFamily> families(std::uint8_t fill, double s) {
    const double h = std::sqrt(0.5);
    const auto plain = [](Vec2 n, double period, double thickness) {
        return StripeFamily{false, Vec2(), n, period, thickness, false};
    };
    switch (fill) {
        case kFillCheckerboard: return {{true, {0.0, 1.0}, {1.0, 0.0}, s / 2.0, s / 2.0, true}};
        case kFillCrosshatch: return {plain({0.0, 1.0}, s, s / 5.0), plain({1.0, 0.0}, s, s / 5.0)};
        case kFillDiamonds: return {{true, {h, -h}, {h, h}, 0.7 * s, 0.35 * s, false}};
        case kFillHorizontalBars: return {plain({0.0, 1.0}, s, s / 3.0)};
        case kFillSlantLeft: return {plain({h, h}, s, s / 3.0)};
        case kFillSlantRight: return {plain({h, -h}, s, s / 3.0)};
        case kFillSquareDots: return {{true, {0.0, 1.0}, {1.0, 0.0}, s / 2.0, s / 5.0, false}};
        case kFillVerticalBars: return {plain({1.0, 0.0}, s, s / 3.0)};
        default: return {};
    }
}

// Keeps the part of the polygon where sign·(normal·x − bound) ≥ 0 (inclusive half-plane clip).
void clip_half(const std::vector<Vec2>& in, std::vector<Vec2>& out, Vec2 normal, double bound, double sign) {
    out.clear();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 u = in[i];
        const Vec2 v = in[(i + 1) % n];
        const double fu = sign * (normal.dot(u) - bound);
        const double fv = sign * (normal.dot(v) - bound);
        if (fu >= 0.0) out.push_back(u);
        if ((fu >= 0.0) != (fv >= 0.0)) out.push_back(u + (v - u) * (fu / (fu - fv)));
    }
}

// The part of the polygon within lo ≤ normal·x ≤ lo + thickness.
void clip_band(const std::vector<Vec2>& in, std::vector<Vec2>& out, std::vector<Vec2>& tmp, Vec2 normal, double lo,
               double thickness) {
    clip_half(in, tmp, normal, lo, 1.0);
    clip_half(tmp, out, normal, lo + thickness, -1.0);
}

void emit_fan(std::vector<Vec2>& out, const std::vector<Vec2>& poly) {
    if (poly.size() < 3) return;
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) emit(out, poly[0], poly[i], poly[i + 1]);
}

// Whether the primitive's new triangles fit beside the pools: 32-bit indices and the budget.
bool fits(const DisplayList& list, std::size_t n) {
    constexpr std::uint64_t kIndexLimit = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t have = list.triangles.size();
    const std::uint64_t total = std::uint64_t{list.vertices.size()} + have;
    return have <= kIndexLimit && n <= kIndexLimit && have + n <= kIndexLimit && total + n <= list.budget.vertices;
}

}  // namespace

void round_fan(std::vector<Vec2>& out, Vec2 centre, double radius, Vec2 from, Vec2 to) {
    const double a0 = std::atan2(from.y, from.x);
    double sweep = std::atan2(to.y, to.x) - a0;
    while (sweep > kPi) sweep -= 2.0 * kPi;
    while (sweep < -kPi) sweep += 2.0 * kPi;
    fan(out, centre, radius, a0, sweep);
}

void cap(std::vector<Vec2>& out, Vec2 point, Vec2 direction, double half_width, std::uint8_t end) {
    const Vec2 nrm = left_normal(direction);
    const Vec2 lc = point + nrm * half_width;
    const Vec2 rc = point - nrm * half_width;
    const Vec2 f = direction * half_width;
    switch (end) {
        case kEndButt: break;
        case kEndSquare:
            emit(out, lc, rc, rc + f);
            emit(out, lc, rc + f, lc + f);
            break;
        case kEndDiamond: emit(out, lc, rc, point + f); break;
        default:
            // Object and round: the outward half-disc, clockwise from the left normal through the
            // direction. Fixed at −π: the shorter-way rule of round_fan cannot tell the sides of
            // a half turn apart.
            fan(out, point, half_width, std::atan2(nrm.y, nrm.x), -kPi);
            break;
    }
}

std::vector<Vec2> stroke(std::span<const Vec2> points, double half_width, std::uint8_t end, std::uint8_t join_style) {
    std::vector<Vec2> out;
    if (!(half_width > 0.0) || !std::isfinite(half_width) || points.empty()) return out;
    const double near = half_width * 1e-9;
    std::vector<Vec2> p;
    p.reserve(points.size());
    for (Vec2 v : points) {
        if (!finite(v)) continue;
        if (!p.empty() && p.back().dist(v) <= near) continue;
        p.push_back(v);
    }
    if (p.empty()) return out;
    if (p.size() == 1) {
        cap(out, p[0], {1.0, 0.0}, half_width, end);
        cap(out, p[0], {-1.0, 0.0}, half_width, end);
        return out;
    }
    bool closed = false;
    if (p.size() >= 3 && p.front().dist(p.back()) <= near) {
        p.pop_back();
        closed = true;
    }
    const std::size_t n = p.size();
    out.reserve(n * 6 + (closed ? n : n - 2) * 9 + 72);

    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Vec2 c = p[i];
        const Vec2 d = p[(i + 1) % n];
        const double l = (d - c).len();
        const Vec2 nrm = l > 1e-9 ? left_normal(d - c) / l : Vec2();
        const Vec2 e = nrm * half_width;
        emit(out, c + e, c - e, d - e);
        emit(out, c + e, d - e, d + e);
    }
    if (closed) {
        for (std::size_t i = 0; i < n; ++i) join(out, p[(i + n - 1) % n], p[i], p[(i + 1) % n], half_width, join_style);
    } else {
        for (std::size_t i = 1; i + 1 < n; ++i) join(out, p[i - 1], p[i], p[i + 1], half_width, join_style);
        cap(out, p[0], unit(p[0] - p[1]), half_width, end);
        cap(out, p[n - 1], unit(p[n - 1] - p[n - 2]), half_width, end);
    }
    return out;
}

std::optional<std::vector<Vec2>> pattern(std::span<const Vec2> triangles, std::uint8_t fill, double unit_mm,
                                         std::uint64_t& budget) {
    if (!(unit_mm > 0.0) || !std::isfinite(unit_mm)) return std::nullopt;
    const std::vector<StripeFamily> fams = families(fill, unit_mm);
    std::vector<Vec2> out;
    if (fams.empty() || triangles.size() < 3) return out;

    std::vector<Vec2> tri(3), stripe, cell, tmp;
    for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        const Vec2 a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (!finite(a) || !finite(b) || !finite(c)) continue;
        const bool ccw = (b - a).cross(c - a) >= 0.0;
        tri = {a, ccw ? b : c, ccw ? c : b};
        for (const StripeFamily& f : fams) {
            const auto range = [&](Vec2 n) {
                const double d0 = n.dot(tri[0]), d1 = n.dot(tri[1]), d2 = n.dot(tri[2]);
                const double lo = std::floor(std::min({d0, d1, d2}) / f.period) - 1.0;
                const double hi = std::floor(std::max({d0, d1, d2}) / f.period);
                return std::pair<double, double>(lo, hi);
            };
            const auto [lo, hi] = range(f.normal);
            const auto [klo, khi] = f.crossed ? range(f.cross_normal) : std::pair<double, double>(0.0, 0.0);
            if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(klo) || !std::isfinite(khi)) return std::nullopt;
            const double cells = (khi - klo + 1.0) * (hi - lo + 1.0);
            if (!std::isfinite(cells) || cells > static_cast<double>(budget)) return std::nullopt;
            budget -= static_cast<std::uint64_t>(cells);

            // Counted loops: far from the origin, adding 1 to a stripe number may not change it.
            const auto stripes = static_cast<std::uint64_t>(hi - lo + 1.0);
            const auto columns = static_cast<std::uint64_t>(khi - klo + 1.0);
            for (std::uint64_t si = 0; si < stripes; ++si) {
                const double i = lo + static_cast<double>(si);
                clip_band(tri, stripe, tmp, f.normal, i * f.period, f.thickness);
                if (stripe.size() < 3) continue;
                if (!f.crossed) {
                    emit_fan(out, stripe);
                    continue;
                }
                for (std::uint64_t ki = 0; ki < columns; ++ki) {
                    const double k = klo + static_cast<double>(ki);
                    // Parity of the absolute stripe and cell numbers, so cells line up across
                    // neighbouring triangles and primitives.
                    if (f.checker && std::fmod(std::fabs(i + k), 2.0) == 1.0) continue;
                    clip_band(stripe, cell, tmp, f.cross_normal, k * f.period, f.thickness);
                    emit_fan(out, cell);
                }
            }
        }
    }
    return out;
}

void apply(DisplayList& list, double mm_per_unit) {
    const std::vector<Pen> pens = std::exchange(list.pens, {});
    if (!(mm_per_unit > 0.0) || !std::isfinite(mm_per_unit)) return;
    std::uint64_t budget = kCellBudget;
    const std::size_t n = std::min(list.prims.size(), pens.size());
    std::vector<bool> patterned;  // fills replaced by a pattern; their glyphs are text no more
    for (std::size_t i = 0; i < n; ++i) {
        DPrim& p = list.prims[i];
        const Pen& pen = pens[i];
        std::optional<std::vector<Vec2>> made;
        if (p.kind == PrimKind::Polyline) {
            if ((pen.end != 0 || pen.join != 0) && static_cast<double>(p.width) > kThinMm) {
                made = stroke(list.vertices_of(p), static_cast<double>(p.width) * 0.5 / mm_per_unit, pen.end, pen.join);
            }
        } else if (p.kind == PrimKind::Triangles && pen.fill >= kFillCheckerboard) {
            made = pattern(list.vertices_of(p), pen.fill, 1.0 / mm_per_unit, budget);
        }
        if (!made || !fits(list, made->size())) continue;
        if (p.kind == PrimKind::Triangles) {
            patterned.resize(n);
            patterned[i] = true;
        }
        p.kind = PrimKind::Triangles;
        p.first = static_cast<std::uint32_t>(list.triangles.size());
        p.count = static_cast<std::uint32_t>(made->size());
        p.width = 0.0f;
        list.triangles.insert(list.triangles.end(), made->begin(), made->end());
    }
    // A writer drawing such a glyph as text would show it solid where the list shows the pattern.
    if (patterned.empty()) return;
    for (PlotText& t : list.texts) {
        if (t.prim < patterned.size() && patterned[t.prim]) t.prim = PlotText::kClipped;
    }
}

}  // namespace brivok_render::pen
