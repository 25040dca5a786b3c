#include "render/composite.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "render/insert.hpp"
#include "render/leader.hpp"
#include "render/tests/composite_scene.hpp"

namespace br = brivok_render;
using namespace brivok_render::test;
using br::PrimKind;
using Type = be::EntityKind::Type;

TEST(Composite, BlockReferenceArray) {
    Scene s;
    s.block("B", {line({0, 0}, {1, 0})});
    be::Insert i = ref("B");
    i.cols = i.rows = 3;
    i.colSpacing = i.rowSpacing = 5;
    const br::DisplayList l = s.draw(make(i));
    EXPECT_EQ(l.prims.size(), 9u);
    EXPECT_EQ(count_kind(l, PrimKind::Polyline), 9u);
    EXPECT_EQ(verts(l, 8), (std::vector<Vec2>{{10, 10}, {11, 10}}));
}

TEST(Composite, SelfReferenceStopsAtTheDepthLimit) {
    Scene s;
    be::Insert self = ref("Loop");
    self.insert = {0, 1, 0};
    s.block("Loop", {line({0, 0}, {1, 0}), make(self)});
    const br::DisplayList l = s.draw(make(ref("Loop")));
    ASSERT_EQ(l.prims.size(), 16u);  // one line per level, each level one unit higher
    EXPECT_EQ(verts(l, 15)[0], Vec2(0, 15));

    // Three references to itself at every level: the expansion budget ends it.
    self.cols = 3;
    s.block("Loop", {line({0, 0}, {1, 0}), make(self)});
    const br::DisplayList wide = s.draw(make(ref("Loop")));
    EXPECT_GT(wide.inserts, br::kMaxExpansions);
    EXPECT_LE(wide.prims.size(), br::kMaxExpansions);
    // What the budget left out is marked for the picture's notes.
    EXPECT_TRUE(wide.inserts_cut);
    EXPECT_FALSE(l.inserts_cut);
}

TEST(Composite, NestedReferencesPassTheirLayerOn) {
    Scene s;
    s.block("Inner", {line({0, 0}, {1, 0})});
    s.block("Outer", {make(ref("Inner"))});  // the inner reference is on "0"
    be::Entity e = make(ref("Outer"));
    e.common.layer = "Walls";
    const br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(std::tuple(l.prims[0].r, l.prims[0].g, l.prims[0].b), std::tuple(0, 255, 0));
}

TEST(Composite, TextsAndTheTextSwitch) {
    Scene s;
    be::Text t;
    t.value = "l";
    t.height = 1;
    be::Attrib def;
    def.tag = "ll";
    def.text.value = "lll";
    def.text.height = 1;
    const be::Entity text = make(t);
    const be::Entity attdef = make(be::EntityKind::of<Type::AttDef>(def));
    EXPECT_EQ(s.draw(text).prims.size(), 1u);
    EXPECT_EQ(s.draw(attdef).prims.size(), 2u);  // its tag, not its value
    s.options.text = false;
    EXPECT_EQ(s.draw(text).prims.size(), 0u);
    EXPECT_EQ(s.draw(attdef).prims.size(), 2u);
}

TEST(Composite, MultileaderContent) {
    Scene s;
    be::MLeader m;
    m.leaders = {{Vec3{0, 0, 0}}};
    m.landing = {10, 0, 0};
    m.arrowSize = 3;
    be::MText t;
    t.insert = {5, 0, 0};
    t.height = 1;
    t.contents = "l";
    m.text = t;
    m.dogleg = 2;
    s.block("B", {line({0, 0}, {1, 0})});
    be::Insert content = ref("B");
    content.insert = {20, 0, 0};
    m.block = content;
    s.options.text = false;  // multileader content does not follow it
    const br::DisplayList l = s.draw(make(m));
    // Leader, arrowhead, one landing line away from the leader, the text, the block.
    ASSERT_EQ(l.prims.size(), 5u);
    EXPECT_EQ(verts(l, 2), (std::vector<Vec2>{{10, 0}, {12, 0}}));
    EXPECT_EQ(verts(l, 4), (std::vector<Vec2>{{20, 0}, {21, 0}}));
}

