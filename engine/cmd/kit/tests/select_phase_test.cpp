// The "Select objects" step: selection modes, the select phase with Add, Remove and Undo, the
// select-then-run machine, and what the session makes of picks, windows and words first.
#include "engine/cmd/kit/select_phase.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/select/mode.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
using brivok_engine::select::SelectMode;

namespace {

struct Selecting : ::testing::Test {
    Session s = test::session();
    std::vector<Handle> lines;
    void SetUp() override {
        // Three horizontal lines at y = 0, 2, 4 from x = 0 to 10.
        for (int i = 0; i < 3; ++i) lines.push_back(add_line(s, 0, 2.0 * i, 10, 2.0 * i));
    }
    void type(std::initializer_list<const char*> entries) {
        for (const char* e : entries) ASSERT_TRUE(s.cmdline(e)) << e;
    }
    std::size_t left() { return (*s.doc())->model.len(); }
    const std::string& last() { return s.output().back(); }
};

TEST(SelectModes, KeywordsPromptsAndPoints) {
    EXPECT_EQ(SelectMode::from_keyword("BOX")->kind(), SelectMode::Kind::Box);
    EXPECT_EQ(SelectMode::from_keyword(" wp ")->kind(), SelectMode::Kind::WPolygon);
    EXPECT_EQ(SelectMode::from_keyword("Group")->kind(), SelectMode::Kind::Group);
    EXPECT_FALSE(SelectMode::from_keyword("windows"));
    SelectMode fence(SelectMode::Kind::Fence);
    EXPECT_EQ(fence.prompt().display(), "Specify first fence point");
    EXPECT_FALSE(fence.push({1, 2}));
    EXPECT_EQ(fence.prompt().display(), "Specify next fence point [Undo]");
    EXPECT_EQ(fence.prompt().base, (Vec2{1, 2}));
    SelectMode w(SelectMode::Kind::Window);
    EXPECT_FALSE(w.push({std::nan(""), 0}));
    EXPECT_FALSE(w.push({0, 0}));
    EXPECT_EQ(w.prompt().display(), "Specify opposite corner");
    EXPECT_TRUE(w.push({1, 1}));
    SelectMode many(SelectMode::Kind::CPolygon);
    for (std::size_t i = 0; i < SelectMode::kMaxPoints + 5; ++i) many.push({double(i), 0});
    EXPECT_EQ(many.points().size(), SelectMode::kMaxPoints);
}

TEST_F(Selecting, WindowModeThenEnterRunsTheCommand) {
    type({"t.erase"});
    EXPECT_EQ(s.prompt_text(), "Select objects");
    type({"W"});
    EXPECT_EQ(s.prompt_text(), "Specify first corner");
    type({"-1,-1", "11,3"});
    EXPECT_EQ(last(), "2 found, 2 total");
    EXPECT_EQ(s.selection(), (std::vector<Handle>{lines[0], lines[1]}));
    type({""});
    EXPECT_EQ(last(), "2 erased");
    EXPECT_EQ(left(), 1u);
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ((*s.state())->undo_stack().back().label, "Erase");
}

TEST_F(Selecting, AddRemoveAndUndo) {
    type({"t.erase", "windows"});
    EXPECT_EQ(last(), "*Invalid selection*");
    type({"u"});
    EXPECT_EQ(s.output()[s.output().size() - 2], "Nothing to undo.");
    EXPECT_EQ(last(), "0 total");
    ASSERT_TRUE(s.input(Input::handles({lines[0], lines[1], lines[2]})));
    EXPECT_EQ(last(), "3 found, 3 total");
    ASSERT_TRUE(s.input(Input::handles({lines[0]})));
    EXPECT_EQ(last(), "1 found, 3 total");  // already there: no history entry
    type({"r"});
    EXPECT_EQ(s.prompt_text(), "Remove objects");
    ASSERT_TRUE(s.input(Input::handles({lines[0], lines[1], Handle(0x999)})));
    EXPECT_EQ(last(), "3 found, 1 total");
    type({"u"});
    EXPECT_EQ(last(), "3 total");
    EXPECT_EQ(s.selection(), (std::vector<Handle>{lines[2], lines[0], lines[1]}));
    type({"u"});
    EXPECT_EQ(last(), "0 total");
    ASSERT_TRUE(s.input(Input::handles({})));
    EXPECT_EQ(last(), "0 found");
    // Enter with nothing selected ends without running.
    type({""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(left(), 3u);
}

TEST_F(Selecting, HistoryKeepsTheLastThousandAdditions) {
    cmd::kit::SelectPhase phase;
    phase.reset();
    for (std::uint64_t i = 1; i <= 1001; ++i) ASSERT_TRUE(phase.feed(s, Input::handles({Handle(i)})));
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(phase.feed(s, Input::text("u")));
    EXPECT_EQ(phase.handles(), (std::vector<Handle>{Handle(1)}));
    ASSERT_TRUE(phase.feed(s, Input::text("u")));
    EXPECT_EQ(last(), "1 total");
}

TEST_F(Selecting, BoxAndPolygonModes) {
    type({"t.erase", "BOX", "11,5", "-1,1"});  // right to left: crossing
    EXPECT_EQ(last(), "2 found, 2 total");
    type({"u", "box", "-1,1", "5,5"});  // left to right: window
    EXPECT_EQ(last(), "0 found");
    type({"wp", "-1,-1", "11,-1", ""});  // two points: nothing, nothing passed on
    EXPECT_EQ(last(), "0 found");
    EXPECT_EQ(s.prompt_text(), "Select objects");
    type({"cp", "5,-1", "6,1", "u"});
    EXPECT_EQ(s.prompt_text(), "Specify endpoint of line [Undo]");
    type({"6,5", "4,5", ""});
    EXPECT_EQ(last(), "3 found, 3 total");
    type({"f", "hello"});
    EXPECT_EQ(last(), "Invalid point.");
    s.cancel();
    EXPECT_EQ(s.running_command(), nullptr);
}

TEST_F(Selecting, PicksImpliedWindowsAndWords) {
    const Handle hidden = add_line(s, 0, 6, 10, 6);
    s.doc_mut().value()->hidden_objects.insert(hidden);
    type({"t.pick"});
    TestPickM::got.clear();
    ASSERT_TRUE(s.input(Input::point({5, 2.0001})));  // a pick
    EXPECT_EQ(TestPickM::got, (std::vector<Handle>{lines[1]}));
    ASSERT_TRUE(s.input(Input::pick({20, 20})));  // nothing there: first corner
    ASSERT_TRUE(s.input(Input::pick({5, -1})));    // leftwards: crossing window
    EXPECT_EQ(TestPickM::got, (std::vector<Handle>{lines[1], lines[0], lines[1], lines[2]}));
    TestPickM::got.clear();
    type({"L"});  // the last visible entity
    EXPECT_EQ(TestPickM::got, (std::vector<Handle>{lines[2]}));
    type({"all"});
    EXPECT_EQ(TestPickM::got.size(), 4u);
    s.remember_selection({lines[0]});
    type({"p", "m", "au"});
    EXPECT_EQ(TestPickM::got.back(), lines[0]);
    EXPECT_EQ(s.output().back(), "got 1");
}

// A corner clicked in empty space starts a window only for the very next point: ended by Enter,
// or followed by a word, it must not turn a later pick (here at the next selection prompt of the
// same command) into a window from that corner, which would take all three lines.
TEST_F(Selecting, AnAbandonedCornerLeavesLaterPicksAlone) {
    for (const char* between : {"", "r", "L", "m"}) {
        SCOPED_TRACE(std::string("between: \"") + between + "\"");
        type({"t.pick2"});
        ASSERT_TRUE(s.input(Input::pick({20, 20})));  // nothing there: first corner
        type({between});
        if (std::string_view(between) != "") type({""});  // the first stage ends
        ASSERT_NE(s.running_command(), nullptr);
        TestPickM::got.clear();
        ASSERT_TRUE(s.input(Input::point({5, 0.0001})));
        EXPECT_EQ(TestPickM::got, (std::vector<Handle>{lines[0]}));
        s.cancel();
    }
}

// "si" asks for one object in the selection being made; once Enter ends that selection, the next
// prompt selects as usual instead of finishing after its first pick.
TEST_F(Selecting, SingleEndsWithTheSelectionItWasAskedFor) {
    type({"t.pick2", "si", ""});
    TestPickM::got.clear();
    ASSERT_TRUE(s.input(Input::point({5, 0.0001})));
    EXPECT_EQ(TestPickM::got, (std::vector<Handle>{lines[0]}));
    ASSERT_NE(s.running_command(), nullptr);
    EXPECT_EQ(s.prompt_text(), "Select objects");
    s.cancel();
}

// A command typed transparently while a selection is being entered leaves that selection
// waiting: once it ends, the window's second corner, the implied window's or the Single pick
// completes what was begun at the prompt.
TEST_F(Selecting, ATransparentCommandLeavesTheSelectionBeingEnteredWaiting) {
    type({"t.erase", "W", "-1,-1", "'t.zoom"});
    EXPECT_TRUE(s.prompt_text().starts_with(">>Specify first point")) << s.prompt_text();
    type({"50,50", ""});
    EXPECT_EQ(s.prompt_text(), "Specify opposite corner");
    type({"11,3"});
    EXPECT_EQ(last(), "2 found, 2 total");
    s.cancel();

    type({"t.erase"});
    ASSERT_TRUE(s.input(Input::pick({20, 20})));  // nothing there: first corner
    type({"'t.zoom", "50,50", ""});
    ASSERT_TRUE(s.input(Input::point({5, -1})));  // leftwards: crossing window over all three
    EXPECT_EQ(last(), "3 found, 3 total");
    s.cancel();

    type({"t.erase", "si", "'t.zoom", "50,50", ""});
    ASSERT_TRUE(s.input(Input::point({5, 0.0001})));  // the one object asked for ends it
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(left(), 2u);
}

TEST_F(Selecting, PreviousGivesWhatIsStillThereToBeSeen) {
    // The previous selection as it was made; since then one line was erased and one hidden.
    s.remember_selection({lines[0], lines[1], lines[2]});
    s.doc_mut().value()->remove_entity(lines[1]);
    s.doc_mut().value()->hidden_objects.insert(lines[2]);
    type({"t.erase", "p"});
    EXPECT_EQ(last(), "1 found, 1 total");
    EXPECT_EQ(s.selection(), (std::vector<Handle>{lines[0]}));
}

// "all" over a space of many chunks is tested side by side: it still gives the entities
// Drawing::is_visible lets through, in store order, whatever layer each names (in either letter
// case, or one the drawing lacks).
TEST(SelectingAll, ManyEntitiesGiveTheVisibleInStoreOrder) {
    auto d = std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::new_imperial());
    constexpr int kLayers = 90;
    for (int l = 0; l < kLayers; ++l) {
        brivok_doc::tables::Layer layer(fmt::format("L{}", l));
        layer.frozen = l % 11 == 3;
        layer.on = l % 13 != 5;
        d->layers.push_back(std::move(layer));
    }
    for (int i = 0; i < 40'000; ++i) {
        brivok_doc::entity::Common c;
        // Every fifth names its layer in capitals; some name no layer the drawing has.
        c.layer = i % 97 == 0 ? "nowhere" : fmt::format("{}{}", i % 5 == 0 ? 'l' : 'L', (i * 7) % kLayers);
        c.visible = i % 17 != 0;
        ASSERT_TRUE(d->add(brivok_doc::Space::model(), std::move(c), line(0, i, 1, i)));
    }
    std::vector<Handle> expected;
    std::size_t k = 0;
    for (const auto& e : d->model) {
        if (k++ % 101 == 7) d->hidden_objects.insert(e->handle);
    }
    for (const auto& e : d->model)
        if (d->is_visible(*e)) expected.push_back(e->handle);
    ASSERT_GT(expected.size(), 20'000u);
    ASSERT_LT(expected.size(), 36'000u);
    Session s = test::session();
    s.open_drawing(d, "many", std::nullopt);
    ASSERT_TRUE(s.cmdline("t.erase"));
    ASSERT_TRUE(s.cmdline("all"));
    EXPECT_EQ(s.selection(), expected);
}

TEST_F(Selecting, GroupMode) {
    s.doc_mut().value()->groups.push_back({"Pair", "", {lines[2], lines[0]}, true});
    type({"t.erase", "g"});
    EXPECT_EQ(s.prompt_text(), "Enter group name");
    ASSERT_TRUE(s.input(Input::point({1, 1})));
    EXPECT_EQ(last(), "Invalid group name.");
    type({" pair "});
    EXPECT_EQ(last(), "2 found, 2 total");
    type({"group", "Trio"});
    EXPECT_EQ(last(), "No group named \"Trio\".");
    EXPECT_EQ(s.prompt_text(), "Select objects");
}

TEST_F(Selecting, SingleSelectionEndsAfterOneList) {
    type({"t.erase", "si"});
    ASSERT_TRUE(s.input(Input::handles({lines[1]})));
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(left(), 2u);
    // A machine with a prompt of its own selects one object.
    type({"t.one"});
    EXPECT_EQ(s.prompt_text(), "Select an object on the layer to be frozen");
    ASSERT_TRUE(s.input(Input::handles({})));
    ASSERT_NE(s.running_command(), nullptr);
    ASSERT_TRUE(s.input(Input::point({5, 0})));
    EXPECT_EQ(last(), "1 erased");
    EXPECT_EQ(s.running_command(), nullptr);
}

TEST_F(Selecting, PickFirstRunsAtOnce) {
    s.set_selection({lines[0], lines[2]});
    type({"t.erase"});
    EXPECT_EQ(last(), "2 erased");
    EXPECT_EQ(s.running_command(), nullptr);
    s.settings().pickfirst = false;
    s.set_selection({lines[1]});
    type({"t.erase"});
    EXPECT_EQ(s.prompt_text(), "Select objects");
}

// What was selected and has since been frozen, turned off or hidden is left alone: the command
// takes only what is still there to be seen, and asks when nothing of it is.
TEST_F(Selecting, PickFirstTakesWhatIsStillSeen) {
    auto& layers = s.doc_mut().value()->layers;
    layers.emplace_back("Frozen").frozen = true;
    layers.emplace_back("Off").on = false;
    const Handle frozen = add_line(s, 0, 6, 10, 6);
    const Handle off = add_line(s, 0, 8, 10, 8);
    for (const auto& [h, layer] : {std::pair{frozen, "Frozen"}, std::pair{off, "Off"}}) {
        ASSERT_TRUE(s.doc_mut().value()->modify_entity(h, [&](brivok_doc::entity::Entity& e) { e.common.layer = layer; }));
    }
    s.doc_mut().value()->hidden_objects.insert(lines[1]);
    s.set_selection({frozen, lines[0], lines[1], off, lines[2]});
    type({"t.erase"});
    EXPECT_EQ(last(), "2 erased");
    EXPECT_EQ(left(), 3u);
    EXPECT_EQ((*s.state())->previous_selection, (std::vector<Handle>{lines[0], lines[2]}));
    s.set_selection({frozen, off});
    type({"t.erase"});
    EXPECT_EQ(s.prompt_text(), "Select objects");
    s.cancel();
    cmd::kit::SelectPhase phase;
    s.set_selection({lines[1], frozen});
    phase.begin(s);
    EXPECT_FALSE(phase.done());
}

}  // namespace
