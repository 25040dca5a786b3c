/*
 * Checks spline fitting in layers: parameters, point cleaning and knot vectors first, then the
 * band solver, then whole fits through open_fit, closed_fit, kinked_fit and Spline::fit_with. The
 * low-level tests compare with short hand-worked lists, while many curve tests recompute params()
 * for the same points and evaluate the spline there. Those parameters match only if the kind and
 * the closed flag are the ones used for the fit. Random data comes from generators with fixed
 * seeds, and the tests share no mutable state, so they can run in any order.
 */
#include "geom/spline_fit.hpp"

#include <cmath>
#include <optional>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "geom/internal/spline_band.hpp"
#include "geom/tests/kit.hpp"

using namespace brivok_geom;
using namespace brivok_geom::spline_fit;
using namespace brivok_geom::test;

namespace {

// ASSERT_EQ returns from this helper only. That keeps the loop from reading past a shorter vector,
// but the calling test carries on after the failure.
void expect_knots(const std::vector<double>& got, const std::vector<double>& want, double tol = 1e-15) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "knot " << i;
}

// The curve passes through every fit point at its parameter.
void expect_interpolates(const Spline& s, std::span<const Vec2> pts, KnotParam kind, bool closed, double tol) {
    // A closed list yields one parameter more than it has points, the extra one being the return
    // to the start. The loop runs over the points, so the curve at that closing parameter is not
    // checked here.
    const auto t = params(pts, kind, closed);
    for (std::size_t i = 0; i < pts.size(); ++i) expect_near(s.eval(t[i]), pts[i], tol);
}

// step changes only the x spacing. With step 0 the points all lie on x = 0 and differ in y alone.
std::vector<Vec2> wave(std::size_t n, double step = 1.0) {
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i < n; ++i) pts.emplace_back(i * step, std::sin(i * 0.7) * 3);
    return pts;
}

// The sides are AB = 4, BC = sqrt(10) and CD = sqrt(13). As they are unequal, chord and uniform
// parameters differ for these points.
const Vec2 A{0, 0}, B{4, 0}, C{5, 3}, D{2, 5};

}  // namespace

TEST(SplineFitParams, Kinds) {
    const std::vector<Vec2> line{{0, 0}, {1, 0}, {2, 0}, {4, 0}};
    // The segments are 1, 1 and 2 long, 4 in total, so the running sums 1, 2 and 4 become 0.25,
    // 0.5 and 1.
    expect_knots(params(line, KnotParam::Chord, false), {0, 0.25, 0.5, 1});
    expect_knots(params(line, KnotParam::Uniform, false), {0, 1.0 / 3, 2.0 / 3, 1});
    expect_knots(params(line, KnotParam::Uniform, true), {0, 0.25, 0.5, 0.75, 1});
    const std::vector<Vec2> sq{{0, 0}, {4, 0}, {4, 1}};
    // Segments of 4 and 1 count as their roots 2 and 1, which puts the middle point at 2 / (2 +
    // 1). Plain chord length would put it at 4/5.
    expect_knots(params(sq, KnotParam::SqrtChord, false), {0, 2.0 / 3, 1});
    // Coincident points have zero total length, so dividing by it would give NaN. The expected
    // result is still a usable 0 to 1 range.
    expect_knots(params(std::vector<Vec2>{{1, 1}, {1, 1}}, KnotParam::Chord, false), {0, 1});
    EXPECT_TRUE(params({}, KnotParam::Chord, false).empty());
    expect_knots(params({}, KnotParam::Chord, true), {0});
    EXPECT_DOUBLE_EQ(chord_length(line), 4.0);
    EXPECT_EQ(chord_length(std::vector<Vec2>{{1, 1}}), 0.0);
}

