#include "constraints/params.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "constraints/glyphs.hpp"
#include "constraints/tests/fixture.hpp"

using namespace fixture;
namespace bc = brivok_constraints;

namespace {

// A 10-long line 100 with a Radius on circle 101 (rad1 = 2) and an aligned length d1 = 10.
Drawing sized() {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    const Handle c = add(d, circle({10, 5}, 2));
    push(d, 1, Tag::Radius, {whole(c)}, "rad1", "2");
    push(d, 2, kAligned, {whole(l)}, "d1", "10");
    return d;
}

std::string set_error(Drawing& d, std::string_view name, std::string_view expr) {
    const Drawing before = d;
    auto r = bc::set_parameter(d, name, expr, {});
    EXPECT_FALSE(r) << name << " = " << expr;
    EXPECT_EQ(d.constraints, before.constraints) << name;
    EXPECT_EQ(d.parametric, before.parametric) << name;
    EXPECT_EQ(line_of(d, Handle(0x100)), line_of(before, Handle(0x100))) << name;
    return r ? std::string() : r.error().message();
}

}  // namespace

TEST(Parameters, TableListsConstraintsThenUserParameters) {
    Drawing d = sized();
    EXPECT_TRUE(bc::parameter_table(Drawing::bare()).empty());
    ASSERT_TRUE(bc::set_parameter(d, "width", "  2*d1 ", {}));
    // A stored expression that no longer evaluates is listed with its error.
    push(d, 3, kAligned, {whole(Handle(0x100))}, "gap", "nothing + 1");
    auto p = std::make_shared<brivok_doc::constraint::Parametric>(*d.parametric);
    p->parameters.push_back({"twice", "gap * 2", "note"});
    d.parametric = p;
    const auto rows = bc::parameter_table(d);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].error, "parameter `gap`: unknown parameter `nothing`");
    EXPECT_EQ(rows[4].error, "unknown parameter `nothing`");
    EXPECT_FALSE(rows[4].value);
    EXPECT_EQ(bc::to_json(rows[0]).dump(),
              R"({"constraint":1,"description":"Radius","error":null,"expr":"2","kind":"dimensional","name":"rad1","value":2.0})");
    EXPECT_EQ(bc::to_json(rows[3]).dump(),
              R"({"constraint":null,"description":"","error":null,"expr":"2*d1","kind":"user","name":"width","value":20.0})");
}

TEST(Parameters, SettingMovesGeometryOrRefuses) {
    Drawing d = sized();
    // A constraint's name sets its expression; no user parameter appears.
    ASSERT_TRUE(bc::set_parameter(d, "d1", "12", {}));
    EXPECT_NEAR(line_of(d, Handle(0x100)).a.xy().dist(line_of(d, Handle(0x100)).b.xy()), 12.0, 1e-6);
    EXPECT_FALSE(d.parametric);
    ASSERT_TRUE(bc::set_parameter(d, "w", "3", {}));
    ASSERT_TRUE(bc::set_parameter(d, "w", "4", {}));
    EXPECT_EQ(d.parametric->parameters.size(), 1u);

    EXPECT_EQ(set_error(d, "PI", "1"), "invalid parameter name `PI`");
    EXPECT_EQ(set_error(d, "w", "1 +"), "parameter `w`: syntax error: unexpected end");
    EXPECT_EQ(set_error(d, "w", "q"), "parameter `w`: unknown parameter `q`");
    EXPECT_EQ(set_error(d, "d1", "1/0"), "parameter `d1`: division by zero");
    EXPECT_EQ(set_error(d, "rad1", "-1"), "constraint 1: Radius value must be positive");
}

TEST(Glyphs, AnchorsValuesAndSatisfaction) {
    Drawing d = sized();
    const Handle l = Handle(0x100);
    const Handle other = add(d, line({10, 0}, {10, 8}));
    push(d, 3, Tag::Coincident, {end(l), start(other)});
    push(d, 4, Tag::Horizontal, {whole(other)});  // not met by the vertical line
    const auto g = bc::glyphs(d);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(bc::to_json(g[0]).dump(),
              R"({"anchors":[{"x":10.0,"y":7.0}],"dimensional":true,"expr":"2","handles":["101"],"id":1,"kind":"Radius",)"
              R"("name":"rad1","satisfied":true,"value":2.0})");
    EXPECT_EQ(g[1].anchors, (std::vector<Vec2>{{5, 0}}));
    EXPECT_EQ(g[2].anchors, (std::vector<Vec2>{{10, 0}, {10, 0}}));
    EXPECT_TRUE(g[2].satisfied);
    EXPECT_FALSE(g[3].satisfied);
    EXPECT_FALSE(g[3].value);

    // An erased object keeps its handle text but loses its anchor and is not met.
    ASSERT_TRUE(d.remove_entity(other));
    const auto after = bc::glyphs(d);
    EXPECT_EQ(after[3].handles, (std::vector<std::string>{"102"}));
    EXPECT_TRUE(after[3].anchors.empty());
    EXPECT_FALSE(after[3].satisfied);
}
