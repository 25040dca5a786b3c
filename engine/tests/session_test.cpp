/*
 * Checks what a session answers while no document is open, and the state it keeps of its own.
 * Calls that need a document return an error or do nothing, and the availability checks turn the
 * same condition into a reason that a front end can show. Echoed lines pile up in the session
 * until they are taken in one go, and module state lives in slots keyed by type that move with the
 * session.
 */
#include "engine/session.hpp"

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;

TEST(Session, EmptySessionHasNoDocument) {
    Session s = Session::empty();
    EXPECT_FALSE(s.has_document());
    EXPECT_EQ(s.state().error(), EngineError::no_document());
    EXPECT_EQ(s.doc().error().text(), "no active document");
    EXPECT_EQ(s.undo().error(), EngineError::no_document());
    EXPECT_EQ(s.redo().error(), EngineError::no_document());
    EXPECT_TRUE(s.selection().empty());
    s.set_selection({Handle(1), Handle(2)});  // nothing to select in
    s.touch();
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.settings(), Settings{});
    EXPECT_EQ(s.viewport_size(), (Vec2{1200, 800}));
    // Each call uses up a number, so the same expression gives 1 here and 2 on the next line.
    EXPECT_EQ(s.next_drawing_number(), 1u);
    EXPECT_EQ(s.next_drawing_number(), 2u);
}

TEST(Session, AvailabilityChecksWithoutADocument) {
    Session s = Session::empty();
    // A check answers nullopt when the command may run, otherwise the text that ends up as
    // disabledReason in the JSON below.
    EXPECT_EQ(cmd::always(s), std::nullopt);
    EXPECT_EQ(cmd::has_doc(s), "no drawing open");
    EXPECT_EQ(cmd::has_selection(s), "no drawing open");

    CommandSpec close;
    close.shortcut = "Cmd+W";
    close.id = "close";
    close.label = "Close";
    close.menu = {"File", "Close"};
    close.params = "{index?}";
    close.enabled = &cmd::has_doc;
    close.run = &test::run_null;
    EXPECT_EQ(brivok_doc::json::dump(to_json(close.info(s))),
              R"({"aliases":[],"disabledReason":"no drawing open","enabled":false,"id":"close",)"
              R"("interactive":false,"label":"Close","menu":["File","Close"],"params":"{index?}",)"
              R"("shortcut":"Cmd+W"})");
}

// A command may echo thousands of lines (LIST of a large drawing): none is dropped before a
// front end takes them.
TEST(Session, OutputKeepsEveryLineUntilTaken) {
    Session s = Session::empty();
    for (int i = 0; i < 12000; ++i) s.echo(std::to_string(i));
    ASSERT_EQ(s.output().size(), 12000u);
    EXPECT_EQ(s.output().front(), "0");
    auto taken = s.take_output();
    EXPECT_EQ(taken.size(), 12000u);
    EXPECT_EQ(taken.back(), "11999");
    EXPECT_TRUE(s.output().empty());
}

namespace {
struct Counter {
    int n = 0;
};
struct Remembered {
    std::string answer = "Yes";
};
}  // namespace

TEST(Session, ModuleStateIsOneSlotPerType) {
    Session s = Session::empty();
    // This must come before the first module_state call: find reports an empty slot as null, while
    // module_state creates it with the type's defaults.
    EXPECT_EQ(s.find_module_state<Counter>(), nullptr);
    s.module_state<Counter>().n = 3;
    // The same object on every call, apart from the state of another type.
    EXPECT_EQ(&s.module_state<Counter>(), s.find_module_state<Counter>());
    EXPECT_EQ(s.module_state<Remembered>().answer, "Yes");
    ++s.module_state<Counter>().n;
    EXPECT_EQ(s.find_module_state<Counter>()->n, 4);
    // It moves with the session and is not shared with another one.
    Session moved = std::move(s);
    EXPECT_EQ(moved.module_state<Counter>().n, 4);
    EXPECT_EQ(Session::empty().find_module_state<Counter>(), nullptr);
}
