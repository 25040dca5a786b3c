// ARRAYEDIT and ARRAYCLOSE typed: choosing the array, the option loop applying each value at once,
// replacing items by picking, and opening and closing the source.
#include "doc/drawing.hpp"
#include "engine/cmd/array/tests/array_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::array;
using Type = ent::EntityKind::Type;

namespace {

// Five short lines as a 4-row rectangular array (columns 10 apart, rows 10 apart) based at the
// origin; the array's handle.
std::pair<Session, Handle> rect_of_five() {
    Session s = session();
    std::vector<std::string> lines;
    for (int k = 0; k < 5; ++k) lines.push_back(add_line(s, {0, 0.1 * k}, {1, 0.1 * k}).hex());
    const Json r = run(s, "arrayrect", {{"handles", lines}, {"rows", 4}, {"cols", 2}, {"colSpacing", 10},
                                        {"rowSpacing", 10}, {"base", {0, 0}}});
    return {std::move(s), *Handle::parse_hex(r.at("handle").get<std::string>())};
}

brivok_doc::RectArray rect(const Session& s) { return std::get<brivok_doc::RectArray>(the_array(s).first.kind); }

}  // namespace

TEST(ArrayEditMachine, OptionLoopAppliesEachValue) {
    auto [s, a] = rect_of_five();
    s.set_selection({a});
    type(s, {"arrayedit"});
    EXPECT_EQ(s.prompt_text(), "Enter an option [Source/REPlace/Base point/Rows/Columns/Levels/RESet/eXit] <eXit>");
    type(s, {"c"});
    EXPECT_EQ(s.prompt_text(), "Enter the number of columns <2>");
    // 100000 / (4 rows x 1 level x 5 objects).
    EXPECT_EQ(typed_refusal(s, "5001"), "Requires an integer between 1 and 5000 (MAXARRAY limits the size of the array).");
    type(s, {"5"});
    EXPECT_EQ(rect(s).cols, 5u);  // applied before the spacing is asked
    EXPECT_EQ(s.prompt_text(), "Specify the distance between columns [Total] <10.0000>");
    EXPECT_EQ(typed_refusal(s, "0"), "Requires a nonzero distance.");
    type(s, {"t", "100"});
    EXPECT_DOUBLE_EQ(rect(s).colSpacing, 25.0);
    type(s, {"r", "", "-10", "2.5"});
    EXPECT_DOUBLE_EQ(rect(s).rowSpacing, -10.0);
    EXPECT_DOUBLE_EQ(rect(s).rowElevation, 2.5);
    EXPECT_EQ(typed_refusal(s, "zz"), "Invalid option keyword.");
    type(s, {""});
    EXPECT_EQ(s.running_machine(), nullptr);
    // The whole run is one step.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(rect(s).cols, 2u);

    // A spacing that takes the array beyond the drawing's range is refused when it is given; the
    // edits before it stay.
    s.set_selection({a});
    type(s, {"arrayedit", "c", "3", "", "c", "4"});
    EXPECT_NE(typed_refusal(s, "999999999000").find("the result lies beyond"), std::string::npos);
    EXPECT_DOUBLE_EQ(rect(s).colSpacing, 10.0);
    type(s, {"", ""});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_EQ(rect(s).cols, 4u);
}

TEST(ArrayEditMachine, ChoosingTheArray) {
    auto [s, a] = rect_of_five();
    const Handle loose = add_line(s, {50, 50}, {51, 50});
    s.set_selection({a, loose});
    type(s, {"arrayedit"});
    EXPECT_EQ(s.prompt_text(), "Select array");
    (void)s.take_output();
    ASSERT_TRUE(s.feed(Input::handles({loose})));
    EXPECT_EQ(s.take_output().back(), "The object is not an associative array.");
    ASSERT_TRUE(s.feed(Input::handles({loose, a})));
    EXPECT_EQ(s.prompt_text(), "Enter an option [Source/REPlace/Base point/Rows/Columns/Levels/RESet/eXit] <eXit>");
}

