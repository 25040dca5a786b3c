#include "geom/region.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "geom/curve.hpp"
#include "geom/polyline.hpp"
#include "geom/tests/kit.hpp"

using namespace brivok_geom;
using namespace brivok_geom::test;
using region::Graph;

namespace {

using Polys = std::vector<std::vector<Vec2>>;

std::size_t edge_count(const Graph& g) {
    std::size_t n = 0;
    for (const auto& a : g.adjacency) n += a.size();
    return n / 2;
}

// A square as four separate lines, counter-clockwise from (x, y).
void add_square_lines(Polys& out, double x, double y, double s) {
    out.push_back({{x, y}, {x + s, y}});
    out.push_back({{x + s, y}, {x + s, y + s}});
    out.push_back({{x + s, y + s}, {x, y + s}});
    out.push_back({{x, y + s}, {x, y}});
}

std::vector<Vec2> closed_square(double x, double y, double s) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
}

double area(const std::vector<Vec2>& q) {
    double sum = 0.0;
    for (std::size_t k = 1; k + 1 < q.size(); ++k) sum += (q[k] - q[0]).cross(q[k + 1] - q[0]);
    return sum * 0.5;
}

bool has_point(const std::vector<Vec2>& q, Vec2 p) {
    return std::any_of(q.begin(), q.end(), [&](Vec2 v) { return v.dist(p) < 1e-9; });
}

// The invariants every graph of build_gap keeps.
void check_invariants(const Graph& g) {
    ASSERT_EQ(g.nodes.size(), g.adjacency.size());
    for (std::size_t v = 0; v < g.adjacency.size(); ++v) {
        auto adj = g.adjacency[v];
        EXPECT_EQ(std::count(adj.begin(), adj.end(), v), 0);
        std::sort(adj.begin(), adj.end());
        EXPECT_EQ(std::adjacent_find(adj.begin(), adj.end()), adj.end());
        for (std::size_t u : adj) {
            const auto& back = g.adjacency[u];
            EXPECT_NE(std::find(back.begin(), back.end(), v), back.end());
        }
    }
}

}  // namespace

TEST(RegionGraph, NothingWithoutUsablePieces) {
    EXPECT_FALSE(region::build_gap(Polys{}, 1e-9, 0));
    EXPECT_FALSE(region::build_gap(Polys{{{0, 0}}, {{1, 1}}}, 1e-9, 0));
    EXPECT_FALSE(region::build_gap(Polys{{{0, 0}, {0.0005, 0}, {0.001, 0}}}, 0.001, 0));
    EXPECT_FALSE(region::build_gap(Polys{{{0, 0}, {kNan, 1}}, {{kInf, 0}, {1, 1}}}, 1e-9, 0));
}

TEST(RegionGraph, ClosedSquareCrossAndTee) {
    auto sq = region::build_gap(Polys{closed_square(0, 0, 10)}, 1e-9, 0);
    ASSERT_TRUE(sq);
    check_invariants(*sq);
    EXPECT_EQ(sq->nodes.size(), 4u);
    EXPECT_EQ(edge_count(*sq), 4u);
    for (const auto& a : sq->adjacency) EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(sq->starts.size(), 4u);

    // Tolerance 0 acts as 1e-12: still a square.
    auto zero = region::build_gap(Polys{closed_square(0, 0, 10)}, 0.0, 0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->nodes.size(), 4u);

    auto x = region::build_gap(Polys{{{-1, -1}, {1, 1}}, {{-1, 1}, {1, -1}}}, 1e-9, 0);
    ASSERT_TRUE(x);
    check_invariants(*x);
    EXPECT_EQ(x->nodes.size(), 5u);
    auto centre = std::find_if(x->nodes.begin(), x->nodes.end(), [](Vec2 v) { return v.len() < 1e-12; });
    ASSERT_NE(centre, x->nodes.end());
    EXPECT_EQ(x->adjacency[static_cast<std::size_t>(centre - x->nodes.begin())].size(), 4u);

    auto tee = region::build_gap(Polys{{{0, 0}, {10, 0}}, {{5, 5}, {5, 0}}}, 1e-9, 0);
    ASSERT_TRUE(tee);
    EXPECT_EQ(tee->nodes.size(), 4u);
    EXPECT_EQ(edge_count(*tee), 3u);
    // Short of the other piece by more than 1e-9 of its length: no cut, the end dangles.
    auto shy = region::build_gap(Polys{{{0, 0}, {10, 0}}, {{5, 5}, {5, 1e-7}}}, 1e-9, 0);
    ASSERT_TRUE(shy);
    EXPECT_EQ(shy->nodes.size(), 4u);
    EXPECT_EQ(edge_count(*shy), 2u);
}

