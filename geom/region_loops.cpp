// Stage two of boundary detection: face walks, the loop around a point, islands and outlines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>

#include "geom/bounds.hpp"
#include "geom/curve.hpp"
#include "geom/num.hpp"
#include "geom/region.hpp"

namespace brivok_geom::region {

namespace {

// Caps the islands collected for one boundary; islands_in stops looking at further components once
// it is reached.
constexpr std::size_t kMaxIslands = 4096;
// Means "no node" or "no edge chosen". It doubles as an index that can never be valid, so it has
// to be tested before it is used as a subscript.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

double direction(Vec2 a, Vec2 b) { return norm_angle(std::atan2(b.y - a.y, b.x - a.x)); }

// Sticks at the largest value instead of wrapping, because a step allowance that wrapped round to
// a small number would cut walks short.
std::size_t sat_add(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

// Half the sum of cross(q[k] − q[0], q[k+1] − q[0]) for k = 1 … m − 2.
double signed_area(std::span<const Vec2> q) {
    // Working relative to q[0] keeps the products small for shapes far from the origin. The sign
    // gives the winding: the square (0,0) (1,0) (1,1) (0,1) adds 1 + 1, halved to +1, and the same
    // corners in reverse give −1.
    if (q.size() < 3) return 0.0;
    double sum = 0.0;
    for (std::size_t k = 1; k + 1 < q.size(); ++k) sum += (q[k] - q[0]).cross(q[k + 1] - q[0]);
    return sum * 0.5;
}

bool even_odd_inside(std::span<const Vec2> q, Vec2 p) {
    bool inside = false;
    const std::size_t m = q.size();
    for (std::size_t k = 0; k < m; ++k) {
        const Vec2 a = q[k];
        const Vec2 b = q[k == 0 ? m - 1 : k - 1];
        // The comparison of y is strict on one end only, so a vertex exactly at p.y counts as
        // below and is not counted twice where two edges meet. A horizontal edge never passes it,
        // which also keeps b.y - a.y from being zero in the division.
        if ((a.y > p.y) != (b.y > p.y) && (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x > p.x) inside = !inside;
    }
    return inside;
}

bool box_inside(const Bounds2& inner, const Bounds2& outer) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

// The face walk. `on_edge(node, index)` sees every directed edge taken after the first (the
// edge from `node` to its neighbour number `index`) and may stop the walk by returning false.
template <class OnEdge>
std::optional<std::vector<std::size_t>> walk(const Graph& g, std::size_t from, std::size_t to, std::size_t limit,
                                             OnEdge&& on_edge) {
    // At each node the walk takes the neighbour reached by the smallest clockwise rotation from
    // the edge it came in on, which keeps the face on its left. Arriving at (1,0) from (0,0), the
    // way back points at π; a neighbour at (1,1) has a turn of π/2 and one at (2,0) a turn of π,
    // so (1,1) wins. Bounded faces therefore come out counter-clockwise with positive area, and
    // the outside of a component comes out clockwise.
    const std::size_t n = g.nodes.size();
    std::vector<std::size_t> loop{from};
    std::size_t prev = from, cur = to, steps = 0;
    for (;;) {
        loop.push_back(cur);
        if (cur >= n || prev >= n) return std::nullopt;
        const double back = direction(g.nodes[cur], g.nodes[prev]);
        ++steps;
        const auto& adj = g.adjacency[cur];
        // Going back the way we came is allowed only where it is the sole way on. Without this
        // exception a walk would fail at the tip of every open branch.
        const bool dead_end = adj.size() == 1 && adj.front() == prev;
        std::size_t chosen = kNone, chosen_index = 0;
        double best = 0.0;
        for (std::size_t k = 0; k < adj.size(); ++k) {
            const std::size_t nb = adj[k];
            if (nb == prev && !dead_end) continue;
            if (nb >= n) return std::nullopt;
            double turn = norm_angle(back - direction(g.nodes[cur], g.nodes[nb]));
            // A neighbour in the very direction we came from comes last.
            if (turn < 1e-12) turn = kTau;
            // The comparison is strict, so of two neighbours in the same direction the one listed
            // first is kept.
            if (chosen == kNone || turn < best) {
                chosen = nb;
                chosen_index = k;
                best = turn;
            }
        }
        // Reached when the node has no neighbours, or lists prev more than once and nothing else.
        if (chosen == kNone) return std::nullopt;
        // The walk is closed only when it is about to repeat its first directed edge. Being back
        // at the first node is not enough, since a face can pass through one node several times.
        // The pop removes the second copy of from, so the loop is returned without a repeated end.
        if (cur == from && chosen == to) {
            loop.pop_back();
            return loop;
        }
        // Called before the step is taken, and not for the closing edge, so a caller that records
        // edges has to add the first one itself.
        if (!on_edge(cur, chosen_index)) return std::nullopt;
        prev = cur;
        cur = chosen;
        // Tested after the closing check, so a face of exactly limit directed edges still
        // succeeds.
        if (steps >= limit) return std::nullopt;
    }
}

// Accepted as the face around p: more than two nodes, positive area, p inside by even-odd.
std::optional<std::vector<Vec2>> enclosing(const Graph& g, const std::vector<std::size_t>& loop, Vec2 p) {
    if (loop.size() <= 2) return std::nullopt;
    auto pts = points(g, loop);
    if (!pts) return std::nullopt;
    const double area = signed_area(*pts);
    // Written as a negated comparison so that a NaN area is rejected along with zero and negative
    // ones. A negative area means the walk went round the outside of a component.
    if (!(area > 0.0) || !even_odd_inside(*pts, p)) return std::nullopt;
    return pts;
}

}  // namespace

std::optional<std::vector<std::size_t>> trace(const Graph& g, std::size_t from, std::size_t to, std::size_t limit) {
    return walk(g, from, to, limit, [](std::size_t, std::size_t) { return true; });
}

// Casts a ray from p towards growing x and tries the edges it crosses, nearest first. Each is
// walked in the direction that has p on its left, and the first face that passes enclosing is
// returned as node numbers. Edges of an island lying between p and the real boundary yield
// clockwise walks, which are rejected, and the search moves on to the next crossing.
std::optional<std::vector<std::size_t>> outer_face(const Graph& g, Vec2 p) {
    const std::size_t n = g.nodes.size();
    // The walks index adjacency by node number without a check of their own, so both arrays must
    // have the same length.
    if (g.adjacency.size() != n) return std::nullopt;
    // Directed edge (v, k): from v to its k-th neighbour; numbered through per-node offsets.
    std::vector<std::size_t> offset(n + 1, 0);
    // With degrees 2, 3 and 2 the offsets are 0, 2, 5, 7, so edge (1, 2) is number 2 + 2 = 4 and
    // offset[n] is the count of directed edges.
    for (std::size_t v = 0; v < n; ++v) offset[v + 1] = offset[v] + g.adjacency[v].size();

    struct Crossing {
        double x;
        std::size_t i, ki;  // edge from i to its ki-th neighbour j, i < j
    };
    std::vector<Crossing> crossings;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = g.nodes[i];
        for (std::size_t k = 0; k < g.adjacency[i].size(); ++k) {
            const std::size_t j = g.adjacency[i][k];
            // Takes each undirected edge once, from its lower-numbered end, and skips an edge from
            // a node to itself.
            if (j <= i || j >= n) continue;
            const Vec2 b = g.nodes[j];
            if ((a.y > p.y) == (b.y > p.y)) continue;
            const double x = (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
            if (x > p.x) crossings.push_back({x, i, k});
        }
    }
    num::stable_sort_by(crossings.begin(), crossings.end(), [](const Crossing& c) { return c.x; });

    const std::size_t limit = std::max<std::size_t>(2 * n, 16);
    // Each closed walk is one face, and every directed edge belongs to one face only: a walk is
    // never started on an edge of a face already rejected, so all successful walks together take
    // at most one step per directed edge. Walks that fail share the allowance of 64 full walks.
    std::vector<char> walked(offset[n], 0);
    std::size_t budget = sat_add(offset[n], 64 * limit);
    std::vector<std::size_t> taken;
    for (const Crossing& c : crossings) {
        const std::size_t i = c.i, j = g.adjacency[i][c.ki];
        const Vec2 a = g.nodes[i], b = g.nodes[j];
        std::size_t from = i, to = j, start_edge = offset[i] + c.ki;
        // A positive cross product puts p to the left of i → j. For a = (1,0), b = (1,1) and p =
        // (0,0.5) it is 1, so the edge is walked as it stands; otherwise it is walked from j to i.
        if (!((b - a).cross(p - a) > 0.0)) {
            from = j;
            to = i;
            const auto& back = g.adjacency[j];
            // Relies on adjacency being symmetric: i has to be among the neighbours of j, or the
            // number found would belong to another node's edge.
            start_edge = offset[j] + static_cast<std::size_t>(std::find(back.begin(), back.end(), i) - back.begin());
        }
        if (walked[start_edge]) continue;
        // Must come before the walk: the callback decrements budget first and tests it afterwards,
        // so starting from zero would wrap it to a huge value.
        if (budget == 0) return std::nullopt;
        taken.assign(1, start_edge);
        auto loop = walk(g, from, to, limit, [&](std::size_t v, std::size_t k) {
            taken.push_back(offset[v] + k);
            return --budget > 0;
        });
        if (!loop) {
            // A walk that failed has not shown which face its edges belong to, so only the
            // starting edge is ruled out.
            walked[start_edge] = 1;
            continue;
        }
        if (enclosing(g, *loop, p)) return loop;
        // This walk did close, so every edge on it would lead to the same rejected face again.
        for (std::size_t e : taken) walked[e] = 1;
    }
    return std::nullopt;
}

// Traces the outer contour of the component holding start and returns it counter-clockwise. The
// callers pass the leftmost node, the lowest one on a tie, since that node is sure to lie on the
// contour.
std::optional<std::vector<Vec2>> outside(const Graph& g, std::size_t start, std::size_t limit) {
    if (start >= g.nodes.size() || start >= g.adjacency.size() || g.adjacency[start].empty()) return std::nullopt;
    std::size_t first = kNone;
    double best = 0.0;
    for (std::size_t nb : g.adjacency[start]) {
        if (nb >= g.nodes.size()) continue;
        double a = direction(g.nodes[start], g.nodes[nb]);
        // Brings angles above π down to negative ones so that they compare as steepness. Seen from
        // the leftmost node the neighbours then lie between −π/2 and π/2, and the largest angle is
        // the topmost edge. Starting along it keeps the unbounded side on the left of the walk.
        if (a > kPi) a -= kTau;
        if (first == kNone || !num::total_less(a, best)) {
            first = nb;
            best = a;
        }
    }
    if (first == kNone) return std::nullopt;
    auto loop = trace(g, start, first, limit);
    if (!loop) return std::nullopt;
    auto pts = points(g, *loop);
    if (!pts) return std::nullopt;
    // The walk goes round the outside clockwise; reversing it gives the positive area that the
    // callers test for.
    std::reverse(pts->begin(), pts->end());
    return pts;
}

namespace {

// The island search over a graph whose components and pruned form are known already.
std::vector<Island> islands_in(const Graph& g, const std::vector<std::size_t>& comp, const Graph& pruned,
                               std::span<const std::size_t> loop, Vec2 p) {
    std::vector<Island> out;
    std::size_t ncomp = 0;
    for (std::size_t c : comp) ncomp = std::max(ncomp, c + 1);
    std::vector<char> is_outer(ncomp, 0);
    // A component that shares a node with the loop is part of the boundary itself and cannot be an
    // island.
    for (std::size_t v : loop)
        if (v < comp.size()) is_outer[comp[v]] = 1;
    auto outer = points(g, loop);
    if (!outer) return out;
    const Bounds2 box = Bounds2::from_points(*outer);

    std::vector<std::size_t> start(ncomp, kNone);
    std::vector<std::size_t> degree_sum(ncomp, 0);
    // Finds the leftmost, then lowest, node of each component for outside. The numbers in comp
    // come from the full graph but are used with pruned, so both graphs must number their nodes
    // alike. Nodes without edges after pruning are skipped, and a component with no others keeps
    // kNone and yields no island.
    for (std::size_t v = 0; v < g.nodes.size(); ++v) {
        const std::size_t deg = pruned.adjacency[v].size();
        const std::size_t c = comp[v];
        if (deg == 0 || is_outer[c]) continue;
        // The degree sum is the component's number of directed edges, which no walk round one of
        // its faces can exceed, so it serves as the step limit below.
        degree_sum[c] = sat_add(degree_sum[c], deg);
        const std::size_t s = start[c];
        if (s == kNone || g.nodes[v].x < g.nodes[s].x || (g.nodes[v].x == g.nodes[s].x && g.nodes[v].y < g.nodes[s].y))
            start[c] = v;
    }
    std::vector<std::vector<std::size_t>> sources(ncomp);
    for (const auto& [node, source] : g.starts)
        if (node < comp.size() && start[comp[node]] != kNone) sources[comp[node]].push_back(source);

    // Candidates in order of component number.
    for (std::size_t c = 0; c < ncomp && out.size() < kMaxIslands; ++c) {
        const std::size_t s = start[c];
        if (s == kNone) continue;
        const Vec2 sp = g.nodes[s];
        // A cheap test before the even-odd pass over the whole outer loop. In this form it also
        // turns away NaN coordinates.
        if (!(sp.x >= box.min.x && sp.x <= box.max.x && sp.y >= box.min.y && sp.y <= box.max.y)) continue;
        // The start node alone stands for its component here; the box test further down then
        // checks the extent of the whole contour.
        if (outer->size() < 3 || !even_odd_inside(*outer, sp)) continue;
        auto poly = outside(pruned, s, sat_add(degree_sum[c], 4));
        if (!poly || poly->size() < 3) continue;
        const double area = signed_area(*poly);
        if (!std::isfinite(area) || !(area > 0.0)) continue;
        const Bounds2 pb = Bounds2::from_points(*poly);
        // A contour that has p inside surrounds the point instead of being a hole beside it, so it
        // is left out.
        if (pb.is_empty() || !box_inside(pb, box) || even_odd_inside(*poly, p)) continue;
        // The sources can be moved out because each component number is visited only once.
        Island island{std::move(*poly), std::move(sources[c])};
        std::sort(island.sources.begin(), island.sources.end());
        island.sources.erase(std::unique(island.sources.begin(), island.sources.end()), island.sources.end());
        out.push_back(std::move(island));
    }
    return out;
}

}  // namespace

// Works out the components and the pruned graph on every call, whereas Regions keeps both for
// repeated queries.
std::vector<Island> islands(const Graph& g, std::span<const std::size_t> loop, Vec2 p) {
    return islands_in(g, components(g), prune(g), loop, p);
}

std::optional<Regions> Regions::build(std::span<const std::vector<Vec2>> polylines, double tolerance, double gap) {
    auto g = build_gap(polylines, tolerance, gap);
    if (!g) return std::nullopt;
    Regions r;
    r.components_ = components(*g);
    r.pruned_ = prune(*g);
    // The graph is moved last because the two lines above still read it.
    r.graph_ = std::move(*g);
    return r;
}

std::vector<std::size_t> without_spikes(std::span<const std::size_t> loop) {
    // A walk turns back only at a dead end, so a there-and-back run reads x y x: the tip y goes,
    // and with it the second x. What is left joins across the loop's seam the same way.
    std::deque<std::size_t> kept;
    for (std::size_t v : loop) {
        if (!kept.empty() && kept.back() == v) continue;
        // Longer runs fold up one node at a time: in 1 2 3 2 1 the second 2 removes 3, then the
        // last 1 removes 2, leaving 1.
        if (kept.size() >= 2 && kept[kept.size() - 2] == v) {
            kept.pop_back();
            continue;
        }
        kept.push_back(v);
    }
    // Handles a spike cut in two by the loop's start. From 9 1 2 3 1, where 9 is the tip, the
    // third case drops 9 and the first then drops the closing 1, leaving 1 2 3. Each pass removes
    // one node, so the loop ends.
    for (;;) {
        const std::size_t n = kept.size();
        if (n >= 2 && kept.back() == kept.front())
            kept.pop_back();
        else if (n >= 3 && kept[n - 2] == kept.front())
            kept.pop_back();
        else if (n >= 3 && kept[1] == kept.back())
            kept.pop_front();
        else
            break;
    }
    return {kept.begin(), kept.end()};
}

// Keeps any there-and-back runs in the outer loop; face_at gives the same face without them.
std::optional<Boundary> Regions::at(Vec2 p) const {
    auto loop = outer_face(graph_, p);
    if (!loop) return std::nullopt;
    return around(std::move(*loop), p);
}

std::optional<std::vector<std::size_t>> face_loop(const Graph& g, Vec2 p) {
    auto loop = outer_face(g, p);
    if (!loop) return std::nullopt;
    auto kept = without_spikes(*loop);
    // Fewer than three nodes enclose nothing. The test that p is inside needs no repeat, as a
    // spike is walked both ways and its crossings cancel.
    if (kept.size() < 3) return std::nullopt;
    return kept;
}

std::optional<Boundary> Regions::face_at(Vec2 p) const {
    auto loop = face_loop(graph_, p);
    if (!loop) return std::nullopt;
    return around(std::move(*loop), p);
}

std::optional<Boundary> Regions::around(std::vector<std::size_t> loop, Vec2 p) const {
    auto outer = points(graph_, loop);
    if (!outer) return std::nullopt;
    Boundary b;
    b.outer = std::move(*outer);
    b.islands = islands_in(graph_, components_, pruned_, loop, p);
    for (std::size_t k = 0; k < loop.size(); ++k) {
        // The remainder pairs the last node with the first, so the closing edge contributes its
        // source too. Edges without an entry in edge_owners add none.
        const std::size_t a = loop[k], c = loop[(k + 1) % loop.size()];
        auto it = graph_.edge_owners.find(edge_key(a, c));
        if (it != graph_.edge_owners.end()) b.outer_sources.push_back(it->second);
    }
    std::sort(b.outer_sources.begin(), b.outer_sources.end());
    b.outer_sources.erase(std::unique(b.outer_sources.begin(), b.outer_sources.end()), b.outer_sources.end());
    return b;
}

bool Regions::touches(Vec2 p, double reach) const {
    // The negated form rejects a NaN reach as well as a negative one; zero is accepted.
    if (!(reach >= 0.0)) return false;
    const std::size_t n = graph_.nodes.size();
    for (std::size_t i = 0; i < n && i < graph_.adjacency.size(); ++i) {
        const Vec2 a = graph_.nodes[i];
        for (std::size_t j : graph_.adjacency[i]) {
            if (j <= i || j >= n) continue;
            const Vec2 b = graph_.nodes[j];
            // The box first: most edges lie far from the point.
            if (p.x < std::min(a.x, b.x) - reach || p.x > std::max(a.x, b.x) + reach ||
                p.y < std::min(a.y, b.y) - reach || p.y > std::max(a.y, b.y) + reach)
                continue;
            if (curve::Line{a, b}.dist(p) <= reach) return true;
        }
    }
    return false;
}

std::optional<Boundary> boundary_at_gap(std::span<const std::vector<Vec2>> polylines, Vec2 p, double tolerance,
                                        double gap) {
    // Prepares the whole graph for a single point. To query many points on the same polylines,
    // build one Regions and call at on it.
    auto regions = Regions::build(polylines, tolerance, gap);
    if (!regions) return std::nullopt;
    return regions->at(p);
}

std::optional<std::vector<Vec2>> enclosing_loop_gap(std::span<const std::vector<Vec2>> polylines, Vec2 p,
                                                    double tolerance, double gap) {
    auto g = build_gap(polylines, tolerance, gap);
    if (!g) return std::nullopt;
    // Only the loop is wanted, so islands are not searched for. It may contain there-and-back
    // runs, which enclosing_face_gap removes.
    auto loop = outer_face(*g, p);
    if (!loop) return std::nullopt;
    return points(*g, *loop);
}

std::optional<std::vector<Vec2>> enclosing_face_gap(std::span<const std::vector<Vec2>> polylines, Vec2 p,
                                                    double tolerance, double gap) {
    auto g = build_gap(polylines, tolerance, gap);
    if (!g) return std::nullopt;
    auto loop = face_loop(*g, p);
    if (!loop) return std::nullopt;
    return points(*g, *loop);
}

// Succeeds only if the edges that survive pruning form a single component; a second one makes the
// outline ambiguous and gives no result.
std::optional<std::vector<Vec2>> outline(std::span<const std::vector<Vec2>> polylines, double tolerance, double gap) {
    auto g = build_gap(polylines, tolerance, gap);
    if (!g) return std::nullopt;
    const Graph pruned = prune(*g);
    const std::vector<std::size_t> comp = components(pruned);
    std::size_t start = kNone, sum = 0, component = kNone;
    for (std::size_t v = 0; v < pruned.nodes.size(); ++v) {
        const std::size_t deg = pruned.adjacency[v].size();
        // Nodes left without edges are ignored, so they neither count as a second component nor
        // serve as the start.
        if (deg == 0) continue;
        if (component == kNone)
            component = comp[v];
        else if (comp[v] != component)
            return std::nullopt;
        sum = sat_add(sum, deg);
        const Vec2 q = pruned.nodes[v];
        if (start == kNone || q.x < pruned.nodes[start].x || (q.x == pruned.nodes[start].x && q.y < pruned.nodes[start].y))
            start = v;
    }
    if (start == kNone) return std::nullopt;
    auto poly = outside(pruned, start, sat_add(sum, 4));
    if (!poly || poly->size() <= 2 || !(signed_area(*poly) > 0.0)) return std::nullopt;
    return poly;
}

namespace {

// Where the ring's edges cross the horizontal line at y, each edge with y strictly on one side
// of its lower end.
void add_ring_crossings(std::span<const Vec2> ring, double y, std::vector<double>& xs) {
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const Vec2 a = ring[k], b = ring[(k + 1) % ring.size()];
        // The half-open test skips horizontal edges, so the divisor is not zero, and makes each
        // closed ring with finite coordinates add an even number of crossings, which the pairing
        // in interior_point depends on.
        if ((y < b.y) != (y < a.y)) xs.push_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
    }
}

}  // namespace

std::optional<Vec2> interior_point(std::span<const Vec2> poly) { return interior_point(poly, {}); }

std::optional<Vec2> interior_point(std::span<const Vec2> poly, std::span<const std::vector<Vec2>> holes) {
    if (poly.size() < 3) return std::nullopt;
    const Bounds2 box = Bounds2::from_points(poly);
    if (box.is_empty() || !(box.height() > 0.0)) return std::nullopt;
    std::optional<Vec2> best;
    double best_width = 0.0;
    std::vector<double> xs;
    // Several heights are tried because a single line may meet only narrow parts of the shape. The
    // widest span over all five wins, and on a tie the earlier one stays.
    for (double f : {0.5, 0.381966, 0.618034, 0.25, 0.75}) {
        const double y = box.min.y + box.height() * f;
        xs.clear();
        add_ring_crossings(poly, y, xs);
        for (const auto& hole : holes) add_ring_crossings(hole, y, xs);
        num::stable_sort_total(xs.begin(), xs.end());
        // Crossings 0–1, 2–3 and so on bound the inside, and hole edges sorted into the same list
        // cut their spans out. An outer ring from 0 to 10 with a hole from 4 to 7 gives 0, 4, 7,
        // 10: spans of width 4 and 3, so the point lands at x = 2.
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            const double width = xs[k + 1] - xs[k];
            if (std::isfinite(width) && (!best || width > best_width)) {
                best = Vec2((xs[k] + xs[k + 1]) / 2.0, y);
                best_width = width;
            }
        }
    }
    // The first finite span is accepted whatever its width, so a best of zero width has to be
    // turned away here.
    if (best && best_width > 0.0) return best;
    return std::nullopt;
}

Nesting loop_nesting(std::span<const Vec2> loop, std::span<const Vec2> outline, const Bounds2& box) {
    if (loop.empty() || outline.size() < 3) return Nesting::Outside;
    // The tolerance follows the size of the box: 100 by 100 gives 2e-7, and the floor of 1e-12
    // covers tiny or degenerate boxes.
    const double tol = std::max(1e-9 * (box.width() + box.height()), 1e-12);
    auto where = [&](Vec2 p) {
        if (p.x < box.min.x - tol || p.x > box.max.x + tol || p.y < box.min.y - tol || p.y > box.max.y + tol) {
            return Nesting::Outside;
        }
        bool in = false;
        for (std::size_t k = 0, m = outline.size() - 1; k < outline.size(); m = k++) {
            const Vec2 a = outline[k], c = outline[m];
            // Closeness to any edge overrides the parity count, which is unreliable for a point
            // lying on the outline.
            if (curve::Line{c, a}.dist(p) <= tol) return Nesting::Along;
            if ((a.y > p.y) != (c.y > p.y) && p.x < a.x + (p.y - a.y) * (c.x - a.x) / (c.y - a.y)) in = !in;
        }
        return in ? Nesting::Inside : Nesting::Outside;
    };
    // The first vertices, then vertices spread over the whole loop, then the middles of the edges
    // after them: a loop that shares its first stretch with the outline and then leaves it is
    // told by where it goes, one that follows it all round is Along.
    constexpr std::size_t kFirst = 4, kSpread = 32;
    const std::size_t n = loop.size();
    // With n = 100 the step is 3, so the probes are 0 to 3 and then 4, 7, … 97, 36 in all. A loop
    // of up to 36 vertices is probed at every one.
    const std::size_t step = std::max<std::size_t>(n / kSpread, 1);
    std::vector<std::size_t> probes;
    for (std::size_t k = 0; k < std::min(n, kFirst); ++k) probes.push_back(k);
    for (std::size_t k = kFirst; k < n && probes.size() < kFirst + kSpread; k += step) probes.push_back(k);
    Nesting w = Nesting::Along;
    // The first probe that is not Along settles the answer, so a loop that crosses the outline is
    // classed by that probe alone.
    for (std::size_t k = 0; w == Nesting::Along && k < probes.size(); ++k) w = where(loop[probes[k]]);
    for (std::size_t k = 0; w == Nesting::Along && k < probes.size(); ++k) {
        // Catches a loop whose probed vertices all lie on the outline while an edge between them
        // cuts across it.
        w = where((loop[probes[k]] + loop[(probes[k] + 1) % n]) * 0.5);
    }
    return w;
}

bool loop_inside(std::span<const Vec2> loop, std::size_t j, std::span<const Vec2> outline, std::size_t k,
                 const Bounds2& box) {
    const Nesting w = loop_nesting(loop, outline, box);
    // Coinciding loops are ordered by index, so exactly one of them counts as inside the other:
    // loop 5 is inside loop 2, but 2 is not inside 5. Without the tie-break each would contain the
    // other.
    return w == Nesting::Inside || (w == Nesting::Along && k < j);
}

}  // namespace brivok_geom::region
