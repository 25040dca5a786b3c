/*
 * Builds small drawings in memory, turns a space of them into a display list and checks the
 * primitives that come out. Model space yields its own entities. A layout yields its entities plus
 * what its viewports show of model space, scaled, turned and cut. The tag ties the checks
 * together: an entity's own primitives carry its handle, while content seen through a viewport
 * carries 0, so a test can tell border from content. Further tests cover the reference size for
 * points, building loose entities, clipping by a polygon, and building on several threads.
 */
#include "render/space.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "render/tests/kit.hpp"

namespace br = brivok_render;
namespace be = brivok_doc::entity;
using br::PrimKind;
using brivok_color::Color;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::Space;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using brivok_render::test::expect_near;

namespace {

// The layout that most tests draw on; a Drawing::bare() gets its first entity there through add,
// with no separate step to create the layout.
const Space kLayout = Space::paper("Layout1");

// Dereferences the result of Drawing::add at once, so it is meant for entities the drawing
// accepts. The returned handle is what the tests later compare with primitive tags.
Handle add(Drawing& d, const Space& s, be::EntityKind kind, be::Common c = {}) { return *d.add(s, std::move(c), std::move(kind)); }

// Lifts both ends to z = 0, so the x and y given here are the ones expected back in the display
// list.
Handle line(Drawing& d, const Space& s, Vec2 a, Vec2 b, be::Common c = {}) {
    return add(d, s, be::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}, std::move(c));
}

// A viewport showing the model square (40, 40)–(60, 60) in the paper square (0, 0)–(10, 10):
// model point p lands at (5, 5) + 0.5 · (p − (50, 50)).
be::Viewport window() {
    // Tests copy this viewport and change one property, so the numbers below are the base for the
    // coordinates they expect.
    be::Viewport v;
    v.center = {5, 5, 0};
    v.width = 10;
    v.height = 10;
    v.viewCenter = {50, 50};
    // Paper height over view height gives the scale: 10 / 20 = 0.5. The view's width follows from
    // the paper shape, 20 · 10 / 10 = 20, hence x from 40 to 60.
    v.viewHeight = 20;
    // Not 1: a viewport with id 1 draws neither border nor content, as ViewportsThatShowNothing
    // checks.
    v.id = 2;
    return v;
}

// Copies the primitive's vertices into a vector, which compares with == against a literal list and
// stays valid when the display list is rebuilt. The primitive must come from the same list l.
std::vector<Vec2> verts(const br::DisplayList& l, const br::DPrim& p) {
    const auto s = l.vertices_of(p);
    return {s.begin(), s.end()};
}

// The primitives of a viewport's content (tag 0), and those of one entity.
std::vector<br::DPrim> tagged(const br::DisplayList& l, std::uint64_t tag) {
    // Keeps list order, so content[0], content[1] and so on follow the order in which the entities
    // were added.
    std::vector<br::DPrim> out;
    for (const br::DPrim& p : l.prims) {
        if (p.tag == tag) out.push_back(p);
    }
    return out;
}

}  // namespace

TEST(BuildSpace, ModelSpaceHasNoSheet) {
    Drawing d = Drawing::bare();
    const Handle h = line(d, Space::model(), {0, 0}, {10, 0});
    // A line in the other space, which must add neither a primitive nor anything to the extents.
    line(d, kLayout, {0, 0}, {1, 1});
    const br::DisplayList l = br::build(d, Space::model(), {});
    EXPECT_FALSE(l.sheet);
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(l.prims[0].tag, h.value());
    EXPECT_EQ(l.extents, Bounds2::of({0, 0}, {10, 0}));
}

TEST(BuildSpace, LayoutFoundIgnoringCase) {
    Drawing d = Drawing::bare();
    line(d, kLayout, {0, 0}, {1, 1});
    for (const char* name : {"Layout1", "LAYOUT1", "layout1"}) {
        SCOPED_TRACE(name);
        const br::DisplayList l = br::build(d, Space::paper(name), {});
        EXPECT_TRUE(l.sheet);
        EXPECT_EQ(l.prims.size(), 1u);
    }
    // An unknown layout name is no failure: it gives an empty list that is not marked as a sheet.
    const br::DisplayList none = br::build(d, Space::paper("Nowhere"), {});
    EXPECT_FALSE(none.sheet);
    EXPECT_TRUE(none.prims.empty());
}