TEST(RegionGraph, CollinearOverlapIsNotCut) {
    auto g = region::build_gap(Polys{{{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}}, 1e-9, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nodes.size(), 4u);
    EXPECT_EQ(edge_count(*g), 2u);
    // Where ends coincide they share a node.
    auto chain = region::build_gap(Polys{{{0, 0}, {2, 0}}, {{2, 0}, {3, 0}}}, 1e-9, 0);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->nodes.size(), 3u);
}

TEST(RegionGraph, GapClosing) {
    // Two dangling ends 0.5 apart: the end first in x reaches out and lends its source.
    Polys two{{{5.5, 0}, {10, 0}}, {{0, 0}, {5, 0}}};
    struct Case {
        double gap;
        bool joined;
    } cases[] = {{1.0, true}, {0.4, false}, {0.001, false}, {kInf, false}, {kNan, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        auto g = region::build_gap(two, 0.001, c.gap);
        ASSERT_TRUE(g);
        check_invariants(*g);
        EXPECT_EQ(edge_count(*g), c.joined ? 3u : 2u);
        std::size_t owned[2] = {0, 0};
        for (const auto& [key, src] : g->edge_owners) ++owned[src];
        EXPECT_EQ(owned[0], 1u);
        EXPECT_EQ(owned[1], c.joined ? 2u : 1u);
    }

    // The end at (0, 0) takes its nearest partner (1, 0); (2, 0) finds none, since (1, 0) is
    // used and its own other end is its neighbour.
    Polys three{{{0, 0}, {0, -100}}, {{1, 0}, {1, 100}}, {{2, 0}, {2, -300}}};
    auto g = region::build_gap(three, 1e-9, 1.5);
    ASSERT_TRUE(g);
    EXPECT_EQ(edge_count(*g), 4u);
    std::size_t n0 = g->starts[0].first, n1 = g->starts[1].first, n2 = g->starts[2].first;
    EXPECT_EQ(g->adjacency[n0].size(), 2u);
    EXPECT_EQ(g->adjacency[n1].size(), 2u);
    EXPECT_EQ(g->adjacency[n2].size(), 1u);

    // An end whose nearest partner is already its neighbour skips it.
    auto shortpath = region::build_gap(Polys{{{0, 0}, {0.5, 0}}}, 1e-9, 1.0);
    ASSERT_TRUE(shortpath);
    EXPECT_EQ(edge_count(*shortpath), 1u);
}

TEST(RegionGraph, PieceCap) {
    auto polyline = [](std::size_t pieces) {
        std::vector<Vec2> pl;
        for (std::size_t i = 0; i <= pieces; ++i) pl.push_back({static_cast<double>(i), 0.0});
        return Polys{pl};
    };
    EXPECT_TRUE(region::build_gap(polyline(60000), 1e-9, 0));
    EXPECT_FALSE(region::build_gap(polyline(60001), 1e-9, 0));
}

TEST(RegionGraph, PairBudgetCountsEveryPairConsidered) {
    // Long parallel diagonals: their boxes overlap everywhere, so every cell offers every pair
    // although few are distinct; the count passes the budget and the search gives up.
    Polys diag;
    for (int i = 0; i < 2000; ++i) diag.push_back({{i * 0.01, 0}, {1000 + i * 0.01, 1000}});
    EXPECT_FALSE(region::build_gap(diag, 1e-9, 0));
    // A few hundred are fine, and each pair is cut once.
    Polys few;
    for (int i = 0; i < 200; ++i) few.push_back({{i * 0.01, 0}, {1000 + i * 0.01, 1000}});
    few.push_back({{0, 1000}, {1000, 0}});
    auto g = region::build_gap(few, 1e-9, 0);
    ASSERT_TRUE(g);
    check_invariants(*g);
    EXPECT_EQ(edge_count(*g), 200u * 2 + 201);
}

TEST(RegionGraph, PruneAndComponents) {
    Polys sq{closed_square(0, 0, 10), {{10, 0}, {20, -5}}};
    auto g = region::build_gap(sq, 1e-9, 0);
    ASSERT_TRUE(g);
    Graph p = region::prune(*g);
    EXPECT_EQ(edge_count(p), 4u);
    EXPECT_TRUE(p.starts.empty());
    EXPECT_TRUE(p.edge_owners.empty());
    EXPECT_EQ(edge_count(*g), 5u);  // the input is unchanged

    auto tree = region::build_gap(Polys{{{0, 0}, {1, 0}, {2, 1}}, {{1, 0}, {1, -3}}}, 1e-9, 0);
    ASSERT_TRUE(tree);
    EXPECT_EQ(edge_count(region::prune(*tree)), 0u);

    auto two = region::build_gap(Polys{closed_square(0, 0, 1), closed_square(5, 5, 1)}, 1e-9, 0);
    ASSERT_TRUE(two);
    auto comp = region::components(*two);
    ASSERT_EQ(comp.size(), 8u);
    for (std::size_t v = 0; v < 8; ++v) EXPECT_EQ(comp[v], two->nodes[v].x < 3 ? 0u : 1u);

    std::vector<std::size_t> bad{0, 99};
    EXPECT_FALSE(region::points(*two, bad));
}

TEST(RegionLoops, TraceLoneEdge) {
    Graph g;
    g.nodes = {{0, 0}, {1, 0}};
    g.adjacency = {{1}, {0}};
    auto loop = region::trace(g, 0, 1, 16);
    ASSERT_TRUE(loop);
    EXPECT_EQ(*loop, (std::vector<std::size_t>{0, 1}));
    EXPECT_FALSE(region::trace(g, 0, 5, 16));
}

TEST(RegionLoops, SquareOfFourLines) {
    Polys lines;
    add_square_lines(lines, 0, 0, 10);
    auto b = region::boundary_at_gap(lines, {5, 5}, 1e-9, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->outer.size(), 4u);
    EXPECT_GT(area(b->outer), 0.0);
    EXPECT_DOUBLE_EQ(area(b->outer), 100.0);
    EXPECT_EQ(b->outer_sources, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(b->islands.empty());
    EXPECT_FALSE(region::boundary_at_gap(lines, {15, 5}, 1e-9, 0));
    auto loop = region::enclosing_loop_gap(lines, {5, 5}, 1e-9, 0);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->size(), 4u);
}

TEST(RegionLoops, InwardStickIsWalkedThere) {
    Polys lines{closed_square(0, 0, 10), {{10, 5}, {6, 5}}};
    auto b = region::boundary_at_gap(lines, {3, 3}, 1e-9, 0);
    ASSERT_TRUE(b);
    // 4 corners + the split point on the side twice + the far end once.
    EXPECT_EQ(b->outer.size(), 7u);
    EXPECT_EQ(std::count(b->outer.begin(), b->outer.end(), Vec2(10, 5)), 2);
    EXPECT_EQ(std::count(b->outer.begin(), b->outer.end(), Vec2(6, 5)), 1);
    EXPECT_DOUBLE_EQ(area(b->outer), 100.0);
    EXPECT_EQ(b->outer_sources, (std::vector<std::size_t>{0, 1}));
}

// The face without its there-and-back runs: a stick of two segments with a branch, a stick from
// the corner where the walk starts, and an island, whose sources stay.
TEST(RegionLoops, FaceLeavesOutRunsThereAndBack) {
    Polys lines{closed_square(0, 0, 10), {{10, 5}, {6, 5}, {6, 3}}, {{6, 5}, {5, 6}}, {{0, 0}, {2, 2}}};
    add_square_lines(lines, 7, 7, 1);
    const auto regions = region::Regions::build(lines, 1e-9, 0);
    ASSERT_TRUE(regions);
    const auto b = regions->face_at({3, 6});
    ASSERT_TRUE(b);
    // The corners, and the point where the stick meets the side, once.
    EXPECT_EQ(b->outer.size(), 5u);
    for (Vec2 c : {Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 5}, Vec2{10, 10}, Vec2{0, 10}}) EXPECT_TRUE(has_point(b->outer, c));
    EXPECT_DOUBLE_EQ(area(b->outer), 100.0);
    EXPECT_EQ(b->outer_sources, std::vector<std::size_t>{0});
    ASSERT_EQ(b->islands.size(), 1u);
    EXPECT_EQ(b->islands[0].sources, (std::vector<std::size_t>{4, 5, 6, 7}));
    // The walk itself still runs out and back.
    EXPECT_GT(regions->at({3, 6})->outer.size(), 4u);
}

