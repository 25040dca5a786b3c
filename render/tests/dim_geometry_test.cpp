#include "render/dim/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "doc/dim_style.hpp"
#include "doc/entity/dimension.hpp"
#include "render/tests/kit.hpp"

namespace br = brivok_render;
namespace dim = brivok_render::dim;
using br::DimGeometry;
using br::LineRole;
using brivok_doc::entity::DimBreak;
using brivok_doc::entity::DimKind;
using brivok_doc::entity::Dimension;
using brivok_doc::entity::Inspection;
using brivok_doc::entity::JoggedRadius;
using brivok_doc::tables::DimStyle;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using brivok_render::test::kNaN;
using Tag = DimKind::Tag;

namespace {

constexpr double kPi = 3.141592653589793;

Dimension linear(Vec2 a, Vec2 b, Vec2 defpt, double rotation = 0.0) {
    Dimension d;
    d.kind = DimKind::linear(rotation);
    d.p13 = Vec3(a);
    d.p14 = Vec3(b);
    d.defpt = Vec3(defpt);
    return d;
}

Dimension radial(Tag tag, Vec2 defpt, Vec2 p15) {
    Dimension d;
    d.kind = DimKind::of(tag);
    d.defpt = Vec3(defpt);
    d.p15 = Vec3(p15);
    return d;
}

bool near(Vec2 a, Vec2 b, double tol = 1e-9) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

// Whether the geometry holds a line of the role running from a to b.
bool has_line(const DimGeometry& g, LineRole role, Vec2 a, Vec2 b, double tol = 1e-9) {
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
        if (g.roles[i] == role && g.lines[i].size() >= 2 && near(g.lines[i].front(), a, tol) &&
            near(g.lines[i].back(), b, tol)) {
            return true;
        }
    }
    return false;
}

std::size_t count_role(const DimGeometry& g, LineRole role) {
    std::size_t n = 0;
    for (LineRole r : g.roles) n += r == role;
    return n;
}

}  // namespace

TEST(DimGeometry, LinearBetweenTwoPoints) {
    DimStyle st;
    st.textAbove = 1;
    const Dimension d = linear({0, 0}, {10, 5}, {0, 8});
    const DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_EQ(g.text, "10.0000");
    EXPECT_EQ(g.plain_text, "10.0000");
    ASSERT_EQ(g.lines.size(), g.roles.size());
    // Extension lines from the offset past the points to beyond the dimension line.
    EXPECT_TRUE(has_line(g, LineRole::Ext, {0, 0.0625}, {0, 8.18}));
    EXPECT_TRUE(has_line(g, LineRole::Ext, {10, 5.0625}, {10, 8.18}));
    EXPECT_EQ(g.ext2_lines, std::vector<std::size_t>{1});
    // The dimension line at y = 8 from x 0 to 10, unbroken with the text above it.
    EXPECT_TRUE(has_line(g, LineRole::Dim, {0, 8}, {10, 8}));
    EXPECT_EQ(g.fills.size(), 2u);  // two closed filled arrowheads
    EXPECT_NEAR(g.text_pos.x, 5, 1e-9);
    EXPECT_GT(g.text_pos.y, 8.09);
    EXPECT_EQ(g.text_rotation, 0.0);
    EXPECT_EQ(g.text_height, 0.18);
    EXPECT_FALSE(g.glyphs.empty() && g.text_outlines.empty() && g.text_fills.empty());

    st.textAbove = 4;
    EXPECT_LT(dim::dimension_geometry(d, st, 1.0).text_pos.y, 8 - 0.09);

    // Centred text breaks the line around itself.
    st.textAbove = 0;
    const DimGeometry centred = dim::dimension_geometry(d, st, 1.0);
    EXPECT_FALSE(has_line(centred, LineRole::Dim, {0, 8}, {10, 8}));
    EXPECT_NEAR(centred.text_pos.y, 8, 1e-12);
    // A vertical position of 0.7 text heights takes the text off the line, which stays whole.
    st.textVerticalPos = 0.7;
    EXPECT_TRUE(has_line(dim::dimension_geometry(d, st, 1.0), LineRole::Dim, {0, 8}, {10, 8}));
}

