// ELLIPSE, its axis and arc variants, and the one machine behind all three (isocircles included).
#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;
using brivok_geom::kTau;

namespace {

void expect_ellipse(const ent::Ellipse& got, Vec2 center, Vec2 major, double ratio, double start, double end) {
    EXPECT_NEAR(got.center.x, center.x, 1e-12);
    EXPECT_NEAR(got.center.y, center.y, 1e-12);
    EXPECT_NEAR(got.major.x, major.x, 1e-12);
    EXPECT_NEAR(got.major.y, major.y, 1e-12);
    EXPECT_NEAR(got.ratio, ratio, 1e-12);
    EXPECT_NEAR(got.start, start, 1e-12);
    EXPECT_NEAR(got.end, end, 1e-12);
}

}  // namespace

TEST(EllipseJson, Forms) {
    struct Case {
        const char* id;
        const char* params;
        Vec2 center, major;
        double ratio, start, end;
    };
    const Case cases[] = {
        {"ellipse", R"({"center":[0,0],"major":[2,0],"ratio":0.5})", {0, 0}, {2, 0}, 0.5, 0, kTau},
        // ELLIPSE stores start and end as parameters.
        {"ellipse", R"({"center":[0,0],"major":[2,0],"ratio":0.5,"start":90,"end":180})", {0, 0}, {2, 0}, 0.5,
         M_PI / 2, M_PI},
        {"ellipse.axis", R"({"p1":[0,0],"p2":[4,0],"distance":1})", {2, 0}, {2, 0}, 0.5, 0, kTau},
        {"ellipse.axis", R"({"p1":[0,0],"p2":[2,0],"distance":3})", {1, 0}, {0, 3}, 1.0 / 3, 0, kTau},
        // The distance to the axis line, not to the segment.
        {"ellipse.axis", R"({"p1":[0,0],"p2":[4,0],"p3":[7,-1]})", {2, 0}, {2, 0}, 0.5, 0, kTau},
        // ELLIPSE.ARC reads angles off the major axis and stores the parameters they meet.
        {"ellipse.arc", R"({"center":[0,0],"major":[2,0],"ratio":0.5,"start":45,"end":180})", {0, 0}, {2, 0}, 0.5,
         1.1071487177940904, M_PI},
        {"ellipse.arc", R"({"p1":[-2,0],"p2":[2,0],"distance":1,"start":0,"end":90})", {0, 0}, {2, 0}, 0.5, 0,
         M_PI / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        ASSERT_TRUE(s.execute(c.id, Json::parse(c.params)));
        ASSERT_EQ(in_model<Type::Ellipse>(s).size(), 1u);
        expect_ellipse(in_model<Type::Ellipse>(s)[0], c.center, c.major, c.ratio, c.start, c.end);
    }

    // The isocircle form is the isometric drafting's, whatever else is given.
    Session s = session();
    auto iso = s.execute("ellipse", Json::parse(R"({"isocircle":{"center":[0,0],"radius":1,"plane":"top"},
                                                    "center":[5,5]})"));
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->at("plane"), "Top");
    expect_ellipse(in_model<Type::Ellipse>(s)[0], {0, 0}, {-1.224744871391589, 0}, 0.5773502691896258, 0, kTau);
}