TEST(Composite, Leaders) {
    Scene s;
    be::Leader l;
    l.vertices = {{0, 0, 0}, {0, 0, 0}, {5, 5, 0}};
    l.arrow = true;
    l.style = "standard";
    // The path, then the closed filled arrowhead of the style, 0.18 long, at the first vertex.
    be::Leader straight = l;
    straight.vertices = {{0, 0, 0}, {5, 0, 0}};
    const br::DisplayList list = s.draw(make(straight));
    ASSERT_EQ(list.prims.size(), 2u);
    EXPECT_EQ(list.prims[1].kind, PrimKind::Triangles);
    const auto head = list.vertices_of(list.prims[1]);
    ASSERT_EQ(head.size(), 3u);
    EXPECT_EQ(head[0], Vec2(0, 0));
    EXPECT_NEAR(head[1].x, 0.18, 1e-12);
    EXPECT_NEAR(std::fabs(head[1].y), 0.03, 1e-12);
    straight.arrow = false;
    EXPECT_EQ(s.draw(make(straight)).prims.size(), 1u);

    std::optional<br::LeaderArrow> a = br::leader_arrow(s.drawing, l, s.drawing.dim_style(l.style), 1.0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->dir, Vec2(0, 0));  // coincident first points
    EXPECT_NEAR(a->size, 0.18, 1e-12);
    EXPECT_EQ(a->block, "");
    l.arrow = false;
    EXPECT_FALSE(br::leader_arrow(s.drawing, l, s.drawing.dim_style(l.style), 1.0));

    // The style's scale, else the header's, else 1.
    brivok_doc::tables::DimStyle st;
    st.name = "Big";
    st.scale = 4;
    s.drawing.header.set_f64("DIMSCALE", 2.5);
    EXPECT_EQ(br::leader_scale(s.drawing, &st, 1.0), 4);
    st.scale = 0;
    EXPECT_EQ(br::leader_scale(s.drawing, &st, 1.0), 2.5);
    s.drawing.header.set_str("DIMSCALE", " 3 ");
    EXPECT_EQ(br::leader_scale(s.drawing, &st, 1.0), 3);
    s.drawing.header.set_str("DIMSCALE", "x");
    EXPECT_EQ(br::leader_scale(s.drawing, &st, 1.0), 1);
    EXPECT_EQ(br::leader_scale(s.drawing, nullptr, 1.0), 1);  // the default style's own scale 1
}

TEST(Composite, DimensionsWithABlockAreDrawnAsStored) {
    Scene s;
    be::Entity picture = line({0, 0}, {1, 0});
    picture.common.color = Color::by_block();
    be::Attrib def;
    def.tag = "l";
    def.text.height = 1;
    def.text.insert = {50, 0, 0};
    s.block("*D1", {picture, make(be::EntityKind::of<Type::AttDef>(def))});
    be::Dimension dim;
    dim.block = "*D1";
    be::Entity e = make(dim);
    e.common.color = Color::index(1);
    br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 2u);  // attribute definitions included
    EXPECT_EQ(std::tuple(l.prims[0].r, l.prims[0].g), std::tuple(255, 0));
    EXPECT_EQ(l.inserts, 2u);

    // Too deep, or without its block, the dimension is computed instead.
    auto deep = [&](std::uint64_t depth) {
        br::Builder b = s.builder();
        br::Ctx ctx = br::top_ctx(s.drawing, {}, 1, {}, {});
        ctx.depth = depth;
        br::entity(b, ctx, e);
        return b.take();
    };
    EXPECT_EQ(deep(15).inserts, 2u);
    EXPECT_EQ(deep(16).inserts, 0u);
    be::Dimension missing = dim;
    missing.block = "*D2";
    EXPECT_EQ(s.draw(make(missing)).inserts, 0u);
}

TEST(Composite, HatchesAndTablesThroughTheEntitySwitch) {
    Scene s;
    be::Hatch h;
    h.pattern = "Mine";
    h.patternLines = {brivok_doc::PatternLine{0, {0, 0}, {0, 1}, {}}};
    be::HatchLoop sq;
    sq.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}};
    h.loops = {sq};
    EXPECT_EQ(count_kind(s.draw(make(h)), PrimKind::Polyline), 10u);

    be::Table t;
    t.colWidths = {1, 1};
    t.rowHeights = {1, 1};
    EXPECT_EQ(s.draw(make(t)).prims.size(), 6u);
}