TEST(SplineFitParams, KinksAndCleaning) {
    struct Case {
        const char* name;
        std::vector<Vec2> in;
        bool closed;
        std::vector<Vec2> points;
        std::vector<bool> kinks;
    };
    // A flag marks a point that absorbed a neighbouring repeat. The closing point of a closed list
    // is dropped without a flag, since it only restates the start, and it stays if dropping it
    // would leave two points. In ABCDAA the two last A merge into a flagged point, which is then
    // dropped as the closing one, so its flag passes to the first A.
    const Case cases[] = {
        {"ABBC", {A, B, B, C}, false, {A, B, C}, {false, true, false}},
        {"AAB", {A, A, B}, false, {A, B}, {true, false}},
        {"within 1e-12", {A, {1e-13, 0}, B}, false, {A, B}, {true, false}},
        {"closed ABCA", {A, B, C, A}, true, {A, B, C}, {false, false, false}},
        {"closed ABA keeps three", {A, B, A}, true, {A, B, A}, {false, false, false}},
        {"closed ABCCA", {A, B, C, C, A}, true, {A, B, C}, {false, false, true}},
        {"closed ABCDAA moves the flag", {A, B, C, D, A, A}, true, {A, B, C, D}, {true, false, false, false}},
        {"NaN is kept", {A, {std::nan(""), 0}, {std::nan(""), 0}}, false, {}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cleaned k = kinks(c.in, c.closed);
        // The NaN case leaves points empty because NaN compares unequal to itself, so a list
        // holding it could never match. Its kept points are checked through the flags and the
        // equal sizes instead.
        if (!c.points.empty()) {
            EXPECT_EQ(k.points, c.points);
        }
        EXPECT_EQ(k.kinks, c.kinks);
        EXPECT_EQ(k.points.size(), k.kinks.size());
    }
}

TEST(SplineFitKnots, Interpolation) {
    struct Case {
        std::vector<double> t;
        bool s, e;
        std::size_t degree;
        std::vector<double> knots;
    };
    // Points and end tangents each count as one condition, and the degree is one less than their
    // number, held between 1 and 3. An inner knot averages three successive parameters: 0.25, 0.5
    // and 0.75 give 0.5. A start tangent moves the averaging one place earlier, so 0, 0.2 and 0.5
    // give 0.7 / 3. With fewer than two parameters the result is the plain line, whatever the
    // tangents.
    const Case cases[] = {
        {{0, 0.5, 1}, false, false, 2, {0, 0, 0, 1, 1, 1}},
        {{0, 0.25, 0.5, 0.75, 1}, false, false, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}},
        {{0, 1}, false, false, 1, {0, 0, 1, 1}},
        {{0, 1}, true, true, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {{0, 1}, true, false, 2, {0, 0, 0, 1, 1, 1}},
        {{0, 0.2, 0.5, 1}, true, false, 3, {0, 0, 0, 0, 0.7 / 3, 1, 1, 1, 1}},
        {{0}, false, false, 1, {0, 0, 1, 1}},
        {{}, false, false, 1, {0, 0, 1, 1}},
        {{}, true, true, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        InterpKnots ik = interp_knots(c.t, c.s, c.e);
        EXPECT_EQ(ik.degree, c.degree);
        expect_knots(ik.knots, c.knots);
    }
}

TEST(SplineFitKnots, LeastSquaresAndPeriodic) {
    std::vector<double> t;
    for (int j = 0; j <= 9; ++j) t.push_back(j / 9.0);
    // Five control points of degree 3 need 5 + 3 + 1 = 9 knots, of which eight are clamped ends
    // and one is free. Ten parameters shared over two spans make five per span, so the free knot
    // falls on t[4] = 4/9.
    expect_knots(lsq_knots(t, 5, 3), {0, 0, 0, 0, 4.0 / 9, 1, 1, 1, 1});
    expect_knots(lsq_knots(t, 4, 3), {0, 0, 0, 0, 1, 1, 1, 1});
    // A cubic needs at least four control points, so asking for two gives the same knots as asking
    // for four.
    expect_knots(lsq_knots(t, 2, 3), {0, 0, 0, 0, 1, 1, 1, 1});
    EXPECT_EQ(lsq_knots({}, 7, 3).size(), 11u);  // no parameters: missing ones read as 0
    // The inner part is the parameters themselves. Three knots on either side repeat them shifted
    // by the period 1, so 0.25 becomes -0.75 before the start and 1.25 after the end, which makes
    // 4 + 2 * 3 + 1 = 11 knots.
    expect_knots(periodic_knots(std::vector<double>{0, 0.25, 0.5, 0.75, 1}, 4, 3),
                 {-0.75, -0.5, -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75});
    // Zero points give the eight knots that one point would need, 1 + 2 * 3 + 1.
    EXPECT_EQ(periodic_knots({}, 0, 3).size(), 8u);
}

TEST(SplineFitInfer, RecoversParametrisation) {
    // Unevenly spaced points: the three kinds give different knots.
    const std::vector<Vec2> uneven{{0, 0}, {1, 0}, {5, 1}, {6, 4}, {12, 4}, {13, 9}};
    for (KnotParam kind : {KnotParam::Chord, KnotParam::SqrtChord, KnotParam::Uniform}) {
        SCOPED_TRACE(kind.name());
        FitOptions o;
        o.knots = kind;
        EXPECT_EQ(Spline::fit_with(uneven, false, o).infer_knot_param(), kind);
        EXPECT_EQ(Spline::fit_with(uneven, true, o).infer_knot_param(), kind);
        o.start_tangent = Vec2(0, 1);
        EXPECT_EQ(Spline::fit_with(uneven, false, o).infer_knot_param(), kind);
        // A doubled point makes a corner; the run after it is long enough to tell the kinds apart.
        const std::vector<Vec2> kinked{{0, 0}, {1, 0}, {1, 0}, {5, 1}, {6, 4}, {12, 4}, {13, 9}, {15, 2}};
        // The run before the doubled point has two points and so no inner knots. The run from it
        // to the end has six points, whose cubic has two inner knots, and these carry the evidence
        // for the kind. The start tangent set above is still in the options.
        EXPECT_EQ(Spline::fit_with(kinked, false, o).infer_knot_param(), kind);
        EXPECT_EQ(Spline::fit_with(kinked, true, o).infer_knot_param(), kind);
    }
    FitOptions uniform;
    uniform.knots = KnotParam::Uniform;
    // Evenly spaced points: every kind gives the same knots and Chord is tried first.
    EXPECT_EQ(Spline::fit_with(wave(6, 0), false, uniform).fit.size(), 6u);
    const std::vector<Vec2> even{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    EXPECT_EQ(Spline::fit_with(even, false, uniform).infer_knot_param(), KnotParam::Chord);
    // Four points: one Bezier piece whatever the kind.
    EXPECT_EQ(Spline::fit_with(std::vector<Vec2>(uneven.begin(), uneven.begin() + 4), false, uniform)
                  .infer_knot_param(),
              KnotParam::Chord);
    Spline two = Spline::fit_with(std::vector<Vec2>{A, B}, false, uniform);
    EXPECT_EQ(two.infer_knot_param(), KnotParam::Uniform);  // too few fit points: the stored kind
    // The stored kind is Uniform, so the Chord answers below show that unusable knots lead to the
    // default and not to the stored kind.
    Spline flat = Spline::fit_with(uneven, false, uniform);
    flat.knots.assign(flat.knots.size(), 2.0);  // a domain of zero length
    EXPECT_EQ(flat.infer_knot_param(), KnotParam::Chord);
    flat.knots.resize(2);
    EXPECT_EQ(flat.infer_knot_param(), KnotParam::Chord);
    // A least-squares fit is recognised by its own knot placement.
    FitOptions lsq;
    lsq.knots = KnotParam::SqrtChord;
    lsq.tolerance = 0.5;
    Spline approx = Spline::fit_with(wave(40), false, lsq);
    // Makes sure the least-squares path was taken. An interpolating result would have 40 control
    // points and would test the other knot placement.
    ASSERT_LT(approx.control.size(), 40u);
    EXPECT_EQ(approx.infer_knot_param(), KnotParam::SqrtChord);
    const std::vector<Vec2> loop{{0, 0}, {1, 0.2}, {5, 1}, {6, 4}, {12, 4}, {13, 9}, {15, 2}, {9, -3}};
    for (KnotParam kind : {KnotParam::SqrtChord, KnotParam::Uniform}) {
        SCOPED_TRACE(kind.name());
        lsq.knots = kind;
        lsq.tolerance = 2;
        Spline ring = Spline::fit_with(loop, true, lsq);
        // Periodic interpolation of these eight points would have 8 + 3 = 11 control points, so a
        // smaller count proves an approximation.
        ASSERT_LT(ring.control.size(), loop.size() + 3);  // fewer than the interpolation's
        EXPECT_EQ(ring.infer_knot_param(), kind);
    }
}

// Fills a dense matrix and a band matrix with the same entries and expects the same answer from
// both solvers, including whether there is one. The sizes include some smaller than the band, such
// as n = 1 with reach 3.
TEST(SplineBand, MatchesDenseSolver) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> val(-1, 1);
    for (std::size_t n : {1u, 2u, 5u, 17u, 40u}) {
        for (auto [kl, ku] : {std::pair<std::size_t, std::size_t>{0, 0}, {1, 2}, {3, 3}, {5, 1}}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " kl=" << kl << " ku=" << ku);
            std::vector<std::vector<double>> dense(n, std::vector<double>(n, 0.0));
            auto band = internal::BandMatrix::make(n, kl, ku);
            ASSERT_TRUE(band);
            for (std::size_t r = 0; r < n; ++r) {
                for (std::size_t c = 0; c < n; ++c) {
                    if (!band->in_band(r, c)) continue;
                    // Small diagonals force row swaps.
                    dense[r][c] = r == c ? 0.01 * val(rng) : val(rng);
                    band->add(r, c, dense[r][c]);
                }
            }
            std::vector<double> bx(n), by(n);
            for (auto& v : bx) v = val(rng);
            for (auto& v : by) v = val(rng);
            // The dense solves must come first, because the band solver overwrites bx and by with
            // the solutions and the right-hand sides are then gone.
            auto x = spline::solve(dense, bx);
            auto y = spline::solve(dense, by);
            const bool ok = band->solve(bx, by);
            ASSERT_EQ(ok, x.has_value());
            if (!ok) continue;
            for (std::size_t i = 0; i < n; ++i) {
                // The allowed error grows with the size of the solution, since small pivots can
                // make it large, and stays at 1e-9 or more near zero.
                EXPECT_NEAR(bx[i], (*x)[i], 1e-9 * (1 + std::fabs((*x)[i])));
                EXPECT_NEAR(by[i], (*y)[i], 1e-9 * (1 + std::fabs((*y)[i])));
            }
        }
    }
    auto singular = internal::BandMatrix::make(3, 1, 1);
    std::vector<double> bx{1, 1, 1}, by{1, 1, 1};
    // Row 1 gets no entries, so the matrix has a zero row and no pivot can be found for it.
    singular->add(0, 0, 1);
    singular->add(2, 2, 1);
    EXPECT_FALSE(singular->solve(bx, by));
    EXPECT_FALSE(internal::BandMatrix::make(10, internal::kMaxBandReach, 1));
    for (std::size_t q : {1u, 2u, 5u, 8u}) {
        // The positions for j = 0 to q - 1 must be a permutation. If two of them coincided, some
        // slot would stay unmarked and the count would fall below q.
        std::vector<bool> seen(q, false);
        for (std::size_t j = 0; j < q; ++j) seen[internal::interleave_position(j, q)] = true;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(q));
    }
}

