#include "doc/gdt_frame.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "geom/tests/kit.hpp"

using brivok_doc::Drawing;
using brivok_doc::gdt::GdtCompartment;
using brivok_doc::gdt::GdtDatum;
using brivok_doc::gdt::GdtFrame;
using brivok_doc::gdt::GdtLine;
using brivok_doc::gdt::GdtPrim;
using brivok_doc::gdt::GdtRun;
using brivok_doc::gdt::GdtSymbol;
using brivok_doc::gdt::GdtTol;
using brivok_doc::gdt::Tolerance;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;
namespace gdt = brivok_doc::gdt;
using brivok_geom::test::expect_near;

namespace {

// Width of a text: 0.9 x height per character, as the extents measure it.
double char_width(std::string_view text, double height) {
    return static_cast<double>(brivok_base::utf8::count(text)) * 0.9 * height;
}

GdtRun text(const char* t) { return GdtRun(std::string(t)); }
GdtRun sym(GdtSymbol::Value s) { return GdtRun(GdtSymbol(s)); }

void expect_frame_box(const Bounds2& b, Vec2 lo, Vec2 hi) {
    expect_near(b.min, lo);
    expect_near(b.max, hi);
}

void expect_edge(const GdtPrim& p, Vec2 a, Vec2 b) {
    const auto* line = std::get_if<GdtPrim::Polyline>(&p.v);
    ASSERT_TRUE(line != nullptr && line->points.size() == 2);
    expect_near(line->points[0], a);
    expect_near(line->points[1], b);
}

}  // namespace

TEST(GdtSymbol, NamesLettersAndSpellings) {
    EXPECT_EQ(GdtSymbol(GdtSymbol::Position).name(), "position");
    EXPECT_EQ(GdtSymbol(GdtSymbol::Position).letter(), 'j');
    EXPECT_EQ(GdtSymbol(GdtSymbol::Projected).letter(), 'p');
    for (const char* s : {"true position", "True_Position", "TRUE-POSITION", "pos"}) {
        EXPECT_EQ(GdtSymbol::parse(s), GdtSymbol::Position) << s;
    }
    EXPECT_EQ(GdtSymbol::parse("Total Runout"), GdtSymbol::TotalRunout);
    EXPECT_EQ(GdtSymbol::parse("\u00d8"), GdtSymbol::Diameter);  // lower-cased to U+00F8
    EXPECT_EQ(GdtSymbol::parse("\u2300"), GdtSymbol::Diameter);
    EXPECT_EQ(GdtSymbol::parse("%%C"), GdtSymbol::Diameter);
    EXPECT_EQ(GdtSymbol::parse("M"), GdtSymbol::Mmc);
    EXPECT_FALSE(GdtSymbol::parse("Maximum Material"));
    EXPECT_FALSE(GdtSymbol::parse(""));
    EXPECT_EQ(GdtSymbol::from_code(U'n'), GdtSymbol::Diameter);
    EXPECT_FALSE(GdtSymbol::from_code(U'o'));
    EXPECT_FALSE(GdtSymbol::from_code(U'q'));
    EXPECT_FALSE(GdtSymbol::from_code(U'J'));
    // Every symbol's letter finds it again.
    for (std::size_t i = 0; i < GdtSymbol::kCount; ++i) {
        const GdtSymbol s(static_cast<GdtSymbol::Value>(i));
        EXPECT_EQ(GdtSymbol::from_code(static_cast<char32_t>(s.letter())), s);
        EXPECT_EQ(GdtSymbol::parse(s.name()), s);
    }
}