TEST(RegionLoops, WithoutSpikes) {
    using Loop = std::vector<std::size_t>;
    const std::vector<std::pair<Loop, Loop>> cases{
        {{0, 1, 2, 3}, {0, 1, 2, 3}},
        {{0, 1, 4, 1, 2, 3}, {0, 1, 2, 3}},
        {{0, 1, 4, 5, 4, 1, 2, 3}, {0, 1, 2, 3}},
        {{4, 0, 1, 2, 3, 0}, {0, 1, 2, 3}},   // the tip first
        {{0, 4, 0, 1, 2, 3}, {0, 1, 2, 3}},   // the stick from the first node
        {{1, 2, 3, 0, 4, 0}, {1, 2, 3, 0}},   // the tip last
        {{0, 1, 2, 1}, {0, 1}},              // nothing but a stick left
        {{0, 1, 2, 5, 6, 2, 3}, {0, 1, 2, 5, 6, 2, 3}},  // a loop through a node twice stays
    };
    for (const auto& [in, want] : cases) {
        auto got = region::without_spikes(in);
        // The same cycle, whatever node it starts at.
        ASSERT_EQ(got.size(), want.size());
        if (!got.empty()) std::rotate(got.begin(), std::find(got.begin(), got.end(), want.front()), got.end());
        EXPECT_EQ(got, want);
    }
}

