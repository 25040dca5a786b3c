#include "engine/snap/curves.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/curve.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::snap::curves {
namespace {

using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::Spline;
using brivok_geom::curve::Ellipse;

void expect_near(Vec2 got, Vec2 want, double tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

// A straight cubic spline from (0, 0) to (10, 0).
Spline straight() { return Spline::from_line({0, 0}, {10, 0}, 3); }

// The upper half of the unit circle as an exact rational spline.
Spline half_circle() { return *Spline::from_ellipse(Ellipse{{0, 0}, {1, 0}, 1.0, 0.0, kPi}); }

TEST(SnapCurves, EllipseMidpoint) {
    // A full ellipse has no midpoint, however its parameters are written.
    EXPECT_FALSE(ellipse_mid(Ellipse{{0, 0}, {2, 0}, 0.5, 0.0, 0.0}));
    EXPECT_FALSE(ellipse_mid(Ellipse{{0, 0}, {2, 0}, 0.5, 1.0, 1.0 + kTau}));
    // Half an ellipse from 0 to π: the end of the minor axis.
    auto m = ellipse_mid(Ellipse{{1, 1}, {2, 0}, 0.5, 0.0, kPi});
    ASSERT_TRUE(m);
    expect_near(*m, {1, 2}, 1e-9);
    // A sweep that wraps through 0: from 3π/2 to π/2 the midpoint is at parameter 0.
    m = ellipse_mid(Ellipse{{0, 0}, {2, 0}, 0.5, 1.5 * kPi, 0.5 * kPi});
    ASSERT_TRUE(m);
    expect_near(*m, {2, 0}, 1e-9);
}

TEST(SnapCurves, EllipsePerpendiculars) {
    const Ellipse circle{{0, 0}, {1, 0}, 1.0, 0.0, 0.0};
    // From the centre of a circle drawn as an ellipse every probe is degenerate.
    EXPECT_TRUE(ellipse_perpendiculars(circle, {0, 0}).empty());
    // From (3, 0): the near and the far point on the axis, once each.
    const auto pts = ellipse_perpendiculars(circle, {3, 0});
    ASSERT_EQ(pts.size(), 2u);
    expect_near(pts[0], {1, 0}, 1e-9);
    expect_near(pts[1], {-1, 0}, 1e-9);
    // Every foot is a true foot on a real ellipse.
    const Ellipse e{{0, 0}, {3, 1}, 0.4, 0.0, 0.0};
    const Vec2 base{1.0, 2.5};
    const auto feet = ellipse_perpendiculars(e, base);
    ASSERT_FALSE(feet.empty());
    for (Vec2 p : feet) {
        const double t = e.param_of(p);
        const Vec2 tangent_dir = e.minor() * std::cos(t) - e.major * std::sin(t);
        EXPECT_NEAR(perpendicular(p - base, tangent_dir.normalized()) / (p - base).len(), 0.0, 1e-6);
    }
}

TEST(SnapCurves, EllipseTangents) {
    const Ellipse e{{0, 0}, {2, 0}, 0.5, 0.0, 0.0};
    EXPECT_TRUE(ellipse_tangents(e, {0.5, 0.2}).empty());  // inside
    const Vec2 base{0, 3};
    const auto pts = ellipse_tangents(e, base);
    ASSERT_EQ(pts.size(), 2u);
    const double a = std::acos(1.0 / 3.0);
    // In the order of the unit circle's tangent points: the angle to the point plus acos, then minus.
    expect_near(pts[0], {2 * std::cos(kPi / 2 + a), std::sin(kPi / 2 + a)}, 1e-12);
    expect_near(pts[1], {2 * std::cos(kPi / 2 - a), std::sin(kPi / 2 - a)}, 1e-12);
    // A quarter arc keeps only the point it contains.
    const auto quarter = ellipse_tangents(Ellipse{{0, 0}, {2, 0}, 0.5, 0.0, kPi / 2}, base);
    ASSERT_EQ(quarter.size(), 1u);
    expect_near(quarter[0], pts[1], 1e-12);
    // Degenerate axes give nothing.
    EXPECT_TRUE(ellipse_tangents(Ellipse{{0, 0}, {2, 0}, 0.0, 0.0, 0.0}, base).empty());
}

TEST(SnapCurves, SplineMidpoint) {
    auto m = spline_mid(straight());
    ASSERT_TRUE(m);
    expect_near(*m, {5, 0}, 1e-9);
    m = spline_mid(half_circle());
    ASSERT_TRUE(m);
    expect_near(*m, {0, 1}, 1e-6);
    Spline closed = straight();
    closed.closed = true;
    EXPECT_FALSE(spline_mid(closed));
}

TEST(SnapCurves, SplinePerpendicularsAndTangents) {
    auto feet = spline_perpendiculars(straight(), {3, 5});
    ASSERT_EQ(feet.size(), 1u);
    expect_near(feet[0], {3, 0}, 1e-9);
    // A base on the line itself makes every d parallel to the line: no foot at distance zero.
    EXPECT_TRUE(spline_tangents(straight(), {3, 5}).empty());

    const auto tangents = spline_tangents(half_circle(), {0, 3});
    ASSERT_EQ(tangents.size(), 2u);
    const double a = std::acos(1.0 / 3.0);
    // Parameter order along the spline: the right point first.
    expect_near(tangents[0], {std::cos(kPi / 2 - a), std::sin(kPi / 2 - a)}, 1e-6);
    expect_near(tangents[1], {std::cos(kPi / 2 + a), std::sin(kPi / 2 + a)}, 1e-6);
}

// Far from the origin, where drawings in millimetres or survey units lie, the points are as
// exact as near it: (4t, 8t(1 − t)) moved by an offset, i.e. y = 2x − x²/2 about the offset.
TEST(SnapCurves, SplinePointsFarFromTheOrigin) {
    const double x_touch = 6.0 - std::sqrt(12.0);  // touched from (6, 0)
    for (double o : {0.0, 1e3, 1e5, 1e6}) {
        SCOPED_TRACE(o);
        Spline arch;
        arch.degree = 2;
        arch.control = {{o, o}, {o + 2, o + 4}, {o + 4, o}};
        arch.knots = {0, 0, 0, 1, 1, 1};
        const auto feet = spline_perpendiculars(arch, {o + 2, o + 6});
        ASSERT_EQ(feet.size(), 1u);
        expect_near(feet[0], {o + 2, o + 2}, 1e-8);
        const auto touch = spline_tangents(arch, {o + 6, o});
        ASSERT_EQ(touch.size(), 1u);
        expect_near(touch[0], {o + x_touch, o + 2 * x_touch - x_touch * x_touch / 2}, 1e-8);
    }
}

TEST(SnapCurves, InvalidSplinesGiveNothing) {
    struct Case {
        const char* name;
        Spline s;
    };
    Spline short_knots = straight();
    short_knots.knots.pop_back();
    Spline falling = straight();
    falling.knots[4] = -1.0;
    Spline flat = straight();
    for (double& k : flat.knots) k = 0.0;
    Spline degree0 = straight();
    degree0.degree = 0;
    const Case cases[] = {{"knot count", short_knots}, {"falling knots", falling}, {"empty domain", flat},
                          {"degree 0", degree0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(spline_domain(c.s));
        EXPECT_FALSE(spline_mid(c.s));
        EXPECT_TRUE(spline_tangents(c.s, {3, 5}).empty());
        EXPECT_TRUE(spline_perpendiculars(c.s, {3, 5}).empty());
    }
}

// A wave with a foot of the perpendicular from far below near every crest and trough: far more
// roots than may be kept.
TEST(SnapCurves, SolveKeepsAtMostSixteenRoots) {
    Param wave;
    wave.point_fn = [](const void*, double t) { return Vec2{t, std::sin(t)}; };
    wave.derivative_fn = [](const Param&, double t) { return Vec2{1.0, std::cos(t)}; };
    wave.t0 = 0.0;
    wave.t1 = 100.0;
    const auto roots = wave.solve({0, -1000}, perpendicular);
    ASSERT_EQ(roots.size(), kMaxRoots);
    for (std::size_t i = 1; i < roots.size(); ++i) EXPECT_GT(roots[i].x, roots[i - 1].x);
}

}  // namespace
}  // namespace brivok_engine::snap::curves