TEST(EllipseJson, Refusals) {
    const std::tuple<const char*, const char*, const char*> refusals[] = {
        {"ellipse", R"({"center":[0,0],"major":[2,0],"ratio":1.5})", "ratio must be in (0, 1] and major non-zero"},
        {"ellipse", R"({"center":[0,0],"major":[2,0],"ratio":0})", "ratio must be in (0, 1] and major non-zero"},
        {"ellipse", R"({"center":[0,0],"major":[0,0],"ratio":0.5})", "ratio must be in (0, 1] and major non-zero"},
        {"ellipse", R"({"major":[2,0],"ratio":0.5})", "`center` ([x, y]) is required"},
        {"ellipse", R"({"center":[0,0],"ratio":0.5})", "`major` ([x, y]) is required"},
        {"ellipse", R"({"center":[0,0],"major":[2,0]})", "`ratio` (number) is required"},
        {"ellipse", R"({"center":[1,1],"major":[0,3],"ratio":1,"start":"x"})", "`start` (number) is required"},
        {"ellipse.axis", R"({"p1":[0,0],"p2":[4,0]})", "`distance` (number) is required"},
        {"ellipse.axis", R"({"p1":[0,0],"p2":[0,0],"distance":1})", "degenerate ellipse"},
        {"ellipse.axis", R"({"p1":[0,0],"p2":[4,0],"p3":[2,0]})", "degenerate ellipse"},
        {"ellipse.axis", R"({"p2":[4,0],"distance":1})", "`p1` ([x, y]) is required"},
        {"ellipse.arc", R"({"center":[0,0],"major":[2,0],"ratio":0.5,"start":0})", "`end` (number) is required"},
        {"ellipse.arc", R"({"center":[0,0],"major":[2,0],"ratio":2,"start":0,"end":1})",
         "ratio must be in (0, 1] and major non-zero"},
        {"ellipse.arc", R"({"p1":[0,0],"p2":[4,0],"distance":0,"start":0,"end":1})", "degenerate ellipse"},
        // Flatter than a file keeps: it would open with the ratio raised to 1e-9.
        {"ellipse", R"({"center":[0,0],"major":[2,0],"ratio":1e-10})", "the axis ratio must be at least 1e-9"},
        {"ellipse.axis", R"({"p1":[0,0],"p2":[4,0],"distance":1e-10})", "the axis ratio must be at least 1e-9"},
        {"ellipse.axis", R"({"p1":[0,0],"p2":[0,1e-10],"distance":2})", "the axis ratio must be at least 1e-9"},
        {"ellipse.arc", R"({"center":[0,0],"major":[2,0],"ratio":1e-12,"start":0,"end":1})",
         "the axis ratio must be at least 1e-9"},
    };
    for (const auto& [id, params, text] : refusals) {
        Session s = session();
        auto r = s.execute(id, Json::parse(params));
        ASSERT_FALSE(r) << params;
        EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `{}`: {}", id, text));
        EXPECT_TRUE(in_model<Type::Ellipse>(s).empty());
    }
}

