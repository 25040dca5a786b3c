// AUTOCONSTRAIN, CONSTRAINTINFER and the inference after drawing commands.
#include <fmt/format.h>

#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::constraints;

TEST(Autoconstrain, AddsInferredConstraintsOrNothing) {
    Session s = session();
    run(s, "line", R"({"points":[[0,0],[3,4]]})");
    run(s, "line", R"({"points":[[10,0],[13,4]]})");
    run(s, "line", R"({"points":[[50,50],[53,51]]})");
    EXPECT_EQ(refusal(s, "autoconstrain", "{}"),
              "invalid parameters for `autoconstrain`: select objects (or pass `handles`)");

    // Nothing to infer: the drawing and the undo stack stay as they were.
    auto d = *s.doc();
    const auto steps = s.state().value()->undo_depth();
    EXPECT_EQ(run(s, "autoconstrain", R"({"handles":["102"]})").dump(),
              R"x({"added":0,"ids":[],"message":"0 constraint(s) applied to 1 object(s)"})x");
    EXPECT_EQ(s.doc()->get(), d.get());
    EXPECT_EQ(s.state().value()->undo_depth(), steps);

    // The types list reads kind names; an unknown word matches nothing.
    EXPECT_EQ(run(s, "autoconstrain", R"({"handles":["100","101"],"types":["gcparallel",5,"bogus"]})").dump(),
              R"x({"added":1,"ids":[1],"message":"1 constraint(s) applied to 2 object(s)"})x");
    // A tolerance that is no number is refused, not taken as the setting's.
    EXPECT_EQ(refusal(s, "autoconstrain", R"({"handles":["100","101"],"tolerance":"9"})"),
              "invalid parameters for `autoconstrain`: `tolerance` (number) is required");
    EXPECT_EQ(run(s, "autoconstrain", R"({"handles":["100","101"]})")["added"], 1) << "Equal";
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(constraint_count(s), 1u);
}

TEST(ConstraintInfer, ValuesBothFaces) {
    Session s = session();
    const std::pair<const char*, int> ok[] = {{R"({"value":"1"})", 1}, {R"({"value":0})", 0}, {R"({"value":1.0})", 1},
                                              {R"({"value":false})", 0}, {R"({"value":true})", 1}, {"{}", 1},
                                              {R"({"value":null})", 1}};
    for (const auto& [params, value] : ok) {
        EXPECT_EQ(run(s, "constraintinfer", params).dump(),
                  fmt::format(R"({{"message":"CONSTRAINTINFER = {0}","value":{0}}})", value))
            << params;
    }
    for (const char* params : {R"({"value":2})", R"({"value":"yes"})", R"({"value":[1]})"}) {
        EXPECT_EQ(refusal(s, "constraintinfer", params), "invalid parameters for `constraintinfer`: `value` must be 0 or 1");
    }
    // Setting what is already set changes nothing, so no undo step.
    auto d = *s.doc();
    run(s, "constraintinfer", R"({"value":1})");
    EXPECT_EQ(s.doc()->get(), d.get());

    type(s, {"constraintinfer", "on"});
    EXPECT_EQ(s.take_output().back(), "Requires an integer between 0 and 1.");
    type(s, {"0"});
    EXPECT_FALSE((*s.doc())->parametric->settings.infer);
    type(s, {"constraintinfer", ""});
    EXPECT_FALSE((*s.doc())->parametric->settings.infer);
    type(s, {"constraintinfer", "1"});
    EXPECT_TRUE((*s.doc())->parametric->settings.infer);
}

TEST(ConstraintInfer, DrawingInfersOnlyWhenOn) {
    Session s = session();
    run(s, "line", R"({"points":[[0,0],[10,0]]})");
    run(s, "line", R"({"points":[[10,0],[10,5]]})");
    EXPECT_EQ(constraint_count(s), 0u) << "off by default";
    run(s, "constraintinfer", R"({"value":1})");
    run(s, "line", R"({"points":[[10,5],[0,5]]})");
    EXPECT_GE(constraint_count(s), 2u) << "coincident end and horizontal";
    const auto before = constraint_count(s);
    // A constraint command does not infer.
    run(s, "gcfix", R"({"h1":"100"})");
    EXPECT_EQ(constraint_count(s), before + 1);
}

// Inference after drawing takes only points that meet to rounding, wherever they lie: at survey
// coordinates its tolerance had grown to millimetres, so an end drawn 2 mm from another was
// joined to it and moved there.
TEST(ConstraintInfer, OnlyMeetingEndsJoinAnywhere) {
    for (Vec2 o : {Vec2{0, 0}, Vec2{5e5, 4.5e6}}) {
        for (double gap : {0.0, 0.002}) {
            SCOPED_TRACE(fmt::format("{} at {}", gap, o.y));
            Session s = session();
            run(s, "constraintinfer", R"({"value":1})");
            run(s, "line", fmt::format(R"({{"points":[[{},{}],[{},{}]]}})", o.x, o.y, o.x + 10, o.y + 3));
            run(s, "line", fmt::format(R"({{"points":[[{},{}],[{},{}]]}})", o.x + 10 + gap, o.y + 3, o.x + 14, o.y + 9));
            EXPECT_EQ(constraint_count(s), gap == 0.0 ? 1u : 0u);
            EXPECT_EQ(line_at(s, 0x101).a.x, o.x + 10 + gap);
        }
    }
}
