#include "geom/polyline.hpp"

#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "geom/finite.hpp"
#include "geom/tests/kit.hpp"

using namespace brivok_geom;
using namespace brivok_geom::test;

namespace {
Polyline square(bool ccw, bool closed) {
    Polyline p;
    p.closed = closed;
    p.vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}};
    if (!ccw) std::swap(p.vertices[1], p.vertices[3]);
    return p;
}
}  // namespace

TEST(Bulge, ToArc) {
    auto lower = curve::bulge_to_arc({0, 0}, {2, 0}, 1.0);
    ASSERT_TRUE(lower);
    expect_near(lower->arc.center, {1, 0});
    EXPECT_NEAR(lower->arc.radius, 1.0, 1e-12);
    EXPECT_NEAR(lower->arc.start, kPi, 1e-12);
    EXPECT_NEAR(lower->arc.end, 0.0, 1e-12);
    EXPECT_TRUE(lower->ccw);
    expect_near(Segment(*lower).mid(), {1, -1});

    auto upper = curve::bulge_to_arc({0, 0}, {2, 0}, -1.0);
    ASSERT_TRUE(upper);
    EXPECT_NEAR(upper->arc.start, 0.0, 1e-12);
    EXPECT_NEAR(upper->arc.end, kPi, 1e-12);
    EXPECT_FALSE(upper->ccw);
    expect_near(Segment(*upper).start(), {0, 0});
    expect_near(Segment(*upper).end(), {2, 0});

    // More than half a circle: the centre is on the other side of the chord.
    auto major = curve::bulge_to_arc({0, 0}, {2, 0}, 2.0);
    ASSERT_TRUE(major);
    EXPECT_LT(major->arc.center.y, 0.0);
    EXPECT_NEAR(major->arc.sweep(), 4 * std::atan(2.0), 1e-12);

    EXPECT_FALSE(curve::bulge_to_arc({0, 0}, {2, 0}, 1e-13));
    EXPECT_FALSE(curve::bulge_to_arc({1, 1}, {1, 1}, 1.0));
    EXPECT_FALSE(curve::bulge_to_arc({0, 0}, {2, 0}, kNan));
    // Nearly straight: an included angle of 1e-9 or less stays a straight piece.
    EXPECT_FALSE(curve::bulge_to_arc({0, 0}, {2, 0}, 2e-10));
    EXPECT_NEAR(curve::arc_to_bulge(kPi), 1.0, 1e-15);
}

// A half circle (bulge ±1) has its centre exactly on its chord's midpoint, whichever way the
// chord runs: centre snaps and radii of slots and rounded ends come out clean.
TEST(Bulge, HalfCircleCentreIsTheChordMidpoint) {
    const Vec2 chords[][2] = {{{0, 0}, {10, 0}}, {{-5, 0}, {5, 0}}, {{3, 7}, {3, -5}}, {{0.1, 0.3}, {2.5, 0.3}}};
    for (const auto& ch : chords) {
        for (double b : {1.0, -1.0}) {
            SCOPED_TRACE(testing::Message() << "bulge " << b << " from " << ch[0].x << "," << ch[0].y);
            const auto arc = curve::bulge_to_arc(ch[0], ch[1], b);
            ASSERT_TRUE(arc);
            const Vec2 mid = ch[0] + (ch[1] - ch[0]) * 0.5;
            EXPECT_EQ(arc->arc.center.x, mid.x);
            EXPECT_EQ(arc->arc.center.y, mid.y);
            EXPECT_DOUBLE_EQ(arc->arc.radius, ch[0].dist(ch[1]) / 2.0);
        }
    }
}

// A nearly flat bulge: the piece, arc or chord, keeps its ends at the vertices at least as well
// as the chord would, that is within the sagitta |bulge| × chord / 2.
TEST(Bulge, NearlyFlatArcsKeepTheirEnds) {
    for (const Vec2 p0 : {Vec2{0, 0}, Vec2{1234.5, -678.9}}) {
        for (double b : {1e-9, -3e-9, 1e-8, 1e-7, -1e-6, 1e-4}) {
            SCOPED_TRACE(testing::Message() << "bulge " << b << " from " << p0.x);
            const Vec2 p1 = p0 + Vec2{10, 0};
            const double sag = std::fabs(b) * 5.0;
            const Polyline pl{{{p0, b}, {p1}}, false};
            const auto pieces = pl.segments();
            ASSERT_EQ(pieces.size(), 1u);
            EXPECT_LE(pieces[0].start().dist(p0), sag);
            EXPECT_LE(pieces[0].end().dist(p1), sag);
        }
    }
}

