#include "geom/nurbs.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "geom/curve.hpp"
#include "geom/spline.hpp"
#include "geom/tests/kit.hpp"

using namespace brivok_geom;
using namespace brivok_geom::test;

namespace {

// Both curves trace the same points over their domains.
void expect_same_curve(const Spline& a, const Spline& b, double tol = 1e-9) {
    const auto [alo, ahi] = a.domain();
    const auto [blo, bhi] = b.domain();
    for (int i = 0; i <= 20; ++i) {
        const double f = i / 20.0;
        expect_near(a.eval(alo + (ahi - alo) * f), b.eval(blo + (bhi - blo) * f), tol);
    }
}

Spline wavy_cubic() {
    return Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}, {6, -1}, {7, 3}, {9, 1}}, 3);
}

// Uniform (not clamped) cubic: knots 0..7, domain [3, 4].
Spline unclamped_cubic() {
    Spline s;
    s.degree = 3;
    s.control = {{0, 0}, {1, 3}, {4, 3}, {5, 0}};
    s.knots = {0, 1, 2, 3, 4, 5, 6, 7};
    return s;
}

}  // namespace

TEST(NurbsHelpers, BezierKnotsElevationPolygon) {
    EXPECT_EQ(nurbs::bezier_knots(std::vector<double>{0, 1, 3}, 2), (std::vector<double>{0, 0, 0, 1, 1, 3, 3, 3}));
    EXPECT_TRUE(nurbs::bezier_knots({}, 2).empty());
    const std::vector<Vec3> line{{0, 0, 1}, {3, 0, 1}};
    auto up = nurbs::elevate_bezier(line, 2);
    ASSERT_EQ(up.size(), 3u);
    EXPECT_EQ(up[1], Vec3(1.5, 0, 1));
    EXPECT_EQ(up[2], Vec3(3, 0, 1));
    EXPECT_DOUBLE_EQ(nurbs::poly_len(std::vector<Vec2>{{0, 0}, {3, 4}, {3, 5}}), 6.0);
    EXPECT_EQ(nurbs::poly_len(std::vector<Vec2>{{1, 1}}), 0.0);
    EXPECT_NEAR(nurbs::gauss(0, 2, [](double x) { return x * x * x * x; }), 32.0 / 5, 1e-13);
}

TEST(SplineConstruct, FromLine) {
    Spline s = Spline::from_line({0, 0}, {3, 4}, 3);
    EXPECT_EQ(s.control, (std::vector<Vec2>{{0, 0}, {1, 1.3333333333333333}, {2, 2.6666666666666665}, {3, 4}}));
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 0, 5, 5, 5, 5}));
    EXPECT_TRUE(s.is_valid());
    EXPECT_EQ(Spline::from_line({1, 1}, {1, 1}, 3).knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(Spline::from_line({0, 0}, {1, 0}, 0).degree, 1u);
    EXPECT_EQ(Spline::from_line({0, 0}, {1, 0}, 40).degree, 25u);
    EXPECT_EQ(Spline::from_line({0, 0}, {kNan, 0}, 2).knots.back(), 1.0);
}

TEST(SplineConstruct, FromConicArc) {
    auto q = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0, kPi / 2);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->control.size(), 3u);
    EXPECT_EQ(q->weights, (std::vector<double>{1, 0.7071067811865476, 1}));
    for (double t : {0.0, 0.3, 0.5, 1.0}) EXPECT_NEAR(q->eval(t * q->knots.back()).len(), 1.0, 1e-15);

    auto full = Spline::from_conic_arc({2, 1}, {3, 0}, {0, 3}, 0, kTau);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->control.size(), 9u);
    const double L = full->knots[3];
    EXPECT_EQ(full->knots, (std::vector<double>{0, 0, 0, L, L, 2 * L, 2 * L, 3 * L, 3 * L, 4 * L, 4 * L, 4 * L}));
    EXPECT_NEAR(L, 3 * kPi / 2, 1e-12);  // (|u| + |v|)·h/2
    EXPECT_NEAR(full->length(), 6 * kPi, 1e-6);

    auto cw = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0, -kPi / 2);
    ASSERT_TRUE(cw);
    expect_near(cw->control.back(), {0, -1});
    EXPECT_LT(cw->eval(cw->knots.back() / 2).y, 0);

    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0, kTau + 2e-9));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0, 1e-13));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {2, 0}, 0, 1));  // parallel axes
    EXPECT_FALSE(Spline::from_conic_arc({kNan, 0}, {1, 0}, {0, 1}, 0, 1));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, std::numeric_limits<double>::infinity(), 1));
}

