#include "dxf/number.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using brivok_dxf::parse_int;
using brivok_dxf::parse_real;
using brivok_dxf::trim;

TEST(ParseInt, StrictDecimal) {
    EXPECT_EQ(parse_int("0"), 0);
    EXPECT_EQ(parse_int("+7"), 7);
    EXPECT_EQ(parse_int("-42"), -42);
    EXPECT_EQ(parse_int("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parse_int("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    for (const char* bad : {"", "+", "-", "9223372036854775808", "-9223372036854775809",
                            "1.0", " 1", "1 ", "+-1", "1e3", "0x1"})
        EXPECT_FALSE(parse_int(bad)) << bad;
}

TEST(ParseReal, Syntax) {
    struct Case {
        const char* text;
        double value;
    };
    const Case good[] = {
        {"1", 1.0},        {"+1.5", 1.5},     {"-2.", -2.0},      {".5", 0.5},
        {"1e3", 1000.0},   {"1E+3", 1000.0},  {"2.5e-6", 2.5e-6}, {"-0", -0.0},
        {"007", 7.0},      {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0},
        {"INF", HUGE_VAL}, {"-infinity", -HUGE_VAL}, {"0.000000000000000000000000001e27", 1.0},
        {"1e99999999999999999999", HUGE_VAL},
    };
    for (const Case& c : good) {
        auto v = parse_real(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(c.value)) << c.text;
    }
    EXPECT_TRUE(std::isnan(*parse_real("nan")));
    EXPECT_TRUE(std::isnan(*parse_real("NaN")));
    for (const char* bad : {"", ".", "+", "e5", "1e", "1e+", "1.2.3", " 1", "1 ", "0x10", "1,5",
                            "nan(1)", "infin", "1_000", "--1"})
        EXPECT_FALSE(parse_real(bad)) << bad;
}

TEST(ParseReal, MatchesTheCLibraryOnRandomInputs) {
    // Random digit strings of every length, point and exponent position, against strtod.
    std::uint64_t x = 88172645463325252ULL;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 50000; ++i) {
        std::string s;
        if (next() % 2) s += '-';
        int digits = 1 + static_cast<int>(next() % 25);
        int point = static_cast<int>(next() % (digits + 1));
        for (int k = 0; k < digits; ++k) {
            if (k == point) s += '.';
            s += static_cast<char>('0' + next() % 10);
        }
        if (next() % 3 == 0) {
            s += 'e';
            s += std::to_string(static_cast<int>(next() % 700) - 350);
        }
        auto v = parse_real(s);
        ASSERT_TRUE(v) << s;
        double ref = std::strtod(s.c_str(), nullptr);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(ref)) << s;
    }
}

TEST(Trim, UnicodeWhiteSpace) {
    EXPECT_EQ(trim(" \t\r\n\v\fx y\r\n"), "x y");
    EXPECT_EQ(trim("\xc2\x85\xc2\xa0\xe1\x9a\x80\xe2\x80\x80\xe2\x80\x8a\xe2\x80\xa8\xe2\x80\xa9"
                   "a\xe2\x80\xaf\xe2\x81\x9f\xe3\x80\x80"),
              "a");
    // Not white space: zero-width space U+200B, and the bytes of other characters.
    EXPECT_EQ(trim("\xe2\x80\x8b" "a"), "\xe2\x80\x8b" "a");
    EXPECT_EQ(trim("\xc3\xa9"), "\xc3\xa9");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(brivok_dxf::trim_ascii("\v x \f"), "\v x");
}

}  // namespace
