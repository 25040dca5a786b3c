// DIMREASSOCIATE, DIMDISASSOCIATE and DIMSPACE: what they count and move, their refusals, and
// their machines at the command line.
#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;

namespace {

Handle plain_dim(Session& s, double y_line, double x0 = 0, double x1 = 10) {
    (*s.doc_mut())->header.set_i64("DIMASSOC", 0);
    const Handle h = handle_of(run(s, "dimlinear", fmt::format(R"({{"p1":[{},0],"p2":[{},0],"at":[5,{}],"rotation":0}})",
                                                                x0, x1, y_line)));
    (*s.doc_mut())->header.set_i64("DIMASSOC", 2);
    return h;
}

}  // namespace

TEST(DimAssociateJson, ReassociateAndDisassociate) {
    Session s = session();
    const Handle d = plain_dim(s, 5);
    const Handle loose = plain_dim(s, 8, 100, 110);
    const Handle line = add_line(s, 0, 0, 10, 0);
    EXPECT_EQ(run(s, "dimreassociate", R"({"handles":)" + hexes({d}) + "}"),
              Json::parse(R"({"associated":1,"dimensions":1,"message":"1 of 1 dimension(s) associated.","points":2})"));
    EXPECT_EQ(dimension(s, d).assoc.at(1).handle, line);
    // Repeats count once; a line among the targets and a dimension over nothing count as none.
    EXPECT_EQ(run(s, "dimreassociate", R"({"handles":)" + hexes({d, line, d, loose}) + "}").at("message"),
              "1 of 2 dimension(s) associated.");
    EXPECT_EQ(run(s, "dimdisassociate", R"({"handles":)" + hexes({d, loose}) + "}"),
              Json::parse(R"({"disassociated":1,"message":"1 disassociated."})"));
    EXPECT_TRUE(dimension(s, d).assoc.empty());
    EXPECT_EQ(run(s, "dimreassociate", R"({"handles":)" + hexes({line}) + "}").at("message"),
              "0 of 0 dimension(s) associated.");

    // A model-space dimension is matched against model space even while a layout is current.
    run(s, "layout.set", R"({"name":"Layout1"})");
    ASSERT_NE(s.space(), brivok_doc::Space::model());
    EXPECT_EQ(run(s, "dimreassociate", R"({"handles":)" + hexes({d}) + "}").at("points"), 2);

    // The typed face selects, runs and echoes the message.
    run(s, "layout.set", R"({"name":"Model"})");
    s.set_selection({d});
    type(s, {"dimdisassociate"});
    EXPECT_EQ(s.output().back(), "1 disassociated.");
}

TEST(DimSpaceJson, StepsBehindTheBase) {
    Session s = session();
    const Handle base = plain_dim(s, 1);
    const Handle far = plain_dim(s, 5);
    const Handle near = plain_dim(s, 3);
    const Handle below = plain_dim(s, -2);
    EXPECT_EQ(run(s, "dimspace", R"({"base":")" + base.hex() + R"(","handles":)" + hexes({far, base, near}) +
                                     R"(,"spacing":0.5})"),
              Json::parse(R"({"spaced":2})"));
    EXPECT_NEAR(dimension(s, near).defpt.y, 1.5, 1e-12);
    EXPECT_NEAR(dimension(s, far).defpt.y, 2.0, 1e-12);
    EXPECT_NEAR(dimension(s, base).defpt.y, 1.0, 1e-12);
    // A negative spacing is refused; below the points: placed first; no spacing: the automatic one
    // (2 x DIMDLI).
    EXPECT_EQ(refusal(s, "dimspace", R"({"base":")" + base.hex() + R"(","handles":)" + hexes({far, below}) +
                                         R"(,"spacing":-1})"),
              "invalid parameters for `dimspace`: `spacing` must be zero or positive");
    run(s, "dimspace", R"({"base":")" + base.hex() + R"(","handles":)" + hexes({far, below}) + "}");
    EXPECT_NEAR(dimension(s, below).defpt.y, 1.76, 1e-12);
    EXPECT_NEAR(dimension(s, far).defpt.y, 2.52, 1e-12);
    EXPECT_FALSE(dimension(s, below).userTextPos);
    run(s, "dimspace", R"({"base":")" + base.hex() + R"(","handles":)" + hexes({far}) + R"(,"spacing":0})");
    EXPECT_NEAR(dimension(s, far).defpt.y, 1.0, 1e-12);

    const Handle circle = *s.add_entity(ent::Circle{{50, 50, 0}, 5});
    const Handle radius = handle_of(run(s, "dimradius", R"({"handle":")" + circle.hex() + R"("})"));
    const std::string bad = "invalid parameters for `dimspace`: ";
    EXPECT_EQ(refusal(s, "dimspace", R"({"handles":)" + hexes({far}) + "}"), bad + "`base` dimension is required");
    EXPECT_EQ(refusal(s, "dimspace", R"({"base":-1,"handles":)" + hexes({far}) + "}"),
              bad + "`base` dimension is required");
    EXPECT_EQ(refusal(s, "dimspace", R"({"base":")" + circle.hex() + R"(","handles":)" + hexes({far}) + "}"),
              bad + "`base` is not a dimension");
    EXPECT_EQ(refusal(s, "dimspace", R"({"base":")" + radius.hex() + R"(","handles":)" + hexes({far}) + "}"),
              bad + "base must be a linear or aligned dimension");
}

TEST(DimSpaceTyped, BaseTargetsAndValue) {
    Session s = session();
    const Handle base = plain_dim(s, 1);
    const Handle far = plain_dim(s, 5);
    const Handle line = add_line(s, 0, -50, 10, -50);
    s.settings().pickfirst = false;
    type(s, {"dimspace"});
    EXPECT_EQ(s.prompt_text(), "Select base dimension");
    ASSERT_TRUE(s.feed(Input::handles({line})));
    EXPECT_EQ(s.output().back(), "Select a dimension.");
    ASSERT_TRUE(s.feed(Input::handles({base})));
    EXPECT_EQ(s.prompt_text(), "Select dimensions to space");
    ASSERT_TRUE(s.feed(Input::handles({far})));
    type(s, {""});
    EXPECT_EQ(s.prompt_text(), "Enter value [Auto] <Auto>");
    type(s, {"-2"});
    EXPECT_EQ(s.output().back(), "Requires a non-negative number or Auto.");
    type(s, {"0.5"});
    EXPECT_EQ(s.output().back(), "1 dimension(s) spaced.");
    EXPECT_NEAR(dimension(s, far).defpt.y, 1.5, 1e-12);
}
