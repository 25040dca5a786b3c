// The parameters manager, the constraint settings, deleting, showing and inspecting constraints.
#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::constraints;

namespace {

// Line 100 with d1 (its length, 10) as constraint #1 and Horizontal #2; line 101 free.
Session measured() {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {4, 9}}});
    run(s, "dcaligned", R"({"h1":"100"})");
    run(s, "gchorizontal", R"({"h1":"100"})");
    s.take_output();
    return s;
}

}  // namespace

TEST(Parameters, ListSetAndDelete) {
    Session bare = with_lines({});
    EXPECT_EQ(run(bare, "parameters", "{}").dump(), R"({"message":"No parameters.","parameters":[]})");

    Session s = measured();
    Json r = run(s, "parameters", R"({"name":" width ","expr":" 2*d1 ","value":3,"description":"twice"})");
    EXPECT_EQ(r["message"], "d1 = 10 (10); width = 2*d1 (20)");
    EXPECT_EQ(r["parameters"][1]["description"], "twice");
    EXPECT_EQ(run(s, "parameters", R"({"name":"h","value":2.50})")["parameters"][2]["expr"], "2.5");
    // A name that is not a string is refused, and nothing changes.
    EXPECT_EQ(refusal(s, "parameters", R"({"name":5,"expr":"1"})"),
              "invalid parameters for `parameters`: `name` (text) is required");
    EXPECT_EQ(run(s, "parameters", "{}")["parameters"].size(), 3u);
    // Setting a constraint's name drives its geometry.
    run(s, "parameters", R"({"name":"d1","expr":"h*4"})");
    EXPECT_NEAR(line_at(s, 0x100).b.x - line_at(s, 0x100).a.x, 10.0, 1e-6);

    auto before = *s.doc();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name":"w"})", "invalid parameters for `parameters`: `expr` or `value` is required"},
        {R"({"name":"w","value":"3"})", "invalid parameters for `parameters`: `expr` or `value` is required"},
        {R"({"name":"pi","expr":"1"})", "invalid parameter name `pi`"},
        {R"({"name":"w","expr":"zz"})", "parameter `w`: unknown parameter `zz`"},
        {R"({"delete":"d1"})", "`d1` belongs to a dimensional constraint; delete the constraint instead"},
        {R"({"delete":" h"})", "no parameter ` h`"},
        {R"({"delete":"h"})", "`h` is used by `d1`"},
    };
    for (const auto& [params, text] : cases) EXPECT_EQ(refusal(s, "parameters", params), text) << params;
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(run(s, "parameters", R"({"delete":"width"})")["message"], "d1 = h*4 (10); h = 2.5 (2.5)");
}

TEST(ConstraintSettings, ClampsRefusesWrongTypesAndWritesOnlyChanges) {
    Session s = with_lines({});
    const auto depth = undo_depth(s);
    // A value of the wrong type is refused, and the settings stay as they were.
    EXPECT_EQ(refusal(s, "constraintsettings", R"({"infer":1,"barsVisible":"no"})"),
              "invalid parameters for `constraintsettings`: `infer` (true/false) is required");
    EXPECT_EQ(refusal(s, "constraintsettings", R"({"barsVisible":"no"})"),
              "invalid parameters for `constraintsettings`: `barsVisible` (true/false) is required");
    Json same = run(s, "constraintsettings", "{}");
    EXPECT_EQ(same["infer"], false);
    EXPECT_EQ(same["barsVisible"], true);
    EXPECT_EQ(undo_depth(s), depth);

    Json r = run(s, "constraintsettings",
                 R"({"distanceTolerance":-3,"angleTolerance":90,"barTransparency":95.7,"autoTypes":["gcparallel",3,"x","EQUAL"]})");
    EXPECT_EQ(r.dump(),
              R"({"angleTolerance":45.0,"autoTypes":["Parallel","Equal"],"barExceptions":[],"barTransparency":90,)"
              R"("barsVisible":true,"dimExceptions":[],"dimsVisible":true,"distanceTolerance":0.0,"infer":false})");
    EXPECT_EQ(run(s, "constraintsettings", R"({"distanceTolerance":5e9,"barTransparency":37.9})")["barTransparency"], 37);
    EXPECT_EQ((*s.doc())->parametric->settings.distanceTolerance, 1e6);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ((*s.doc())->parametric->settings.barTransparency, 90);
}

TEST(DelConstraint, ByIdsOrObjects) {
    Session s = measured();
    run(s, "dcaligned", R"({"h1":"101"})");  // #3
    run(s, "gcparallel", R"({"h1":"100","h2":"101"})");  // #4
    EXPECT_EQ(refusal(s, "delconstraint", "{}"),
              "invalid parameters for `delconstraint`: select objects (or pass `handles` / `ids`)");
    // Only whole unsigned integers below 2^32 are ids: anything else is refused rather than taken
    // for no ids, which would delete the constraints of the objects instead. With ids the
    // handles are not looked at.
    for (const char* bad : {R"({"ids":[3,-1],"handles":["100"]})", R"({"ids":[4294967296],"handles":["100"]})",
                            R"({"ids":["x"],"handles":["100"]})", R"({"ids":3,"handles":["100"]})"}) {
        EXPECT_EQ(refusal(s, "delconstraint", bad),
                  "invalid parameters for `delconstraint`: `ids` (an array of constraint numbers) is required");
    }
    EXPECT_EQ(run(s, "delconstraint", R"({"ids":[3],"handles":["100"]})").dump(),
              R"({"message":"1 constraint(s) removed","removed":1})");
    EXPECT_EQ(run(s, "delconstraint", R"({"ids":[],"handles":["100"]})")["removed"], 0);
    EXPECT_FALSE(s.execute("delconstraint", Json::parse(R"({"ids":[1],"handles":"x"})")));

    // A name an expression needs blocks the deletion, unless that expression was already broken.
    run(s, "parameters", R"({"name":"width","expr":"d1*2"})");
    EXPECT_EQ(refusal(s, "delconstraint", R"({"handles":["100"]})"), "`d1` is used by `width`");
    EXPECT_EQ(constraint_count(s), 3u);
    run(s, "parameters", R"({"delete":"width"})");
    EXPECT_EQ(run(s, "delconstraint", R"({"handles":["100"]})")["removed"], 3);
    EXPECT_EQ(constraint_count(s), 0u);
}

