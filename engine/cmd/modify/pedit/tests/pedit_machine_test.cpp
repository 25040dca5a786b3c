// PEDIT's typed face.
#include "engine/cmd/modify/pedit/pedit.hpp"

#include "engine/cmd/modify/pedit/tests/pedit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::pedit;
using Type = ent::EntityKind::Type;

namespace {

// Starts PEDIT on the polyline through the selection.
void start_on(Session& s, Handle h) {
    s.set_selection({h});
    ASSERT_TRUE(s.cmdline("pedit"));
}

}  // namespace

TEST(PeditMachine, PicksConvertsAndAsksForOnePolyline) {
    Session s = session();
    const Handle line = add(s, ent::Line{{0, 0, 0}, {4, 0, 0}});
    type(s, {"pedit"});
    EXPECT_EQ(s.prompt_text(), "Select polyline or [Multiple]");
    type(s, {"m"});
    EXPECT_EQ(s.output().back(), "Select one polyline (Multiple is available through the JSON form).");
    type(s, {"9,9"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    type(s, {"2,0"});
    EXPECT_EQ(s.prompt_text(), "Object selected is not a polyline. Do you want to turn it into one? [Yes/No] <Y>");
    type(s, {"no"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(entity(s, line).kind.type(), Type::Line);

    type(s, {"pedit", "2,0", ""});
    EXPECT_EQ(entity(s, line).kind.type(), Type::LwPolyline);
    EXPECT_EQ(s.prompt_text(), "Enter an option [Close/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo]");
    type(s, {"c"});
    EXPECT_EQ(s.prompt_text(), "Enter an option [Open/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo]");
    type(s, {"zz"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_TRUE(s.selection().empty());
    // The whole command is one undo step.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(entity(s, line).kind.type(), Type::Line);
}

TEST(PeditMachine, FitDecurveUndoAndWidth) {
    Session s = session();
    const auto start = poly({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    const Handle h = add(s, start);
    start_on(s, h);
    type(s, {"f"});
    const auto fitted = lw(s, h);
    EXPECT_EQ(fitted.vertices.size(), 7u);
    type(s, {"d"});
    EXPECT_EQ(lw(s, h), start);  // the captured vertices, straight
    type(s, {"u"});
    EXPECT_EQ(lw(s, h), fitted);
    type(s, {"u"});
    EXPECT_EQ(lw(s, h), start);
    type(s, {"u"});  // nothing left: says nothing
    type(s, {"w", "-1"});
    EXPECT_EQ(s.output().back(), "Requires a non-negative width.");
    type(s, {"0.5"});
    EXPECT_EQ(lw(s, h).const_width, 0.5);
    type(s, {""});

    // A width that takes the polyline beyond the drawing's range is refused when it is given;
    // the edits before it stay, and Undo goes back past them only.
    Session far = session();
    const Handle e = add(far, poly({{0, 999999999000}, {10, 999999999000}, {20, 0}}));
    start_on(far, e);
    type(far, {"c", "w", "5e11"});
    EXPECT_NE(far.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_EQ(far.prompt_text().rfind("Specify new width", 0), 0u) << far.prompt_text();
    EXPECT_TRUE(lw(far, e).closed);
    type(far, {"", "u"});
    EXPECT_FALSE(lw(far, e).closed);
    type(far, {"c", ""});
    EXPECT_TRUE(lw(far, e).closed);
    EXPECT_EQ(lw(far, e).const_width, 0);
}

// Decurve takes away what Fit and Spline made and nothing else: the edits before and after them
// stay, and a join's objects are not lost.
TEST(PeditMachine, DecurveKeepsTheOtherEdits) {
    struct Case {
        std::vector<const char*> typed;
        std::vector<Vec2> points;
        double width;
    };
    const Case cases[] = {
        {{"e", "n", "m", "12,0", "x", "d"}, {{0, 0}, {12, 0}, {10, 10}}, 0},
        {{"e", "n", "m", "12,0", "x", "s", "d"}, {{0, 0}, {12, 0}, {10, 10}}, 0},
        {{"j", "5,10", "", "d"}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0},
        {{"j", "5,10", "", "f", "d"}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0},
        {{"f", "w", "2", "d"}, {{0, 0}, {10, 0}, {10, 10}}, 2},
        {{"f", "r", "d"}, {{10, 10}, {10, 0}, {0, 0}}, 0},
        {{"f", "d", "u", "u", "e", "i", "5,-1", "x", "f", "d"}, {{0, 0}, {5, -1}, {10, 0}, {10, 10}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.typed));
        Session s = session();
        const Handle h = add(s, poly({{0, 0}, {10, 0}, {10, 10}}));
        const Handle other = add(s, ent::Line{{10, 10, 0}, {0, 10, 0}});
        start_on(s, h);
        for (const char* t : c.typed) type(s, {t});
        const auto got = lw(s, h);
        std::vector<Vec2> points;
        for (const auto& v : got.vertices) {
            points.push_back(v.p);
            EXPECT_EQ(v.bulge, 0);
        }
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(got.const_width, c.width);
        // The line is either in the polyline or still in the drawing.
        const bool joined = c.points.size() == 4 && c.points.back() == Vec2{0, 10};
        EXPECT_EQ((*s.doc())->entity(other) == nullptr, joined);
        type(s, {""});
    }
}

TEST(PeditMachine, VertexMarkInsertWidthAndTangent) {
    Session s = session();
    const Handle h = add(s, poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    start_on(s, h);
    type(s, {"e"});
    EXPECT_EQ(s.prompt_text(),
              "Enter a vertex editing option [Next/Previous/Break/Insert/Move/Regen/Straighten/Tangent/Width/eXit] <N>");
    type(s, {"p"});  // from vertex 0 to vertex 3
    type(s, {"n"});  // and round to 0
    type(s, {"n", "i", "5,-5"});
    EXPECT_EQ(lw(s, h).vertices[2].p, (Vec2{5, -5}));
    // The inserted vertex is marked: moving now moves it.
    type(s, {"m", "6,-6"});
    EXPECT_EQ(lw(s, h).vertices[2].p, (Vec2{6, -6}));
    type(s, {"w", "2"});
    EXPECT_EQ(s.prompt_text(), "Specify ending width for next segment <2.0000>");
    type(s, {""});
    EXPECT_EQ(lw(s, h).vertices[2].start_width, 2);
    EXPECT_EQ(lw(s, h).vertices[2].end_width, 2);

    // A tangent at the first vertex steers the next Fit; a point on the vertex is refused.
    type(s, {"p", "p", "t", "0,0"});
    EXPECT_EQ(s.output().back(), "Specify a point away from the vertex.");
    // Without it the curve leaves up and to the right (clockwise); straight down it turns the
    // other way.
    type(s, {"270", "x", "f"});
    EXPECT_GT(lw(s, h).vertices[0].bulge, 0);
    type(s, {""});
}

TEST(PeditMachine, BreakStraightenAndUndo) {
    Session s = session();
    const Handle h = add(s, poly({{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}}));
    start_on(s, h);
    type(s, {"e", "n", "s", "n", "n", "n"});
    EXPECT_EQ(s.prompt_text(), "Enter an option [Next/Previous/Go/eXit] <N>");
    type(s, {"g"});
    EXPECT_EQ(lw(s, h).vertices.size(), 4u);
    EXPECT_EQ(lw(s, h).vertices[1].p, (Vec2{1, 0}));
    // Mark still on vertex 1 (straightened 1..4): break there in two.
    type(s, {"b", "g"});
    const auto count = (*s.doc())->model.len();
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(lw(s, h).vertices.size(), 2u);
    type(s, {"x", "u"});
    EXPECT_EQ((*s.doc())->model.len(), 1u);
    EXPECT_EQ(lw(s, h).vertices.size(), 4u);
    type(s, {""});
}

TEST(PeditMachine, JoinAndLockedWrites) {
    Session s = session();
    const Handle h = add(s, poly({{0, 0}, {10, 0}}));
    const Handle far = add(s, ent::Line{{20, 20, 0}, {30, 20, 0}});
    const Handle touching = add(s, ent::Line{{10, 0, 0}, {10, 5, 0}});
    start_on(s, h);
    s.set_selection({});
    type(s, {"j", "25,20", ""});
    EXPECT_EQ(s.output().back(), "0 segments added to polyline");
    type(s, {"j", "10,3", ""});
    EXPECT_EQ(s.output().back(), "1 segments added to polyline");
    EXPECT_EQ((*s.doc())->entity(touching), nullptr);
    EXPECT_NE((*s.doc())->entity(far), nullptr);
    // Undo takes the join back whole: the polyline as it was and the line it took.
    type(s, {"u"});
    EXPECT_EQ(lw(s, h), poly({{0, 0}, {10, 0}}));
    ASSERT_NE((*s.doc())->entity(touching), nullptr);
    EXPECT_EQ(entity(s, touching).kind, (ent::EntityKind(ent::Line{{10, 0, 0}, {10, 5, 0}})));
    type(s, {"j", "10,3", ""});
    EXPECT_EQ((*s.doc())->entity(touching), nullptr);
    type(s, {""});

    // The machine's own writes check the lock as the JSON face does.
    lock(s, "Held");
    const Handle held = add(s, poly({{0, 9}, {1, 10}, {2, 9}}), "Held");
    start_on(s, held);
    type(s, {"d"});
    EXPECT_EQ(s.output().back(), "The object is on a locked layer.");
    type(s, {"f"});
    EXPECT_EQ(s.output().back(), "The object is on a locked layer.");
    type(s, {""});
    const Handle held_line = add(s, ent::Line{{0, 50, 0}, {4, 50, 0}}, "Held");
    type(s, {"pedit", "2,50", "y"});
    EXPECT_EQ(s.output().back(), "The object is on a locked layer.");
    EXPECT_EQ(entity(s, held_line).kind.type(), Type::Line);
}

// Undo inside the command puts the objects a join took back in their places in the draw order.
TEST(PeditMachine, JoinUndoKeepsTheDrawOrder) {
    Session s = session();
    const Handle h = add(s, poly({{0, 0}, {10, 0}}));
    add(s, ent::Line{{10, 0, 0}, {10, 5, 0}});
    add(s, ent::Circle{{50, 50, 0}, 1});
    add(s, ent::Line{{0, 0, 0}, {0, -5, 0}});
    const auto before = (*s.doc())->model.handles();
    start_on(s, h);
    s.set_selection({});
    type(s, {"j", "10,3", "0,-3", ""});
    EXPECT_EQ(s.output().back(), "2 segments added to polyline");
    type(s, {"u"});
    EXPECT_EQ((*s.doc())->model.handles(), before);
    type(s, {""});
    EXPECT_EQ((*s.doc())->model.handles(), before);
}
