#include "fonts/internal/mtext_parse.hpp"

#include <gtest/gtest.h>

#include "fonts/mtext.hpp"

using namespace brivok_fonts;
using namespace brivok_fonts::internal;

TEST(PlainMText, RemovesCodes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ab\\Pcd", "ab\ncd"},
        {"line1\\Nline2\\Xline3", "line1\nline2\nline3"},
        {"{\\C1;red} text", "red text"},
        {"\\S1/2;", "1/2"},
        {"\\S+0.1^-0.2;", "+0.1/-0.2"},
        {"\\S1#2;", "1/2"},
        {"\\S1\\/2/3;", "1/2/3"},
        {"\\H2.5;\\fArial|b1|i0;X\\P\\~y", "X\n\xC2\xA0y"},
        {"a\\\\b\\{c\\}", "a\\b{c}"},
        {"\\U+00B0 and \\U+zz", "\xC2\xB0 and \\U+zz"},
        {"\\U+D83D\\U+DE00|\\U+D83D|", "\xF0\x9F\x98\x80|\xEF\xBF\xBD|"},
        {"x\r\ny", "x\ny"},
        {"90%%d", "90%%d"},
        {"\\pxi-3,l3,t3;\xE2\x80\xA2\tA", "\xE2\x80\xA2\tA"},
        {"\\Lu\\l\\Oo\\o\\Kk\\k", "uok"},
        {"\\A1;\\Q15;\\T1.1;\\W0.8;\\c255;\\Fromans.shx;x", "x"},
        {"\\Zq", "\\Zq"},
        {"trailing\\", "trailing\\"},
        {"\\H", ""},
        // A stack is parted from a digit it touches, never from a letter or a space.
        {"10\\S1/2;", "10 1/2"},
        {"5'-3{\\H0.7x;\\S1#2;}\"", "5'-3 1/2\""},
        {"\\S3/4;2 and \\S1#8;\\S1/4;", "3/4 2 and 1/8 1/4"},
        {"x\\S1^2;y, 10 \\S1/2; \\S;5", "x1/2y, 10 1/2 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(mtext::plain_mtext(c.in), c.out);
    }
}

// Each visible character names the bytes it comes from; codes between them give none.
TEST(PlainMText, VisibleCharactersKeepTheirBytes) {
    const std::string in = "{\\C1;a}\\P\\S1^2;\\U+00B0\xC3\xA9\\z";
    const std::vector<mtext::MTextChar> want = {
        {U'a', 5, 6}, {U'\n', 7, 9}, {U'1', 11, 12}, {U'/', 12, 13}, {U'2', 13, 14},
        {0xB0, 15, 22}, {0xE9, 22, 24}, {U'\\', 24, 25}, {U'z', 25, 26},
    };
    EXPECT_EQ(mtext::visible_mtext(in), want);
    EXPECT_EQ(mtext::plain_mtext(in), "a\n1/2\xC2\xB0\xC3\xA9\\z");
    // The spaces parting a stack from digits take no bytes: they sit at the stack's code and at
    // the digit after it.
    const std::vector<mtext::MTextChar> parted = {
        {U'9', 0, 1}, {U' ', 1, 1}, {U'1', 3, 4}, {U'/', 4, 5}, {U'2', 5, 6}, {U' ', 8, 8}, {U'0', 8, 9},
    };
    EXPECT_EQ(mtext::visible_mtext("9\\S1/2;}0"), parted);
}

namespace {

std::u32string para_text(const MParagraph& p) {
    std::u32string s;
    for (const auto& it : p.items) s.push_back(it.ch);
    return s;
}

}  // namespace

TEST(MTextParse, ParagraphsFormatsAndGroups) {
    MFormat base;
    base.height = 2.0;
    MDocument d = parse_mtext("a{\\H1.5x;\\C1;\\Lb}c\\H3;d\\Pe\\Nf%%dg%%uh", base);
    ASSERT_EQ(d.paragraphs.size(), 3u);
    EXPECT_EQ(para_text(d.paragraphs[0]), U"abcd");
    EXPECT_EQ(para_text(d.paragraphs[2]), U"f\u00B0gh");
    EXPECT_TRUE(d.paragraphs[2].column_break);
    const auto& items = d.paragraphs[0].items;
    const MFormat& b = d.formats[items[1].format];
    EXPECT_DOUBLE_EQ(b.height, 3.0);
    EXPECT_TRUE(b.underline);
    EXPECT_EQ(b.color, MTextColor::from_aci(1));
    const MFormat& c = d.formats[items[2].format];
    EXPECT_EQ(c, base);  // the group restored the format
    EXPECT_DOUBLE_EQ(d.formats[items[3].format].height, 3.0);
    EXPECT_DOUBLE_EQ(d.paragraphs[0].height, 3.0);
    EXPECT_TRUE(d.formats[d.paragraphs[2].items[3].format].underline);  // %%u
}

TEST(MTextParse, CodeValues) {
    MFormat base;
    MDocument d = parse_mtext("\\c16711680;a\\C300;b\\H-1;\\W0.5x;\\Q30;\\T9;\\A2;c\\fDejaVu Sans|b1|i1;d\\F;e", base);
    const auto& it = d.paragraphs[0].items;
    ASSERT_EQ(it.size(), 5u);
    EXPECT_EQ(d.formats[it[0].format].color, MTextColor::from_rgb(0, 0, 255));  // low byte is red
    EXPECT_EQ(d.formats[it[1].format].color, MTextColor::from_rgb(0, 0, 255));  // ACI 300 ignored
    const MFormat& c = d.formats[it[2].format];
    EXPECT_DOUBLE_EQ(c.height, 1.0);  // a negative height is ignored
    EXPECT_DOUBLE_EQ(c.width_factor, 0.5);
    EXPECT_NEAR(c.oblique, 30 * 3.141592653589793 / 180, 1e-12);
    EXPECT_DOUBLE_EQ(c.tracking, 9.0);
    EXPECT_EQ(c.stack_align, 2);
    const MFormat& f = d.formats[it[3].format];
    EXPECT_EQ(f.font, "DejaVu Sans");
    EXPECT_TRUE(f.family && f.bold && f.italic);
    EXPECT_EQ(d.formats[it[4].format].font, "");
}

TEST(MTextParse, StacksAndUnbalancedInput) {
    MFormat base;
    MDocument d = parse_mtext("x\\S1\\;2^%%p3;y\\Snosplit;}}{{", base);
    ASSERT_EQ(d.stacks.size(), 1u);
    EXPECT_EQ(d.stacks[0].num, U"1;2");
    EXPECT_EQ(d.stacks[0].den, U"\u00B13");
    EXPECT_EQ(d.stacks[0].kind, U'^');
    EXPECT_EQ(para_text(d.paragraphs[0]), U"x\uFFFCynosplit");
    EXPECT_EQ(d.paragraphs[0].items[1].stack, 0u);

    // Deep nesting is bounded and never fails.
    std::string deep(100000, '{');
    deep += "z";
    deep += std::string(100000, '}');
    MDocument dd = parse_mtext(deep, base);
    EXPECT_EQ(para_text(dd.paragraphs[0]), U"z");
}
