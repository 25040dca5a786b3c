#include "render/linetype_text.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/tables/linetype.hpp"
#include "fonts/place.hpp"
#include "fonts/text_font.hpp"
#include "geom/bounds.hpp"

namespace lt_text = brivok_render::linetype_text;
using brivok_doc::tables::DashElement;
using brivok_doc::tables::Linetype;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {

Linetype with_text(std::string text, double pos, double gap, DashElement extra = {}) {
    Linetype lt;
    lt.name = "Pipe";
    DashElement dash;
    dash.length = pos;
    lt.elements.push_back(dash);
    extra.length = -gap;
    extra.text = std::move(text);
    lt.elements.push_back(extra);
    return lt;
}

Bounds2 box(const brivok_fonts::Shaped& s) {
    Bounds2 b;
    for (const auto& stroke : s.strokes) {
        for (Vec2 p : stroke) b.add(p);
    }
    for (const auto& outline : s.outlines) {
        for (const auto& contour : outline) {
            for (Vec2 p : contour) b.add(p);
        }
    }
    return b;
}

// The box of the text as placed at the origin (the default style: height 1 times the scale).
Bounds2 at_origin(std::string_view text, double height) {
    brivok_fonts::TextPlacement p;
    p.height = height;
    return box(brivok_fonts::place(brivok_fonts::TextFont::stroke(), text, p));
}

}  // namespace

TEST(LinetypeText, RepeatsWithThePattern) {
    const brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    // The text sits at the end of its own element: position 4 + 0 in a pattern of 10.
    Linetype lt = with_text("GAS", 4, 6);
    lt.elements[1].length = 0;  // a zero-length text element: position 4
    DashElement gap;
    gap.length = -6;
    lt.elements.push_back(gap);
    const std::vector<Vec2> path{{0, 0}, {25, 0}};
    const auto texts = lt_text::texts(d, path, lt, 1, 0);
    ASSERT_EQ(texts.size(), 3u);
    const Bounds2 ref = at_origin("GAS", 1);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(box(texts[i]).min.x, ref.min.x + 4 + 10.0 * static_cast<double>(i), 1e-9) << i;
        EXPECT_NEAR(box(texts[i]).min.y, ref.min.y, 1e-9);
    }
}

TEST(LinetypeText, TurnsWithThePathUnlessAbsolute) {
    const brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    const std::vector<Vec2> up{{0, 0}, {0, 10}};
    Linetype lt = with_text("ABC", 1, 4);
    const Bounds2 ref = at_origin("ABC", 1);
    const auto turned = lt_text::texts(d, up, lt, 1, 0);
    ASSERT_EQ(turned.size(), 2u);
    // Turned by a quarter: the text's width now runs up the path.
    EXPECT_NEAR(box(turned[0]).height(), ref.width(), 1e-9);
    lt.elements[1].absolute = true;
    const auto level = lt_text::texts(d, up, lt, 1, 0);
    EXPECT_NEAR(box(level[0]).width(), ref.width(), 1e-9);
    EXPECT_NEAR(box(level[0]).min.y, ref.min.y + 1 + 4, 1e-9);  // at the end of element 1
}

TEST(LinetypeText, OffsetsAndScale) {
    const brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    DashElement e;
    e.yOffset = 1;
    const Linetype lt = with_text("X", 1, 1, e);
    const std::vector<Vec2> path{{0, 0}, {10, 0}};
    const auto texts = lt_text::texts(d, path, lt, 2, 0);
    ASSERT_FALSE(texts.empty());
    // Scale 2: two units to the left of the path direction, and twice the height.
    const Bounds2 ref = at_origin("X", 2);
    EXPECT_NEAR(box(texts[0]).min.y, ref.min.y + 2, 1e-9);
    EXPECT_NEAR(box(texts[0]).height(), ref.height(), 1e-9);
}

TEST(LinetypeText, NothingToPlace) {
    const brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    const std::vector<Vec2> path{{0, 0}, {10, 0}};
    EXPECT_TRUE(lt_text::texts(d, path, with_text(" \t ", 1, 1), 1, 0).empty());
    EXPECT_TRUE(lt_text::texts(d, std::vector<Vec2>{{0, 0}}, with_text("A", 1, 1), 1, 0).empty());
    // Two identical points: the only segment is degenerate.
    EXPECT_TRUE(lt_text::texts(d, std::vector<Vec2>{{1, 1}, {1, 1}}, with_text("A", 1, 1), 1, 0).empty());
    // More than 50,000 repeats: drawn solid, without texts.
    const std::vector<Vec2> long_path{{0, 0}, {100001, 0}};
    EXPECT_TRUE(lt_text::texts(d, long_path, with_text("A", 1, 1), 1, 0).empty());
    EXPECT_TRUE(lt_text::texts(d, path, with_text("A", 1, 1), 1, 5).empty());  // pattern under the minimum
}

TEST(LinetypeText, TextCap) {
    const brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    const std::vector<Vec2> path{{0, 0}, {40000, 0}};
    EXPECT_EQ(lt_text::texts(d, path, with_text("A", 1, 1), 1, 0).size(), 10'000u);
}

TEST(LinetypeText, UnknownStyleUsesTheDefault) {
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    DashElement e;
    e.style = "NoSuchStyle";
    e.scale = 3;
    const std::vector<Vec2> path{{0, 0}, {10, 0}};
    const auto texts = lt_text::texts(d, path, with_text("H", 1, 9, e), 1, 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(box(texts[0]).height(), at_origin("H", 3).height(), 1e-9);
}
