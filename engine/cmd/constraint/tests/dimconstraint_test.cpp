// The dimensional constraint commands by JSON and typed.
#include <cmath>
#include <numbers>

#include "constraints/solve.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::constraints;
namespace gc = brivok_engine::cmd::constraints;

namespace {

// Lines 100 (steep), 101 (45 degrees), 102 (flat), circle 103 and the quarter arc 104.
Session shapes() {
    Session s = with_lines({{{0, 0}, {3, 10}}, {{20, 0}, {25, 5}}, {{0, 20}, {10, 20}}});
    EXPECT_TRUE(s.execute("circle", Json::parse(R"({"center":[10,5],"radius":2})")));
    ent::Arc arc;
    arc.center = {40, 0, 0};
    arc.radius = 4;
    arc.end = std::numbers::pi / 2;
    EXPECT_TRUE((*s.doc_mut())->add(brivok_doc::Space::model(), {}, arc));
    s.take_output();
    return s;
}

}  // namespace

TEST(DimConstraint, TypeNames) {
    using T = gc::DcType;
    const std::pair<const char*, std::optional<T>> cases[] = {
        {" dcAligned ", T::Aligned}, {"dcdcRadius", T::Radius}, {"distance", T::Aligned}, {"Angle", T::Angular},
        {"radial", T::Radius},       {"LInear", T::Linear},     {"DCaligned", std::nullopt}, {"dc", std::nullopt},
        {"align", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(gc::dc_from_name(text), want) << text;
}

TEST(DimConstraint, JsonFacesChooseKindAndReferences) {
    Session s = shapes();
    EXPECT_EQ(run(s, "dcradius", R"({"h1":"103"})").dump(),
              R"({"expr":"2","id":1,"name":"rad1","refs":[{"handle":"103","sub":"whole"}],"type":"Radius","value":2.0})");
    auto kind_refs = [&](std::string_view id, std::string_view params) {
        Json r = run(s, id, params);
        return r["type"].get<std::string>() + " " + r["refs"].dump();
    };
    // Linear follows the larger extent; a tie is horizontal.
    EXPECT_EQ(kind_refs("dclinear", R"({"h1":"100"})"), R"(VerticalDistance [{"handle":"100","sub":"whole"}])");
    EXPECT_EQ(kind_refs("dclinear", R"({"h1":"101"})"), R"(HorizontalDistance [{"handle":"101","sub":"whole"}])");
    // No type is aligned; one object twice without p2 is its start to its end.
    EXPECT_EQ(kind_refs("dimconstraint", R"({"h1":"102","h2":"102"})"),
              R"(Aligned [{"handle":"102","sub":"start"},{"handle":"102","sub":"end"}])");
    EXPECT_EQ(kind_refs("dcangular", R"({"h1":"104"})"), R"(Angular [{"handle":"104","sub":"whole"}])");
    EXPECT_EQ(kind_refs("dcangular", R"({"h1":"102","h2":"101"})"),
              R"(Angular [{"handle":"102","sub":"whole"},{"handle":"101","sub":"whole"}])");
    // Aligned from a point to a whole line.
    EXPECT_EQ(kind_refs("dcaligned", R"({"h1":"103","p1":"center","h2":"102","p2":"object"})"),
              R"(Aligned [{"handle":"103","sub":"center"},{"handle":"102","sub":"whole"}])");
}

TEST(DimConstraint, ValuesExpressionsAndNames) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {4, 5}}});
    // The expression wins over the value; a blank expression keeps the measured length.
    Json a = run(s, "dchorizontal", R"({"h1":"100","value":7,"expr":" 12 "})");
    EXPECT_EQ(a["expr"], "12");
    EXPECT_NEAR(line_at(s, 0x100).b.x - line_at(s, 0x100).a.x, 12.0, 1e-6);
    EXPECT_EQ(run(s, "dchorizontal", R"({"h1":"101","expr":"  "})")["expr"], "4");
    Json w = run(s, "dcvertical", R"({"h1":"100","p1":"start","h2":"101","p2":"start","name":" gap ","expr":"d1/2"})");
    EXPECT_EQ(w["name"], "gap");
    EXPECT_EQ(w["value"], 6.0);
    EXPECT_NEAR(line_at(s, 0x101).a.y, 6.0, 1e-6);
    // One undo step removes the constraint and its move.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(constraint_count(s), 2u);
    EXPECT_EQ(line_at(s, 0x101).a.y, 5.0);
}

