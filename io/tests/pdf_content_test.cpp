#include "io/pdf/content.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/tests/pdf_support.hpp"

namespace pdf = brivok_io::pdf;
namespace br = brivok_render;
using brivok_geom::Vec2;

namespace {

// A sheet mapping drawing units one to one onto points, clipped to 0..1000.
pdf::SheetPage page() {
    pdf::SheetPage s;
    s.points_per_unit = 1.0;
    s.clip = brivok_geom::Bounds2::of({0, 0}, {1000, 1000});
    return s;
}

br::DPrim& add_prim(pdf::SheetPage& s, br::PrimKind kind, std::vector<Vec2> pts, float width = 0.0f,
               std::uint8_t r = 0) {
    auto& l = s.display;
    br::DPrim p;
    p.kind = kind;
    p.width = width;
    p.r = r;
    auto& pool = br::uses_triangle_pool(kind) ? l.triangles : l.vertices;
    p.first = static_cast<std::uint32_t>(pool.size());
    p.count = static_cast<std::uint32_t>(pts.size());
    pool.insert(pool.end(), pts.begin(), pts.end());
    l.prims.push_back(p);
    return l.prims.back();
}

std::string body(const std::string& c) {
    const std::string head = "q\n1 J 1 j\n0 0 1000 1000 re W n\n";
    EXPECT_EQ(c.substr(0, head.size()), head);
    EXPECT_EQ(c.substr(c.size() - 2), "Q\n");
    return c.substr(head.size(), c.size() - head.size() - 2);
}

std::string stream_of(const pdf::SheetPage& s, std::unordered_set<std::uint32_t> layers = {},
                      const pdf::TextMap& texts = {}, std::span<const pdf::SpaceGlyph> spaces = {}) {
    return body(pdf::content_stream(s, layers, texts, spaces));
}

}  // namespace

TEST(PdfContent, EmptySheet) {
    EXPECT_EQ(stream_of(page()), "");
    pdf::SheetPage s = page();
    s.clip = brivok_geom::Bounds2{};  // min above max
    const std::string c = pdf::content_stream(s, {}, {});
    EXPECT_NE(c.find(" 0 0 re W n\n"), std::string::npos);
}

TEST(PdfContent, StrokesShareColourWidthAndPaint) {
    pdf::SheetPage s = page();
    add_prim(s, br::PrimKind::Polyline, {{0, 0}, {10, 0}}, 0.35f);
    add_prim(s, br::PrimKind::Polyline, {{0, 5}, {10, 5}, {10, 9}}, 0.35f);
    add_prim(s, br::PrimKind::Polyline, {{0, 7}, {1, 7}}, 50.0f);
    add_prim(s, br::PrimKind::Polyline, {{0, 8}, {1, 8}}, -1.0f);
    add_prim(s, br::PrimKind::Polyline, {{3, 3}}, -1.0f);  // one vertex: nothing
    EXPECT_EQ(stream_of(s),
              "0 0 0 RG\n0.992 w\n0 0 m\n10 0 l\n0 5 m\n10 5 l\n10 9 l\n"
              "S\n100 w\n0 7 m\n1 7 l\n"
              "S\n0 w\n0 8 m\n1 8 l\nS\n");
}

TEST(PdfContent, FillsPointsContrastAndBackground) {
    pdf::SheetPage s = page();
    add_prim(s, br::PrimKind::Triangles, {{0, 0}, {1, 0}, {0, 1}, {5, 5}}, 0.0f, 255);
    add_prim(s, br::PrimKind::Triangles, {{0, 0}, {1, 0}}, 0.0f, 255);  // no whole triangle
    add_prim(s, br::PrimKind::BackgroundTriangles, {{0, 0}, {2, 0}, {0, 2}}, 0.0f, 9).contrast = 1;
    add_prim(s, br::PrimKind::Point, {{10, 10}}, 0.0f, 255).contrast = 1;
    EXPECT_EQ(stream_of(s),
              "1 0 0 rg\n0 0 m\n1 0 l\n0 1 l\nh\nf\n"
              "1 1 1 rg\n0 0 m\n2 0 l\n0 2 l\nh\nf\n"
              "0 0 0 rg\n9.75 9.75 0.5 0.5 re f\n");
}

