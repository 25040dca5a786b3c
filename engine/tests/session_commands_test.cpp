// The session's command paths: the JSON path with its failure guard, non-finite refusal and undo
// step, and typed input through interactive machines and scripts.
#include <gtest/gtest.h>

#include <functional>

#include "doc/foreign.hpp"
#include "doc/tables/view.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
namespace dj = brivok_doc::json;

TEST(Execute, LookupAndAvailability) {
    Session s = Session::empty();
    s.use_commands(&test_table());
    EXPECT_EQ(s.execute("T.NOPE", Json::object()).error().text(), "unknown command `t.nope`");
    EXPECT_EQ(s.execute("t.add", Json::object()).error().text(),
              "command `t.add` is not available right now: no drawing open");
}

TEST(Execute, RecordsOneStepLabelledWithTheCommand) {
    Session s = session();
    const DrawingPtr before = *s.doc();
    auto r = s.execute("t.add", Json{{"x", 3}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["message"], "added");
    DocState& doc = **s.state();
    ASSERT_EQ(doc.undo_depth(), 1u);
    EXPECT_EQ(doc.undo_stack()[0].label, "Add");
    EXPECT_EQ(doc.undo_stack()[0].drawing, before);
    EXPECT_TRUE(doc.modified());
    // Commands without the undo flag, and commands that change nothing, record nothing.
    ASSERT_TRUE(s.execute("t.quiet", Json::object()));
    ASSERT_TRUE(s.execute("t.nothing", Json::object()));
    EXPECT_EQ(doc.undo_depth(), 1u);
    EXPECT_EQ(model_len(s), 2u);
}

TEST(Execute, AFailureLeavesTheDrawingAndTheUndoStackAsTheyWere) {
    Session s = session();
    ASSERT_TRUE(s.execute("t.add", Json::object()));
    DocState& doc = **s.state();
    const DrawingPtr kept = doc.current;
    doc.set_selection(hs({0x100}));
    EXPECT_EQ(s.execute("t.fail", Json::object()).error().text(), "it broke");
    EXPECT_EQ(doc.current, kept);
    EXPECT_EQ(doc.undo_depth(), 1u);

    auto thrown = s.execute("t.throw", Json::object());
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().kind(), EngineError::Kind::Internal);
    EXPECT_EQ(thrown.error().text(), "internal error in `t.throw` (the drawing was kept as it was): boom");
    EXPECT_EQ(doc.current, kept);
    EXPECT_EQ(doc.selection, hs({0x100}));
    EXPECT_EQ(doc.undo_depth(), 1u);
}

TEST(Execute, RefusesNonFiniteResults) {
    Session s = session();
    const DrawingPtr before = *s.doc();
    auto r = s.execute("t.inf", Json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              "object 100: the result has infinite or undefined coordinates; the drawing was kept as it was");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((*s.state())->undo_depth(), 0u);
}

TEST(Execute, UndoAndRedoRestoreExactlyAndShareUnchangedChunks) {
    Session s = Session::empty();
    s.use_commands(&test_table());
    s.open_drawing(lines_drawing(5000), "big", std::nullopt);
    const DrawingPtr before = *s.doc();
    ASSERT_TRUE(s.execute("t.add", Json::object()));
    const DrawingPtr after = *s.doc();
    // Only the last chunk was copied; the others are the very same chunks.
    const auto a = before->model.chunk_slices();
    const auto b = after->model.chunk_slices();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i + 1 < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
    EXPECT_NE(a.back(), b.back());

    EXPECT_EQ(*s.undo(), std::optional<std::string>("Add"));
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(*s.redo(), std::optional<std::string>("Add"));
    EXPECT_EQ(*s.doc(), after);
    EXPECT_EQ(*s.redo(), std::nullopt);
}