TEST(DimGeometry, ArchitecturalText) {
    DimStyle st;
    st.linearUnit = 4;
    st.decimals = 4;
    const DimGeometry g = dim::dimension_geometry(linear({0, 0}, {63.5, 0}, {0, 5}), st, 1.0);
    EXPECT_EQ(g.text, "5'-3\\S1/2;\"");
    EXPECT_EQ(g.plain_text, "5'-3 1/2\"");
}

TEST(DimGeometry, LinearUserTextLeftClear) {
    // Text moved by the user onto the line is left clear as placed text is; beyond an extension
    // line the line runs on to it; above the line the line stays whole.
    auto dim_line_over = [](const DimGeometry& g, double x) {
        for (std::size_t i = 0; i < g.lines.size(); ++i) {
            if (g.roles[i] != LineRole::Dim) continue;
            const auto& l = g.lines[i];
            for (std::size_t j = 1; j < l.size(); ++j) {
                if (std::fabs(l[j - 1].y - 8) < 1e-9 && std::fabs(l[j].y - 8) < 1e-9 &&
                    std::min(l[j - 1].x, l[j].x) <= x && x <= std::max(l[j - 1].x, l[j].x)) {
                    return true;
                }
            }
        }
        return false;
    };
    DimStyle st;
    st.textAbove = 0;
    Dimension d = linear({0, 0}, {10, 0}, {0, 8});
    d.userTextPos = true;

    d.textMid = Vec3(3, 8, 0);
    DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_FALSE(dim_line_over(g, 3));
    EXPECT_TRUE(dim_line_over(g, 1) && dim_line_over(g, 9));

    d.textMid = Vec3(14, 8, 0);
    g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_TRUE(dim_line_over(g, 12));
    EXPECT_FALSE(dim_line_over(g, 14));
    EXPECT_TRUE(dim_line_over(g, 5));

    d.textMid = Vec3(3, 8.5, 0);
    EXPECT_TRUE(has_line(dim::dimension_geometry(d, st, 1.0), LineRole::Dim, {0, 8}, {10, 8}));

    // Text standing on the line past the first extension line has the line run under it.
    st.textAbove = 1;
    d.textMid = Vec3(-4, 8.18, 0);
    g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_TRUE(dim_line_over(g, -4));
    // Text that moves free of the line takes none.
    st.textMove = 2;
    EXPECT_FALSE(dim_line_over(dim::dimension_geometry(d, st, 1.0), -4));
}

TEST(DimGeometry, AlignedAndOblique) {
    DimStyle st;
    st.textAbove = 1;
    Dimension d = linear({0, 0}, {3, 4}, {-4, 3});
    d.kind = DimKind::of(Tag::Aligned);
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).text, "5.0000");
    // Coincident points: direction (1, 0) and value 0.
    d.p14 = d.p13;
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).text, "0.0000");

    // An oblique angle slants the extension lines; one parallel to the line is ignored.
    Dimension o = linear({0, 0}, {10, 0}, {0, 5});
    o.marks.oblique = kPi / 4;
    DimGeometry g = dim::dimension_geometry(o, st, 1.0);
    EXPECT_TRUE(has_line(g, LineRole::Dim, {5, 5}, {15, 5}));
    o.marks.oblique = 0.0;
    g = dim::dimension_geometry(o, st, 1.0);
    EXPECT_TRUE(has_line(g, LineRole::Dim, {0, 5}, {10, 5}));
}

