// HELIX: the JSON face's defaults and limits, and the typed questions with their sub-questions.
#include <fmt/format.h>

#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;
using ent::Helix;

namespace {

// Builds the helix a test compares against as a whole. Fields not set here, the centre among them,
// keep their defaults, which is why the tests using it place the helix at 0,0. The start angle is
// in radians.
Helix expected(double base, double top, double height, double turns, double start = 0, bool ccw = true) {
    Helix h;
    h.baseRadius = base;
    h.topRadius = top;
    h.height = height;
    h.turns = turns;
    h.startAngle = start;
    h.ccw = ccw;
    // Expected even where the turns or the turn height were typed, so those answers must not
    // change the constraint.
    h.constrain = ent::helix::HelixConstrain::Height;
    return h;
}

}  // namespace

TEST(HelixJson, DefaultsAndLimits) {
    // With just a base radius, the top radius follows it (2 and 2), the height is 1 and the turns
    // 3. The second case sits on the limits: exactly 500 turns, a zero top radius and a negative
    // height are accepted. In the third, 90 degrees is stored as π/2.
    const std::pair<const char*, Helix> cases[] = {
        {R"({"center":[0,0],"baseRadius":2})", expected(2, 2, 1, 3)},
        {R"({"center":[0,0],"baseRadius":2,"turns":500,"topRadius":0,"height":-5,"ccw":false})",
         expected(2, 0, -5, 500, 0, false)},
        {R"({"center":[0,0],"baseRadius":1,"startAngle":90})", expected(1, 1, 1, 3, 1.5707963267948966)},
    };
    for (const auto& [params, want] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        ASSERT_TRUE(s.execute("helix", Json::parse(params)));
        ASSERT_EQ(in_model<Type::Helix>(s).size(), 1u);
        EXPECT_EQ(in_model<Type::Helix>(s)[0], want);
    }
    // Zero turns and anything over 500 fail. A zero base radius fails too, though a zero top
    // radius passed above.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"center":[0,0],"baseRadius":2,"turns":500.5})", "radii must be positive and turns in (0, 500]"},
        {R"({"center":[0,0],"baseRadius":2,"turns":0})", "radii must be positive and turns in (0, 500]"},
        {R"({"center":[0,0],"baseRadius":0})", "radii must be positive and turns in (0, 500]"},
        {R"({"center":[0,0],"baseRadius":1,"topRadius":-1})", "radii must be positive and turns in (0, 500]"},
        {R"({"center":[0,0],"baseRadius":1,"height":2e12})", "sizes are out of range"},
        {R"({"center":[0,0],"baseRadius":2e12})", "sizes are out of range"},
        {R"({"center":[0,0]})", "`baseRadius` (number) is required"},
        {R"({"baseRadius":1})", "`center` ([x, y]) is required"},
        // Values of the wrong type are refused, not taken for their defaults.
        {R"({"center":[0,0],"baseRadius":1,"turns":"5"})", "`turns` (number) is required"},
        {R"({"center":[0,0],"baseRadius":1,"height":"2"})", "`height` (number) is required"},
        {R"({"center":[0,0],"baseRadius":1,"ccw":1})", "`ccw` (true/false) is required"},
    };
    for (const auto& [params, text] : refusals) {
        Session s = session();
        auto r = s.execute("helix", Json::parse(params));
        ASSERT_FALSE(r) << params;
        // The table holds just the reason; the common prefix is added here.
        EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `helix`: {}", text));
    }
}