TEST(BuildSpace, ViewportShowsModelSpaceCutAtItsWindow) {
    Drawing d = Drawing::bare();
    // Lands at (0, 5)–(15, 5), since 5 + 0.5 · (70 − 50) = 15, and is cut at the window's right
    // edge, x = 10.
    line(d, Space::model(), {40, 50}, {70, 50});                      // leaves on the right
    // The second triple is a direction, not an end point. The base at y = 52 lands at y = 5 + 0.5
    // · 2 = 6.
    add(d, Space::model(), be::EntityKind::of<be::EntityKind::Type::XLine>(be::RayLine{{50, 52, 0}, {1, 0, 0}}));
    line(d, Space::model(), {100, 100}, {110, 100});                  // far outside
    // Lands at (10, 10). The window includes its edge, so this point is kept, while the next one
    // lands at x = 10.25 and is dropped.
    add(d, Space::model(), be::Point{{60, 60, 0}, 0.0});             // on the window's corner
    add(d, Space::model(), be::Point{{60.5, 50, 0}, 0.0});           // just outside
    const Handle vp = add(d, kLayout, window());

    const br::DisplayList l = br::build(d, kLayout, {});
    EXPECT_EQ(tagged(l, vp.value()).size(), 4u);  // the border
    const std::vector<br::DPrim> content = tagged(l, 0);
    // Five model entities, three survivors: the far line and the outside point leave nothing
    // behind, not even an empty primitive.
    ASSERT_EQ(content.size(), 3u);
    EXPECT_EQ(content[0].kind, PrimKind::Polyline);
    EXPECT_EQ(verts(l, content[0]), (std::vector<Vec2>{{0, 5}, {10, 5}}));
    EXPECT_EQ(content[1].kind, PrimKind::Polyline);  // the construction line, edge to edge
    EXPECT_EQ(verts(l, content[1]), (std::vector<Vec2>{{0, 6}, {10, 6}}));
    EXPECT_EQ(content[2].kind, PrimKind::Point);
    EXPECT_EQ(verts(l, content[2]), (std::vector<Vec2>{{10, 10}}));
}

// A twisted view turns model space on the sheet about the viewport's centre: a quarter turn
// stands a model line up, and an eighth shows a model point that the untwisted window misses.
TEST(BuildSpace, ATwistedViewportTurnsItsView) {
    Drawing d = Drawing::bare();
    line(d, Space::model(), {50, 50}, {56, 50});
    // It lies 13 model units right of the view centre, 6.5 on paper, while the window reaches 5 to
    // each side. It shows when the twist points that offset towards a corner, which is about 7.07
    // away.
    add(d, Space::model(), be::Point{{63, 50, 0}, 0.0});
    be::Viewport quarter = window();
    quarter.twist = brivok_geom::kPi / 2;
    const Handle vp = add(d, kLayout, quarter);
    br::DisplayList l = br::build(d, kLayout, {});
    EXPECT_EQ(tagged(l, vp.value()).size(), 4u);  // the border stays upright
    std::vector<br::DPrim> content = tagged(l, 0);
    ASSERT_EQ(content.size(), 1u);
    // The line's end is 6 model units to the right, 3 on paper; the positive quarter turn is
    // counter-clockwise and stands it up to (5, 8).
    EXPECT_EQ(verts(l, content[0]), (std::vector<Vec2>{{5, 5}, {5, 8}}));

    // Edits the viewport in place, so the rebuilt list holds the same border handle and the same
    // model entities under a different twist.
    d.modify_entity(vp, [](be::Entity& e) { e.kind.get_if<be::EntityKind::Type::Viewport>()->twist = brivok_geom::kPi / 4; })
        .value();
    l = br::build(d, kLayout, {});
    content = tagged(l, 0);
    ASSERT_EQ(content.size(), 2u);
    EXPECT_EQ(content[1].kind, PrimKind::Point);
    // The offset of 6.5 at 45 degrees has equal x and y parts of about 4.596, so the point lands
    // near (9.6, 9.6), inside the window.
    const double k = 6.5 * std::sqrt(0.5);
    expect_near(verts(l, content[1])[0], Vec2{5 + k, 5 + k}, 1e-9);
}

