// Snap candidates inside block references and dimensions, and through paper-space viewports.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/snap/sink.hpp"
#include "engine/snap/viewport.hpp"
#include "engine/tests/snap_support.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_engine::snap::test {
namespace {

using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::curve::Ellipse;

TEST(SnapBlocks, ScaledRotatedReference) {
    Drawing d = Drawing::new_imperial();
    define_block(d, "B", {line({0, 0}, {1, 0})}, {0, 0});
    add(d, ref("B", {10, 10}, 2, 2, kPi / 6));
    // The block's end (1, 0) is scaled to (2, 0), turned by 30 degrees to (√3, 1) and then moved
    // by (10, 10). Any other order of the steps gives another point.
    const Vec2 end{10 + std::sqrt(3.0), 11};
    expect_at(at(d, end + Vec2{0.05, -0.05}, 0.2, kEndpoint), end, kEndpoint, 1e-12);
    // The base point lands on the insertion point.
    define_block(d, "Based", {line({5, 5}, {6, 5})}, {5, 5});
    add(d, ref("Based", {30, 0}));
    expect_at(at(d, {30.1, 0}, 0.2, kEndpoint), {30, 0}, kEndpoint);
    // Two candidates share the point (30, 0): the start of the block's line and the reference's
    // own insertion point. The mode mask decides which of them is reported.
    expect_at(at(d, {30.1, 0.05}, 0.2, kInsertion), {30, 0}, kInsertion);
}

TEST(SnapBlocks, NonUniformScaleTurnsCirclesIntoEllipses) {
    Drawing d = Drawing::new_imperial();
    define_block(d, "C", {circle({0, 0}, 1)});
    add(d, ref("C", {0, 0}, 2, 1));
    expect_at(at(d, {2.05, 0}, 0.2, kQuadrant), {2, 0}, kQuadrant, 1e-12);
    expect_at(at(d, {0, -1.05}, 0.2, kQuadrant), {0, -1}, kQuadrant, 1e-12);
    // (1, 0) is a quadrant of the circle as the block defines it. Scaled by 2 in x it lies inside
    // the ellipse, whose quadrants are at x = ±2 and y = ±1, so finding it would mean the scale
    // was ignored.
    EXPECT_FALSE(at(d, {1, 0}, 0.2, kQuadrant).found());
    expect_at(at(d, {0.05, 0}, 0.2, kCenter), {0, 0}, kCenter, 1e-12);
}

TEST(SnapBlocks, MirroredReferencesKeepArcsOnTheirSide) {
    Drawing d = Drawing::new_imperial();
    define_block(d, "A", {arc({0, 0}, 1, 0, kPi / 2), ent::Ellipse{{10, 0, 0}, {2, 0, 0}, 0.5, 0, kPi / 2}});
    add(d, ref("A", {0, 0}, -1, 1));
    expect_at(at(d, {-1.05, 0}, 0.2, kQuadrant), {-1, 0}, kQuadrant, 1e-12);
    // Mirroring turns the quarter from 0 to 90 degrees into the one from 90 to 180. (1, 0) was an
    // end of the arc as defined and is now off it, and the middle moves from (h, h) to (-h, h).
    EXPECT_FALSE(at(d, {1.05, 0}, 0.2, kQuadrant).found());
    const double h = std::sqrt(0.5);
    expect_at(at(d, {-h, h}, 0.1, kMidpoint), {-h, h}, kMidpoint, 1e-12);
    // The elliptical arc from (12, 0) to (10, 1) now runs from (-10, 1) to (-12, 0).
    expect_at(at(d, {-12.05, 0}, 0.2, kEndpoint), {-12, 0}, kEndpoint, 1e-12);
    expect_at(at(d, {-10, 1.05}, 0.2, kQuadrant), {-10, 1}, kQuadrant, 1e-12);
    // The mirrored ellipse has its centre at (-10, 0) and a half axis of 2, so (-8, 0) is a
    // quadrant of the whole ellipse but not on the quarter that is drawn. Quadrants must be tested
    // against the sweep.
    EXPECT_FALSE(at(d, {-8, 0}, 0.2, kQuadrant).found());
}

TEST(SnapBlocks, XformEllipse) {
    const Ellipse e{{1, 1}, {2, 0}, 0.5, 0.25, 2.0};
    const Ellipse same = xform_ellipse(e, Mat3::identity());
    EXPECT_EQ(same.center, e.center);
    EXPECT_NEAR(same.start, e.start, 1e-15);
    EXPECT_NEAR(same.end, e.end, 1e-15);
    // Squashing x by 4 makes the old minor axis the major one; the curve stays the same set.
    const Mat3 squash{0.25, 0, 0, 1, 0, 0};
    // The half axes 2 along x and 1 along y become 0.5 and 1, so the new major axis runs along y
    // with length 1 and ratio 0.5. Parameters count from the major axis and therefore shift, which
    // is why the checks below compare points instead of start and end values.
    const Ellipse s = xform_ellipse(e, squash);
    EXPECT_NEAR(s.major.len(), 1.0, 1e-12);
    EXPECT_NEAR(s.ratio, 0.5, 1e-12);
    for (double t : {0.25, 1.0, 2.0}) {
        const Vec2 want = squash.apply(e.point_at(t));
        EXPECT_NEAR(s.point_at(s.param_of(want)).dist(want), 0.0, 1e-9);
    }
    // The squash does not mirror, so the direction of travel stays and start must map to start,
    // end to end. A result with the two swapped would draw the rest of the ellipse.
    EXPECT_NEAR(s.point_at(s.start).dist(squash.apply(e.point_at(e.start))), 0.0, 1e-12);
    EXPECT_NEAR(s.point_at(s.end).dist(squash.apply(e.point_at(e.end))), 0.0, 1e-12);
    // A full ellipse stays full.
    const Ellipse full = xform_ellipse({{0, 0}, {1, 0}, 0.5, 3.0, 3.0}, squash);
    // Equal parameters, here 3.0 and 3.0, stand for a whole turn and not an empty arc. The result
    // is brought to exactly 0 and kTau, whatever the starting value was.
    EXPECT_EQ(full.start, 0.0);
    EXPECT_EQ(full.end, kTau);
}

std::string nested(int k) {
    std::string name = "N";
    name += std::to_string(k);
    return name;
}

// N0 to N16 form a chain in which each block refers to the next by name, before that one is
// defined. N0 to N15 make sixteen levels, so the line in N15 is found and the one in N16 is not.
// Both cursors lie within the box that the long line in N0 gives, so the miss at (6, 0) comes from
// the depth and not from the box.
TEST(SnapBlocks, NestingStopsBelowSixteenLevels) {
    Drawing d = Drawing::new_imperial();
    for (int k = 0; k <= 16; ++k) {
        std::vector<ent::EntityKind> kinds;
        if (k < 16) kinds.push_back(ref(nested(k + 1), {0, 0}));
        if (k == 0) kinds.push_back(line({-20, -20}, {20, 20}));  // gives the reference a box
        if (k == 15) kinds.push_back(line({0, 0}, {1, 0}));
        if (k == 16) kinds.push_back(line({5, 0}, {6, 0}));
        define_block(d, nested(k), kinds);
    }
    add(d, ref("N0", {0, 0}));
    expect_at(at(d, {1.05, 0}, 0.2, kEndpoint), {1, 0}, kEndpoint);
    EXPECT_FALSE(at(d, {6.05, 0}, 0.2, kEndpoint).found());
}

TEST(SnapBlocks, ArraysAndTheBudget) {
    Drawing d = Drawing::new_imperial();
    define_block(d, "P", {ent::Point{{0, 0, 0}}});
    std::vector<ent::EntityKind> many;
    for (int i = 0; i < 30000; ++i) many.push_back(ent::Point{{double(i), 0, 0}});
    define_block(d, "Many", many);
    struct Case {
        const char* name;
        std::string block;
        std::uint32_t cols, rows, budget, leaves;
    };
    // The expected counts follow from the caps and the units: 3 columns by 20000 rows is cut to 3
    // by 10000, which is 30000 leaves. In the fourth case 10000 cells with one point each take
    // 20000 units. In the last one the cell takes one unit and 19999 of the 30000 points follow,
    // so kBlockBudget amounts to 20000.
    const Case cases[] = {
        {"no columns or rows is one cell", "P", 0, 0, kBlockBudget, 1},
        {"columns capped at 10000", "P", 20000, 1, 1000000, 10000},
        {"rows capped too", "P", 3, 20000, 1000000, 30000},
        {"a cell and an entity each take a unit", "P", 20000, 1, kBlockBudget, 10000},
        {"a large block: the first unit goes to the cell", "Many", 1, 1, kBlockBudget, 19999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ent::Insert r = ref(c.block, {0, 0});
        r.cols = c.cols;
        r.rows = c.rows;
        r.colSpacing = 1;
        r.rowSpacing = 1;
        // Budget, sink and counter are made anew for each case, so units spent in one cannot
        // shorten the next.
        Budget budget{c.budget};
        Sink sink({0, 0}, 1, kNode);
        std::uint32_t leaves = 0;
        block_leaves(d, r, Mat3::identity(), 0, budget, {}, sink,
                     [&](Sink&, const ent::EntityKind&, const Mat3&) { ++leaves; });
        EXPECT_EQ(leaves, c.leaves);
    }
    // Array offsets turn with the reference but are not scaled.
    ent::Insert r = ref("P", {0, 0}, 3, 3, kPi / 2);
    // The second cell is offset by (5, 0), which the quarter turn takes to (0, 5). Had the
    // reference's scale of 3 applied to the spacing, the point would lie at (0, 15).
    r.cols = 2;
    r.colSpacing = 5;
    add(d, r);
    expect_at(at(d, {0.05, 5}, 0.2, kNode), {0, 5}, kNode, 1e-12);
}

TEST(SnapBlocks, LayersInsideBlocks) {
    Drawing d = Drawing::new_imperial();
    d.ensure_layer("L");
    define_block(d, "Z", {line({0, 0}, {1, 0})}, {}, "0");
    define_block(d, "Y", {line({0, 5}, {1, 5})}, {}, "L");
    ent::Attrib def;
    def.tag = "T";
    def.text.insert = {3, 3, 0};
    // The diagonal line makes the block's extent cover (3, 3), so the miss there below is due to
    // the attribute definition itself, which gives no insertion snap through a reference.
    define_block(d, "Att", {ent::EntityKind::of<Type::AttDef>(def), line({-5, -5}, {5, 5})});
    add(d, ref("Z", {0, 0}), "Top");
    add(d, ref("Y", {0, 0}), "Top");
    add(d, ref("Att", {0, 0}), "Top");
    d.layer("0")->on = false;
    d.layer("L")->on = false;
    // Content on layer 0 follows the layer of its reference, here Top, and so stays visible with
    // layer 0 off. Content on a layer of its own, such as L, goes by that layer even though its
    // reference is on Top.
    expect_at(at(d, {1.05, 0}, 0.2, kEndpoint), {1, 0}, kEndpoint);
    EXPECT_FALSE(at(d, {1.05, 5}, 0.2, kEndpoint).found());
    EXPECT_FALSE(at(d, {3, 3}, 0.2, kInsertion).found());
    // Entities on the frozen names of a viewport search are left out too.
    d.layer("L")->on = true;
    // The name is in lower case on purpose: the frozen list has to match layer L regardless of
    // case. The layer is switched on first, so that the list alone can hide the line, as the
    // search without a list then confirms.
    const std::vector<std::string> frozen{"l"};
    EXPECT_FALSE(osnap_in(d, kModel, nullptr, {1.05, 5}, 0.2, kEndpoint, std::nullopt, false, frozen, std::nullopt)
                     .found());
    expect_at(at(d, {1.05, 5}, 0.2, kEndpoint), {1, 5}, kEndpoint);
}

TEST(SnapBlocks, VisibleAttributesSnapForInsertion) {
    Drawing d = Drawing::new_imperial();
    define_block(d, "B", {line({0, 0}, {1, 0})});
    ent::Insert r = ref("B", {0, 0});
    ent::Attrib shown;
    shown.text.insert = {4, 0, 0};
    ent::Attrib hidden;
    hidden.text.insert = {8, 0, 0};
    hidden.invisible = true;
    r.attribs = {shown, hidden};
    add(d, r);
    // (4, 0) lies beyond the block's own line, which ends at (1, 0), so the search must reach
    // attributes outside the block's contents. The hidden one is tried with the cursor right on
    // it, so distance cannot explain the miss.
    expect_at(at(d, {4.05, 0}, 0.2, kInsertion), {4, 0}, kInsertion);
    EXPECT_FALSE(at(d, {8, 0}, 0.2, kInsertion).found());
}

// A horizontal dimension from (0, 0) to (10, 0) with its line at y = 5 and the text midway on it.
// The tests below rely on these positions.
ent::Dimension linear_dimension() {
    ent::Dimension dim;
    dim.kind = ent::DimKind::linear(0);
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 5, 0};
    dim.textMid = {5, 5, 0};
    dim.style = "Standard";
    return dim;
}

TEST(SnapDimensions, ComputedLinesWithoutABlock) {
    Drawing d = Drawing::new_imperial();
    const ent::Dimension dim = linear_dimension();
    add(d, dim);
    const auto geometry = brivok_render::dimension_in(d, dim);
    // Without this the loop below would pass on an empty list and check nothing.
    ASSERT_FALSE(geometry.lines.empty());
    for (const auto& l : geometry.lines) {
        // The aperture is as small as 1e-3 so that each line end is matched by itself and not by a
        // neighbouring one.
        expect_at(at(d, l.back() + Vec2{1e-4, 0}, 1e-3, kEndpoint), l.back(), kEndpoint);
    }
    // The definition points are nodes; the text midpoint is not.
    expect_at(at(d, {10.01, 5}, 0.05, kNode), {10, 5}, kNode);
    expect_at(at(d, {0.01, 0}, 0.05, kNode), {0, 0}, kNode);
    EXPECT_FALSE(at(d, {5, 5}, 0.05, kNode).found());
    EXPECT_EQ(dim_def_points(dim).size(), 3u);
}

TEST(SnapDimensions, BlockContentsWhenItHasOne) {
    Drawing d = Drawing::new_imperial();
    define_block(d, "*D1", {line({0, 0}, {3, 3})});
    ent::Dimension dim = linear_dimension();
    dim.block = "*D1";
    add(d, dim);
    expect_at(at(d, {3.01, 3}, 0.05, kEndpoint), {3, 3}, kEndpoint);
    const auto geometry = brivok_render::dimension_in(d, dim);
    const Vec2 computed = geometry.lines.front().back();
    // The miss can be expected only where the computed line end is well away from both ends of the
    // block's line, (0, 0) and (3, 3), since those are found in any case.
    if (computed.dist({3, 3}) > 0.1 && computed.dist({0, 0}) > 0.1) {
        EXPECT_FALSE(at(d, computed, 1e-3, kEndpoint).found());
    }
}

TEST(SnapDimensions, DefinitionPointsByKind) {
    struct Case {
        const char* name;
        ent::DimKind kind;
        std::size_t count;
    };
    const Case cases[] = {
        {"linear", ent::DimKind::linear(0), 3},
        {"angular", ent::DimKind::of(ent::DimKind::Tag::Angular), 5},
        {"angular by three points", ent::DimKind::of(ent::DimKind::Tag::Angular3P), 4},
        {"radius", ent::DimKind::of(ent::DimKind::Tag::Radius), 2},
        {"ordinate", ent::DimKind::ordinate(true), 2},
    };
    // The same points are filled in for each case, so the count depends on the kind alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ent::Dimension dim = linear_dimension();
        dim.kind = c.kind;
        EXPECT_EQ(dim_def_points(dim).size(), c.count);
    }
    ent::Dimension bad = linear_dimension();
    // A point with a coordinate that is not finite is left out by itself: the linear dimension's
    // three points become two, and the others stay usable.
    bad.p13.x = NAN;
    EXPECT_EQ(dim_def_points(bad).size(), 2u);
}

