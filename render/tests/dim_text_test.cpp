/*
 * Pins down the exact strings that the dimension text builder produces, including the formatting
 * codes embedded in them. Tests fill a DimStyle and a Dimension, pass them with a measured value
 * and a prefix to linear_text, and compare the result character by character. The helpers post,
 * tol_height_code, inspected and decode_value are also called directly, so a failure there
 * separates a broken step from a broken combination. Several tests reuse one style or dimension
 * across checks, so the order of assignments matters inside them.
 */
#include "render/dim/text.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "doc/dim_style.hpp"
#include "doc/entity/dimension.hpp"

namespace dim = brivok_render::dim;
using brivok_doc::entity::Dimension;
using brivok_doc::entity::Inspection;
using brivok_doc::tables::DimStyle;

namespace {

// Sets one decimal for both the value and its tolerances; the other fields keep their defaults,
// which the expected strings rely on.
DimStyle one_decimal() {
    DimStyle st;
    st.decimals = 1;
    st.tolDecimals = 1;
    return st;
}

}  // namespace

// A pattern without "<>" is appended as a suffix, an empty one leaves the value alone, and a
// repeated placeholder is filled each time.
TEST(DimText, Post) {
    EXPECT_EQ(dim::post("<> mm", "12.5"), "12.5 mm");
    EXPECT_EQ(dim::post("approx. <>", "12.5"), "approx. 12.5");
    EXPECT_EQ(dim::post(" TYP", "12.5"), "12.5 TYP");
    EXPECT_EQ(dim::post("", "12.5"), "12.5");
    EXPECT_EQ(dim::post("<>/<>", "1"), "1/1");
}

// The factor is the height divided by 0.7, to at most four decimals without trailing zeros: 1.0 /
// 0.7 gives 1.4286. Zero, negative and non-finite heights give the same code as 1.0.
TEST(DimText, TolHeightCode) {
    EXPECT_EQ(dim::tol_height_code(0.7), "1x");
    EXPECT_EQ(dim::tol_height_code(1.0), "1.4286x");
    EXPECT_EQ(dim::tol_height_code(0.5), "0.7143x");
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(dim::tol_height_code(bad), "1.4286x");
    }
}

TEST(DimText, ValueWithPrefixFactorAndPost) {
    const Dimension d;
    DimStyle st = one_decimal();
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "12.5");
    EXPECT_EQ(dim::linear_text(10, d, st, "%%c"), "%%c10.0");
    st.linearFactor = 2;
    // The factor scales the measurement before formatting: 1.25 * 2 = 2.5.
    EXPECT_EQ(dim::linear_text(1.25, d, st, "R"), "R2.5");
    st.linearFactor = 1;
    st.post = "<> mm";
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "12.5 mm");
    st.post = "approx. <>";
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "approx. 12.5");
    st.post = " TYP";
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "12.5 TYP");
}