TEST(EllipseTyped, AxisDistanceAndRotation) {
    Session s = session();
    type(s, {"ellipse"});
    EXPECT_EQ(s.prompt_text(), "Specify axis endpoint of ellipse or [Arc/Center]");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify other endpoint of axis");
    type(s, {"4,0"});
    EXPECT_EQ(s.prompt_text(), "Specify distance to other axis or [Rotation]");
    type(s, {"1,1"});
    EXPECT_FALSE(s.running_machine());
    expect_ellipse(in_model<Type::Ellipse>(s)[0], {2, 0}, {2, 0}, 0.5, 0, kTau);

    // A point farther off than the first half-axis makes the other axis the major one.
    type(s, {"ellipse", "0,0", "2,0", "0,3"});
    expect_ellipse(in_model<Type::Ellipse>(s)[1], {1, 0}, {0, 3}, 1.0 / 3, 0, kTau);

    // Centre form with a typed half-axis.
    type(s, {"ellipse", "c", "0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify endpoint of axis");
    type(s, {"3,0", "1"});
    expect_ellipse(in_model<Type::Ellipse>(s)[2], {0, 0}, {3, 0}, 1.0 / 3, 0, kTau);

    type(s, {"ellipse", "0,0", "4,0", "r"});
    EXPECT_EQ(s.prompt_text(), "Specify rotation around major axis");
    ASSERT_TRUE(s.cmdline("90"));
    EXPECT_EQ(s.output().back(), "Requires an angle between 0 and 89.4 degrees.");
    type(s, {"60"});
    expect_ellipse(in_model<Type::Ellipse>(s)[3], {2, 0}, {2, 0}, 0.5, 0, kTau);

    // Enter at the first question ends the command with nothing drawn.
    type(s, {"ellipse", ""});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(in_model<Type::Ellipse>(s).size(), 4u);
}

// An axis end on the other, or on the centre, is refused at its own prompt, which asks again.
TEST(EllipseTyped, AxisOfNoLengthIsRefusedAtItsPrompt) {
    for (const char* form : {"", "c"}) {
        SCOPED_TRACE(form);
        Session s = session();
        type(s, {"ellipse"});
        if (*form != '\0') type(s, {form});
        type(s, {"4500000,5600000"});
        const std::string asked = s.prompt_text();
        ASSERT_TRUE(s.cmdline("4500000,5600000"));
        ASSERT_FALSE(s.output().empty());
        EXPECT_EQ(s.output().back(), "Invalid point.");
        EXPECT_EQ(s.prompt_text(), asked);
        type(s, {"4500004,5600000", "1"});
        EXPECT_FALSE(s.running_machine());
        EXPECT_EQ(in_model<Type::Ellipse>(s).size(), 1u);
    }
}

TEST(EllipseTyped, ArcAnglesAndParameters) {
    Session s = session();
    type(s, {"ellipse.arc", "-2,0", "2,0", "1"});
    EXPECT_EQ(s.prompt_text(), "Specify start angle or [Parameter]");
    type(s, {"", "0"});
    EXPECT_EQ(s.prompt_text(), "Specify end angle or [Parameter]");
    ASSERT_TRUE(s.cmdline("x"));
    EXPECT_EQ(s.output().back(), "Requires an angle.");
    type(s, {"90"});
    EXPECT_FALSE(s.running_machine());
    expect_ellipse(in_model<Type::Ellipse>(s)[0], {0, 0}, {2, 0}, 0.5, 0, M_PI / 2);

    // Parameter mode reads a picked point's direction as the parameter itself.
    type(s, {"ellipse", "a", "-2,0", "2,0", "1", "p"});
    EXPECT_EQ(s.prompt_text(), "Specify start parameter or [Angle]");
    type(s, {"2,2", "a", "0,1"});
    expect_ellipse(in_model<Type::Ellipse>(s)[1], {0, 0}, {2, 0}, 0.5, M_PI / 4, M_PI / 2);
}

TEST(EllipseTyped, Isocircle) {
    Session s = session();
    s.settings().isodraft = true;
    s.settings().isoplane = IsoPlane::Top;
    type(s, {"ellipse"});
    EXPECT_EQ(s.prompt_text(), "Specify axis endpoint of ellipse or [Arc/Center/Isocircle]");
    type(s, {"i"});
    EXPECT_EQ(s.prompt_text(), "Specify center of isocircle");
    type(s, {"0,0", "1"});
    EXPECT_FALSE(s.running_machine());
    expect_ellipse(in_model<Type::Ellipse>(s)[0], {0, 0}, {-1.224744871391589, 0}, 0.5773502691896258, 0, kTau);

    // In arc mode the isocircle is the ellipse the arc is cut from.
    type(s, {"ellipse", "a", "i", "0,0", "1", "0", "0,5"});
    ASSERT_EQ(in_model<Type::Ellipse>(s).size(), 2u);
    EXPECT_NEAR(in_model<Type::Ellipse>(s)[1].start, 0, 1e-12);
    EXPECT_GT(in_model<Type::Ellipse>(s)[1].end, 0.1);
}

// Typed angles on an ellipse whose axis lies off the x axis (the isocircles of the left and right
// planes) give their parameters exactly: 0 is the start of the major axis, 90 the quarter.
TEST(EllipseTyped, ArcAnglesOnATiltedAxisAreExact) {
    for (IsoPlane plane : {IsoPlane::Left, IsoPlane::Right}) {
        Session s = session();
        s.settings().isodraft = true;
        s.settings().isoplane = plane;
        type(s, {"ellipse", "a", "i", "0,0", "10", "0", "90"});
        const auto arcs = in_model<Type::Ellipse>(s);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].start, 0.0);
        EXPECT_EQ(arcs[0].end, M_PI / 2);
    }
    Session s = session();
    run(s, "ellipse.arc", R"({"center":[0,0],"major":[3,4],"ratio":0.5,"start":0,"end":180})");
    EXPECT_EQ(in_model<Type::Ellipse>(s)[0].start, 0.0);
    EXPECT_EQ(in_model<Type::Ellipse>(s)[0].end, M_PI);
}

TEST(EllipseTyped, Previews) {
    const auto shown = [](const Session& s, Vec2 cursor) {
        std::vector<ent::EntityKind> out;
        s.running_machine()->preview(s, cursor, out);
        return out;
    };
    Session s = session();
    type(s, {"ellipse", "0,0"});
    ASSERT_EQ(shown(s, {4, 0}).size(), 1u);
    EXPECT_EQ(shown(s, {4, 0})[0].type(), Type::Line);
    type(s, {"4,0"});
    auto out = shown(s, {1, 1});
    ASSERT_EQ(out.size(), 1u);
    expect_ellipse(*out[0].get_if<Type::Ellipse>(), {2, 0}, {2, 0}, 0.5, 0, kTau);
    // On the axis there is no ellipse to show.
    EXPECT_TRUE(shown(s, {3, 0}).empty());
    type(s, {"r"});
    out = shown(s, {3, 1});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].get_if<Type::Ellipse>()->ratio, std::cos(M_PI / 4), 1e-12);
}