// An array on a locked layer is left as it is, typed as from parameters.
TEST(ArrayEditMachine, ArrayOnALockedLayerIsRefused) {
    auto [s, a] = rect_of_five();
    {
        auto d = s.doc_mut();
        (*d)->ensure_layer("Held");
        (*d)->layer("Held")->locked = true;
    }
    ASSERT_TRUE((*s.doc_mut())->modify_entity(a, [](ent::Entity& e) { e.common.layer = "Held"; }));
    const std::string locked = "The object is on a locked layer.";
    EXPECT_EQ(refusal(s, "arrayedit", {{"handle", a.hex()}, {"cols", 3}}), locked);
    type(s, {"arrayedit"});
    (void)s.take_output();
    ASSERT_TRUE(s.feed(Input::handles({a})));
    const auto out = s.take_output();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), locked);
    EXPECT_EQ(s.prompt_text(), "Select array");
    type(s, {""});
    s.set_selection({a});
    EXPECT_EQ(s.cmdline("arrayedit").error().text(), locked);
    EXPECT_EQ(rect(s).cols, 2u);
}

TEST(ArrayEditMachine, ReplaceItemsAndOpenTheSource) {
    auto [s, a] = rect_of_five();
    const Handle mark = *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), {}, ent::Circle{{100, 100, 0}, 1});
    s.set_selection({a});
    type(s, {"arrayedit", "rep"});
    ASSERT_TRUE(s.feed(Input::handles({mark})));
    type(s, {"", "100,100"});
    EXPECT_EQ(s.prompt_text(), "Select an item in array to replace [Source objects]");
    EXPECT_EQ(typed_refusal(s, "5,5"), "No array item there; select an item of the array.");
    type(s, {"10.5,10.2", "0.5,30.2", ""});
    const auto params = the_array(s).first;
    ASSERT_EQ(params.replaced.size(), 2u);
    EXPECT_EQ(params.replaced[0].i, 1u);
    EXPECT_EQ(params.replaced[1].j, 3u);
    type(s, {"res"});
    EXPECT_TRUE(the_array(s).first.replaced.empty());

    type(s, {"s", "10.5,0.2"});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_EQ(s.selection().size(), 5u);
    EXPECT_EQ(s.cmdline("arrayedit").error().text(), "An array's source objects are being edited; enter ARRAYCLOSE first.");
    type(s, {"arrayclose"});
    EXPECT_EQ(s.prompt_text(), "Save changes to array? [Yes/No] <Yes>");
    EXPECT_EQ(typed_refusal(s, "maybe"), "Requires Yes or No.");
    type(s, {"n"});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_EQ(s.cmdline("arrayclose").error().text(), "No array is being edited.");
}

TEST(ArrayEditMachine, ValuesKeptAsTheyWereRecordNoStep) {
    auto [s, a] = rect_of_five();
    const std::string block = the_array(s).second.block;
    const std::size_t depth = undo_depth(s);
    // Enter keeps each value; a reset with nothing replaced restores nothing.
    s.set_selection({a});
    type(s, {"arrayedit", "c", "", "", "l", "", "", "res", ""});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_EQ(undo_depth(s), depth);
    EXPECT_EQ(the_array(s).second.block, block);
    // The same through JSON.
    run(s, "arrayedit", {{"handle", a.hex()}, {"reset", true}, {"cols", 2}});
    EXPECT_EQ(undo_depth(s), depth);
    // Enter at a total keeps the spacing, though 0.1 x 3 / 3 rounds off 0.1.
    run(s, "arrayedit", {{"handle", a.hex()}, {"cols", 4}, {"colSpacing", 0.1}, {"rows", 3}, {"rowSpacing", 0.7}});
    const std::size_t kept = undo_depth(s);
    s.set_selection({a});
    type(s, {"arrayedit", "c", "", "t", "", "r", "", "t", "", "", ""});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_EQ(undo_depth(s), kept);
    EXPECT_EQ(rect(s).colSpacing, 0.1);
    EXPECT_EQ(rect(s).rowSpacing, 0.7);
    // A real change is still one step.
    s.set_selection({a});
    type(s, {"arrayedit", "c", "3", "", ""});
    EXPECT_EQ(undo_depth(s), kept + 1);
    EXPECT_EQ(rect(s).cols, 3u);
}
