/*
 * Checks the spline record against values worked out by hand, against finite differences and dense
 * sampling, and against its own other methods. A clamped cubic and a rational quarter circle serve
 * as starting points; they are built afresh for each use, so an edit in one test cannot reach
 * another. Results are compared exactly where two calls must agree bit for bit or land on a
 * clamped end, and with a tolerance where rounding enters. The random tests use fixed seeds, and
 * their messages name the round or the parameter that failed.
 */
#include "geom/spline.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "geom/finite.hpp"
#include "geom/nurbs.hpp"
#include "geom/tests/kit.hpp"

using namespace brivok_geom;
using namespace brivok_geom::test;

namespace {

// Four control points of degree 3 need 4 + 3 + 1 = 8 knots, and with four equal knots at each end
// the curve is a single Bézier segment. Its values can be checked by hand: at 0.5 the control
// points count 1/8, 3/8, 3/8 and 1/8, so x = (0 + 3 + 9 + 4) / 8 = 2 and y = (6 + 6) / 8 = 1.5.
Spline bezier_cubic() {
    Spline s;
    s.degree = 3;
    s.control = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    return s;
}

// Quarter of the unit circle as a rational quadratic.
Spline quarter_circle() {
    Spline s;
    s.degree = 2;
    s.control = {{1, 0}, {1, 1}, {0, 1}};
    // The middle weight is the cosine of half the arc's angle, cos 45°. With it the curve point at
    // 0.5 is (0.6036, 0.6036) / 0.8536, or (0.7071, 0.7071), on the circle; with weight 1 the
    // curve would be a parabola.
    s.weights = {1, std::sqrt(0.5), 1};
    s.knots = {0, 0, 0, 1, 1, 1};
    return s;
}

}  // namespace

TEST(Spline, EvaluatesClampedCubic) {
    Spline s = bezier_cubic();
    ASSERT_TRUE(s.is_valid());
    EXPECT_EQ(s.eval(0), Vec2(0, 0));
    EXPECT_EQ(s.eval(1), Vec2(4, 0));  // the last knot: span n − 1, last control point
    // Parameters outside the domain are clamped to its ends, not extrapolated.
    EXPECT_EQ(s.eval(2), s.eval(1));
    EXPECT_EQ(s.eval(-3), s.eval(0));
    expect_near(s.eval(0.5), {2, 1.5});
    // At a clamped end the derivative is the degree times the first control leg: 3 · (1, 2) = (3,
    // 6). At the other end it is 3 · (1, -2).
    expect_near(s.derivative(0), {3, 6});
    expect_near(s.unit_tangent(1), Vec2(3, -6).normalized());
    Vec2 nan_point = s.eval(kNan);
    EXPECT_TRUE(std::isnan(nan_point.x));
    Bounds2 b = s.bounds();
    expect_near(b.min, {0, 0}, 1e-9);
    // The control points reach y = 2 but the curve only 1.5, so a box taken from the control
    // points would fail here.
    expect_near(b.max, {4, 1.5}, 1e-9);
}