TEST(Polyline, TwoBulgeCircle) {
    Polyline p{{{{0, 0}, 1}, {{2, 0}, 1}}, true};
    EXPECT_NEAR(p.area(), kPi, 1e-12);
    EXPECT_NEAR(p.len(), kTau, 1e-12);
    auto b = p.bounds();
    expect_near(b.min, {0, -1}, 1e-9);
    expect_near(b.max, {2, 1}, 1e-9);
    auto pts = p.tessellate(0.001);
    expect_near(pts.front(), pts.back(), 1e-9);
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GT(pts[i].dist(pts[i - 1]), 1e-9);
}

TEST(Polyline, SquareAreaBothOrientations) {
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed);
        EXPECT_DOUBLE_EQ(square(true, closed).area(), 1.0);
        EXPECT_DOUBLE_EQ(square(false, closed).area(), -1.0);
    }
    EXPECT_DOUBLE_EQ(square(true, true).len(), 4.0);
    EXPECT_DOUBLE_EQ(square(true, false).len(), 3.0);
    std::vector<Vec2> tri{{0, 0}, {2, 0}, {0, 2}};
    EXPECT_DOUBLE_EQ(curve::shoelace(tri), 2.0);
}

TEST(Polyline, SegmentsDropRepeatedPoints) {
    Polyline p = square(true, true);
    p.vertices.push_back({{0, 0}});  // closing piece repeats the first vertex
    EXPECT_EQ(p.segments().size(), 4u);
    // A coincident pair with a real bulge stays as a zero-length straight piece.
    Polyline q{{{{0, 0}, 0.5}, {{0, 0}}, {{1, 0}}}, false};
    auto segs = q.segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_TRUE(segs[0].is_line());
    EXPECT_EQ(segs[0].len(), 0.0);

    Polyline one{{{{3, 4}}}, false};
    EXPECT_TRUE(one.segments().empty());
    EXPECT_EQ(one.tessellate(0.1), std::vector<Vec2>{Vec2(3, 4)});
    Polyline none;
    EXPECT_TRUE(none.tessellate(0.1).empty());
    EXPECT_EQ(none.area(), 0.0);
    EXPECT_EQ(none.len(), 0.0);
    EXPECT_TRUE(std::signbit(none.len()));
    EXPECT_TRUE(none.bounds().is_empty());
}

TEST(Polyline, ClockwiseBulgeAreaAndBounds) {
    // Unit square whose bottom side bulges outwards (clockwise half circle below, ccw loop).
    Polyline p{{{{0, 0}, 1}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, true};
    EXPECT_NEAR(p.area(), 1.0 + kPi / 8, 1e-12);
    EXPECT_NEAR(p.bounds().min.y, -0.5, 1e-12);
    // The same bulge on a clockwise loop cuts the half disc out of the square.
    Polyline q{{{{0, 0}}, {{0, 1}}, {{1, 1}}, {{1, 0}, 1}}, true};
    EXPECT_NEAR(q.area(), -(1.0 - kPi / 8), 1e-12);
}

TEST(PolyVertex, JsonAndFiniteCheck) {
    PolyVertex v{{1, 2}, 0.5, 0.0, 1.0};
    EXPECT_EQ(brivok_base::json::to_text(v), R"({"p":{"x":1.0,"y":2.0},"bulge":0.5,"start_width":0.0,"end_width":1.0})");
    EXPECT_TRUE(finite::is_finite(v));
    v.end_width = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(finite::is_finite(v));
    v.end_width = 0;
    v.bulge = kNan;
    EXPECT_FALSE(finite::is_finite(v));
    EXPECT_EQ(brivok_base::json::to_text(v), R"({"p":{"x":1.0,"y":2.0},"bulge":null,"start_width":0.0,"end_width":0.0})");
}

// The box is that of the vertices and every piece segments() gives, for straight and bulged
// pieces, repeated vertices, closed and open outlines, and vertices that are not finite.
TEST(Polyline, BoundsAreTheBoxOfEveryPiece) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    const double bulges[] = {0.0, 0.0, 1e-13, 0.41421356237309503, -1.0, 3.0, -0.2};
    for (int round = 0; round < 500; ++round) {
        Polyline p;
        p.closed = round % 2 == 0;
        const int n = 1 + round % 7;
        for (int i = 0; i < n; ++i) {
            Vec2 at{u(rng), u(rng)};
            if (i > 0 && rng() % 5 == 0) at = p.vertices.back().p;
            if (rng() % 40 == 0) at.x = std::nan("");
            p.vertices.push_back({at, bulges[rng() % std::size(bulges)]});
        }
        Bounds2 want;
        for (const PolyVertex& v : p.vertices) want.add(v.p);
        for (const Segment& s : p.segments()) want = want.union_with(s.bounds());
        const Bounds2 got = p.bounds();
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        EXPECT_TRUE(same(got.min.x, want.min.x) && same(got.min.y, want.min.y) && same(got.max.x, want.max.x) &&
                    same(got.max.y, want.max.y))
            << round;
    }
}
