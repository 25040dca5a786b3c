// BOUNDARY and REGION: polylines along the loops around internal points, typed and from
// parameters, and closed objects turned into regions in place.
#include <array>
#include <vector>

#include <fmt/format.h>

#include "engine/cmd/hatch/tests/hatch_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::hatch;

namespace {

ent::LwPolyline closed_poly(const Session& s, const std::string& hex) {
    const ent::Entity e = entity(s, *Handle::parse_hex(hex));
    const auto* p = e.kind.get_if<Type::LwPolyline>();
    EXPECT_NE(p, nullptr) << hex;
    return p ? *p : ent::LwPolyline{};
}

}  // namespace

TEST(Boundary, FromPoints) {
    Session s = session();
    add_square(s, 0, 0, 10);
    add_circle(s, 5, 5, 1);
    EXPECT_EQ(run(s, "boundary", R"({"points":[]})"),
              Json::parse(R"j({"handles":[],"message":"BOUNDARY created 0 polyline(s)"})j"));
    EXPECT_EQ(refusal(s, "boundary", "{}"), "invalid parameters for `boundary`: `points` is required");
    EXPECT_EQ(refusal(s, "boundary", R"({"points":[[5,5],"x"]})"),
              "invalid parameters for `boundary`: `points` is required");
    // The second point finds nothing: the first point's polylines don't stay either.
    EXPECT_EQ(refusal(s, "boundary", R"({"points":[[2,2],[50,50]]})"), "Valid hatch boundary not found.");

    const Json answer = run(s, "boundary", R"({"points":[[2,2]]})");
    EXPECT_EQ(answer.at("message"), "BOUNDARY created 2 polyline(s)");
    ASSERT_EQ(answer.at("handles").size(), 2u);
    const ent::LwPolyline outline = closed_poly(s, answer.at("handles")[0]);
    const ent::LwPolyline island = closed_poly(s, answer.at("handles")[1]);
    EXPECT_TRUE(outline.closed);
    EXPECT_EQ(outline.vertices.size(), 4u);
    for (const auto& v : outline.vertices) EXPECT_EQ(v.bulge, 0.0);
    EXPECT_TRUE(island.closed);
    ASSERT_EQ(island.vertices.size(), 2u);
    EXPECT_EQ(island.vertices[0].bulge, 1.0);
}

TEST(Boundary, Typed) {
    Session s = session();
    add_square(s, 0, 0, 10);
    type(s, {"bo"});
    EXPECT_EQ(s.prompt_text(), "Pick internal point");
    type(s, {"50,50", "5,5", "5,5"});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Valid hatch boundary not found.",
                                                         "BOUNDARY created 1 polyline(s)",
                                                         "BOUNDARY created 1 polyline(s)"}));
    type(s, {""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model(s).size(), 3u);
    // Both picks are one step.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model(s).size(), 1u);
}

// A door's leaf and the open swing from its end stick into the room and are no part of its
// outline: the polyline and the hatch go round the room alone, and the hatch follows the walls.
TEST(Boundary, LinesStickingInAreLeftOut) {
    Session s = session();
    const std::vector<Handle> room{add_line(s, 0, 0, 100, 0), add_line(s, 100, 0, 100, 100),
                                   add_line(s, 100, 100, 0, 100), add_line(s, 0, 100, 0, 0)};
    add_line(s, 50, 0, 50, 40);
    (void)s.add_entity(ent::Arc{{50, 0, 0}, 40, brivok_geom::kTau / 4, brivok_geom::kTau * 5 / 12});
    const ent::LwPolyline outline = closed_poly(s, run(s, "boundary", R"({"points":[[20,50]]})").at("handles")[0]);
    // The corners, and where the leaf meets the wall.
    EXPECT_EQ(outline.vertices.size(), 5u);
    EXPECT_EQ(run(s, "area", fmt::format(R"({{"handle":"{}"}})", model(s).back().handle.hex())).at("perimeter"), 400.0);

    const ent::Hatch h = made(s, "hatch", R"({"points":[[20,50]]})");
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_EQ(h.loops[0].vertices.size(), 5u);
    EXPECT_EQ(h.loops[0].sources, room);
}