TEST(DimGeometry, ScaleAndSizes) {
    const Dimension d = linear({0, 0}, {10, 0}, {0, 5});
    DimStyle st;
    st.scale = 0;
    EXPECT_DOUBLE_EQ(dim::dimension_geometry(d, st, 2.0).text_height, 0.36);
    EXPECT_DOUBLE_EQ(dim::dimension_geometry(d, st, 0.0).text_height, 0.18);
    EXPECT_DOUBLE_EQ(dim::dimension_geometry(d, st, kNaN).text_height, 0.18);
    // A fixed text style height is used as it is.
    br::DimTextSettings fixed;
    fixed.height = 3;
    EXPECT_EQ(dim::dimension_geometry_with(d, st, 2.0, fixed).text_height, 3.0);
    // A negative gap acts as its absolute value.
    DimStyle neg;
    neg.textAbove = 1;
    neg.textGap = -0.09;
    DimStyle pos = neg;
    pos.textGap = 0.09;
    EXPECT_EQ(dim::dimension_geometry(d, neg, 1.0).text_pos, dim::dimension_geometry(d, pos, 1.0).text_pos);
}

TEST(DimGeometry, OverridesApply) {
    Dimension d = linear({0, 0}, {10, 0}, {0, 5});
    d.overrides.edit() = nlohmann::json{{"DIMDEC", 1}, {"textHeight", 0.5}};
    const DimGeometry g = dim::dimension_geometry(d, DimStyle{}, 1.0);
    EXPECT_EQ(g.text, "10.0");
    EXPECT_EQ(g.text_height, 0.5);
}

TEST(DimGeometry, TicksSlantTheSameWay) {
    DimStyle st;
    st.tickSize = 0.1;
    st.textAbove = 1;
    st.scale = 2;
    const DimGeometry g = dim::dimension_geometry(linear({0, 0}, {10, 0}, {0, 5}), st, 1.0);
    EXPECT_TRUE(g.fills.empty());
    const double h = 0.2 * std::sqrt(0.5);
    EXPECT_TRUE(has_line(g, LineRole::Dim, Vec2(-h, 5 - h), Vec2(h, 5 + h), 1e-12));
    EXPECT_TRUE(has_line(g, LineRole::Dim, Vec2(10 - h, 5 - h), Vec2(10 + h, 5 + h), 1e-12));
    // Ticks take no room: the dimension line runs its full length, extended by dimLineExtend.
    st.scale = 1;
    st.dimLineExtend = 0.5;
    EXPECT_TRUE(has_line(dim::dimension_geometry(linear({0, 0}, {10, 0}, {0, 5}), st, 1.0), LineRole::Dim, {-0.5, 5},
                         {10.5, 5}));
}

TEST(DimGeometry, FitAndSuppression) {
    DimStyle st;
    st.textAbove = 1;
    // Too short for arrows and text: the arrows go outside with stubs of twice their size.
    Dimension d = linear({0, 0}, {0.3, 0}, {0, 1});
    DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_TRUE(has_line(g, LineRole::Dim, {-0.36, 1}, {0, 1}));
    EXPECT_TRUE(has_line(g, LineRole::Dim, {0.3, 1}, {0.66, 1}));
    EXPECT_GT(g.text_pos.x, 0.66);  // moved beyond the second extension line

    // Suppressing the first half removes the first arrowhead and its stub.
    st.suppressDim1 = true;
    g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_FALSE(has_line(g, LineRole::Dim, {-0.36, 1}, {0, 1}));
    EXPECT_EQ(g.fills.size(), 1u);

    // A blank arrowhead shortens the inner line by its size.
    DimStyle blank;
    blank.textAbove = 1;
    blank.arrowBlock = "_ClosedBlank";
    g = dim::dimension_geometry(linear({0, 0}, {10, 0}, {0, 5}), blank, 1.0);
    EXPECT_TRUE(has_line(g, LineRole::Dim, {0.18, 5}, {9.82, 5}));
}

TEST(DimGeometry, TextBesideAnExtensionLine) {
    DimStyle st;
    st.textJust = 3;
    const DimGeometry g = dim::dimension_geometry(linear({0, 0}, {10, 0}, {0, 5}), st, 1.0);
    EXPECT_NEAR(g.text_rotation, kPi / 2, 1e-12);
    EXPECT_GT(g.text_pos.y, 5 + 0.18 + 0.09);
    EXPECT_LT(g.text_pos.x, 0);
}