TEST(SplineOpenFit, SmallCases) {
    Spline one = open_fit(std::vector<Vec2>{A}, {});
    EXPECT_EQ(one.degree, 1u);
    EXPECT_EQ(one.knots, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(one.control, std::vector<Vec2>{A});
    EXPECT_EQ(one.fit, std::vector<Vec2>{A});
    // One control point is too few for degree 1, so the spline keeps its data but reports itself
    // invalid.
    EXPECT_FALSE(one.is_valid());
    EXPECT_TRUE(open_fit({}, {}).control.empty());

    const std::vector<Vec2> seg{{0, 0}, {10, 0}};
    Spline line = open_fit(seg, {});
    EXPECT_EQ(line.degree, 1u);
    EXPECT_EQ(line.control, seg);
    EXPECT_EQ(line.knots, (std::vector<double>{0, 0, 1, 1}));

    FitOptions up;
    up.start_tangent = Vec2(0, 1);
    Spline bent = open_fit(seg, up);
    EXPECT_EQ(bent.degree, 2u);
    EXPECT_EQ(bent.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    ASSERT_EQ(bent.control.size(), 3u);
    // The start derivative of a quadratic piece is 2 * (c1 - c0), and it must equal the unit
    // tangent times the chord length, (0, 10). That puts c1 at (0, 5).
    expect_near(bent.control[1], {0, 5});
    expect_near(bent.control[2], {10, 0});

    const std::vector<Vec2> three{A, B, C};
    Spline quad = open_fit(three, {});
    EXPECT_EQ(quad.degree, 2u);
    expect_interpolates(quad, three, KnotParam::Chord, false, 1e-12);
    const std::vector<Vec2> four{A, B, C, D};
    Spline cubic = open_fit(four, {});
    EXPECT_EQ(cubic.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    expect_interpolates(cubic, four, KnotParam::Chord, false, 1e-12);
}

TEST(SplineOpenFit, TangentsAreEndDerivatives) {
    const auto pts = wave(12);
    FitOptions o;
    o.knots = KnotParam::SqrtChord;
    o.start_tangent = Vec2(0, 1);
    o.end_tangent = Vec2(1, 0);
    Spline s = open_fit(pts, o);
    // Twelve points and two tangents make fourteen conditions, and there is one control point for
    // each.
    EXPECT_EQ(s.control.size(), 14u);
    expect_interpolates(s, pts, KnotParam::SqrtChord, false, 1e-9);
    const double len = chord_length(pts);
    // The parameter runs from 0 to 1 over the whole curve, so a unit direction is scaled by the
    // total chord length to become a derivative. The plain length is used even when the parameters
    // come from square roots.
    expect_near(s.derivative(0), Vec2(0, 1) * len, 1e-9 * len);
    expect_near(s.derivative(1), Vec2(1, 0) * len, 1e-9 * len);
}

// The ends are the end fit points themselves, not their rounding through the solve: a point at
// the origin came out as -0, shown so in listings and files.
TEST(SplineOpenFit, EndsAreTheEndPointsExactly) {
    const std::vector<Vec2> pts = {{0, 0}, {10, 3}, {20, 5}, {25, 9}};
    const std::optional<Vec2> none;
    const std::optional<Vec2> up = Vec2(0, 1), right = Vec2(1, 0);
    for (const auto& [ts, te] : {std::pair{up, right}, std::pair{up, none}, std::pair{none, right}}) {
        FitOptions o;
        o.start_tangent = ts;
        o.end_tangent = te;
        const Spline s = open_fit(pts, o);
        ASSERT_FALSE(s.control.empty());
        EXPECT_EQ(s.control.front(), pts.front());
        // Equality cannot catch the sign, because -0.0 == 0.0 holds, so the sign bit is read
        // directly.
        EXPECT_FALSE(std::signbit(s.control.front().x) || std::signbit(s.control.front().y));
        EXPECT_EQ(s.control.back(), pts.back());
    }
}

TEST(SplineOpenFit, Tolerance) {
    std::vector<Vec2> collinear;
    for (int i = 0; i < 10; ++i) collinear.emplace_back(i, 2 * i);
    FitOptions o;
    o.tolerance = 0.001;
    Spline s = open_fit(collinear, o);
    // Four control points are the fewest a cubic can have, and a straight run needs no more. The
    // ten original points stay in fit.
    EXPECT_EQ(s.control.size(), 4u);
    EXPECT_EQ(s.fit, collinear);
    // Too few or too many points for the search: interpolation.
    o.tolerance = 1;
    EXPECT_EQ(open_fit(wave(4), o).control.size(), 4u);
    EXPECT_EQ(open_fit(wave(301), o).control.size(), 301u);
    // A tolerance no candidate meets: interpolation through every point.
    std::vector<Vec2> zigzag;
    for (int i = 0; i < 30; ++i) zigzag.emplace_back(i, i % 2 ? 1 : -1);
    o.tolerance = 1e-9;
    Spline z = open_fit(zigzag, o);
    EXPECT_EQ(z.degree, 3u);
    EXPECT_EQ(z.control.size(), 30u);
    // Within the tolerance, with fewer control points, ends and tangents kept.
    std::vector<Vec2> pts;
    for (int i = 0; i < 80; ++i) pts.emplace_back(i * 0.25, 3 * std::sin(i * 0.05));
    o.tolerance = 0.05;
    o.start_tangent = Vec2(1, 0.6).normalized();
    o.end_tangent = Vec2(1, -0.4).normalized();
    Spline approx = open_fit(pts, o);
    EXPECT_LT(approx.control.size(), 80u);
    EXPECT_GE(approx.control.size(), 4u);
    EXPECT_EQ(approx.knots.size(), approx.control.size() + 4);
    EXPECT_EQ(approx.eval(0), pts.front());
    EXPECT_EQ(approx.eval(1), pts.back());
    // A zero cross product means the directions are parallel, which is how the tangents are shown
    // to survive the approximation.
    EXPECT_NEAR(approx.unit_tangent(0).cross(*o.start_tangent), 0.0, 1e-12);
    EXPECT_NEAR(approx.unit_tangent(1).cross(*o.end_tangent), 0.0, 1e-12);
    const auto t = params(pts, KnotParam::Chord, false);
    // The error is measured between each point and the curve at that point's own parameter, not at
    // the nearest place on the curve, so this is the stricter of the two readings.
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_LE(approx.eval(t[i]).dist(pts[i]), 0.05);
}

TEST(SplineOpenFit, ManyPointsInterpolate) {
    std::vector<Vec2> pts;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    // The jitter is at most 0.4 either way, so neighbours stay about 0.2 or more apart in x and no
    // repeated point is cleaned away. The control count can therefore equal the point count.
    for (int i = 0; i < 20000; ++i) pts.emplace_back(i + jitter(rng), 50 * std::sin(i * 0.01) + jitter(rng));
    Spline s = open_fit(pts, {});
    ASSERT_TRUE(s.is_valid());
    EXPECT_EQ(s.control.size(), pts.size());
    const auto t = params(pts, KnotParam::Chord, false);
    for (std::size_t i = 0; i < pts.size(); i += 997) expect_near(s.eval(t[i]), pts[i], 1e-6);
}

TEST(SplineOpenFit, NonFinitePointsFallBack) {
    const double nan = std::nan("");
    const std::vector<Vec2> pts{A, {nan, 1}, C, D};
    // Only the shape of the result is checked, as the coordinates cannot be meaningful with a NaN
    // among the points. The closed case below mainly requires that infinite and overflowing
    // distances still let the fit return.
    Spline s = open_fit(pts, {});
    EXPECT_EQ(s.degree, 3u);
    EXPECT_EQ(s.control.size(), 4u);
    EXPECT_EQ(s.fit.size(), 4u);
    const double inf = std::numeric_limits<double>::infinity();
    Spline far = Spline::fit_with(std::vector<Vec2>{A, {inf, 0}, C, {1e308, -1e308}, D}, true, {});
    EXPECT_TRUE(far.closed);
}

TEST(SplineClosedFit, Square) {
    const std::vector<Vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Spline s = closed_fit(square, KnotParam::Chord, 0);
    EXPECT_EQ(s.degree, 3u);
    ASSERT_EQ(s.control.size(), 7u);
    EXPECT_EQ(s.knots.size(), 11u);
    EXPECT_TRUE(s.closed);
    EXPECT_TRUE(s.is_valid());
    // A periodic cubic repeats its first three control points at the end, which gives 4 + 3 = 7
    // here. This repetition makes position and derivative agree at the seam, so an edit to one
    // copy must be made to the other.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(s.control[4 + k], s.control[k]);
    expect_interpolates(s, square, KnotParam::Chord, true, 1e-12);
    expect_near(s.eval(1), s.eval(0), 1e-12);
    expect_near(s.derivative(1), s.derivative(0), 1e-9);

    std::vector<Vec2> repeated = square;
    repeated.push_back(square[0]);
    EXPECT_EQ(closed_fit(repeated, KnotParam::Chord, 0).fit, square);

    Spline aba = closed_fit(std::vector<Vec2>{A, B, A}, KnotParam::Chord, 0);
    EXPECT_EQ(aba.fit, (std::vector<Vec2>{A, B, A}));
    EXPECT_TRUE(aba.closed);

    Spline two = closed_fit(std::vector<Vec2>{A, B}, KnotParam::Chord, 0);
    // Two points are too few for a periodic cubic. The curve instead goes from A through B and
    // back to A, three points in all and hence degree 2, while fit keeps just the two given.
    EXPECT_EQ(two.degree, 2u);
    EXPECT_EQ(two.fit, (std::vector<Vec2>{A, B}));
    EXPECT_TRUE(two.closed);
    expect_near(two.eval(0), A);
    expect_near(two.eval(1), A);
    EXPECT_TRUE(closed_fit({}, KnotParam::Chord, 0).closed);
}

TEST(SplineClosedFit, LeastSquaresAndManyPoints) {
    std::vector<Vec2> circle;
    for (int i = 0; i < 100; ++i) circle.push_back(Vec2::from_angle(i * kTau / 100) * 10);
    Spline s = closed_fit(circle, KnotParam::Chord, 0.01);
    // Interpolation would need 100 + 3 control points, so a count below 40 shows that the
    // tolerance was put to use.
    EXPECT_LT(s.control.size(), 40u);
    EXPECT_TRUE(s.is_valid());
    const auto t = params(circle, KnotParam::Chord, true);
    for (std::size_t i = 0; i < circle.size(); ++i) EXPECT_LE(s.eval(t[i]).dist(circle[i]), 0.01);
    expect_near(s.derivative(1), s.derivative(0), 1e-9);

    std::vector<Vec2> big;
    for (int i = 0; i < 20000; ++i) big.push_back(Vec2::from_angle(i * kTau / 20000) * (100 + (i % 7)));
    Spline b = closed_fit(big, KnotParam::SqrtChord, 0);
    ASSERT_EQ(b.control.size(), big.size() + 3);
    const auto tb = params(big, KnotParam::SqrtChord, true);
    for (std::size_t i = 0; i < big.size(); i += 1009) expect_near(b.eval(tb[i]), big[i], 1e-6);
}

TEST(SplineKinkedFit, CornerAtRepeatedPoint) {
    const std::vector<Vec2> pts{A, B, B, C, D};
    Spline s = Spline::fit_with(pts, false, {});
    ASSERT_TRUE(s.is_valid());
    EXPECT_EQ(s.degree, 3u);
    // The run A, B is a line and B, C, D a quadratic. Both are raised to degree 3 with four
    // control points each, and they share B, so 4 + 4 - 1 = 7. Raising the line places its inner
    // control points at one and two thirds of AB.
    ASSERT_EQ(s.control.size(), 7u);
    ASSERT_EQ(s.knots.size(), 11u);
    EXPECT_EQ(s.fit, pts);
    expect_near(s.control[1], A + (B - A) / 3);
    expect_near(s.control[2], A + (B - A) * (2.0 / 3));
    EXPECT_EQ(s.control[3], B);
    // The corner sits at the share of the total chord length used up by the first run, 4 / (4 +
    // 3.162 + 3.606), about 0.371. The knot appears three times there, which for a cubic keeps the
    // position continuous but lets the direction jump.
    const double junction = A.dist(B) / (A.dist(B) + B.dist(C) + C.dist(D));
    EXPECT_NEAR(s.knots[4], junction, 1e-15);
    EXPECT_EQ(s.knots[4], s.knots[5]);
    EXPECT_EQ(s.knots[5], s.knots[6]);
    EXPECT_EQ(s.eval(junction), B);
    // A corner: the directions on both sides differ.
    EXPECT_GT(std::fabs(s.unit_tangent(junction - 1e-9).cross(s.unit_tangent(junction + 1e-9))), 0.1);
    EXPECT_EQ(s.knots.front(), 0.0);
    EXPECT_EQ(s.knots.back(), 1.0);

    FitOptions o;
    o.start_tangent = Vec2(0, 1);
    o.end_tangent = Vec2(-1, 0);
    Spline t = Spline::fit_with(pts, false, o);
    expect_near(t.unit_tangent(0), {0, 1}, 1e-12);
    expect_near(t.unit_tangent(1), {-1, 0}, 1e-12);
}

TEST(SplineKinkedFit, WhenItApplies) {
    // In an open curve a repeat at either end has nothing on its other side to form a corner with.
    // The fit runs through A, B, C as a quadratic, while fit still lists the repeated point.
    Spline aabc = Spline::fit_with(std::vector<Vec2>{A, A, B, C}, false, {});
    EXPECT_EQ(aabc.degree, 2u);
    EXPECT_EQ(aabc.fit, (std::vector<Vec2>{A, A, B, C}));
    Spline abcc = Spline::fit_with(std::vector<Vec2>{A, B, C, C}, false, {});
    EXPECT_EQ(abcc.degree, 2u);
    EXPECT_EQ(abcc.fit, (std::vector<Vec2>{A, B, C, C}));
    EXPECT_FALSE(kinked_fit(std::vector<Vec2>{A, B, C, D}, true, {}));
    EXPECT_FALSE(kinked_fit(std::vector<Vec2>{A, A}, false, {}));

    // A closed curve with a corner is cut open there, so the parameter 0 lies at C and not at the
    // first listed point. The stored points keep their given order.
    Spline closed_c = Spline::fit_with(std::vector<Vec2>{A, B, C, C, D}, true, {});
    EXPECT_TRUE(closed_c.closed);
    EXPECT_EQ(closed_c.degree, 3u);
    EXPECT_EQ(closed_c.eval(0), C);
    expect_near(closed_c.eval(1), C);
    // Closed curves store no end tangents, even when they are fitted as a curve cut open at a
    // corner.
    EXPECT_FALSE(closed_c.fit_opts.start_tangent);
    EXPECT_EQ(closed_c.fit, (std::vector<Vec2>{A, B, C, C, D}));

    Spline closed_a = Spline::fit_with(std::vector<Vec2>{A, A, B, C, D}, true, {});
    EXPECT_EQ(closed_a.eval(0), A);
    expect_near(closed_a.eval(1), A);
    EXPECT_EQ(closed_a.knots.front(), 0.0);  // not periodic: starts at the corner

    Spline periodic = Spline::fit_with(std::vector<Vec2>{A, B, C, D, A}, true, {});
    EXPECT_EQ(periodic.fit, (std::vector<Vec2>{A, B, C, D}));
    EXPECT_EQ(periodic.control.size(), 7u);
    // Periodic knots extend below 0, whereas a curve cut at a corner has clamped knots that start
    // at 0. The sign of the first knot thus tells the two forms apart.
    EXPECT_LT(periodic.knots.front(), 0.0);

    // Past 20,000 points the repetition is only cleaned away: no corner.
    std::vector<Vec2> many = wave(20001);
    many[10000] = many[9999];
    Spline smooth = Spline::fit_with(many, false, {});
    EXPECT_EQ(smooth.control.size(), 20000u);
    EXPECT_EQ(smooth.fit, many);
}

TEST(SplineFitWith, StoresSanitisedOptions) {
    const std::vector<Vec2> four{A, B, C, D};
    EXPECT_EQ(Spline::from_fit_points(four), Spline::fit_with(four, false, {}));
    EXPECT_EQ(Spline::from_fit_points(four).fit_opts, FitOptions{});
    FitOptions o;
    // Neither value is stored as given: a negative tolerance becomes 0, which means interpolation,
    // and the tangent is scaled to unit length. The middle control point below is therefore (0,
    // 5), the same as for the tangent (0, 1).
    o.tolerance = -2;
    o.start_tangent = Vec2(0, 3);
    Spline open = Spline::fit_with(std::vector<Vec2>{{0, 0}, {10, 0}}, false, o);
    EXPECT_EQ(open.fit_opts.tolerance, 0.0);
    EXPECT_EQ(open.fit_opts.start_tangent, Vec2(0, 1));
    EXPECT_EQ(open.degree, 2u);
    expect_near(open.control[1], {0, 5});
    Spline closed = Spline::fit_with(four, true, o);
    EXPECT_FALSE(closed.fit_opts.start_tangent);
    EXPECT_FALSE(closed.fit_opts.end_tangent);
    // refit takes its options from the spline itself, so it must match a fresh fit with the stored
    // options, tangent included.
    EXPECT_EQ(open.refit(four, false), Spline::fit_with(four, false, open.fit_opts));
    EXPECT_EQ(Spline::from_fit(four, true), Spline::fit_with(four, true, {}));
    Spline none = Spline::fit_with({}, false, {});
    EXPECT_FALSE(none.is_valid());
    EXPECT_TRUE(none.fit.empty());
}
