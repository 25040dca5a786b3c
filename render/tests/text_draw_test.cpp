/*
 * Checks how single-line and multiline text entities turn into strokes and colours, from style
 * lookup through placement to the finished display list. Single-line results are compared with
 * strokes placed directly by the font library from hand-filled parameters, or with the mirror
 * image of the same text before its transform. Multiline results are compared by their bounds, by
 * the ink of each piece and by the primitives drawn. Each test builds its own Scene, so styles and
 * options changed in one do not reach another.
 */
#include "render/text_draw.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "fonts/mtext.hpp"
#include "doc/entity/kind.hpp"
#include "fonts/place.hpp"
#include "geom/mat.hpp"
#include "render/context.hpp"
#include "render/tests/composite_scene.hpp"

namespace br = brivok_render;
using namespace brivok_render::test;

namespace {

// Fields other than the name keep their defaults, so a test sets just the ones it is about.
brivok_doc::tables::TextStyle style(std::string name) {
    brivok_doc::tables::TextStyle s;
    s.name = std::move(name);
    return s;
}

}  // namespace

TEST(TextDraw, StyleLookupIgnoresCaseAndFallsBack) {
    Scene s;
    brivok_doc::tables::TextStyle narrow = style("Narrow");
    narrow.widthFactor = 0.5;
    s.drawing.text_styles.push_back(narrow);
    EXPECT_EQ(br::text_style(s.drawing, "NARROW").widthFactor, 0.5);
    // The trailing blank makes this a different name, so the lookup ends at the fallback style
    // instead of at Narrow.
    EXPECT_EQ(br::text_style(s.drawing, "Narrow ").name, "Standard");  // nothing trimmed
    EXPECT_EQ(br::text_style(s.drawing, "missing").font, "Brivok Stroke");
}

TEST(TextDraw, SingleLineTakesFlagsFromTheStyleAndFactorsFromTheRecord) {
    Scene s;
    brivok_doc::tables::TextStyle mirrored = style("Mirrored");
    mirrored.backwards = true;
    mirrored.upsideDown = true;
    // Width factor 3 and oblique 0.3 differ from the record's 0.8 and 0.1 on purpose: if the
    // style's values replaced the record's or were combined with them, the strokes would no longer
    // match.
    mirrored.widthFactor = 3;
    mirrored.oblique = 0.3;
    s.drawing.text_styles.push_back(mirrored);

    be::Text t;
    t.insert = {1, 2, 0};
    t.alignPt = Vec3{5, 2, 0};
    t.height = 2;
    t.rotation = 0.25;
    t.widthFactor = 0.8;
    t.oblique = 0.1;
    // Lower case here, so the mirroring flags arrive only if placement finds the style regardless
    // of case.
    t.style = "mirrored";
    t.halign = be::HAlign::Center;
    t.valign = be::VAlign::Top;
    const brivok_fonts::Shaped got = br::place_text_entity(s.drawing, t, "AB");

    brivok_fonts::TextPlacement p;
    p.align_point = Vec2(5, 2);
    p.insert = Vec2(1, 2);
    p.height = 2;
    p.rotation = 0.25;
    p.width_factor = 0.8;
    p.oblique = 0.1;
    p.backwards = true;
    p.upside_down = true;
    p.valign = brivok_fonts::TextVAlign::Top;
    p.halign = brivok_fonts::TextHAlign::Center;
    const brivok_fonts::Shaped want = brivok_fonts::place(brivok_fonts::TextFont::stroke(), "AB", p);
    // Two empty stroke lists would compare equal, so the reference must have strokes before the
    // comparison means anything.
    ASSERT_FALSE(want.strokes.empty());
    EXPECT_EQ(got.strokes, want.strokes);
}

