#include "engine/typed_input.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

using namespace brivok_engine;

namespace {

void expect_point(std::optional<Vec2> got, std::optional<Vec2> want) {
    ASSERT_EQ(got.has_value(), want.has_value());
    if (got) {
        EXPECT_NEAR(got->x, want->x, 1e-12);
        EXPECT_NEAR(got->y, want->y, 1e-12);
    }
}

}  // namespace

TEST(TypedInput, PointText) {
    const Vec2 last{10, 20};
    struct Case {
        const char* text;
        std::optional<Vec2> expected;
    };
    const Case cases[] = {
        {"1,2", Vec2{1, 2}},
        {" -1.5 , 2e1 ", Vec2{-1.5, 20}},
        {"1,2,3", Vec2{1, 2}},
        {"1'6\",3", Vec2{18, 3}},
        {"1'6-1/2\",3/4\"", Vec2{18.5, 0.75}},
        {"@1,2", Vec2{11, 22}},
        {"@ 3,-4", Vec2{13, 16}},
        {"2<90", Vec2{0, 2}},
        {"@2<180", Vec2{8, 20}},
        {"1,2,3,4", std::nullopt},
        {"1,", std::nullopt},
        {"1", std::nullopt},
        {"a,b", std::nullopt},
        {"2<", std::nullopt},
        {"<45", std::nullopt},
        {"@", last},
        {" @ ", last},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_point(prompt::parse_point_with(c.text, last, AngleSettings{}), c.expected);
    }
    // Along an axis exactly: a line typed straight down is vertical to the last bit.
    for (const char* down : {"@5<270", "@5<-90"}) EXPECT_EQ(prompt::parse_point_with(down, Vec2{1, 1}, AngleSettings{}), Vec2(1, -4)) << down;
}