TEST(DimGeometry, Jog) {
    DimStyle st;
    st.textAbove = 1;
    Dimension d = linear({0, 0}, {10, 0}, {0, 5});
    d.marks.jogLine = Vec3(3, 7, 0);
    DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    const double rho = 0.75 * 0.18;
    EXPECT_TRUE(has_line(g, LineRole::Dim, {0, 5}, {3 - rho, 5}));
    EXPECT_TRUE(has_line(g, LineRole::Dim, {3 + rho, 5}, {10, 5}));
    EXPECT_TRUE(has_line(g, LineRole::Dim, {3 - rho, 5}, {3 + rho, 5}));
    // A jog with no text height draws and cuts nothing.
    br::DimTextSettings s;
    st.textHeight = 0;
    g = dim::dimension_geometry_with(d, st, 1.0, s);
    EXPECT_TRUE(has_line(g, LineRole::Dim, {0, 5}, {10, 5}));
}

TEST(DimGeometry, Cut) {
    DimGeometry g;
    g.ext({{0, 0}, {10, 0}});
    g.ext_n(std::vector<Vec2>{{0, 1}, {10, 1}}, true);
    g.dim({{0, 2}, {10, 2}});
    g.dim({{5, 5}});  // too short: dropped
    g.ext_n(std::nullopt, true);
    ASSERT_EQ(g.lines.size(), 3u);
    EXPECT_EQ(g.ext2_lines, std::vector<std::size_t>{1});

    DimGeometry same = g;
    same.cut({5, 0}, 0, 2);
    same.cut({kNaN, 0}, 1, 2);
    same.cut({5, 0}, kNaN, 2);
    EXPECT_EQ(same.lines, g.lines);

    g.cut({5, 1}, 1.5, 1);  // the Ext lines only
    ASSERT_EQ(g.lines.size(), 5u);
    EXPECT_EQ(g.roles, (std::vector<LineRole>{LineRole::Ext, LineRole::Ext, LineRole::Ext, LineRole::Ext, LineRole::Dim}));
    EXPECT_EQ(g.ext2_lines, (std::vector<std::size_t>{2, 3}));
    EXPECT_TRUE(near(g.lines[2].back(), {3.5, 1}));
    EXPECT_TRUE(near(g.lines[3].front(), {6.5, 1}));
    EXPECT_EQ(g.lines[4], (std::vector<Vec2>{{0, 2}, {10, 2}}));

    // A polyline keeps its bend when the cut misses it and its pieces stay joined.
    DimGeometry bend;
    bend.dim({{0, 0}, {5, 0}, {5, 5}});
    bend.cut({20, 20}, 1, 0);
    EXPECT_EQ(bend.lines[0], (std::vector<Vec2>{{0, 0}, {5, 0}, {5, 5}}));
}

TEST(DimGeometry, OnlyTheFirstThousandBreaksCut) {
    DimStyle st;
    st.textAbove = 1;
    Dimension d = linear({0, 0}, {10, 0}, {0, 5});
    for (int i = 0; i < 1000; ++i) d.marks.breaks.push_back(DimBreak{Vec3(100, 100, 0), 1.0, false});
    const DimGeometry before = dim::dimension_geometry(d, st, 1.0);
    for (int i = 0; i < 500; ++i) d.marks.breaks.push_back(DimBreak{Vec3(5, 5, 0), 1.0, false});
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).lines, before.lines);
    d.marks.breaks.insert(d.marks.breaks.begin(), DimBreak{Vec3(5, 5, 0), 1.0, false});
    const DimGeometry cut = dim::dimension_geometry(d, st, 1.0);
    EXPECT_TRUE(has_line(cut, LineRole::Dim, {0, 5}, {4.5, 5}));
}