// A text mirrored by its own record is drawn mirrored; in a style that mirrors it too, once.
TEST(TextDraw, SingleLineMirroredByItsRecordAndItsStyle) {
    Scene s;
    brivok_doc::tables::TextStyle backwards = style("Backwards");
    backwards.backwards = true;
    s.drawing.text_styles.push_back(backwards);
    be::Text t;
    t.insert = {1, 2, 0};
    t.height = 2;
    // One Text is reused for all calls, so both flags and the style are set each time and nothing
    // carries over from the call before.
    const auto placed = [&](bool rec_backwards, bool rec_upside_down, bool style_backwards) {
        t.backwards = rec_backwards;
        t.upsideDown = rec_upside_down;
        t.style = style_backwards ? "Backwards" : "Standard";
        return br::place_text_entity(s.drawing, t, "AB").strokes;
    };
    const auto with = [](bool backwards, bool upside_down) {
        brivok_fonts::TextPlacement p;
        p.insert = Vec2(1, 2);
        p.height = 2;
        p.backwards = backwards;
        p.upside_down = upside_down;
        return brivok_fonts::place(brivok_fonts::TextFont::stroke(), "AB", p).strokes;
    };
    // If mirroring left the strokes unchanged, the checks below could not tell one mirroring from
    // none or from two.
    ASSERT_NE(with(true, false), with(false, false));
    EXPECT_EQ(placed(true, false, false), with(true, false));
    EXPECT_EQ(placed(false, true, false), with(false, true));
    // The flags combine as an "or": record and style both backwards give backwards. Were they to
    // cancel out, the result would equal with(false, false).
    EXPECT_EQ(placed(true, false, true), with(true, false));
}

TEST(TextDraw, MultilineTakesTheStyleWidthFactorAndColumns) {
    Scene s;
    brivok_doc::tables::TextStyle wide = style("Wide");
    wide.widthFactor = 2;
    s.drawing.text_styles.push_back(wide);
    be::MText m;
    m.height = 1;
    m.contents = "llll";
    // Measured before the style is set, so the check below compares a ratio and does not depend on
    // how wide the glyphs are.
    const double plain = br::layout_mtext_entity(s.drawing, m).bounds.width();
    m.style = "Wide";
    EXPECT_NEAR(br::layout_mtext_entity(s.drawing, m).bounds.width(), 2 * plain, 1e-9);

    // Column count 0 lays the text out as one column; static columns ignore the heights list.
    m.contents = "ll\\Pll\\Pll";
    m.width = 5;
    be::MTextColumns one;
    one.count = 1;
    one.height = 2;
    // Copied from the one-column setup, so count and heights are the only differences; equal
    // bounds then show that neither changes the layout.
    be::MTextColumns zero = one;
    zero.count = 0;
    zero.heights = {100};
    m.columns = one;
    const brivok_geom::Bounds2 b1 = br::layout_mtext_entity(s.drawing, m).bounds;
    m.columns = zero;
    EXPECT_EQ(br::layout_mtext_entity(s.drawing, m).bounds, b1);
}

TEST(TextDraw, InlineColoursOfMultilineText) {
    Scene s;
    br::Ctx top = br::top_ctx(s.drawing, {}, 1, {}, {});
    be::Entity ref = make(be::Insert{});
    ref.common.color = Color::index(5);
    ref.common.layer = "Walls";
    const br::Ctx inner = br::sub_ctx(top, ref, {});  // block colour ACI 5, layer "0" becomes Walls
    // No colour in the table resolves to 1, 2, 3, so a result equal to this ink shows that the
    // entity's own ink was handed through. The fields are the contrast flag, red, green, blue and
    // the colour index, which is 0 for a true colour.
    const br::Ink entity{false, 1, 2, 3, 0};
    using C = brivok_fonts::MTextColor;
    struct Case {
        const char* name;
        std::optional<C> color;
        const br::Ctx* ctx;
        std::string layer;
        br::Ink want;
    };
    // Index 256 means by layer and 0 by block. On layer "0" inside the block, 256 resolves through
    // the insert's layer Walls to green, index 3, and 0 takes the insert's colour, index 5. A
    // missing layer, or by block with no block around it, ends at index 7 with the contrast flag
    // set.
    const Case cases[] = {
        {"none", std::nullopt, &top, "0", entity},
        {"aci 1", C::from_aci(1), &top, "0", {false, 255, 0, 0, 1}},
        {"aci 7", C::from_aci(7), &top, "0", {true, 255, 255, 255, 7}},
        {"rgb", C::from_rgb(10, 20, 30), &top, "0", {false, 10, 20, 30, 0}},
        {"bylayer on Walls", C::from_aci(256), &top, "Walls", {false, 0, 255, 0, 3}},
        {"bylayer on 0 in a block on Walls", C::from_aci(256), &inner, "0", {false, 0, 255, 0, 3}},
        {"bylayer on a missing layer", C::from_aci(256), &top, "Nowhere", {true, 255, 255, 255, 7}},
        {"byblock in a block", C::from_aci(0), &inner, "0", {false, 0, 0, 255, 5}},
        {"byblock at the top", C::from_aci(0), &top, "0", {true, 255, 255, 255, 7}},
        {"above 256", C::from_aci(300), &top, "0", entity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(br::mtext_piece_ink(*c.ctx, c.color, entity, c.layer), c.want);
    }
}

TEST(TextDraw, MultilinePiecesAreDrawnInTheirColours) {
    Scene s;
    be::MText m;
    m.height = 1;
    // The braces limit colour 1 to the first letter; the second goes back to the entity's colour,
    // the green of layer Walls.
    m.contents = "{\\C1;l}l";
    be::Entity e = make(m);
    e.common.layer = "Walls";
    const br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 2u);  // one stroke per "l"
    EXPECT_EQ(std::tuple(l.prims[0].r, l.prims[0].g, l.prims[0].contrast), std::tuple(255, 0, 0));
    EXPECT_EQ(std::tuple(l.prims[1].r, l.prims[1].g, l.prims[1].contrast), std::tuple(0, 255, 0));

    // The text switch hides multiline text.
    s.options.text = false;
    EXPECT_TRUE(s.draw(e).prims.empty());
}

