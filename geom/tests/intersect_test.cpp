#include "geom/intersect.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geom/polyline.hpp"
#include "geom/tests/kit.hpp"

using namespace brivok_geom;
using namespace brivok_geom::test;
namespace is = brivok_geom::intersect;

TEST(LineLine, EndsSlackAndParallels) {
    auto hit = is::line_line({{0, 0}, {1, 0}}, {{1, -1}, {1, 1}});
    ASSERT_TRUE(hit);
    expect_near(*hit, {1, 0});
    EXPECT_TRUE(is::line_line({{0, 0}, {1, 0}}, {{1 + 1e-10, -1}, {1 + 1e-10, 1}}));
    EXPECT_FALSE(is::line_line({{0, 0}, {1, 0}}, {{1 + 1e-8, -1}, {1 + 1e-8, 1}}));
    EXPECT_FALSE(is::line_line({{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}));  // collinear overlap
    EXPECT_FALSE(is::line_line({{0, 0}, {2, 0}}, {{0, 1}, {2, 1}}));
    EXPECT_FALSE(is::line_line({{0, 0}, {0, 0}}, {{0, -1}, {0, 1}}));
    EXPECT_FALSE(is::line_line_infinite({0, 0}, {1, 0}, {0, 1}, {5, 1}));
    EXPECT_FALSE(is::line_line_infinite({0, 0}, {0, 0}, {0, -1}, {0, 1}));
    auto inf = is::line_line_infinite({0, 0}, {1, 0}, {2, 1}, {2, 3});
    ASSERT_TRUE(inf);
    expect_near(inf->point, {2, 0});
    EXPECT_DOUBLE_EQ(inf->t, 2.0);
    EXPECT_DOUBLE_EQ(inf->u, -0.5);
}

TEST(LineCircle, SecantTangentDegenerate) {
    Circle unit{{0, 0}, 1};
    auto two = is::line_circle({{-2, 0}, {2, 0}}, unit);
    ASSERT_EQ(two.size(), 2u);
    expect_near(two[0].point, {-1, 0});
    EXPECT_DOUBLE_EQ(two[0].t, 0.25);
    expect_near(two[1].point, {1, 0});
    EXPECT_DOUBLE_EQ(two[1].t, 0.75);
    auto touch = is::line_circle({{-2, 1}, {2, 1}}, unit);
    ASSERT_EQ(touch.size(), 1u);
    expect_near(touch[0].point, {0, 1});
    EXPECT_DOUBLE_EQ(touch[0].t, 0.5);
    EXPECT_TRUE(is::line_circle({{1, 1}, {1, 1}}, unit).empty());
    EXPECT_TRUE(is::line_circle({{-2, 2}, {2, 2}}, unit).empty());
    // Parameters are not clamped: hits beyond the piece.
    auto beyond = is::line_circle({{2, 0}, {3, 0}}, unit);
    ASSERT_EQ(beyond.size(), 2u);
    EXPECT_DOUBLE_EQ(beyond[0].t, -3.0);
}

TEST(CircleCircle, TouchCrossNested) {
    auto touch = is::circle_circle({{0, 0}, 1}, {{2, 0}, 1});
    ASSERT_EQ(touch.size(), 1u);
    expect_near(touch[0], {1, 0});
    auto two = is::circle_circle({{0, 0}, 1}, {{1, 0}, 1});
    ASSERT_EQ(two.size(), 2u);
    expect_near(two[0], {0.5, std::sqrt(0.75)});
    expect_near(two[1], {0.5, -std::sqrt(0.75)});
    EXPECT_TRUE(is::circle_circle({{0, 0}, 1}, {{0, 0}, 2}).empty());
    EXPECT_TRUE(is::circle_circle({{0, 0}, -1}, {{1, 0}, 1}).empty());
    EXPECT_TRUE(is::circle_circle({{0, 0}, 1}, {{3, 0}, 1}).empty());
    EXPECT_TRUE(is::circle_circle({{0, 0}, 3}, {{0.5, 0}, 1}).empty());
    // A semicircle's centre from its bulge is off by rounding: still the same circle, no points.
    const auto half = curve::bulge_to_arc({-5, 0}, {5, 0}, 1.0);
    ASSERT_TRUE(half);
    EXPECT_TRUE(is::circle_circle({{0, 0}, 5}, {half->arc.center, half->arc.radius}).empty());
    EXPECT_TRUE(is::intersect_segments(Segment::arc({{0, 0}, 5, 0, kTau - 1e-12}, true), *half).empty());
    // Internal tangency at a large scale still touches.
    auto inner = is::circle_circle({{0, 0}, 1e6}, {{1e6 - 1, 0}, 1});
    ASSERT_EQ(inner.size(), 1u);
    expect_near(inner[0], {1e6, 0}, 1e-6);
}

TEST(Segments, ExtendAndArcFilters) {
    curve::Arc upper{{0, 0}, 1, 0, kPi};
    Segment arc = Segment::arc(upper, false);
    Segment below = Segment::line({-2, -0.5}, {2, -0.5});
    EXPECT_TRUE(is::intersect_segments(below, arc).empty());
    auto ext = is::intersect_segments_ext(below, arc, true);
    ASSERT_EQ(ext.size(), 2u);
    EXPECT_LT(ext[0].x, ext[1].x);

    Segment other = Segment::arc({{0, -1.5}, 1, kPi, kTau}, true);  // lower half, circles cross below 0
    EXPECT_TRUE(is::intersect_segments(arc, other).empty());
    EXPECT_EQ(is::intersect_segments_ext(arc, other, true).size(), 2u);

    Segment a = Segment::line({0, 0}, {1, 0});
    Segment b = Segment::line({3, -1}, {3, 1});
    EXPECT_TRUE(is::intersect_segments(a, b).empty());
    auto e = is::intersect_segments_ext(a, b, true);
    ASSERT_EQ(e.size(), 1u);
    expect_near(e[0], {3, 0});
}

// Without extend the result is a point set that does not depend on the argument order.
TEST(Segments, SymmetricForEveryKindPair) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3, 3);
    auto random_segment = [&](int kind) {
        if (kind == 0) return Segment::line({u(rng), u(rng)}, {u(rng), u(rng)});
        curve::Arc a{{u(rng), u(rng)}, 0.5 + std::fabs(u(rng)), u(rng), u(rng)};
        return Segment::arc(a, (rng() & 1) != 0);
    };
    auto sorted = [](is::FixedVec<Vec2, 2> v) {
        std::vector<Vec2> out(v.begin(), v.end());
        std::sort(out.begin(), out.end(), [](Vec2 p, Vec2 q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
        return out;
    };
    for (int i = 0; i < 300; ++i) {
        Segment s1 = random_segment(i % 2), s2 = random_segment((i / 2) % 2);
        auto ab = sorted(is::intersect_segments(s1, s2));
        auto ba = sorted(is::intersect_segments(s2, s1));
        ASSERT_EQ(ab.size(), ba.size()) << i;
        for (std::size_t k = 0; k < ab.size(); ++k) expect_near(ab[k], ba[k], 1e-9);
        // Every point lies on both pieces.
        for (Vec2 p : ab) {
            EXPECT_LT(s1.closest(p).dist(p), 1e-6);
            EXPECT_LT(s2.closest(p).dist(p), 1e-6);
        }
    }
}
