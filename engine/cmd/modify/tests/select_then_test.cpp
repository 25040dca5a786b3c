// The typed faces of the transform commands, ERASE, EXPLODE and JOIN: select, then act.
#include <fmt/format.h>

#include "engine/cmd/modify/select_then.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;

namespace {

// A session with lines from (x0, y0) to (x1, y1); gives their handles.
std::vector<Handle> draw_lines(Session& s, std::initializer_list<std::array<double, 4>> lines) {
    std::vector<Handle> out;
    for (const auto& l : lines) {
        auto r = s.execute("line", Json{{"points", Json::array({Json::array({l[0], l[1]}), Json::array({l[2], l[3]})})}});
        EXPECT_TRUE(r) << r.error().text();
        out.push_back(answer_handles(*r).front());
    }
    s.set_selection({});
    return out;
}

std::pair<Vec3, Vec3> line_ends(const Session& s, Handle h) {
    const ent::Entity e = entity(s, h);
    const auto* l = e.kind.get_if<ent::EntityKind::Type::Line>();
    EXPECT_TRUE(l != nullptr);
    return l ? std::pair{l->a, l->b} : std::pair<Vec3, Vec3>{};
}

void near(std::pair<Vec3, Vec3> got, std::pair<Vec3, Vec3> want) {
    EXPECT_NEAR(got.first.x, want.first.x, 1e-9);
    EXPECT_NEAR(got.first.y, want.first.y, 1e-9);
    EXPECT_NEAR(got.second.x, want.second.x, 1e-9);
    EXPECT_NEAR(got.second.y, want.second.y, 1e-9);
}

}  // namespace

