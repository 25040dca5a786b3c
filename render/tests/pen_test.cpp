/*
 * Checks the geometry that replaces pens: outlines of wide lines, and fill patterns. pen::stroke
 * turns a path and half a width into triangles with caps and joins, and pen::pattern cuts
 * triangles down to the marks of a fill style while drawing on a shared cell budget. pen::apply
 * runs over a display list, converts the primitives whose pen asks for it, and empties the pen
 * list. The tests judge the triangles by vertex count, signed area and bounding box, which
 * together pin down the shape without fixing the order of vertices.
 */
#include "render/pen.hpp"

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace br = brivok_render;
namespace pen = brivok_render::pen;
using brivok_geom::Vec2;

namespace {

// Counter-clockwise triangles add and clockwise ones subtract. Overlaps count twice, so this
// equals the covered area only where the triangles do not overlap. Writing i + 2 < size also keeps
// an empty list from wrapping below zero.
double signed_area(const std::vector<Vec2>& tris) {
    double a = 0.0;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) a += 0.5 * (tris[i + 1] - tris[i]).cross(tris[i + 2] - tris[i]);
    return a;
}

// The strict comparison rejects triangles of zero area as well as clockwise ones. The ASSERT
// leaves only this helper; the calling test goes on.
void expect_ccw(const std::vector<Vec2>& tris) {
    ASSERT_EQ(tris.size() % 3, 0u);
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        EXPECT_GT((tris[i + 1] - tris[i]).cross(tris[i + 2] - tris[i]), 0.0) << "triangle " << i / 3;
    }
}

brivok_geom::Bounds2 box(std::span<const Vec2> pts) { return brivok_geom::Bounds2::from_points(pts); }

// A list with one primitive of the kind over the points, and its pen.
br::DisplayList one(br::PrimKind kind, std::vector<Vec2> pts, float width, br::pen::Pen p) {
    // The pens run parallel to the primitives, so exactly one of each is added. The points go to
    // the pool that the kind reads from, and the tag and contrast are set to values that a test
    // can recognise after a conversion.
    br::DisplayList l;
    br::DPrim d;
    d.kind = kind;
    d.width = width;
    d.tag = 0x2A;
    d.r = 10;
    d.contrast = 1;
    d.count = static_cast<std::uint32_t>(pts.size());
    (br::uses_triangle_pool(kind) ? l.triangles : l.vertices).assign(pts.begin(), pts.end());
    l.prims.push_back(d);
    l.pens.push_back(p);
    return l;
}

}  // namespace

TEST(PenStroke, ButtLineIsTwoTrianglesOfItsWidth) {
    const std::vector<Vec2> line{{0, 0}, {10, 0}};
    const auto t = pen::stroke(line, 0.5, pen::kEndButt, pen::kJoinMiter);
    ASSERT_EQ(t.size(), 6u);
    expect_ccw(t);
    // The second argument of stroke is half the width: 10 long times 2 x 0.5 wide gives 10.
    EXPECT_NEAR(signed_area(t), 10.0, 1e-12);
    const auto b = box(t);
    EXPECT_DOUBLE_EQ(b.min.y, -0.5);
    EXPECT_DOUBLE_EQ(b.max.y, 0.5);
}

