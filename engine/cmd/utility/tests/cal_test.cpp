// CAL and the calculator's pick command: both faces.
#include <gtest/gtest.h>

#include "engine/cmd/utility/tests/utility_support.hpp"

namespace brivok_engine::test {
namespace {

// Runs cal through its JSON face, where an answer holds `value` for a number or `point` for a
// point, next to the message text.
TEST(Cal, JsonExpressions) {
    Session s = utility_session();
    EXPECT_EQ(*run(s, "cal", R"({"expr":"(3+4)*2^2"})"), (Json{{"message", "28"}, {"value", 28.0}}));
    // The power binds tighter than the leading minus: -(2^2) is -4, where (-2)^2 would give 4.
    EXPECT_EQ((*run(s, "cal", R"({"expr":"-2^2"})"))["value"], -4.0);
    EXPECT_EQ((*run(s, "cal", R"j({"expr":"dist([0,0],[3,4])"})j"))["value"], 5.0);
    EXPECT_EQ(*run(s, "cal", R"({"expr":"p*2","vars":{"p":[1,2]}})"), (Json{{"message", "2,4"}, {"point", {2.0, 4.0}}}));
    EXPECT_EQ((*run(s, "cal", R"({"expr":"x","vars":{"x":3}})"))["value"], 3.0);

    struct Case {
        std::string_view params;
        std::string_view want;
    };
    // An `expr` that is not a string counts as absent, and so do null parameters. There is no
    // implied multiplication, so `2pi` reads the 2 and then stops at `pi`. A `vars` that is a list
    // defines no names, which leaves `x` unknown.
    const Case cases[] = {
        {"{}", "`expr` is required"},
        {"null", "`expr` is required"},
        {R"({"expr":12})", "`expr` is required"},
        {R"({"units":false})", "`expr` is required"},
        {R"({"expr":"1/0"})", "division by zero"},
        {R"({"expr":"2pi"})", "unexpected `pi`"},
        {R"({"expr":"x","vars":[1]})", "unknown name `x`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(fails(s, "cal", c.params), "invalid parameters for `cal`: " + std::string(c.want));
    }
    // A null conversion or pick leaves the expression to be evaluated.
    EXPECT_EQ((*run(s, "cal", R"({"expr":"1+1","convert":null,"pick":null})"))["value"], 2.0);
    EXPECT_EQ((*run(s, "cal", R"({"expr":"1+1","units":false})"))["value"], 2.0);
    // Nothing is recorded for undo, and no drawing is needed.
    EXPECT_EQ((*s.state())->undo_depth(), 0u);
    // The session without a drawing needs the command table set by hand before cal can be run in
    // it.
    Session bare = Session::empty();
    bare.use_commands(&utility_table());
    EXPECT_EQ((*run(bare, "cal", R"({"expr":"2"})"))["value"], 2.0);
}

TEST(Cal, JsonConvertAndUnits) {
    Session s = utility_session();
    EXPECT_EQ(*run(s, "cal", R"({"convert":{"from":"in","to":"mm","value":1}})"),
              (Json{{"message", "1 in = 25.4 mm"}, {"value", 25.4}}));
    // The value may itself be an expression using `vars`: 2*12 gives 24, and the message shows
    // this evaluated figure, not the text `2*x`.
    EXPECT_EQ(*run(s, "cal", R"({"convert":{"from":"in","to":"ft","value":"2*x"},"vars":{"x":12}})"),
              (Json{{"message", "24 in = 2 ft"}, {"value", 2.0}}));
    // The comparison is exact, so it also pins the rounding of the answer: pi is
    // 3.14159265358979..., and 13 decimals of it make 3.1415926535898.
    EXPECT_EQ((*run(s, "cal", R"({"convert":{"type":"angle","from":"deg","to":"rad","value":180}})"))["value"],
              3.1415926535898);

    struct Case {
        std::string_view params;
        std::string_view want;
    };
    // A missing value and a value of the wrong type get different texts, whereas a unit of the
    // wrong type, such as 5, is reported as missing. Errors inside the value's expression come
    // through with the calculator's own wording. Metres to square metres fails because a length
    // can't become an area.
    const Case cases[] = {
        {R"({"convert":{"from":"in","to":"mm"}})", "`convert.value` is required"},
        {R"({"convert":"in"})", "`convert.value` is required"},
        {R"({"convert":{"value":true,"from":"in","to":"mm"}})", "`convert.value` must be a number or an expression"},
        {R"({"convert":{"value":"[1,2]","from":"in","to":"mm"}})", "the result is a point, not a number"},
        {R"({"convert":{"value":"1+","from":"in","to":"mm"}})", "expected a number"},
        {R"({"convert":{"value":1,"to":"mm"}})", "`convert.from` is required"},
        {R"({"convert":{"value":1,"from":"in","to":5}})", "`convert.to` is required"},
        {R"({"convert":{"value":1,"from":"m","to":"m2"}})", "can't convert `m` to `m2`"},
        {R"({"convert":{"type":"mass","value":1,"from":"m","to":"m"}})",
         "unit type must be length, area, volume or angle, got `mass`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(fails(s, "cal", c.params), "invalid parameters for `cal`: " + std::string(c.want));
    }

    // The unit lists win over everything else.
    auto units = run(s, "cal", R"({"units":true,"expr":"1+"})");
    // Success here shows that `expr` was not evaluated, since `1+` alone is refused with "expected
    // a number". The assertion also has to stand before the dereference below.
    ASSERT_TRUE(units);
    EXPECT_EQ((*units)["units"]["area"][2], (Json{{"id", "m2"}, {"symbol", "m\xC2\xB2"}}));
}

// Gives picks their points as JSON, both through cal's `pick` key and through quickcalc.pick with
// `mode`. The mode may be an abbreviation in either case, and quickcalc.pick without a mode
// returns the point.
TEST(Cal, JsonPicks) {
    Session s = utility_session();
    EXPECT_EQ(*run(s, "cal", R"({"pick":"D","points":[[0,0],[3,4]]})"), (Json{{"message", "5"}, {"value", 5.0}}));
    EXPECT_EQ(*run(s, "cal", R"({"pick":"coordinates","points":[{"x":1,"y":2}]})"),
              (Json{{"message", "1,2"}, {"point", {1.0, 2.0}}}));
    EXPECT_EQ(*run(s, "quickcalc.pick", R"({"points":[[1,2]]})"), (Json{{"message", "1,2"}, {"point", {1.0, 2.0}}}));
    // The direction from the first point to the second is measured over the full turn, so straight
    // down is 270. It is not folded to at most 180 as angle.measure does.
    EXPECT_EQ((*run(s, "quickcalc.pick", R"({"mode":"angle","points":[[0,0],[0,-1]]})"))["value"], 270.0);

    struct Case {
        std::string_view id;
        std::string_view params;
        std::string_view want;
    };
    // The intersection case uses the lines y=0 and y=1, which never meet. A bad mode is reported
    // even when the list of points is empty.
    const Case cases[] = {
        {"cal", R"({"pick":"bogus"})", "`pick` must be point, distance, angle or intersection"},
        {"cal", R"({"pick":3,"points":[]})", "`pick` must be point, distance, angle or intersection"},
        {"cal", R"({"pick":"angle","points":[[0,0]]})", "2 point(s) are needed"},
        {"cal", R"({"pick":"i","points":[[0,0],[1,0],[0,1],[1,1]]})", "the lines are parallel"},
        {"cal", R"({"pick":"d","points":[[0,0],"x"]})", "`points` must be a list of [x, y] points"},
        {"quickcalc.pick", R"({"mode":"distance"})", "`points` must be a list of [x, y] points"},
        {"quickcalc.pick", R"({"mode":"volume","points":[]})", "`pick` must be point, distance, angle or intersection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        // The expected prefix names `cal` for both ids, so a refusal from quickcalc.pick also
        // speaks of `cal`.
        EXPECT_EQ(fails(s, c.id, c.params), "invalid parameters for `cal`: " + std::string(c.want));
    }
}

TEST(Cal, Typed) {
    Session s = utility_session();
    ASSERT_TRUE(s.start("cal"));
    EXPECT_EQ(s.prompt_text(), ">> Expression");
    // Ends the command that was started only to read its prompt, so that the typed runs below
    // begin at the command line.
    s.cancel();
    // Each line is one input, and the spaces within the expression do not end it.
    EXPECT_EQ(typed(s, "cal\n(3+4) * 2^2\n"), (std::vector<std::string>{"28"}));
    EXPECT_EQ(typed(s, "qc\n[1,2]*2\n"), (std::vector<std::string>{"2,4"}));
    // A typed failure is printed as a line with the command's name in front, in place of the
    // "invalid parameters" error of the JSON face.
    EXPECT_EQ(typed(s, "cal\n2+\n"), (std::vector<std::string>{"CAL: expected a number"}));
    // A blank expression ends the command without any output, neither a result nor an error.
    EXPECT_EQ(typed(s, "cal\n   \n"), std::vector<std::string>{});
    EXPECT_EQ(s.prompt_text(), "Command:");
    EXPECT_EQ((*s.state())->undo_depth(), 0u);
}

TEST(Cal, TransparentInsideAnotherCommand) {
    Session s = utility_session();
    ASSERT_TRUE(s.start("dist"));
    ASSERT_TRUE(s.cmdline("0,0"));
    // Drops what DIST has printed so far, so that the check after the expression sees only the
    // calculator's line.
    s.take_output();
    ASSERT_TRUE(s.cmdline("'cal"));
    EXPECT_EQ(s.prompt_text(), ">>>> Expression");  // the suspended command's ">>", then CAL's own
    ASSERT_TRUE(s.cmdline("1+2"));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"3"});
    // DIST carries on where it stood: the result is not handed to it.
    EXPECT_EQ(s.prompt_text(), "Specify second point [Multiple points]");
}

TEST(CalcPick, Typed) {
    Session s = utility_session();
    ASSERT_TRUE(s.start("quickcalc.pick"));
    EXPECT_EQ(s.prompt_text(), "Get from the drawing or [Point/Distance/Angle/Intersection]");
    s.cancel();

    EXPECT_EQ(typed(s, "quickcalc.pick\n1,2\n"), (std::vector<std::string>{"Calc: 1,2"}));
    EXPECT_EQ(typed(s, "quickcalc.pick\nD\n0,0\n3,4\n"), (std::vector<std::string>{"Calc: 5"}));
    EXPECT_EQ(typed(s, "quickcalc.pick\ni\n0,0\n1,0\n0,1\n1,1\n"),
              (std::vector<std::string>{"Calc: the lines are parallel"}));

    // Prompts follow the points; a keyword after the first point is ignored; Enter ends quietly.
    ASSERT_TRUE(s.start("quickcalc.pick"));
    ASSERT_TRUE(s.cmdline("Intersection"));
    EXPECT_EQ(s.prompt_text(), "Specify first point of first line");
    ASSERT_TRUE(s.cmdline("0,0"));
    EXPECT_EQ(s.prompt_text(), "Specify second point of first line");
    // The first point of a line is the base for picking its second. The next line starts afresh,
    // so its first prompt has no base.
    EXPECT_EQ(s.active_prompt().base, (Vec2{0, 0}));
    ASSERT_TRUE(s.cmdline("2,0"));
    EXPECT_EQ(s.prompt_text(), "Specify first point of second line");
    EXPECT_FALSE(s.active_prompt().base);
    s.cancel();

    // A keyword's beginning selects it, also one spelt as an object snap override: "int" and
    // "inter" picked the next point by intersection snap in place of choosing the mode.
    for (const char* word : {"int", "inter", "Intersec"}) {
        SCOPED_TRACE(word);
        // The lines are treated as endless: y=0 and x=1 cross at 1,0 although the second pair of
        // points only spans y from 5 to 6.
        EXPECT_EQ(typed(s, std::string("quickcalc.pick\n") + word + "\n0,0\n2,0\n1,5\n1,6\n"),
                  (std::vector<std::string>{"Calc: 1,0"}));
    }
    // Had the late keyword switched the mode, the answer would be the distance 1 instead of the
    // angle 270.
    EXPECT_EQ(typed(s, "quickcalc.pick\nangle\n0,0\ndistance\n0,-1\n"), (std::vector<std::string>{"Calc: 270"}));
    EXPECT_EQ(typed(s, "quickcalc.pick\nd\n0,0\n\n"), std::vector<std::string>{});
    EXPECT_EQ(s.prompt_text(), "Command:");
}

// Unlike cal, which runs in an empty session, the pick command is refused there although its
// parameters are valid. The error says that the command is unavailable and does not blame the
// parameters.
TEST(CalcPick, NeedsADrawing) {
    Session s = Session::empty();
    s.use_commands(&utility_table());
    EXPECT_EQ(fails(s, "quickcalc.pick", R"({"points":[[1,2]]})"), "command `quickcalc.pick` is not available right now: no drawing open");
}

}  // namespace
}  // namespace brivok_engine::test