TEST(Spline, InvalidRecordsGiveNeutralValues) {
    struct Case {
        const char* name;
        Spline s;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change) {
        Spline s = bezier_cubic();
        change(s);
        cases.push_back({name, s});
    };
    // The knots are cut to 4 + 0 + 1 = 5 so that the count is right and the degree alone makes the
    // record invalid. The next case does the same with 4 + 4 + 1 = 9.
    add("degree 0", [](Spline& s) { s.degree = 0; s.knots = {0, 0, 0, 1, 1}; });
    add("degree equals control count", [](Spline& s) { s.degree = 4; s.knots = {0, 0, 0, 0, 0, 1, 1, 1, 1}; });
    add("knot count off by one", [](Spline& s) { s.knots.pop_back(); });
    add("decreasing knot", [](Spline& s) { s.knots[4] = -1; });
    add("NaN knot", [](Spline& s) { s.knots[0] = kNan; });
    add("degree above the cap", [](Spline& s) {
        s.degree = kMaxSplineDegree + 1;
        // One control point more than the degree, and as many zeros as ones in the knots: this
        // would be a proper Bézier record if the degree were not above the cap.
        s.control.resize(kMaxSplineDegree + 2, {5, 5});
        s.knots.assign(s.control.size() + s.degree + 1, 0.0);
        for (std::size_t i = s.knots.size() / 2; i < s.knots.size(); ++i) s.knots[i] = 1.0;
    });
    // In unsigned arithmetic degree + 1 wraps to 0, and the control count plus that is just 4. A
    // check written with these sums must not be fooled by the wrap.
    add("huge degree", [](Spline& s) { s.degree = std::numeric_limits<std::size_t>::max(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.s.is_valid());
        EXPECT_EQ(c.s.eval(0.5), Vec2(0, 0));
        EXPECT_EQ(c.s.derivative(0.5), Vec2(0, 0));
        EXPECT_EQ(c.s.unit_tangent(0.5), Vec2(0, 0));
        // An invalid record is drawn as its control polygon, not as nothing.
        EXPECT_EQ(c.s.tessellate(0.01), c.s.control);
        EXPECT_EQ(c.s.length(), 0.0);
        EXPECT_EQ(c.s.length_between(0, 1), 0.0);
        // No walk: the start parameter, clamped into whatever domain the knots give.
        EXPECT_EQ(c.s.param_at_length(0.25, 1.0), c.s.param_at_length(0.25, 0.0));
    }
    Spline empty;
    EXPECT_EQ(empty.eval(0), Vec2(0, 0));
    EXPECT_TRUE(empty.tessellate(0.1).empty());
    EXPECT_TRUE(empty.bounds().is_empty());
    EXPECT_EQ(empty.param_at_length(kNan, 1.0), 0.0);  // no domain: 0 .. 1 stands in
}

TEST(Spline, Weights) {
    Spline plain = bezier_cubic();
    Spline ones = plain;
    ones.weights = {1, 1, 1, 1};
    Spline short_weights = plain;
    // Two weights for four points. As both are 1, ignoring the list and filling it up with ones
    // give the same curve, so this test does not tell the two apart.
    short_weights.weights = {1, 1};
    for (double t : {0.0, 0.3, 0.77, 1.0}) {
        EXPECT_EQ(plain.eval(t), ones.eval(t));
        EXPECT_EQ(plain.eval(t), short_weights.eval(t));
    }
    Spline q = quarter_circle();
    for (double t : {0.0, 0.1, 0.5, 0.9, 1.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(q.eval(t).len(), 1.0, 1e-15);
        // The tangent of a circle is perpendicular to the radius.
        EXPECT_NEAR(q.unit_tangent(t).dot(q.eval(t)), 0.0, 1e-12);
    }
    EXPECT_NEAR(q.length(), kPi / 2, 1e-7);
}

// Weights far from 1 keep the curve: the weighted sums of survey coordinates overflowed for a
// weight near the largest double, and weights near the smallest made the sum of weights vanish,
// so the point fell to the origin.
TEST(Spline, ExtremeWeightsKeepTheCurve) {
    const Spline base = Spline::from_control(
        {{512000.125, 4187000.5}, {512002.5, 4187003.5}, {512011.75, 4187005.75}, {512020.5, 4186991.5}, {512031, 4187005}},
        3);
    Spline huge = base, tiny = base, plain = base;
    huge.weights = {1, 1, 1e308, 1, 1};
    // These are the plain weights times 1e-305. A factor common to all the weights cancels in a
    // rational curve, so points and derivatives must match those of plain.
    tiny.weights = {1e-305, 2e-305, 1e-305, 1e-305, 1e-305};
    plain.weights = {1, 2, 1, 1, 1};
    for (double t : {0.0, 0.2, 0.5, 0.71, 1.0}) {
        SCOPED_TRACE(t);
        // The huge weight draws every inner point onto its control point; the ends stay.
        const Vec2 expected = t == 0.0 ? base.control.front() : t == 1.0 ? base.control.back() : base.control[2];
        expect_near(huge.eval(t), expected, 1e-6);
        const Vec2 d = huge.derivative(t);
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
        expect_near(tiny.eval(t), plain.eval(t), 1e-6);
        expect_near(tiny.derivative(t), plain.derivative(t), 1e-6 * (1 + plain.derivative(t).len()));
    }
}

TEST(Spline, DerivativeMatchesDifferences) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-10, 10), wgt(0.3, 3);
    for (std::size_t p : {1u, 2u, 3u, 5u}) {
        Spline s = Spline::from_control({}, p);
        std::vector<Vec2> pts;
        for (int i = 0; i < 9; ++i) pts.emplace_back(coord(rng), coord(rng));
        s = Spline::from_control(pts, p);
        for (std::size_t i = 0; i < pts.size(); ++i) s.weights.push_back(wgt(rng));
        // None of these parameters lies within h of a knot for the degrees used. With degree 1 the
        // derivative jumps at the knots, here multiples of 1/8, and a central difference across
        // one would mix both sides.
        for (double t : {0.05, 0.31, 0.47, 0.64, 0.93}) {
            SCOPED_TRACE(testing::Message() << "p=" << p << " t=" << t);
            const double h = 1e-6;
            Vec2 fd = (s.eval(t + h) - s.eval(t - h)) / (2 * h);
            expect_near(s.derivative(t), fd, 1e-4 * (1 + fd.len()));
        }
    }
}