TEST(GdtFrame, Parse) {
    using Lines = std::vector<std::vector<GdtCompartment>>;
    EXPECT_EQ(gdt::parse_frame("{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%vA%%vB"),
              (Lines{{{sym(GdtSymbol::Position)},
                      {sym(GdtSymbol::Diameter), text("0.1"), sym(GdtSymbol::Mmc)},
                      {text("A")},
                      {text("B")}}}));
    struct Case {
        const char* in;
        Lines want;
    };
    const Case cases[] = {
        {"", {{{}}}},
        {"%%c0.05", {{{sym(GdtSymbol::Diameter), text("0.05")}}}},
        {"%%%", {{{text("%")}}}},
        {"a%%d%%P%%X%", {{{text("a\u00b0\u00b1%%x%")}}}},
        {"ab%%", {{{text("ab")}}}},
        {"A^JB\nC\\PD^x", {{{text("A")}}, {{text("B")}}, {{text("C")}}, {{text("D^x")}}}},
        {"1\r2", {{{text("12")}}}},
        // Font switches: only a gdt font makes letters symbols; groups restore the font.
        {"{\\fGDT|b0|i0;jn}j", {{{sym(GdtSymbol::Position), sym(GdtSymbol::Diameter), text("j")}}}},
        {"{\\Fgdtx;q}", {{{text("q")}}}},
        {"{\\Fgd;j}", {{{text("j")}}}},
        {"\\Fgdt;j{\\Farial;j}j}j", {{{sym(GdtSymbol::Position), text("j"), sym(GdtSymbol::Position), text("j")}}}},
        // Other codes.
        {"\\H2.5x;A\\C1;B\\LC\\~D\\\\\\{\\}", {{{text("ABC D\\{}")}}}},
        {"\\qx", {{{text("\\qx")}}}},
        {"A\\H2", {{{text("A")}}}},
        {"A\\", {{{text("A")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(gdt::parse_frame(c.in), c.want);
    }

    // Eight lines at most, twelve compartments a line.
    std::string many = "0";
    for (int i = 1; i <= 10; ++i) many += "^J" + std::to_string(i);
    const auto lines = gdt::parse_frame(many);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back(), (std::vector<GdtCompartment>{{text("7")}}));
    std::string wide;
    for (int i = 0; i < 20; ++i) wide += "%%v";
    EXPECT_EQ(gdt::parse_frame(wide)[0].size(), 12u);
    // Only the first 4096 characters are read, however deep the groups nest.
    EXPECT_EQ(gdt::parse_frame(std::string(5000, 'x'))[0][0][0], text(std::string(4096, 'x').c_str()));
    EXPECT_EQ(gdt::parse_frame(std::string(100, '{') + "\\Fgdt;j" + std::string(100, '}') + "j"),
              (Lines{{{sym(GdtSymbol::Position), text("j")}}}));
}

TEST(GdtFrame, EscapeComposeAndEmptyCompartments) {
    EXPECT_EQ(gdt::escape("5% {max}\\^\n"), "5%%% \\{max\\}\\\\  ");
    EXPECT_EQ(gdt::escape(std::string(300, 'a')).size(), 256u);

    GdtFrame f;
    GdtLine first;
    first.symbol = GdtSymbol::Position;
    first.tol1 = GdtTol{" 0.1 ", std::string("MMC"), true};
    first.datums = {GdtDatum{"A", std::nullopt}, GdtDatum{"B", std::string("l")}, GdtDatum{"C", std::nullopt},
                    GdtDatum{"D", std::nullopt}};
    GdtLine datum_only;
    datum_only.datums = {GdtDatum{"A", std::string("projected")}};  // not a material condition
    GdtLine nothing;
    nothing.tol2 = GdtTol{"  ", std::string("bogus"), false};
    f.lines = {first, datum_only, nothing};
    f.height = "12";
    f.projected = true;
    f.datumId = " -A- ";
    EXPECT_EQ(gdt::compose_frame(f),
              "{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%v%%vA%%vB{\\Fgdt;l}%%vC"  // an empty second tolerance
              "^J%%v%%v%%vA"
              "^J12{\\Fgdt;p}"
              "^J-A-");
    EXPECT_EQ(gdt::compose_frame(GdtFrame{}), "");
    // What is composed parses back.
    const auto parsed = gdt::parse_frame(gdt::compose_frame(f));
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[0][1], (GdtCompartment{sym(GdtSymbol::Diameter), text("0.1"), sym(GdtSymbol::Mmc)}));

    EXPECT_TRUE(gdt::compartment_is_empty({}));
    EXPECT_TRUE(gdt::compartment_is_empty({text(" \u3000"), text("")}));
    EXPECT_FALSE(gdt::compartment_is_empty({text(" "), sym(GdtSymbol::Mmc)}));
    EXPECT_FALSE(gdt::compartment_is_empty({text(" x")}));
}

TEST(GdtFrame, Layout) {
    // One line, h 1, gap 0.25: the symbol box is 2 wide (its content 1 + 2 gaps is less), the
    // text box 0.9 x 3 + 0.5 = 3.2.
    auto one = gdt::layout_frame("{\\Fgdt;j}%%v0.1", 10, 20, 0, 1, 0.25, char_width);
    expect_frame_box(one.bounds, {10, 19}, {15.2, 21});
    ASSERT_EQ(one.texts.size(), 1u);
    EXPECT_EQ(one.texts[0].text, "0.1");
    expect_near(one.texts[0].position, {12.25, 19.5});
    EXPECT_EQ(one.texts[0].height, 1.0);
    // Position symbol: circle, two lines, in the square from (10.5, 19.5).
    ASSERT_EQ(one.symbols.size(), 3u);
    EXPECT_EQ(one.symbols[0], (GdtPrim{GdtPrim::Circle{0.3, {11, 20}}}));
    // Edges: two left edges, the right edge, top and bottom.
    ASSERT_EQ(one.lines.size(), 5u);
    expect_edge(one.lines[1], {12, 21}, {12, 19});
    expect_edge(one.lines[3], {10, 21}, {15.2, 21});

    // A wider second line draws only the top edge beyond the first line's width; a blank
    // compartment and a blank line take no room.
    auto two = gdt::layout_frame("A^J  %%v^JABCDE%%v  ", 0, 0, 0, 1, 0.25, char_width);
    // Line 0: "A" 0.9 + 0.5 -> box 2; line 1: "ABCDE" 4.5 + 0.5 = 5.
    EXPECT_EQ(two.bounds, Bounds2::of({0, -3}, {5, 1}));
    ASSERT_EQ(two.lines.size(), 8u);
    expect_edge(two.lines[6], {2, -1}, {5, -1});

    // Turned a quarter: frame x runs up.
    auto turned = gdt::layout_frame("A", 0, 0, brivok_geom::kPi / 2, 1, 0.25, char_width);
    EXPECT_NEAR(turned.bounds.min.x, -1, 1e-12);
    EXPECT_NEAR(turned.bounds.max.y, 2, 1e-12);
    EXPECT_NEAR(turned.texts[0].rotation, brivok_geom::kPi / 2, 1e-15);

    // Empty frames, fallbacks for height, gap, rotation and insertion point.
    auto empty = gdt::layout_frame("  %%v ", 3, 4, 0, 1, 1, char_width);
    EXPECT_TRUE(empty.lines.empty() && empty.symbols.empty() && empty.texts.empty());
    EXPECT_EQ(empty.bounds, Bounds2::of({3, 4}, {3, 4}));
    EXPECT_EQ(gdt::layout_frame("", NAN, 4, NAN, 1, 1, char_width).bounds, Bounds2::of({0, 0}, {0, 0}));
    // gap 10 at h 1 becomes 2; gap 0 becomes 0.25 (box of "ABCD" 3.6 + 0.5).
    EXPECT_DOUBLE_EQ(gdt::layout_frame("ABCD", 0, 0, 0, 1, 10, char_width).bounds.max.x, 7.6);
    EXPECT_DOUBLE_EQ(gdt::layout_frame("ABCD", 0, 0, 0, 1, 0, char_width).bounds.max.x, 4.1);
    EXPECT_EQ(gdt::layout_frame("A", 0, 0, 0, -1, NAN, char_width).bounds.max.y, 0.18);
    // A measurer that answers nonsense counts 0 or is capped.
    EXPECT_EQ(gdt::layout_frame("A", 0, 0, 0, 1, 0.5, [](std::string_view, double) { return NAN; }).bounds.max.x, 2);
    EXPECT_EQ(gdt::layout_frame("A", 0, 0, 0, 1, 0.5, [](std::string_view, double) { return 1e300; }).bounds.max.x,
              4097);
}

TEST(GdtFrame, SymbolPrims) {
    for (std::size_t i = 0; i < GdtSymbol::kCount; ++i) {
        EXPECT_FALSE(gdt::symbol_prims(static_cast<GdtSymbol::Value>(i)).empty()) << i;
    }
    const auto runout = gdt::symbol_prims(GdtSymbol::CircularRunout);
    ASSERT_EQ(runout.size(), 2u);
    const auto& tri = std::get<GdtPrim::Triangle>(runout[1].v);
    EXPECT_EQ(tri.a, Vec2(0.7, 0.95));
    const Vec2 u = Vec2(0.5, 0.9).normalized();
    expect_near(tri.b, Vec2(0.7, 0.95) - u * 0.3 + Vec2(-u.y, u.x) * 0.1);
    const auto rfs = gdt::symbol_prims(GdtSymbol::Rfs);
    EXPECT_EQ(std::get<GdtPrim::Arc>(rfs[1].v).start, 0.3490658503988659);
    EXPECT_EQ(std::get<GdtPrim::Arc>(rfs[1].v).end, 4.71238898038469);
    EXPECT_EQ(std::get<GdtPrim::Arc>(rfs[2].v).start, 3.490658503988659);
}

TEST(Tolerance, RotationTextSizeAndLayout) {
    struct Case {
        brivok_geom::Vec3 dir;
        double want;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0.0},           {{0, 1, 0}, brivok_geom::kPi / 2}, {{0, -2, 0}, 3 * brivok_geom::kPi / 2},
        {{0, 0, 0}, 0.0},           {{1e-13, 0, 0}, 0.0},               {{NAN, 1, 0}, 0.0},
        {{0, 1, INFINITY}, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR((Tolerance{{}, c.dir, "", ""}.rotation()), c.want, 1e-15);
    // A frame put at a multiple of 30° or 45° lies at that turn exactly, not 1 ulp past it.
    for (const double deg : {30.0, 45.0, 150.0, 225.0, 330.0}) {
        const double a = deg * 0.017453292519943295;
        EXPECT_EQ((Tolerance{{}, brivok_geom::Vec2::from_angle(a).to3(), "", ""}.rotation()), a) << deg;
    }

    Drawing d = Drawing::new_metric();
    Tolerance t{{0, 0, 0}, {1, 0, 0}, "iso-25", "A"};
    EXPECT_EQ(t.text_size(d).height, 2.5);
    EXPECT_EQ(t.text_size(d).gap, 0.625);
    d.header.set_str("DIMSCALE", " 2 ");  // used only when the style's scale is not
    d.dim_styles[1].scale = 0.0;
    EXPECT_EQ(t.text_size(d).height, 5.0);
    EXPECT_EQ(t.text_size(d).gap, 1.25);
    d.text_styles[0].height = 3.0;  // the style's text style fixes the height
    EXPECT_EQ(t.text_size(d).height, 3.0);
    EXPECT_EQ(t.text_size(d).gap, 1.25);
    // A missing style is the default one (scale 1).
    t.style = "none";
    d.text_styles[0].height = 0.0;
    EXPECT_EQ(t.text_size(d).height, 0.18);
    t.style = "Standard";
    d.dim_styles[0].scale = 0.0;
    d.dim_styles[0].textHeight = 0.5;
    EXPECT_EQ(t.text_size(d).height, 1.0);
    d.dim_styles[0].textHeight = -1;
    EXPECT_EQ(t.text_size(d).height, 0.18);

    d.header.vars.erase("DIMSCALE");
    const auto layout = Tolerance{{1, 2, 0}, {1, 0, 0}, "ISO-25", "AB"}.layout(d, char_width);
    // h 2.5, gap 0.625: box 0.9 x 2 x 2.5 + 1.25 = 5.75 wide, 5 high around y = 2.
    expect_frame_box(layout.bounds, {1, -0.5}, {6.75, 4.5});
}