TEST(RegionLoops, IslandsInsideOuter) {
    Polys lines;
    add_square_lines(lines, 0, 0, 10);  // sources 0..3
    add_square_lines(lines, 4, 4, 2);   // sources 4..7
    auto b = region::boundary_at_gap(lines, {1, 1}, 1e-9, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->outer_sources, (std::vector<std::size_t>{0, 1, 2, 3}));
    ASSERT_EQ(b->islands.size(), 1u);
    EXPECT_GT(area(b->islands[0].points), 0.0);
    EXPECT_DOUBLE_EQ(area(b->islands[0].points), 4.0);
    EXPECT_EQ(b->islands[0].sources, (std::vector<std::size_t>{4, 5, 6, 7}));

    auto inner = region::boundary_at_gap(lines, {5, 5}, 1e-9, 0);
    ASSERT_TRUE(inner);
    EXPECT_DOUBLE_EQ(area(inner->outer), 4.0);
    EXPECT_TRUE(inner->islands.empty());

    // An open zigzag inside prunes away: no island.
    Polys zig;
    add_square_lines(zig, 0, 0, 10);
    zig.push_back({{2, 2}, {3, 4}, {4, 2}, {5, 4}});
    auto z = region::boundary_at_gap(zig, {1, 8}, 1e-9, 0);
    ASSERT_TRUE(z);
    EXPECT_TRUE(z->islands.empty());
}

