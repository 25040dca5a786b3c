// Stage one of boundary detection: the planar graph and gap closing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "geom/bounds.hpp"
#include "geom/num.hpp"
#include "geom/region.hpp"

namespace brivok_geom::region {

namespace {

constexpr std::size_t kMaxPieces = 60000;
constexpr std::size_t kMaxGrid = 512;
constexpr std::size_t kFullRegistrationCells = 4096;
constexpr std::uint64_t kPairBudget = 20000000;
constexpr std::size_t kMaxEnds = 50000;
constexpr std::uint64_t kGapScanBudget = 5000000;
// Relative rounding room of a coordinate: 64 units in the last place.
constexpr double kResolution = 0x1p-46;

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

struct NodeKey {
    std::int64_t x;
    std::int64_t y;
    friend bool operator==(const NodeKey&, const NodeKey&) = default;
};
struct NodeKeyHash {
    std::size_t operator()(const NodeKey& k) const noexcept {
        return static_cast<std::size_t>(mix(static_cast<std::uint64_t>(k.x) * 0x9e3779b97f4a7c15ULL ^
                                            static_cast<std::uint64_t>(k.y)));
    }
};

// The uniform grid over the box of all piece ends. A piece is registered in every cell of its
// own box, or on a sub-lattice of it when the box covers more than 4096 cells.
struct Grid {
    Vec2 origin;
    double cw = 1e-12, ch = 1e-12;
    std::size_t n = 1;

    std::size_t index(double v, double o, double size) const {
        const std::int64_t i = num::saturate_cast<std::int64_t>(std::floor((v - o) / size));
        return static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(n) - 1));
    }

    template <class F>
    void for_each_cell(const Piece& p, F&& f) const {
        const std::size_t c0 = index(num::min(p.a.x, p.b.x), origin.x, cw);
        const std::size_t c1 = index(num::max(p.a.x, p.b.x), origin.x, cw);
        const std::size_t r0 = index(num::min(p.a.y, p.b.y), origin.y, ch);
        const std::size_t r1 = index(num::max(p.a.y, p.b.y), origin.y, ch);
        std::size_t sx = 1, sy = 1;
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > kFullRegistrationCells) {
            sx = std::max<std::size_t>((c1 - c0) / 64, 1);
            sy = std::max<std::size_t>((r1 - r0) / 64, 1);
        }
        for (std::size_t r = r0; r <= r1; r += sy)
            for (std::size_t c = c0; c <= c1; c += sx) f(r * n + c);
    }
};

// Crossing test of two pieces; the cut parameters of a crossing go to both pieces.
struct Cut {
    std::uint32_t piece;
    double at;
};
void cut_pair(const Piece& A, const Piece& B, std::uint32_t ia, std::uint32_t ib, std::vector<Cut>& cuts) {
    const Vec2 d1 = A.b - A.a, d2 = B.b - B.a;
    const double cross = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(cross) < num::max(d1.len() * d2.len(), 1e-300) * 1e-14) return;
    const Vec2 w = B.a - A.a;
    const double s = (w.x * d2.y - w.y * d2.x) / cross;
    const double u = (w.x * d1.y - w.y * d1.x) / cross;
    if (!(s >= -1e-9 && s <= 1.0 + 1e-9 && u >= -1e-9 && u <= 1.0 + 1e-9)) return;
    const Vec2 x = A.a + d1 * s;
    const double l1 = d1.dot(d1), l2 = d2.dot(d2);
    cuts.push_back({ia, l1 <= 1e-18 ? 0.0 : num::clamp((x - A.a).dot(d1) / l1, 0.0, 1.0)});
    cuts.push_back({ib, l2 <= 1e-18 ? 0.0 : num::clamp((x - B.a).dot(d2) / l2, 0.0, 1.0)});
}

// Greedy joining of dangling ends, in order of x, each end at most once.
void close_gaps(Graph& g, double gap) {
    struct End {
        Vec2 pos;
        std::size_t node;
    };
    std::vector<End> ends;
    for (std::size_t v = 0; v < g.nodes.size() && ends.size() < kMaxEnds; ++v)
        if (g.adjacency[v].size() == 1) ends.push_back({g.nodes[v], v});
    num::stable_sort_by(ends.begin(), ends.end(), [](const End& e) { return e.pos.x; });
    std::vector<char> used(ends.size(), 0);
    std::uint64_t budget = kGapScanBudget;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (used[i]) continue;
        const End& ei = ends[i];
        const double lo = ei.pos.x - gap, hi = ei.pos.x + gap;
        std::size_t j = static_cast<std::size_t>(
            std::partition_point(ends.begin(), ends.end(), [lo](const End& e) { return e.pos.x < lo; }) - ends.begin());
        std::optional<std::size_t> best;
        double best_d = 0.0;
        const auto& adj_i = g.adjacency[ei.node];
        for (; j < ends.size() && ends[j].pos.x <= hi && budget > 0; ++j) {
            --budget;
            if (j == i || used[j]) continue;
            if (std::find(adj_i.begin(), adj_i.end(), ends[j].node) != adj_i.end()) continue;
            const double d = std::hypot(ei.pos.x - ends[j].pos.x, ei.pos.y - ends[j].pos.y);
            if (d <= gap && (!best || d < best_d)) {
                best = j;
                best_d = d;
            }
        }
        if (!best) continue;
        const std::size_t a = ei.node, b = ends[*best].node;
        // The gap edge continues the edge that reached out, so it takes that edge's source.
        const std::size_t o = g.adjacency[a].front();
        auto owner = g.edge_owners.find(edge_key(o, a));
        std::optional<std::size_t> source;
        if (owner != g.edge_owners.end()) source = owner->second;
        g.adjacency[a].push_back(b);
        g.adjacency[b].push_back(a);
        if (source) g.edge_owners[edge_key(a, b)] = *source;
        used[i] = 1;
        used[*best] = 1;
    }
}

}  // namespace