// A text mirrored with MIRRTEXT 1 is drawn as the mirror image of what it drew, stroke for
// stroke, in every justification and across any mirror line: it kept its angle and read forwards
// from the mirrored point.
TEST(TextDraw, MirroredTextDrawsTheMirrorImage) {
    Scene s;
    // The two axes, and a slanted line that misses the origin, so the offset part of the matrix is
    // tested as well.
    const brivok_geom::Mat3 mirrors[] = {brivok_geom::Mat3::mirror({0, 0}, {0, 1}), brivok_geom::Mat3::mirror({0, 0}, {1, 0}),
                                         brivok_geom::Mat3::mirror({3, 0}, {4, 2})};
    struct Case {
        be::HAlign h;
        be::VAlign v;
    };
    const Case cases[] = {{be::HAlign::Left, be::VAlign::Baseline}, {be::HAlign::Center, be::VAlign::Bottom},
                          {be::HAlign::Right, be::VAlign::Top},     {be::HAlign::Middle, be::VAlign::Baseline},
                          {be::HAlign::Aligned, be::VAlign::Baseline}, {be::HAlign::Fit, be::VAlign::Baseline}};
    for (const auto& m : mirrors) {
        for (const Case& c : cases) {
            // Angles in radians; 2.0 and 4.0 point the baseline to the left, where the text stands
            // partly upside down.
            for (double r : {0.0, 0.5, 2.0, 4.0}) {
                be::Text t;
                t.insert = {1, 2, 0};
                t.height = 1.5;
                t.rotation = r;
                // The slant, and letters without mirror symmetry, keep a text that was merely
                // moved or turned from passing as a mirror image.
                t.oblique = 0.2;
                t.value = "Fg1";
                t.halign = c.h;
                t.valign = c.v;
                // Six units from the insertion point along the rotation, for example (7, 2) at
                // angle 0, so for Aligned and Fit the direction between the two points agrees with
                // the rotation.
                t.alignPt = Vec3{1 + 6 * std::cos(r), 2 + 6 * std::sin(r), 0};
                be::EntityKind k(t);
                // Only k is transformed; t stays as it was and supplies the strokes before
                // mirroring.
                k.transform(m, be::TextMirror::Mirrored);
                const be::Text& out = *k.get_if<be::EntityKind::Type::Text>();
                SCOPED_TRACE(testing::Message() << "halign " << int(c.h) << " valign " << int(c.v) << " rotation " << r);
                const auto before = br::place_text_entity(s.drawing, t, t.value);
                const auto after = br::place_text_entity(s.drawing, out, out.value);
                // The loops below index both lists by the sizes of the first, so differing counts
                // must end the test here.
                ASSERT_EQ(before.strokes.size(), after.strokes.size());
                ASSERT_FALSE(before.strokes.empty());
                for (std::size_t i = 0; i < before.strokes.size(); ++i) {
                    ASSERT_EQ(before.strokes[i].size(), after.strokes[i].size());
                    for (std::size_t j = 0; j < before.strokes[i].size(); ++j) {
                        // Points are paired by index, so the mirrored text must keep the order of
                        // strokes and of the points within them, not just the overall shape.
                        // Across the vertical axis, a point (1, 2) has to land on (-1, 2).
                        const Vec2 want = m.apply(before.strokes[i][j]);
                        EXPECT_NEAR(after.strokes[i][j].x, want.x, 1e-9);
                        EXPECT_NEAR(after.strokes[i][j].y, want.y, 1e-9);
                    }
                }
            }
        }
    }
}
