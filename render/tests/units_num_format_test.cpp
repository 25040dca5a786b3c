#include "render/units/num_format.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "doc/dim_style.hpp"

namespace br = brivok_render;
namespace units = brivok_render::units;

namespace {

br::NumFormat num_format(std::uint8_t unit, std::uint8_t decimals, std::uint8_t zeros = 0,
                         std::uint8_t frac = 0) {
    br::NumFormat f;
    f.unit = unit;
    f.decimals = decimals;
    f.zero_suppression = zeros;
    f.fraction_format = frac;
    return f;
}

}  // namespace

TEST(NumFormat, FormatDecimal) {
    struct Case {
        const char* name;
        double value;
        std::uint8_t precision;
        std::uint8_t flags;
        const char* sep;
        const char* want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"negative zero dropped", -0.0004, 2, 0, ".", "0.00"},
        {"trailing zeros of zero", -0.0004, 2, 8, ".", "0"},
        {"both bits on zero", -0.0004, 2, 12, ".", "0"},
        {"leading zero", 0.5, 3, 4, ".", ".500"},
        {"leading zero negative", -0.5, 3, 4, ".", "-.500"},
        {"both bits and separator", 0.5, 3, 12, ",", ",5"},
        {"exact half to even", 2.5, 0, 0, ".", "2"},
        {"binary value below the half", 1.25, 1, 0, ".", "1.2"},
        {"precision above 8", 1.0 / 3.0, 12, 0, ".", "0.33333333"},
        {"integer text keeps zeros", 100.0, 0, 8, ".", "100"},
        {"not finite", nan, 2, 0, ".", "0.00"},
        {"long separator", 1.5, 1, 0, " dec ", "1 dec 5"},
        {"no exponent", 1e20, 0, 0, ".", "100000000000000000000"},
        {"negative kept", -3.14159, 2, 0, ".", "-3.14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(units::format_decimal(c.value, c.precision, c.flags, c.sep), c.want);
    }
}

TEST(NumFormat, Mixed) {
    units::MixedText m = units::mixed(0.5, 4, 0);
    EXPECT_EQ(m.plain, "1/2");
    EXPECT_EQ(m.mtext, "\\S1/2;");
    EXPECT_EQ(m.whole, 0);
    EXPECT_FALSE(m.zero);

    m = units::mixed(3.75, 2, 1);
    EXPECT_EQ(m.plain, "3 3/4");
    EXPECT_EQ(m.mtext, "3\\S3#4;");

    m = units::mixed(3.75, 2, 2);
    EXPECT_EQ(m.plain, "3 3/4");
    EXPECT_EQ(m.mtext, "3 3/4");

    m = units::mixed(2.0, 4, 0);
    EXPECT_EQ(m.plain, "2");
    EXPECT_FALSE(m.zero);

    m = units::mixed(0.0, 4, 0);
    EXPECT_EQ(m.plain, "0");
    EXPECT_TRUE(m.zero);

    // A value below half the smallest step rounds to nothing; a huge one stays bounded.
    EXPECT_TRUE(units::mixed(0.01, 2, 0).zero);
    EXPECT_EQ(units::mixed(1e300, 8, 0).whole, 9'000'000'000'000'000 / 256);
    EXPECT_TRUE(units::mixed(std::numeric_limits<double>::quiet_NaN(), 4, 0).zero);
}

TEST(NumFormat, FeetInchesTable) {
    // Rows: zero suppression z; columns: 5'3", 5'0", 0'3", 0'0".
    const char* want[4][4] = {
        {"5'-3\"", "5'", "3\"", "0\""},
        {"5'-3\"", "5'-0\"", "0'-3\"", "0'-0\""},
        {"5'-3\"", "5'", "0'-3\"", "0'"},
        {"5'-3\"", "5'-0\"", "3\"", "0\""},
    };
    const struct {
        std::int64_t feet;
        const char* inches;
        bool zero;
    } cols[4] = {{5, "3", false}, {5, "0", true}, {0, "3", false}, {0, "0", true}};
    for (std::uint8_t z = 0; z < 4; ++z) {
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "z " << int(z) << " column " << c);
            const units::Texts t = units::feet_inches(false, cols[c].feet, cols[c].inches, cols[c].inches, cols[c].zero, z);
            EXPECT_EQ(t.plain, want[z][c]);
        }
    }
    const units::Texts neg = units::feet_inches(true, 1, "2 1/2", "2\\S1/2;", false, 0);
    EXPECT_EQ(neg.plain, "-1'-2 1/2\"");
    EXPECT_EQ(neg.mtext, "-1'-2\\S1/2;\"");
}