TEST(SplineConstruct, FromEllipse) {
    curve::Ellipse e;
    e.center = {1, 2};
    e.major = {4, 0};
    e.ratio = 0.5;
    auto whole = Spline::from_ellipse(e);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->closed);
    EXPECT_EQ(whole->control.size(), 9u);
    for (double f : {0.1, 0.35, 0.8}) {
        const Vec2 p = whole->eval(f * whole->knots.back()) - e.center;
        EXPECT_NEAR(p.x * p.x / 16 + p.y * p.y / 4, 1.0, 1e-12);
    }
    e.start = 0;
    e.end = kPi;
    auto half = Spline::from_ellipse(e);
    ASSERT_TRUE(half);
    EXPECT_FALSE(half->closed);
    expect_near(half->control.back(), {-3, 2});
    e.major = {0, 0};
    EXPECT_FALSE(Spline::from_ellipse(e));
}

TEST(SplineEdit, InsertKnot) {
    Spline s = wavy_cubic();
    for (double t : {0.1, 0.5, 0.5, 0.77}) {
        auto ins = s.insert_knot(t);
        ASSERT_TRUE(ins);
        EXPECT_EQ(ins->control.size(), s.control.size() + 1);
        expect_same_curve(*ins, s, 1e-12);
        s = *ins;
    }
    Spline w = wavy_cubic();
    w.weights = {1, 2, 0.5, 1, 3};  // shorter than the control points: the rest count as 1
    auto wi = w.insert_knot(0.4);
    ASSERT_TRUE(wi);
    EXPECT_EQ(wi->weights.size(), wi->control.size());
    expect_same_curve(*wi, w, 1e-12);
    auto outside = wavy_cubic().insert_knot(7);
    ASSERT_TRUE(outside);
    EXPECT_EQ(std::count(outside->knots.begin(), outside->knots.end(), 1.0), 5);
    EXPECT_FALSE(wavy_cubic().insert_knot(kNan));
    std::vector<Vec2> huge(50000);
    for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = {double(i), 0};
    Spline big = Spline::from_control(huge, 3);
    EXPECT_FALSE(big.insert_knot(0.5));
    huge.pop_back();
    EXPECT_TRUE(Spline::from_control(huge, 3).insert_knot(0.5));
    Spline invalid = wavy_cubic();
    invalid.degree = 0;
    EXPECT_FALSE(invalid.insert_knot(0.5));
}

TEST(SplineEdit, Split) {
    Spline bez = Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);
    auto halves = bez.split_at(0.5);
    ASSERT_TRUE(halves);
    EXPECT_EQ(halves->first.control.size(), 4u);
    EXPECT_EQ(halves->second.control.size(), 4u);
    EXPECT_EQ(halves->first.control.back(), halves->second.control.front());
    expect_near(halves->first.control.back(), bez.eval(0.5));
    for (double t : {0.0, 0.2, 0.45}) expect_near(halves->first.eval(t), bez.eval(t));
    for (double t : {0.55, 0.8, 1.0}) expect_near(halves->second.eval(t), bez.eval(t));
    EXPECT_FALSE(bez.split_at(5e-13));
    EXPECT_FALSE(bez.split_at(1 - 5e-13));
    EXPECT_FALSE(bez.split_at(kNan));
    EXPECT_FALSE(bez.split_raw(0));  // already of multiplicity 4

    Spline w = wavy_cubic();
    w.weights = {1, 2, 1, 0.5, 1, 1, 1};
    auto parts = w.split_at(0.3);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first.weights.size(), parts->first.control.size());
    expect_near(parts->second.eval(0.6), w.eval(0.6));

    Spline fitted = Spline::from_fit_points(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}});
    auto sub = fitted.sub_between(0.2, 0.7);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->fit.empty());
    EXPECT_FALSE(sub->closed);
    expect_near(sub->eval(0.2), fitted.eval(0.2));
    expect_near(sub->eval(0.7), fitted.eval(0.7));
    auto whole = fitted.sub_between(-1, 2);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->control, fitted.control);
    EXPECT_TRUE(whole->fit.empty());
    EXPECT_EQ(whole->fit_opts, fitted.fit_opts);
    EXPECT_FALSE(fitted.sub_between(0.7, 0.2));
    EXPECT_FALSE(fitted.sub_between(kNan, 0.5));
}