TEST(ConstraintBar, ShowHideAndAll) {
    Session s = measured();
    auto exceptions = [&](std::string_view id, std::string_view params) { return run(s, id, params)["exceptions"].dump(); };
    EXPECT_EQ(exceptions("constraintbar", R"({"mode":"HIDE","handles":["100","101"]})"), R"(["100","101"])");
    // Again: nothing changes and no undo step is recorded.
    const auto depth = undo_depth(s);
    EXPECT_EQ(exceptions("constraintbar", R"({"mode":"hide","handles":["100"]})"), R"(["101","100"])");
    EXPECT_EQ(exceptions("constraintbar", R"({"mode":"hide","handles":["100"]})"), R"(["101","100"])");
    EXPECT_EQ(undo_depth(s), depth + 1);
    EXPECT_EQ(exceptions("constraintbar", R"({"handles":["101"]})"), R"(["100"])");
    EXPECT_EQ(run(s, "constraintbar.hideall", "{}").dump(),
              R"({"exceptions":[],"message":"Constraint bars: hideall","visible":false})");
    // Shown while hidden: the objects become the exceptions; dynamic dimensions keep their own list.
    EXPECT_EQ(exceptions("constraintbar", R"({"mode":"show","handles":["101"]})"), R"(["101"])");
    EXPECT_EQ(exceptions("dcdisplay", R"({"mode":"hide","handles":["100"]})"), R"(["100"])");
    EXPECT_EQ((*s.doc())->parametric->settings.barExceptions, std::vector<Handle>{Handle(0x101)});

    const auto before = *s.doc();
    EXPECT_EQ(refusal(s, "dcdisplay", R"({"mode":"x","handles":["100"]})"), "invalid parameters for `dcdisplay`: unknown mode `x`");
    EXPECT_EQ(refusal(s, "constraintbar", R"({"mode":"hide"})"),
              "invalid parameters for `constraintbar`: select objects (or pass `handles`)");
    EXPECT_EQ(*s.doc(), before);
}

TEST(ConstraintReports, InspectAndDof) {
    Session s = measured();
    Json r = run(s, "constraints.inspect", "{}");
    EXPECT_EQ(r["constraints"].size(), 2u);
    EXPECT_EQ(r["dof"].dump(), R"({"dof":2,"message":"2 degrees of freedom remaining","redundant":0,"status":"under"})");
    EXPECT_EQ(r["glyphs"][1]["anchors"].dump(), R"([{"x":5.0,"y":0.0}])");
    EXPECT_EQ(r["parameters"][0]["name"], "d1");
    EXPECT_EQ(r["satisfied"], true);
    EXPECT_EQ(r["settings"]["barTransparency"], 50);
    EXPECT_EQ(run(s, "constraints.dof", R"({"handles":["101"]})")["status"], "unconstrained");
    EXPECT_EQ(run(s, "constraints.dof", "{}")["dof"], 2);
}

TEST(ConstraintManagement, TypedFaces) {
    Session s = measured();
    type(s, {"par"});
    EXPECT_EQ(s.take_output().back(), "d1 = 10 (10)");
    type(s, {"constraintbar", "5,0", ""});
    EXPECT_EQ(s.take_output().back(), "Constraint bars: show");
    type(s, {"dcdisplay.hideall"});
    EXPECT_EQ(s.take_output().back(), "Dynamic constraints: hideall");
    EXPECT_FALSE((*s.doc())->parametric->settings.dimsVisible);
    type(s, {"csettings"});
    EXPECT_TRUE(s.take_output().empty());
    // A refused deletion is echoed and ends the command.
    run(s, "parameters", R"({"name":"w","expr":"d1*2"})");
    type(s, {"delconstraint", "5,0", ""});
    EXPECT_EQ(s.take_output().back(), "`d1` is used by `w`");
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_EQ(constraint_count(s), 2u);
    run(s, "parameters", R"({"delete":"w"})");
    type(s, {"delconstraint", "5,0", ""});
    EXPECT_EQ(s.take_output().back(), "2 constraint(s) removed");
    EXPECT_EQ(constraint_count(s), 0u);
}

// Started with objects already selected, the selection machines of the family run at once and
// end with nothing selected, as they do after picking: a following command does not take the
// same objects again.
TEST(ConstraintManagement, PreselectedRunEmptiesTheSelection) {
    for (const char* command : {"delconstraint", "autoconstrain", "constraintbar", "dcdisplay"}) {
        SCOPED_TRACE(command);
        Session s = measured();
        s.set_selection({Handle(0x100)});
        type(s, {command});
        EXPECT_EQ(s.running_machine(), nullptr);
        EXPECT_TRUE(s.selection().empty());
    }
}