TEST(DimText, Tolerances) {
    const Dimension d;
    struct Case {
        const char* name;
        double plus;
        double minus;
        std::uint8_t just;
        const char* post;
        const char* want;
    };
    // Equal deviations collapse into one %%p value. Otherwise tolMinus counts downwards, so 0.1
    // prints as -0.1 and -0.1 as +0.1, while a zero deviation gets no sign.
    const Case cases[] = {
        {"symmetric", 0.1, 0.1, 1, "", "12.5%%p0.1"},
        {"symmetric with suffix", 0.1, 0.1, 1, "<> mm", "12.5 mm%%p0.1 mm"},
        {"deviations", 0.2, 0.1, 1, "", "12.5{\\H1.4286x;\\S+0.2^-0.1;}"},
        {"negative lower is a plus", 0.2, -0.1, 1, "", "12.5{\\H1.4286x;\\S+0.2^+0.1;}"},
        {"zero upper unsigned", 0.0, 0.1, 1, "", "12.5{\\H1.4286x;\\S0.0^-0.1;}"},
        {"negative upper keeps its sign", -0.1, 0.2, 1, "", "12.5{\\H1.4286x;\\S-0.1^-0.2;}"},
        {"bottom alignment", 0.2, 0.1, 0, "", "12.5{\\H1.4286x;\\A0;\\S+0.2^-0.1;}"},
        {"alignment capped at top", 0.2, 0.1, 5, "", "12.5{\\H1.4286x;\\A2;\\S+0.2^-0.1;}"},
        {"suffix on each deviation", 0.2, 0.1, 1, "<>mm", "12.5mm{\\H1.4286x;\\S+0.2mm^-0.1mm;}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DimStyle st = one_decimal();
        st.tolerance = true;
        st.tolPlus = c.plus;
        st.tolMinus = c.minus;
        // Value 1 adds no alignment code, 0 writes \A0, and 5 is capped to \A2.
        st.tolJust = c.just;
        st.post = c.post;
        EXPECT_EQ(dim::linear_text(12.5, d, st, ""), c.want);
    }
}

TEST(DimText, LimitsWinOverTolerances) {
    const Dimension d;
    DimStyle st;
    st.decimals = 2;
    st.limits = true;
    st.tolPlus = 0.5;
    st.tolMinus = 0.25;
    // The limits replace the main value: 10 + 0.5 over 10 - 0.25. The expected text carries no %%c
    // although that prefix is passed.
    EXPECT_EQ(dim::linear_text(10, d, st, "%%c"), "{\\H1.4286x;\\S10.50^9.75;}");
    st.tolerance = true;
    EXPECT_EQ(dim::linear_text(10, d, st, ""), "{\\H1.4286x;\\S10.50^9.75;}");
}

// Values and suffixes inside a stack go in their plain form with the stack's separators escaped:
// a stacked fraction, or a "/" of the suffix, inside the stacked deviations or limits broke the
// stack.
TEST(DimText, FractionsInsideStacks) {
    const Dimension d;
    struct Case {
        const char* name;
        std::uint8_t unit;
        bool limits;
        double measured;
        double plus;
        double minus;
        const char* post;
        const char* want;
        const char* plain;
    };
    // The main value keeps its real stack for 10 1/2, while slashes inside the deviations are
    // escaped so that "^" stays the one separator there.
    const Case cases[] = {
        {"fractional deviations", 5, false, 10.5, 0.25, 0.5, "", "10\\S1/2;{\\H1.4286x;\\S+1\\/4^-1\\/2;}",
         "10 1/2 +1/4/-1/2"},
        {"fractional limits", 5, true, 10, 0.5, 0.25, "", "{\\H1.4286x;\\S10 1\\/2^9 3\\/4;}", "10 1/2/9 3/4"},
        {"architectural deviations", 4, false, 12, 0.0625, 0.125, "", "1'{\\H1.4286x;\\S+1\\/16\"^-1\\/8\";}",
         "1' +1/16\"/-1/8\""},
        {"suffix with a slash", 2, false, 12.5, 0.1, 0.2, "<> m/s",
         "12.5000 m/s{\\H1.4286x;\\S+0.1000 m\\/s^-0.2000 m\\/s;}", "12.5000 m/s +0.1000 m/s/-0.2000 m/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DimStyle st;
        st.linearUnit = c.unit;
        st.decimals = 4;
        st.tolDecimals = 4;
        st.limits = c.limits;
        // Limits would hide the tolerances, so each row switches on exactly one of the two.
        st.tolerance = !c.limits;
        st.tolPlus = c.plus;
        st.tolMinus = c.minus;
        st.post = c.post;
        const std::string text = dim::linear_text(c.measured, d, st, "");
        EXPECT_EQ(text, c.want);
        // Decoding must undo the escaping: "^" becomes a slash between the two parts, and an
        // escaped slash becomes a plain one.
        EXPECT_EQ(dim::decode_value(text), c.plain);
    }
}

TEST(DimText, AlternateUnits) {
    const Dimension d;
    DimStyle st = one_decimal();
    st.alt = true;
    st.altFactor = 25.4;
    st.altDecimals = 1;
    EXPECT_EQ(dim::linear_text(1, d, st, ""), "1.0 [25.4]");
    st.altPost = "<>mm";
    EXPECT_EQ(dim::linear_text(1, d, st, ""), "1.0 [25.4mm]");
    // The alternate value's own placeholder, as files write it; the main value's pattern keeps "<>".
    st.altPost = "[] mm";
    st.post = "<>\"";
    EXPECT_EQ(dim::linear_text(1, d, st, ""), "1.0\" [25.4 mm]");
    st.altPost = "~[]";
    EXPECT_EQ(dim::linear_text(1, d, st, ""), "1.0\" [~25.4]");
    // Drops the inch mark so that it does not show up in the next expected text.
    st.post.clear();
    // Kind 7 is fractional, not stacked.
    st.altPost.clear();
    st.altUnit = 7;
    st.altFactor = 1;
    st.altDecimals = 2;
    // 1.25 is an exact tie at one decimal, and the expected main value is 1.2, not 1.3.
    EXPECT_EQ(dim::linear_text(1.25, d, st, ""), "1.2 [1 1/4]");
}

TEST(DimText, UserText) {
    DimStyle st = one_decimal();
    Dimension d;
    d.text = "<> TYP";
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "12.5 TYP");
    // A single blank suppresses the text, unlike a default-built dimension, which shows its
    // measurement.
    d.text.assign(1, ' ');  // one blank
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "");
    d.text = "2x <>";
    st.alt = true;
    st.altFactor = 25.4;
    st.altDecimals = 1;
    // The placeholder takes the value together with its bracketed alternate; text without a
    // placeholder, as below, replaces both.
    EXPECT_EQ(dim::linear_text(1, d, st, ""), "2x 1.0 [25.4]");
    d.text = "FIXED";
    EXPECT_EQ(dim::linear_text(1, d, st, ""), "FIXED");
}

TEST(DimText, Inspection) {
    DimStyle st = one_decimal();
    Dimension d;
    // The two strings go before and after the value, two spaces apart; an empty one drops its
    // spaces too.
    d.marks.inspect = Inspection{0, "A", "100%"};
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "A  12.5  100%");
    d.marks.inspect = Inspection{0, "", "100%"};
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "12.5  100%");
    d.marks.inspect = Inspection{0, "", ""};
    EXPECT_EQ(dim::linear_text(12.5, d, st, ""), "12.5");
    d.marks.inspect.reset();
    EXPECT_EQ(dim::inspected("x", d), "x");
}

TEST(DimText, DecodeValue) {
    EXPECT_EQ(dim::decode_value("%%c10.0"), "\u230010.0");
    // The height code and braces vanish, and a space sets the stack off from the value.
    EXPECT_EQ(dim::decode_value("12.5{\\H1.4286x;\\S+0.2^-0.1;}"), "12.5 +0.2/-0.1");
    // An escaped backslash before an S opens no stack.
    EXPECT_EQ(dim::decode_value("5\\\\S1"), "5\\S1");
    EXPECT_EQ(dim::decode_value("45%%d"), "45\u00b0");
    EXPECT_EQ(dim::decode_value(""), "");
}