TEST(Typed, MachineStepsEndInOneUndoStep) {
    Session s = session();
    ASSERT_TRUE(s.cmdline("T.LINE"));
    EXPECT_EQ(s.prompt_text(), "Specify first point [Oops/Close]");
    ASSERT_TRUE(s.cmdline("0,0"));
    ASSERT_TRUE(s.cmdline("@10,0"));
    EXPECT_EQ(s.last_point(), (Vec2{10, 0}));
    EXPECT_EQ(s.prompt_text(), "Specify next point [Oops/Close]");
    ASSERT_TRUE(s.cmdline("10<90"));  // polar, absolute
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.prompt_text(), "Command:");
    EXPECT_EQ(model_len(s), 2u);
    DocState& doc = **s.state();
    ASSERT_EQ(doc.undo_depth(), 1u);
    EXPECT_EQ(doc.undo_stack()[0].label, "TLine");
    // Enter at "Command:" repeats the last command.
    ASSERT_TRUE(s.input(Input::enter()));
    ASSERT_NE(s.running_command(), nullptr);
    EXPECT_EQ(s.running_command()->id, "t.line");
}

TEST(Typed, ARefusedInputIsEchoedAndUndoneWhileTheMachineStays) {
    Session s = session();
    ASSERT_TRUE(s.cmdline("t.line"));
    ASSERT_TRUE(s.cmdline("0,0"));
    ASSERT_TRUE(s.cmdline("5,0"));
    const DrawingPtr kept = *s.doc();
    ASSERT_TRUE(s.cmdline("o"));  // Oops: adds, then refuses
    EXPECT_EQ(s.output().back(), "Oops refused.");
    EXPECT_EQ(*s.doc(), kept);
    ASSERT_TRUE(s.cmdline("hello"));
    EXPECT_EQ(s.output().back(), "Point or option keyword required.");
    ASSERT_NE(s.running_command(), nullptr);
    // Escape is no failure: what was made stays and is one undo step.
    s.cancel();
    EXPECT_EQ(s.output().back(), "*Cancel*");
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model_len(s), 1u);
    EXPECT_EQ((*s.state())->undo_depth(), 1u);
}

TEST(Typed, AFaultInsideAMachineEndsTheCommand) {
    Session s = session();
    ASSERT_TRUE(s.cmdline("t.line"));
    ASSERT_TRUE(s.cmdline("0,0"));
    ASSERT_TRUE(s.cmdline("1,0"));
    ASSERT_TRUE(s.cmdline("close"));
    EXPECT_EQ(s.output().back(), "Internal error in TLINE: cracked");
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model_len(s), 1u);
    EXPECT_EQ((*s.state())->undo_depth(), 1u);

    // A machine that keeps no copy for each input can't go back one input: the fault takes the
    // drawing back to where the command started, and nothing is recorded.
    Session t = session();
    const auto start = *t.doc();
    for (const char* line : {"t.cline", "0,0", "1,0", "close"}) ASSERT_TRUE(t.cmdline(line));
    EXPECT_EQ(t.output().back(), "Internal error in TLINE: cracked");
    EXPECT_EQ(t.running_command(), nullptr);
    EXPECT_EQ(*t.doc(), start);
    EXPECT_EQ((*t.state())->undo_depth(), 0u);
}

TEST(Typed, CommandsWithoutMachinesEchoTheirMessageLines) {
    Session s = session();
    ASSERT_TRUE(s.cmdline("t.nothing"));
    EXPECT_EQ(s.output(), (std::vector<std::string>{"one", "two"}));
    ASSERT_TRUE(s.cmdline("TA"));  // an alias
    EXPECT_EQ(s.output().back(), "added");
    EXPECT_EQ(s.cmdline("bogus").error().text(), "unknown command `bogus`");
}

// Enter at "Command:" repeats the last command started there, a transparent one included; one
// run inside another command is not repeated.
TEST(Typed, EnterRepeatsTheLastCommandStartedAtTheCommandPrompt) {
    Session s = session();
    ASSERT_TRUE(s.cmdline("t.line"));
    ASSERT_TRUE(s.cmdline("'t.zoom"));
    ASSERT_TRUE(s.cmdline(""));
    s.cancel();
    ASSERT_TRUE(s.input(Input::enter()));
    ASSERT_NE(s.running_command(), nullptr);
    EXPECT_EQ(s.running_command()->id, "t.line");
    s.cancel();
    ASSERT_TRUE(s.cmdline("t.zoom"));
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(s.running_command(), nullptr);
    ASSERT_TRUE(s.input(Input::enter()));
    ASSERT_NE(s.running_command(), nullptr);
    EXPECT_EQ(s.running_command()->id, "t.zoom");
}