TEST(PdfContent, MarkedContentPerLayerRun) {
    pdf::SheetPage s = page();
    add_prim(s, br::PrimKind::Polyline, {{0, 0}, {1, 0}});
    add_prim(s, br::PrimKind::Polyline, {{0, 1}, {1, 1}});
    add_prim(s, br::PrimKind::Polyline, {{0, 2}, {1, 2}});
    add_prim(s, br::PrimKind::Polyline, {{0, 3}, {1, 3}});
    s.display.layers = {7, 3, 3};  // the last primitive has none; layer 7 has no group
    EXPECT_EQ(stream_of(s, {3}),
              "0 0 0 RG\n0 w\n0 0 m\n1 0 l\n"
              "S\n/OC /L3 BDC\n0 1 m\n1 1 l\n0 2 m\n1 2 l\n"
              "S\nEMC\n0 3 m\n1 3 l\nS\n");
}

TEST(PdfContent, PartsStandAloneAndDrawInOrder) {
    pdf::SheetPage s = page();
    for (int i = 0; i < 5; ++i) add_prim(s, br::PrimKind::Polyline, {{0, double(i)}, {1, double(i)}});
    s.display.layers = {7, 3, 3, 3};
    ASSERT_EQ(pdf::content_parts(s, 2), 3u);
    ASSERT_EQ(pdf::content_parts(page(), 2), 1u);
    const std::unordered_set<std::uint32_t> layers{3};
    // Each part sets the colour and width again and closes its group; only the first sets up the
    // page and only the last restores it.
    EXPECT_EQ(pdf::content_part(s, layers, {}, {}, 0, 2),
              "q\n1 J 1 j\n0 0 1000 1000 re W n\n0 0 0 RG\n0 w\n0 0 m\n1 0 l\nS\n/OC /L3 BDC\n0 1 m\n1 1 l\nS\nEMC\n");
    EXPECT_EQ(pdf::content_part(s, layers, {}, {}, 1, 2),
              "/OC /L3 BDC\n0 0 0 RG\n0 w\n0 2 m\n1 2 l\n0 3 m\n1 3 l\nS\nEMC\n");
    EXPECT_EQ(pdf::content_part(s, layers, {}, {}, 2, 2), "0 0 0 RG\n0 w\n0 4 m\n1 4 l\nS\nQ\n");
    EXPECT_EQ(pdf::content_part(s, layers, {}, {}, 0, 5), pdf::content_stream(s, layers, {}));
}

TEST(PdfContent, NonFiniteVertexDrawsNothingButKeepsItsMarkers) {
    pdf::SheetPage s = page();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    add_prim(s, br::PrimKind::Polyline, {{0, 0}, {1, 0}});
    add_prim(s, br::PrimKind::Polyline, {{0, 0}, {nan, 0}});
    s.display.layers = {0, 1};
    EXPECT_EQ(stream_of(s, {1}), "0 0 0 RG\n0 w\n0 0 m\n1 0 l\nS\n/OC /L1 BDC\nEMC\n");
}

TEST(PdfContent, InfiniteLinesAreCutToTheClip) {
    pdf::SheetPage s = page();
    add_prim(s, br::PrimKind::ConstructionLine, {{5000, 5000}, {1, 0}});  // wholly outside
    add_prim(s, br::PrimKind::Ray, {{500, 10}, {1, 0}});
    EXPECT_EQ(stream_of(s), "0 0 0 RG\n0 w\n500 10 m\n1000 10 l\nS\n");
}

// Geometry running far off the page keeps its direction on the page: it is cut 1000 points past
// the clip instead of having its far points clamped to the numbers' range, which bent it.
TEST(PdfContent, FarGeometryIsCutNotBent) {
    pdf::SheetPage s = page();
    add_prim(s, br::PrimKind::Polyline, {{500, 500}, {5e7 + 500, 1e6 + 500}});
    add_prim(s, br::PrimKind::Triangles, {{500, 0}, {5e7 + 500, 0}, {500, 5e7}});
    add_prim(s, br::PrimKind::Polyline, {{-3e7, 200}, {3e7, 200}, {3e7, 3e7}});
    const std::string c = stream_of(s);
    // The slope stays 1/50: the line leaves the cut at x = 2000, y = 530.
    EXPECT_EQ(c.substr(0, c.find("S\n") + 2), "0 0 0 RG\n0 w\n500 500 m\n2000 530 l\nS\n");
    EXPECT_EQ(c.find("10000000"), std::string::npos) << c;
    // The triangle is cut to the cut area it covers; the third polyline keeps its piece
    // across the page, cut at both sides.
    for (const char* part : {"0 0 0 rg\n500 2000 m\n500 0 l\n2000 0 l\nh\n", "2000 2000 l\nh\nf\n",
                             "-1000 200 m\n2000 200 l\n"}) {
        EXPECT_NE(c.find(part), std::string::npos) << part << c;
    }
}