TEST(PenStroke, CapsExtendOutwardWhicheverWayTheLinePoints) {
    for (const std::vector<Vec2>& line : {std::vector<Vec2>{{0, 0}, {10, 0}}, std::vector<Vec2>{{10, 0}, {0, 0}}}) {
        const auto sq = pen::stroke(line, 0.5, pen::kEndSquare, pen::kJoinMiter);
        // Two triangles for the body and two for each square cap: 6 + 2 x 6 = 18. Each cap adds
        // 0.5 x 1 to the area, 10 + 1 = 11.
        EXPECT_EQ(sq.size(), 18u);
        expect_ccw(sq);
        EXPECT_NEAR(signed_area(sq), 11.0, 1e-12);
        EXPECT_NEAR(box(sq).min.x, -0.5, 1e-12);
        EXPECT_NEAR(box(sq).max.x, 10.5, 1e-12);

        const auto round = pen::stroke(line, 0.5, pen::kEndRound, pen::kJoinRound);
        // Each round cap is a fan of 12 triangles, whichever way the line runs.
        EXPECT_EQ(round.size(), 6u + 2 * 12 * 3);
        expect_ccw(round);
        EXPECT_NEAR(box(round).min.x, -0.5, 1e-12);
        EXPECT_NEAR(box(round).max.x, 10.5, 1e-12);
        EXPECT_NEAR(box(round).max.y, 0.5, 1e-12);

        const auto diamond = pen::stroke(line, 0.5, pen::kEndDiamond, pen::kJoinMiter);
        // A diamond cap is a single triangle with base 1 and height 0.5, so two of them add 2 x
        // 0.25 = 0.5 to the area.
        EXPECT_EQ(diamond.size(), 12u);
        EXPECT_NEAR(signed_area(diamond), 10.5, 1e-12);
    }
}

TEST(PenStroke, LonePointGetsBothCaps) {
    const std::vector<Vec2> p{{3, 4}};
    const auto disc = pen::stroke(p, 1.0, pen::kEndRound, pen::kJoinRound);
    EXPECT_EQ(disc.size(), 24u * 3);
    // The two half discs form a regular 24-sided polygon of radius 1, with an area of about 3.106
    // instead of pi.
    EXPECT_NEAR(signed_area(disc), 24 * 0.5 * std::sin(2 * M_PI / 24), 1e-9);
    EXPECT_TRUE(pen::stroke(p, 1.0, pen::kEndButt, pen::kJoinRound).empty());
    // With no length there is no body: the two square caps, 1 x 2 each, meet in a 2 x 2 square.
    // Butt caps have no extent, so they leave nothing.
    EXPECT_NEAR(signed_area(pen::stroke(p, 1.0, pen::kEndSquare, pen::kJoinRound)), 4.0, 1e-12);
}

TEST(PenStroke, JoinsByStyle) {
    const std::vector<Vec2> corner{{0, 0}, {10, 0}, {10, 10}};
    // Miter: a square outer corner (the two segments' outlines plus the corner square).
    const auto miter = pen::stroke(corner, 1.0, pen::kEndButt, pen::kJoinMiter);
    EXPECT_EQ(miter.size(), 4u * 3 + 2 * 3);
    EXPECT_NEAR(box(miter).min.y, -1.0, 1e-12);
    EXPECT_NEAR(box(miter).max.x, 11.0, 1e-12);
    // The segments overlap on the inner side of the corner and that part counts twice, hence the
    // full 20 + 20. The miter adds its 1 x 1 square; the bevel below fills half of it, giving
    // 40.5.
    EXPECT_NEAR(signed_area(miter), 20.0 + 20.0 + 1.0, 1e-9);
    const auto bevel = pen::stroke(corner, 1.0, pen::kEndButt, pen::kJoinBevel);
    EXPECT_NEAR(signed_area(bevel), 40.5, 1e-9);
    expect_ccw(bevel);

    // Turning back by more than about 168.5 degrees: the miter would pass 10, a bevel is used.
    const std::vector<Vec2> hairpin{{0, 0}, {10, 0}, {0, 1}};
    const auto sharp = pen::stroke(hairpin, 1.0, pen::kEndButt, pen::kJoinMiter);
    // This path turns by about 174.3 degrees, where the miter would be about 20 times the half
    // width. The single extra triangle is the bevel.
    EXPECT_EQ(sharp.size(), 4u * 3 + 3);

    // Straight on: no join at all.
    const std::vector<Vec2> straight{{0, 0}, {5, 0}, {10, 0}};
    EXPECT_EQ(pen::stroke(straight, 1.0, pen::kEndButt, pen::kJoinRound).size(), 4u * 3);
}