TEST(RegionLoops, GapClosesMissingCorners) {
    // Four sides that miss each other by 0.5 at every corner.
    Polys sides{{{0, 0}, {9.5, 0}}, {{10, 0}, {10, 9.5}}, {{10, 10}, {0.5, 10}}, {{0, 10}, {0, 0.5}}};
    auto b = region::boundary_at_gap(sides, {5, 5}, 0.001, 1.0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->outer.size(), 8u);
    EXPECT_GT(area(b->outer), 99.0);
    EXPECT_EQ(b->outer_sources, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_FALSE(region::boundary_at_gap(sides, {5, 5}, 0.001, 0.4));
    EXPECT_FALSE(region::boundary_at_gap(sides, {5, 5}, 0.001, 0.0));

    // One corner missing only.
    Polys rect{{{0, 0}, {20, 0}, {20, 10}, {0.5, 10}}, {{0, 9.5}, {0, 0}}};
    EXPECT_TRUE(region::boundary_at_gap(rect, {5, 5}, 0.001, 1.0));
    EXPECT_FALSE(region::boundary_at_gap(rect, {5, 5}, 0.001, 0.4));
}

TEST(RegionLoops, RowOfHolesBetweenPickAndBoundary) {
    // A plate with 40 holes in a row to the right of the pick: 80 crossings come before the
    // plate's own edge, and the plate is still found.
    Polys lines{closed_square(0, 0, 1000)};
    for (int i = 0; i < 40; ++i) lines.push_back(closed_square(100 + i * 20, 490, 10));
    auto b = region::boundary_at_gap(lines, {50, 495}, 1e-6, 0);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(area(b->outer), 1e6);
    EXPECT_EQ(b->islands.size(), 40u);
    EXPECT_EQ(b->outer_sources, (std::vector<std::size_t>{0}));
    for (std::size_t i = 0; i < b->islands.size(); ++i)
        EXPECT_EQ(b->islands[i].sources, (std::vector<std::size_t>{i + 1}));
}

TEST(RegionLoops, Outline) {
    Polys two{closed_square(0, 0, 1), closed_square(5, 5, 1)};
    EXPECT_FALSE(region::outline(two, 1e-9, 0));
    Polys dangling{closed_square(0, 0, 10), {{10, 10}, {15, 15}}};
    auto o = region::outline(dangling, 1e-9, 0);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->size(), 4u);
    EXPECT_DOUBLE_EQ(area(*o), 100.0);
    EXPECT_EQ(o->back(), Vec2(0, 0));
    EXPECT_FALSE(has_point(*o, {15, 15}));
    // Two overlapping squares: one figure, outlined around both.
    Polys overlap{closed_square(0, 0, 10), closed_square(5, 5, 10)};
    auto u = region::outline(overlap, 1e-9, 0);
    ASSERT_TRUE(u);
    EXPECT_DOUBLE_EQ(area(*u), 175.0);
}

TEST(RegionLoops, InteriorPoint) {
    std::vector<Vec2> sq{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto c = region::interior_point(sq);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, Vec2(0.5, 0.5));
    EXPECT_FALSE(region::interior_point(std::vector<Vec2>{{0, 0}, {1, 0}}));
    EXPECT_FALSE(region::interior_point(std::vector<Vec2>{{0, 0}, {1, 0}, {2, 0}}));
    // A U shape: the bottom bar is the widest span, first met on the 0.381966 probe line.
    std::vector<Vec2> u{{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 4}, {2, 4}, {2, 10}, {0, 10}};
    auto m = region::interior_point(u);
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->x, 5.0);
    EXPECT_DOUBLE_EQ(m->y, 3.81966);
}

