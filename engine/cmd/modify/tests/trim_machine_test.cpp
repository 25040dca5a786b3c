// The typed TRIM and EXTEND: settings, edge selection, gestures, options, erase and Undo.
#include "doc/tables/layer.hpp"
#include "engine/sysvar.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;

namespace {

// Comes back empty both for a variable the header lacks and for one whose value is no integer, so
// a check against 0 fails on a missing variable instead of passing.
std::optional<std::int64_t> var(const Session& s, std::string_view name) {
    const auto* v = (*s.doc())->header.get(name);
    return v != nullptr ? v->as_i64() : std::nullopt;
}

}  // namespace

// Each pick is a step of its own for the command's Undo, while the finished command must leave the
// session's undo stack as long as it found it when every pick was taken back.
TEST(TrimMachine, StandardModeUndoInsideTheCommand) {
    Session s = session();
    (*s.doc_mut())->header.set_i64("TRIMEXTENDMODE", 0);
    for (double x : {2.0, 4.0, 6.0, 8.0}) add_line(s, {x, -1}, {x, 1});
    add_line(s, {0, 0}, {10, 0});
    const auto start = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    // Drops what the setup wrote, since the next check compares the whole output and not just its
    // last line.
    s.take_output();
    type(s, {"trim"});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Current settings: Projection=UCS, Edge=None, Mode=Standard",
                                                          "Select cutting edges ..."}));
    EXPECT_EQ(s.prompt_text(), "Select objects or <select all>");
    // The empty answer takes the default, so all five lines become edges, the horizontal one
    // included.
    type(s, {""});
    EXPECT_EQ(s.prompt_text(),
              "Select object to trim or shift-select to extend [cuTting edges/Fence/Crossing/mOde/Project/Edge/eRase/Undo]");
    type(s, {"9,0"});
    const auto after_first = *s.doc();
    // The pick at 9 took away 8 to 10; these take 0 to 2 and 4 to 6, each piece left being picked
    // again by position, as its handle is new.
    type(s, {"1,0", "5,0"});
    EXPECT_EQ(model_lines(s).size(), 6u);  // 4 edges, (2,0)-(4,0) and (6,0)-(8,0)
    type(s, {"u", "u"});
    EXPECT_EQ(*s.doc(), after_first);
    type(s, {"u"});
    EXPECT_EQ(*s.doc(), start);
    s.take_output();
    type(s, {"u"});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Nothing to undo."}));
    type(s, {""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);

    // Standard mode refuses a line that meets nothing, and the prompt stays.
    const Handle lone = add_line(s, {0, 5}, {10, 5});
    // The four uprights end at y = 1 and Edge is None, so none of them is lengthened to reach y =
    // 5.
    type(s, {"trim", "", "3,5"});
    EXPECT_EQ(s.output().back(), "Object does not intersect a cutting edge.");
    EXPECT_TRUE((*s.doc())->entity(lone));
    EXPECT_NE(s.running_command(), nullptr);
}

// Quick mode asks for no edges first: the settings line is followed at once by the object prompt.
TEST(TrimMachine, QuickExtendAndOptions) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {5, 0});
    add_line(s, {8, -1}, {8, 1});
    s.take_output();
    type(s, {"extend"});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Current settings: Projection=UCS, Edge=None, Mode=Quick"}));
    EXPECT_EQ(s.prompt_text(),
              "Select object to extend or shift-select to trim [Boundary edges/Fence/Crossing/mOde/Project/Undo]");
    // Empty space, then the opposite corner: a crossing window.
    type(s, {"6,1", "4,-1"});
    // Kept in a local because get_if points into the entity, which has to outlive the reads below.
    const ent::Entity extended = entity(s, l);
    ASSERT_NE(extended.kind.get_if<ent::EntityKind::Type::Line>(), nullptr);
    EXPECT_NEAR(extended.kind.get_if<ent::EntityKind::Type::Line>()->b.x, 8, 1e-9);

    type(s, {"o"});
    EXPECT_EQ(s.prompt_text(), "Enter an extend mode option [Quick/Standard] <Quick>");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    // Taken as Standard although it is no beginning of that word, while "x" alone was refused and
    // left the option prompt open.
    type(s, {"sx"});
    EXPECT_EQ(var(s, "TRIMEXTENDMODE"), 0);
    EXPECT_EQ(s.output().back(), "Select boundary edges ...");
    // The Edge option is missing from the quick prompt, so it can be reached here just because the
    // mode is now Standard.
    type(s, {"", "e"});
    EXPECT_EQ(s.prompt_text(), "Enter an implied edge extension mode [Extend/No extend] <No extend>");
    type(s, {"e", "p", "v"});
    EXPECT_EQ(var(s, "EDGEMODE"), 1);
    EXPECT_EQ(var(s, "PROJMODE"), 2);
    // Undo takes back the extension, and the settings stay.
    type(s, {"u"});
    const ent::Entity undone = entity(s, l);
    EXPECT_NEAR(undone.kind.get_if<ent::EntityKind::Type::Line>()->b.x, 5, 1e-9);
    EXPECT_EQ(var(s, "TRIMEXTENDMODE"), 0);
    type(s, {""});
    EXPECT_EQ(s.running_command(), nullptr);
    s.take_output();
    // A new run starts from the stored variables, so its first line shows all three changes made
    // during the last one.
    type(s, {"extend"});
    EXPECT_EQ(s.take_output().front(), "Current settings: Projection=View, Edge=Extend, Mode=Standard");
    s.cancel();
}

