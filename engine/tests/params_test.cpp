#include "engine/params.hpp"

#include <gtest/gtest.h>

#include "doc/json.hpp"

using namespace brivok_engine;
using brivok_geom::Vec2;
namespace dj = brivok_doc::json;

namespace {
Json j(const char* text) { return *dj::parse(text); }
}  // namespace

TEST(Params, PointValue) {
    struct Case {
        const char* json;
        std::optional<Vec2> expected;
    };
    const Case cases[] = {
        {"[1, 2]", Vec2{1, 2}},        {"[1, 2, 3, 4]", Vec2{1, 2}}, {R"({"x":3,"y":4.5})", Vec2{3, 4.5}},
        {R"("5,6")", Vec2{5, 6}},      {R"("@1,1")", Vec2{1, 1}},
        {"[1]", std::nullopt},         {R"([1,"2"])", std::nullopt}, {R"({"x":1})", std::nullopt},
        {"true", std::nullopt},        {"null", std::nullopt},       {R"("x")", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(cmd::point_value(j(c.json)), c.expected);
    }
    auto polar = cmd::point_value(j(R"("2<90")"));
    ASSERT_TRUE(polar);
    EXPECT_NEAR(polar->x, 0, 1e-12);
    EXPECT_NEAR(polar->y, 2, 1e-12);
}

TEST(Params, PointsAreAllOrNothing) {
    EXPECT_EQ(cmd::points_param(j(R"({"p":[[0,0],"1,1",{"x":2,"y":2}]})"), "p"),
              (std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(cmd::points_param(j(R"({"p":[[0,0],[1,1],true]})"), "p"), std::nullopt);
    EXPECT_EQ(cmd::points_param(j(R"({"p":[]})"), "p"), std::vector<Vec2>{});
    EXPECT_EQ(cmd::points_param(j(R"({"p":"0,0"})"), "p"), std::nullopt);
    EXPECT_EQ(cmd::points_param(j("[[0,0]]"), "p"), std::nullopt);
}

TEST(Params, ScalarsAndTheirMessages) {
    Json p = j(R"({"r":2,"z":0,"neg":-1,"s":"t","b":true,"f":1.5,"n":null})");
    EXPECT_EQ(cmd::f64_or(p, "f", 9), 1.5);
    EXPECT_EQ(cmd::f64_or(p, "s", 9), 9);
    EXPECT_EQ(cmd::f64_req("circle", p, "r").value(), 2);
    EXPECT_EQ(cmd::f64_req("circle", p, "radius").error().text(),
              "invalid parameters for `circle`: `radius` (number) is required");
    EXPECT_EQ(cmd::bool_or(p, "b", false), true);
    EXPECT_EQ(cmd::bool_or(p, "r", false), false);
    EXPECT_EQ(cmd::str_param(p, "s"), "t");
    EXPECT_EQ(cmd::str_param(p, "r"), std::nullopt);
    EXPECT_EQ(cmd::point_req("move", p, "to").error().text(),
              "invalid parameters for `move`: `to` ([x, y]) is required");

    EXPECT_EQ(cmd::size_param("circle", p, "missing", false).value(), std::nullopt);
    EXPECT_EQ(cmd::size_param("circle", p, "n", false).value(), std::nullopt);
    EXPECT_EQ(cmd::size_param("circle", p, "r", false).value(), 2.0);
    EXPECT_EQ(cmd::size_param("circle", p, "z", true).value(), 0.0);
    EXPECT_EQ(cmd::size_param("circle", p, "z", false).error().text(),
              "invalid parameters for `circle`: `z` must be positive");
    EXPECT_EQ(cmd::size_param("circle", p, "neg", true).error().text(),
              "invalid parameters for `circle`: `neg` must be zero or positive");
    EXPECT_EQ(cmd::size_param("circle", p, "s", true).error().text(),
              "invalid parameters for `circle`: `s` must be zero or positive");
}

TEST(Params, DistinctPoints) {
    EXPECT_EQ(cmd::distinct_points({{0, 0}, {0, 1e-13}, {1, 0}, {1, 0}, {0, 0}}),
              (std::vector<Vec2>{{0, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(cmd::distinct_points({}), std::vector<Vec2>{});
}