TEST(DimGeometry, Inspection) {
    DimStyle st;
    st.decimals = 1;
    st.textAbove = 1;
    Dimension d = linear({0, 0}, {12.5, 0}, {0, 5});
    const std::size_t plain = dim::dimension_geometry(d, st, 1.0).lines.size();
    d.marks.inspect = Inspection{0, "A", "100%"};
    DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_EQ(g.text, "A  12.5  100%");
    // Two separators, two edges, two round ends of 13 points.
    ASSERT_EQ(g.lines.size(), plain + 6);
    EXPECT_EQ(g.lines.back().size(), 13u);
    d.marks.inspect = Inspection{1, "", ""};
    g = dim::dimension_geometry(d, st, 1.0);
    ASSERT_EQ(g.lines.size(), plain + 4);
    EXPECT_EQ(g.lines.back().size(), 3u);
    d.marks.inspect = Inspection{2, "A", "B"};
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).lines.size(), plain);
}

// A caller that reads no plain text gets every other part of the geometry as before: the lines
// (the inspection frame's included), the text as built and its place.
TEST(DimGeometry, WithoutPlainTextTheRestIsTheSame) {
    DimStyle st;
    st.textAbove = 1;
    Dimension framed = linear({0, 0}, {12.5, 0}, {0, 5});
    framed.text = "{\\W2;<>} %%c";
    framed.marks.inspect = Inspection{0, "A", "100%"};
    Dimension rotated = radial(Tag::Diameter, {-4, 0}, {4, 0});
    rotated.textRotation = 0.5;
    for (const Dimension& d : {framed, rotated}) {
        br::DimTextSettings s;
        s.glyphs = false;
        const DimGeometry with = dim::dimension_geometry_with(d, st, 1.0, s);
        s.plain = false;
        const DimGeometry without = dim::dimension_geometry_with(d, st, 1.0, s);
        EXPECT_FALSE(with.plain_text.empty());
        EXPECT_TRUE(without.plain_text.empty());
        EXPECT_EQ(without.lines, with.lines);
        EXPECT_EQ(without.arcs, with.arcs);
        EXPECT_EQ(without.fills, with.fills);
        EXPECT_EQ(without.text, with.text);
        EXPECT_EQ(without.text_pos, with.text_pos);
        EXPECT_EQ(without.text_rotation, with.text_rotation);
        EXPECT_EQ(without.text_height, with.text_height);
    }
}

TEST(DimGeometry, EmptyText) {
    Dimension d = linear({0, 0}, {10, 0}, {0, 5});
    d.text = "   ";
    const DimGeometry g = dim::dimension_geometry(d, DimStyle{}, 1.0);
    EXPECT_EQ(g.text, "");
    EXPECT_EQ(g.plain_text, "");
    EXPECT_TRUE(g.text_outlines.empty());
    EXPECT_TRUE(g.text_fills.empty());
    EXPECT_TRUE(g.glyphs.empty());
}

TEST(DimGeometry, RotationOverride) {
    Dimension d = linear({0, 0}, {10, 0}, {0, 5});
    d.textRotation = 0.5;
    EXPECT_EQ(dim::dimension_geometry(d, DimStyle{}, 1.0).text_rotation, 0.5);
    d.textRotation = kNaN;
    EXPECT_EQ(dim::dimension_geometry(d, DimStyle{}, 1.0).text_rotation, 0.0);
}