// A block that holds a reference to itself is cut at the depth limit, and the list says so,
// also when model space is shown through a layout's viewport.
TEST(BuildSpace, NestingCutIsReportedThroughViewports) {
    Drawing d = Drawing::bare();
    // The block holds a line and a reference to itself shifted by 1 in x, so each level of nesting
    // draws one line and the count of lines is the count of levels.
    auto self = std::make_shared<brivok_doc::tables::Block>("SELF");
    be::Insert inner;
    inner.block = "SELF";
    inner.insert = {1, 0, 0};
    (void)self->entities.push(be::Entity{Handle(0x1000), {}, be::Line{{0, 0, 0}, {0, 1, 0}}});
    (void)self->entities.push(be::Entity{Handle(0x1001), {}, inner});
    d.blocks["SELF"] = std::move(self);
    line(d, kLayout, {0, 0}, {1, 1});
    add(d, kLayout, window());
    // Holding a self-referencing block in the table is not enough to set the flag; it takes a
    // reference that is actually expanded.
    EXPECT_FALSE(br::build(d, Space::model(), {}).nesting_cut);
    EXPECT_FALSE(br::build(d, kLayout, {}).nesting_cut);

    be::Insert top;
    top.block = "SELF";
    // Inside the viewport's window, so that the layout build below reaches the nested block too.
    top.insert = {45, 50, 0};
    add(d, Space::model(), top);
    const br::DisplayList model = br::build(d, Space::model(), {});
    EXPECT_TRUE(model.nesting_cut);
    EXPECT_EQ(model.prims.size(), 16u);  // the top level and 15 below it
    EXPECT_TRUE(br::build(d, kLayout, {}).nesting_cut);
    EXPECT_EQ(br::PictureNotes{true}.lines(),
              std::vector<std::string>{"blocks nest more than 16 levels deep: the deeper levels are not drawn"});
    EXPECT_TRUE(br::PictureNotes{}.lines().empty());
}

TEST(BuildSpace, ViewportsThatShowNothing) {
    // The layer state is kept apart from the edit functions because the layer has to be entered in
    // the drawing's table, which an edit does not see.
    enum class LayerState { Plain, Off, Frozen };
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas in the table capture nothing.
        void (*edit)(be::Viewport&, be::Common&);
        LayerState layer;
        std::size_t border;
        std::size_t content;
    };
    auto keep = [](be::Viewport&, be::Common&) {};
    // Border and content are counted apart because they can vanish separately. A switched-off
    // viewport or an unusable view keeps its 4 edges without content; a layer that is off hides
    // the edges but still shows the content; a frozen layer hides both.
    const Case cases[] = {
        {"shown", keep, LayerState::Plain, 4, 1},
        {"id 1", [](be::Viewport& v, be::Common&) { v.id = 1; }, LayerState::Plain, 0, 0},
        {"off", [](be::Viewport& v, be::Common&) { v.on = false; }, LayerState::Plain, 4, 0},
        {"invisible", [](be::Viewport&, be::Common& c) { c.visible = false; }, LayerState::Plain, 0, 0},
        {"view height 0", [](be::Viewport& v, be::Common&) { v.viewHeight = 0; }, LayerState::Plain, 4, 0},
        {"centre not finite", [](be::Viewport& v, be::Common&) { v.viewCenter.x = NAN; }, LayerState::Plain, 4, 0},
        {"layer off", keep, LayerState::Off, 0, 1},
        {"layer frozen", keep, LayerState::Frozen, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        // Wholly inside the unedited window, so content is 1 when the view is shown and 0 when it
        // is not.
        line(d, Space::model(), {45, 50}, {55, 50});
        be::Viewport v = window();
        be::Common c;
        k.edit(v, c);
        if (k.layer != LayerState::Plain) {
            brivok_doc::tables::Layer layer("V");
            // The two flags are set independently: the frozen layer stays on, so that case tests
            // freezing alone.
            layer.on = k.layer != LayerState::Off;
            layer.frozen = k.layer == LayerState::Frozen;
            d.layers.push_back(layer);
            c.layer = layer.name;
        }
        const Handle vp = add(d, kLayout, v, c);
        const br::DisplayList l = br::build(d, kLayout, {});
        EXPECT_EQ(tagged(l, vp.value()).size(), k.border);
        EXPECT_EQ(tagged(l, 0).size(), k.content);
    }
}

