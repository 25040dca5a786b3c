// SPLINEDIT's typed face.
#include "engine/cmd/modify/splinedit/splinedit.hpp"

#include <fmt/format.h>

#include "engine/cmd/modify/splinedit/tests/splinedit_support.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::splinedit;
using brivok_geom::Spline;
using Type = ent::EntityKind::Type;

namespace {

// "x,y" of a point on the spline, for picking it.
std::string on(const Spline& s) {
    const auto [a, b] = s.domain();
    const Vec2 p = s.eval((a + b) / 2);
    return fmt::format("{},{}", p.x, p.y);
}

}  // namespace

TEST(SplineditMachine, PickMenusAndWeightUndo) {
    Session s = session();
    const Spline cubic = Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);
    const Handle h = add(s, cubic);
    add(s, ent::Line{{0, 10, 0}, {4, 10, 0}});
    type(s, {"splinedit"});
    EXPECT_EQ(s.prompt_text(), "Select spline");
    type(s, {"2,10"});
    EXPECT_EQ(s.output().back(), "Object selected is not a spline.");
    type(s, {on(cubic).c_str()});
    EXPECT_EQ(s.prompt_text(), "Enter an option [Close/Join/Edit vertex/convert to Polyline/Reverse/Undo/eXit] <eXit>");
    type(s, {"f"});
    EXPECT_EQ(s.output().back(), "The spline has no fit data.");
    type(s, {"e", "w"});
    EXPECT_EQ(s.prompt_text(), "Enter new weight (current = 1.0000) [Next/Previous/Select point/eXit] <N>");
    type(s, {"0"});
    EXPECT_EQ(s.output().back(), "Requires a positive weight.");
    type(s, {"2", "n", "3"});
    EXPECT_EQ(sp(s, h).weights, (std::vector<double>{2, 3, 1, 1}));
    type(s, {"x", "x", "u"});
    EXPECT_EQ(sp(s, h).weights, (std::vector<double>{2, 1, 1, 1}));
    type(s, {"u"});
    EXPECT_TRUE(sp(s, h).weights.empty());
    type(s, {"u"});
    EXPECT_EQ(s.output().back(), "All edits have been undone.");
    type(s, {"x"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_TRUE(s.selection().empty());

    type(s, {"splinedit", ""});
    EXPECT_EQ(s.running_command(), nullptr);
}

TEST(SplineditMachine, FitDataMenuAndConversion) {
    Session s = session();
    const Spline fitted = Spline::fit_with(std::vector<Vec2>{{0, 0}, {2, 2}, {4, 0}, {6, 2}}, false, {});
    const Handle h = add(s, fitted);
    type(s, {"splinedit", on(fitted).c_str()});
    EXPECT_EQ(s.prompt_text(),
              "Enter an option [Close/Join/Fit data/Edit vertex/convert to Polyline/Reverse/Undo/eXit] <eXit>");
    type(s, {"f"});
    EXPECT_EQ(s.prompt_text(),
              "Enter a fit data option [Add/Close/Delete/Kink/Move/Purge/Tangents/toLerance/eXit] <eXit>");
    // Move, then pick the third fit point through Select point and move it.
    type(s, {"m", "s", "4.1,0.1", "4,-1"});
    EXPECT_EQ(sp(s, h).fit[2], (Vec2{4, -1}));
    EXPECT_EQ(s.prompt_text(), "Specify new location [Next/Previous/Select point/eXit] <N>");
    // Add after a picked point, twice in a row: each goes after the one before.
    type(s, {"x", "a", "0,0", "1,0", "1.5,0"});
    EXPECT_EQ(sp(s, h).fit[1], (Vec2{1, 0}));
    EXPECT_EQ(sp(s, h).fit[2], (Vec2{1.5, 0}));
    // Tangents: Enter at the start, a point at the end.
    type(s, {"", "", "t", "", "7,5"});
    EXPECT_FALSE(sp(s, h).fit_opts.start_tangent);
    EXPECT_TRUE(sp(s, h).fit_opts.end_tangent);
    type(s, {"l", "-1"});
    EXPECT_EQ(s.output().back(), "Requires a non-negative fit tolerance.");
    type(s, {"", "x", "p", "5"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(entity(s, h).kind.type(), Type::LwPolyline);

    // A fit point moved where the curve through it overshoots the drawing's range is refused;
    // the point stays where it was, and the moves before it stay.
    const Handle g = add(s, fitted);
    type(s, {"splinedit", on(fitted).c_str(), "f", "m", "0,1", "", "2,999999999999"});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_EQ(sp(s, g).fit[1], (Vec2{2, 2}));
    type(s, {"x", "x", ""});
    EXPECT_EQ(sp(s, g).fit[0], (Vec2{0, 1}));
}

TEST(SplineditMachine, JoinAndItsUndo) {
    Session s = session();
    const Spline cubic = Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);
    const Handle h = add(s, cubic);
    const Handle line = add(s, ent::Line{{4, 0, 0}, {8, 0, 0}});
    type(s, {"splinedit", on(cubic).c_str(), "j"});
    EXPECT_EQ(s.prompt_text(), "Select objects to join to the spline");
    type(s, {"6,0", ""});
    EXPECT_EQ(s.output().back(), "1 object(s) joined into the spline");
    EXPECT_EQ((*s.doc())->entity(line), nullptr);
    type(s, {"u"});
    EXPECT_NE((*s.doc())->entity(line), nullptr);
    EXPECT_EQ(sp(s, h), cubic);
    type(s, {"c", "j"});
    EXPECT_EQ(s.output().back(), "Cannot join to a closed spline.");
    type(s, {""});
}

// Undo inside the command puts what a join took back in its place in the draw order, so that
// the command as a whole leaves the drawing as it found it.
TEST(SplineditMachine, JoinUndoKeepsTheDrawOrder) {
    Session s = session();
    const Spline cubic = Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);
    add(s, cubic);
    add(s, ent::Line{{4, 0, 0}, {8, 0, 0}});
    add(s, ent::Circle{{50, 50, 0}, 1});
    add(s, ent::Line{{8, 0, 0}, {8, 4, 0}});
    const auto before = (*s.doc())->model.handles();
    type(s, {"splinedit", on(cubic).c_str(), "j", "6,0", "8,2", ""});
    EXPECT_EQ(s.output().back(), "2 object(s) joined into the spline");
    type(s, {"u"});
    EXPECT_EQ((*s.doc())->model.handles(), before);
    type(s, {"x"});
    EXPECT_EQ((*s.doc())->model.handles(), before);
}