TEST(DimGeometry, RadiusAndDiameter) {
    DimStyle st;
    DimGeometry g = dim::dimension_geometry(radial(Tag::Diameter, {-5, 0}, {5, 0}), st, 1.0);
    EXPECT_EQ(g.text, "%%c10.0000");
    EXPECT_EQ(g.plain_text, "\u230010.0000");
    g = dim::dimension_geometry(radial(Tag::Radius, {0, 0}, {5, 0}), st, 1.0);
    EXPECT_EQ(g.text, "R5.0000");
    // The leader from the circle to 3 arrow sizes beyond it; the horizontal text after it.
    EXPECT_TRUE(has_line(g, LineRole::Dim, {5, 0}, {5.54, 0}));
    EXPECT_GT(g.text_pos.x, 5.54 + 0.09);
    EXPECT_EQ(g.text_pos.y, 0.0);
    // The centre mark of half size 0.09.
    EXPECT_TRUE(has_line(g, LineRole::Ext, {-0.09, 0}, {0.09, 0}));
    EXPECT_EQ(count_role(g, LineRole::Ext), 2u);

    // Centre lines only when the radius exceeds twice the mark.
    st.centerMark = -0.09;
    g = dim::dimension_geometry(radial(Tag::Radius, {0, 0}, {5, 0}), st, 1.0);
    EXPECT_EQ(count_role(g, LineRole::Ext), 6u);
    EXPECT_TRUE(has_line(g, LineRole::Ext, {0.18, 0}, {5.09, 0}));
    EXPECT_EQ(count_role(dim::dimension_geometry(radial(Tag::Radius, {0, 0}, {0.15, 0}), st, 1.0), LineRole::Ext), 2u);

    // forceLineInside draws the radius line and no centre mark.
    st.forceLineInside = true;
    g = dim::dimension_geometry(radial(Tag::Diameter, {-5, 0}, {5, 0}), st, 1.0);
    EXPECT_TRUE(has_line(g, LineRole::Dim, {-5, 0}, {5, 0}));
    EXPECT_EQ(count_role(g, LineRole::Ext), 0u);
    EXPECT_EQ(g.fills.size(), 2u);
}

TEST(DimGeometry, RadiusTextInside) {
    DimStyle st;
    Dimension d = radial(Tag::Diameter, {-5, 0}, {5, 0});
    d.userTextPos = true;
    d.textMid = Vec3(1, 0, 0);
    const DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_EQ(g.text_pos, Vec2(1, 0));
    // The line stops on both sides of the text; no leader, no centre mark.
    EXPECT_FALSE(has_line(g, LineRole::Dim, {-5, 0}, {5, 0}));
    bool left = false;
    bool right = false;
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
        const auto& l = g.lines[i];
        if (l.size() == 2 && near(l.front(), {-5, 0}) && l.back().x < 1) left = true;
        if (l.size() == 2 && near(l.back(), {5, 0}) && l.front().x > 1) right = true;
    }
    EXPECT_TRUE(left && right);
    EXPECT_EQ(count_role(g, LineRole::Ext), 0u);
}

TEST(DimGeometry, JoggedRadius) {
    Dimension d = radial(Tag::Radius, {0, 0}, {10, 0});
    d.marks.jogged = JoggedRadius{Vec3(0, -4, 0), Vec3(5, 0, 0)};
    DimStyle st;
    auto jog_line = [&](double angle) {
        st.jogAngle = angle;
        return dim::dimension_geometry(d, st, 1.0).lines.front();
    };
    const std::vector<Vec2> at45 = jog_line(45);
    ASSERT_EQ(at45.size(), 4u);
    EXPECT_TRUE(near(at45[0], {10, 0}));
    EXPECT_TRUE(near(at45[1], {7, 0}));
    EXPECT_TRUE(near(at45[2], {3, -4}));
    EXPECT_TRUE(near(at45[3], {0, -4}));
    EXPECT_EQ(jog_line(2), jog_line(5));
    EXPECT_EQ(jog_line(120), jog_line(90));
    EXPECT_EQ(jog_line(kNaN), at45);
    // The jog is clamped onto the radius.
    st.jogAngle = 45;
    d.marks.jogged->jog = Vec3(20, 0, 0);
    EXPECT_TRUE(near(dim::dimension_geometry(d, st, 1.0).lines.front()[1], {12, 0}));
    d.marks.jogged->jog = Vec3(-20, 0, 0);
    EXPECT_TRUE(near(dim::dimension_geometry(d, st, 1.0).lines.front()[1], {2, 0}));
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).text, "R10.0000");
}

TEST(DimGeometry, Ordinate) {
    Dimension d;
    d.kind = DimKind::ordinate(true);
    d.defpt = Vec3(0, 0, 0);
    d.p13 = Vec3(3, 2, 0);
    d.p14 = Vec3(3, 2, 0);
    DimStyle st;
    const DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_EQ(g.text, "3.0000");
    EXPECT_NEAR(g.text_rotation, kPi / 2, 1e-15);
    EXPECT_EQ(g.text_pos.x, 3.0);
    EXPECT_GT(g.text_pos.y, 2.09);
    d.kind = DimKind::ordinate(false);
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).text, "2.0000");
}

