#include "render/point.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace point = brivok_render::point;
using brivok_geom::Vec2;

namespace {

void expect_near(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
    }
}

}  // namespace

TEST(PointFigure, ShapesByMode) {
    struct Case {
        std::int64_t mode;
        bool dot;
        std::size_t lines;
        std::size_t circle_at;  // index of the circle stroke, or lines when none
    } cases[] = {
        {0, true, 0, 0},   {1, false, 0, 0},  {2, false, 2, 2},  {3, false, 2, 2},   {4, false, 1, 1},
        {5, true, 0, 0},   {31, true, 0, 0},  {33, false, 1, 0}, {34, false, 3, 2},  {32, true, 1, 0},
        {98, false, 4, 2}, {64, true, 1, 1},  {128 + 3, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const point::Figure f = point::figure(c.mode, 2, 0, 0, 0, 0.001);
        EXPECT_EQ(f.dot, c.dot);
        ASSERT_EQ(f.lines.size(), c.lines);
        if ((c.mode & 32) != 0) {
            EXPECT_GT(f.lines[c.circle_at].size(), 5u);
        }
    }
}

TEST(PointFigure, Geometry) {
    point::Figure f = point::figure(3, 2, 0, 0, 0, 0.001);
    expect_near(f.lines[0], {{-1, -1}, {1, 1}});
    expect_near(f.lines[1], {{-1, 1}, {1, -1}});

    f = point::figure(2, 2, 5, 5, 0, 0.001);
    expect_near(f.lines[0], {{4, 5}, {6, 5}});
    expect_near(f.lines[1], {{5, 4}, {5, 6}});

    // The tick points up the rotated frame: at a quarter turn it points along -x, half the size.
    f = point::figure(4, 3, 1, 1, brivok_geom::kPi / 2, 0.001);
    expect_near(f.lines[0], {{1, 1}, {-0.5, 1}});

    // A plus, a circle and a square, in that order; the square turns with the point, the
    // circle starts at angle 0 whatever the rotation.
    f = point::figure(98, 2, 0, 0, brivok_geom::kPi / 2, 0.001);
    ASSERT_EQ(f.lines.size(), 4u);
    EXPECT_NEAR(f.lines[2].front().x, 1, 1e-12);
    EXPECT_NEAR(f.lines[2].front().y, 0, 1e-12);
    EXPECT_LT(f.lines[2].front().dist(f.lines[2].back()), 1e-12);
    expect_near(f.lines[3], {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
}

TEST(PointFigure, CircleChordsAreCapped) {
    // However fine the tolerance, the circle keeps to about 223 chords.
    const point::Figure fine = point::figure(33, 2, 0, 0, 0, 1e-12);
    EXPECT_EQ(fine.lines[0].size(), 223u + 1u);
    const point::Figure coarse = point::figure(33, 2, 0, 0, 0, 0.1);
    EXPECT_LT(coarse.lines[0].size(), 20u);
}

TEST(PointFigure, DegenerateSize) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double z : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(z);
        point::Figure f = point::figure(32, z, 0, 0, 0, 0.001);
        EXPECT_TRUE(f.dot);
        EXPECT_TRUE(f.lines.empty());
        f = point::figure(33, z, 0, 0, 0, 0.001);
        EXPECT_FALSE(f.dot);
        EXPECT_TRUE(f.lines.empty());
    }
    // A non-finite rotation counts as 0.
    const point::Figure f = point::figure(2, 2, 0, 0, nan, 0.001);
    expect_near(f.lines[0], {{-1, 0}, {1, 0}});
}