TEST(Region, ClosedObjectsInPlace) {
    Session s = session();
    const Handle circle = add_circle(s, 5, 5, 1);
    ASSERT_TRUE((*s.doc_mut())->modify_entity(circle, [](ent::Entity& e) { e.common.color = brivok_color::Color::index(1); }));
    const Handle line = add_line(s, 0, 0, 1, 1);
    const Handle arc = *s.add_entity(ent::Arc{{0, 0, 0}, 1, 0, 1});
    ent::LwPolyline open;
    open.vertices = {{{0, 0}, 0, 0, 0}, {{4, 0}, 0, 0, 0}, {{4, 4}, 0, 0, 0}};
    const Handle open_poly = *s.add_entity(open);
    ent::LwPolyline meets = open;
    meets.vertices.push_back({{0, 0}, 0, 0, 0});
    const Handle meeting = *s.add_entity(meets);

    const auto handles = [](std::initializer_list<Handle> hs) {
        std::string out;
        for (Handle h : hs) out += fmt::format(R"({}"{}")", out.empty() ? "" : ",", h.hex());
        return fmt::format(R"({{"handles":[{}]}})", out);
    };
    const auto before = *s.doc();
    EXPECT_EQ(run(s, "region", handles({line, arc, open_poly, Handle(0xFFFF)})).at("message"), "0 Region(s) created.");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(run(s, "region", handles({circle, meeting, line})).at("message"), "2 Region(s) created.");
    const ent::Entity e = entity(s, circle);
    const auto* r = e.kind.get_if<Type::Region>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(e.common.color, brivok_color::Color::index(1));
    ASSERT_EQ(r->loops.size(), 1u);
    EXPECT_TRUE(r->loops[0].outer);
    EXPECT_EQ(r->loops[0].vertices.size(), 2u);
    EXPECT_EQ(r->loops[0].vertices[0].bulge, 1.0);
    EXPECT_NE(entity(s, meeting).kind.get_if<Type::Region>(), nullptr);
    // Regions are not closed objects of their own.
    EXPECT_EQ(run(s, "region", handles({circle})).at("message"), "0 Region(s) created.");

    // Objects on a locked layer are passed over, not counted.
    const Handle square = add_square(s, 20, 0, 5);
    const Handle ring = add_circle(s, 40, 0, 2);
    run(s, "layer.new", R"({"name":"L"})");
    run(s, "laymch", fmt::format(R"({{"handles":["{}"],"layer":"L"}})", square.hex()));
    run(s, "layer.set", R"({"name":"L","locked":true})");
    EXPECT_EQ(run(s, "region", handles({square, ring})).at("message"), "1 Region(s) created.");
    EXPECT_NE(entity(s, square).kind.get_if<Type::LwPolyline>(), nullptr);
    EXPECT_NE(entity(s, ring).kind.get_if<Type::Region>(), nullptr);
}

// A closed outline that crosses or touches itself bounds no one area and makes no region; outlines
// that only come near themselves, repeat a point or lie far from the origin still do.
TEST(Region, SelfCrossingOutlinesMakeNone) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 3>> points;  // x, y, bulge
        bool made;
    };
    const double far = 5e6;
    const Case cases[] = {
        {"bow tie", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, false},
        {"corners touching", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}, {2, 2, 0}, {0, 2, 0}}, false},
        {"vertex on an edge", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 0, 0}, {0, 4, 0}}, false},
        {"arc across an edge", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, -1.618}}, false},
        {"arc around the rest", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, -3}}, true},
        {"near but apart", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1e-4, 0}, {0, 4, 0}}, true},
        {"point repeated", {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, true},
        {"rounded", {{0, 0, 0}, {4, 0, 1}, {4, 4, 0}, {0, 4, 0}}, true},
        {"far away", {{far, far, 0}, {far + 4, far, 0}, {far + 4, far + 4, 0.4}, {far, far + 4, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        ent::LwPolyline poly;
        poly.closed = true;
        for (const auto& [x, y, bulge] : c.points) poly.vertices.push_back({{x, y}, bulge, 0, 0});
        const Handle h = *s.add_entity(poly);
        const auto before = *s.doc();
        EXPECT_EQ(run(s, "region", fmt::format(R"({{"handle":"{}"}})", h.hex())).at("message"),
                  c.made ? "1 Region(s) created." : "0 Region(s) created.");
        EXPECT_EQ(entity(s, h).kind.get_if<Type::Region>() != nullptr, c.made);
        if (!c.made) {
            EXPECT_EQ(*s.doc(), before);
        }
    }
}

// A region (or a hatch) of an ellipse holds the ellipse's area and lies on the curve: straight
// pieces fell short of the area by 0.13 % and strayed 0.1 % of the major axis from it.
TEST(Region, EllipseKeepsItsArea) {
    for (const ent::Ellipse& el : {ent::Ellipse{{30, 0, 0}, {8, 0, 0}, 0.5}, ent::Ellipse{{0, 0, 0}, {3, 4, 0}, 0.1},
                                   ent::Ellipse{{0, 0, 0}, {-1000, 0, 0}, 0.02}}) {
        SCOPED_TRACE(el.major.x);
        Session s = session();
        const Handle h = *s.add_entity(el);
        EXPECT_EQ(run(s, "region", fmt::format(R"({{"handle":"{}"}})", h.hex())).at("message"), "1 Region(s) created.");
        const ent::Entity e = entity(s, h);
        const auto* r = e.kind.get_if<Type::Region>();
        ASSERT_NE(r, nullptr);
        const double a = el.major.xy().len();
        const double b = a * el.ratio;
        EXPECT_NEAR(r->area(), brivok_geom::kPi * a * b, 1e-12 * a * b);
        const brivok_geom::curve::Ellipse curve{el.center.xy(), el.major.xy(), el.ratio, 0.0, brivok_geom::kTau};
        EXPECT_NEAR(r->perimeter(), curve.length(), 2e-6 * curve.length());
        // Every point of the loop lies on the ellipse: (x/a)² + (y/b)² = 1 in its own frame.
        const brivok_geom::Vec2 u = el.major.xy() / a;
        double worst = 0;
        const auto rings = r->tessellate(1e-9 * a);
        for (const auto& q : rings.at(0)) {
            const brivok_geom::Vec2 w = q - el.center.xy();
            worst = std::max(worst, std::fabs(std::hypot(w.dot(u) / a, u.cross(w) / b) - 1));
        }
        EXPECT_LT(worst * b, 1e-6 * a);
    }
}
