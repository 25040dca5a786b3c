#include <gtest/gtest.h>

#include "engine/cmd/view/tests/support.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

TEST(LayoutSet, SwitchesSpacesByNameIgnoringCase) {
    Session s = view_session();
    const Handle h = add_line(s, 0, 0, 1, 1);
    s.set_selection({h});
    const auto changes = doc_of(s).changes;
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"layout1"})"));
    EXPECT_EQ(doc_of(s).layout, std::optional<std::string>("Layout1"));
    EXPECT_TRUE(doc_of(s).selection.empty());
    EXPECT_EQ(doc_of(s).changes, changes + 1);
    EXPECT_EQ(s.space(), brivok_doc::Space::paper("Layout1"));
    // The landscape letter sheet, 11 by 8.5 inches, with its height plus 15%.
    expect_view(doc_of(s).view(), {5.5, 4.25}, 9.775, 1e-12, 1e-12);
    EXPECT_TRUE(doc_of(s).previous_views().empty());

    for (const char* params : {R"({"name":"MODEL"})", R"({"name":"Layout1"})", R"({})", R"(null)"}) {
        SCOPED_TRACE(params);
        ASSERT_TRUE(run(s, "layout.set", params));
        const bool model = std::string_view(params) != R"({"name":"Layout1"})";
        EXPECT_EQ(doc_of(s).layout.has_value(), !model);
    }
    // Switching to model space kept its view.
    expect_view(doc_of(s).view(), {6, 4.5}, 10, 1e-12, 1e-12);
    // A name that is no text is refused, not taken as the model.
    EXPECT_EQ(fails(s, "layout.set", R"({"name":5})"), "invalid parameters for `layout.set`: `name` (text) is required");
}

// A typed command waiting for a point ends before the switch: what it made stays in the space it
// was made in, and no later point of it lands in the other space.
TEST(LayoutSet, EndsATypedCommandFirst) {
    for (const char* params : {R"({"name":"Layout1"})", R"({"name":"Model"})"}) {
        SCOPED_TRACE(params);
        Session s = view_session();
        ASSERT_TRUE(s.cmdline("t.line"));
        ASSERT_TRUE(s.cmdline("0,0"));
        ASSERT_TRUE(s.cmdline("10,0"));
        ASSERT_TRUE(run(s, "layout.set", params));
        EXPECT_EQ(s.running_command(), nullptr);
        ASSERT_TRUE(s.feed(Input::point({10, 10})));  // no command takes it
        EXPECT_EQ(model_len(s), 1u);
        EXPECT_EQ((*s.doc())->layout("Layout1")->entities.len(), 0u);
        EXPECT_EQ(doc_of(s).undo_depth(), 1u);
    }
    // A transparent zoom leaves the typed command running.
    Session s = view_session();
    ASSERT_TRUE(s.cmdline("t.line"));
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"in"})"));
    EXPECT_NE(s.running_command(), nullptr);
}

TEST(LayoutSet, FirstViewOfASheetAndKeptViews) {
    {
        Session s = view_session(true);
        ASSERT_TRUE(run(s, "layout.set", R"({"name":"LAYOUT2"})"));
        EXPECT_EQ(doc_of(s).layout, std::optional<std::string>("Layout2"));
        expect_view(doc_of(s).view(), {148.5, 105.0}, 241.5, 1e-12, 1e-12);
    }
    // A portrait page in a drawing whose MEASUREMENT is not an integer counts as imperial.
    Session s = view_session();
    {
        auto d = s.doc_mut().value();
        d->layout("Layout2")->pageSetup.landscape = false;
        d->header.set_str("MEASUREMENT", "metric");
    }
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout2"})"));
    expect_view(doc_of(s).view(), {4.25, 5.5}, 12.65, 1e-12, 1e-12);

    ASSERT_TRUE(run(s, "zoom", R"({"mode":"in"})"));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout2"})"));
    expect_view(doc_of(s).view(), {4.25, 5.5}, 6.325, 1e-12, 1e-12);
}

TEST(LayoutSet, UnknownNameChangesNothing) {
    Session s = view_session();
    const Handle h = add_line(s, 0, 0, 1, 1);
    s.set_selection({h});
    const auto changes = doc_of(s).changes;
    EXPECT_EQ(fails(s, "layout.set", R"({"name":"Layout9"})"), "invalid parameters for `layout.set`: no layout `Layout9`");
    EXPECT_EQ(fails(s, "layout.set", R"({"name":"Model "})"), "invalid parameters for `layout.set`: no layout `Model `");
    EXPECT_FALSE(doc_of(s).layout.has_value());
    EXPECT_EQ(s.selection(), std::vector<Handle>{h});
    EXPECT_EQ(doc_of(s).changes, changes);

    Session none = Session::empty();
    EXPECT_EQ(cmd::find_command("layout.set")->run(none, Json{{"name", "Layout1"}}).error().text(), "no active document");
}

TEST(Regen, EchoesAndCountsWithoutChangingTheDrawing) {
    Session s = view_session();
    const DrawingPtr before = doc_of(s).current;
    const auto changes = doc_of(s).changes;
    struct Case {
        const char* typed;
        std::vector<std::string> echoed;
    };
    const Case cases[] = {
        {"regen", {"Regenerating model."}},
        {"RE", {"Regenerating model."}},
        {"regenall", {"Regenerating all viewports."}},
        {"rea", {"Regenerating all viewports."}},
        {"redraw", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        s.take_output();
        ASSERT_TRUE(s.cmdline(c.typed));
        EXPECT_EQ(s.take_output(), c.echoed);
    }
    EXPECT_EQ(doc_of(s).current, before);
    EXPECT_FALSE(doc_of(s).modified());
    EXPECT_TRUE(doc_of(s).undo_stack().empty());
    EXPECT_EQ(doc_of(s).changes, changes + 5);
    EXPECT_EQ(*run(s, "regen"), (Json{{"message", "Regenerating model."}}));
}

}  // namespace
}  // namespace brivok_engine::test
