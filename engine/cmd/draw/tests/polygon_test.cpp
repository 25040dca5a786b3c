// POLYGON: centred and edge polygons on both faces, POLYSIDES and the remembered choice.
#include <cmath>

#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

namespace {

// Reads the vertex positions of the last entity in the model, which is how the tests reach the
// polygon just drawn. The result is empty when the model is empty or its last entity is not an
// `LwPolyline`, so the size and shape checks of the callers catch both.
std::vector<Vec2> last_outline(const Session& s) {
    std::vector<Vec2> out;
    const auto all = model(s);
    if (all.empty()) return out;
    if (const auto* p = all.back().kind.get_if<Type::LwPolyline>()) {
        EXPECT_TRUE(p->closed);
        for (const PolyVertex& v : p->vertices) out.push_back(v.p);
    }
    return out;
}

constexpr double kPolygonTol = 1e-12;

// Half the square root of 2: the corner coordinate of a square inscribed in the unit circle.
constexpr double kH = 0.7071067811865476;
// Half the square root of 3: the height of an equilateral triangle with sides of 1.
constexpr double kS = 0.8660254037844386;

}  // namespace

TEST(PolygonJson, Forms) {
    struct Case {
        const char* params;
        std::vector<Vec2> vertices;
    };
    // `sides` left out or null gives 4. Vertices run counterclockwise, from -45 degrees by default
    // and from (1,0) with `angle` 0. An edge polygon lies to the left of its edge, so swapping the
    // two endpoints moves the third vertex from above the axis to below it.
    const Case cases[] = {
        // The default direction puts the closing edge horizontal at the bottom.
        {R"({"center":[0,0],"radius":1})", {{kH, -kH}, {kH, kH}, {-kH, kH}, {-kH, -kH}}},
        {R"({"sides":null,"center":[0,0],"radius":1,"angle":0})", {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
        {R"({"sides":3,"edge":[[0,0],[1,0]]})", {{0, 0}, {1, 0}, {0.5, kS}}},
        {R"({"sides":3,"edge":[[1,0],[0,0]]})", {{1, 0}, {0, 0}, {0.5, -kS}}},
        // An "edge" that is no list of points leaves the centred form.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        auto r = s.execute("polygon", Json::parse(c.params));
        ASSERT_TRUE(r) << r.error().text();
        expect_near(last_outline(s), c.vertices, kPolygonTol);
    }
    // Circumscribed: the bottom edge runs on y = -1 from vertex 0 to vertex 1.
    Session s = session();
    // For a circumscribed polygon the radius reaches the middle of an edge, not a vertex. An
    // inscribed hexagon of radius 1 would have its bottom edge at about y = -0.866 instead of -1.
    ASSERT_TRUE(s.execute("polygon", Json::parse(R"({"sides":6,"center":[0,0],"radius":1,"inscribed":false})")));
    const auto v = last_outline(s);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[0].y, -1, 1e-12);
    EXPECT_NEAR(v[1].y, -1, 1e-12);
    EXPECT_LT(v[0].x, v[1].x);
}

TEST(PolygonJson, Refusals) {
    // The side count must be an integer in the JSON itself, so 5.0 is refused although its value
    // is whole. 2 and 1025 sit just outside the allowed range.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"sides":2,"center":[0,0],"radius":1})", "sides must be 3..1024"},
        {R"({"sides":5.0,"center":[0,0],"radius":1})", "sides must be 3..1024"},
        {R"({"sides":1025,"center":[0,0],"radius":1})", "sides must be 3..1024"},
        {R"({"edge":[[0,0]]})", "edge needs 2 points"},
        {R"({"edge":[[0,0],[0,0]]})", "edge endpoints must differ"},
        {R"({"radius":1})", "`center` ([x, y]) is required"},
        {R"({"center":[0,0]})", "`radius` (number) is required"},
        {R"({"center":[0,0],"radius":0})", "`radius` must be positive"},
        // An edge or angle of the wrong form is refused, not passed over.
        {R"({"edge":"x","center":[0,0],"radius":1})", "`edge` ([[x, y], \u2026]) is required"},
        {R"({"center":[0,0],"radius":1,"angle":"0"})", "`angle` (number) is required"},
    };
    for (const auto& [params, text] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        auto r = s.execute("polygon", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `polygon`: ") + text);
    }
}

TEST(PolygonTyped, SidesAndChoice) {
    Session s = session();
    (*s.doc_mut())->header.set_i64("POLYSIDES", 2000);
    type(s, {"polygon"});
    // The stored 2000 is shown unchanged although it is above the limit; it is brought down to
    // 1024 only when Enter accepts it.
    EXPECT_EQ(s.prompt_text(), "Enter number of sides <2000>");
    // A refused entry leaves the question open, so the empty string that follows still answers it
    // with the default.
    type(s, {"6x"});
    EXPECT_EQ(s.output().back(), "Requires an integer between 3 and 1024.");
    type(s, {"", "0,0"});
    EXPECT_EQ((*s.doc())->header.i64("POLYSIDES", 0), 1024);
    EXPECT_EQ(s.prompt_text(), "Enter an option or [Inscribed in circle/Circumscribed about circle] <I>");
    type(s, {"c", "1"});
    EXPECT_EQ(last_outline(s).size(), 1024u);

    // The choice is remembered for the session; a typed radius uses the default direction.
    type(s, {"polygon", "+4", "0,0"});
    EXPECT_EQ(s.prompt_text(), "Enter an option or [Inscribed in circle/Circumscribed about circle] <C>");
    // Enter takes the remembered C, so radius 1 is the distance to the edges and the corners land
    // at 1 and -1. Inscribed, they would be at about 0.7071.
    type(s, {"", "1"});
    expect_near(last_outline(s), {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, kPolygonTol);
    // "+4" is read as 4 and replaces the 1024 stored by the first run.
    EXPECT_EQ((*s.doc())->header.i64("POLYSIDES", 0), 4);
}

TEST(PolygonTyped, DegenerateInputRefused) {
    Session s = session();
    // An edge of no length has no direction to build on, so the second endpoint is asked for again
    // while the first one is kept.
    type(s, {"polygon", "3", "e", "1,1", "1,1"});
    EXPECT_EQ(s.output().back(), "Invalid point.");
    EXPECT_EQ(s.prompt_text(), "Specify second endpoint of edge");
    type(s, {"2,1"});
    expect_near(last_outline(s), {{1, 1}, {2, 1}, {1.5, 1 + kS}}, kPolygonTol);

    Session t = session();
    // A point picked as the radius counts by its distance from the centre. Picking the centre
    // itself gives 0, which is refused with a different message from text that is neither a number
    // nor a point.
    type(t, {"polygon", "5", "2,2", "i", "2,2"});
    EXPECT_EQ(t.output().back(), "Value must be positive and nonzero.");
    type(t, {"abc"});
    EXPECT_EQ(t.output().back(), "Requires numeric distance or point.");
    EXPECT_EQ((*t.doc())->model.len(), 0u);
    // This point is 1 away from the centre at 2,2, so the radius is accepted and the five sides
    // given at the start still hold after both refusals.
    type(t, {"3,2"});
    EXPECT_EQ(last_outline(t).size(), 5u);
}