TEST(TrimMachine, FenceAndErase) {
    Session s = session();
    brivok_doc::tables::Layer held;
    held.name = "Held";
    held.locked = true;
    (*s.doc_mut())->layers.push_back(held);
    add_line(s, {5, -1}, {5, 1});
    const Handle a = add_line(s, {0, 0}, {10, 0});
    const Handle b = add_line(s, {0, 0.5}, {10, 0.5});
    // The point 9,9 is taken back by the fence's own Undo, leaving a fence down x = 2 that crosses
    // both lines; the edge at x = 5 cuts them there.
    type(s, {"trim", "f", "2,2", "9,9"});
    EXPECT_EQ(s.prompt_text(), "Specify next fence point [Undo]");
    type(s, {"u", "2,-2", ""});
    // What is left from 5 to 10 has new handles, so a missing old handle shows that the line was
    // cut.
    EXPECT_FALSE((*s.doc())->entity(a));
    EXPECT_FALSE((*s.doc())->entity(b));

    // Erase: the locked object stays; erasing nothing changes nothing.
    const Handle c = add_line(s, {0, 3}, {1, 3});
    ent::Common on_held;
    // Spelled unlike the layer's own name: the lock has to be found whatever the case.
    on_held.layer = "HELD";
    const Handle d = *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), on_held, ent::Line{{0, 4, 0}, {1, 4, 0}});
    type(s, {"r"});
    EXPECT_EQ(s.prompt_text(), "Select objects to erase or <exit>");
    type(s, {"all", ""});
    EXPECT_TRUE((*s.doc())->entity(d));
    EXPECT_FALSE((*s.doc())->entity(c));
    type(s, {"u"});
    EXPECT_TRUE((*s.doc())->entity(c));
    s.take_output();
    type(s, {"r", ""});
    // With the erase already undone, the fence is the one step that may remain. The second Undo
    // finds nothing only if both fence cuts count as one step and the empty erase as none.
    type(s, {"u", "u"});
    EXPECT_EQ(s.take_output().back(), "Nothing to undo.");
    type(s, {""});
}

TEST(TrimMachine, VariablesThroughSetvar) {
    Session s = session();
    EXPECT_EQ(sysvars::get(s, "trimextendmode"), Json(1));
    EXPECT_EQ(sysvars::get(s, "PROJMODE"), Json(1));
    EXPECT_EQ(sysvars::get(s, "EDGEMODE"), Json(0));
    ASSERT_TRUE(sysvars::set(s, "TRIMEXTENDMODE", Json(0u)));
    EXPECT_EQ(var(s, "TRIMEXTENDMODE"), 0);
    // A number given as text is stored as a number and reads back as 2.
    ASSERT_TRUE(sysvars::set(s, "PROJMODE", Json("2")));
    EXPECT_EQ(sysvars::get(s, "PROJMODE"), Json(2));
    // The refused value leaves EDGEMODE at 0, which the Edge=None below confirms.
    EXPECT_EQ(sysvars::set(s, "EDGEMODE", Json(2u)).error().text(),
              "invalid parameters for `setvar`: invalid value for EDGEMODE (expected 0 or 1)");
    s.take_output();
    type(s, {"trim"});
    EXPECT_EQ(s.take_output().front(), "Current settings: Projection=View, Edge=None, Mode=Standard");
    s.cancel();
}

// The first trim replaces an edge by a piece with a new handle, so the set of edges must follow
// the piece for the second trim to find a cut at (5,0).
TEST(TrimMachine, ChosenEdgesGoOnCuttingAsTheirPieces) {
    Session s = session();
    (*s.doc_mut())->header.set_i64("TRIMEXTENDMODE", 0);
    const Handle across = add_line(s, {0, 0}, {10, 0});
    const Handle up = add_line(s, {5, -5}, {5, 5});
    type(s, {"trim", "1,0", "5,4", ""});
    // Each edge trimmed by the other: the second is cut by what is left of the first.
    type(s, {"8,0", "5,-4"});
    // Still the last message, so neither pick was refused.
    EXPECT_EQ(s.output().back(), "Select cutting edges ...");
    EXPECT_EQ(model_lines(s), (std::vector<std::pair<Vec3, Vec3>>{{{0, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}}));
    // Undo gives the edges back as they were chosen.
    type(s, {"u", "u", "5,-4"});
    // Cut again, now by the whole horizontal line, which is back under its old handle.
    EXPECT_FALSE((*s.doc())->entity(up));
    EXPECT_TRUE((*s.doc())->entity(across));
    EXPECT_EQ(model_lines(s).size(), 2u);
    type(s, {""});
}
