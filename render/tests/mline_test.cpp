#include "render/mline.hpp"

#include <gtest/gtest.h>

#include "render/tests/composite_scene.hpp"

namespace br = brivok_render;
using namespace brivok_render::test;
using br::PrimKind;
namespace ml = brivok_doc::entity::mline;

namespace {

// A straight open multiline from (0, 0) to (10, 0) with the STANDARD elements at ±0.5.
be::Entity multiline(const ml::MLineStyle& style) {
    const std::vector<Vec2> pts{{0, 0}, {10, 0}};
    return make(ml::MLine::make(style, pts, false, ml::MLineJust::Zero, 1.0));
}

}  // namespace

TEST(MLineDraw, FillComesFirstAndFollowsTheSwitch) {
    Scene s;
    ml::MLineStyle style;
    style.fill = Color::index(7);
    const be::Entity e = multiline(style);
    br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 3u);  // fill, two element lines (the square caps draw no line)
    EXPECT_EQ(l.prims[0].kind, PrimKind::Triangles);
    EXPECT_EQ(l.prims[0].contrast, 1);
    EXPECT_TRUE(covers(l, {5, 0.25}));
    EXPECT_FALSE(covers(l, {5, 0.75}));

    s.options.fill = false;
    l = s.draw(e);
    EXPECT_EQ(count_kind(l, PrimKind::Triangles), 0u);
    EXPECT_EQ(l.prims.size(), 2u);
}

TEST(MLineDraw, ElementPensAndCaps) {
    Scene s;
    ml::MLineStyle style;
    style.elements[0].color = Color::index(5);
    style.elements[0].linetype = " Dash ";
    style.elements[1].linetype = "BYLAYER";
    style.startCaps.line = true;
    be::Entity e = multiline(style);
    e.common.color = Color::index(1);
    e.common.layer = "Walls";
    br::DisplayList l = s.draw(e);
    // Element 0: dashed (10 long, pattern 0.75: 14 dashes), blue; element 1: one line in the
    // multiline's red, not the layer's green; the start cap in red.
    std::size_t blue = 0, red = 0;
    for (const br::DPrim& p : l.prims) {
        blue += p.b == 255 && p.r == 0 ? 1 : 0;
        red += p.r == 255 && p.b == 0 ? 1 : 0;
    }
    EXPECT_EQ(blue, 14u);
    EXPECT_EQ(red, 2u);
    const auto cap = verts(l, l.prims.size() - 1);
    EXPECT_NEAR(cap.front().x, 0, 1e-12);
    EXPECT_NEAR(cap.back().x, 0, 1e-12);

    // The multiline's own dashed linetype reaches an element that says ByLayer, and the caps.
    e.common.linetype = "dash";
    l = s.draw(e);
    EXPECT_EQ(l.prims.size(), 14u + 14u + 2u);  // the cap is 1 long: dash, gap, dash
}