TEST(PdfContent, MappingAppliesOriginScaleOffsetAndPoints) {
    pdf::SheetPage s = page();
    s.origin = {100, 100};
    s.scale = 0.5;
    s.offset = {10, 20};
    s.points_per_unit = 72;
    add_prim(s, br::PrimKind::Polyline, {{104, 104}, {100, 100}});
    EXPECT_EQ(stream_of(s), "0 0 0 RG\n0 w\n864 1584 m\n720 1440 l\nS\n");
}

TEST(PdfContent, GlyphsAsText) {
    pdf::SheetPage s = page();
    const auto font = brivok_io::pdf_test::dejavu();
    brivok_io::pdf_test::add_glyph(s, font, 36, 'A', {10, 20});
    brivok_io::pdf_test::add_glyph(s, font, 37, 'B', {12, 20});
    brivok_io::pdf_test::add_glyph(s, font, 38, 'C', {14, 20});
    brivok_io::pdf_test::add_glyph(s, font, 0, '?', {16, 20});
    pdf::TextMap texts;
    texts[0] = {0, &s.display.texts[0]};
    texts[1] = {0, &s.display.texts[1]};
    texts[2] = {1, &s.display.texts[2]};
    // One run per font: B continues A's, placed by a correction of its offset (its width given
    // as 0 here); C's font opens another.
    EXPECT_EQ(stream_of(s, {}, texts),
              "0 0 0 rg\nBT\n/F0 1 Tf\n2.5 0 0 2.5 10 20 Tm [<0024> -800 <0025>] TJ\n"
              "/F1 1 Tf\n2.5 0 0 2.5 14 20 Tm [<0026>] TJ\n"
              "ET\n16 20 m\n17 20 l\n16 21 l\nh\nf\n");
}

// A line is one run with its spaces: glyphs a width apart share a string, the spaces of the text
// become space glyphs with a correction for what they do not cover; another baseline or a glyph
// far back or, without spaces before it, far ahead starts a new run.
TEST(PdfContent, LinesAsRunsWithSpaces) {
    pdf::SheetPage s = page();
    const auto font = brivok_io::pdf_test::dejavu();
    // The em is 2.5 units; glyph widths 600 (1.5 units), the space 400 (1 unit).
    struct G {
        std::uint16_t glyph;
        Vec2 at;
        std::uint8_t spaces_before;
    };
    const std::vector<G> glyphs = {{36, {10, 20}, 0}, {37, {11.5, 20}, 0}, {38, {14, 20}, 1},  {39, {17.75, 20}, 2},
                                   {40, {10, 10}, 0}, {41, {2, 10}, 0},    {42, {16, 10}, 0}};
    for (const G& g : glyphs) brivok_io::pdf_test::add_glyph(s, font, g.glyph, g.glyph, g.at).spaces_before = g.spaces_before;
    pdf::TextMap texts;
    for (std::uint32_t i = 0; i < glyphs.size(); ++i) texts[i] = {0, &s.display.texts[i], 600};
    const pdf::SpaceGlyph space{3, 400};
    EXPECT_EQ(stream_of(s, {}, texts, {&space, 1}),
              "0 0 0 rg\nBT\n/F0 1 Tf\n2.5 0 0 2.5 10 20 Tm [<002400250003002600030003> -100 <0027>] TJ\n"
              "2.5 0 0 2.5 10 10 Tm [<0028>] TJ\n2.5 0 0 2.5 2 10 Tm [<0029>] TJ\n"
              "2.5 0 0 2.5 16 10 Tm [<002A>] TJ\nET\n");
    // Without a space glyph the gaps are corrections alone.
    EXPECT_EQ(stream_of(s, {}, texts).substr(0, 77),
              "0 0 0 rg\nBT\n/F0 1 Tf\n2.5 0 0 2.5 10 20 Tm [<00240025> -400 <0026> -900 <0027>");
}