TEST(BuildSpace, AtMost256ViewportsPerLayout) {
    Drawing d = Drawing::bare();
    line(d, Space::model(), {45, 50}, {55, 50});
    std::vector<Handle> vps;
    for (int i = 0; i < 257; ++i) vps.push_back(add(d, kLayout, window()));
    const br::DisplayList l = br::build(d, kLayout, {});
    // Index 255 is the 256th viewport and the last one drawn. The 257th gets neither border nor
    // content, which the count of 256 content lines confirms.
    EXPECT_EQ(tagged(l, vps[255].value()).size(), 4u);
    EXPECT_TRUE(tagged(l, vps[256].value()).empty());
    EXPECT_EQ(tagged(l, 0).size(), 256u);
}

TEST(BuildSpace, ClipBoundaries) {
    Drawing d = Drawing::bare();
    // Lands at (−5, 5)–(15, 5), past the boundary at both ends, so both ends of the chord come
    // from clipping.
    line(d, Space::model(), {30, 50}, {70, 50});
    // A circle clips to a ring of 50 points (one at each end of the horizontal diameter); the
    // boundary is drawn as the layout's own entity, the viewport border is not.
    const Handle circle = add(d, kLayout, be::Circle{{5, 5, 0}, 5.0});
    be::Viewport v = window();
    v.clip = circle;
    const Handle vp = add(d, kLayout, v);
    const br::DisplayList l = br::build(d, kLayout, {});
    EXPECT_TRUE(tagged(l, vp.value()).empty());
    EXPECT_EQ(tagged(l, circle.value()).size(), 1u);
    const std::vector<br::DPrim> content = tagged(l, 0);
    ASSERT_EQ(content.size(), 1u);
    const std::vector<Vec2> chord = verts(l, content[0]);
    ASSERT_EQ(chord.size(), 2u);
    // Compared with a tolerance, since the ring's points and the crossings with them are computed
    // in floating point.
    expect_near(chord[0], {0, 5}, 1e-9);
    expect_near(chord[1], {10, 5}, 1e-9);

    // An arc gives no polygon: the border is drawn and the window applies.
    Drawing e = Drawing::bare();
    line(e, Space::model(), {30, 50}, {70, 50});
    be::Viewport w = window();
    // Were this arc of radius 2 used as a boundary, the line would end well short of x = 0 and x =
    // 10; the full width expected below shows that the window did the cutting.
    w.clip = add(e, kLayout, be::Arc{{5, 5, 0}, 2.0, 0.0, 3.0});
    const Handle wp = add(e, kLayout, w);
    const br::DisplayList m = br::build(e, kLayout, {});
    EXPECT_EQ(tagged(m, wp.value()).size(), 4u);
    ASSERT_EQ(tagged(m, 0).size(), 1u);
    EXPECT_EQ(verts(m, tagged(m, 0)[0]), (std::vector<Vec2>{{0, 5}, {10, 5}}));

    // A clip naming the viewport itself is no clip.
    EXPECT_FALSE(br::viewport_clip(d, vp, [&] {
        // Copies the viewport that has a valid circle and changes just its clip, so the
        // self-reference is the one reason for the refusal.
        be::Viewport self = v;
        self.clip = vp;
        return self;
    }()));
    // The counterpart to the refusals around it: the same handle and viewport with the circle on
    // the layout do give a clip.
    EXPECT_TRUE(br::viewport_clip(d, vp, v));
    // Nor is a boundary in another space.
    be::Viewport far = v;
    // The same circle as the valid boundary, differing just in the space that holds it.
    far.clip = add(d, Space::model(), be::Circle{{5, 5, 0}, 5.0});
    EXPECT_FALSE(br::viewport_clip(d, vp, far));
}

