// GRIP at the command line: picking hot grips, the five modes, Copy, Undo, Reference, the grip
// options, Escape and the preview.
#include "engine/cmd/grip/edit.hpp"

#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;
using Type = ent::EntityKind::Type;

namespace {

// Types one entry and gives what it echoed (failures of a machine's input are echoed).
std::string say(Session& s, const char* line) {
    // Drops what earlier calls left in the output, so the returned text holds this entry's echo
    // alone.
    s.take_output();
    auto r = s.cmdline(line);
    EXPECT_TRUE(r) << line << ": " << (r ? "" : r.error().text());
    std::string out;
    // Each echoed line gets a newline, which is why the expected texts below end in one.
    for (const auto& l : s.take_output()) out += l + "\n";
    return out;
}

// Needs at least one recorded step: `back()` on an empty stack is undefined.
std::string last_label(Session& s) { return (**s.state()).undo_stack().back().label; }

}  // namespace

TEST(GripEdit, EmptySelectionPicksNothing) {
    Session s = session();
    add_line(s, {0, 0}, {10, 0});
    say(s, "grip");
    EXPECT_EQ(s.prompt_text(), "Select grip");
    // (10,0) is an end of the line, but the line isn't selected, so its grips can't be picked.
    EXPECT_EQ(say(s, "10,0"), "No grip of a selected object there.\n");
    EXPECT_EQ(say(s, "abc"), "Requires a point on a grip.\n");
    say(s, "");
    EXPECT_EQ(s.running_command(), nullptr);
    // Also shows that `add_line` leaves no undo step of its own, which the depth checks in the
    // other tests rely on.
    EXPECT_EQ(undo_depth(s), 0u);
}

TEST(GripEdit, SharedEndStretchesBothAsOneStep) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {10, 0});
    const Handle b = add_line(s, {10, 0}, {10, 10});
    s.set_selection({a, b});
    say(s, "grip");
    say(s, "10.001,0");  // within the pick tolerance: one grip of each line
    EXPECT_EQ(s.prompt_text(), "Select grip or <edit the hot grips>");
    EXPECT_EQ(say(s, ""), "** STRETCH **\n");
    // Two hot grips: no options and no grip field.
    EXPECT_EQ(s.prompt_text(), "** STRETCH ** Specify stretch point or [Base point/Copy/Undo/eXit]");
    EXPECT_FALSE(s.active_prompt().grip);
    // Escape is ignored.
    ASSERT_TRUE(s.feed(Input::escape()));
    // The editor is still running after Escape, so the stretch point typed next still reaches it.
    ASSERT_NE(s.running_command(), nullptr);
    say(s, "20,5");
    EXPECT_EQ(s.running_command(), nullptr);
    // The move is measured from the grip at (10,0), not from the typed pick: (20,5) is met
    // exactly, where a base of 10.001 would leave x at 19.999.
    EXPECT_EQ(line_of(s, a).b, (Vec3{20, 5, 0}));
    EXPECT_EQ(line_of(s, b).a, (Vec3{20, 5, 0}));
    EXPECT_EQ(line_of(s, b).b, (Vec3{10, 10, 0}));
    // Two entities were changed, yet one undo takes both back.
    EXPECT_EQ(undo_depth(s), 1u);
    EXPECT_EQ(last_label(s), "Grip Edit");
}

TEST(GripEdit, EnterCyclesModesBeforeAnEdit) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {10, 0});
    s.set_selection({a});
    say(s, "grip");
    say(s, "0,0");
    say(s, "0,0");  // the same grip again: still one hot grip
    say(s, "");
    const struct {
        const char* banner;
        const char* prompt;
    } modes[] = {
        {"** MOVE **\n", "** MOVE ** Specify move point or [Base point/Copy/Undo/eXit]"},
        {"** ROTATE **\n", "** ROTATE ** Specify rotation angle or [Base point/Copy/Undo/Reference/eXit]"},
        {"** SCALE **\n", "** SCALE ** Specify scale factor or [Base point/Copy/Undo/Reference/eXit]"},
        {"** MIRROR **\n", "** MIRROR ** Specify second point or [Base point/Copy/Undo/eXit]"},
        {"** STRETCH **\n", "** STRETCH ** Specify stretch point or [Base point/Copy/Undo/Lengthen/eXit]"},
    };
    // The editor is already in STRETCH, so the first Enter gives MOVE and the fifth comes round to
    // STRETCH again. With one hot grip on a line end, that prompt now offers Lengthen.
    for (const auto& m : modes) {
        EXPECT_EQ(say(s, ""), m.banner);
        EXPECT_EQ(s.prompt_text(), m.prompt);
    }
    EXPECT_EQ(say(s, "abc"), "Requires a point or an option keyword.\n");
    say(s, "x");
    EXPECT_EQ(s.running_command(), nullptr);
    // Going through the modes and leaving without an edit records no step.
    EXPECT_EQ(undo_depth(s), 0u);
}