TEST(TypedInput, PointTextBeyondTheDoubles) {
    const AngleSettings angles;
    for (const char* text : {"1e999,1e999", "1,1e999", "1,2,1e999", "@1e308,0", "1e999<45", "@-1e999<<90"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(prompt::parse_point_with(text, Vec2{1e308, 0}, angles));
        EXPECT_TRUE(prompt::point_beyond_range(text, Vec2{1e308, 0}, angles));
    }
    // No point text at all, or a point that holds, up to the range of a drawing.
    for (const char* text : {"1e999", "1e999,abc", "1e999<x", "1,2", "@-1e12,1e12", "hello", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(prompt::point_beyond_range(text, Vec2{0, 0}, angles));
    }
    // A point beyond the range is read (JSON parameters name the key it came under) and is
    // beyond the range.
    for (const char* text : {"@1e308,0", "2e12,0", "0,-1.5e12", "2e12<90"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(prompt::parse_point_with(text, Vec2{0, 0}, angles));
        EXPECT_TRUE(prompt::point_beyond_range(text, Vec2{0, 0}, angles));
    }
}

TEST(TypedInput, PolarAnglesFollowTheDrawingConventions) {
    AngleSettings a{.aunits = 0, .angbase = std::numbers::pi / 2, .clockwise = true};
    // 90 degrees from a north base, turning clockwise, points east.
    expect_point(prompt::parse_point_with("1<90", std::nullopt, a), Vec2{1, 0});
    // "<<" bypasses base and direction.
    expect_point(prompt::parse_point_with("1<<90", std::nullopt, a), Vec2{0, 1});
    expect_point(prompt::parse_point_with("1<<<90", std::nullopt, a), Vec2{0, 1});
    // Without a last point, relative text measures from the origin.
    expect_point(prompt::parse_point("@1,1"), Vec2{1, 1});
}

TEST(TypedInput, BearingsPointWhereTheyNameWhateverTheBaseAndDirection) {
    // A traverse leg of 40 m on N45d30'15"E from a grid point: 40 sin b east, 40 cos b north.
    const double b = (45 + 30 / 60.0 + 15 / 3600.0) * std::numbers::pi / 180;
    const Vec2 from{512000, 4187000};
    const Vec2 ne = from + Vec2{40 * std::sin(b), 40 * std::cos(b)};
    const Vec2 sw = from - Vec2{40 * std::sin(b), 40 * std::cos(b)};
    for (const AngleSettings& a : {AngleSettings{}, AngleSettings{.aunits = 4, .angbase = std::numbers::pi / 2, .clockwise = true},
                                   AngleSettings{.aunits = 0, .angbase = 1.0, .clockwise = false}}) {
        SCOPED_TRACE(a.angbase);
        auto p = prompt::parse_point_with("@40<N45d30'15\"E", from, a);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, ne.x, 1e-6);
        EXPECT_NEAR(p->y, ne.y, 1e-6);
        auto q = prompt::parse_point_with("@40<s45d30'15\"w", from, a);
        ASSERT_TRUE(q);
        EXPECT_NEAR(q->x, sw.x, 1e-6);
        EXPECT_NEAR(q->y, sw.y, 1e-6);
    }
}

TEST(TypedInput, DirectDistanceAndOrtho) {
    expect_point(prompt::direct_distance({1, 1}, {4, 5}, 10), Vec2{7, 9});
    expect_point(prompt::direct_distance({1, 1}, {1, 1}, 2), Vec2{3, 1});
    expect_point(prompt::ortho({0, 0}, {3, 3}), Vec2{3, 0});
    expect_point(prompt::ortho({0, 0}, {2, -3}), Vec2{0, -3});
}

TEST(TypedInput, ClassifyTokens) {
    Prompt point_only("Specify next point", Accept{.point = true, .enter = true});
    point_only.keywords = {"Close", "Undo"};
    point_only.base = Vec2{0, 0};
    Prompt radius("Specify radius", Accept{.point = true, .number = true, .enter = true});
    radius.keywords = {"Diameter", "2Points"};
    radius.base = Vec2{0, 0};
    Prompt first("Specify first point", Accept{.point = true, .enter = true});
    Prompt text_only("Enter text", Accept{.text = true, .enter = true});
    text_only.keywords = {"Yes", "No"};

    prompt::TypedContext ctx;
    ctx.last_point = Vec2{5, 5};
    ctx.toward = Vec2{0, 10};

    struct Case {
        const Prompt* prompt;
        const char* token;
        Input expected;
    };
    const Case cases[] = {
        {&point_only, "", Input::enter()},
        {&point_only, "   ", Input::enter()},
        {&point_only, "c", Input::keyword("Close")},
        {&point_only, "UNDO", Input::keyword("Undo")},
        {&point_only, "1,2", Input::point({1, 2})},
        {&point_only, "@1,0", Input::point({6, 5})},
        {&point_only, "4", Input::point({0, 4})},     // direct distance toward the cursor
        {&point_only, "hello", Input::text("hello")},
        {&radius, "2", Input::text("2")},             // numbers stay text where numbers count
        {&radius, "2p", Input::keyword("2Points")},
        {&radius, "d", Input::keyword("Diameter")},
        {&radius, "3,4", Input::point({3, 4})},
        {&first, "5", Input::text("5")},              // no base point: no direct distance
        {&text_only, "1,2", Input::text("1,2")},
        {&text_only, "y", Input::keyword("Yes")},
        {&text_only, " as typed ", Input::text(" as typed ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(prompt::classify(*c.prompt, c.token, ctx), c.expected);
    }
}

TEST(TypedInput, TrackingAlignmentWinsOverTheBase) {
    Prompt p("Specify next point", Accept{.point = true});
    p.base = Vec2{0, 0};
    prompt::TypedContext ctx;
    ctx.toward = Vec2{1, 0};
    ctx.alignment = std::pair(Vec2{10, 10}, Vec2{0, 1});
    EXPECT_EQ(prompt::classify(p, "3", ctx), Input::point({10, 13}));
}
