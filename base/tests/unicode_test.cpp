#include "base/unicode.hpp"

#include <gtest/gtest.h>

namespace uc = brivok_base::unicode;

TEST(Unicode, BlankMeansOnlyWhiteSpace) {
    EXPECT_TRUE(uc::is_blank(""));
    EXPECT_TRUE(uc::is_blank(" \t\xE3\x80\x80\xC2\xA0"));
    EXPECT_FALSE(uc::is_blank(" \x80 "));  // an ill-formed byte is text
    EXPECT_FALSE(uc::is_blank("\xE2\x80\x8B"));  // zero width space
}

TEST(Unicode, Properties) {
    EXPECT_TRUE(uc::is_control(0x00));
    EXPECT_TRUE(uc::is_control(0x9F));
    EXPECT_FALSE(uc::is_control(0xA0));
    EXPECT_FALSE(uc::is_control(0xFFFD));
    EXPECT_TRUE(uc::is_alnum(U'\u00E9'));
    EXPECT_TRUE(uc::is_alnum(U'\u2167'));  // Roman numeral eight: Numeric, not a digit
    EXPECT_FALSE(uc::is_decimal_digit(U'\u2167'));
    EXPECT_TRUE(uc::is_decimal_digit(U'\u0663'));  // Arabic-Indic three
    EXPECT_TRUE(uc::is_letter(U'\u00E9'));
    EXPECT_FALSE(uc::is_letter(U'\u2167'));  // a letter number is no letter
    EXPECT_FALSE(uc::is_letter(U'_'));
    EXPECT_FALSE(uc::is_alnum(U'-'));
    EXPECT_FALSE(uc::is_alnum(0xFFFD));
    EXPECT_TRUE(uc::is_mark(U'\u0301'));
    EXPECT_TRUE(uc::is_ignorable(U'\u200D'));
    EXPECT_STREQ(uc::script_tag(uc::script_of(U'\u0627')), "Arab");
    EXPECT_STREQ(uc::script_tag(uc::script_of(U'1')), "Zyyy");
}

TEST(Unicode, FullCaseMappingAndFolding) {
    EXPECT_EQ(uc::lower("ABC \xC3\x89"), "abc \xC3\xA9");
    EXPECT_EQ(uc::lower("\xC4\xB0"), "i\xCC\x87");  // İ lowers to two characters
    EXPECT_EQ(uc::fold_case("Stra\xC3\x9F" "E"), "strasse");
    EXPECT_EQ(uc::fold_case("LAYER"), "layer");
}