TEST(GripEdit, CopiesUndoAndEnter) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {10, 0});
    s.set_selection({a});
    say(s, "grip");
    say(s, "0,0");
    say(s, "");
    say(s, "");  // MOVE
    // The editor's `u` covers its own copies, and none has been made yet.
    EXPECT_EQ(say(s, "u"), "Nothing to undo.\n");
    say(s, "c");
    say(s, "0,1");
    say(s, "0,2");
    say(s, "0,3");
    // The source and three copies; each point is measured from the base (0,0), not from the copy
    // before.
    EXPECT_EQ(model(s).size(), 4u);
    EXPECT_EQ(line_of(s, a).a, (Vec3{0, 0, 0}));
    say(s, "u");
    EXPECT_EQ(model(s).size(), 3u);
    // The copy at (0,3) is gone, and the one at (0,2) is the last again.
    EXPECT_EQ(model_lines(s).back().first, (Vec3{0, 2, 0}));
    // After a copy Enter ends the command, where before any edit it would go to the next mode.
    say(s, "");
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(undo_depth(s), 1u);
    EXPECT_EQ(last_label(s), "Grip Edit");
}

TEST(GripEdit, ACopyBeyondTheRangeIsRefusedAndTheOthersStay) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {10, 0});
    s.set_selection({a});
    say(s, "grip");
    say(s, "0,0");
    // The first Enter leaves grip picking for STRETCH; the other three pass MOVE and ROTATE to
    // reach SCALE.
    for (int i = 0; i < 4; ++i) say(s, "");  // SCALE
    say(s, "c");
    say(s, "2");
    // The end at x = 10 would land at 1e13. The refusal leaves the mode and the earlier copy as
    // they were.
    EXPECT_NE(say(s, "1e12").find("the result lies beyond"), std::string::npos);
    EXPECT_EQ(s.prompt_text(), "** SCALE ** Specify scale factor or [Base point/Copy/Undo/Reference/eXit]");
    say(s, "3");
    // Undo takes back the last good copy, not the refused one.
    say(s, "u");
    // The copy by 3, ending at 30, is taken back, which leaves the copy by 2, ending at 20.
    EXPECT_EQ(model_lines(s).back().second, (Vec3{20, 0, 0}));
    say(s, "");
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model(s).size(), 2u);
    EXPECT_EQ(undo_depth(s), 1u);
}

TEST(GripEdit, ReferenceAndTypedValues) {
    Session s = session();
    const Handle a = add_line(s, {1, 0}, {2, 0});
    s.set_selection({a});
    // SCALE about (1,0): reference length 2 (two points), new length 4: twice the size.
    for (const char* line : {"grip", "1,0", "", "", "", "", "r", "0,0", "2,0"}) say(s, line);
    EXPECT_EQ(s.prompt_text(), "Specify new length");
    say(s, "4");
    // The factor is 4 / 2 = 2, so the end one unit from the base goes to 1 + 2 = 3.
    EXPECT_EQ(line_of(s, a).b, (Vec3{3, 0, 0}));

    // ROTATE by a typed 90 with ANGDIR clockwise turns clockwise; ANGBASE plays no part.
    (*s.doc_mut())->header.set_i64("ANGDIR", 1);
    (*s.doc_mut())->header.set_f64("ANGBASE", 1.0);
    // The selection outlives the command, so the line needs no selecting again. Three Enters lead
    // to ROTATE.
    for (const char* line : {"grip", "1,0", "", "", ""}) say(s, line);
    say(s, "90");
    // The end (3,0) lies 2 from the base (1,0); a clockwise quarter turn takes it to (1,-2).
    EXPECT_NEAR(line_of(s, a).b.x, 1, 1e-12);
    EXPECT_NEAR(line_of(s, a).b.y, -2, 1e-12);

    // ROTATE, Reference with Enter (0), then a point at 45 degrees: a turn of 45 degrees.
    (*s.doc_mut())->header.set_i64("ANGDIR", 0);
    for (const char* line : {"grip", "1,0", "", "", "", "r"}) say(s, line);
    EXPECT_EQ(s.prompt_text(), "Specify reference angle <0>");
    say(s, "");
    EXPECT_EQ(say(s, "abc"), "Requires an angle or point.\n");
    say(s, "2,1");
    // The line pointed at -90 degrees, and 45 more makes -45: from the base, 2·cos 45 to the right
    // and as much down.
    EXPECT_NEAR(line_of(s, a).b.x, 1 + 2 * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(line_of(s, a).b.y, -2 * std::sqrt(0.5), 1e-12);
}

TEST(GripEdit, PolylineVertexOptions) {
    Session s = session();
    ent::LwPolyline pl;
    pl.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}}};
    const Handle p = add(s, pl);
    s.set_selection({p});
    say(s, "grip");
    say(s, "10,0");
    say(s, "");
    EXPECT_EQ(s.prompt_text(), "** STRETCH ** Specify stretch point or [Base point/Copy/Undo/Add vertex/Remove vertex/eXit]");
    // The second vertex has grip number 2, not 1, because segment midpoints are numbered among the
    // vertices. A grip number is not a vertex index.
    EXPECT_EQ(s.active_prompt().grip, (PromptGrip{p, 2}));
    // A keyword may be typed in full, space included; `a` further down shows the short form.
    say(s, "Remove vertex");
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(entity(s, p).kind.get_if<Type::LwPolyline>()->vertices.size(), 2u);

    // Add vertex on a segment: its banner, then the point.
    say(s, "grip");
    say(s, "5,5");  // the midpoint of the remaining segment (0,0)-(10,10)
    say(s, "");
    EXPECT_EQ(say(s, "a"), "** ADD VERTEX **\n");
    EXPECT_EQ(s.prompt_text(), "** ADD VERTEX ** Specify new vertex point or [eXit]");
    EXPECT_EQ(say(s, "abc"), "Requires a point.\n");
    say(s, "0,10");
    // The new vertex goes between the ends of the picked segment, hence index 1.
    EXPECT_EQ(entity(s, p).kind.get_if<Type::LwPolyline>()->vertices.at(1).p, (Vec2{0, 10}));
}

