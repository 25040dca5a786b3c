// UNDO and MREDO typed at the command line, through the session.
#include <gtest/gtest.h>

#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;

namespace {

struct UndoTyped : ::testing::Test {
    Session s = test::session();
    DocState& doc() { return **s.state(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(s.execute("t.add", Json{{"x", i}}));
    }
    void type(std::initializer_list<const char*> lines) {
        for (const char* l : lines) ASSERT_TRUE(s.cmdline(l)) << l;
    }
};

TEST_F(UndoTyped, CountAndDefault) {
    steps(4);
    type({"undo"});
    EXPECT_EQ(s.prompt_text(), "Enter the number of operations to undo [Auto/Control/BEgin/End/Mark/Back] <1>");
    type({"x"});
    EXPECT_EQ(s.output().back(), "Requires a positive integer.");
    type({"+2"});
    EXPECT_EQ(s.output().back(), "Add, Add");
    EXPECT_EQ(s.running_command(), nullptr);
    type({"undo", ""});
    EXPECT_EQ(doc().undo_depth(), 1u);
    type({"u"});  // no machine: runs at once and echoes its message
    EXPECT_EQ(doc().undo_depth(), 0u);
    type({"u"});
    EXPECT_EQ(s.output().back(), "Everything has been undone");
}

TEST_F(UndoTyped, MarksBackAndGroups) {
    steps(1);
    type({"undo", "m"});
    EXPECT_EQ(s.output().back(), "Mark set");
    steps(2);
    type({"undo", "b"});
    EXPECT_EQ(s.output().back(), "Add, Add");
    EXPECT_EQ(doc().undo_depth(), 1u);
    // No mark left: the machine asks first, and Enter answers its default Yes.
    type({"undo", "back"});
    EXPECT_EQ(s.prompt_text(), "No mark: undo everything? [Yes/No] <Yes>");
    type({"maybe"});
    EXPECT_EQ(s.output().back(), "Answer Yes or No.");
    type({""});
    EXPECT_EQ(doc().undo_depth(), 0u);

    type({"undo", "be"});
    EXPECT_EQ(s.output().back(), "Group begun");
    steps(3);
    type({"undo", "e"});
    EXPECT_EQ(s.output().back(), "Group ended");
    EXPECT_EQ(doc().undo_depth(), 1u);
    EXPECT_EQ(doc().undo_stack().back().label, "Group");
}

// A mark set inside an open group goes when Back closes the group; with no mark left Back asks
// before undoing everything, the step from before the group included.
TEST_F(UndoTyped, BackAsksWhenItsOnlyMarkLiesInsideAnOpenGroup) {
    steps(1);
    type({"undo", "be"});
    steps(1);
    type({"undo", "m"});
    steps(1);
    type({"undo", "b"});
    EXPECT_EQ(s.prompt_text(), "No mark: undo everything? [Yes/No] <Yes>");
    type({"n"});
    EXPECT_EQ(s.output().back(), "Nothing undone");
    EXPECT_EQ(doc().undo_depth(), 2u);

    // A mark at the group's start outlives the closing: Back goes to it without asking.
    type({"undo", "m", "undo", "be"});
    steps(2);
    type({"undo", "b"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.output().back(), "Group");
    EXPECT_EQ(doc().undo_depth(), 2u);
}

TEST_F(UndoTyped, AutoAndControl) {
    steps(2);
    type({"undo", "a"});
    EXPECT_EQ(s.prompt_text(), "Enter UNDO Auto mode [ON/OFF] <OFF>");
    type({"on"});
    EXPECT_EQ(s.output().back(), "UNDO Auto on");
    type({"undo", "c", "co"});
    EXPECT_EQ(s.prompt_text(), "Combine zooms and pans into one undo step? [Yes/No] <No>");
    type({"y"});
    EXPECT_EQ(doc().undo_ctl().bits(), 1u + 4u + 16u);
    type({"undo", "c", "one"});
    EXPECT_EQ(doc().undo_depth(), 1u);
    type({"undo"});
    EXPECT_EQ(s.prompt_text(), "Enter the number of operations to undo [Control] <1>");
    type({"c", "n"});
    EXPECT_EQ(doc().undo_depth(), 0u);
    // With undo off the only question is the control option.
    type({"undo"});
    EXPECT_EQ(s.prompt_text(), "Enter an UNDO control option [All/None/One/Combine/Layer] <All>");
    type({"sometimes"});
    EXPECT_EQ(s.output().back(), "Enter All, None, One, Combine or Layer.");
    type({""});
    EXPECT_EQ(s.output().back(), "UNDO Control All");
    EXPECT_EQ(doc().undo_ctl().control, UndoControl::All);
}

TEST_F(UndoTyped, MultipleRedo) {
    steps(3);
    ASSERT_TRUE(s.execute("undo", Json{{"count", 3}}));
    type({"mredo"});
    EXPECT_EQ(s.prompt_text(), "Enter number of actions [All/Last]");
    type({"zero"});
    EXPECT_EQ(s.output().back(), "Requires a positive integer.");
    type({"l"});
    EXPECT_EQ(doc().redo_stack().size(), 2u);
    type({"mredo", "a"});
    EXPECT_EQ(doc().redo_stack().size(), 0u);
    EXPECT_EQ(s.output().back(), "Add, Add");
    type({"mredo", ""});
    EXPECT_EQ(s.running_command(), nullptr);
}

TEST_F(UndoTyped, JsonUndoCancelsARunningCommand) {
    steps(1);
    type({"t.line", "0,0", "1,0"});
    ASSERT_NE(s.running_command(), nullptr);
    auto r = s.execute("undo", Json::object());
    ASSERT_TRUE(r);
    EXPECT_EQ(s.running_command(), nullptr);
    // The cancelled line was recorded as its own step, and that step is what UNDO took back.
    EXPECT_EQ((*r)["undone"], Json::array({"TLine"}));
    EXPECT_EQ(doc().undo_depth(), 1u);
}

}  // namespace
