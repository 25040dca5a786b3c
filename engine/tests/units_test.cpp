#include "engine/units.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

using namespace brivok_engine;
namespace units = brivok_engine::units;

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
}

TEST(Units, ParseDistance) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"12", 12},          {" -0.5 ", -0.5},    {"+3", 3},           {".25", 0.25},
        {"1e3", 1000},       {"3/4", 0.75},       {"1 3/4", 1.75},     {"-1 1/2", -1.5},
        {"5'", 60},          {"5'6\"", 66},       {"5'-6\"", 66},      {"5' 6 1/2\"", 66.5},
        {"6\"", 6},          {"-2'3\"", -27},     {"0'0.5\"", 0.5},
        // The dash between whole and fraction, as typed where a blank ends the entry.
        {"1'6-1/2\"", 18.5}, {"1'-6-1/2\"", 18.5}, {"6-1/2\"", 6.5},  {"1-1/2", 1.5},
        {"-1-1/2", -1.5},    {"1e-3/2", 0.0005},  {"1 -1/2", std::nullopt}, {"1-1-1/2", std::nullopt},
        {"", std::nullopt},  {"abc", std::nullopt}, {"5'6", std::nullopt}, {"1/0", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt}, {"1,2", std::nullopt},
        {"--1", std::nullopt}, {"1 2", std::nullopt}, {"'", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = units::parse_distance(c.text);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.expected);
        }
    }
}