TEST(SplineEdit, Clamped) {
    Spline fitted = Spline::from_fit_points(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}});
    auto same = fitted.clamped();
    ASSERT_TRUE(same);
    EXPECT_EQ(same->knots, fitted.knots);
    EXPECT_EQ(same->control, fitted.control);
    EXPECT_TRUE(same->fit.empty());
    EXPECT_EQ(same->fit_opts, FitOptions{});

    Spline open = unclamped_cubic();
    open.closed = true;
    auto cl = open.clamped();
    ASSERT_TRUE(cl);
    EXPECT_EQ(cl->knots, (std::vector<double>{3, 3, 3, 3, 4, 4, 4, 4}));
    EXPECT_TRUE(cl->closed);
    expect_same_curve(*cl, open);
    EXPECT_FALSE(Spline{}.clamped());
}

TEST(SplineEdit, Elevated) {
    Spline s = wavy_cubic();
    EXPECT_EQ(s.elevated(3), s.clamped());
    EXPECT_FALSE(s.elevated(2));
    EXPECT_FALSE(s.elevated(26));
    auto up = s.elevated(5);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->degree, 5u);
    expect_same_curve(*up, s);
    EXPECT_EQ(up->elevated(25)->degree, 25u);

    Spline line = Spline::from_control({{0, 0}, {2, 1}}, 1);
    auto cubic = line.elevated(3);
    ASSERT_TRUE(cubic);
    EXPECT_EQ(cubic->control.front(), Vec2(0, 0));
    EXPECT_EQ(cubic->control.back(), Vec2(2, 1));
    for (Vec2 c : cubic->control) EXPECT_NEAR(c.cross({2, 1}), 0.0, 1e-15);

    auto arc = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.3, 2.5);
    ASSERT_TRUE(arc);
    auto arc4 = arc->elevated(4);
    ASSERT_TRUE(arc4);
    EXPECT_EQ(arc4->weights.size(), arc4->control.size());
    expect_same_curve(*arc4, *arc, 1e-12);

    Spline unclamped = unclamped_cubic();
    auto u4 = unclamped.elevated(4);
    ASSERT_TRUE(u4);
    expect_same_curve(*u4, unclamped);
}

TEST(SplineEdit, Joined) {
    Spline a = Spline::from_control({{0, 0}, {1, 0}}, 1);
    Spline b = Spline::from_control({{1, 0}, {2, 0}}, 1);
    auto ab = a.joined(b);
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->degree, 1u);
    EXPECT_EQ(ab->control, (std::vector<Vec2>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(ab->knots, (std::vector<double>{0, 0, 1, 2, 2}));

    Spline c = Spline::from_control({{1, 2}, {3, 2}}, 1);
    auto gap = a.joined(c);
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->control[1], Vec2(1, 1));  // midpoint of the two ends

    // Two rational arcs of one circle, and a cubic after a line: degrees and weights carried.
    auto q1 = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0, kPi / 2);
    auto q2 = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, kPi / 2, kPi / 2);
    auto half = q1->joined(*q2);
    ASSERT_TRUE(half);
    for (int i = 0; i <= 10; ++i) EXPECT_NEAR(half->eval(half->knots.back() * i / 10).len(), 1.0, 1e-14);
    expect_near(half->eval(half->knots.back()), {-1, 0});
    auto mixed = a.joined(wavy_cubic());
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->degree, 3u);
    expect_near(mixed->eval(mixed->knots.back()), {9, 1});

    std::vector<Vec2> pts(10001);
    for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {double(i), 0};
    Spline long_a = Spline::from_control(pts, 1);
    EXPECT_FALSE(long_a.joined(long_a));
    EXPECT_FALSE(a.joined(Spline{}));
}