std::size_t EdgeKeyHash::operator()(const EdgeKey& k) const noexcept {
    return static_cast<std::size_t>(mix(static_cast<std::uint64_t>(k.first) * 0x9e3779b97f4a7c15ULL ^
                                        static_cast<std::uint64_t>(k.second)));
}

std::optional<Graph> build(std::span<const Piece> pieces, double t) {
    if (pieces.empty()) return std::nullopt;
    Bounds2 box;
    for (const Piece& p : pieces) {
        box.add(p.a);
        box.add(p.b);
    }
    Grid grid;
    grid.n = std::clamp<std::size_t>(
        num::saturate_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(pieces.size())))), 1, kMaxGrid);
    const double bw = box.is_empty() ? 0.0 : box.width();
    const double bh = box.is_empty() ? 0.0 : box.height();
    grid.cw = num::max(bw / static_cast<double>(grid.n), 1e-12);
    grid.ch = num::max(bh / static_cast<double>(grid.n), 1e-12);
    grid.origin = box.is_empty() ? Vec2{} : box.min;

    // Count the pairs every cell will offer before storing anything: a cell holding k pieces
    // offers k(k − 1)/2 pairs, and all of them count against the budget, tested before or not.
    // Stopping the count as soon as the budget is passed also bounds the registration work.
    const std::size_t cells = grid.n * grid.n;
    std::vector<std::uint32_t> cell_start(cells + 1, 0);
    std::uint64_t pairs = 0;
    for (const Piece& p : pieces) {
        bool over = false;
        grid.for_each_cell(p, [&](std::size_t c) {
            pairs += cell_start[c + 1]++;
            over = over || pairs > kPairBudget;
        });
        if (over) return std::nullopt;
    }
    for (std::size_t c = 0; c < cells; ++c) cell_start[c + 1] += cell_start[c];
    std::vector<std::uint32_t> cell_items(cell_start[cells]);
    {
        std::vector<std::uint32_t> fill(cell_start.begin(), cell_start.end() - 1);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            grid.for_each_cell(pieces[i], [&](std::size_t c) { cell_items[fill[c]++] = static_cast<std::uint32_t>(i); });
    }

    // Crossings. Each cell lists its pieces in ascending order, so the pairs (A, B > A) of A's
    // cells are exactly the pairs the cells offer; a stamp per piece tests each pair once.
    std::vector<Cut> cuts;
    std::vector<std::uint32_t> stamp(pieces.size(), 0);
    for (std::size_t a = 0; a < pieces.size(); ++a) {
        const auto mark = static_cast<std::uint32_t>(a + 1);
        grid.for_each_cell(pieces[a], [&](std::size_t c) {
            const std::uint32_t* first = cell_items.data() + cell_start[c];
            const std::uint32_t* last = cell_items.data() + cell_start[c + 1];
            const std::uint32_t* it = std::upper_bound(first, last, static_cast<std::uint32_t>(a));
            for (; it != last; ++it) {
                if (stamp[*it] == mark) continue;
                stamp[*it] = mark;
                cut_pair(pieces[a], pieces[*it], mark - 1, *it, cuts);
            }
        });
    }

    // Nodes: a point belongs to the node of its rounded position in units of t.
    Graph g;
    std::unordered_map<NodeKey, std::size_t, NodeKeyHash> node_of;
    node_of.reserve(pieces.size() * 2);
    g.edge_owners.reserve(pieces.size() * 2);
    auto node = [&](Vec2 p) {
        const NodeKey key{num::round_i64((p.x - grid.origin.x) / t), num::round_i64((p.y - grid.origin.y) / t)};
        auto [it, fresh] = node_of.try_emplace(key, g.nodes.size());
        if (!fresh) return it->second;
        // A point within t of a node across a key border is that node: ends that meet only to
        // the last bits (an arc's end and the line it joins) would otherwise stay apart.
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                if (dx == 0 && dy == 0) continue;
                const auto near = node_of.find(NodeKey{key.x + dx, key.y + dy});
                if (near != node_of.end() && g.nodes[near->second].dist(p) <= t) {
                    it->second = near->second;
                    return it->second;
                }
            }
        }
        g.nodes.push_back(p);
        g.adjacency.emplace_back();
        return it->second;
    };

    // The crossing cuts grouped by piece (one flat array rather than a list per piece).
    std::vector<std::uint32_t> cut_start(pieces.size() + 1, 0);
    for (const Cut& c : cuts) ++cut_start[c.piece + 1];
    for (std::size_t i = 0; i < pieces.size(); ++i) cut_start[i + 1] += cut_start[i];
    std::vector<double> cut_at(cuts.size());
    {
        std::vector<std::uint32_t> fill(cut_start.begin(), cut_start.end() - 1);
        for (const Cut& c : cuts) cut_at[fill[c.piece]++] = c.at;
    }

    // Edges between consecutive cuts of each piece; every piece is cut at 0 and 1.
    g.starts.reserve(pieces.size());
    std::vector<double> cs;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& pc = pieces[i];
        cs.assign({0.0, 1.0});
        cs.insert(cs.end(), cut_at.begin() + cut_start[i], cut_at.begin() + cut_start[i + 1]);
        // Doubles equal in the total order are the same bits, so an unstable sort gives the same
        // list (and allocates nothing).
        std::sort(cs.begin(), cs.end(), num::total_less);
        std::size_t kept = 0;
        for (std::size_t k = 0; k < cs.size(); ++k)
            if (kept == 0 || !(std::fabs(cs[k] - cs[kept - 1]) < 1e-12)) cs[kept++] = cs[k];
        cs.resize(kept);
        g.starts.emplace_back(node(pc.a), pc.source);
        const Vec2 d = pc.b - pc.a;
        auto at = [&](double c) { return Vec2(d.x * c + pc.a.x, d.y * c + pc.a.y); };
        for (std::size_t k = 0; k + 1 < cs.size(); ++k) {
            const std::size_t a = node(at(cs[k]));
            const std::size_t b = node(at(cs[k + 1]));
            if (a == b) continue;
            // Every edge made here gets an owner, so a fresh key is also a fresh edge.
            if (g.edge_owners.try_emplace(edge_key(a, b), pc.source).second) {
                g.adjacency[a].push_back(b);
                g.adjacency[b].push_back(a);
            }
        }
    }
    return g;
}