// Where one closed outline lies against another: the probes go past points on the other outline,
// over the whole loop, and a loop on it throughout lies along it.
TEST(RegionLoops, LoopNesting) {
    using region::Nesting;
    const std::vector<Vec2> frame{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Bounds2 box = Bounds2::from_points(frame);
    const struct {
        const char* name;
        std::vector<Vec2> loop;
        Nesting where;
    } cases[] = {
        {"inside", {{2, 2}, {4, 2}, {4, 4}}, Nesting::Inside},
        {"apart", {{20, 2}, {24, 2}, {24, 4}}, Nesting::Outside},
        {"side by side", {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, Nesting::Outside},
        // Its first five corners run along the frame's bottom edge before it turns inside.
        {"long stretch along the edge", {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {8, 5}, {0, 5}}, Nesting::Inside},
        {"the frame again, from another corner", {{10, 10}, {0, 10}, {0, 0}, {10, 0}}, Nesting::Along},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(region::loop_nesting(c.loop, frame, box), c.where);
    }
    // A loop along another is nested in it only when it comes later in the list.
    EXPECT_TRUE(region::loop_inside(frame, 1, frame, 0, box));
    EXPECT_FALSE(region::loop_inside(frame, 0, frame, 1, box));
}

namespace {

// The pieces a bulged outline gives when each of its segments is tessellated on its own, as the
// boundary search receives an object: an arc's ends come from its centre and angles.
Polys outline_pieces(Vec2 at, double size) {
    Polyline pl;
    pl.closed = true;
    pl.vertices = {{at, 0.0},
                   {at + Vec2{size, 0}, 0.4142135623730951},
                   {at + Vec2{size, size}, 0.0},
                   {at + Vec2{0, size}, 0.0}};
    Polys out;
    for (const Segment& s : pl.segments()) {
        out.emplace_back();
        s.tessellate(size * 2.5 / 20000.0, out.back());
    }
    return out;
}

}  // namespace

TEST(RegionLoops, EndsMeetingToTheLastBitsJoinFarFromTheOrigin) {
    const Vec2 far{2512345.678, 5623456.789};
    for (const double size : {0.015004315334587424, 0.0104, 0.0013021089174137387, 0.000113, 1.0, 100.0}) {
        SCOPED_TRACE(size);
        const Polys pieces = outline_pieces(far, size);
        const auto b = region::boundary_at_gap(pieces, far + Vec2{size / 2, size / 2}, 1e-9, 0);
        ASSERT_TRUE(b);
        // The square and the quarter-circle cap beyond its right side (a bulge of tan(π/8)).
        const double cap = size * size * (std::numbers::pi / 8 - 0.25);
        // Within what chords at the tessellation tolerance leave off the cap.
        EXPECT_NEAR(std::fabs(area(b->outer)), size * size + cap, size * size * 2e-4);
    }
}

TEST(RegionLoops, EndsWithinTheToleranceAcrossAKeyBorderAreOneNode) {
    // Ends 2e-4 apart straddling a rounding border of the 1e-3 tolerance.
    Polys lines{{{0, 0}, {10, 0.0005001}}, {{10.0002, 0.0004999}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}};
    const auto b = region::boundary_at_gap(lines, {5, 5}, 1e-3, 0);
    ASSERT_TRUE(b);
    EXPECT_NEAR(area(b->outer), 100.0, 1e-2);
}

TEST(RegionLoops, RealGapsStayOpenFarFromTheOrigin) {
    const Vec2 far{2512345.678, 5623456.789};
    for (const double gap : {1e-3, 1e-6}) {
        SCOPED_TRACE(gap);
        Polys lines;
        add_square_lines(lines, far.x, far.y, 0.05);
        lines[3][1].y += gap;  // the last side stops short of the first corner
        EXPECT_FALSE(region::boundary_at_gap(lines, far + Vec2{0.025, 0.025}, 1e-9, 0));
    }
}
