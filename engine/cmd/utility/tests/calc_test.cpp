// The calculator: expressions over numbers and points, functions, number texts, conversion and
// picks.
#include "engine/cmd/utility/calc/calc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "doc/json.hpp"

namespace brivok_engine::cmd::utility::calc {
namespace {

// Checks the calculator through its public calls: a text is evaluated to a number or a point, and
// the result's text or error message is compared with a literal. The tables go through `eval`,
// which folds both outcomes into one string, while checks that need the unrounded double call
// `eval_val` directly. Number texts, unit conversion and picks are tested on their own functions.
// The tests share no state, so their order does not matter.
Json vars(std::string_view text) { return brivok_doc::json::parse(text).value(); }

// The value's text, or "!" and the message.
std::string eval(std::string_view text, const Json& v = Json::object()) {
    auto r = eval_val(text, v);
    if (r) return r->text();
    std::string out = "!";
    out += r.error();
    return out;
}

// Powers bind tighter than a leading minus and group to the right: -2^2 is -(2^2) = -4, and 2^3^2
// is 2^9 = 512. Minus and division group to the left, so 12/3/2 is 2.
TEST(Calc, Expressions) {
    struct Case {
        std::string_view expr;
        std::string_view want;
    };
    // Between points, `*` is the dot product (3*1 + 4*2 = 11) and `&` the scalar cross product
    // (1*1 - 0*0 = 1). `[2<90]` is polar in degrees; its x keeps the tiny remainder of the cosine
    // instead of becoming 0. A third coordinate is read and dropped. With three points `ang` takes
    // the first as the vertex and turns counterclockwise from the second to the third, so swapping
    // the arms turns 90 into 270.
    const Case cases[] = {
        {"(3+4)*2^2", "28"},
        {"2^3^2", "512"},
        {"-2^2", "-4"},
        {"2*-3", "-6"},
        {"2^-1", "0.5"},
        {"+-+3", "-3"},
        {"10-2-3", "5"},
        {"12/3/2", "2"},
        {" \t1 +\n2 ", "3"},
        {"[3,4]*[1,2]", "11"},
        {"[1,0]&[0,1]", "1"},
        {"[2,4]/2", "1,2"},
        {"2*[1,1]", "2,2"},
        {"-[1,-2]", "-1,2"},
        {"[1,2]-[1,1]", "0,1"},
        {"[2<90]", "1.2246467991473532e-16,2"},
        {"[1,2,3]", "1,2"},
        {"PI", "3.1415926536"},
        {"Pi", "3.1415926536"},
        {"1e3", "1000"},
        {".5", "0.5"},
        {"5.", "5"},
        {"0*1e-400", "0"},
        {"sin (30)", "0.5"},
        {"max(1,2,3,4,5,6,7,8)", "8"},
        {"ang([0,0],[1,0],[0,1])", "90"},
        {"ang([0,0],[0,1],[1,0])", "270"},
        {"ang([-1,-1])", "225"},
        {"ang([1,1],[1,0])", "270"},
        {"atan(1,-1)", "135"},
        {"atan(1)", "45"},
        {"ill([0,0],[2,0],[1,5],[1,6])", "1,0"},
        {"dist([0,0],[3,4])", "5"},
        {"abs([3,4])", "5"},
        {"abs(-2)", "2"},
        {"round(-2.5)", "-3"},
        {"trunc(-2.7)", "-2"},
        {"vec([1,1],[4,5])", "3,4"},
        {"vec1([1,1],[4,5])", "0.6,0.8"},
        {"plt([0,0],[10,0],0.25)", "2.5,0"},
        {"pld([0,0],[0,10],3)", "0,3"},
        {"sqr(3)+sqrt(16)+exp10(2)+log(1000)+ln(e)+exp(0)+pow(2,10)", "1142"},
        {"r2d(pi)+d2r(180)", "183.1415926536"},
        {"min(3,1,2)", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(eval(c.expr), c.want);
    }
    // The cosine of 90 degrees is not exactly zero in doubles, so the rotated point is compared
    // within a tolerance.
    auto rot = eval_val("rot([1,0],[0,0],90)", Json::object());
    ASSERT_TRUE(rot);
    EXPECT_NEAR(rot->point().x, 0.0, 1e-15);
    EXPECT_NEAR(rot->point().y, 1.0, 1e-15);
    // Rounding belongs to the text, not to the value: the same sine reads "0.5" in the table above
    // but keeps its last-bit error here.
    EXPECT_EQ(eval_val("sin(30)", Json::object())->number(), 0.49999999999999994);
}

TEST(Calc, Failures) {
    struct Case {
        std::string_view expr;
        std::string_view want;
    };
    // A name before `(` is looked up among the functions and a bare one among the names, so both
    // `pi()` and `sin` fail. Values side by side are not multiplied: `2pi` leaves `pi` over. The
    // literals around the dash bytes are split because a hex escape would otherwise swallow the
    // digit that follows. An overflow fails even where a factor of zero comes first, as in
    // `0*pow(10,400)`.
    const Case cases[] = {
        {"", "expected a number"},
        {"3+", "expected a number"},
        {")", "expected a number"},
        {"2*\xC3\xA9", "expected a number"},
        {"1e", "unexpected `e`"},
        {"1e+", "unexpected `e+`"},
        {"2 3", "unexpected `3`"},
        {"2pi", "unexpected `pi`"},
        {"1.2.3", "bad number `1.2.3`"},
        {".", "bad number `.`"},
        {"(1", "missing )"},
        {"[1,2", "missing ]"},
        {"[1 2]", "missing ,"},
        {"max(1 2)", "missing ,"},
        {"max(1,", "expected a number"},
        {"pi()", "unknown function `pi`"},
        {"foo(1)", "unknown function `foo`"},
        {"sin", "unknown name `sin`"},
        {"q", "unknown name `q`"},
        {"max(1,2,3,4,5,6,7,8,9)", "too many arguments to `max`"},
        {"min()", "`min` takes 1\xE2\x80\x93" "8 argument(s)"},
        {"sin(1,2)", "`sin` takes 1 argument(s)"},
        {"ATAN(1,2,3)", "`atan` takes 1\xE2\x80\x93" "2 argument(s)"},
        {"sin([1,2])", "sin needs a number, not a point"},
        {"dist(1,2)", "dist needs a point, not a number"},
        {"max(1,[1,2])", "max needs a number, not a point"},
        {"[1,2]+3", "can't add or subtract a number and a point"},
        {"3-[1,2]", "can't add or subtract a number and a point"},
        {"[1,[2,3]]", "a point coordinate needs a number, not a point"},
        {"[1<[2,3]]", "a polar angle needs a number, not a point"},
        {"2/[1,1]", "/ needs a number, not a point"},
        {"[1,1]/0", "division by zero"},
        {"1/0", "division by zero"},
        {"1/[1,0]", "/ needs a number, not a point"},
        {"2&[1,1]", "& needs a point, not a number"},
        {"2&", "& needs a point, not a number"},  // the left operand is checked first
        {"[1,1]&2", "& needs a point, not a number"},
        {"2^[1,1]", "^ needs a number, not a point"},
        {"[1,1]^2", "^ needs a number, not a point"},
        {"vec1([1,1],[1,1])", "vec1 of two equal points"},
        {"pld([1,1],[1,1],[0,0])", "pld of two equal points"},
        {"ill([0,0],[1,0],[0,1],[1,1])", "the lines are parallel"},
        {"ill([0,0],[0,0],[0,1],[1,1])", "the lines are parallel"},
        {"pow(10,400)", "result is not a finite number"},
        {"0*pow(10,400)", "result is not a finite number"},
        {"1e400", "result is not a finite number"},
        {"sqrt(-1)", "result is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        std::string want = "!";
        want += c.want;
        EXPECT_EQ(eval(c.expr), want);
    }
}

TEST(Calc, Variables) {
    // A constant wins over a variable of the same name, so the 5 is never seen.
    EXPECT_EQ(eval("e", vars(R"({"e":5})")), "2.7182818285");
    // Names match without regard to case: `x` finds `X`, and 2*3 is 6.
    EXPECT_EQ(eval("x*3", vars(R"({"X":2})")), "6");
    // An array of numbers is read as a point from its first two entries, so the 3 plays no part.
    EXPECT_EQ(eval("p*2", vars(R"({"p":[1,2,3]})")), "2,4");
    // The exact lower-case name wins over another spelling.
    EXPECT_EQ(eval("Ab", vars(R"({"AB":1,"ab":2})")), "2");
    // A variable of an unusable shape counts as unknown, with no message of its own: here a single
    // coordinate, below a string and an array holding a string.
    EXPECT_EQ(eval("p", vars(R"({"p":[1]})")), "!unknown name `p`");
    EXPECT_EQ(eval("s", vars(R"({"s":"3"})")), "!unknown name `s`");
    EXPECT_EQ(eval("q", vars(R"({"q":[1,"2"]})")), "!unknown name `q`");
    // Variables given as null act like an empty set and do not break the lookup.
    EXPECT_EQ(eval("x", Json(nullptr)), "!unknown name `x`");
}

// Nesting is bounded, and so are runs of signs and powers: none of these can exhaust the stack.
TEST(Calc, NestingAndSize) {
    auto nested = [](int n) { return std::string(n, '(') + "1" + std::string(n, ')'); };
    // The boundary lies between these two: 199 parentheses pass and 200 are refused.
    EXPECT_EQ(eval(nested(199)), "1");
    EXPECT_EQ(eval(nested(200)), "!expression too deeply nested");
    // The depth error comes first, although the closing brackets are absent too.
    EXPECT_EQ(eval(std::string(200, '[') + "1"), "!expression too deeply nested");

    // An odd number of minus signs leaves -1. Such a run does not use up the nesting depth, or it
    // would fail far earlier.
    std::string signs(9'999, '-');
    EXPECT_EQ(eval(signs + "1"), "-1");
    EXPECT_EQ(eval(std::string(5'000, '+') + "-" + std::string(4'000, '+') + "2"), "-2");

    // Powers group to the right, so each further one adds depth: 150 pass. The 2,000 added next
    // bring the text to 6,301 characters, still short enough that depth and not length is what
    // refuses it.
    std::string powers = "1";
    for (int i = 0; i < 150; ++i) powers += "^1";
    EXPECT_EQ(eval(powers), "1");
    for (int i = 0; i < 2'000; ++i) powers += "^-1";
    EXPECT_EQ(eval(powers), "!expression too deeply nested");

    std::string calls;
    for (int i = 0; i < 1'500; ++i) calls += "abs(";
    EXPECT_EQ(eval(calls + "1" + std::string(1'500, ')')), "!expression too deeply nested");

    // A zero and 9,999 ones make exactly 10,000 characters, which the length limit lets through;
    // the number itself is far beyond the range of a double.
    std::string huge(10'000, '1');
    huge[0] = '0';
    EXPECT_EQ(eval(huge), "!result is not a finite number");
    // Blanks count towards the length: 10,002 characters are refused here, and 10,000 pass below.
    EXPECT_EQ(eval(std::string(10'001, ' ') + "1"), "!expression too long");
    EXPECT_EQ(eval(std::string(9'999, ' ') + "1"), "1");
}

TEST(Calc, NumberText) {
    struct Case {
        double x;
        std::string_view want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Ordinary values are rounded to ten decimals and lose trailing zeros. Very large and very
    // small ones switch to an exponent: 1e-6 is still written out, 5e-7 is not, and -4e-11 does
    // not vanish into 0. The long row ends in .875 because doubles of that size are 0.125 apart.
    // Negative zero loses its sign.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0 / 3.0, "0.3333333333"},
        {0.1 + 0.2, "0.3"},
        {0.49999999999999994, "0.5"},
        {1e15, "1e15"},
        {999999999999999.9, "999999999999999.875"},
        {0.0000025, "0.0000025"},
        {0.0000005, "5e-7"},
        {1.5e-7, "1.5e-7"},
        {-2.5e20, "-2.5e20"},
        {1.2246467991473532e-16, "1.2246467991473532e-16"},
        {-0.00000000004, "-4e-11"},
        {-1e-6, "-0.000001"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(num_text(c.x), c.want);
    }
}

TEST(Calc, Convert) {
    using std::nullopt;
    EXPECT_EQ(convert(nullopt, "in", "mm", 1), 25.4);
    EXPECT_EQ(convert(nullopt, "ft", "in", 1), 12.0);
    // The expected value is pi rounded to 13 decimals and the comparison is exact, so a result
    // with all the digits of pi would fail.
    EXPECT_EQ(convert(nullopt, "deg", "rad", 180), 3.1415926535898);
    // Unit ids are trimmed and matched in any case.
    EXPECT_EQ(convert(nullopt, " M ", "CM", 1), 100.0);
    EXPECT_EQ(convert(nullopt, "acre", "m2", 1), 4046.8564224);
    EXPECT_EQ(convert(nullopt, "\xC2\xB5m", "um", 3), 3.0);
    EXPECT_EQ(convert(nullopt, "gal (US)", "l", 1), 3.785411784);
    EXPECT_EQ(convert("Length", "m", "km", 1500), 1.5);
    EXPECT_EQ(convert(nullopt, "m", "m2", 1).error(), "can't convert `m` to `m2`");
    // A symbol, unlike an id, has to match in case: `µm` is accepted above, but not with a capital
    // M.
    EXPECT_EQ(convert(nullopt, "\xC2\xB5M", "m", 1).error(), "can't convert `\xC2\xB5M` to `m`");
    // A given type restricts the lookup: both units are lengths, so neither counts as an area.
    EXPECT_EQ(convert("area", "m", "km", 1).error(), "can't convert `m` to `km`");
    EXPECT_EQ(convert("mass", "kg", "g", 1).error(), "unit type must be length, area, volume or angle, got `mass`");
    // The type may differ in case, as "Length" does above, but it is not trimmed.
    EXPECT_EQ(convert(" length", "m", "km", 1).error(),
              "unit type must be length, area, volume or angle, got ` length`");
    // A mile is about 1.6e9 micrometres, so the product of about 1.6e309 overflows.
    EXPECT_EQ(convert(nullopt, "mi", "um", 1e300).error(), "result is not a finite number");

    const Json units = units_json();
    // The position of a unit in its list is part of what is checked, here and for the volume
    // below.
    EXPECT_EQ(units["length"][0], (Json{{"id", "um"}, {"symbol", "\xC2\xB5m"}}));
    EXPECT_EQ(units["angle"].size(), 4u);
    EXPECT_EQ(units["volume"][8]["symbol"], "gal (US)");
}

TEST(Calc, Picks) {
    EXPECT_EQ(parse_pick(" Coordinates "), Pick::Point);
    EXPECT_EQ(parse_pick("D"), Pick::Distance);
    EXPECT_EQ(parse_pick("intersection"), Pick::Intersection);
    // Single letters and full words are accepted, but not a shortened word.
    EXPECT_EQ(parse_pick("dist"), std::nullopt);

    const Vec2 o{0, 0};
    EXPECT_EQ(pick_value(Pick::Angle, std::vector<Vec2>{o, {0, -1}})->number(), 270.0);
    EXPECT_EQ(pick_value(Pick::Distance, std::vector<Vec2>{o, {3, 4}})->number(), 5.0);
    // The number of points has to match exactly; extra ones are refused, not ignored.
    EXPECT_EQ(pick_value(Pick::Distance, std::vector<Vec2>{o, o, o}).error(), "2 point(s) are needed");
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite coordinate gives the same error as a point that was not picked.
    EXPECT_EQ(pick_value(Pick::Intersection, std::vector<Vec2>{o, {1, 0}, {0, 1}, {inf, 1}}).error(),
              "4 point(s) are needed");
    EXPECT_EQ(pick_value(Pick::Intersection, std::vector<Vec2>{o, {1, 0}, {0, 1}, {1, 1}}).error(),
              "the lines are parallel");
    // Points too far apart for their distance to be a number: no result, as for an expression;
    // their direction is still one.
    const Vec2 west{-1e308, -1e308};
    // The difference in x is 2e308, above the largest double of about 1.8e308, so the distance
    // overflows.
    const Vec2 east{1e308, 1e308};
    EXPECT_EQ(pick_value(Pick::Distance, std::vector<Vec2>{west, east}).error(), "result is not a finite number");
    // The direction has to survive the same overflow: the offsets 2e308 and 1e308 have the ratio
    // 0.5, whose arctangent is 26.565 degrees. An infinite x offset would give 0 instead.
    EXPECT_DOUBLE_EQ(pick_value(Pick::Angle, std::vector<Vec2>{{-1e308, 0}, east})->number(), 26.56505117707799);
    EXPECT_DOUBLE_EQ(eval_val("ang([-1e308,0],[1e308,1e308])", Json::object())->number(), 26.56505117707799);
}

}  // namespace
}  // namespace brivok_engine::cmd::utility::calc
