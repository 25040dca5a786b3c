// The typed ZOOM and PAN, and the pan commands.
#include <gtest/gtest.h>

#include "doc/entity/entity.hpp"
#include "engine/cmd/view/tests/support.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
// A new imperial drawing: view (6, 4.5) at height 10, limits 0,0 to 12,9, a 1200 by 800 window.
TEST(ZoomTyped, MainPromptFactorsAndRealtime) {
    Session s = view_session();
    typed(s, {"ZOOM"});
    EXPECT_EQ(prompt(s),
              "Specify corner of window, enter a scale factor (nX or nXP) "
              "[All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>");
    EXPECT_EQ(typed(s, {"2y"}), Lines{"Requires a point, scale factor or option keyword."});
    EXPECT_TRUE(s.running_command());
    typed(s, {"2x"});
    EXPECT_FALSE(s.running_command());
    expect_view(doc_of(s).view(), {6, 4.5}, 5);

    typed(s, {"ZOOM", "2"});  // relative to the limits, whose fitted height is 9
    expect_view(doc_of(s).view(), {6, 4.5}, 4.5);
    typed(s, {"ZOOM", "S", "0.5x"});
    expect_view(doc_of(s).view(), {6, 4.5}, 9);
    typed(s, {"ZOOM", "S"});
    EXPECT_EQ(typed(s, {"x"}), Lines{"Requires a scale factor (n, nX or nXP)."});
    typed(s, {""});

    // Enter starts realtime, remembering the view once; Enter ends it.
    const std::size_t before = doc_of(s).previous_views().size();
    typed(s, {"ZOOM", ""});
    EXPECT_EQ(prompt(s), "Drag up to zoom in or down to zoom out; press Esc or Enter to exit");
    EXPECT_EQ(doc_of(s).previous_views().size(), before + 1);
    typed(s, {""});
    EXPECT_FALSE(s.running_command());
    ASSERT_TRUE(run(s, "zoom.out"));
    ASSERT_TRUE(run(s, "zoom.previous"));
    ASSERT_TRUE(run(s, "zoom.previous"));  // the remembered view itself
    expect_view(doc_of(s).view(), {6, 4.5}, 9);
    EXPECT_EQ(doc_of(s).previous_views().size(), before);
}

TEST(ZoomTyped, CenterAndWindow) {
    Session s = view_session();
    typed(s, {"ZOOM", "C", "1,1"});
    EXPECT_EQ(prompt(s), "Enter magnification or height <10.0000>");
    EXPECT_EQ(typed(s, {"0"}), Lines{"Requires a scale factor (n, nX or nXP)."});
    typed(s, {""});
    expect_view(doc_of(s).view(), {1, 1}, 10);
    typed(s, {"ZOOM", "C", "2,2", "5"});
    expect_view(doc_of(s).view(), {2, 2}, 5);
    typed(s, {"ZOOM", "C", "3,3", "2x"});
    expect_view(doc_of(s).view(), {3, 3}, 2.5);
    typed(s, {"ZOOM", "C"});
    EXPECT_EQ(typed(s, {"x"}), Lines{"Requires a point."});
    typed(s, {""});
    expect_view(doc_of(s).view(), {3, 3}, 2.5);

    const View before = doc_of(s).view();
    typed(s, {"zoom.window"});
    EXPECT_EQ(prompt(s), "Specify first corner");
    typed(s, {""});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(doc_of(s).view(), before);
    typed(s, {"ZOOM", "W", "6,2", "0,0"});
    expect_view(doc_of(s).view(), {3, 1}, 4);
    typed(s, {"ZOOM", "0,0"});
    EXPECT_EQ(prompt(s), "Specify opposite corner");
    std::vector<brivok_doc::entity::EntityKind> rubber;
    s.running_machine()->preview(s, {3, 2}, rubber);
    ASSERT_EQ(rubber.size(), 1u);
    typed(s, {"30,10"});
    expect_view(doc_of(s).view(), {15, 5}, 20);
}

TEST(ZoomTyped, DynamicViewBox) {
    Session s = view_session();
    add_line(s, 0, 0, 40, 0);
    const std::size_t before = doc_of(s).previous_views().size();
    typed(s, {"zoom.dynamic"});
    EXPECT_EQ(prompt(s), "Specify center of view box <accept>");
    // The overview: the line and the view (-1.5..13.5 by -0.5..9.5) widened by 5% of 41.5.
    expect_view(doc_of(s).view(), {19.25, 4.5}, 45.65 / 1.5);
    std::vector<brivok_doc::entity::EntityKind> rubber;
    s.running_machine()->preview(s, {10, 0}, rubber);
    EXPECT_EQ(rubber.size(), 6u);  // overview, start view, box, candidate, two diagonals

    typed(s, {"10,0"});
    EXPECT_EQ(prompt(s), "Specify size of view box <accept>");
    typed(s, {"32.5,0"});  // left edge at 2.5: the box becomes 30 wide, 20 high
    typed(s, {"20,5"});
    EXPECT_EQ(typed(s, {"x"}), Lines{"Requires a point, or Enter to accept the view."});
    typed(s, {""});
    EXPECT_FALSE(s.running_command());
    expect_view(doc_of(s).view(), {20, 5}, 20);
    ASSERT_EQ(doc_of(s).previous_views().size(), before + 1);
    expect_view(doc_of(s).previous_views().back().view, {6, 4.5}, 10);

    // A size point left of the box keeps a thousandth of its width.
    typed(s, {"zoom.dynamic", "0,0", "-100,0", ""});
    expect_view(doc_of(s).view(), {-15 + 0.015, 0}, 0.02);
}

TEST(ZoomTyped, Pan) {
    Session s = view_session();
    typed(s, {"PAN"});
    EXPECT_EQ(prompt(s), "Specify base point or displacement (drag with the middle mouse button for realtime pan)");
    typed(s, {"0,0"});
    EXPECT_EQ(prompt(s), "Specify second point");
    typed(s, {"10,0"});
    expect_view(doc_of(s).view(), {-4, 4.5}, 10);
    EXPECT_EQ(doc_of(s).previous_views().size(), 1u);

    struct Case {
        const char* id;
        const char* params;
        Vec2 centre;
    };
    const Case cases[] = {
        {"pan", R"({"delta":[5,0]})", {1, 4.5}},  {"pan", R"({"center":[0,0]})", {0, 0}},
        {"pan", R"({"from":[1,1],"to":[2,3]})", {5, 2.5}}, {"pan.right", "{}", {9.75, 4.5}},
        {"pan.left", "{}", {2.25, 4.5}},         {"pan.up", "{}", {6, 7}},
        {"pan.down", "{}", {6, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        Session fresh = view_session();
        ASSERT_TRUE(run(fresh, c.id, c.params));
        expect_view(doc_of(fresh).view(), c.centre, 10);
    }
    EXPECT_EQ(fails(s, "pan"), "invalid parameters for `pan`: `from` ([x, y]) is required");
}

}  // namespace brivok_engine::test
