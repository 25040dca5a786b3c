#include "engine/doc_state.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/tests/support.hpp"

using namespace brivok_engine;
using brivok_engine::test::hs;

namespace {

// Distinct drawing values for the undo machinery, which only moves and compares them.
DrawingPtr drawing() {
    auto owner = std::make_shared<int>(0);
    return DrawingPtr(owner, reinterpret_cast<const brivok_doc::Drawing*>(owner.get()));
}

// A document with `n` recorded steps labelled "c1".."cn"; `states[i]` is the drawing at depth i.
struct History {
    DocState doc{"Drawing1", drawing(), std::nullopt};
    std::vector<DrawingPtr> states{doc.current};

    void change(const std::string& label) {
        DrawingPtr next = drawing();
        doc.record(label, doc.selection, doc.current);
        doc.current = next;
        states.resize(doc.undo_depth());
        states.push_back(next);
    }
    explicit History(int n = 0) {
        for (int i = 1; i <= n; ++i) change(std::string("c").append(std::to_string(i)));
    }
};

}  // namespace

TEST(DocState, IdentityAndUnsavedChanges) {
    DocState a("A", drawing(), "/x/a.dxf");
    DocState b("B", drawing(), std::nullopt);
    EXPECT_NE(a.uid(), b.uid());
    EXPECT_LT(a.uid(), b.uid());
    EXPECT_FALSE(a.modified());
    a.current = drawing();
    EXPECT_TRUE(a.modified());
    EXPECT_EQ(a.changes, 1u);
}

TEST(DocState, UndoAndRedoMoveWholeDrawings) {
    History h(3);
    h.doc.selection = hs({7, 8});
    const std::uint64_t changes = h.doc.changes;
    EXPECT_EQ(h.doc.undo(), "c3");
    EXPECT_EQ(h.doc.current, h.states[2]);
    EXPECT_TRUE(h.doc.selection.empty());
    EXPECT_EQ(h.doc.redo_stack().back().selection, hs({7, 8}));
    EXPECT_EQ(h.doc.undo(), "c2");
    EXPECT_EQ(h.doc.redo(), "c2");
    EXPECT_EQ(h.doc.current, h.states[2]);
    EXPECT_EQ(h.doc.changes, changes + 3);
    EXPECT_EQ(h.doc.undo(), "c2");
    EXPECT_EQ(h.doc.undo(), "c1");
    EXPECT_EQ(h.doc.undo(), std::nullopt);
    EXPECT_EQ(h.doc.current, h.states[0]);
    // A new change clears what could be redone.
    h.change("n");
    EXPECT_TRUE(h.doc.redo_stack().empty());
    EXPECT_EQ(h.doc.redo(), std::nullopt);
}

TEST(DocState, GroupsMergeIntoOneStep) {
    History h(1);
    h.doc.begin_undo_group();
    EXPECT_EQ(h.doc.undo_ctl().bits(), 1u | 8u);
    h.change("a");
    h.doc.undo_mark();  // inside the group: dropped when it closes
    h.change("b");
    h.change("c");
    EXPECT_TRUE(h.doc.end_undo_group());
    EXPECT_FALSE(h.doc.end_undo_group());
    ASSERT_EQ(h.doc.undo_depth(), 2u);
    EXPECT_EQ(h.doc.undo_stack()[1].label, "Group");
    EXPECT_EQ(h.doc.undo_marks(), 0u);
    EXPECT_EQ(h.doc.undo(), "Group");
    EXPECT_EQ(h.doc.current, h.states[1]);  // before the group's first command
}

TEST(DocState, GroupsWithNothingNewAndRestartedGroups) {
    History h(2);
    h.doc.begin_undo_group();
    h.doc.undo();  // below the group's start: nothing to merge
    EXPECT_TRUE(h.doc.end_undo_group());
    EXPECT_EQ(h.doc.undo_depth(), 1u);
    EXPECT_EQ(h.doc.undo_stack()[0].label, "c1");

    h.doc.begin_undo_group();
    h.change("x");
    h.change("y");
    h.doc.begin_undo_group();  // closes and merges the first group
    h.change("z");
    h.doc.end_undo_group();
    ASSERT_EQ(h.doc.undo_depth(), 3u);
    EXPECT_EQ(h.doc.undo_stack()[1].label, "Group");
    EXPECT_EQ(h.doc.undo_stack()[2].label, "Group");
}