TEST(DimGeometry, Angular) {
    DimStyle st;
    Dimension d;
    d.kind = DimKind::of(Tag::Angular3P);
    d.p15 = Vec3(0, 0, 0);
    d.p13 = Vec3(10, 0, 0);
    d.p14 = Vec3(0, 10, 0);
    d.defpt = Vec3(5, 5, 0);
    DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_EQ(g.text, "90°");
    ASSERT_FALSE(g.lines.empty());
    EXPECT_TRUE(near(g.lines[0].front(), {std::sqrt(50.0), 0}));
    EXPECT_TRUE(near(g.lines[0].back(), {0, std::sqrt(50.0)}));
    // The extension lines do not reach inside the measured lines.
    EXPECT_EQ(count_role(g, LineRole::Ext), 0u);

    // The arc point beyond the vertex measures the other angle.
    d.defpt = Vec3(-5, -5, 0);
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).text, "270°");

    // Coincident directions: a full circle.
    d.p14 = Vec3(20, 0, 0);
    d.defpt = Vec3(0, 5, 0);
    g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_EQ(g.text, "360°");
    EXPECT_TRUE(near(g.lines[0].front(), g.lines[0].back()));
    EXPECT_LT(g.text_pos.x, -5);  // at start + π

    // Two parallel lines use p14 as the vertex; user text with "<>" twice.
    Dimension two;
    two.kind = DimKind::of(Tag::Angular);
    two.p13 = Vec3(0, 0, 0);
    two.p14 = Vec3(10, 0, 0);
    two.defpt = Vec3(0, 1, 0);
    two.p15 = Vec3(10, 1, 0);
    two.p16 = Vec3(10, 5, 0);
    two.text = "<> or <>";
    g = dim::dimension_geometry(two, st, 1.0);
    EXPECT_TRUE(near(g.lines[0].front(), {15, 0}));
    EXPECT_EQ(g.text, "90° or 90°");

    // A line that ends at the vertex goes the way of its other end (files give the second line
    // from the vertex, p15, to defpt).
    struct Given {
        Vec3 p13, p14, p15, defpt, p16;
        const char* text;
    };
    const Given given[] = {
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {5, 5 * std::sqrt(3.0), 0}, {6, 2, 0}, "60°"},
        {{10, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 10, 0}, {6, 2, 0}, "45°"},
        {{0, 10, 0}, {0, 0, 0}, {10, 10, 0}, {20, 20, 0}, {2, 6, 0}, "45°"},
    };
    for (const Given& l : given) {
        Dimension a;
        a.kind = DimKind::of(Tag::Angular);
        a.p13 = l.p13;
        a.p14 = l.p14;
        a.p15 = l.p15;
        a.defpt = l.defpt;
        a.p16 = l.p16;
        g = dim::dimension_geometry(a, st, 1.0);
        EXPECT_EQ(g.text, l.text) << l.text;
        ASSERT_FALSE(g.lines.empty());
        EXPECT_NEAR(g.lines[0].front().len(), std::sqrt(40.0), 1e-9) << l.text;
    }
}