std::optional<Graph> build_gap(std::span<const std::vector<Vec2>> polylines, double tolerance, double gap) {
    // Never finer than the coordinates can hold: far from the origin a few units in the last
    // place of a coordinate can exceed a fixed tolerance.
    double reach = 0.0;
    for (const auto& pl : polylines) {
        for (const Vec2 q : pl) {
            if (std::isfinite(q.x) && std::isfinite(q.y)) reach = num::max(reach, num::max(std::fabs(q.x), std::fabs(q.y)));
        }
    }
    const double t = num::max(num::max(tolerance, 1e-12), reach * kResolution);
    std::vector<Piece> pieces;
    for (std::size_t src = 0; src < polylines.size(); ++src) {
        const auto& pl = polylines[src];
        for (std::size_t k = 0; k + 1 < pl.size(); ++k) {
            const Vec2 a = pl[k], b = pl[k + 1];
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
            if (std::isfinite(t) && std::hypot(a.x - b.x, a.y - b.y) <= t) continue;
            pieces.push_back({a, b, src});
        }
        if (pieces.size() > kMaxPieces) return std::nullopt;
    }
    if (pieces.empty()) return std::nullopt;
    auto g = build(pieces, t);
    if (!g) return std::nullopt;
    if (std::isfinite(gap) && gap > tolerance) close_gaps(*g, gap);
    return g;
}

std::vector<std::size_t> components(const Graph& g) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> comp(g.nodes.size(), kNone);
    std::vector<std::size_t> stack;
    std::size_t counter = 0;
    for (std::size_t s = 0; s < g.nodes.size(); ++s) {
        if (comp[s] != kNone) continue;
        stack.push_back(s);
        while (!stack.empty()) {
            const std::size_t v = stack.back();
            stack.pop_back();
            if (v >= comp.size() || comp[v] != kNone) continue;
            comp[v] = counter;
            for (std::size_t n : g.adjacency[v]) stack.push_back(n);
        }
        ++counter;
    }
    return comp;
}

Graph prune(const Graph& g) {
    Graph out;
    out.nodes = g.nodes;
    out.adjacency = g.adjacency;
    auto& adj = out.adjacency;
    std::vector<std::size_t> work;
    for (std::size_t v = 0; v < adj.size(); ++v)
        if (adj[v].size() == 1) work.push_back(v);
    while (!work.empty()) {
        const std::size_t v = work.back();
        work.pop_back();
        if (adj[v].size() != 1) continue;
        const std::size_t u = adj[v].front();
        adj[v].clear();
        if (u >= adj.size()) continue;
        std::erase(adj[u], v);
        if (adj[u].size() == 1) work.push_back(u);
    }
    return out;
}

std::optional<std::vector<Vec2>> points(const Graph& g, std::span<const std::size_t> loop) {
    std::vector<Vec2> out;
    out.reserve(loop.size());
    for (std::size_t v : loop) {
        if (v >= g.nodes.size()) return std::nullopt;
        out.push_back(g.nodes[v]);
    }
    return out;
}

}  // namespace brivok_geom::region
