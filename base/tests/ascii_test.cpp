#include "base/ascii.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace ascii = brivok_base::ascii;

TEST(Ascii, TrimTakesTheSixWhiteSpaceBytesOrTheGivenSet) {
    EXPECT_EQ(ascii::trim(" \t\n\v\f\rx y\r\n"), "x y");
    EXPECT_EQ(ascii::trim(" \t "), "");
    EXPECT_EQ(ascii::trim(""), "");
    // Non-ASCII white space (here U+00A0) is text to these helpers.
    EXPECT_EQ(ascii::trim("\xC2\xA0x "), "\xC2\xA0x");
    // A format that trims fewer bytes keeps the others.
    EXPECT_EQ(ascii::trim("\v x \f", " \t\n\f\r"), "\v x");
    EXPECT_EQ(ascii::trim("  x  ", " "), "x");
}

TEST(Ascii, CaseFoldsOnlyAToZ) {
    EXPECT_EQ(ascii::lower("AbZ@[`{\xC3\x89"), "abz@[`{\xC3\x89");
    EXPECT_EQ(ascii::upper("aBz@[`{\xC3\xA9"), "ABZ@[`{\xC3\xA9");
    std::string key = "k:";
    ascii::append_lower(key, "LaYeR");
    EXPECT_EQ(key, "k:layer");
    EXPECT_TRUE(ascii::iequals("Layer-0", "lAYER-0"));
    EXPECT_FALSE(ascii::iequals("\xC3\x89", "\xC3\xA9"));  // É and é differ
    EXPECT_FALSE(ascii::iequals("@", "`"));                // 0x40 and 0x60 differ by 32 but are no letters
    EXPECT_FALSE(ascii::iequals("ab", "abc"));
    static_assert(ascii::iequals("ByLayer", "BYLAYER"));
}

TEST(Ascii, WholeNumberIsTheWholeTextOfDigitsWithAnOptionalPlus) {
    const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
        {"7", 7},
        {"+12", 12},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ascii::whole_number(text), want) << text;
}