TEST(DimConstraint, RefusalsNameDimconstraintAndChangeNothing) {
    Session s = shapes();
    run(s, "dcradius", R"({"h1":"103","name":"r"})");
    auto before = *s.doc();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"DCaligned","h1":"100"})", "invalid parameters for `dimconstraint`: unknown type `DCaligned`"},
        {R"({"type":"radius","h1":-1})", "invalid parameters for `dimconstraint`: `h1` is required"},
        {R"({"type":"radius","h1":"100"})", "invalid parameters for `dimconstraint`: Select an arc, circle or ellipse"},
        {R"({"type":"angular","h1":"100","h2":"103"})",
         "invalid parameters for `dimconstraint`: Select a line or polyline segment"},
        {R"({"h1":"100","p1":"corner"})", "invalid parameters for `dimconstraint`: `p1`: unknown point `corner`"},
        {R"({"type":"radius","h1":"103","name":"r"})", "parameter name `r` is already used"},
        {R"({"type":"radius","h1":"103","expr":"-1"})", "constraint 2: Radius value must be positive"},
    };
    for (const auto& [params, text] : cases) EXPECT_EQ(refusal(s, "dimconstraint", params), text) << params;
    // A fixed-type command reports under `dimconstraint` too.
    EXPECT_EQ(refusal(s, "dcradius", R"({"h1":"999"})"), "invalid parameters for `dimconstraint`: no such object 999");
    EXPECT_EQ(*s.doc(), before);
}

TEST(DimConstraint, TypedFaces) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {4, 5}}});
    type(s, {"dcon", "bogus"});
    auto out = s.take_output();
    EXPECT_NE(std::ranges::find(out, "Invalid option keyword."), out.end());
    // Enter at the value prompt keeps the measured value.
    type(s, {"LI", "30,30", "5,0", ""});
    out = s.take_output();
    EXPECT_NE(std::ranges::find(out, "*Invalid selection*"), out.end());
    EXPECT_EQ(out.back(), "d1 = 10");
    // "=" alone names the constraint automatically; a name, "=" and an expression name it.
    type(s, {"dcvertical", "P", "0,0", "0,5", "=7"});
    EXPECT_EQ(s.take_output().back(), "d2 = 7");
    EXPECT_NEAR(line_at(s, 0x101).a.y, 7.0, 1e-4);
    type(s, {"dchorizontal", "2,6", "len = d1 / 2"});
    EXPECT_EQ(s.take_output().back(), "len = d1 / 2");
    EXPECT_NEAR(line_at(s, 0x101).b.x - line_at(s, 0x101).a.x, 5.0, 1e-4);
    // A refusal by the solver is echoed and ends the command; Enter at a pick prompt adds nothing.
    type(s, {"dcradius", "5,0"});
    EXPECT_EQ(s.take_output().back(), "Select an arc, circle or ellipse");
    type(s, {"", "dcaligned", ""});
    type(s, {"dchorizontal", "5,0", "3"});
    EXPECT_EQ(s.take_output().back(), "constraints conflict: #4, #1");
    EXPECT_EQ(constraint_count(s), 3u);
}

// A negative angle between two lines is met on the side they turn to, and stays met: an edit of
// the first line leaves the second on that side, and a new value set through the angle's
// parameter is met the same way.
TEST(DimConstraint, NegativeAngleStaysWhereItIsMet) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 0}, {8, 6}}});
    run(s, "gccoincident", R"({"h1":"100","p1":"start","h2":"101","p2":"start"})");
    run(s, "dcangular", R"({"h1":"100","h2":"101","value":-30})");
    const auto turned = line_at(s, 0x101);
    EXPECT_GT(turned.b.y, 0.0);
    EXPECT_NEAR(std::atan2(turned.b.y, turned.b.x), std::numbers::pi / 6, 1e-7);
    run(s, "move", R"({"handles":["100"],"delta":[0,0.001]})");
    EXPECT_TRUE(s.take_output().empty());
    EXPECT_TRUE(brivok_constraints::all_satisfied(**s.doc()));
    run(s, "parameters", R"({"name":"ang1","expr":"-45"})");
    EXPECT_TRUE(s.take_output().empty());
    const auto l = line_at(s, 0x100), m = line_at(s, 0x101);
    EXPECT_NEAR(std::atan2(m.b.y - m.a.y, m.b.x - m.a.x) - std::atan2(l.b.y - l.a.y, l.b.x - l.a.x), std::numbers::pi / 4, 1e-7);
    EXPECT_TRUE(brivok_constraints::all_satisfied(**s.doc()));
}
