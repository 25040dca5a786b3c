// The typed LAYOUT: option dispatch, name defaults, the listing and how failures keep the prompt.
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/tests/layout_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;

TEST(LayoutTyped, OptionsAndPrompts) {
    Session s = session();
    type(s, {"LAYOUT"});
    EXPECT_EQ(prompt(s), "Enter layout option or [Copy/Delete/New/Template/Rename/SAveas/Set/?] <set>:");
    EXPECT_EQ(typed(s, {"xx"}), std::vector<std::string>{"Invalid option keyword."});
    EXPECT_EQ(typed(s, {"t"}), std::vector<std::string>{"LAYOUT Template is not available yet."});
    EXPECT_EQ(typed(s, {"LAYOUT", "sa"}), std::vector<std::string>{"LAYOUT SAveas is not available yet."});
    EXPECT_FALSE(s.running_command());

    // "lo", Enter, Enter in the Model tab sets Model; "s" picks Set.
    type(s, {"lo", ""});
    EXPECT_EQ(prompt(s), "Enter layout to make current <Model>:");
    type(s, {""});
    EXPECT_FALSE(doc_of(s).layout);
    type(s, {"LAYOUT", "s", "layout2"});
    EXPECT_EQ(doc_of(s).layout, "Layout2");

    // Copy with Enter twice copies the current layout under the name the run function picks; the
    // default counts other letter case as taken.
    ASSERT_TRUE(run(s, "layout.new", R"x({"name":"layout2 (2)","viewport":false})x"));
    type(s, {"LAYOUT", "C"});
    EXPECT_EQ(prompt(s), "Enter name of layout to copy <Layout2>:");
    type(s, {""});
    EXPECT_EQ(prompt(s), "Enter layout name for copy <Layout2 (3)>:");
    const auto out = typed(s, {""});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "Layout \"Layout2\" copied to \"" + layout_names(s).back() + "\".");

    // A source in other letter case resolves to the stored spelling; an unknown one asks again.
    type(s, {"LAYOUT", "c"});
    EXPECT_EQ(typed(s, {"nope"}), std::vector<std::string>{"no layout `nope`"});
    EXPECT_EQ(prompt(s), "Enter name of layout to copy <Layout2>:");
    EXPECT_EQ(typed(s, {"LAYOUT1", "Mine"}), std::vector<std::string>{"Layout \"Layout1\" copied to \"Mine\"."});

    // Rename needs a new name; run-function failures show their message alone and keep the step.
    type(s, {"LAYOUT", "R", "mine"});
    EXPECT_EQ(typed(s, {""}), std::vector<std::string>{"Requires a layout name."});
    EXPECT_EQ(typed(s, {"Model"}), std::vector<std::string>{"`Model` is reserved"});
    EXPECT_EQ(prompt(s), "Enter new layout name:");
    type(s, {"Plan"});
    EXPECT_EQ(layout_names(s).back(), "Plan");

    EXPECT_EQ(typed(s, {"LAYOUT", "D", "plan"}), std::vector<std::string>{"Layout \"Plan\" deleted."});
    type(s, {"LAYOUT", "N"});
    EXPECT_EQ(prompt(s), "Enter name of new layout <Layout3>:");
    type(s, {"Extra"});
    EXPECT_EQ(layout_names(s).back(), "Extra");
    EXPECT_EQ(s.undo().value(), "Layout");
}

TEST(LayoutTyped, ListingInTabOrder) {
    Session s = session();
    auto& layouts = (*s.doc_mut())->layouts;
    layouts[0].tabOrder = 3;
    layouts[1].tabOrder = 1;
    layouts.emplace_back("Other", 1);
    const std::vector<std::string> all{"Active Layout: Model", "Layout: Layout2", "Layout: Other", "Layout: Layout1"};
    EXPECT_EQ(typed(s, {"LAYOUT", "?", ""}), all);
    EXPECT_EQ(typed(s, {"LAYOUT", "?", " ,, "}), all);
    EXPECT_EQ(typed(s, {"LAYOUT", "?", " oth* ,, layout1 "}),
              (std::vector<std::string>{"Active Layout: Model", "Layout: Other", "Layout: Layout1"}));
    EXPECT_EQ(typed(s, {"LAYOUT", "?", " zz "}),
              (std::vector<std::string>{"Active Layout: Model", "No layout matches \"zz\"."}));
    // The name prompts fall back on the layout first in tab order.
    EXPECT_EQ(cmd::layout::prompts::current_layout(s), "Layout2");
}