TEST(SplineEdit, Extended) {
    Spline line = Spline::from_control({{0, 0}, {1, 0}}, 1);
    auto end = line.extended(true, 2);
    ASSERT_TRUE(end);
    expect_near(end->eval(end->knots.back()), {3, 0});
    auto start = line.extended(false, 1);
    ASSERT_TRUE(start);
    expect_near(start->eval(start->knots.front()), {-1, 0});
    expect_near(start->eval(start->knots.back()), {1, 0});
    Spline s = wavy_cubic();
    auto longer = s.extended(true, 1.5);
    ASSERT_TRUE(longer);
    EXPECT_NEAR(longer->eval(longer->knots.back()).dist(s.eval(1)), 1.5, 1e-12);
    EXPECT_FALSE(line.extended(true, 0));
    EXPECT_FALSE(line.extended(true, -1));
    EXPECT_FALSE(line.extended(true, kNan));
    Spline closed = Spline::from_fit(std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    EXPECT_FALSE(closed.extended(true, 1));
}

TEST(SplineEdit, Reversed) {
    FitOptions o;
    o.start_tangent = Vec2(0, 1);
    Spline s = Spline::fit_with(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}, {4, 2}, {5, 0}}, false, o);
    s.weights = {1, 2, 1, 1, 0.5, 1};
    Spline r = s.reversed();
    EXPECT_EQ(r.knots.front(), s.knots.front());
    EXPECT_EQ(r.knots.back(), s.knots.back());
    EXPECT_EQ(r.control.front(), s.control.back());
    EXPECT_EQ(r.fit.front(), s.fit.back());
    EXPECT_EQ(r.fit_opts.end_tangent, Vec2(0, -1));
    // A zero component of a turned tangent stays +0: -0 showed in listings and files.
    ASSERT_TRUE(r.fit_opts.end_tangent);
    EXPECT_FALSE(std::signbit(r.fit_opts.end_tangent->x));
    EXPECT_FALSE(r.fit_opts.start_tangent);
    for (double t : {0.0, 0.3, 0.8}) expect_near(r.eval(t), s.eval(1 - t));
    Spline rr = r.reversed();
    EXPECT_EQ(rr.control, s.control);
    EXPECT_EQ(rr.weights, s.weights);
    EXPECT_EQ(rr.fit_opts, s.fit_opts);
    for (std::size_t i = 0; i < s.knots.size(); ++i) EXPECT_NEAR(rr.knots[i], s.knots[i], 1e-15);
    // A weight list shorter than the control points stays with its points.
    Spline partial = wavy_cubic();
    partial.weights = {3, 2};
    expect_same_curve(partial.reversed().reversed(), partial, 1e-12);
    for (double t : {0.1, 0.6}) expect_near(partial.reversed().eval(1 - t), partial.eval(t), 1e-12);
    EXPECT_EQ(Spline{}.reversed(), Spline{});
}

TEST(SplineEdit, Transform) {
    FitOptions o;
    o.start_tangent = Vec2(1, 0);
    o.end_tangent = Vec2(0, 1);
    Spline s = Spline::fit_with(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}}, false, o);
    Spline t = s;
    t.transform(Mat3::rotate_about({0, 0}, kPi / 2).then(Mat3::scale_about({0, 0}, 3)));
    expect_near(t.control.back(), {0, 6});
    expect_near(t.fit[1], {-3, 3});
    expect_near(*t.fit_opts.start_tangent, {0, 1});
    expect_near(*t.fit_opts.end_tangent, {-1, 0});
    EXPECT_EQ(t.knots, s.knots);
    Spline flat = s;
    flat.transform(Mat3::scale_about({0, 0}, 0));
    EXPECT_FALSE(flat.fit_opts.start_tangent);
    EXPECT_FALSE(flat.fit_opts.end_tangent);
}
