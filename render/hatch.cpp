#include "render/hatch.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "doc/entity/entity.hpp"
#include "doc/patterns.hpp"
#include "doc/tables/name.hpp"
#include "geom/polyline.hpp"
#include "render/builder.hpp"
#include "render/context.hpp"
#include "render/fill.hpp"
#include "render/gradient.hpp"

namespace brivok_render::hatch {

namespace be = brivok_doc::entity;
using brivok_doc::PatternLine;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Whether the loop holds p by the crossing rule: edges with p strictly below exactly one end,
// crossed right of p, an odd number of times.
bool contains(const std::vector<Vec2>& loop, Vec2 p) {
    bool inside = false;
    const std::size_t n = loop.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = loop[j];
        const Vec2 b = loop[i];
        if ((p.y < a.y) == (p.y < b.y)) continue;
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x) inside = !inside;
    }
    return inside;
}

// The midpoint of the loop's first edge longer than 1e-12 with a finite midpoint.
std::optional<Vec2> probe(const std::vector<Vec2>& loop) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = loop[i];
        const Vec2 b = loop[(i + 1) % n];
        if (!(std::hypot(b.x - a.x, b.y - a.y) > 1e-12)) continue;
        const Vec2 m = (a + b) * 0.5;
        if (std::isfinite(m.x) && std::isfinite(m.y)) return m;
    }
    return std::nullopt;
}

void filter_islands(Loops& loops, std::uint8_t style) {
    const std::optional<std::size_t> kept = be::island_depth_kept(style);
    if (!kept) return;
    const std::size_t max_depth = *kept;
    std::uint64_t points = 0;
    for (const auto& l : loops) points += l.size();
    const std::uint64_t n = loops.size();
    if (n != 0 && points > kMaxIslandWork / n) return;

    std::vector<bool> keep(loops.size(), true);
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].empty()) continue;
        const std::optional<Vec2> p = probe(loops[i]);
        if (!p) continue;
        std::size_t depth = 0;
        for (std::size_t j = 0; j < loops.size(); ++j) {
            if (j != i && loops[j].size() > 2 && contains(loops[j], *p)) ++depth;
        }
        keep[i] = depth <= max_depth;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (!keep[i]) continue;
        if (out != i) loops[out] = std::move(loops[i]);
        ++out;
    }
    loops.resize(out);
}

// Ascending in the IEEE total order (−NaN first, +NaN last), as the crossings are paired.
bool total_less(double a, double b) {
    auto key = [](double v) {
        const auto bits = std::bit_cast<std::int64_t>(v);
        return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
    };
    return key(a) < key(b);
}

// A double converted to an integer with saturation; NaN gives 0.
std::int64_t saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// One field edge with the heights between which it crosses a horizontal line: it crosses the
// line at y exactly when lo <= y < hi (one end strictly above y, the other not).
struct Edge {
    Vec2 p0;
    Vec2 p1;
    double lo;
    double hi;
};

// The frame of a line family: p maps to R(-angle)(p - origin).
struct Frame {
    double c;
    double s;
    Vec2 origin;
    Vec2 map(Vec2 p) const {
        const Vec2 d = p - origin;
        return {c * d.x + s * d.y, -s * d.x + c * d.y};
    }
};

// The loops' edges in the frame that can cross some line, sorted by lo, and the box of the
// mapped finite points, in one pass over the loops without a copy of them. False when there are
// more edges than the fill takes (it too counts only edges that are not level).
bool frame_edges(const Loops& loops, const Frame& frame, std::vector<Edge>& out, Bounds2& bounds) {
    for (const auto& loop : loops) {
        const std::size_t m = loop.size();
        if (m == 0) continue;
        const Vec2 first = frame.map(loop[0]);
        Vec2 a = first;
        for (std::size_t i = 0; i < m; ++i) {
            bounds.add(a);
            const Vec2 b = i + 1 < m ? frame.map(loop[i + 1]) : first;
            double lo = 0;
            double hi = 0;
            if (std::isnan(a.y) && std::isnan(b.y)) {
                a = b;
                continue;
            }
            if (std::isnan(a.y) || std::isnan(b.y)) {
                // An end that is NaN is never above a line: the edge crosses wherever the other is.
                lo = -kInf;
                hi = std::isnan(a.y) ? b.y : a.y;
            } else {
                lo = std::min(a.y, b.y);
                hi = std::max(a.y, b.y);
            }
            if (lo < hi) {
                out.push_back({a, b, lo, hi});
                if (out.size() > kMaxEdges) return false;
            }
            a = b;
        }
    }
    std::sort(out.begin(), out.end(), [](const Edge& x, const Edge& y) { return x.lo < y.lo; });
    return true;
}