TEST(Typed, TransparentCommandsSuspendTheRunningOne) {
    Session s = session();
    ASSERT_TRUE(s.cmdline("t.line"));
    ASSERT_TRUE(s.cmdline("'t.zoom"));
    EXPECT_EQ(s.prompt_text(), ">>Specify first point [Oops/Close]");
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(s.prompt_text(), "Specify first point [Oops/Close]");
    EXPECT_EQ(s.running_command()->id, "t.line");
    // cancel ends the suspended command as well.
    ASSERT_TRUE(s.cmdline("'t.zoom"));
    s.cancel();
    EXPECT_EQ(s.running_command(), nullptr);
}

// A command typed with an apostrophe that may not run inside the waiting one is refused, and so
// is a second transparent command over a suspended one; the running command keeps its prompt,
// its input and the drawing as they were.
TEST(Typed, ACommandThatCannotRunTransparentlyIsRefused) {
    auto refusal = [](const std::string& id) {
        return "command `" + id + "` is not available right now: it cannot be used transparently";
    };
    Session s = session();
    ASSERT_TRUE(s.cmdline("t.line"));
    ASSERT_TRUE(s.cmdline("1,2"));
    const DrawingPtr before = *s.doc();
    const std::string prompt = s.prompt_text();
    EXPECT_EQ(s.cmdline("'t.add").error().text(), refusal("t.add"));
    ASSERT_NE(s.running_command(), nullptr);
    EXPECT_EQ(s.running_command()->id, "t.line");
    EXPECT_EQ(s.prompt_text(), prompt);
    EXPECT_EQ(*s.doc(), before);
    ASSERT_TRUE(s.cmdline("'t.zoom"));
    EXPECT_EQ(s.cmdline("'t.zoom").error().text(), refusal("t.zoom"));
    EXPECT_EQ(s.cmdline("'t.nothing").error().text(), refusal("t.nothing"));
    EXPECT_EQ(s.running_command()->id, "t.zoom");
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(s.running_command()->id, "t.line");
    EXPECT_EQ(s.prompt_text(), prompt);
    EXPECT_EQ(s.cmdline("'t.bogus").error().text(), "unknown command `t.bogus`");
    EXPECT_EQ(s.running_command()->id, "t.line");

    // At "Command:" a transparent one starts as typed without the apostrophe; another is refused.
    s.cancel();
    ASSERT_TRUE(s.cmdline("'t.zoom"));
    ASSERT_NE(s.running_command(), nullptr);
    EXPECT_EQ(s.running_command()->id, "t.zoom");
    s.cancel();
    EXPECT_EQ(s.cmdline("'t.line").error().text(), refusal("t.line"));
    EXPECT_EQ(s.running_command(), nullptr);
}

// An edit by JSON while a typed command waits ends that command first: each keeps an undo step
// of its own, and undoing the edit leaves what the typed command made. A transparent command
// leaves it waiting.
TEST(Typed, AJsonEditWhileAMachineWaitsEndsItFirst) {
    Session s = session();
    ASSERT_TRUE(s.cmdline("t.line"));
    ASSERT_TRUE(s.execute("t.zoom", Json::object()));
    ASSERT_NE(s.running_command(), nullptr);
    ASSERT_TRUE(s.cmdline("0,0"));
    ASSERT_TRUE(s.cmdline("5,0"));
    ASSERT_EQ(model_len(s), 1u);
    ASSERT_TRUE(s.execute("t.add", Json{{"x", 3}}));
    EXPECT_EQ(s.running_command(), nullptr);
    ASSERT_FALSE(s.output().empty());
    EXPECT_EQ(s.output().back(), "*Cancel*");
    EXPECT_EQ(model_len(s), 2u);
    DocState& doc = **s.state();
    ASSERT_EQ(doc.undo_depth(), 2u);
    EXPECT_EQ(doc.undo_stack()[0].label, "TLine");
    EXPECT_EQ(doc.undo_stack()[1].label, "Add");
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model_len(s), 1u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model_len(s), 0u);
}

namespace {

// The test table with two transparent commands that change the drawing: one without a machine,
// one with.
std::vector<CommandSpec> transparent_edit_specs() {
    std::vector<CommandSpec> out = test_specs();
    CommandSpec add;
    add.id = "t.tadd";
    add.label = "TAdd";
    add.run = &run_add;
    add.undo = true;
    add.transparent = true;
    out.push_back(add);
    CommandSpec line = add;
    line.id = "t.tline";
    line.label = "TTLine";
    line.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<TestLineM>();
    };
    out.push_back(line);
    return out;
}

}  // namespace

