// The typed MVIEW: the first prompt and its options, counts and arrangements, corners, polygons,
// objects, and on, off and lock over picked viewports.
#include "engine/cmd/layout/tests/layout_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;

namespace {

std::vector<ent::Viewport> viewports(const Session& s) {
    std::vector<ent::Viewport> out;
    for (const auto& e : layout_of(s, "Layout1").entities) {
        if (const auto* vp = e->kind.get_if<ent::EntityKind::Type::Viewport>(); vp != nullptr && vp->id != 1) out.push_back(*vp);
    }
    return out;
}

}  // namespace

TEST(MviewTyped, StartCountsAndCorners) {
    {
        Session s = session();
        EXPECT_EQ(typed(s, {"MVIEW"}), std::vector<std::string>{"** Command not allowed in Model Tab ** (switch to a layout first)"});
        EXPECT_FALSE(s.running_command());
    }
    Session s = in_layout1();
    type(s, {"MVIEW"});
    EXPECT_EQ(prompt(s), "Specify corner of viewport or [ON/OFF/Fit/Lock/Object/Polygonal/Restore/2/3/4] <Fit>:");
    EXPECT_EQ(typed(s, {"1"}), std::vector<std::string>{"Requires a point or option keyword."});
    EXPECT_EQ(typed(s, {"r"}), std::vector<std::string>{"Named viewport configurations are not available yet."});
    EXPECT_EQ(typed(s, {""}), std::vector<std::string>{"1 viewport(s) created, zoomed to the model extents."});
    ASSERT_EQ(viewports(s).size(), 1u);

    type(s, {"MVIEW", "2"});
    EXPECT_EQ(prompt(s), "Enter viewport arrangement or [Horizontal/Vertical] <Vertical>:");
    EXPECT_EQ(typed(s, {"left"}), std::vector<std::string>{"Invalid option keyword."});
    type(s, {"3"});  // still the arrangement prompt: a count of 3 is no arrangement of two
    type(s, {"h"});
    EXPECT_EQ(prompt(s), "Specify first corner or [Fit] <Fit>:");
    type(s, {"0,0", "20,10"});
    auto all = viewports(s);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].center.y, 7.5);  // the upper half first
    EXPECT_EQ(all[2].center.y, 2.5);

    // A rectangle without area fails and asks for the first corner again.
    type(s, {"MVIEW", "0,0", "0.0000001,10"});
    EXPECT_EQ(prompt(s), "Specify corner of viewport or [ON/OFF/Fit/Lock/Object/Polygonal/Restore/2/3/4] <Fit>:");
    type(s, {"4", "0,0", "10,10"});
    EXPECT_EQ(viewports(s).size(), 7u);
    EXPECT_EQ(s.undo().value(), "Viewports");

    // vports.4 in a layout offers only Fit.
    type(s, {"vports.4"});
    EXPECT_EQ(prompt(s), "Specify first corner or [Fit] <Fit>:");
    EXPECT_EQ(typed(s, {"on"}), std::vector<std::string>{"Requires a point or option keyword."});
}

TEST(MviewTyped, PolygonObjectAndLock) {
    Session s = in_layout1();
    // After Undo relative input goes on from the vertex the polygon now ends at.
    type(s, {"MVIEW", "P", "0,0", "@10,0", "@0,10", "u", "@0,5", ""});
    ASSERT_EQ(viewports(s).size(), 1u);
    EXPECT_TRUE(viewports(s)[0].clip);
    EXPECT_DOUBLE_EQ(viewports(s)[0].height, 5.0);

    const Handle circle = add_to(s, "Layout1", ent::Circle{{50, 50, 0}, 5});
    type(s, {"MVIEW", "O"});
    EXPECT_EQ(typed(s, {"100,100"}), std::vector<std::string>{"No object found."});
    EXPECT_EQ(prompt(s), "Select object to clip viewport:");
    EXPECT_EQ(typed(s, {"55,50"}), std::vector<std::string>{"Viewport created, zoomed to the model extents."});
    ASSERT_EQ(viewports(s).size(), 2u);
    EXPECT_EQ(viewports(s)[1].clip, circle);

    type(s, {"MVIEW", "L"});
    EXPECT_EQ(prompt(s), "Lock the view of viewports? [ON/OFF]:");
    EXPECT_EQ(typed(s, {""}), std::vector<std::string>{"Invalid option keyword."});
    type(s, {"ON"});
    EXPECT_EQ(typed(s, {"50,50"}), std::vector<std::string>{"1 viewport(s) selected."});
    EXPECT_EQ(typed(s, {"50,50"}), std::vector<std::string>{"No viewport found there."});
    type(s, {""});
    EXPECT_TRUE(viewports(s)[1].locked);
    EXPECT_FALSE(viewports(s)[0].locked);

    const auto before = s.doc().value();
    type(s, {"MVIEW", "OFF", ""});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(s.doc().value(), before);
    type(s, {"MVIEW", "OFF", "5,2.5", ""});
    EXPECT_FALSE(viewports(s)[0].on);
}