TEST(NumFormat, FormatLinear) {
    struct Case {
        const char* name;
        double value;
        br::NumFormat format;
        const char* plain;
        const char* mtext;
    };
    br::NumFormat rounded = num_format(2, 2);
    rounded.round = 0.25;
    br::NumFormat negative_step = rounded;
    negative_step.round = -0.25;
    br::NumFormat comma = num_format(2, 3, 8);
    comma.decimal_separator = ",";
    const Case cases[] = {
        {"architectural", 63.5, num_format(4, 4), "5'-3 1/2\"", "5'-3\\S1/2;\""},
        {"architectural twelve inches carry, z 0", 11.999, num_format(4, 4, 0), "1'", "1'"},
        {"architectural twelve inches carry, z 1", 11.999, num_format(4, 4, 1), "1'-0\"", "1'-0\""},
        {"architectural zero", 0.0, num_format(4, 4), "0\"", "0\""},
        {"engineering negative", -14.5, num_format(3, 1), "-1'-2.5\"", "-1'-2.5\""},
        {"engineering whole feet", 24.0, num_format(3, 2), "2'", "2'"},
        {"scientific zero", 0.0, num_format(1, 4), "0.0000E+00", "0.0000E+00"},
        {"scientific mantissa carry", 99.999, num_format(1, 2), "1.00E+02", "1.00E+02"},
        {"scientific small", 0.00125, num_format(1, 2), "1.25E-03", "1.25E-03"},
        {"scientific no leading suppression", 5.0, num_format(1, 2, 12), "5E+00", "5E+00"},
        {"fractional", 2.375, num_format(5, 3), "2 3/8", "2\\S3/8;"},
        {"fractional negative", -0.5, num_format(5, 2), "-1/2", "-\\S1/2;"},
        {"fractional negative to zero", -0.01, num_format(5, 2), "0", "0"},
        {"decimal", 12.5, num_format(2, 4), "12.5000", "12.5000"},
        {"unknown unit is decimal", 12.5, num_format(9, 1), "12.5", "12.5"},
        {"rounding step", 1.13, rounded, "1.25", "1.25"},
        {"negative rounding step ignored", 1.13, negative_step, "1.13", "1.13"},
        {"separator and trailing zeros", 2.5, comma, "2,5", "2,5"},
        {"not finite", std::numeric_limits<double>::infinity(), num_format(2, 1), "0.0", "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const units::Texts t = units::format_linear(c.value, c.format);
        EXPECT_EQ(t.plain, c.plain);
        EXPECT_EQ(t.mtext, c.mtext);
    }
}

TEST(NumFormat, FromStyle) {
    brivok_doc::tables::DimStyle st;
    st.linearUnit = 4;
    st.decimals = 4;
    st.zeroSuppression = 3;
    st.fractionFormat = 1;
    st.round = 0.5;
    st.decimalSeparator = ",";
    const br::NumFormat f = br::NumFormat::from_style(st);
    EXPECT_EQ(f.unit, 4);
    EXPECT_EQ(f.decimals, 4);
    EXPECT_EQ(f.zero_suppression, 3);
    EXPECT_EQ(f.fraction_format, 1);
    EXPECT_EQ(f.round, 0.5);
    EXPECT_EQ(f.decimal_separator, ",");
}

TEST(NumFormat, FormatAngle) {
    struct Case {
        const char* name;
        double radians;
        std::uint8_t unit;
        std::uint8_t precision;
        std::uint8_t flags;
        const char* want;
    };
    const double pi = 3.141592653589793;
    const Case cases[] = {
        {"dms degrees", 1.0, 1, 0, 0, "57°"},
        {"dms minutes", 1.0, 1, 2, 0, "57°18'"},
        {"dms seconds", 1.0, 1, 4, 0, "57°17'45\""},
        {"dms negative", -1.0, 1, 0, 0, "0°"},
        {"decimal degrees", pi / 2, 0, 2, 0, "90.00°"},
        {"decimal degrees trailing", pi / 2, 0, 2, 8, "90°"},
        {"decimal degrees negative", -pi / 4, 0, 0, 0, "-45°"},
        {"full turn not normalised", 2 * pi, 0, 0, 0, "360°"},
        {"grads", pi / 2, 2, 1, 0, "100.0g"},
        {"radians", 0.5, 3, 2, 4, ".50r"},
        {"surveyor shows decimal degrees", pi / 4, 4, 0, 0, "45°"},
        {"not finite", std::numeric_limits<double>::quiet_NaN(), 0, 1, 0, "0.0°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(units::format_angle(c.radians, c.unit, c.precision, c.flags), c.want);
    }
}
