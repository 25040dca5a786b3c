// Trim and extend of ellipses and splines, and the spline pieces of JOIN.
#include "engine/cmd/modify/curve_edits.hpp"

#include <cmath>

#include "doc/entity/entity.hpp"
#include "geom/spline.hpp"

#include <gtest/gtest.h>

using namespace brivok_engine;
namespace modify2 = brivok_engine::cmd::modify2;
namespace curve_edits = modify2::curve_edits;
namespace ent = brivok_doc::entity;
using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::Segment;
using brivok_geom::Spline;
using brivok_geom::Vec2;
using Type = ent::EntityKind::Type;

namespace {

// An ellipse at the origin, 4 wide and 2 high.
ent::Ellipse ellipse(double start, double end) { return ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, start, end}; }

const ent::Ellipse& as_ellipse(const ent::EntityKind& k) { return *k.get_if<Type::Ellipse>(); }
const Spline& as_spline(const ent::EntityKind& k) { return *k.get_if<Type::Spline>(); }

// A straight spline of degree 3 from (0, 0) to (10, 0).
Spline straight() { return Spline::from_line({0, 0}, {10, 0}, 3); }

std::string error_of(const auto& r) { return r ? std::string("(success)") : r.error().text(); }

}  // namespace

TEST(TrimEllipse, FullEllipseKeepsTheOtherSide) {
    // The vertical line x = 1 crosses at the parameters ±pi/3; the pick at the right keeps the
    // left part, from pi/3 round to -pi/3.
    const std::vector<Segment> edges = {Segment::line({1, -5}, {1, 5})};
    auto r = modify2::trim_other(ellipse(0, kTau), edges, {2, 0});
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->size(), 1u);
    EXPECT_NEAR(as_ellipse((*r)[0]).start, kPi / 3, 1e-9);
    EXPECT_NEAR(as_ellipse((*r)[0]).end, 5 * kPi / 3, 1e-9);

    // A line that ends inside the ellipse crosses it once.
    const std::vector<Segment> once = {Segment::line({1, 0}, {1, 5})};
    EXPECT_EQ(error_of(modify2::trim_other(ellipse(0, kTau), once, {2, 0})),
              "Ellipse must intersect cutting edges at two or more points.");

    // A line touching it at the end of an axis, at the seam or elsewhere, meets it once, not twice.
    for (const Segment& touch : {Segment::line({2, -5}, {2, 5}), Segment::line({-5, 1}, {5, 1})}) {
        const std::vector<Segment> tangent = {touch};
        EXPECT_EQ(error_of(modify2::trim_other(ellipse(0, kTau), tangent, {0, -1})),
                  "Ellipse must intersect cutting edges at two or more points.");
    }
}

TEST(TrimEllipse, ArcKeepsThePiecesOutsideThePick) {
    const std::vector<Segment> one = {Segment::line({0, -5}, {0, 5})};  // crosses at pi/2
    auto r = modify2::trim_other(ellipse(0, kPi), one, {-2, 0.1});
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->size(), 1u);
    EXPECT_NEAR(as_ellipse((*r)[0]).start, 0, 1e-12);
    EXPECT_NEAR(as_ellipse((*r)[0]).end, kPi / 2, 1e-9);

    const std::vector<Segment> two = {Segment::line({1, -5}, {1, 5}), Segment::line({-1, -5}, {-1, 5})};
    auto both = modify2::trim_other(ellipse(0, kPi), two, {0, 1});
    ASSERT_TRUE(both) << error_of(both);
    ASSERT_EQ(both->size(), 2u);
    EXPECT_NEAR(as_ellipse((*both)[0]).end, kPi / 3, 1e-9);
    EXPECT_NEAR(as_ellipse((*both)[1]).start, 2 * kPi / 3, 1e-9);

    // An edge through an end point does not cut.
    const std::vector<Segment> at_end = {Segment::line({2, -5}, {2, 5})};
    EXPECT_EQ(error_of(modify2::trim_other(ellipse(0, kPi), at_end, {0, 1})),
              "Object does not intersect a cutting edge.");
    EXPECT_EQ(error_of(modify2::trim_other(ent::Circle{{0, 0, 0}, 1}, at_end, {0, 1})), "Cannot trim that object.");
}