// What a transparent command changes inside a typed command belongs to that command's one undo
// step: undone, the drawing is as before both; undone again, the step before that goes, and
// nothing of the typed command comes back.
TEST(Typed, ATransparentEditIsPartOfTheStepItRanIn) {
    static const cmd::Module modules[] = {{"test", &transparent_edit_specs, nullptr, nullptr}};
    static const cmd::CommandTable table = cmd::CommandTable::assemble(modules);
    for (const char* inner : {"'t.tadd", "json", "'t.tline"}) {
        SCOPED_TRACE(inner);
        Session s = Session::empty();
        s.use_commands(&table);
        s.new_drawing(false);
        ASSERT_TRUE(s.execute("t.add", Json::object()));
        ASSERT_TRUE(s.cmdline("t.line"));
        ASSERT_TRUE(s.cmdline("0,0"));
        ASSERT_TRUE(s.cmdline("5,0"));
        if (std::string_view(inner) == "json") {
            ASSERT_TRUE(s.execute("t.tadd", Json{{"x", 7}}));
        } else {
            ASSERT_TRUE(s.cmdline(inner));
            if (std::string_view(inner) == "'t.tline") {
                ASSERT_TRUE(s.cmdline("7,0"));
                ASSERT_TRUE(s.cmdline("8,0"));
                ASSERT_TRUE(s.cmdline(""));
            }
        }
        ASSERT_NE(s.running_command(), nullptr);
        EXPECT_EQ(s.running_command()->id, "t.line");
        ASSERT_TRUE(s.cmdline("5,5"));
        ASSERT_TRUE(s.cmdline(""));
        ASSERT_EQ(model_len(s), 4u);
        DocState& doc = **s.state();
        ASSERT_EQ(doc.undo_depth(), 2u);
        EXPECT_EQ(doc.undo_stack()[1].label, "TLine");
        ASSERT_TRUE(s.undo());
        EXPECT_EQ(model_len(s), 1u);
        ASSERT_TRUE(s.undo());
        EXPECT_EQ(model_len(s), 0u);
        ASSERT_TRUE(s.redo());
        ASSERT_TRUE(s.redo());
        EXPECT_EQ(model_len(s), 4u);
    }
}

TEST(Script, RunsLinesAndStopsAtTheFirstFailure) {
    Session s = session();
    auto r = s.script("; a comment\r\nt.line\n0,0 \n  ;also skipped\n2,0\r\n\nt.add\nnope\nt.add\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "unknown command `nope`");
    EXPECT_EQ(model_len(s), 2u);  // the line and one t.add; the last line never ran
    // A refused answer is echoed and its prompt stands, as typed: the next line answers it and
    // the script goes on.
    auto retried = s.script("t.line\n0,0\n2,2\nwhat\n1,1\n\nt.add\n");
    ASSERT_TRUE(retried) << retried.error().text();
    EXPECT_NE(std::find(s.output().begin(), s.output().end(), "Point or option keyword required."), s.output().end());
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model_len(s), 5u);
    // A failure ends the script, and the command it left running is cancelled as Escape cancels
    // it: what it drew stays, and the next script's first line starts a command.
    auto failed = s.script("t.line\n0,0\n2,2\n'nope\n1,1\n");
    ASSERT_FALSE(failed);
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.output().back(), "*Cancel*");
    EXPECT_EQ(s.prompt_text(), "Command:");
    EXPECT_EQ(model_len(s), 6u);
    ASSERT_TRUE(s.script("t.add\n"));
    EXPECT_EQ(model_len(s), 7u);
    // A failure at the command prompt has nothing to cancel, and the selection stays.
    s.state().value()->selection = {Handle(0x100)};
    ASSERT_FALSE(s.script("nope\n"));
    EXPECT_EQ(s.state().value()->selection.size(), 1u);
}