struct Cut {
    Vec2 origin;
    Vec2 u;  // unit along the lines
    Vec2 v;  // unit across them
    Vec2 at(double x, double y) const { return origin + u * x + v * y; }
};

}  // namespace

Loops fill_loops(const be::Hatch& h, double tol) {
    Loops loops;
    loops.reserve(h.loops.size());
    for (const be::HatchLoop& l : h.loops) {
        brivok_geom::Polyline pl;
        pl.vertices = l.vertices;
        pl.closed = true;
        loops.push_back(pl.tessellate(tol));
    }
    filter_islands(loops, h.style);
    return loops;
}

Field family(const Loops& loops, double angle, Vec2 origin) {
    const Frame frame{std::cos(angle), std::sin(angle), origin};
    Field f;
    f.loops.reserve(loops.size());
    for (const auto& loop : loops) {
        std::vector<Vec2>& out = f.loops.emplace_back();
        out.reserve(loop.size());
        for (const Vec2 p : loop) {
            out.push_back(frame.map(p));
            f.bounds.add(out.back());
        }
    }
    return f;
}

void pattern_lines(const Loops& loops, const be::Hatch& h, const PatternLine& line, double s, Pieces& out) {
    if (out.full) return;
    const double theta = line.angle * brivok_geom::kPi / 180.0 + h.angle;
    const double d = s * line.delta.y;
    if (!std::isfinite(d) || std::fabs(d) < 1e-9) {
        // A family with spacing, at a scale that brings its lines closer than can be drawn.
        if (line.delta.y != 0) out.dense = true;
        return;
    }
    const double spacing = std::fabs(d);

    std::vector<double> dashes;
    dashes.reserve(line.dashes.size());
    double period = 0;
    for (const double e : line.dashes) {
        dashes.push_back(e * s);
        period += std::fabs(e * s);
    }
    const bool dashed = !dashes.empty() && period >= 1e-12;

    // The line origin turns with the hatch angle only; the lines themselves run along theta.
    const double ca = std::cos(h.angle);
    const double sa = std::sin(h.angle);
    const Vec2 lo(line.origin.x * ca - line.origin.y * sa, line.origin.x * sa + line.origin.y * ca);
    Cut cut;
    cut.origin = h.origin + lo * s;
    cut.u = Vec2(std::cos(theta), std::sin(theta));
    cut.v = Vec2(-cut.u.y, cut.u.x);

    // The field (family) taken straight into its edges: the same frame, no copy of the loops.
    std::vector<Edge> edges;
    Bounds2 bounds;
    if (!frame_edges(loops, Frame{cut.u.x, cut.u.y, cut.origin}, edges, bounds)) return;
    if (bounds.is_empty()) return;
    const std::int64_t k0 = saturate(std::floor(bounds.min.y / spacing));
    const std::int64_t k1 = saturate(std::ceil(bounds.max.y / spacing));
    if (k1 < k0) return;
    if (static_cast<std::uint64_t>(k1) - static_cast<std::uint64_t>(k0) > kMaxLineSteps) {
        out.dense = true;
        return;
    }
    const double stagger = s * line.delta.x;

    std::vector<std::uint32_t> active;
    std::vector<double> xs;
    std::size_t next = 0;
    auto add = [&](Piece p) {
        out.items.push_back(p);
        if (out.items.size() >= kMaxPieces) out.full = true;
    };
    const std::uint64_t lines = static_cast<std::uint64_t>(k1) - static_cast<std::uint64_t>(k0);
    for (std::uint64_t step = 0; step <= lines && !out.full; ++step) {
        const std::int64_t k = k0 + static_cast<std::int64_t>(step);
        const double y = static_cast<double>(k) * spacing;
        while (next < edges.size() && edges[next].lo <= y) active.push_back(static_cast<std::uint32_t>(next++));
        xs.clear();
        for (std::size_t i = 0; i < active.size();) {
            const Edge& e = edges[active[i]];
            if (!(y < e.hi)) {
                active[i] = active.back();
                active.pop_back();
                continue;
            }
            xs.push_back(e.p0.x + (y - e.p0.y) * (e.p1.x - e.p0.x) / (e.p1.y - e.p0.y));
            ++i;
        }
        out.crossings += xs.size();
        if (out.crossings > kMaxCrossings) {
            out.full = true;
            break;
        }
        std::sort(xs.begin(), xs.end(), [](double a, double b) { return total_less(a, b); });

        const double shift = static_cast<double>(k) * stagger;
        for (std::size_t i = 0; i + 1 < xs.size() && !out.full; i += 2) {
            const double w = xs[i];
            const double v = xs[i + 1];
            if (!dashed) {
                add({cut.at(w, y), cut.at(v, y), false});
                continue;
            }
            double u = std::floor((w - shift) / period) * period + shift;
            if (!(u < v)) continue;
            std::size_t el = 0;
            for (std::size_t step = 0; step < kMaxDashSteps && u < v && !out.full; ++step) {
                const double e = dashes[el];
                if (e > 0) {
                    const double from = std::max(u, w);
                    const double to = std::min(u + e, v);
                    if (from < to) add({cut.at(from, y), cut.at(to, y), false});
                } else if (e == 0 && w <= u && u <= v) {
                    const Vec2 p = cut.at(u, y);
                    add({p, p, true});
                }
                u += std::fabs(e);
                el = el + 1 == dashes.size() ? 0 : el + 1;
            }
        }
    }
}

