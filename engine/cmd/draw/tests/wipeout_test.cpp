// WIPEOUT: outlines from points and from polylines, and the frame mode.
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

namespace {

ent::LwPolyline closed(std::vector<PolyVertex> v) {
    ent::LwPolyline p;
    p.vertices = std::move(v);
    p.closed = true;
    return p;
}

}  // namespace

TEST(Wipeout, FromPoints) {
    Session s = session();
    auto r = s.execute("wipeout", Json::parse(R"({"points":[[0,0],[0,1],[1,1],[1,1]]})"));
    ASSERT_TRUE(r) << r.error().text();
    // Stored as given: clockwise, the repeated point kept.
    EXPECT_EQ(model(s)[0].kind.get_if<Type::Wipeout>()->boundary,
              (std::vector<Vec2>{{0, 0}, {0, 1}, {1, 1}, {1, 1}}));
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"points":[[0,0],[1,0],[2,0]]})", "need 3+ points enclosing an area"},
        {R"({"handle":"-1"})", "`points` (3 or more) or `handle` is required"},
        {R"({})", "`points` (3 or more) or `handle` is required"},
    };
    for (const auto& [params, text] : refusals) {
        auto e = s.execute("wipeout", Json::parse(params));
        ASSERT_FALSE(e);
        EXPECT_EQ(e.error().text(), std::string("invalid parameters for `wipeout`: ") + text);
    }
}

TEST(Wipeout, FromPolylines) {
    Session s = session();
    const Handle square = add_current(s, closed({{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}));
    const Handle bulged = add_current(s, closed({{{0, 0}, 1}, {{1, 0}}, {{1, 1}}}));
    const Handle flat = add_current(s, closed({{{0, 0}}, {{1, 0}}, {{2, 0}}}));
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 1});
    const std::pair<Handle, const char*> refusals[] = {
        {bulged, "Polylines with arc segments cannot be used for wipeouts."},
        {flat, "A wipeout needs three or more points enclosing an area."},
        {circle, "Select a closed polyline."},
    };
    for (const auto& [h, text] : refusals) EXPECT_EQ(s.execute("wipeout", Json{{"handle", h.hex()}}).error().text(), text);

    // The wipeout stands in the polyline's place in its groups.
    (*s.doc_mut())->groups.push_back({"G", "", {circle, square, flat}, true});
    auto r = s.execute("wipeout", Json{{"handle", square.hex()}, {"erase", true}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_FALSE((*s.doc())->entity(square));
    EXPECT_EQ(model(s).back().kind.get_if<Type::Wipeout>()->boundary, (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ((*s.doc())->groups[0].members, (std::vector<Handle>{circle, model(s).back().handle, flat}));

    // Erasing a polyline on a locked layer is refused before anything changes.
    Session l = session();
    const Handle p = add_current(l, closed({{{0, 0}}, {{1, 0}}, {{1, 1}}}));
    (*l.doc_mut())->layer("0")->locked = true;
    EXPECT_EQ(l.execute("wipeout", Json{{"handle", p.hex()}, {"erase", true}}).error().text(),
              "The object is on a locked layer.");
    EXPECT_EQ(model(l).size(), 1u);
}

TEST(Wipeout, Frames) {
    Session s = session();
    for (const char* text : {"display but not plot", " D ", "2", "DISPLAY"}) {
        auto r = s.execute("wipeout", Json{{"frames", text}, {"points", Json::parse("[[0,0],[1,0],[1,1]]")}});
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(*r, Json::parse(R"({"WIPEOUTFRAME":2})"));
    }
    EXPECT_TRUE(model(s).empty());
    EXPECT_EQ(s.execute("wipeout", Json{{"frames", "yes"}}).error().text(), "Frames mode must be ON, OFF or Display.");

    type(s, {"wipeout", "f", "off"});
    EXPECT_EQ((*s.doc())->header.i64("WIPEOUTFRAME", 9), 0);
    type(s, {"wipeout", "f", ""});
    EXPECT_EQ((*s.doc())->header.i64("WIPEOUTFRAME", 9), 1);
}

TEST(Wipeout, Typed) {
    Session s = session();
    type(s, {"wipeout"});
    EXPECT_EQ(s.prompt_text(), "Specify first point or [Frames/Polyline] <Polyline>");
    type(s, {"0,0", "1,0", "2,0", ""});
    EXPECT_EQ(s.output().back(), "A wipeout needs three or more points enclosing an area.");
    type(s, {"u", "1,1", ""});
    EXPECT_FALSE(s.running_machine());
    ASSERT_EQ(model(s).size(), 1u);

    const Handle square = add_current(s, closed({{{10, 10}}, {{11, 10}}, {{11, 11}}, {{10, 11}}}));
    type(s, {"wipeout", "", "10.5,10"});
    EXPECT_EQ(s.prompt_text(), "Erase polyline? [Yes/No] <No>");
    type(s, {""});
    EXPECT_TRUE((*s.doc())->entity(square));
    EXPECT_EQ(model(s).size(), 3u);

    type(s, {"wipeout", "", ""});
    EXPECT_FALSE(s.running_machine());

    // A polyline refused at the erase question gives way to another pick, not a dead end.
    add_current(s, closed({{{20, 20}, 1}, {{21, 20}}, {{21, 21}}}));
    const Handle other = add_current(s, closed({{{30, 30}}, {{31, 30}}, {{31, 31}}}));
    type(s, {"wipeout", "", "21,20.5", "y"});
    EXPECT_EQ(s.output().back(), "Polylines with arc segments cannot be used for wipeouts.");
    EXPECT_EQ(s.prompt_text(), "Select a closed polyline");
    type(s, {"31,30.5", "y"});
    EXPECT_FALSE(s.running_machine());
    EXPECT_FALSE((*s.doc())->entity(other));
    EXPECT_EQ(model(s).size(), 5u);
}