TEST(Units, BeyondRange) {
    const std::string digits(400, '9');
    for (const char* text : {"1e999", "-1e999", "+4e400", " 1.5E309 ", "0.001e312", digits.c_str()}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(units::beyond_range(text));
    }
    // Numbers that hold, values too small to hold (they read as 0) and non-numbers are not.
    for (const char* text : {"1e308", "12", "1e-999", "0.0000e999", "000.0001e-400", "inf", "nan", "1e999x", "1,2",
                             "--1e999", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(units::beyond_range(text));
    }
}

TEST(Units, ParseUnits) {
    struct Case {
        const char* text;
        int aunits;
        std::optional<double> degrees;
    };
    const Case cases[] = {
        {"45", 0, 45},          {" 90 ", 1, 90},        {"100", 2, 90},        {"50g", 0, 45},
        {"45d30'", 0, 45.5},    {"45d30'36\"", 0, 45.51}, {"10d", 0, 10},      {"N45dE", 0, 45},
        {"n45dw", 0, 135},      {"s45de", 0, 315},      {"s45dw", 0, 225},     {"n0de", 0, 90},
        {"n30d30'e", 4, 59.5},  {"-30", 0, -30},        {"", 0, std::nullopt}, {"abc", 0, std::nullopt},
        {"45x", 0, std::nullopt}, {"g", 0, std::nullopt}, {"1e400", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = units::parse_units(c.text, c.aunits);
        ASSERT_EQ(v.has_value(), c.degrees.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.degrees * kDeg, 1e-12);
        }
    }
    // Radians, by suffix or by notation.
    EXPECT_NEAR(*units::parse_units("1.5r", 0), 1.5, 1e-15);
    EXPECT_NEAR(*units::parse_units("1.5", 3), 1.5, 1e-15);
}

TEST(Units, Direction) {
    AngleSettings a{.aunits = 0, .angbase = 90 * kDeg, .clockwise = true};
    EXPECT_NEAR(*a.direction("30"), 60 * kDeg, 1e-12);
    EXPECT_NEAR(*a.direction("<<30"), 30 * kDeg, 1e-12);
    EXPECT_NEAR(*a.direction("<<<30"), 30 * kDeg, 1e-12);
    EXPECT_FALSE(a.direction("east"));
    // Bearings are directions of their own: base and sense do not turn them.
    EXPECT_NEAR(*a.direction("N30dE"), 60 * kDeg, 1e-12);
    EXPECT_NEAR(*a.direction(" s10dw "), 260 * kDeg, 1e-12);
    EXPECT_NEAR(*AngleSettings{}.direction("30"), 30 * kDeg, 1e-12);
}

TEST(Units, ShownDirectionReadsBack) {
    // What a prompt shows as a default direction must read back as that direction.
    const AngleSettings settings[] = {
        {}, {.aunits = 0, .angbase = 90 * kDeg, .clockwise = true}, {.aunits = 1, .angbase = 30 * kDeg},
        {.aunits = 4, .angbase = 90 * kDeg, .clockwise = true}, {.aunits = 4, .angbase = 0, .clockwise = false},
    };
    for (const AngleSettings& a : settings) {
        for (double deg : {0.0, 45.0, 135.0, 200.0, 315.0}) {
            const std::string shown = a.shown_direction(deg * kDeg, 4);
            SCOPED_TRACE(shown);
            auto back = a.direction(shown);
            ASSERT_TRUE(back);
            EXPECT_NEAR(std::remainder(*back - deg * kDeg, 2 * std::numbers::pi), 0, 1e-9);
        }
    }
    // South-east in a surveyor's drawing is shown as the bearing it is.
    EXPECT_EQ((AngleSettings{.aunits = 4, .angbase = 90 * kDeg, .clockwise = true}.shown_direction(-45 * kDeg, 0)),
              "S 45d E");
}

TEST(Units, FormatAngle) {
    struct Case {
        double degrees;
        int aunits;
        int prec;
        const char* expected;
    };
    const Case cases[] = {
        {45, 0, 2, "45.00"},
        {-90, 0, 0, "270"},
        {405, 0, 1, "45.0"},
        // The precision picks the last part shown: degrees, minutes, seconds, decimals of seconds.
        {45.51, 1, 0, "46d"},
        {45.51, 1, 1, "45d31'"},
        {45.49, 1, 2, "45d29'"},
        {45.51, 1, 3, "45d30'36\""},
        {45.51, 1, 4, "45d30'36\""},
        {45.51, 1, 6, "45d30'36.00\""},
        {29.9999999, 1, 4, "30d0'0\""},  // seconds that round up carry into minutes and degrees
        {29.995, 1, 2, "30d0'"},
        {45, 2, 2, "50.00g"},
        {90, 3, 4, "1.5708r"},
        {45, 4, 2, "N 45.00d E"},
        {135, 4, 0, "N 45d W"},
        {225, 4, 1, "S 45.0d W"},
        {300, 4, 0, "S 30d E"},
        {90, 4, 0, "N 0d E"},
        // The quadrant is that of the angle as shown, so that the text reads back as shown.
        {90.00004, 4, 0, "N 0d E"},
        {89.99996, 4, 4, "N 0.0000d E"},
        {180.0001, 4, 2, "N 90.00d W"},
        {270.00001, 4, 3, "S 0.000d W"},
        {359.9999, 4, 0, "N 90d E"},
        {359.99999999, 4, 6, "N 90.000000d E"},
        {300.00004, 4, 0, "S 30d E"},
        {12.3456, 0, 12, "12.34560000"},  // precision clamped to 8
        {-0.0, 0, 0, "0"},                // a clockwise default of 0
        {-0.0, 2, 1, "0.0g"},
        // Just short of a full turn rounds to the same direction as 0, never to a full turn.
        {359.9999, 0, 0, "0"},
        {359.99996, 0, 4, "0.0000"},
        {359.9999, 0, 4, "359.9999"},
        {359.99999, 1, 4, "0d0'0\""},
        {359.6, 1, 0, "0d"},
        {359.9999, 2, 0, "0g"},
        {-1e-9, 3, 4, "0.0000r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(units::format_angle(c.degrees * kDeg, c.aunits, c.prec), c.expected);
    }
    EXPECT_EQ(units::format_angle(NAN, 0, 2), "0.00");
}

TEST(Units, FormatDistance) {
    struct Case {
        double value;
        int lunits;
        int prec;
        const char* expected;
    };
    const Case cases[] = {
        {15, 1, 2, "1.50E+01"},
        {15.5, 2, 3, "15.500"},
        {-15.5, 2, 1, "-15.5"},
        {15.5, 3, 2, "1'-3.50\""},
        {-15.5, 3, 0, "-1'-4\""},
        {23.999, 3, 2, "2'-0.00\""},      // inches that round to 12 carry into the feet
        {18.5, 4, 4, "1'-6 1/2\""},
        {18, 4, 4, "1'-6\""},
        {18.3, 4, 3, "1'-6 1/4\""},       // rounded to eighths: 6.3 -> 6 2/8 -> 6 1/4
        {15.5, 5, 2, "15 1/2"},
        {-0.75, 5, 2, "-0 3/4"},
        {2.9999, 5, 2, "3"},
        {1.0 / 3.0, 2, 20, "0.33333333"},
        // What rounds to zero has no sign.
        {-1e-9, 2, 4, "0.0000"},
        {-0.0, 1, 2, "0.00E+00"},
        {-1e-9, 1, 2, "-1.00E-09"},
        {-1e-9, 3, 2, "0'-0.00\""},
        {-0.01, 4, 2, "0'-0\""},
        {-0.01, 5, 2, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(units::format_distance(c.value, c.lunits, c.prec), c.expected);
    }
    EXPECT_EQ(units::format_distance(INFINITY, 2, 4), "0");
}