TEST(GripEdit, LengthenLineEnd) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {10, 0});
    s.set_selection({a});
    for (const char* line : {"grip", "10,0", ""}) say(s, line);
    EXPECT_EQ(say(s, "l"), "** LENGTHEN **\n");
    // The line is 10 long, so a change of -20 leaves no length. The option stays open for another
    // value.
    EXPECT_EQ(say(s, "-20"), "That would make a degenerate object.\n");
    // Inside an option Escape counts as a wrong entry and is answered, unlike in the STRETCH
    // prompt, and the option goes on.
    ASSERT_TRUE(s.feed(Input::escape()));
    EXPECT_EQ(s.take_output().back(), "Requires a point.");
    // A plain number is a change of length, not the new length: 10 + 2 = 12.
    say(s, "2");
    EXPECT_EQ(line_of(s, a).b, (Vec3{12, 0, 0}));
    EXPECT_EQ(s.running_command(), nullptr);
}

TEST(GripEdit, PreviewIsBounded) {
    Session s = session();
    std::vector<Handle> lines;
    for (int i = 0; i < 600; ++i) lines.push_back(add_line(s, {0, double(i)}, {1, double(i)}));
    s.set_selection(lines);
    // Makes the editor directly with one hot grip, passing by the picking, so that `preview` can
    // be called with a chosen cursor point.
    auto editor = cmd::griphot::GripEdit::make(s, std::vector<cmd::gripcmds::HotGrip>{{lines[0], 0}});
    ASSERT_TRUE(editor);
    std::vector<ent::EntityKind> out;
    editor->preview(s, {3, 4}, out);  // STRETCH: only the dragged line and the rubber band
    ASSERT_EQ(out.size(), 2u);
    // Grip 0 is the start of the line: it goes to the cursor while the other end stays.
    EXPECT_EQ(*out[0].get_if<Type::Line>(), (ent::Line{Vec3{3, 4, 0}, Vec3{1, 0, 0}}));
    EXPECT_EQ(*out[1].get_if<Type::Line>(), (ent::Line{Vec3{0, 0, 0}, Vec3{3, 4, 0}}));
    out.clear();
    ASSERT_TRUE(editor->input(s, Input::enter()));  // MOVE
    editor->preview(s, {3, 4}, out);
    ASSERT_EQ(out.size(), 501u);
    // The last line drawn is number 499, moved by (3,4), so its y is 499 + 4 = 503.
    EXPECT_EQ(*out[499].get_if<Type::Line>(), (ent::Line{Vec3{3, 503, 0}, Vec3{4, 503, 0}}));
    EXPECT_EQ(*out[500].get_if<Type::Line>(), (ent::Line{Vec3{0, 0, 0}, Vec3{3, 4, 0}}));
}