// A layout whose viewport shows model space at scale 2: model (5, 0) at paper (50, 50), the
// model window x −5..15, y −7.5..7.5.
struct PaperFixture {
    Drawing d = Drawing::new_imperial();
    Space paper = Space::paper("Layout1");
    Handle vp;

    explicit PaperFixture(std::string layer = "0", std::uint32_t id = 2, bool visible = true, double twist = 0) {
        add(d, line({0, 0}, {10, 0}));
        // At scale 2 the end (15.1, -1) falls on paper (70.2, 48), just past the viewport's right
        // edge at x = 70. A cursor at (69.9, 48) is 0.3 away and within the aperture of 0.5, so
        // only the test against the window keeps this end out.
        add(d, line({15.1, -1}, {15.1, 0}));  // its end lies outside the window
        d.ensure_layer(layer);
        ent::Viewport v;
        v.center = {50, 50, 0};
        v.width = 40;
        v.height = 30;
        v.viewCenter = {5, 0};
        // The scale is the paper height over the view height, 30 / 15 = 2. The expected positions
        // in the tests below depend on it.
        v.viewHeight = 15;
        v.id = id;
        v.twist = twist;
        ent::Common c;
        c.layer = layer;
        c.visible = visible;
        vp = *d.add(paper, c, v);
    }
    // The aperture of 0.5 is in paper units, which is 0.25 in the model at scale 2.
    SnapResult at(Vec2 cursor, std::uint32_t modes = kEndpoint) const {
        return osnap(d, paper, cursor, 0.5, modes, std::nullopt, false);
    }
};