TEST(SelectThen, PreselectionActsAtOnce) {
    Session s = session();
    auto h = draw_lines(s, {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 0}, {5, 5, 6, 6}});
    s.set_selection({h[3]});
    type(s, {"erase"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_FALSE((*s.doc())->entity(h[3]));
    EXPECT_TRUE(s.selection().empty());

    s.set_selection({h[0], h[1], h[2]});
    type(s, {"j"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.output().back(), "3 objects joined into 1 polyline");
    EXPECT_EQ(model(s).size(), 1u);
    ASSERT_EQ((**s.state()).undo_stack().back().label, "Join");

    // A failed join is told and ends the command without a change.
    auto more = draw_lines(s, {{10, 0, 11, 0}, {20, 0, 21, 0}});
    s.set_selection(more);
    type(s, {"join"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.output().back(), "Objects are not connected.");
    EXPECT_TRUE((*s.doc())->entity(more[0]));
}

TEST(SelectThen, MoveAndCopy) {
    Session s = session();
    auto h = draw_lines(s, {{0, 0, 1, 0}});
    type(s, {"move", "all", ""});
    EXPECT_EQ(s.prompt_text(), "Specify base point [Displacement] <Displacement>");
    type(s, {"5,5"});
    EXPECT_EQ(s.prompt_text(), "Specify second point or <use first point as displacement>");
    type(s, {""});  // the base point is the displacement
    near(line_ends(s, h[0]), {p3(5, 5), p3(6, 5)});

    type(s, {"m", "all", "", "d"});
    EXPECT_EQ(s.prompt_text(), "Specify displacement <0,0>");
    type(s, {"10,0"});
    near(line_ends(s, h[0]), {p3(15, 5), p3(16, 5)});
    type(s, {"m", "all", "", "", ""});  // Enter twice: no displacement
    near(line_ends(s, h[0]), {p3(15, 5), p3(16, 5)});
    EXPECT_EQ(s.running_command(), nullptr);

    const std::size_t steps = (**s.state()).undo_depth();
    type(s, {"copy", "all", "", "0,0", "0,1", "0,2"});
    EXPECT_EQ(s.prompt_text(), "Specify second point [Array/Exit/Undo]");
    type(s, {"a", "", "0,3", "e"});  // Enter at the count: no array
    EXPECT_EQ(s.running_command(), nullptr);
    const auto lines = model_lines(s);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NEAR(lines[3].first.y, 8.0, 1e-12);
    EXPECT_EQ((**s.state()).undo_depth(), steps + 1);
    EXPECT_TRUE(s.selection().empty());

    // A copy beyond the drawing's range is refused when it is given; the copies before and after
    // it stay.
    type(s, {"copy", "all", "", "0,0", "0,10", "1e12,0"});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_NE(s.running_command(), nullptr);
    type(s, {"0,20", ""});
    EXPECT_EQ(model_lines(s).size(), 12u);
    EXPECT_EQ((**s.state()).undo_depth(), steps + 2);
}

// COPY's Undo takes back the copies of the last second point, its Array places n - 1 copies a
// step apart or, with Fit, spread up to the point; all of it is one undo step, none when
// everything was taken back.
TEST(SelectThen, CopyUndoAndArray) {
    Session s = session();
    draw_lines(s, {{0, 0, 1, 0}});
    const std::size_t steps = (**s.state()).undo_depth();
    const auto starts = [&] {
        std::vector<double> y;
        for (const auto& l : model_lines(s)) y.push_back(l.first.y);
        return y;
    };
    type(s, {"copy", "all", "", "0,0", "u"});
    EXPECT_EQ(s.output().back(), "Nothing to undo.");
    type(s, {"0,1", "a"});
    EXPECT_EQ(s.prompt_text(), "Enter number of items to array");
    for (const char* bad : {"1", "2.5", "x", "100001"}) {
        type(s, {bad});
        EXPECT_EQ(s.output().back().rfind("Requires", 0), 0u) << bad << ": " << s.output().back();
        EXPECT_EQ(s.prompt_text(), "Enter number of items to array");
    }
    type(s, {"3"});
    EXPECT_EQ(s.prompt_text(), "Specify second point [Fit]");
    type(s, {"0,10"});  // items at 0, 10, 20
    type(s, {"a", "3", "f", "0,-10"});  // items at 0, -5, -10
    EXPECT_EQ(starts(), (std::vector<double>{0, 1, 10, 20, -5, -10}));
    type(s, {"u"});
    EXPECT_EQ(starts(), (std::vector<double>{0, 1, 10, 20}));
    type(s, {"u", "0,2", "e"});
    EXPECT_EQ(starts(), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ((**s.state()).undo_depth(), steps + 1);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(starts(), (std::vector<double>{0}));

    type(s, {"copy", "all", "", "0,0", "0,1", "u", ""});
    EXPECT_EQ(starts(), (std::vector<double>{0}));
    EXPECT_EQ((**s.state()).undo_depth(), steps);
}

// What a command was given at "Select objects" is used up when it ends, however it ends: left
// selected, the next command that takes a selection would act on it without asking. SELECT's
// own result stays.
TEST(SelectThen, EndedCommandsLeaveNothingSelected) {
    const std::vector<std::vector<const char*>> cases = {
        {"list", "L", ""},           // an inquiry
        {"join", "L", ""},           // refused: one object
        {"move", "L", "", "0,0"},    // cancelled half way
        {"offset", "1", "5,0"},      // cancelled with its object picked
        {"dimoverride", "dimtxt", "1", "", "L", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.front());
        Session s = session();
        draw_lines(s, {{0, 0, 10, 0}});
        for (const char* line : c) ASSERT_TRUE(s.cmdline(line)) << line;
        if (s.running_command() != nullptr) {
            ASSERT_TRUE(s.input(Input::escape()));
        }
        EXPECT_EQ(s.running_command(), nullptr);
        EXPECT_TRUE(s.selection().empty());
    }
    Session s = session();
    const auto h = draw_lines(s, {{0, 0, 10, 0}});
    type(s, {"select", "L", ""});
    EXPECT_EQ(s.selection(), h);
}

TEST(SelectThen, RotateFollowsTheAngleSense) {
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        Session s = session();
        (*s.doc_mut())->header.set_i64("ANGDIR", clockwise ? 1 : 0);
        auto h = draw_lines(s, {{1, 0, 2, 0}});
        type(s, {"rotate", "all", "", "0,0"});
        EXPECT_EQ(s.prompt_text(), "Specify rotation angle [Copy/Reference] <0>");
        type(s, {"90"});
        const double y = clockwise ? -1.0 : 1.0;
        near(line_ends(s, h[0]), {p3(0, y), p3(0, 2 * y)});
        // The angle is the next default, and Enter repeats it.
        type(s, {"ro", "all", "", "0,0"});
        EXPECT_EQ(s.prompt_text(), "Specify rotation angle [Copy/Reference] <90>");
        type(s, {""});
        near(line_ends(s, h[0]), {p3(-1, 0), p3(-2, 0)});
    }
}

TEST(SelectThen, RotateByReference) {
    Session s = session();
    auto h = draw_lines(s, {{1, 0, 2, 0}});
    type(s, {"rotate", "all", "", "0,0", "r"});
    EXPECT_EQ(s.prompt_text(), "Specify the reference angle <0>");
    type(s, {"3,3"});
    EXPECT_EQ(s.prompt_text(), "Specify second point");
    type(s, {"3,3"});
    EXPECT_EQ(s.output().back(), "The two points must differ.");
    type(s, {"4,3"});  // reference 0
    EXPECT_EQ(s.prompt_text(), "Specify the new angle [Points] <0>");
    type(s, {"0,5"});  // straight above the base point: 90 degrees
    near(line_ends(s, h[0]), {p3(0, 1), p3(0, 2)});

    type(s, {"rotate", "all", "", "0,0", "c"});
    EXPECT_EQ(s.output().back(), "Rotating/scaling a copy of the selected objects.");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Requires an angle or point.");
    type(s, {"180"});
    EXPECT_EQ(model_lines(s).size(), 2u);
    near(line_ends(s, h[0]), {p3(0, 1), p3(0, 2)});
}

TEST(SelectThen, Scale) {
    Session s = session();
    auto h = draw_lines(s, {{1, 0, 2, 0}});
    type(s, {"scale", "all", "", "0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify scale factor [Copy/Reference] <1.0000>");
    for (const char* bad : {"0", "-2", "x"}) {
        type(s, {bad});
        EXPECT_EQ(s.output().back(), "Requires a positive number.") << bad;
    }
    type(s, {"r", ""});  // reference length 1
    EXPECT_EQ(s.prompt_text(), "Specify new length");
    type(s, {"2"});
    near(line_ends(s, h[0]), {p3(2, 0), p3(4, 0)});
    type(s, {"sc", "all", "", "0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify scale factor [Copy/Reference] <2.0000>");
    type(s, {"0,0"});  // on the base point: nothing scaled, done
    EXPECT_EQ(s.running_command(), nullptr);
    near(line_ends(s, h[0]), {p3(2, 0), p3(4, 0)});
}

TEST(SelectThen, MirrorErasesOnYes) {
    struct Case {
        std::vector<const char*> answer;
        bool erased;
    };
    const Case cases[] = {{{"y"}, true}, {{"Yes"}, true}, {{" yes please"}, true}, {{""}, false}, {{"n"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer[0]);
        Session s = session();
        auto h = draw_lines(s, {{1, 1, 2, 1}});
        type(s, {"mirror", "all", "", "0,0"});
        EXPECT_EQ(s.prompt_text(), "Specify second point of mirror line");
        type(s, {"0,0"});
        EXPECT_EQ(s.output().back(), "Mirror line points must differ.");
        type(s, {"5,0"});
        EXPECT_EQ(s.prompt_text(), "Erase source objects? [Yes/No] <No>");
        ASSERT_TRUE(s.cmdline(c.answer[0]));
        EXPECT_EQ(s.running_command(), nullptr);
        EXPECT_EQ(model_lines(s).size(), c.erased ? 1u : 2u);
        near(model_lines(s).back(), {p3(1, -1), p3(2, -1)});
    }
}

TEST(SelectThen, PreviewShowsAtMost500) {
    Session s = session();
    std::vector<Handle> all;
    for (int i = 0; i < 600; ++i) {
        auto h = s.add_entity(ent::Line{p3(0, i), p3(1, i)});
        ASSERT_TRUE(h);
        all.push_back(*h);
    }
    s.set_selection(all);
    type(s, {"move", "0,0"});
    std::vector<ent::EntityKind> out;
    s.running_machine()->preview(s, {2, 0}, out);
    ASSERT_EQ(out.size(), cmd::modify::SelectThen::kPreviewLimit + 1);
    EXPECT_EQ(out.front(), ent::EntityKind(ent::Line{p3(2, 0), p3(3, 0)}));
    EXPECT_EQ(out.back(), ent::EntityKind(ent::Line{p3(0, 0), p3(2, 0)}));
}