TEST(Spline, UnitTangentFallsBackToChord) {
    // The first control point is doubled: the derivative vanishes at the start.
    Spline s = Spline::from_control({{0, 0}, {0, 0}, {1e6, 0}, {2e6, 0}}, 3);
    // The derivative here is 3 times the first control leg, which has no length. The curve leaves
    // the start with x near 3e6 · h² after a step h, so a short chord still shows the direction;
    // in the tiny curve below it is only 3 · h².
    EXPECT_EQ(s.derivative(0), Vec2(0, 0));
    expect_near(s.unit_tangent(0), {1, 0});
    // At a small scale the chord is 1e-9 or shorter too.
    Spline tiny = Spline::from_control({{0, 0}, {0, 0}, {1, 0}, {2, 0}}, 3);
    EXPECT_EQ(tiny.unit_tangent(0), Vec2(0, 0));
    Spline point = Spline::from_control({{1, 1}, {1, 1}}, 1);
    EXPECT_EQ(point.unit_tangent(0.5), Vec2(0, 0));
    // A NaN parameter is taken as the start of the domain here, whereas eval passes the NaN on.
    EXPECT_EQ(bezier_cubic().derivative(kNan), bezier_cubic().derivative(0));
}

TEST(Spline, TessellationCounts) {
    Spline s = bezier_cubic();
    const auto fine = s.tessellate(1e-9);
    // A tolerance that is zero, negative or NaN counts as the finest, and must not loop or divide
    // its way out of the cap of 4001 points.
    for (double tol : {0.0, -1.0, kNan}) EXPECT_EQ(s.tessellate(tol), fine);
    EXPECT_EQ(fine.size(), 4001u);
    EXPECT_EQ(fine.front(), Vec2(0, 0));
    EXPECT_EQ(fine.back(), Vec2(4, 0));
    Spline flat = Spline::from_control({{2, 2}, {2, 2}, {2, 2}, {2, 2}}, 3);
    // A curve without extent still gets the floor of 24 segments, 25 points with the start.
    EXPECT_EQ(flat.tessellate(0.1).size(), 3u * 8 + 1);
    // A NaN control coordinate: the minimum sample count, no crash.
    Spline nan_control = bezier_cubic();
    nan_control.control[1].x = kNan;
    EXPECT_EQ(nan_control.tessellate(0.1).size(), 3u * 8 + 1);
    EXPECT_TRUE(nan_control.bounds().is_empty() || !std::isnan(nan_control.bounds().min.x));
    Spline inf_control = bezier_cubic();
    inf_control.control[2].y = std::numeric_limits<double>::infinity();
    // An infinite coordinate drives the count to the cap, whereas the NaN above leaves it at the
    // floor.
    EXPECT_EQ(inf_control.tessellate(0.1).size(), 4001u);
}