TEST(BuildSpace, ViewportLayerOverrides) {
    Drawing d = Drawing::bare();
    d.ensure_layer("A");
    d.ensure_layer("B");
    be::Common a;
    a.layer = "A";
    be::Common b;
    b.layer = "B";
    line(d, Space::model(), {45, 50}, {55, 50}, a);
    line(d, Space::model(), {45, 52}, {55, 52}, b);
    be::Viewport v = window();
    // The overrides name the layers in lower case while the drawing has "A" and "B", so layer
    // names here must match without regard to case.
    v.frozenLayers = {"a"};
    v.layerColors = {{"b", Color::index(1)}};
    add(d, kLayout, v);
    const br::DisplayList l = br::build(d, kLayout, {});
    const std::vector<br::DPrim> content = tagged(l, 0);
    ASSERT_EQ(content.size(), 1u);
    // The surviving line is the one on layer B: 5 + 0.5 · (52 − 50) = 6.
    EXPECT_EQ(verts(l, content[0]).front().y, 6.0);
    EXPECT_EQ(content[0].r, 255);
    // With contrast 0 the primitive keeps the override's red instead of turning black or white to
    // suit the background.
    EXPECT_EQ(content[0].contrast, 0);
    // Model space itself keeps both, in their own colours.
    EXPECT_EQ(br::build(d, Space::model(), {}).prims.size(), 2u);
}

TEST(BuildSpace, PaperLinetypeScaling) {
    // A 3-unit dashed line seen at scale 0.5: with PSLTSCALE 1 its pattern is scaled by 2 in
    // model units (two dashes), with PSLTSCALE 0 it keeps its model size (four dashes).
    for (const auto& [psltscale, dashes] : {std::pair{1, 2u}, std::pair{0, 4u}}) {
        SCOPED_TRACE(psltscale);
        Drawing d = Drawing::bare();
        d.header.set_i64("PSLTSCALE", psltscale);
        // A dash of 0.5 and a gap of 0.25 repeat every 0.75 units, so 3 units hold 4 dashes.
        // Scaled by 2 the period is 1.5, which leaves 2.
        d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Dash", "", {0.5, -0.25}));
        be::Common c;
        c.linetype = "Dash";
        line(d, Space::model(), {44, 50}, {47, 50}, c);
        add(d, kLayout, window());
        // Each dash is a primitive of its own, so the number of primitives is the number of
        // dashes.
        EXPECT_EQ(tagged(br::build(d, kLayout, {}), 0).size(), dashes);
    }
}

TEST(WithPointView, ReferenceFromTheExtents) {
    Drawing d = Drawing::bare();
    // Wide and flat on purpose: 0.001 · 10000 = 10 exceeds the height of 2. The reference is the
    // larger of the two, so the line of height 50 added later takes over.
    line(d, Space::model(), {0, 0}, {10000, 2});
    // Passed to each call below with point_reference still 0. The function returns the filled-in
    // options and leaves these alone; otherwise a value from one call would carry over to the
    // next.
    br::RenderOptions o;
    EXPECT_EQ(br::with_point_view(d, Space::model(), o).point_reference, 0.0);  // no PDMODE
    d.header.set_i64("PDMODE", 3);
    d.header.set_f64("PDSIZE", 0.0);
    EXPECT_EQ(br::with_point_view(d, Space::model(), o).point_reference, 10.0);  // 0.001 × width
    line(d, Space::model(), {0, 0}, {0, 50});
    EXPECT_EQ(br::with_point_view(d, Space::model(), o).point_reference, 50.0);  // the height
    EXPECT_EQ(br::with_point_view(d, kLayout, o).point_reference, 0.0);          // empty layout
    d.header.set_i64("PDMODE", 1);
    EXPECT_EQ(br::with_point_view(d, Space::model(), o).point_reference, 0.0);  // no figure
    // Mode 33 is mode 1 plus 32, a circle around an empty mark, so there is a figure to size
    // again.
    d.header.set_i64("PDMODE", 33);
    EXPECT_EQ(br::with_point_view(d, Space::model(), o).point_reference, 50.0);
    d.header.set_f64("PDSIZE", 2.0);
    EXPECT_EQ(br::with_point_view(d, Space::model(), o).point_reference, 0.0);  // absolute size
    // A reference the caller has set is kept, though the extents would give 50.
    o.point_reference = 7.0;
    d.header.set_f64("PDSIZE", 0.0);
    EXPECT_EQ(br::with_point_view(d, Space::model(), o).point_reference, 7.0);
}