TEST(TrimEllipse, AnEdgeTouchingOrGrazingItCuts) {
    // A tangent at the parameter 2.5, between the samples, is one cut, as a tangent at an axis
    // end is: with x = 1 (cuts at ±pi/3) a pick at 2 takes the piece from pi/3 to the touch.
    const Vec2 p{2 * std::cos(2.5), std::sin(2.5)};
    const Vec2 d{-2 * std::sin(2.5), std::cos(2.5)};
    const std::vector<Segment> edges = {Segment::line(p - 5.0 * d, p + 5.0 * d), Segment::line({1, -5}, {1, 5})};
    auto r = modify2::trim_other(ellipse(0, kTau), edges, {2 * std::cos(2.0), std::sin(2.0)});
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->size(), 1u);
    EXPECT_NEAR(as_ellipse((*r)[0]).start, 2.5, 1e-6);
    EXPECT_NEAR(as_ellipse((*r)[0]).end, kPi / 3, 1e-9);

    // A line a hair below a spline's top crosses it twice within one chord; picked between the
    // two, both pieces outside stay.
    const Spline hump = Spline::from_control({{0, 0}, {3, 4}, {7, 4}, {10, 0}}, 3);
    const std::vector<Segment> graze = {Segment::line({0, 3 - 1e-7}, {10, 3 - 1e-7})};
    auto h = modify2::trim_other(hump, graze, {5, 3});
    ASSERT_TRUE(h) << error_of(h);
    ASSERT_EQ(h->size(), 2u);
    EXPECT_NEAR(curve_edits::ends(as_spline((*h)[0])).second.y, 3 - 1e-7, 1e-9);
    EXPECT_NEAR(curve_edits::ends(as_spline((*h)[1])).first.y, 3 - 1e-7, 1e-9);
}

TEST(TrimSpline, OpenAndClosed) {
    const std::vector<Segment> edges = {Segment::line({3, -1}, {3, 1}), Segment::line({7, -1}, {7, 1})};
    auto between = modify2::trim_other(straight(), edges, {5, 0});
    ASSERT_TRUE(between) << error_of(between);
    ASSERT_EQ(between->size(), 2u);
    EXPECT_LT(curve_edits::ends(as_spline((*between)[0])).second.dist({3, 0}), 1e-6);
    EXPECT_LT(curve_edits::ends(as_spline((*between)[1])).first.dist({7, 0}), 1e-6);
    auto beyond = modify2::trim_other(straight(), edges, {9, 0});
    ASSERT_TRUE(beyond);
    ASSERT_EQ(beyond->size(), 1u);
    EXPECT_LT(curve_edits::ends(as_spline((*beyond)[0])).second.dist({7, 0}), 1e-6);

    // A closed spline (a circle of radius 2 as a fit) crossed by x = 0 twice and picked at the
    // right keeps the left half as one open spline through its seam-free side.
    std::vector<Vec2> pts;
    for (int i = 0; i < 12; ++i) pts.push_back(Vec2{std::cos(i * kTau / 12), std::sin(i * kTau / 12)} * 2);
    const Spline ring = Spline::fit_with(pts, true, {});
    ASSERT_TRUE(ring.closed);
    const std::vector<Segment> cut = {Segment::line({0, -5}, {0, 5})};
    auto left = modify2::trim_other(ring, cut, {2, 0});
    ASSERT_TRUE(left) << error_of(left);
    ASSERT_EQ(left->size(), 1u);
    const Spline& kept = as_spline((*left)[0]);
    EXPECT_FALSE(kept.closed);
    const auto [a, b] = curve_edits::ends(kept);
    EXPECT_NEAR(std::fabs(a.y), 2, 1e-3);
    EXPECT_NEAR(a.x, 0, 1e-6);
    EXPECT_NEAR(b.x, 0, 1e-6);
    EXPECT_LT(kept.eval((kept.domain().first + kept.domain().second) / 2).x, -1.5);
    // Picked on the other side, the right half: its middle crosses the seam at angle 0.
    auto right = modify2::trim_other(ring, cut, {-2, 0});
    ASSERT_TRUE(right) << error_of(right);
    const Spline& r = as_spline((*right)[0]);
    EXPECT_GT(r.eval((r.domain().first + r.domain().second) / 2).x, 1.5);

    // Its seam is no end: y = 0 cuts it there and at (-2, 0), and either half can go.
    const std::vector<Segment> through_seam = {Segment::line({-5, 0}, {5, 0})};
    for (const double side : {1.0, -1.0}) {
        auto half = modify2::trim_other(ring, through_seam, {0, 2 * side});
        ASSERT_TRUE(half) << error_of(half);
        ASSERT_EQ(half->size(), 1u);
        const Spline& h = as_spline((*half)[0]);
        const auto [from, to] = curve_edits::ends(h);
        EXPECT_NEAR(std::fabs(from.x), 2, 1e-6);
        EXPECT_NEAR(std::fabs(to.x), 2, 1e-6);
        EXPECT_NEAR(from.y, 0, 1e-6);
        EXPECT_NEAR(to.y, 0, 1e-6);
        EXPECT_LT(h.eval((h.domain().first + h.domain().second) / 2).y * side, -1.5);
    }
}