TEST(HelixTyped, Questions) {
    Session s = session();
    type(s, {"helix"});
    EXPECT_EQ(s.output().back(), "Number of turns = 3.0000     Twist=CCW");
    EXPECT_EQ(s.prompt_text(), "Specify center point of base");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify base radius or [Diameter] <1.0000>");
    // Sizes the JSON face refuses are refused typed too, each for what is wrong with it.
    const std::pair<const char*, const char*> refused[] = {
        {"-1", "Requires a positive distance."},
        {"2e12", "The distance must be at most 1e12."},
        {"1e300", "The distance must be at most 1e12."},
        {"1e12,1e12", "The distance must be at most 1e12."},
    };
    for (const auto& [text, message] : refused) {
        // A refused size still counts as a handled input line, so the refusal shows in the output
        // and the same question stays open. In the last case each coordinate is within the limit,
        // but the distance from the centre is about 1.41e12.
        ASSERT_TRUE(s.cmdline(text));
        EXPECT_EQ(s.output().back(), message) << text;
    }
    // A point answers with its distance from the centre, √(3² + 4²) = 5, which also becomes the
    // default top radius.
    type(s, {"3,4"});
    EXPECT_EQ(s.prompt_text(), "Specify top radius or [Diameter] <5.0000>");
    type(s, {"", "t"});
    EXPECT_EQ(s.prompt_text(), "Enter number of turns <3.0000>");
    // Out of range, so the turns question stays open and the 4 typed next answers it.
    ASSERT_TRUE(s.cmdline("600"));
    EXPECT_EQ(s.output().back(), "Turns must be in (0, 500].");
    type(s, {"4"});
    EXPECT_EQ(s.prompt_text(), "Specify helix height or [Axis endpoint/Turns/turn Height/tWist] <1.0000>");
    // The twist answer leads back to the height question, where -2 is taken as the height and ends
    // the command.
    type(s, {"w", "cw", "-2"});
    EXPECT_FALSE(s.running_machine());
    // The start angle comes from the base radius point: atan2(4, 3) = 0.92729… radians.
    EXPECT_EQ(in_model<Type::Helix>(s).back(), expected(5, 5, -2, 4, 0.9272952180016122, false));

    // A diameter halves; Enter everywhere gives the unit helix.
    type(s, {"helix", "0,0", "d", "10"});
    EXPECT_EQ(s.prompt_text(), "Specify top radius or [Diameter] <5.0000>");
    type(s, {"d", "4", ""});
    EXPECT_EQ(in_model<Type::Helix>(s).back(), expected(5, 2, 1, 3));
    // The helix before had radii 5 and 2, so getting 1 and 1 shows that earlier answers are not
    // carried over as defaults.
    type(s, {"helix", "0,0", "", "", ""});
    EXPECT_EQ(in_model<Type::Helix>(s).back(), expected(1, 1, 1, 3));

    // The distance between turns times the turns is the height, and ends the command.
    type(s, {"helix", "0,0", "5", "", "h"});
    EXPECT_EQ(s.prompt_text(), "Specify distance between turns");
    type(s, {"2"});
    EXPECT_FALSE(s.running_machine());
    // 2 between turns × 3 turns = height 6.
    EXPECT_EQ(in_model<Type::Helix>(s).back(), expected(5, 5, 6, 3));
    EXPECT_EQ(in_model<Type::Helix>(s).size(), 4u);
}

TEST(HelixTyped, Previews) {
    // Needs a running command, since it asks the active machine directly. A new vector per call
    // keeps one preview from adding to another.
    const auto shown = [](const Session& s, Vec2 cursor) {
        std::vector<ent::EntityKind> out;
        s.running_machine()->preview(s, cursor, out);
        return out;
    };
    Session s = session();
    type(s, {"helix"});
    EXPECT_TRUE(shown(s, {3, 4}).empty());
    type(s, {"0,0"});
    auto out = shown(s, {3, 4});
    ASSERT_EQ(out.size(), 1u);
    // Until the base radius is given, the preview is a circle through the cursor, 5 away from the
    // centre.
    EXPECT_EQ(out[0].get_if<Type::Circle>()->radius, 5.0);
    type(s, {"2"});
    out = shown(s, {3, 4});
    ASSERT_EQ(out.size(), 1u);
    // The base is now fixed at 2 and the cursor sets the top radius. The height is not known yet,
    // so the preview is flat, with height 0 rather than the default 1.
    EXPECT_EQ(*out[0].get_if<Type::Helix>(), expected(2, 5, 0, 3));
    // Enter takes the top radius and moves on to the height, where this cursor position gives no
    // preview.
    type(s, {""});
    EXPECT_TRUE(shown(s, {3, 4}).empty());
}