std::vector<PatternLine> families(const be::Hatch& h) {
    if (!h.patternLines.empty()) {
        const std::size_t n = std::min(h.patternLines.size(), kMaxOwnLines);
        return {h.patternLines.begin(), h.patternLines.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    if (std::optional<brivok_doc::library::HatchPattern> p = brivok_doc::library::pattern(h.pattern)) {
        return std::move(p->lines);
    }
    if (std::optional<brivok_doc::library::HatchPattern> p = brivok_doc::library::pattern("ANSI31")) {
        return std::move(p->lines);
    }
    return {};
}

void draw(Builder& b, const Ctx& ctx, const be::Entity& e, const be::Hatch& h, Ink ink, float width, double tol) {
    const bool fill_on = b.options().fill;
    const bool is_fill = h.solid || brivok_doc::tables::same_name(h.pattern, "SOLID") || h.gradient.has_value();
    if (is_fill && !fill_on) return;

    const Color layer = ctx.layer_color(ctx.effective_layer(e.common.layer)).value_or(Color::index(7));
    auto ink_of = [&](Color c) { return brivok_render::ink(c, layer, ctx.block_color); };

    const Loops loops = fill_loops(h, tol);
    if (is_fill) {
        const std::vector<Vec2> tris = fill::triangulate_evenodd(loops);
        if (h.gradient) {
            gradient::shade(b, ctx, tris, ink_of(h.gradient->color1), ink_of(h.gradient->color2), *h.gradient);
        } else {
            b.tris(ctx, ink, tris);
        }
        return;
    }

    if (h.background && fill_on) b.tris(ctx, ink_of(*h.background), fill::triangulate_evenodd(loops));

    const bool scale_usable = std::isfinite(h.scale) && h.scale > 1e-9;
    if (!scale_usable) b.list().hatch_rescaled = true;
    const double s = scale_usable ? h.scale : 1.0;
    Pieces pieces;
    for (const PatternLine& line : families(h)) {
        pattern_lines(loops, h, line, s, pieces);
        if (pieces.full) break;
    }
    // What the caps left out is said with the picture.
    if (pieces.full || pieces.dense) b.list().hatch_cut = true;
    for (const Piece& p : pieces.items) {
        if (p.dot) {
            b.point(ctx, ink, p.a);
        } else {
            const Vec2 pts[2] = {p.a, p.b};
            b.polyline(ctx, ink, width, pts);
        }
    }
}

}  // namespace brivok_render::hatch