TEST(DocState, UndoControl) {
    History h(3);
    h.doc.undo();
    h.doc.undo_mark();
    h.doc.begin_undo_group();
    h.doc.set_undo_control(UndoControl::One);
    EXPECT_EQ(h.doc.undo_ctl().bits(), 3u);
    EXPECT_EQ(h.doc.undo_depth(), 1u);
    EXPECT_EQ(h.doc.undo_stack()[0].label, "c2");
    EXPECT_TRUE(h.doc.redo_stack().empty());
    EXPECT_TRUE(h.doc.undo_ctl().marks.empty());
    h.change("d");
    h.change("e");
    ASSERT_EQ(h.doc.undo_depth(), 1u);
    EXPECT_EQ(h.doc.undo_stack()[0].label, "e");

    h.doc.set_undo_control(UndoControl::None);
    EXPECT_EQ(h.doc.undo_ctl().bits(), 0u);
    EXPECT_EQ(h.doc.undo_depth(), 0u);
    const std::uint64_t changes = h.doc.changes;
    h.change("f");
    EXPECT_EQ(h.doc.undo_depth(), 0u);
    EXPECT_EQ(h.doc.changes, changes + 1);

    h.doc.set_undo_control(UndoControl::All);
    h.doc.set_undo_auto(true);
    h.doc.set_undo_combine(true);
    h.doc.set_undo_layer(true);
    EXPECT_EQ(h.doc.undo_ctl().bits(), 1u + 4 + 16 + 32);
    h.change("g");
    h.change("h");
    EXPECT_EQ(h.doc.undo_depth(), 2u);
}

TEST(DocState, Marks) {
    History h(2);
    h.doc.undo_mark();
    h.doc.undo_mark();  // equal depths both stay
    EXPECT_EQ(h.doc.undo_ctl().marks, (std::vector<std::size_t>{2, 2}));
    h.doc.undo();
    EXPECT_EQ(h.doc.undo_marks(), 0u);  // marks above the depth don't count
    h.doc.undo_mark();  // drops them first
    EXPECT_EQ(h.doc.undo_ctl().marks, (std::vector<std::size_t>{1}));
    h.change("x");
    h.doc.undo_mark();
    EXPECT_EQ(h.doc.undo_marks(), 2u);
    EXPECT_EQ(h.doc.pop_mark(), 2u);
    EXPECT_EQ(h.doc.pop_mark(), 1u);
    EXPECT_EQ(h.doc.pop_mark(), std::nullopt);

    for (int i = 0; i < 1005; ++i) h.doc.undo_mark();
    EXPECT_EQ(h.doc.undo_ctl().marks.size(), DocState::kMaxMarks);
}

TEST(DocState, AtMostTwoThousandStepsAndDepthsFollowTheCut) {
    History h(5);
    h.doc.undo_mark();  // at depth 5
    h.doc.begin_undo_group();
    for (int i = 0; i < 1999; ++i) h.doc.record("s", {}, h.doc.current);
    ASSERT_EQ(h.doc.undo_depth(), DocState::kMaxUndo);
    EXPECT_EQ(h.doc.undo_stack()[0].label, "c5");
    EXPECT_EQ(h.doc.undo_ctl().marks, (std::vector<std::size_t>{1}));
    EXPECT_EQ(h.doc.undo_ctl().group, 1u);
}

// A group longer than the history holds still undoes to where it began: the cut takes its inner
// steps, never the one that holds the drawing from before it.
TEST(DocState, AGroupLongerThanTheCutUndoesWhole) {
    History h(5);
    h.doc.begin_undo_group();
    const DrawingPtr before = h.doc.current;
    for (std::size_t i = 0; i < DocState::kMaxUndo + 10; ++i) h.change("s");
    EXPECT_EQ(h.doc.undo_ctl().group, 0u);
    ASSERT_TRUE(h.doc.end_undo_group());
    ASSERT_EQ(h.doc.undo_depth(), 1u);
    EXPECT_EQ(h.doc.undo(), "Group");
    EXPECT_EQ(h.doc.current, before);
}

TEST(DocState, SelectionKeepsFirstOccurrences) {
    DocState d("D", drawing(), std::nullopt);
    d.set_selection(hs({5, 3, 5, 9, 3}));
    EXPECT_EQ(d.selection, hs({5, 3, 9}));
    d.set_selection({});
    EXPECT_TRUE(d.selection.empty());
    d.set_selection(hs({2, 4, 9}));
    EXPECT_EQ(d.selection, hs({2, 4, 9}));
    d.set_selection(hs({2, 4, 4, 9}));
    EXPECT_EQ(d.selection, hs({2, 4, 9}));
    // A long list with the null handle and values that share their slots in the table.
    std::vector<Handle> many, firsts;
    std::unordered_set<std::uint64_t> seen;
    for (std::uint64_t i = 0; i < 50'000; ++i) {
        const std::uint64_t v = (i * 7919) % 20'011 * (std::uint64_t{1} << 40) % 1'000'003;
        many.emplace_back(v);
        if (seen.insert(v).second) firsts.emplace_back(v);
    }
    ASSERT_TRUE(seen.contains(0));
    d.set_selection(many);
    EXPECT_EQ(d.selection, firsts);
}