TEST(PenStroke, ClosedOutlineHasJoinsAtEveryCornerAndNoCaps) {
    // The repeated first point is what closes the outline. Four segments and four miter joins of
    // two triangles each give 48 vertices; the square caps asked for add none.
    const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const auto t = pen::stroke(square, 0.5, pen::kEndSquare, pen::kJoinMiter);
    EXPECT_EQ(t.size(), 4u * 6 + 4 * 6);
    expect_ccw(t);
    const auto b = box(t);
    EXPECT_NEAR(b.min.x, -0.5, 1e-12);
    EXPECT_NEAR(b.max.y, 10.5, 1e-12);
}

TEST(PenStroke, DegenerateInputGivesNothing) {
    const std::vector<Vec2> line{{0, 0}, {1, 0}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(pen::stroke(line, 0.0, pen::kEndRound, pen::kJoinRound).empty());
    EXPECT_TRUE(pen::stroke(line, nan, pen::kEndRound, pen::kJoinRound).empty());
    EXPECT_TRUE(pen::stroke({}, 1.0, pen::kEndRound, pen::kJoinRound).empty());
    const std::vector<Vec2> with_nan{{0, 0}, {nan, 1}, {1, 0}};
    // The NaN point is skipped and its neighbours are joined directly, which leaves one segment of
    // two triangles.
    EXPECT_EQ(pen::stroke(with_nan, 0.5, pen::kEndButt, pen::kJoinRound).size(), 6u);
}

TEST(PenPattern, HorizontalBarsOfAMillimetreSquare) {
    const std::vector<Vec2> sq{{0, 0}, {10, 0}, {10, 10}, {0, 0}, {10, 10}, {0, 10}};
    std::uint64_t budget = pen::kCellBudget;
    const auto t = pen::pattern(sq, pen::kFillHorizontalBars, 1.0, budget);
    ASSERT_TRUE(t);
    expect_ccw(*t);
    EXPECT_NEAR(signed_area(*t), 10.0 * 10.0 / 3.0, 1e-9);
    // Every vertex lies in one of the ten bars i ≤ y ≤ i + 1/3.
    for (const Vec2& p : *t) {
        // The small shift before floor puts a vertex that lies a rounding error below a whole
        // number at the foot of its bar, with f near 0 instead of near 1.
        const double f = p.y - std::floor(p.y + 1e-9);
        EXPECT_TRUE(f <= 1.0 / 3.0 + 1e-9 || f >= 1.0 - 1e-9) << p.y;
        // The last bar starts at y = 9 and ends at 9 + 1/3 = 28/3.
        EXPECT_LE(p.y, 28.0 / 3.0 + 1e-9);
    }
    EXPECT_LT(budget, pen::kCellBudget);
}

TEST(PenPattern, CoverageByStyle) {
    const std::vector<Vec2> sq{{0, 0}, {10, 0}, {10, 10}, {0, 0}, {10, 10}, {0, 10}};
    struct Case {
        std::uint8_t fill;
        double share;  // of the area covered
    };
    for (const Case c : {Case{pen::kFillCheckerboard, 0.5}, Case{pen::kFillVerticalBars, 1.0 / 3.0},
                         Case{pen::kFillSquareDots, 0.16}, Case{pen::kFillCrosshatch, 0.4}}) {
        std::uint64_t budget = pen::kCellBudget;
        const auto t = pen::pattern(sq, c.fill, 1.0, budget);
        ASSERT_TRUE(t) << int(c.fill);
        EXPECT_NEAR(signed_area(*t), 100.0 * c.share, 1e-6) << int(c.fill);
    }
    std::uint64_t budget = pen::kCellBudget;
    // Two different answers: a solid fill gives a result without triangles, while an unusable
    // factor gives no result at all.
    EXPECT_TRUE(pen::pattern(sq, pen::kFillSolid, 1.0, budget)->empty());
    EXPECT_FALSE(pen::pattern(sq, pen::kFillHorizontalBars, 0.0, budget));
}

TEST(PenPattern, BudgetRefusesHugeAreas) {
    const std::vector<Vec2> big{{0, 0}, {1e7, 0}, {0, 1e7}};
    std::uint64_t budget = pen::kCellBudget;
    EXPECT_FALSE(pen::pattern(big, pen::kFillCheckerboard, 1.0, budget));
    // A refused pattern costs nothing, so the budget stays whole for the primitives that follow.
    EXPECT_EQ(budget, pen::kCellBudget);
}

TEST(PenApply, ReplacesWideLinesAndPatternedFills) {
    // 0.26 mm butt line stroked; 0.25 mm kept.
    auto wide = one(br::PrimKind::Polyline, {{0, 0}, {10, 0}}, 0.26f, {pen::kEndButt, 0, 0});
    pen::apply(wide, 1.0);
    EXPECT_TRUE(wide.pens.empty());
    ASSERT_EQ(wide.prims[0].kind, br::PrimKind::Triangles);
    EXPECT_EQ(wide.prims[0].count, 6u);
    EXPECT_EQ(wide.prims[0].width, 0.0f);
    EXPECT_EQ(wide.prims[0].tag, 0x2Au);
    EXPECT_EQ(wide.prims[0].contrast, 1);
    // Half of 0.26 mm at 1 mm per unit. The tolerance is wider than elsewhere because the width is
    // stored as a float.
    EXPECT_NEAR(box(wide.triangles).max.y, 0.13, 1e-6);

    auto thin = one(br::PrimKind::Polyline, {{0, 0}, {10, 0}}, 0.25f, {pen::kEndButt, 0, 0});
    pen::apply(thin, 1.0);
    EXPECT_EQ(thin.prims[0].kind, br::PrimKind::Polyline);

    auto object = one(br::PrimKind::Polyline, {{0, 0}, {10, 0}}, 2.0f, {});
    pen::apply(object, 1.0);
    EXPECT_EQ(object.prims[0].kind, br::PrimKind::Polyline);

    // Inch drawing: 25.4 mm per unit, half of 1 mm is 0.5 / 25.4 units.
    auto inch = one(br::PrimKind::Polyline, {{0, 0}, {10, 0}}, 1.0f, {pen::kEndButt, 0, 0});
    pen::apply(inch, 25.4);
    EXPECT_NEAR(box(inch.triangles).max.y, 0.5 / 25.4, 1e-9);

    auto fill = one(br::PrimKind::Triangles, {{0, 0}, {10, 0}, {10, 10}}, 0.0f, {0, 0, pen::kFillSlantLeft});
    pen::apply(fill, 1.0);
    // The pattern is appended behind the three original vertices, and the primitive is pointed at
    // the new range.
    EXPECT_EQ(fill.prims[0].first, 3u);
    EXPECT_GT(fill.prims[0].count, 3u);
}

// A glyph whose fill takes a pattern is linked as text no more, so that a PDF draws the pattern
// the list holds rather than a solid letter; a glyph whose fill stays solid keeps its link.
TEST(PenApply, PatternedGlyphFillsLoseTheirText) {
    auto l = one(br::PrimKind::Triangles, {{0, 0}, {10, 0}, {10, 10}}, 0.0f, {0, 0, pen::kFillSlantLeft});
    br::DPrim solid = l.prims[0];
    // Both primitives share the same three vertices, but only the first has a patterned pen.
    // Converting it must therefore leave the original vertices in place for the second.
    solid.first = 0;
    l.prims.push_back(solid);
    l.pens.push_back({});
    for (std::uint32_t i = 0; i < 2; ++i) {
        br::PlotText t;
        t.glyph = 36;
        t.prim = i;
        t.vertex_count = 3;
        l.texts.push_back(t);
    }
    pen::apply(l, 1.0);
    EXPECT_EQ(l.texts[0].prim, br::PlotText::kClipped);
    EXPECT_EQ(l.texts[1].prim, 1u);
}

// Zero, negative, infinite and NaN factors give no usable scale. The primitives stay as they were,
// but the pens still go, so code after apply finds the list without pens in either case.
TEST(PenApply, UnusableFactorOnlyDropsThePens) {
    for (double f : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        auto l = one(br::PrimKind::Polyline, {{0, 0}, {10, 0}}, 2.0f, {pen::kEndButt, 0, 0});
        const auto before = l.prims;
        pen::apply(l, f);
        EXPECT_TRUE(l.pens.empty());
        EXPECT_EQ(l.prims, before);
    }
}