namespace {

// What a file kept of the record (table, "K1"): other applications' data and its handle.
std::shared_ptr<brivok_doc::Foreign> kept_of_k1(std::span<const std::string_view> tables) {
    auto f = std::make_shared<brivok_doc::Foreign>();
    std::uint64_t h = 0x900;
    for (std::string_view t : tables) {
        const brivok_doc::Identity id{std::string(t), "K1"};
        f->by_name[id].xdata = {{1001, "OTHERAPP"}, {1000, "old"}};
        std::string key;
        brivok_doc::put_named_key(key, id);
        f->handles.emplace_back(std::move(key), Handle(h++));
    }
    std::sort(f->handles.begin(), f->handles.end());
    return f;
}

}  // namespace

// However a command removes a named record, what its file kept of it goes at the command's end,
// as part of its one undo step: undo brings it back, redo takes it again, and a record made later
// under the name starts clean.
TEST(AfterCommand, RecordsRemovedTakeTheirKeptDataAlong) {
    using brivok_doc::Drawing;
    struct Case {
        const char* id;
        const char* params;
        std::vector<std::string_view> tables;
        std::function<void(Drawing&)> make;
    };
    auto copy_named = [](auto& rows) {
        auto r = rows.front();
        r.name = "K1";
        rows.push_back(std::move(r));
    };
    const std::vector<Case> cases = {
        {"layer.delete", R"({"name":"K1"})", {"LAYER"}, [](Drawing& d) { d.layers.emplace_back("K1"); }},
        {"laymrg", R"({"from":["K1"],"to":"0"})", {"LAYER"}, [](Drawing& d) { d.layers.emplace_back("K1"); }},
        {"laydel", R"({"names":["K1"]})", {"LAYER"}, [](Drawing& d) { d.layers.emplace_back("K1"); }},
        {"purge", R"({"type":"blocks","names":"K1"})", {"BLOCK_RECORD", "BLOCK", "ENDBLK"},
         [](Drawing& d) { d.blocks["K1"] = std::make_shared<brivok_doc::tables::Block>("K1"); }},
        {"purge", R"({"type":"linetypes","names":"K1"})", {"LTYPE"}, [&](Drawing& d) { copy_named(d.linetypes); }},
        {"style.delete", R"({"name":"K1"})", {"STYLE"}, [&](Drawing& d) { copy_named(d.text_styles); }},
        {"dimstyle.delete", R"({"name":"K1"})", {"DIMSTYLE"}, [&](Drawing& d) { copy_named(d.dim_styles); }},
        {"purge", R"({"type":"tablestyles","names":"K1"})", {"NOD/ACAD_TABLESTYLE"}, [&](Drawing& d) { copy_named(d.table_styles); }},
        {"mlstyle", R"({"delete":"K1"})", {"NOD/ACAD_MLINESTYLE"}, [&](Drawing& d) { copy_named(d.mline_styles); }},
        {"layout.delete", R"({"name":"K1"})", {"NOD/ACAD_LAYOUT"}, [](Drawing& d) { d.layouts.emplace_back("K1", 3); }},
        {"view", R"({"option":"delete","names":"K1"})", {"VIEW"}, [](Drawing& d) {
             brivok_doc::tables::NamedView v{};
             v.name = "K1";
             v.width = v.height = 1;
             d.views.push_back(std::move(v));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.params);
        Session s = Session::create();
        auto d = s.doc_mut();
        ASSERT_TRUE(d);
        c.make(**d);
        (*d)->foreign = kept_of_k1(c.tables);
        auto keeps = [&] {
            return std::ranges::any_of(c.tables, [&](std::string_view t) { return (*s.doc())->foreign->keeps(t, "K1"); });
        };
        auto r = s.execute(c.id, Json::parse(c.params));
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_FALSE(keeps());
        ASSERT_EQ((**s.state()).undo_depth(), 1u);
        ASSERT_TRUE(s.undo());
        EXPECT_TRUE(keeps());
        ASSERT_TRUE(s.redo());
        EXPECT_FALSE(keeps());
    }
    Session s = Session::create();
    (*s.doc_mut())->layers.emplace_back("K1");
    (*s.doc_mut())->foreign = kept_of_k1(std::vector<std::string_view>{"LAYER"});
    ASSERT_TRUE(s.execute("layer.delete", Json::parse(R"({"name":"K1"})")));
    ASSERT_TRUE(s.execute("layer.new", Json::parse(R"({"name":"k1"})")));
    EXPECT_FALSE((*s.doc())->foreign->keeps("LAYER", "K1"));
}