TEST(SnapViewports, ModelPointsThroughAViewport) {
    PaperFixture f;
    const auto r = f.at({60.1, 50});
    // Model (10, 0) is 5 right of the view centre, so it lies 10 right of the paper centre, at
    // (60, 50). The status tells such a point from one on the sheet itself, and the viewport part
    // carries the model point for callers that work in model space.
    expect_at(r, {60, 50}, kEndpoint);
    EXPECT_EQ(r.status, Status::Viewport);
    ASSERT_TRUE(r.viewport);
    EXPECT_EQ(r.viewport->model, (Vec2{10, 0}));
    EXPECT_EQ(r.viewport->viewport, f.vp);
    EXPECT_EQ(r.viewport->scale, 2.0);
    // The viewport's own border corners are paper endpoints.
    const auto corner = f.at({30.1, 35.1});
    expect_at(corner, {30, 35}, kEndpoint);
    EXPECT_EQ(corner.status, Status::Found);
    // Model space is not searched in model space's own coordinates.
    EXPECT_FALSE(f.at({10.1, 0}).found());
    // A model end outside the viewport's window is not offered.
    EXPECT_FALSE(f.at({69.9, 48}).found());
}

// Through a view turned a quarter: model (10, 0) lies at paper (50, 60), and the model window is
// the paper window turned, x −2.5..12.5, y −10..10.
TEST(SnapViewports, ModelPointsThroughATwistedViewport) {
    PaperFixture f("0", 2, true, kPi / 2);
    const auto r = f.at({50.1, 60});
    expect_at(r, {50, 60}, kEndpoint);
    EXPECT_EQ(r.status, Status::Viewport);
    ASSERT_TRUE(r.viewport);
    EXPECT_EQ(r.viewport->model, (Vec2{10, 0}));
    // Where the untwisted view would show it, nothing is.
    EXPECT_FALSE(f.at({60.1, 50}).found());
    const auto p = viewport::Projection::make(f.vp, *f.d.entity(f.vp)->kind.get_if<ent::EntityKind::Type::Viewport>());
    ASSERT_TRUE(p);
    // The paper window of 40 by 30 covers 20 by 15 model units. The quarter turn swaps these,
    // giving 7.5 to either side of x = 5 and 10 to either side of y = 0.
    EXPECT_EQ(p->model, Bounds2::of({-2.5, -10}, {12.5, 10}));
    EXPECT_EQ(p->to_model({50, 60}), (Vec2{10, 0}));
}

