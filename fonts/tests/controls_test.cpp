#include "fonts/controls.hpp"

#include <gtest/gtest.h>

using namespace brivok_fonts;

namespace {
std::u32string chars(const std::vector<ControlChar>& v) {
    std::u32string s;
    for (auto c : v) s.push_back(c.ch);
    return s;
}
}  // namespace

TEST(DecodeControls, Codes) {
    struct Case {
        const char* in;
        std::u32string out;
    } cases[] = {
        {"%%c50", U"\u230050"},
        {"%%C50", U"\u230050"},
        {"90%%d", U"90\u00B0"},
        {"%%p0.1", U"\u00B10.1"},
        {"100%%%", U"100%"},
        {"50%", U"50%"},
        {"%%065%%066", U"AB"},
        {"%%000x", U"x"},          // code 0 shows nothing
        {"%%12", U"%%12"},         // fewer than three digits: as written
        {"%%x", U"%%x"},
        {"%%", U"%%"},
        {"\xC3\xA9\xFF", U"\u00E9\uFFFD"},  // UTF-8, a bad byte replaced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(chars(decode_controls(c.in)), c.out);
    }
}

TEST(DecodeControls, UnderlineAndOverlineToggle) {
    auto v = decode_controls("a%%ub%%Oc%%ud%%o");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FALSE(v[0].underline || v[0].overline);
    EXPECT_TRUE(v[1].underline && !v[1].overline);
    EXPECT_TRUE(v[2].underline && v[2].overline);
    EXPECT_TRUE(!v[3].underline && v[3].overline);
}

TEST(ControlSpans, EachCharacterKnowsItsCode) {
    const std::vector<ControlSpan> want = {{U'4', 0, 1}, {0x00B0, 1, 4}, {U'A', 7, 12}, {U'%', 12, 13}, {U'%', 13, 14}};
    EXPECT_EQ(control_spans(U"4%%d%%u%%065%%"), want);
}