TEST(BuildEntities, EachTaggedWithItsHandle) {
    Drawing d = Drawing::bare();
    // These entities are not added to the drawing, which is passed along just for its tables and
    // settings; their handles still become the tags.
    std::vector<be::Entity> es{{Handle(0x2A), {}, be::Line{{0, 0, 0}, {1, 0, 0}}},
                               {Handle(0x2B), {}, be::Circle{{0, 0, 0}, 1.0}}};
    const br::DisplayList l = br::build_entities(d, es, {});
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].tag, 0x2Au);
    EXPECT_EQ(l.prims[1].tag, 0x2Bu);
    EXPECT_FALSE(l.sheet);
}

TEST(AppendClipped, EveryKindThroughAPolygon) {
    // The U-shaped region: a 10 × 10 square with a slot 3 < x < 7 above y = 3.
    const auto u = br::PolyClip::make(
        std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}});
    ASSERT_TRUE(u);
    br::DisplayList src;
    br::DPrim red;
    red.r = 255;
    red.tag = 9;
    // Base (5, 5) and direction (1, 0): the base lies in the slot, outside the region, yet the
    // infinite line crosses both arms and comes out as two finite pieces.
    br::push_raw(src, red, PrimKind::ConstructionLine, std::vector<Vec2>{{5, 5}, {1, 0}});
    br::push_raw(src, red, PrimKind::Point, std::vector<Vec2>{{5, 5}});  // in the slot
    br::push_raw(src, red, PrimKind::Point, std::vector<Vec2>{{1, 5}});
    br::push_raw(src, red, PrimKind::BackgroundTriangles, std::vector<Vec2>{{1, 1}, {2, 1}, {1, 2}});
    br::DisplayList dst;
    br::append_clipped(dst, src, *u);
    ASSERT_EQ(dst.prims.size(), 4u);
    EXPECT_EQ(verts(dst, dst.prims[0]), (std::vector<Vec2>{{0, 5}, {3, 5}}));
    EXPECT_EQ(verts(dst, dst.prims[1]), (std::vector<Vec2>{{7, 5}, {10, 5}}));
    EXPECT_EQ(dst.prims[2].kind, PrimKind::Point);
    EXPECT_EQ(verts(dst, dst.prims[2]), (std::vector<Vec2>{{1, 5}}));
    EXPECT_EQ(dst.prims[3].kind, PrimKind::BackgroundTriangles);
    // Both pieces of the split line, like the primitives that pass whole, must carry the source's
    // tag and colour.
    for (const br::DPrim& p : dst.prims) {
        EXPECT_EQ(p.tag, 9u);
        EXPECT_EQ(p.r, 255);
    }
    // The extents are those of what was kept: x from 0 to 10 and the top y = 5 from the line
    // pieces, the bottom y = 1 from the triangle.
    EXPECT_EQ(dst.extents, Bounds2::of({0, 1}, {10, 5}));
}

TEST(BuildSpace, PlotModeTextLinksSurviveTheClip) {
    // A line dashed with a linetype carrying a TrueType text, seen through a circular clip:
    // glyphs wholly inside keep the link to their fill, glyphs cut by the circle lose it.
    Drawing d = Drawing::bare();
    brivok_doc::tables::TextStyle sans;
    sans.name = "Sans";
    sans.font = "DejaVuSans.ttf";
    d.text_styles.push_back(sans);
    brivok_doc::tables::Linetype lt = brivok_doc::tables::Linetype::simple("Lettered", "", {0.2, -2.0});
    // Element 1 is the gap of 2.0, so the letters sit between dashes and repeat every 2.2 units
    // along the line.
    lt.elements[1].text = "WWW";
    lt.elements[1].style = "Sans";
    lt.elements[1].scale = 0.6;
    d.linetypes.push_back(lt);
    // Keeps the pattern at its model size; otherwise the view's scale of 0.5 would double it and
    // fewer letters would fall inside the circle.
    d.header.set_i64("PSLTSCALE", 0);
    be::Common c;
    c.linetype = "Lettered";
    line(d, Space::model(), {30, 50}, {70, 50}, c);
    be::Viewport v = window();
    // Radius 4.3 on paper is 8.6 in the model, so about 17 units of the line are visible: room for
    // several repeats, with letters at the rim.
    v.clip = add(d, kLayout, be::Circle{{5, 5, 0}, 4.3});
    add(d, kLayout, v);

    const br::DisplayList l = br::build_plot(d, kLayout, {});
    ASSERT_EQ(l.layers.size(), l.prims.size());
    // Without a font there are no filled glyphs to link, and the counts at the end could not hold.
    if (l.texts.empty()) GTEST_SKIP() << "no TrueType font found";
    std::size_t linked = 0;
    std::size_t cut = 0;
    for (const br::PlotText& t : l.texts) {
        if (t.prim == br::PlotText::kClipped) ++cut;
        // Skips marks that are no index, such as kClipped, before prim is used to look up a
        // primitive.
        if (t.prim >= l.prims.size()) continue;
        ++linked;
        const br::DPrim& p = l.prims[t.prim];
        EXPECT_EQ(p.kind, PrimKind::Triangles);
        // The linked fill has the glyph's full vertex count, so a partly cut glyph cannot pass for
        // a whole one.
        EXPECT_EQ(p.count, t.vertex_count);
        EXPECT_EQ(p.tag, 0u);
    }
    EXPECT_GT(linked, 0u);
    EXPECT_GT(cut, 0u);
}

