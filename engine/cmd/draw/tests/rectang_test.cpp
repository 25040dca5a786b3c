// RECTANG: corners, dimensions, area, rotation, fillets and chamfers on both faces.
#include <cmath>

#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

namespace {

// The size check records a failure and carries on, so with an empty model it is `at(0)` that ends
// the test, by throwing.
ent::Entity only_entity(const Session& s) {
    const auto all = model(s);
    EXPECT_EQ(all.size(), 1u);
    return all.at(0);
}

// Keeps vertex positions only; bulges and widths are dropped, so a fillet looks the same as a
// chamfer here. An entity of another kind gives an empty list.
std::vector<Vec2> corners(const ent::Entity& e) {
    std::vector<Vec2> out;
    if (const auto* p = e.kind.get_if<Type::LwPolyline>()) {
        for (const PolyVertex& v : p->vertices) out.push_back(v.p);
    }
    return out;
}

constexpr double kRectTol = 1e-12;

}  // namespace

TEST(RectangJson, Sizes) {
    struct Case {
        const char* params;
        std::vector<Vec2> corners;
    };
    // With `dimensions`, `p2` gives only the quadrant: [-1,1] puts the 4 × 3 box left of and above
    // `p1`. With `area`, a positive `length` wins over `breadth`: 12 / 4 = 3 and the 6 is ignored,
    // while a length of -1 is passed over, giving 12 / 6 = 2. Rotated by 90, local x points up and
    // local y left, so the local lower left of the unit box is (1, 0). A fillet of 2 needs 4 along
    // each side and the height is 3.
    const Case cases[] = {
        {R"({"p1":[0,0],"p2":[4,3]})", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}},
        // Whatever the signs, counter-clockwise from the local lower left.
        {R"({"p1":[0,0],"p2":[-4,-3]})", {{-4, -3}, {0, -3}, {0, 0}, {-4, 0}}},
        {R"({"p1":[0,0],"dimensions":[4,3],"p2":[-1,1]})", {{-4, 0}, {0, 0}, {0, 3}, {-4, 3}}},
        {R"({"p1":[0,0],"dimensions":[-4,3]})", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}},
        {R"({"p1":[0,0],"area":12,"length":4,"breadth":6})", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}},
        {R"({"p1":[0,0],"area":12,"length":-1,"breadth":6})", {{0, 0}, {2, 0}, {2, 6}, {0, 6}}},
        {R"({"p1":[0,0],"p2":[1,1],"rotation":90})", {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        // A chamfer needs both distances; a fillet that does not fit is dropped.
        {R"({"p1":[0,0],"p2":[4,3],"chamfer":[1]})", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}},
        {R"({"p1":[0,0],"p2":[4,3],"fillet":2})", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}},
        {R"({"p1":[0,0],"p2":[4,3],"chamfer":[1,0.5]})",
         {{1, 0}, {3, 0}, {4, 0.5}, {4, 2.5}, {3, 3}, {1, 3}, {0, 2.5}, {0, 0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        // A new session for each case, since `only_entity` expects one entity in the model.
        Session s = session();
        auto r = s.execute("rectang", Json::parse(c.params));
        ASSERT_TRUE(r) << r.error().text();
        expect_near(corners(only_entity(s)), c.corners, kRectTol);
    }
    {
        // Turned a quarter, the sides run along the axes exactly.
        Session q = session();
        // The length 4 runs up from (1, 1) to (1, 5) and the width 2 runs left to x = -1. No
        // tolerance is used, so a rotation that leaves a rounding residue fails.
        ASSERT_TRUE(q.execute("rectang", Json::parse(R"({"p1":[1,1],"dimensions":[4,2],"rotation":90})")));
        EXPECT_EQ(corners(only_entity(q)), (std::vector<Vec2>{{1, 1}, {1, 5}, {-1, 5}, {-1, 1}}));
    }

    // The fillet wins over the chamfer; width, elevation and thickness land on the polyline.
    Session s = session();
    auto r = s.execute("rectang", Json::parse(
        R"({"p1":[0,0],"p2":[4,3],"fillet":1,"chamfer":[1,1],"width":0.5,"elevation":2,"thickness":3})"));
    ASSERT_TRUE(r) << r.error().text();
    const ent::Entity e = only_entity(s);
    const auto& p = *e.kind.get_if<Type::LwPolyline>();
    ASSERT_EQ(p.vertices.size(), 8u);
    // A bulge is the tangent of a quarter of the arc's angle, here tan(22.5°). Even vertices start
    // a straight side and odd ones a corner arc; a chamfer would also give 8 vertices, but with
    // every bulge 0.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(p.vertices[i].bulge, i % 2 == 1 ? 0.4142135623730951 : 0.0) << i;
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(p.const_width, 0.5);
    EXPECT_EQ(p.elevation, 2.0);
    EXPECT_EQ(e.common.thickness, 3.0);
    EXPECT_EQ(r->at("handle"), e.handle.hex());
}

TEST(RectangJson, Refusals) {
    // The second text is the message after the common prefix. A number given as text
    // (`"width":"2"`) is refused, and a `length` of 0 counts as not given.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"p2":[1,1]})", "`p1` ([x, y]) is required"},
        {R"({"p1":[0,0]})", "`p2` ([x, y]) is required"},
        {R"({"p1":[0,0],"p2":[1,1],"chamfer":[1,-1]})", "`chamfer` distances must be zero or positive"},
        {R"({"p1":[0,0],"p2":[1,1],"fillet":-1})", "`fillet` must be zero or positive"},
        {R"({"p1":[0,0],"p2":[1,1],"width":"2"})", "`width` must be zero or positive"},
        {R"({"p1":[0,0],"dimensions":[4]})", "dimensions: [length, width]"},
        {R"({"p1":[0,0],"area":0,"length":2})", "area must be positive"},
        {R"({"p1":[0,0],"area":4,"length":0})", "area needs `length` or `breadth`"},
        {R"({"p1":[0,0],"p2":[5,0]})", "rectangle has no area"},
    };
    for (const auto& [params, text] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        auto r = s.execute("rectang", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `rectang`: ") + text);
        EXPECT_EQ((*s.doc())->model.len(), 0u);
    }
}

TEST(RectangTyped, OptionsAndCorners) {
    Session s = session();
    type(s, {"rectang"});
    EXPECT_EQ(s.prompt_text(), "Specify first corner point or [Chamfer/Elevation/Fillet/Thickness/Width]");
    type(s, {"f", "-2", "c"});
    EXPECT_EQ(s.prompt_text(), "Specify first chamfer distance for rectangles <0.0000>");
    type(s, {"1"});
    EXPECT_EQ(s.prompt_text(), "Specify second chamfer distance for rectangles <1.0000>");
    // Enter takes the offered 1.0000, the first distance, as the second one.
    type(s, {"", "t", "2", "0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify other corner point or [Area/Dimensions/Rotation]");
    // The area is 12 and the side given is the width, 3, so the length becomes 12 / 3 = 4.
    type(s, {"a", "12", "w", "3"});
    EXPECT_FALSE(s.running_machine());
    const ent::Entity e = only_entity(s);
    // The fillet of -2 became 0, so the chamfer of 1 and 1 cuts the corners of the 4 × 3 box.
    expect_near(corners(e), {{1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1, 3}, {0, 2}, {0, 1}}, kRectTol);
    EXPECT_EQ(e.common.thickness, 2.0);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Rectangle");

    // Dimensions pick the size, the second point only_entity the quadrant; rotation by two points.
    Session t = session();
    // The direction from 0,0 to 0,1 is 90 degrees. Seen from 1,1 the last point lies at -1 along
    // the length and +1 along the width, so the length 4 runs down to y = -3 and the width 2 left
    // to x = -1.
    type(t, {"rectang", "1,1", "d", "4", "2", "r", "p", "0,0", "0,1", "0,0"});
    expect_near(corners(only_entity(t)), {{1, -3}, {1, 1}, {-1, 1}, {-1, -3}}, kRectTol);
}

TEST(RectangTyped, Refusals) {
    Session s = session();
    // A bad width returns to the first corner question instead of asking for the width again.
    type(s, {"rectang", "w", "abc"});
    EXPECT_EQ(s.output().back(), "Requires a number.");
    EXPECT_EQ(s.prompt_text(), "Specify first corner point or [Chamfer/Elevation/Fillet/Thickness/Width]");
    type(s, {"0,0", "r", "north"});
    EXPECT_EQ(s.output().back(), "Requires a valid angle.");
    // The refused angle left the rotation unchanged, so 5,0 gives a height of 0.
    type(s, {"5,0"});
    EXPECT_EQ(s.output().back(), "The rectangle has no area.");
    type(s, {"a", "-1"});
    EXPECT_EQ(s.output().back(), "Value must be positive.");
    EXPECT_EQ(s.prompt_text(), "Enter area of rectangle in current units <100.0000>");
    EXPECT_EQ((*s.doc())->model.len(), 0u);
    // Enter accepts the area of 100; the next one accepts the offered side, the length, and the
    // refused -1 keeps its default of 10. The breadth is then 100 / 10 = 10.
    type(s, {""});
    EXPECT_TRUE(s.running_machine());
    type(s, {"", "-1"});
    EXPECT_EQ(s.output().back(), "Value must be positive.");
    EXPECT_EQ(s.prompt_text(), "Enter rectangle length <10.0000>");
    type(s, {""});
    expect_near(corners(only_entity(s)), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, kRectTol);

    Session t = session();
    type(t, {"rectang", ""});
    EXPECT_FALSE(t.running_machine());
    EXPECT_EQ((*t.doc())->model.len(), 0u);
}
