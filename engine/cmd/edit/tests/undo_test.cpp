/*
 * Drives the parameter readers, undo_in and redo_in directly on a DocState, with no session and no
 * typed prompts. The Doc helper records labelled steps and turns the outcome of a call into one
 * string, JSON dump or error text, so a check covers the message, the mark count and the undoctl
 * bits together. The first two tests feed raw JSON to the readers. The others run sequences of
 * calls on one document, where the order matters because each call starts from the steps, marks
 * and control bits the earlier ones left.
 */
#include "engine/cmd/edit/undo.hpp"

#include <gtest/gtest.h>

#include "doc/json.hpp"

using namespace brivok_engine;
namespace cmd_edit = brivok_engine::cmd::edit;
namespace dj = brivok_doc::json;

namespace {

// Gives a distinct, non-null drawing pointer on every call. The memory behind it is a single int
// kept alive by the shared owner, so the pointer may be stored, copied and compared, but must not
// be read as a Drawing.
DrawingPtr drawing() {
    auto owner = std::make_shared<int>(0);
    return DrawingPtr(owner, reinterpret_cast<const brivok_doc::Drawing*>(owner.get()));
}

// A document whose steps differ only by label, which is enough to see what was undone and in which
// order.
struct Doc {
    DocState doc{"Drawing1", drawing(), std::nullopt};
    void change(const char* label) {
        // The selection and drawing from before the change go into the step, so current must be
        // replaced after record, not before it.
        doc.record(label, doc.selection, doc.current);
        doc.current = drawing();
    }
    // The result of an UNDO call as text, or its error text.
    std::string undo(const char* params) {
        // The text must be valid JSON, since the parse result is dereferenced without a check.
        Json p = *dj::parse(params);
        auto mode = cmd_edit::read_mode(p);
        // A refused mode returns here, before undo_in runs, so the document stays as it was.
        if (!mode) return mode.error().text();
        auto r = cmd_edit::undo_in(doc, *mode, p);
        return r ? dj::dump(*r) : r.error().text();
    }
};

}  // namespace