TEST(Spline, Lengths) {
    Spline line = Spline::from_control({{1, 1}, {4, 5}}, 1);
    EXPECT_NEAR(line.length(), 5.0, 1e-12);
    Spline s = bezier_cubic();
    // The order of the two parameters must not matter, not even in the last bit.
    EXPECT_EQ(s.length_between(0.2, 0.7), s.length_between(0.7, 0.2));
    EXPECT_EQ(s.length_between(-5, 5), s.length());
    EXPECT_EQ(s.length_between(0, kNan), 0.0);
    EXPECT_EQ(s.length_between(0.3, 0.3), 0.0);
    // A repeated knot gives no interval of its own.
    const std::vector<double> knots{0, 0, 0.5, 0.5, 1, 1};
    const auto iv = Spline::length_intervals(knots, 0, 1);
    // The distinct knots 0, 0.5 and 1 bound two spans, each cut into four pieces. The fourth piece
    // ends at 0.5 and the fifth starts there, so no piece straddles the knot, where the curve may
    // be less smooth.
    ASSERT_EQ(iv.size(), 8u);
    EXPECT_EQ(iv[3].second, 0.5);
    EXPECT_EQ(iv[4].first, 0.5);
    EXPECT_TRUE(Spline::length_intervals(knots, 0.2, 0.2).empty());
}

TEST(Spline, ParamAtLength) {
    Spline line = Spline::from_control({{0, 0}, {10, 0}}, 1);
    EXPECT_NEAR(line.param_at_length(0, 2.5), 0.25, 1e-12);
    // A negative distance walks back: 2.5 of 10 from the end leaves 0.75.
    EXPECT_NEAR(line.param_at_length(1, -2.5), 0.75, 1e-12);
    EXPECT_EQ(line.param_at_length(0.5, 100), 1.0);
    EXPECT_EQ(line.param_at_length(0.5, -100), 0.0);
    EXPECT_EQ(line.param_at_length(3, 0), 1.0);
    // A NaN distance means no walk, so the start comes back unchanged; a NaN start, as in the next
    // line, means the start of the domain.
    EXPECT_EQ(line.param_at_length(0.4, kNan), 0.4);
    EXPECT_NEAR(line.param_at_length(kNan, 5), 0.5, 1e-12);
    Spline s = bezier_cubic();
    // The round trip holds only while the walk stays inside the curve. The curve is at least 5
    // long and less than 0.7 of that lies before 0.1, so 3.2 does not reach the end, where the
    // result would be clamped.
    for (double d : {0.5, 1.7, 3.2}) {
        double t = s.param_at_length(0.1, d);
        EXPECT_NEAR(s.length_between(0.1, t), d, 1e-9);
        double back = s.param_at_length(t, -d);
        EXPECT_NEAR(back, 0.1, 1e-9);
    }
}


