// Every spline operation on arbitrary records: degrees out of range, knot vectors of the wrong
// length or with NaN and infinities, non-finite control points and weights. Nothing may throw,
// read out of bounds or exceed the documented output limits.
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "geom/spline.hpp"
#include "geom/spline_fit.hpp"

using namespace brivok_geom;

namespace {

// Half of the draws are awkward: picks 0 to 4 of ten give NaN, either infinity, zero or 1e300, the
// rest a plain value in [-5, 5). 1e300 is finite, but its square is not, so it gets past a
// finiteness check and overflows only later, in a squared length.
double odd_value(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> val(-5, 5);
    switch (pick(rng)) {
    case 0: return std::nan("");
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    case 3: return 0.0;
    case 4: return 1e300;
    default: return val(rng);
    }
}

// The coin is zero once in four and odd_value is itself ordinary half the time, so about one
// coordinate in eight is special. That leaves enough records close to well formed to reach the
// code behind the validity check.
Spline random_spline(std::mt19937& rng) {
    std::uniform_int_distribution<int> small(0, 12), deg(0, 30), coin(0, 3);
    Spline s;
    s.degree = static_cast<std::size_t>(deg(rng));
    const int n = small(rng);
    for (int i = 0; i < n; ++i) {
        s.control.emplace_back(coin(rng) ? i * 1.5 : odd_value(rng), coin(rng) ? std::sin(i) : odd_value(rng));
    }
    // Mostly a well-formed knot count with sorted knots, sometimes anything.
    int k = coin(rng) ? n + static_cast<int>(s.degree) + 1 : small(rng);
    // A plain knot is its own index: 5 control points of degree 3 give k = 9 and the knots 0 to 8,
    // increasing and unclamped.
    for (int i = 0; i < k; ++i) s.knots.push_back(coin(rng) ? i : odd_value(rng));
    if (coin(rng)) std::sort(s.knots.begin(), s.knots.end(), [](double a, double b) { return a < b; });
    if (coin(rng) == 0) {
        const int w = small(rng);
        // w is drawn apart from n, so the list may be empty, shorter or longer than the control
        // points.
        for (int i = 0; i < w; ++i) s.weights.push_back(coin(rng) ? 1.0 + i * 0.1 : odd_value(rng));
    }
    if (coin(rng) == 0) s.fit = s.control;
    s.closed = coin(rng) == 0;
    if (coin(rng) == 0) s.fit_opts.start_tangent = Vec2(odd_value(rng), odd_value(rng));
    return s;
}

}  // namespace

TEST(SplineRobustness, ArbitraryRecords) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> param(-0.5, 1.5);
    int valid = 0;
    for (int round = 0; round < 3000; ++round) {
        const Spline s = random_spline(rng);
        valid += s.is_valid();
        const double t = round % 17 == 0 ? std::nan("") : param(rng);
        (void)s.eval(t);
        (void)s.derivative(t);
        const Vec2 u = s.unit_tangent(t);
        // A NaN tangent fails both halves of this condition, so the answer must be exactly zero or
        // of unit length.
        EXPECT_TRUE(u == Vec2(0, 0) || std::fabs(u.len() - 1.0) < 1e-9);
        const auto pts = s.tessellate(round % 5 == 0 ? std::nan("") : 0.01);
        if (s.is_valid()) {
            EXPECT_LE(pts.size(), 4001u);
        }
        (void)s.bounds();
        // NaN fails this comparison too, while an infinite length passes.
        EXPECT_GE(s.length(), 0.0);
        EXPECT_FALSE(std::isnan(s.length_between(t, 0.3)));
        (void)s.param_at_length(t, odd_value(rng));
        (void)s.insert_knot(t);
        (void)s.split_at(t);
        (void)s.sub_between(0.1, 0.9);
        (void)s.clamped();
        (void)s.elevated(s.degree + 1);
        (void)s.joined(random_spline(rng));
        (void)s.extended(round % 2 == 0, 1.0);
        (void)s.reversed();
        (void)s.infer_knot_param();
        Spline m = s;
        m.transform(Mat3::rotate_about({1, 1}, 0.3));
        Spline fitted = Spline::fit_with(s.control, s.closed, s.fit_opts);
        EXPECT_EQ(fitted.fit_opts.knots, s.fit_opts.knots);
    }
    EXPECT_GT(valid, 100);  // the generator exercises valid records too
}

TEST(SplineRobustness, FitsOfOddPoints) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> count(0, 40), coin(0, 5);
    for (int round = 0; round < 400; ++round) {
        std::vector<Vec2> pts;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) {
            Vec2 p = coin(rng) ? Vec2(i, std::cos(i)) : Vec2(odd_value(rng), odd_value(rng));
            pts.push_back(p);
            if (coin(rng) == 0) pts.push_back(p);  // corners
        }
        FitOptions o;
        // The cycles of 3 and 4 share no factor, so twelve rounds pair each knot choice with both
        // tolerances.
        o.knots = static_cast<KnotParam::Value>(round % 3);
        o.tolerance = round % 4 == 0 ? 0.1 : 0.0;
        if (coin(rng) == 0) o.start_tangent = Vec2(odd_value(rng), 1);
        for (bool closed : {false, true}) {
            Spline s = Spline::fit_with(pts, closed, o);
            // An open fit must hand back the sanitized options; a closed one is exempt. A NaN left
            // in the tangent would break the equality, since NaN equals nothing, itself included.
            EXPECT_TRUE(s.fit_opts == o.sanitized() || closed);
            if (s.is_valid()) (void)s.tessellate(0.01);
        }
    }
}
