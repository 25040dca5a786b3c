#include "io/pdf/fonts.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/tests/pdf_support.hpp"

namespace pdf = brivok_io::pdf;
using brivok_io::pdf_test::add_glyph;
using brivok_io::pdf_test::dejavu;

namespace {

std::string written(const pdf::Font& f) {
    pdf::Objects o;
    pdf::fonts::write_font(o, f, false);
    std::string all;
    for (std::size_t i = 1; i <= o.size(); ++i) all += o.body(i) + "\n";
    return all;
}

}  // namespace

// A ligature's glyph maps to all the characters it stands for, so that the text extracts whole;
// what the glyph's first use gave it holds for the document.
TEST(PdfFonts, LigatureGlyphMapsToItsCharacters) {
    std::vector<pdf::SheetPage> sheets(1);
    add_glyph(sheets[0], dejavu(), 5365, 0x0644).more = {0x0627, 0};
    add_glyph(sheets[0], dejavu(), 5365, 0x0644);
    add_glyph(sheets[0], dejavu(), 36, 'A');
    const pdf::Fonts fonts = pdf::Fonts::collect(sheets);
    ASSERT_EQ(fonts.fonts().size(), 1u);
    const std::string all = written(fonts.fonts()[0]);
    EXPECT_NE(all.find("<0024> <0041>\n<14F5> <06440627>\nendbfchar\n"), std::string::npos) << all;
}

TEST(PdfFonts, SubsetTagDependsOnNameAndGlyphs) {
    pdf::Font f;
    f.info.name = "Sans";
    f.glyphs = {{36, 'A'}, {68, 'a'}};
    EXPECT_EQ(pdf::fonts::subset_tag(f), "WDKRLM");
    f.glyphs[36] = 'B';
    EXPECT_EQ(pdf::fonts::subset_tag(f), "WDKRLM");
    f.glyphs[37] = 'B';
    EXPECT_NE(pdf::fonts::subset_tag(f), "WDKRLM");
}

TEST(PdfFonts, CollectKeepsTheFirstCharacterOfAGlyphAndSkipsGlyphZero) {
    std::vector<pdf::SheetPage> sheets(2);
    add_glyph(sheets[0], dejavu(), 36, 'A');
    add_glyph(sheets[0], dejavu(), 0, 'x');
    add_glyph(sheets[1], dejavu(), 36, 'a');
    add_glyph(sheets[1], dejavu(), 291, 0x1F600);
    const pdf::Fonts fonts = pdf::Fonts::collect(sheets);
    ASSERT_EQ(fonts.fonts().size(), 1u);
    const pdf::Font& f = fonts.fonts()[0];
    // The space glyph comes along: lines are written with their spaces.
    EXPECT_EQ(f.glyphs, (std::map<std::uint16_t, std::uint32_t>{{3, ' '}, {36, 'A'}, {291, 0x1F600}}));
    EXPECT_EQ(f.space, 3);
    EXPECT_EQ(fonts.spaces().at(0).glyph, 3);
    EXPECT_EQ(fonts.spaces().at(0).width, f.widths.at(3));
    EXPECT_EQ(f.info.name, "DejaVuSans");
    EXPECT_EQ(fonts.font_of(sheets[0].display.texts[0]), 0u);

    const pdf::TextMap page0 = fonts.texts(sheets[0]);
    EXPECT_EQ(page0.size(), 1u);
    EXPECT_TRUE(page0.contains(0));

    const std::string all = written(f);
    EXPECT_NE(all.find("3 beginbfchar\n<0003> <0020>\n<0024> <0041>\n<0123> <D83DDE00>\nendbfchar\n"), std::string::npos);
    EXPECT_NE(all.find("/Encoding /Identity-H"), std::string::npos);
    EXPECT_NE(all.find("/BaseFont /" + pdf::fonts::subset_tag(f) + "+DejaVuSans"), std::string::npos);
    EXPECT_NE(all.find("/CIDToGIDMap /Identity /DW 1000 /W [3 [318] 36 [684] 291 ["), std::string::npos);
}

TEST(PdfFonts, LaterTextOfOnePrimitiveWins) {
    pdf::SheetPage s;
    add_glyph(s, dejavu(), 36, 'A');
    auto again = s.display.texts[0];
    again.glyph = 37;
    s.display.texts.push_back(again);
    const pdf::Fonts fonts = pdf::Fonts::collect({&s, 1});
    const auto map = fonts.texts(s);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(0).text->glyph, 37);
}

TEST(PdfFonts, LimitsRefuseFontsInOrder) {
    pdf::SheetPage s;
    add_glyph(s, dejavu("DejaVuSans.ttf"), 36, 'A');
    add_glyph(s, dejavu("DejaVuSerif.ttf"), 36, 'A');
    add_glyph(s, dejavu("DejaVuSansMono.ttf"), 36, 'A');
    add_glyph(s, std::make_shared<const brivok_fonts::FontBytes>(brivok_fonts::FontBytes{1, 2, 3}), 36, 'A');

    const pdf::Fonts two = pdf::Fonts::collect({&s, 1}, {.fonts = 2});
    EXPECT_EQ(two.fonts().size(), 2u);
    EXPECT_EQ(two.font_of(s.display.texts[1]), 1u);
    EXPECT_FALSE(two.font_of(s.display.texts[2]));
    EXPECT_FALSE(two.font_of(s.display.texts[3]));
    EXPECT_EQ(two.texts(s).size(), 2u);

    // A large first font passes a budget the later ones fit: it alone is refused.
    for (std::uint16_t g = 100; g < 900; ++g) add_glyph(s, dejavu("DejaVuSans.ttf"), g, 'x');
    const pdf::Fonts all = pdf::Fonts::collect({&s, 1});
    ASSERT_EQ(all.fonts().size(), 3u);
    const std::uint64_t rest = all.fonts()[1].subset.size() + all.fonts()[2].subset.size();
    ASSERT_GT(all.fonts()[0].subset.size(), rest);
    const pdf::Fonts small = pdf::Fonts::collect({&s, 1}, {.fonts = 64, .bytes = rest});
    EXPECT_FALSE(small.font_of(s.display.texts[0]));
    ASSERT_EQ(small.fonts().size(), 2u);
    EXPECT_EQ(small.font_of(s.display.texts[1]), 0u);
    EXPECT_EQ(small.font_of(s.display.texts[2]), 1u);
}

TEST(PdfFonts, ToUnicodeBlocksAndRoundedMetrics) {
    pdf::Font f;
    f.info.name = "X";
    f.info.ascent = 2.5;
    f.info.descent = -2.5;
    f.info.cap_height = 700.4;
    f.face = brivok_fonts::ttf::Face{dejavu(), 0};
    for (std::uint16_t g = 1; g <= 250; ++g) f.glyphs[g] = 'a';
    const std::string all = written(f);
    EXPECT_NE(all.find("/Ascent 3 /Descent -3 /CapHeight 700 /ItalicAngle 0 /StemV 80"), std::string::npos);
    EXPECT_NE(all.find("100 beginbfchar\n<0001>"), std::string::npos);
    EXPECT_NE(all.find("100 beginbfchar\n<0065>"), std::string::npos);
    EXPECT_NE(all.find("50 beginbfchar\n<00C9>"), std::string::npos);
    EXPECT_NE(all.find("endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"),
              std::string::npos);
}