TEST(DimGeometry, DimensionArcsAreKnownAsArcsAlsoWhenCut) {
    DimStyle st;
    Dimension d;
    d.kind = DimKind::of(Tag::Angular3P);
    d.p15 = Vec3(0, 0, 0);
    d.p13 = Vec3(10, 0, 0);
    d.p14 = Vec3(0, 10, 0);
    d.defpt = Vec3(5, 5, 0);
    DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    ASSERT_EQ(g.arcs.size(), g.lines.size());
    ASSERT_TRUE(g.arcs[0]);
    EXPECT_EQ(*g.arcs[0], (brivok_render::DimArc{{0, 0}, std::sqrt(50.0), 0.0, brivok_geom::kPi / 2}));
    for (std::size_t i = 1; i < g.arcs.size(); ++i) EXPECT_FALSE(g.arcs[i]) << i;
    // A cut through the middle of the arc leaves two arcs on the same circle, each between its ends.
    g.cut(Vec2(5, 5), 1.0, 0);
    std::vector<brivok_render::DimArc> kept;
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
        if (!g.arcs[i]) continue;
        kept.push_back(*g.arcs[i]);
        const Vec2 c = g.arcs[i]->center;
        EXPECT_NEAR(std::atan2(g.lines[i].front().y - c.y, g.lines[i].front().x - c.x), g.arcs[i]->start, 1e-12);
        EXPECT_NEAR(std::atan2(g.lines[i].back().y - c.y, g.lines[i].back().x - c.x), g.arcs[i]->end, 1e-12);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].start, 0.0);
    EXPECT_LT(kept[0].end, kept[1].start);
    EXPECT_NEAR(kept[1].end, brivok_geom::kPi / 2, 1e-12);
}

TEST(DimGeometry, ArcLength) {
    DimStyle st;
    Dimension d;
    d.kind = DimKind::of(Tag::ArcLength);
    d.p15 = Vec3(0, 0, 0);
    d.p13 = Vec3(2, 0, 0);
    d.p14 = Vec3(0, 2, 0);
    d.defpt = Vec3(3, 3, 0);
    st.decimals = 2;
    DimGeometry g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_EQ(g.text, "\u23123.14");
    EXPECT_TRUE(has_line(g, LineRole::Ext, {2.0625, 0}, {std::sqrt(18.0) + 0.18, 0}));
    st.arcSymbol = 1;
    g = dim::dimension_geometry(d, st, 1.0);
    EXPECT_EQ(g.text, "3.14");
    EXPECT_EQ(g.lines.back().size(), 13u);  // the arch above the text
    st.arcSymbol = 2;
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).text, "3.14");
    // The same angle at both ends measures the whole circle.
    d.p14 = Vec3(4, 0, 0);
    EXPECT_EQ(dim::dimension_geometry(d, st, 1.0).text, "12.57");
}

// Far from the origin and turned by steps of 30° and 45°, a dimension measures and turns its text
// as an unturned one: sin 30° came out as 0.49999…, so 2.5 measured at 30° was 1.2499… and a
// rounding step of 0.5 showed 1.0 where 210° showed 1.5, and the text turned 5e-12 off.
TEST(DimGeometry, TurnsBy30And45DegreeStepsAreExactFarFromTheOrigin) {
    constexpr double kDeg = 0.017453292519943295;
    DimStyle st;
    st.round = 0.5;
    st.decimals = 1;
    st.textInsideHorizontal = false;
    struct Case {
        double turn;       // degrees
        const char* text;  // 2.5 measured along the turn, to the nearest 0.5
        double reads;      // the text's turn in degrees
    };
    const Case cases[] = {{30, "1.5", 30},  {150, "1.5", -30}, {210, "1.5", 30},  {330, "1.5", -30},
                          {60, "2.0", 60},  {120, "2.0", -60}, {45, "2.0", 45},   {135, "2.0", -45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        const Dimension d = linear({512000, 4187000}, {512000, 4187002.5}, {511990, 4187010}, c.turn * kDeg);
        const DimGeometry g = dim::dimension_geometry(d, st, 1.0);
        EXPECT_EQ(g.text, c.text);
        EXPECT_EQ(g.text_rotation, c.reads * kDeg);
    }

    // A right angle with its vertex far out: the text turns along the arc's middle, at −45°.
    Dimension a;
    a.kind = DimKind::of(Tag::Angular3P);
    const Vec2 v(512000, 4187000);
    a.p15 = Vec3(v);
    a.p13 = Vec3(v + Vec2(10, 0));
    a.p14 = Vec3(v + Vec2(0, 10));
    a.defpt = Vec3(v + Vec2(3, 4));
    const DimGeometry g = dim::dimension_geometry(a, st, 1.0);
    EXPECT_EQ(g.text, "90°");
    EXPECT_EQ(g.text_rotation, -45 * kDeg);
}