TEST(ExtendEllipse, NearerEndMeetsTheEdge) {
    const std::vector<Segment> edges = {Segment::line({-1, -5}, {-1, 5})};
    // The arc from 0 to pi/2 reaches the edge x = -1 at 2pi/3.
    auto r = modify2::extend_other(ellipse(0, kPi / 2), edges, {0, 1});
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_NEAR(as_ellipse(*r).end, 2 * kPi / 3, 1e-9);
    EXPECT_EQ(as_ellipse(*r).start, 0);
    // A pick nearer the start extends the start, back round to the edge's other crossing.
    auto start = modify2::extend_other(ellipse(0, kPi / 2), edges, {5, 5});
    ASSERT_TRUE(start) << error_of(start);
    EXPECT_NEAR(as_ellipse(*start).start, 4 * kPi / 3, 1e-9);
    EXPECT_EQ(error_of(modify2::extend_other(ellipse(0, kTau), edges, {0, 1})), "Cannot extend a closed ellipse.");
    EXPECT_EQ(error_of(modify2::extend_other(ent::Line{}, edges, {0, 1})), "Cannot extend that object.");
}

TEST(ExtendSpline, AlongTheEndTangent) {
    const std::vector<Segment> wall = {Segment::line({15, -1}, {15, 1})};
    auto r = modify2::extend_other(straight(), wall, {9, 0});
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_LT(curve_edits::ends(as_spline(*r)).second.dist({15, 0}), 1e-9);
    // The start's tangent points away from the wall.
    EXPECT_EQ(error_of(modify2::extend_other(straight(), wall, {1, 0})), "Object does not intersect an edge.");
    Spline closed = straight();
    closed.closed = true;
    EXPECT_EQ(error_of(curve_edits::extend_spline(closed, wall, {9, 0})), "Cannot extend a closed spline.");
    Spline broken = straight();
    broken.knots.pop_back();
    EXPECT_EQ(error_of(curve_edits::extend_spline(broken, wall, {9, 0})), "Invalid spline.");
}

TEST(CurveEdits, TrimClosedSplineNeedsTwoCuts) {
    const double one[] = {0.5};
    EXPECT_EQ(error_of(curve_edits::trim_closed_spline(straight(), one, 0.2)),
              "Spline must intersect cutting edges at two or more points.");
}

TEST(CurveEdits, SplinePieces) {
    ent::LwPolyline p;
    // A clockwise half circle from (0, 0) to (2, 0), then a straight piece.
    p.vertices = {{{0, 0}, -1}, {{2, 0}, 0}, {{3, 0}, 0}};
    auto pieces = curve_edits::spline_pieces(p);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_LT(curve_edits::ends(pieces[0]).first.dist({0, 0}), 1e-9);
    EXPECT_LT(curve_edits::ends(pieces[0]).second.dist({2, 0}), 1e-9);
    p.closed = true;
    EXPECT_TRUE(curve_edits::spline_pieces(p).empty());
    Spline closed = straight();
    closed.closed = true;
    EXPECT_TRUE(curve_edits::spline_pieces(closed).empty());
    EXPECT_TRUE(curve_edits::spline_pieces(ent::Circle{{0, 0, 0}, 1}).empty());
    EXPECT_TRUE(curve_edits::spline_pieces(ent::Line{{1, 1, 0}, {1, 1, 0}}).empty());
    EXPECT_EQ(curve_edits::spline_pieces(ent::Arc{{0, 0, 0}, 1, 0, kPi}).size(), 1u);
}
