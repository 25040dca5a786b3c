// 3DPOLY: vertices with z on the JSON face, and the polyline growing in place when typed.
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;

TEST(Poly3dJson, Vertices) {
    struct Case {
        const char* params;
        std::vector<Vec3> points;
        bool closed;
    };
    // The second case mixes the accepted forms. A z that is not a number, or is left out, becomes
    // 0, and a fourth array element is ignored. Repeated points are kept here, unlike in the typed
    // command.
    const Case cases[] = {
        {R"({"points":[[0,0],[1,1,5]]})", {{0, 0, 0}, {1, 1, 5}}, false},
        {R"({"points":[[0,0,"z"],[1,2,3,4],{"x":5,"y":6,"z":7},{"x":1,"y":1}],"closed":true})",
         {{0, 0, 0}, {1, 2, 3}, {5, 6, 7}, {1, 1, 0}}, true},
        {R"({"points":[[0,0],[0,0]],"closed":false})", {{0, 0, 0}, {0, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        ASSERT_TRUE(s.execute("3dpoly", Json::parse(c.params)));
        const auto all = in_model<Type::Polyline3d>(s);
        // Stops the test before `all[0]` is read from an empty list.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].points, c.points);
        EXPECT_EQ(all[0].closed, c.closed);
    }
    // Only z is lenient: `[1,"a"]` is refused because y must be a number. Elements are counted
    // from 0, so the "x" in second place is element 1. A missing list and a list that is too short
    // share one message.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({})", "`points` needs 2 or more [x,y,z] points"},
        {R"({"points":[[0,0]]})", "`points` needs 2 or more [x,y,z] points"},
        // Never dropped silently: the element that cannot be read is named.
        {R"({"points":[[0,0],"x",[2,2]]})", "element 1 of `points` is not a point [x, y, z] or {x, y, z}"},
        {R"({"points":[[0,0],[1,"a"]]})", "element 1 of `points` is not a point [x, y, z] or {x, y, z}"},
        {R"({"points":[[0,0],[0,0]],"closed":"yes"})", "`closed` (true/false) is required"},
    };
    for (const auto& [params, text] : refusals) {
        Session s = session();
        auto r = s.execute("3dpoly", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `3dpoly`: ") + text);
    }
}

TEST(Poly3dTyped, GrowsInPlace) {
    Session s = session();
    type(s, {"3dpoly"});
    EXPECT_EQ(s.prompt_text(), "Specify start point of polyline");
    // The second "0,0" repeats the start point and adds no vertex, so there is still nothing to
    // draw.
    type(s, {"0,0", "0,0"});
    EXPECT_TRUE(in_model<Type::Polyline3d>(s).empty());
    // The second distinct vertex puts the polyline in the model while the command is still
    // running.
    type(s, {"1,0"});
    ASSERT_EQ(in_model<Type::Polyline3d>(s).size(), 1u);
    const Handle first = model(s)[0].handle;
    EXPECT_EQ(s.prompt_text(), "Specify endpoint of line or [Undo]");
    // Undoing back to one vertex removes the entity but keeps the start point, so the next "1,1"
    // draws from 0,0 again.
    type(s, {"u"});
    EXPECT_TRUE(in_model<Type::Polyline3d>(s).empty());
    type(s, {"1,1", "2,1"});
    // Close is offered at three vertices; with two, the prompt listed only Undo.
    EXPECT_EQ(s.prompt_text(), "Specify endpoint of line or [Close/Undo]");
    // The polyline drawn after the undo is a new entity with its own handle.
    EXPECT_NE(model(s)[0].handle, first);
    type(s, {"c"});
    EXPECT_FALSE(s.running_machine());
    const auto all = in_model<Type::Polyline3d>(s);
    ASSERT_EQ(all.size(), 1u);
    // Closing sets the flag and does not repeat the first vertex at the end.
    EXPECT_EQ(all[0].points, (std::vector<Vec3>{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}}));
    EXPECT_TRUE(all[0].closed);
    // The whole run, including the segment taken back, is a single undo step.
    EXPECT_EQ((**s.state()).undo_stack().size(), 1u);

    // Escape keeps what was drawn.
    Session t = session();
    type(t, {"3dpoly", "0,0", "1,0", "1,1"});
    t.cancel();
    ASSERT_EQ(in_model<Type::Polyline3d>(t).size(), 1u);
    EXPECT_EQ(in_model<Type::Polyline3d>(t)[0].points.size(), 3u);
    EXPECT_FALSE(in_model<Type::Polyline3d>(t)[0].closed);
}