TEST(UndoParams, Mode) {
    struct Case {
        const char* params;
        std::optional<cmd_edit::UndoMode> mode;
    };
    // An expected nullopt stands for a refusal. Missing, null and blank modes all mean Count, case
    // and outer spaces are ignored, and "group" is a second word for Begin.
    const Case cases[] = {
        {"{}", cmd_edit::UndoMode::Count},
        {"null", cmd_edit::UndoMode::Count},
        {R"({"mode":null})", cmd_edit::UndoMode::Count},
        {R"({"mode":"  "})", cmd_edit::UndoMode::Count},
        {R"({"mode":" MARK "})", cmd_edit::UndoMode::Mark},
        {R"({"mode":"group"})", cmd_edit::UndoMode::Begin},
        {R"({"mode":"Control"})", cmd_edit::UndoMode::Control},
        {R"({"mode":1})", std::nullopt},
        {R"({"mode":"later"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        auto m = cmd_edit::read_mode(*dj::parse(c.params));
        // Both sides must agree on having a value before either is dereferenced below.
        ASSERT_EQ(m.has_value(), c.mode.has_value());
        if (m) {
            EXPECT_EQ(*m, *c.mode);
        } else {
            EXPECT_EQ(m.error().text(),
                      "invalid parameters for `undo`: mode: count, mark, back, begin, end, auto or "
                      "control");
        }
    }
}

TEST(UndoParams, CountAndSwitches) {
    auto count = [](const char* p) { return cmd_edit::read_count("undo", *dj::parse(p)); };
    EXPECT_EQ(count("{}").value(), 1u);
    EXPECT_EQ(count(R"({"count":null})").value(), 1u);
    // Zero is accepted but raised to one step, and 5000 below is cut to the limit of 1000.
    EXPECT_EQ(count(R"({"count":0})").value(), 1u);
    EXPECT_EQ(count(R"({"count":7})").value(), 7u);
    EXPECT_EQ(count(R"({"count":5000})").value(), 1000u);
    // A float with no fraction counts as whole, while 1.5 in the list below is refused.
    EXPECT_EQ(count(R"({"count":2.0})").value(), 2u);
    // A wrong count is refused, never read as one step.
    for (const char* wrong : {R"({"count":-3})", R"({"count":"5"})", R"({"count":1.5})", R"({"count":[1]})"}) {
        SCOPED_TRACE(wrong);
        ASSERT_FALSE(count(wrong));
        EXPECT_EQ(count(wrong).error().text(),
                  "invalid parameters for `undo`: `count` (a whole number of 0 or more) is required");
    }

    auto on = [](const char* p) { return cmd_edit::on_param(*dj::parse(p), "on"); };
    EXPECT_EQ(on(R"({"on":true})"), true);
    // Any integer other than 0 means on, negative ones included.
    EXPECT_EQ(on(R"({"on":-2})"), true);
    EXPECT_EQ(on(R"({"on":0})"), false);
    // The largest unsigned 64-bit value lies beyond the signed range and is unreadable, as is a
    // float, even 1.0.
    EXPECT_EQ(on(R"({"on":18446744073709551615})"), std::nullopt);
    EXPECT_EQ(on(R"({"on":1.0})"), std::nullopt);
    EXPECT_EQ(on(R"({"on":" Yes "})"), true);
    EXPECT_EQ(on(R"({"on":"off"})"), false);
    EXPECT_EQ(on(R"({"on":""})"), std::nullopt);
    EXPECT_EQ(on(R"({"on":null})"), std::nullopt);
    EXPECT_EQ(on("{}"), std::nullopt);
}

TEST(UndoCommand, CountsSteps) {
    Doc d;
    EXPECT_EQ(d.undo("{}"), R"({"message":"Everything has been undone"})");
    for (const char* l : {"Line", "Circle", "Move"}) d.change(l);
    // Labels come newest first: of Line, Circle, Move the last two go, and Line is left for the
    // next call.
    EXPECT_EQ(d.undo(R"({"count":2})"), R"({"message":"Move, Circle","undone":["Move","Circle"]})");
    EXPECT_EQ(d.undo(R"({"count":5000})"), R"({"message":"Line","undone":["Line"]})");
}

TEST(UndoCommand, MarksAndBack) {
    Doc d;
    d.change("a");
    EXPECT_EQ(d.undo(R"({"mode":"mark"})"), R"({"marks":1,"message":"Mark set","undoctl":1})");
    // Both marks sit at depth 1 and both are kept, so each Back uses up one of them.
    EXPECT_EQ(d.undo(R"({"mode":"mark"})"), R"({"marks":2,"message":"Mark set","undoctl":1})");
    d.change("b");
    d.change("c");
    // Depth is 3 and the target 1, so c and b are undone and one mark remains.
    EXPECT_EQ(d.undo(R"({"mode":"back"})"),
              R"({"marks":1,"message":"c, b","undoctl":1,"undone":["c","b"]})");
    // The second mark at the same depth: nothing left to undo down to it.
    EXPECT_EQ(d.undo(R"({"mode":"back"})"),
              R"({"marks":0,"message":"Back at the mark","undoctl":1,"undone":[]})");
    // With the marks used up, the answer "no" stops Back; the depth of 1 below shows that step a
    // was left alone.
    EXPECT_EQ(d.undo(R"({"mode":"back","confirm":"no"})"),
              R"({"marks":0,"message":"Nothing undone","undoctl":1})");
    EXPECT_EQ(d.doc.undo_depth(), 1u);
    // Without a confirm value Back does not ask; it undoes everything.
    EXPECT_EQ(d.undo(R"({"mode":"back"})"),
              R"({"marks":0,"message":"a","undoctl":1,"undone":["a"]})");
    EXPECT_EQ(d.undo(R"({"mode":"back"})"),
              R"({"marks":0,"message":"Everything has been undone","undoctl":1,"undone":[]})");
}

TEST(UndoCommand, MarksAboveTheDepthAreNoTargets) {
    Doc d;
    d.change("a");
    d.change("b");
    d.undo(R"({"mode":"mark"})");  // depth 2
    d.undo("{}");                   // depth 1: the mark is above
    // The mark at depth 2 is dropped instead of stopping Back at depth 1, so the target is 0 and
    // step a goes too.
    EXPECT_EQ(d.undo(R"({"mode":"back"})"),
              R"({"marks":0,"message":"a","undoctl":1,"undone":["a"]})");

    // Redone, the marked state is back; once a new step replaces it, the mark goes for good
    // and is no target when the depth reaches it again.
    Doc e;
    e.change("a");
    e.change("b");
    e.undo(R"({"mode":"mark"})");
    e.undo("{}");
    ASSERT_TRUE(e.doc.redo());
    EXPECT_EQ(e.doc.undo_marks(), 1u);
    e.undo("{}");
    e.change("c");
    // Step c takes depth 2 again, but as a different state than the marked one, so Back below runs
    // from d through c down to a.
    EXPECT_EQ(e.doc.undo_marks(), 0u);
    e.change("d");
    EXPECT_EQ(e.undo(R"({"mode":"back"})"),
              R"({"marks":0,"message":"d, c, a","undoctl":1,"undone":["d","c","a"]})");
}

TEST(UndoCommand, Groups) {
    Doc d;
    EXPECT_EQ(d.undo(R"({"mode":"end"})"), R"({"marks":0,"message":"No group to end","undoctl":1})");
    // The open group adds 8 to undoctl: 1 + 8 = 9.
    EXPECT_EQ(d.undo(R"({"mode":"begin"})"), R"({"marks":0,"message":"Group begun","undoctl":9})");
    d.change("a");
    d.change("b");
    // Steps a and b fold into one step here, and c goes into the second group. That is why two
    // single undos empty the stack.
    EXPECT_EQ(d.undo(R"({"mode":"group"})"),
              R"({"marks":0,"message":"Group ended; new group begun","undoctl":9})");
    d.change("c");
    // Counting closes the open group first.
    EXPECT_EQ(d.undo("{}"), R"({"message":"Group","undone":["Group"]})");
    EXPECT_EQ(d.undo("{}"), R"({"message":"Group","undone":["Group"]})");
    EXPECT_EQ(d.doc.undo_depth(), 0u);
}

TEST(UndoCommand, AutoAndControl) {
    Doc d;
    EXPECT_EQ(d.undo(R"({"mode":"auto"})"),
              "invalid parameters for `undo`: `on` (true/false) is required for mode auto");
    EXPECT_EQ(d.undo(R"({"mode":"auto","on":"yes"})"),
              R"({"marks":0,"message":"UNDO Auto on","undoctl":5})");
    // The bits add up: 1 for undo on, 4 for auto and 16 for combine make 21. Switching layer off
    // next leaves that sum unchanged.
    EXPECT_EQ(d.undo(R"({"mode":"control","control":"combine"})"),
              R"({"marks":0,"message":"UNDO Control Combine set","undoctl":21})");
    EXPECT_EQ(d.undo(R"({"mode":"control","control":"layer","on":false})"),
              R"({"marks":0,"message":"UNDO Control Layer set","undoctl":21})");
    EXPECT_EQ(d.undo(R"({"mode":"control","control":"sometimes"})"),
              "invalid parameters for `undo`: control: all, none, one, combine or layer");
    EXPECT_EQ(d.undo(R"({"mode":"auto","on":false})"),
              R"({"marks":0,"message":"UNDO Auto off","undoctl":17})");

    d.change("a");
    d.change("b");
    // 19 is 1 + 2 + 16, with 2 for One. Choosing One also drops the older step a, so a count of 3
    // finds only b.
    EXPECT_EQ(d.undo(R"({"mode":"control","control":"one","on":true})"),
              R"({"marks":0,"message":"UNDO Control One: only the last step can be undone","undoctl":19})");
    EXPECT_EQ(d.undo(R"({"mode":"mark"})"), "UNDO Mark needs UNDO Control All.");
    EXPECT_EQ(d.undo(R"({"count":3})"), R"({"message":"b","undone":["b"]})");

    // None clears the 1 and the 2 but keeps combine's 16, which is still there in the 17 once All
    // is back.
    EXPECT_EQ(d.undo(R"({"mode":"control","control":"NONE"})"),
              R"({"marks":0,"message":"UNDO Control None: undo is off","undoctl":16})");
    EXPECT_EQ(d.undo("{}"), "Undo is turned off (UNDO Control None); UNDO Control All turns it on.");
    EXPECT_EQ(d.undo(R"({"mode":"back"})"), "UNDO Back needs UNDO Control All.");
    // Without `control` the mode goes back to All.
    EXPECT_EQ(d.undo(R"({"mode":"control"})"),
              R"({"marks":0,"message":"UNDO Control All","undoctl":17})");
}

TEST(RedoCommand, Steps) {
    Doc d;
    EXPECT_EQ(dj::dump(cmd_edit::redo_in(d.doc, 1)), R"({"message":"Nothing to redo","redone":[]})");
    for (const char* l : {"a", "b", "c"}) d.change(l);
    d.undo(R"({"count":3})");
    // Redo goes oldest first, the reverse of the undo order.
    EXPECT_EQ(dj::dump(cmd_edit::redo_in(d.doc, 2)), R"({"message":"a, b","redone":["a","b"]})");
    // A count beyond what is left redoes the rest and is no error.
    EXPECT_EQ(dj::dump(cmd_edit::redo_in(d.doc, 1500)), R"({"message":"c","redone":["c"]})");
}