// The centre of a short model arc, far from what the arc draws, is found through the viewport.
TEST(SnapViewports, CentresOffTheDrawnBoxThroughAViewport) {
    // The arc added next has its centre at (5, -5) and is drawn only around y = 4.85 to 5. A
    // search that sifts entities by their drawn box near the cursor would miss this centre.
    PaperFixture f;
    add(f.d, arc({5, -5}, 10, 1.4, 1.7));
    // Model (5, -5) lies at paper (50, 40).
    const auto r = f.at({50.1, 40}, kCenter);
    expect_at(r, {50, 40}, kCenter);
    EXPECT_EQ(r.status, Status::Viewport);
}

TEST(SnapViewports, WhichViewportsAreSearched) {
    struct Case {
        const char* name;
        std::string layer;
        std::uint32_t id;
        bool visible;
        bool frozen;
        bool off;
        bool found;
    };
    // A viewport whose layer is merely off is still searched, since that hides its border and not
    // its view. A frozen layer, the id 1 or an invisible entity each rule it out.
    const Case cases[] = {
        {"layer off", "V", 2, true, false, true, true},
        {"layer frozen", "V", 2, true, true, false, false},
        {"the paper viewport", "V", 1, true, false, false, false},
        {"invisible", "V", 2, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaperFixture f(c.layer, c.id, c.visible);
        f.d.layer(c.layer)->frozen = c.frozen;
        f.d.layer(c.layer)->on = !c.off;
        // The cursor is near the model end at paper (60, 50) in each case, so the outcome depends
        // on the viewport's properties alone.
        EXPECT_EQ(f.at({60.1, 50}).found(), c.found);
    }
}

TEST(SnapViewports, BestOfPaperAndModel) {
    PaperFixture f;
    add(f.d, line({60.3, 50}, {60.3, 60}), "0", f.paper);
    // The model end is nearer the cursor than the paper one.
    auto r = f.at({60.05, 50});
    // The model end appears at x = 60 and the paper end at 60.3. From 60.05 the distances are 0.05
    // and 0.25, and from 60.25 they are the other way round. Both are compared in paper units,
    // with no preference for either space.
    EXPECT_EQ(r.status, Status::Viewport);
    r = f.at({60.25, 50});
    EXPECT_EQ(r.status, Status::Found);
    expect_at(r, {60.3, 50}, kEndpoint);
}

TEST(SnapViewports, Projection) {
    ent::Viewport v;
    v.center = {50, 50, 0};
    v.width = 40;
    v.height = 30;
    v.viewCenter = {5, 0};
    v.viewHeight = 15;
    v.id = 3;
    const auto p = viewport::Projection::make(Handle(9), v);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->scale, 2.0);
    EXPECT_EQ(p->paper, Bounds2::of({30, 35}, {70, 65}));
    EXPECT_EQ(p->model, Bounds2::of({-5, -7.5}, {15, 7.5}));
    EXPECT_EQ(p->to_paper(p->to_model({42, 51})), (Vec2{42, 51}));
    // The last change sets a view height that is above zero yet so small that 30 / 1e-320
    // overflows to infinity, so testing the height's sign is not enough. The plus signs turn the
    // lambdas into plain function pointers, which gives the list one element type.
    for (auto change : {+[](ent::Viewport& x) { x.viewHeight = 0; }, +[](ent::Viewport& x) { x.width = -1; },
                        +[](ent::Viewport& x) { x.viewCenter.x = INFINITY; },
                        +[](ent::Viewport& x) { x.viewHeight = 1e-320; }}) {
        // Each change works on a new copy of the valid viewport, so a refusal can be traced to
        // that one value.
        ent::Viewport bad = v;
        change(bad);
        EXPECT_FALSE(viewport::Projection::make(Handle(9), bad));
    }
}

}  // namespace
}  // namespace brivok_engine::snap::test
