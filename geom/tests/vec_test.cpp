#include "geom/vec.hpp"

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "geom/bounds.hpp"
#include "geom/mat.hpp"
#include "geom/tests/kit.hpp"

using namespace brivok_geom;
using namespace brivok_geom::test;

TEST(NormAngle, RangeAndNonFinite) {
    EXPECT_EQ(norm_angle(-1e-20), 0.0);
    EXPECT_EQ(norm_angle(kTau), 0.0);
    EXPECT_EQ(norm_angle(kNan), 0.0);
    EXPECT_EQ(norm_angle(kInf), 0.0);
    EXPECT_DOUBLE_EQ(norm_angle(-kPi / 2), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(norm_angle(7.0), 7.0 - kTau);
    EXPECT_FALSE(std::signbit(norm_angle(-0.0)));
}

// atan2 of signed zeros gives 0, -0, pi or -pi: a zero vector has the direction 0 whatever they are.
TEST(Vec2, AngleOfAZeroVectorIsZero) {
    for (Vec2 v : {Vec2(0, 0), Vec2(-0.0, 0), Vec2(0, -0.0), Vec2(-0.0, -0.0)}) {
        EXPECT_EQ(v.angle(), 0.0);
        EXPECT_FALSE(std::signbit(v.angle()));
        EXPECT_EQ(Vec2(0, 0).angle_to(v), 0.0);
    }
    EXPECT_FALSE(std::signbit(Vec2(5, -0.0).angle()));
}

TEST(Vec2, NormalizedNearMirror) {
    EXPECT_EQ(Vec2(1e-10, 0).normalized(), Vec2(0, 0));
    expect_near(Vec2(3, 4).normalized(), {0.6, 0.8});
    EXPECT_TRUE(Vec2(1, 1).near({1, 1}, 0.0));
    EXPECT_TRUE(Vec2(1, 1).near({1, 1}, -0.0));
    EXPECT_FALSE(Vec2(1, 1).near({1, 1}, -1.0));
    EXPECT_FALSE(Vec2(1, 1).near({1, 1}, kNan));
    EXPECT_FALSE(Vec2(kNan, 1).near({1, 1}, 10.0));
    EXPECT_EQ(Vec2(1, 1).mirror({0, 0}, {1, 0}), Vec2(1, -1));
    EXPECT_EQ(Vec2(1, 1).mirror({2, 2}, {2, 2}), Vec2(1, 1));
    EXPECT_DOUBLE_EQ(Vec2(0, -1).angle(), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(Vec2(1, 1).angle_to({1, 3}), kPi / 2);
}

TEST(Mat3, ThroughPointPairs) {
    // A turn, a mirror and a shift, far from the origin, found again from the points it moved.
    const Mat3 m = Mat3::rotate_about({1e6, 2e6}, 0.4).then(Mat3::mirror({0, 0}, {1, 3})).then(Mat3::translation(5, -2));
    const std::vector<Vec2> from{{1e6, 2e6}, {1e6 + 10, 2e6}, {1e6 + 10, 2e6 + 4}, {1e6 - 3, 2e6 + 7}};
    std::vector<Vec2> to;
    for (Vec2 p : from) to.push_back(m.apply(p));
    const auto got = Mat3::through(from, to);
    ASSERT_TRUE(got);
    for (Vec2 p : {Vec2{1e6 + 5, 2e6 + 5}, Vec2{1e6 - 20, 2e6 + 1}}) expect_near(got->apply(p), m.apply(p), 1e-6);
    // Points on one line leave the map across it open; lists must pair up.
    EXPECT_FALSE(Mat3::through(std::vector<Vec2>{{0, 0}, {1, 1}, {3, 3}}, std::vector<Vec2>{{0, 0}, {1, 0}, {3, 0}}));
    EXPECT_FALSE(Mat3::through(from, std::span<const Vec2>(to).first(3)));
    EXPECT_FALSE(Mat3::through(std::span<const Vec2>(from).first(2), std::span<const Vec2>(to).first(2)));
}

TEST(Mat3, ComposeInvertRotateMirror) {
    Mat3 a = Mat3::rotate_about({1, 2}, 0.7);
    Mat3 b = Mat3::scale_about({-3, 1}, 2.5).then(Mat3::translation(4, -1));
    Vec2 p{0.3, -7};
    expect_near(a.then(b).apply(p), b.apply(a.apply(p)));
    EXPECT_EQ(a.then_before(b), b.then(a));
    EXPECT_FALSE(Mat3::scale_about({0, 0}, 1e-151).inverse());
    auto inv = a.inverse();
    ASSERT_TRUE(inv);
    Mat3 back = Mat3::rotate_about({1, 2}, -0.7);
    for (double Mat3::*m : {&Mat3::a, &Mat3::b, &Mat3::c, &Mat3::d, &Mat3::e, &Mat3::f})
        EXPECT_NEAR((*inv).*m, back.*m, 1e-12);
    EXPECT_EQ(Mat3::mirror({1, 1}, {1, 1}), Mat3::identity());
    // Points within 1e-9 of each other give the identity too, not a line through their rounding.
    EXPECT_EQ(Mat3::mirror({1, 1}, {1 + 1e-10, 1}), Mat3::identity());
    EXPECT_EQ(Mat3::mirror({0, 0}, {6e-10, 6e-10}), Mat3::identity());
    EXPECT_EQ(Vec2(3, 4).mirror({0, 0}, {0, 5e-10}), Vec2(3, 4));
    EXPECT_LT(Mat3::mirror({0, 0}, {8e-10, 8e-10}).det(), 0.0);
    EXPECT_EQ(Mat3::mirror({0, 0}, {5, 0}).rotation(), 0.0);
    Mat3 m = Mat3::mirror({0, 1}, {1, 2});
    expect_near(m.apply({0, 1}), {0, 1});
    expect_near(m.apply({1, 2}), {1, 2});
    EXPECT_LT(m.det(), 0.0);
    // A mirror line at 45° gives exact images, by the matrix and by the point.
    EXPECT_EQ(m.apply({0, 0}), Vec2(-1, 1));
    EXPECT_EQ(Vec2(0, 0).mirror({0, 1}, {1, 2}), Vec2(-1, 1));
    EXPECT_EQ(Vec2(3, 3).mirror({0, 0}, {-2, 2}), Vec2(-3, -3));
}

// Quarter turns given in degrees are exact axes, in a direction and in a rotation: four turns by
// 90° bring a point back to itself, bit for bit where the sums are exact.
TEST(Vec2, QuarterTurnsAreExact) {
    constexpr double deg = kPi / 180;
    const struct {
        double degrees;
        Vec2 axis;
    } cases[] = {{0, {1, 0}}, {90, {0, 1}}, {180, {-1, 0}}, {270, {0, -1}}, {-90, {0, -1}}, {360, {1, 0}}, {-450, {0, -1}}, {3600 + 180, {-1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(Vec2::from_angle(c.degrees * deg), c.axis);
    }
    expect_near(Vec2::from_angle(45 * deg), {std::sqrt(0.5), std::sqrt(0.5)});
    EXPECT_NE(Vec2::from_angle(90 * deg + 1e-12).x, 0.0);  // an angle off the quarter turn stays off
    EXPECT_TRUE(std::isnan(Vec2::from_angle(kNan).x));

    const Vec2 p{0.125, -7.5};
    Vec2 q = p;
    for (int i = 0; i < 4; ++i) q = Mat3::rotate_about({1.5, 2.75}, 90 * deg).apply(q);
    EXPECT_EQ(q, p);
}

// The isometric angles and the diagonals are exact too, with the same magnitude in every
// quadrant: a run of 100 at 30° ends at y = 50, and a turn by 30° twelve times is a whole turn.
TEST(Vec2, TwelfthsAndEighthsOfATurnAreExact) {
    constexpr double deg = kPi / 180;
    const double c = std::sqrt(3.0) / 2, h = std::sqrt(0.5);
    const struct {
        double degrees;
        Vec2 dir;
    } cases[] = {{30, {c, 0.5}},   {60, {0.5, c}},    {150, {-c, 0.5}}, {210, {-c, -0.5}}, {-30, {c, -0.5}},
                 {330, {c, -0.5}}, {-150, {-c, -0.5}}, {390, {c, 0.5}}, {45, {h, h}},       {135, {-h, h}},
                 {-45, {h, -h}},   {225, {-h, -h}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.degrees);
        EXPECT_EQ(Vec2::from_angle(k.degrees * deg), k.dir);
    }
    EXPECT_EQ(Vec2::from_angle(30 * deg) * 100, Vec2(50 * std::sqrt(3.0), 50));
    for (double d : {0.0, 90.0, 180.0, 270.0, -90.0}) {
        const Vec2 u = Vec2::from_angle(d * deg);
        EXPECT_FALSE(std::signbit(u.x) && u.x == 0) << d;  // no -0 components
        EXPECT_FALSE(std::signbit(u.y) && u.y == 0) << d;
    }
    EXPECT_NE(Vec2::from_angle(30 * deg + 1e-12).y, 0.5);  // off the twelfth it stays off
    EXPECT_EQ(Mat3::rotate_about({0, 0}, 150 * deg).apply({100, 0}), Vec2(-50 * std::sqrt(3.0), 50));
}

// The angles of those exact directions, and of transforms turning by them, are the degrees
// converted as typed angles are: so a text turned by 30° keeps 30° exactly in a file.
TEST(Vec2, AnglesOfExactDirectionsAreTheirDegrees) {
    constexpr double rad_per_deg = 0.017453292519943295;
    for (int d = 0; d < 360; d += 15) {
        if (d % 30 != 0 && d % 45 != 0) continue;
        SCOPED_TRACE(d);
        EXPECT_EQ(Vec2::from_angle(d * rad_per_deg).angle(), d * rad_per_deg);
        EXPECT_EQ(Mat3::rotate_about({3, 4}, d * rad_per_deg).rotation(), d * rad_per_deg);
        EXPECT_EQ(Vec2(0, 0).angle_to(Vec2::from_angle(d * rad_per_deg) * 7), d * rad_per_deg);
    }
    EXPECT_EQ(Vec2(86.60254037844386, 50).angle(), 30 * rad_per_deg);
    EXPECT_EQ(Vec2::from_angle(-30 * rad_per_deg).angle(), 330 * rad_per_deg);
    EXPECT_EQ(Vec2(1, -1e-16).angle(), 0.0);  // within rounding of 0 it is 0, not just below 2π
    EXPECT_EQ(Vec2(1, 1e-9).angle(), std::atan2(1e-9, 1.0));  // off the turn it stays
}

TEST(Mat4, ObjectCoordinateSystem) {
    EXPECT_EQ(Mat4::ocs({0, 0, 1}), Mat4{});
    EXPECT_EQ(Mat4::ocs({0, 0, 0}), Mat4{});
    Mat4 down = Mat4::ocs({0, 0, -1});
    // columns: x axis (−1,0,0), y axis (0,1,0), z axis (0,0,−1)
    EXPECT_EQ(down.at(0, 0), -1.0);
    EXPECT_EQ(down.at(1, 1), 1.0);
    EXPECT_EQ(down.at(2, 2), -1.0);
    // Below 1/64 the x axis comes from world y × N (no y component), above from world z × N.
    EXPECT_NEAR(Mat4::ocs({0.01, 0, 1}).at(1, 0), 0.0, 1e-15);
    EXPECT_NEAR(Mat4::ocs({0.02, 0, 1}).at(1, 0), 1.0, 1e-15);
}

TEST(Bounds2, FromPointsCenterUnion) {
    std::vector<Vec2> pts{{kNan, 0}, {1, 2}};
    auto b = Bounds2::from_points(pts);
    EXPECT_EQ(b.min, Vec2(1, 2));
    EXPECT_EQ(b.max, Vec2(1, 2));
    EXPECT_FALSE(b.is_empty());
    auto e = Bounds2::from_points(std::vector<Vec2>{{kInf, 1}});
    EXPECT_TRUE(e.is_empty());
    EXPECT_EQ(e.center(), Vec2(0, 0));
    EXPECT_EQ(Bounds2::of({-1e308, -1e308}, {1e308, 1e308}).center(), Vec2(0, 0));
    EXPECT_EQ(b.union_with(e), b);
    EXPECT_EQ(e.union_with(b), b);
    auto u = b.union_with(Bounds2::of({-1, 5}, {0, 6}));
    EXPECT_EQ(u, Bounds2::of({-1, 2}, {1, 6}));
}

TEST(VecJson, WrittenAsObjects) {
    EXPECT_EQ(brivok_base::json::to_text(Vec2(1, 2.5)), R"({"x":1.0,"y":2.5})");
    EXPECT_EQ(brivok_base::json::to_text(Vec3(0, -1, 1e-7)), R"({"x":0.0,"y":-1.0,"z":1e-7})");
}