TEST(BuildSpace, ViewportsInModelSpaceAreBorders) {
    Drawing d = Drawing::bare();
    line(d, Space::model(), {45, 50}, {55, 50});
    const Handle vp = add(d, Space::model(), window());
    const br::DisplayList l = br::build(d, Space::model(), {});
    EXPECT_EQ(tagged(l, vp.value()).size(), 4u);
    EXPECT_TRUE(tagged(l, 0).empty());
    // The line and the 4 border edges: the viewport does not show model space again inside itself.
    EXPECT_EQ(l.prims.size(), 5u);
}

TEST(BuildSpace, ModelSpaceOnSeveralThreadsIsTheSameList) {
    // Enough entities for several pieces, of every kind of primitive, with filled TrueType text,
    // block references, layers and curves; plot mode and not.
    Drawing d = Drawing::bare();
    brivok_doc::tables::TextStyle sans;
    sans.name = "Sans";
    sans.font = "DejaVuSans.ttf";
    d.text_styles.push_back(sans);
    d.layers.emplace_back("Walls");
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Dashed", "", {0.5, -0.25}));
    auto block = std::make_shared<brivok_doc::tables::Block>("B");
    (void)block->entities.push(be::Entity{Handle(0x10000), be::Common{}, be::Circle{{0, 0, 0}, 0.5}});
    (void)block->entities.push(be::Entity{Handle(0x10001), be::Common{}, be::Line{{0, 0, 0}, {1, 1, 0}}});
    d.blocks["B"] = std::move(block);
    // Lays the entities on a grid 150 wide. The layer, colour and linetype steps of 3, 7 and 11
    // share no factor with the 8 kinds, so the properties mix across all of them.
    for (int i = 0; i < 20'000; ++i) {
        const double x = i % 150;
        const double y = i / 150;
        be::Common c;
        if (i % 3 == 0) c.layer = "Walls";
        if (i % 7 == 0) c.color = Color::index(static_cast<std::uint8_t>(1 + i % 9));
        if (i % 11 == 0) c.linetype = "Dashed";
        switch (i % 8) {
            case 0: line(d, Space::model(), {x, y}, {x + 0.8, y + 0.3}, c); break;
            case 1: add(d, Space::model(), be::Circle{{x, y, 0}, 0.3}, c); break;
            case 2: add(d, Space::model(), be::Arc{{x, y, 0}, 0.4, 0.5, 2.5}, c); break;
            case 3: {
                be::Text t;
                t.insert = {x, y, 0};
                t.height = 0.4;
                t.value = "Ab";
                // Of the texts, i % 16 is 3 or 11, so they alternate between the TrueType style
                // and the default one.
                t.style = i % 16 == 3 ? "Sans" : "";
                add(d, Space::model(), t, c);
                break;
            }
            case 4: {
                be::Solid s;
                // The corners run in zigzag order, the third above the first and the fourth above
                // the second, not around the square.
                s.corners = {Vec3{x, y, 0}, Vec3{x + 0.2, y, 0}, Vec3{x, y + 0.2, 0}, Vec3{x + 0.2, y + 0.2, 0}};
                add(d, Space::model(), be::EntityKind::of<be::EntityKind::Type::Solid>(s), c);
                break;
            }
            case 5: {
                be::Insert r;
                r.block = "B";
                r.insert = {x, y, 0};
                add(d, Space::model(), r, c);
                break;
            }
            case 6: add(d, Space::model(), be::Point{{x, y, 0}, 0.0}, c); break;
            default: add(d, Space::model(), be::Ellipse{{x, y, 0}, {0.4, 0.1, 0}, 0.5, 0.0, 4.0}, c); break;
        }
    }
    add(d, Space::model(), be::EntityKind::of<be::EntityKind::Type::XLine>(be::RayLine{{0, 0, 0}, {1, 0, 0}}));
    for (const bool plot : {false, true}) {
        SCOPED_TRACE(plot ? "plot" : "display");
        br::RenderOptions one;
        one.curves = true;
        one.threads = 1;
        // Copied from the single-threaded options, so the thread count is the one difference
        // between the two builds.
        br::RenderOptions many = one;
        many.threads = 3;
        const br::DisplayList a = br::build_space(d, Space::model(), one, plot);
        const br::DisplayList b = br::build_space(d, Space::model(), many, plot);
        ASSERT_GT(a.prims.size(), 20'000u);
        // Compares order as well as content: primitives paint over one another in list order, so
        // the pieces must be joined in the order of the entities.
        EXPECT_TRUE(a.prims == b.prims);
        EXPECT_TRUE(a.vertices == b.vertices);
        EXPECT_TRUE(a.triangles == b.triangles);
        EXPECT_TRUE(a.layers == b.layers);
        EXPECT_TRUE(a.pens == b.pens);
        EXPECT_TRUE(a.curves == b.curves);
        EXPECT_FALSE(a.curves.empty());
        EXPECT_EQ(a.extents, b.extents);
        EXPECT_EQ(a.inserts, b.inserts);
        // Stops the test on unequal sizes, as the loop indexes both lists by the first one's
        // length.
        ASSERT_EQ(a.texts.size(), b.texts.size());
        for (std::size_t i = 0; i < a.texts.size(); ++i) {
            // prim is an index into the whole list, so a link that still counted from the start of
            // its own piece would differ here.
            EXPECT_EQ(a.texts[i].prim, b.texts[i].prim);
            EXPECT_EQ(a.texts[i].origin, b.texts[i].origin);
            EXPECT_EQ(a.texts[i].glyph, b.texts[i].glyph);
        }
        if (plot) {
            EXPECT_EQ(a.layers.size(), a.prims.size());
            EXPECT_FALSE(a.texts.empty());
        }
    }
}

// Curves noted for native drawing do not survive a viewport's clip: the content's circles and
// arcs are tessellated to the list's tolerance, not left as the coarse stand-in polygon.
TEST(BuildSpace, ViewportContentKeepsTheChordToleranceWithCurvesOn) {
    Drawing d = Drawing::bare();
    // Paper radius 4 about the window's centre, whose edges are 5 away: nothing is cut, and the
    // circle stays one primitive.
    add(d, Space::model(), be::Circle{{50, 50, 0}, 8.0});
    add(d, Space::model(), be::Arc{{50, 50, 0}, 6.0, 0.0, 3.0});
    add(d, kLayout, window());
    br::RenderOptions o;
    o.curves = true;
    o.chord_tolerance = 0.001;
    const br::DisplayList l = br::build(d, kLayout, o);
    const std::vector<br::DPrim> content = tagged(l, 0);
    ASSERT_EQ(content.size(), 2u);
    EXPECT_TRUE(l.curves.empty());
    for (std::size_t i = 0; i < content.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "circle" : "arc");
        const std::vector<Vec2> pts = verts(l, content[i]);
        ASSERT_GE(pts.size(), 2u);
        // Paper radius: half the model radius; each chord's middle stays within the tolerance.
        const double r = i == 0 ? 4.0 : 3.0;
        for (std::size_t k = 1; k < pts.size(); ++k) {
            const Vec2 mid = (pts[k - 1] + pts[k]) * 0.5;
            // The gap between a chord's middle and the circle is its largest error. For radius 4
            // and 0.001 a chord may span about 0.045 radians, so the full circle needs some 141
            // chords; a coarse polygon fails. The 1e-9 allows for rounding.
            EXPECT_LE(r - mid.dist({5, 5}), 0.001 + 1e-9);
        }
    }
}