// A walk measured once gives, for every length, the very parameter of the walk from its start,
// past the end, against its direction and on a record without a domain too.
TEST(Spline, LengthWalkGivesTheWalksOwnParameters) {
    std::vector<Vec2> wave;
    for (int i = 0; i < 40; ++i) wave.push_back({i * 1.0, (i % 2) * 3.0});
    struct Case {
        const char* name;
        Spline s;
        double t0;
    };
    const Case cases[] = {
        {"cubic from inside", bezier_cubic(), 0.1},
        {"rational arc", quarter_circle(), 0.0},
        {"many spans", Spline::from_control(wave, 3), 7.5},
        {"start past the domain", Spline::from_control(wave, 3), 1e9},
        {"no domain", Spline{}, kNan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double total = c.s.length();
        for (bool forward : {true, false}) {
            const auto walk = c.s.length_walk(c.t0, forward);
            for (double f : {0.0, 1e-9, 0.013, 0.25, 0.5, 0.77, 0.999999, 1.0, 1.5}) {
                // Each walk is asked for both signs, so one measured forward must also answer a
                // distance that runs backward from its start.
                for (double sign : {1.0, -1.0}) {
                    // A record without a domain has length 0; taking 1 instead keeps the distances
                    // from all being zero.
                    const double d = sign * f * (total > 0.0 ? total : 1.0);
                    EXPECT_EQ(c.s.param_at_length(walk, d), c.s.param_at_length(c.t0, d)) << forward << " " << d;
                }
            }
            EXPECT_EQ(c.s.param_at_length(walk, kNan), c.s.param_at_length(c.t0, kNan));
        }
    }
}
TEST(Spline, FromControl) {
    std::vector<Vec2> five{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
    Spline s = Spline::from_control(five, 3);
    // Five points of degree 3 need 9 knots: four at each end leave a single inner one, halfway.
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
    EXPECT_TRUE(s.is_valid());
    EXPECT_EQ(s.fit_opts, FitOptions{});
    // The degree is brought into 1 to the point count less one: 9 becomes 4 for five points, and 0
    // becomes 1.
    EXPECT_EQ(Spline::from_control(five, 9).degree, 4u);
    EXPECT_EQ(Spline::from_control(five, 0).degree, 1u);
    Spline one = Spline::from_control({{1, 2}}, 3);
    EXPECT_EQ(one.degree, 1u);
    // One point gets the knots of a two-point line. 1 + 1 + 1 = 3 knots would match the count, not
    // 4, so the record stays invalid, as the next check demands.
    EXPECT_EQ(one.knots, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_FALSE(one.is_valid());
    EXPECT_EQ(Spline::from_control({}, 2).knots, (std::vector<double>{0, 0, 1, 1}));
    std::vector<Vec2> many(60, {0, 0});
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = {double(i), double(i % 3)};
    Spline capped = Spline::from_control(many, 59);
    EXPECT_EQ(capped.degree, kMaxSplineDegree);
    EXPECT_TRUE(capped.is_valid());
}

TEST(Spline, BasisIsPartitionOfUnity) {
    const std::vector<double> knots{0, 0, 0, 0, 0.2, 0.5, 0.5, 0.9, 1, 1, 1, 1};
    for (double t : {0.0, 0.1, 0.2, 0.5, 0.7, 0.95}) {
        // Finds the span with knots[s] <= t < knots[s + 1]. For t = 0.5 the search passes both
        // equal knots and stops at 6, the span from 0.5 to 0.9; stopping between them would pick a
        // span of no width. The bound 8 is the control point count, 12 - 3 - 1.
        std::size_t s = 3;
        while (s + 1 < 8 && t >= knots[s + 1]) ++s;
        auto b = spline::basis(s, t, 3, knots);
        ASSERT_EQ(b.size(), 4u);
        double sum = 0;
        for (double v : b) sum += v;
        EXPECT_NEAR(sum, 1.0, 1e-14);
    }
    // Spans beyond the knots read missing knots as 0 instead of running off the sequence.
    auto far = spline::basis(40, 0.5, 3, knots);
    EXPECT_EQ(far.size(), 4u);
}

TEST(Spline, JsonAndGuard) {
    Spline s = quarter_circle();
    s.weights[1] = 0.5;
    s.fit = {{1, 0}};
    EXPECT_EQ(brivok_base::json::to_text(s),
              R"({"degree":2,"knots":[0.0,0.0,0.0,1.0,1.0,1.0],"control":[{"x":1.0,"y":0.0},{"x":1.0,"y":1.0},)"
              R"({"x":0.0,"y":1.0}],"weights":[1.0,0.5,1.0],"fit":[{"x":1.0,"y":0.0}],"closed":false,)"
              R"("fit_opts":{"knots":"Chord","start_tangent":null,"end_tangent":null,"tolerance":0.0}})");
    EXPECT_EQ(brivok_base::json::to_text(Spline::from_control({}, 1)),
              R"({"degree":1,"knots":[0.0,0.0,1.0,1.0],"control":[],"weights":[],"fit":[],"closed":false,)"
              R"("fit_opts":{"knots":"Chord","start_tangent":null,"end_tangent":null,"tolerance":0.0}})");
    EXPECT_TRUE(finite::is_finite(s));
    s.degree = 1000;  // the degree is not a double and is not tested
    EXPECT_TRUE(finite::is_finite(s));
    // Each change spoils one part of the record, so a part that the check forgets to visit shows
    // up as a failure.
    for (auto change : std::vector<void (*)(Spline&)>{
             [](Spline& x) { x.knots[5] = kNan; },
             [](Spline& x) { x.control[2].y = kNan; },
             [](Spline& x) { x.weights[0] = -std::numeric_limits<double>::infinity(); },
             [](Spline& x) { x.fit[0].x = kNan; },
             [](Spline& x) { x.fit_opts.tolerance = kNan; },
         }) {
        Spline bad = quarter_circle();
        bad.fit = {{1, 0}};
        change(bad);
        EXPECT_FALSE(finite::is_finite(bad));
    }
}

TEST(SplineSolve, DenseElimination) {
    // The first pivot is zero, so this is solvable only by swapping rows: the equations read x1 =
    // 2 and x0 = 3.
    auto x = spline::solve({{0, 1}, {1, 0}}, {2, 3});
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, (std::vector<double>{3, 2}));
    // The first column is all zeros, so no swap finds a pivot, and the solver must report failure.
    // A NaN pivot is refused in the same way.
    EXPECT_FALSE(spline::solve({{0, 1}, {0, 2}}, {1, 1}));
    EXPECT_FALSE(spline::solve({{kNan, 0}, {0, 1}}, {1, 1}));
    // A system without unknowns has a solution, the empty one, which is not the same as failure.
    auto empty = spline::solve({}, {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// The box skips spans that cannot widen it; it must still be exactly the box of every sample,
// for wandering and looping curves, rational ones, repeated and unclamped knots, and points
// far from the origin (where the rounding margin matters).
TEST(Spline, BoundsAreTheBoxOfEverySample) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int round = 0; round < 400; ++round) {
        Spline s;
        s.degree = 1 + round % 5;
        const std::size_t n = s.degree + 1 + static_cast<std::size_t>(rng() % 30);
        const double far = round % 4 == 0 ? 1e7 : 0.0;
        double x = far, y = -far;
        for (std::size_t i = 0; i < n; ++i) {
            x += u(rng) * (round % 3 == 0 ? 100.0 : 1.0);
            y += u(rng) * 3.0;
            s.control.push_back({x, y});
            if (round % 2 == 1) s.weights.push_back(0.2 + (u(rng) + 1.0) * 2.0);
        }
        // The degree follows the same cycle of five, so unclamped knots come with degree 5 only.
        const bool clamped = round % 5 != 4;
        double k = 0.0;
        for (std::size_t i = 0; i < n + s.degree + 1; ++i) {
            const bool end_run = clamped && (i <= s.degree || i >= n);
            if (!end_run && i > 0 && rng() % 6 != 0) k += 0.5 + (u(rng) + 1.0);  // sometimes repeated
            // Raising the end run to at least 1 keeps the domain from being empty. With degree 3
            // and 4 points there are no inner knots, so k is still 0 there, and the knots become
            // four zeros and four ones.
            s.knots.push_back(i >= n && clamped ? (k = std::max(k, 1.0)) : k);
        }
        ASSERT_TRUE(s.is_valid()) << round;
        // The comparison below is exact, so bounds is tied to this tolerance: a change of the
        // sampling on one side only can shift the extreme points and fail the test.
        const Bounds2 want = Bounds2::from_points(s.tessellate(0.001));
        const Bounds2 got = s.bounds();
        EXPECT_EQ(got.min, want.min) << round;
        EXPECT_EQ(got.max, want.max) << round;
    }
}

// Whether the exact box lies strictly inside a box is told from the control points alone: where
// it says so, uniting the two must give the box bit for bit; boxes the curve touches, and records
// whose curve may leave its control points' box, must be answered no.
TEST(Spline, BoundsInsideOnlyWhereTheyAddNothing) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto grown = [](const Bounds2& b, double by) {
        // The margin grows with the largest coordinate because rounding does: near 1e7 a factor of
        // 1e-9 gives about 0.01, near 50 only 5e-8.
        const double s = std::max({std::fabs(b.min.x), std::fabs(b.min.y), std::fabs(b.max.x), std::fabs(b.max.y)});
        return Bounds2::of(b.min - Vec2(s * by, s * by), b.max + Vec2(s * by, s * by));
    };
    for (int round = 0; round < 200; ++round) {
        const std::size_t degree = 1 + static_cast<std::size_t>(round % 4);
        const std::size_t n = degree + 1 + static_cast<std::size_t>(rng() % 20);
        const double far = round % 3 == 0 ? 1e7 : 0.0;
        std::vector<Vec2> points;
        std::vector<double> weights;
        for (std::size_t i = 0; i < n; ++i) {
            points.push_back({far + u(rng) * 50.0, u(rng) * 50.0});
            if (round % 2 == 1) weights.push_back(0.01 + (u(rng) + 1.0) * 20.0);
        }
        Spline s = Spline::from_control(points, degree);
        s.weights = weights;
        ASSERT_TRUE(s.is_valid()) << round;
        const Bounds2 exact = s.bounds();
        const Bounds2 hull = Bounds2::from_points(s.control);
        const Bounds2 loose = grown(hull, 1e-9);
        EXPECT_TRUE(s.bounds_inside(loose)) << round;
        EXPECT_EQ(loose.union_with(exact), loose) << round;
        EXPECT_FALSE(s.bounds_inside(exact)) << round;
        // Even the control points' own box is answered no, though it holds the curve: the method
        // needs some room beyond it for rounding.
        EXPECT_FALSE(s.bounds_inside(hull)) << round;
    }

    // Records whose curve may leave the control points' box, or whose sums could round away.
    const Bounds2 wide = Bounds2::of({-100, -100}, {100, 100});
    Spline base = bezier_cubic();
    // The unedited record gets a yes, so each no below comes from the edit alone.
    ASSERT_TRUE(base.bounds_inside(wide));
    struct Case {
        const char* what;
        void (*edit)(Spline&);
    };
    const Case cases[] = {
        {"negative weight", [](Spline& s) { s.weights = {1, -0.5, 1, 1}; }},
        {"zero weight", [](Spline& s) { s.weights = {1, 0, 1, 1}; }},
        {"huge weight", [](Spline& s) { s.weights = {1, 1e9, 1, 1}; }},
        {"NaN weight", [](Spline& s) { s.weights = {1, kNan, 1, 1}; }},
        {"NaN control point", [](Spline& s) { s.control[1].x = kNan; }},
        {"infinite knot", [](Spline& s) { s.knots.back() = std::numeric_limits<double>::infinity(); }},
        {"no control points", [](Spline& s) { s.control.clear(); }},
    };
    for (const Case& c : cases) {
        Spline s = base;
        c.edit(s);
        EXPECT_FALSE(s.bounds_inside(wide)) << c.what;
    }
    EXPECT_FALSE(base.bounds_inside(Bounds2()));
    // A negative weight takes the curve out of its control points' box: a yes would lose that part.
    Spline out = quarter_circle();
    out.weights = {1, -0.3, 1};
    const Bounds2 hull = Bounds2::from_points(out.control);
    EXPECT_FALSE(out.bounds_inside(Bounds2::of(hull.min - Vec2(0.01, 0.01), hull.max + Vec2(0.01, 0.01))));
    // At 0.8 the weighted x is 0.04 - 0.096 = -0.056 and the sum of weights 0.584, so x is about
    // -0.096, well left of the control points' edge at 0.
    EXPECT_LT(out.bounds().min.x, hull.min.x - 0.01);
}
