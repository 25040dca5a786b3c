// HATCH and GRADIENT from parameters: settings, boundary loops around pick points and from
// closed objects, islands, separate hatches and the refusals.
#include <fmt/format.h>

#include <cmath>

#include "doc/patterns.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/tests/hatch_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::hatch;
namespace hatch = brivok_engine::cmd::hatch;
using brivok_doc::header::HVal;
using brivok_geom::kPi;

namespace {

// Four lines around (0,0)..(10,10) that stop 0.5 short of each corner.
std::vector<Handle> gapped_square(Session& s) {
    return {add_line(s, 0.5, 0, 9.5, 0), add_line(s, 10, 0.5, 10, 9.5), add_line(s, 9.5, 10, 0.5, 10),
            add_line(s, 0, 9.5, 0, 0.5)};
}

// The settings of a call's values, read as HATCH (gradient false) or GRADIENT reads them.
std::expected<hatch::HatchSettings, EngineError> settings_of(const Session& s, const Json& params, bool gradient) {
    const cmd::kit::Params p(gradient ? "gradient" : "hatch", hatch::settings_schema(gradient), params, s);
    return hatch::HatchSettings::from(s, p, gradient);
}

}  // namespace

TEST(HatchPick, GapsCloseUpToTheTolerance) {
    Session s = session();
    const auto lines = gapped_square(s);
    set_header(s, "HPGAPTOL", HVal::integer(0));
    EXPECT_EQ(refusal(s, "hatch", R"({"points":[[5,5]]})"), "Valid hatch boundary not found.");
    set_header(s, "HPGAPTOL", HVal::integer(1));
    const Json answer = run(s, "hatch", R"({"points":[[5,5]]})");
    ASSERT_EQ(answer.at("handles").size(), 1u);
    EXPECT_EQ(answer.at("handle"), answer.at("handles")[0]);
    const ent::Hatch h = hatch_of(s, handle_of(answer));
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_TRUE(h.loops[0].outer);
    EXPECT_EQ(h.loops[0].sources, lines);  // ascending
    for (const auto& v : h.loops[0].vertices) EXPECT_EQ(v.bulge, 0.0);
    EXPECT_TRUE(h.associative);
    EXPECT_EQ(h.pattern, "ANSI31");
    // Drawn under everything else.
    EXPECT_EQ(model(s).front().handle, handle_of(answer));
}

TEST(HatchPick, Islands) {
    Session s = session();
    // A closed polyline with an arc side around the pick point, a circle and a triangle of lines
    // inside it, a closed polyline triangle too.
    ent::LwPolyline outer;
    outer.closed = true;
    outer.vertices = {{{0, 0}, 0, 0, 0}, {{20, 0}, 0.5, 0, 0}, {{20, 20}, 0, 0, 0}, {{0, 20}, 0, 0, 0}};
    const Handle frame = *s.add_entity(std::move(outer));
    const Handle circle = add_circle(s, 5, 15, 1);
    const std::vector<Handle> tri = {add_line(s, 12, 2, 16, 2), add_line(s, 16, 2, 14, 5), add_line(s, 14, 5, 12, 2)};
    ent::LwPolyline closed_tri;
    closed_tri.closed = true;
    closed_tri.vertices = {{{3, 3}, 0, 0, 0}, {{6, 3}, 0, 0, 0}, {{4, 6}, 0, 0, 0}};
    const Handle ptri = *s.add_entity(closed_tri);
    const ent::Hatch h = made(s, "hatch", R"({"points":[[10,10]]})");
    ASSERT_EQ(h.loops.size(), 4u);
    EXPECT_TRUE(h.loops[0].outer);
    EXPECT_EQ(h.loops[0].sources, std::vector<Handle>{frame});
    // The whole outline of one closed object: the object's own loop, its arc side kept.
    EXPECT_EQ(h.loops[0].vertices, entity(s, frame).kind.get_if<Type::LwPolyline>()->vertices);
    // Closed objects in store order with their own vertices, then the open linework.
    EXPECT_EQ(h.loops[1].sources, std::vector<Handle>{circle});
    ASSERT_EQ(h.loops[1].vertices.size(), 2u);
    EXPECT_EQ(h.loops[1].vertices[0].bulge, 1.0);
    EXPECT_EQ(h.loops[2].sources, std::vector<Handle>{ptri});
    EXPECT_EQ(h.loops[2].vertices, closed_tri.vertices);
    EXPECT_EQ(h.loops[3].sources, tri);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(h.loops[i].outer);

    // Picked inside the circle: the frame surrounds the point and is never an island.
    const auto in = hatch::loops_at(s, {5, 15});
    ASSERT_TRUE(in);
    ASSERT_EQ(in->size(), 1u);
    EXPECT_EQ((*in)[0].sources, std::vector<Handle>{circle});
    ASSERT_EQ((*in)[0].vertices.size(), 2u);
    EXPECT_EQ((*in)[0].vertices[0].bulge, 1.0);
}


// Holes of a picked area: one that touches the boundary is taken out by the outer loop, which
// runs around it, and its own loop added as an island would fill it again; one in a small figure
// is no less a hole.
TEST(HatchPick, HolesStayEmpty) {
    struct Case {
        const char* name;
        void (*draw)(Session&);
        Vec2 pick;
        std::size_t loops;
        double area;
    };
    const Case cases[] = {
        {"circle tangent inside a circle",
         [](Session& s) {
             add_circle(s, 0, 0, 5);
             add_circle(s, 3, 0, 2);
         },
         {-3, 0}, 1, 21 * kPi},
        {"circle tangent inside a square",
         [](Session& s) {
             add_square(s, 0, 0, 10);
             add_circle(s, 2, 5, 2);
         },
         {5, 5}, 1, 100 - 4 * kPi},
        {"square on the edge of four lines",
         [](Session& s) {
             add_line(s, 0, 0, 10, 0);
             add_line(s, 10, 0, 10, 10);
             add_line(s, 10, 10, 0, 10);
             add_line(s, 0, 10, 0, 0);
             add_square(s, 0, 4, 2);
         },
         {5, 5}, 1, 96},
        // A plate a few hundredths wide keeps its hole however small its areas.
        {"a small plate with a hole",
         [](Session& s) {
             add_square(s, 0, 0, 0.02);
             add_circle(s, 0.01, 0.01, 0.005);
         },
         {0.001, 0.001}, 2, 4e-4 - 2.5e-5 * kPi},
        // An island touching the inside of another is an island in it, filled again.
        {"circle tangent inside a circle island",
         [](Session& s) {
             add_square(s, 0, 0, 20);
             add_circle(s, 10, 10, 6);
             add_circle(s, 14, 10, 2);
         },
         {1, 1}, 3, 400 - 32 * kPi},
        // A hole drawn twice, as BOUNDARY leaves it traced over: one island, not two that fill
        // it again.
        {"circle drawn twice inside a square",
         [](Session& s) {
             add_square(s, 0, 0, 10);
             add_circle(s, 5, 5, 2);
             run(s, "boundary", R"({"points":[[1,1]]})");
         },
         {1, 1}, 2, 100 - 4 * kPi},
        // Two outlines close together are two: the ring between them is filled again.
        {"a ring of two circles close together",
         [](Session& s) {
             add_square(s, 0, 0, 2000);
             add_circle(s, 1000, 1000, 500);
             add_circle(s, 1000, 1000, 498);
         },
         {1, 1}, 3, 4e6 - 1996 * kPi},
        // Holes that cross one another are one hole together: as two islands the part they
        // share was filled again.
        {"crossing circles inside a square",
         [](Session& s) {
             add_square(s, 0, 0, 20);
             add_circle(s, 8, 10, 3);
             add_circle(s, 12, 10, 3);
         },
         {1, 1}, 2, 400 - (18 * kPi - (18 * std::acos(2.0 / 3.0) - 2 * std::sqrt(20.0)))},
        {"crossing circles, one drawn twice",
         [](Session& s) {
             add_square(s, 0, 0, 20);
             add_circle(s, 8, 10, 3);
             run(s, "boundary", R"({"points":[[8,10]]})");
             add_circle(s, 12, 10, 3);
         },
         {1, 1}, 2, 400 - (18 * kPi - (18 * std::acos(2.0 / 3.0) - 2 * std::sqrt(20.0)))},
        // A triangle of lines across a circle: the hole is what both cover, not the circle only
        // (33.4777 by a fine grid).
        {"circle crossed by a triangle of lines",
         [](Session& s) {
             add_square(s, 0, 0, 20);
             add_circle(s, 10, 10, 3);
             add_line(s, 6, 8, 14, 8);
             add_line(s, 14, 8, 10, 15);
             add_line(s, 10, 15, 6, 8);
         },
         {1, 1}, 2, 400 - 33.4777},
        // Two holes of the same box and area are not one drawn twice: crossing, they make one
        // hole of the area they cover (a rhombus of 6 shared).
        {"triangles up and down in one box",
         [](Session& s) {
             add_square(s, 0, 0, 20);
             for (double y : {2.0, 8.0}) {
                 ent::LwPolyline t;
                 t.closed = true;
                 t.vertices = {{{2, y}, 0, 0, 0}, {{6, y}, 0, 0, 0}, {{4, 10 - y}, 0, 0, 0}};
                 s.add_entity(std::move(t));
             }
         },
         {19, 19}, 2, 400 - (2 * 12.0 - 6.0)},
        // Holes that touch, or one inside another, stay holes of their own.
        {"circles touching inside a square",
         [](Session& s) {
             add_square(s, 0, 0, 20);
             add_circle(s, 7, 10, 3);
             add_circle(s, 13, 10, 3);
         },
         {1, 1}, 3, 400 - 18 * kPi},
    };
    for (const Case& c : cases) {
        Session s = session();
        c.draw(s);
        const Json answer = run(s, "hatch", fmt::format(R"({{"points":[[{},{}]]}})", c.pick.x, c.pick.y));
        const ent::Hatch h = hatch_of(s, handle_of(answer));
        EXPECT_EQ(h.loops.size(), c.loops) << c.name;
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", answer.at("handle").get<std::string>()));
        EXPECT_NEAR(measured.at("area").get<double>(), c.area, 5e-4 * c.area) << c.name;
    }
}

namespace {

// The slot of a circle tangent to three sides, made block "T"; `keep` says what becomes of the
// objects drawn.
void slot_in_a_block(Session& s, const char* keep) {
    const Handle b = add_line(s, 0, 0, 100, 0);
    const Handle a = *s.add_entity(ent::Arc{{100, 50, 0}, 50, -kPi / 2, kPi / 2});
    const Handle t = add_line(s, 100, 100, 0, 100);
    const Handle l = add_line(s, 0, 100, 0, 0);
    const Handle c = add_circle(s, 50, 50, 50);
    run(s, "block", fmt::format(R"({{"name":"T","base":[0,0],"keep":"{}","handles":["{}","{}","{}","{}","{}"]}})", keep,
                                hex(b), hex(a), hex(t), hex(l), hex(c)));
}

}  // namespace

// A curve that only touches a side or another circle parts the areas there, though its chords
// pass inside it: the hatch fills the one area picked, not its neighbours as well.
TEST(HatchPick, TangentCurvesPartTheAreas) {
    struct Case {
        const char* name;
        void (*draw)(Session&);
        Vec2 pick;
        double area;
        std::size_t loops = 1;
    };
    const Case cases[] = {
        {"circle tangent to three sides of a slot",
         [](Session& s) {
             add_line(s, 0, 0, 100, 0);
             run(s, "arc", R"({"center":[100,50],"radius":50,"start":-90,"end":90})");
             add_line(s, 100, 100, 0, 100);
             add_line(s, 0, 100, 0, 0);
             add_circle(s, 50, 50, 50);
         },
         {5, 5}, 2500 - 625 * kPi},
        {"circle inside a turned square",
         [](Session& s) {
             run(s, "line", R"({"points":[[10,0],[0,10],[-10,0],[0,-10]],"closed":true})");
             add_circle(s, 0, 0, 10 / std::sqrt(2.0));
             add_line(s, 20, 0, 33, 0);
         },
         {9, 0}, (200 - 50 * kPi) / 4},
        {"two touching circles in a frame",
         [](Session& s) {
             add_square(s, -3, -3, 53);
             add_circle(s, 10, 10, 10);
             add_circle(s, 30, 10, 10);
             add_line(s, 0, 0, 40, 0);
         },
         {20, 1}, 200 - 50 * kPi},
        {"ellipse in its box",
         [](Session& s) {
             add_square(s, 0, 0, 40);
             add_line(s, 0, 20, 40, 20);
             run(s, "ellipse", R"({"center":[20,10],"major":[20,0],"ratio":0.5})");
             add_line(s, 50, 0, 63, 0);
         },
         {1, 1}, 200 - 50 * kPi},
        {"polyline arc touching a side",
         [](Session& s) {
             add_square(s, 0, 0, 30);
             // Down to (10, 0), then 150 degrees clockwise about (10, 13): past (0, 13).
             run(s, "pline", R"({"vertices":[[10,0],{"p":[10,3],"bulge":-0.7673269879789604},[5,21.660254037844386]]})");
             add_line(s, 40, 0, 53, 0);
         },
         {1, 1}, 130 - 25 * kPi},
        {"block reference of a circle in a slot", [](Session& s) { slot_in_a_block(s, "convert"); },
         {5, 5}, 2500 - 625 * kPi},
        // Scaled unevenly, the block's circle is an ellipse touching the turned sides.
        {"block reference scaled unevenly",
         [](Session& s) {
             slot_in_a_block(s, "delete");
             run(s, "insert", R"({"name":"T","at":[10,10],"scale":[2,1],"rotation":30})");
             add_line(s, 300, 0, 317, 0);
         },
         {16.16, 19.33}, 2 * (2500 - 625 * kPi)},
        // Far away linework makes the chords of the whole space coarse; a small circle, still cut
        // finely, does not reach out to a side that passes near it.
        {"small circle near a side in a large drawing",
         [](Session& s) {
             add_square(s, 0, 0, 20);
             add_circle(s, 10, 10, 3);
             add_line(s, 0, 15, 20, 15);
             add_line(s, 2e6, 0, 2e6 + 1, 0);
         },
         {1, 1}, 300 - 9 * kPi, 2},
    };
    for (const Case& c : cases) {
        Session s = session();
        c.draw(s);
        const Json answer = run(s, "hatch", fmt::format(R"({{"points":[[{},{}]]}})", c.pick.x, c.pick.y));
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", answer.at("handle").get<std::string>()));
        EXPECT_NEAR(measured.at("area").get<double>(), c.area, 1e-2 * c.area) << c.name;
        EXPECT_EQ(hatch_of(s, handle_of(answer)).loops.size(), c.loops) << c.name;
    }
}

// A curve far smaller than the drawing still bounds the area picked inside it: cut at the
// drawing's chord, a circle narrower than that chord was a flat piece and the pick found the
// area around it.
TEST(HatchPick, SmallCurvesInALargeDrawing) {
    struct Case {
        const char* name;
        void (*draw)(Session&);
        double area;
    };
    const Case cases[] = {
        {"circle", [](Session& s) { add_circle(s, 0.005, 0.005, 0.002); }, 4e-6 * kPi},
        {"half disc of a line and an arc",
         [](Session& s) {
             add_line(s, 0.003, 0.005, 0.007, 0.005);
             s.add_entity(ent::Arc{{0.005, 0.005, 0}, 0.002, 0, kPi});
         },
         2e-6 * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        add_square(s, 0, 0, 0.01);
        c.draw(s);
        add_line(s, 2000, 0, 2001, 0);
        const auto made = answer_handles(run(s, "boundary", R"({"points":[[0.005,0.0055]]})"));
        ASSERT_EQ(made.size(), 1u);
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", hex(made[0])));
        EXPECT_NEAR(measured.at("area").get<double>(), c.area, 3e-2 * c.area);
    }
}

// Cut finer, the small holes of a large plate must still stay within the graph's piece limit.
TEST(HatchPick, PlateOfManyHoles) {
    Session s = session();
    add_square(s, 0, 0, 440);
    for (int i = 0; i < 43; ++i) {
        for (int j = 0; j < 43; ++j) add_circle(s, 10 + 10 * i, 10 + 10 * j, 3);
    }
    EXPECT_EQ(made(s, "hatch", R"({"points":[[1,1]]})").loops.size(), 1u + 43 * 43);
}

// A block reference bounds an area where it draws, not along the box it is picked by: two
// circles of a block lie outside a circle, their box cuts across it.
TEST(HatchPick, BlockReferencesBoundWhereTheyDraw) {
    Session s = session();
    const Handle a = add_circle(s, -7, -4, 1);
    const Handle b = add_circle(s, 7, -4, 1);
    run(s, "block", fmt::format(R"({{"name":"B","base":[0,0],"handles":["{}","{}"]}})", hex(a), hex(b)));
    const Handle disc = add_circle(s, 0, 0, 5);
    const Json answer = run(s, "hatch", R"({"points":[[0,0]]})");
    const ent::Hatch h = hatch_of(s, handle_of(answer));
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_EQ(h.loops[0].sources, std::vector<Handle>{disc});
    const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", answer.at("handle").get<std::string>()));
    EXPECT_NEAR(measured.at("area").get<double>(), 25 * kPi, 1e-6);
}

// The holes a block reference or an array draws inside the picked area are islands, as the
// same circles drawn alone are: they were hatched over.
TEST(HatchPick, HolesOfABlockReferenceOrArrayAreIslands) {
    for (const char* way : {"block", "array"}) {
        SCOPED_TRACE(way);
        Session s = session();
        add_square(s, 0, 0, 40);
        const Handle hole = add_circle(s, 30, 20, 2);
        if (std::string(way) == "block") {
            run(s, "block", fmt::format(R"({{"name":"H","base":[0,0],"handles":["{}"],"keep":"convert"}})", hex(hole)));
        } else {
            run(s, "arraypolar", fmt::format(R"({{"handles":["{}"],"center":[20,20],"count":4}})", hex(hole)));
        }
        const std::size_t holes = std::string(way) == "block" ? 1 : 4;
        const Json answer = run(s, "hatch", R"({"points":[[2,2]]})");
        const ent::Hatch h = hatch_of(s, handle_of(answer));
        EXPECT_EQ(h.loops.size(), 1 + holes);
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", answer.at("handle").get<std::string>()));
        const double want = 1600 - holes * 4 * kPi;
        EXPECT_NEAR(measured.at("area").get<double>(), want, 2e-3 * want);
    }
}

// A block reference crossing a closed island (a tree over a bed's edge) bounds one island with
// it, as the same circle drawn alone does: the island was the bed alone, hatching over the canopy.
TEST(HatchPick, BlockReferenceCrossingAClosedIslandBoundsItWithIt) {
    for (const bool block : {false, true}) {
        SCOPED_TRACE(block ? "block reference" : "circle");
        Session s = session();
        add_square(s, 0, 0, 40);
        const Handle bed = add_square(s, 10, 10, 10);
        Handle tree = add_circle(s, 10, 15, 2);
        if (block) {
            run(s, "block", fmt::format(R"({{"name":"T","base":[10,15],"handles":["{}"],"keep":"delete"}})", hex(tree)));
            tree = handle_of(run(s, "insert", R"({"name":"T","at":[10,15]})"));
        }
        const Json answer = run(s, "hatch", R"({"points":[[2,2]],"associative":true})");
        const ent::Hatch h = hatch_of(s, handle_of(answer));
        EXPECT_TRUE(h.associative);
        ASSERT_EQ(h.loops.size(), 2u);
        EXPECT_EQ(h.loops[1].sources, (std::vector<Handle>{bed, tree}));
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", answer.at("handle").get<std::string>()));
        const double want = 1600 - 100 - 2 * kPi;
        EXPECT_NEAR(measured.at("area").get<double>(), want, 1e-3 * want);
    }
}

// Construction lines reach across one another whatever else the space holds: the extents leave
// them out, so cut to the extents alone they stopped short of each other's bases.
TEST(HatchPick, ConstructionLinesBoundWhereTheyCross) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> others;
        Vec2 pick;
        double area;
    };
    const std::vector<Case> cases = {
        {"four lines alone",
         {R"({"base":[0,0],"angle":0})", R"({"base":[0,10],"angle":0})", R"({"base":[0,0],"angle":90})",
          R"({"base":[10,0],"angle":90})"},
         {},
         {5, 5},
         100},
        {"bases far from a small drawing",
         {R"({"base":[500,3],"angle":0})", R"({"base":[500,8],"angle":0})", R"({"base":[2,-300],"angle":90})",
          R"({"base":[6,-300],"angle":90})"},
         {R"({"points":[[0,0],[1,0]]})"},
         {4, 5},
         20},
        {"two rays and a line",
         {},
         {R"({"points":[[10,-1],[-1,10]]})"},
         {1, 1},
         40.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        for (const auto& l : c.lines) run(s, "xline", l);
        if (c.lines.empty()) {
            run(s, "ray", R"({"base":[0,0],"through":[1,0]})");
            run(s, "ray", R"({"base":[0,0],"through":[0,1]})");
        }
        for (const auto& o : c.others) run(s, "line", o);
        const Json answer = run(s, "hatch", fmt::format(R"({{"points":[[{},{}]]}})", c.pick.x, c.pick.y));
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", answer.at("handle").get<std::string>()));
        EXPECT_NEAR(measured.at("area").get<double>(), c.area, 1e-9);
    }
}

// A construction line drawn by a block reference parts the area it crosses like one drawn alone.
TEST(HatchPick, ConstructionLineOfABlockReferencePartsTheArea) {
    Session s = session();
    const Handle line = handle_of(run(s, "xline", R"({"base":[0,5],"angle":0})"));
    run(s, "block", fmt::format(R"({{"name":"X","base":[0,0],"handles":["{}"],"keep":"delete"}})", hex(line)));
    run(s, "insert", R"({"name":"X","at":[0,0]})");
    add_square(s, 0, 0, 10);
    for (const char* pick : {R"({"points":[[1,1]]})", R"({"points":[[1,9]]})"}) {
        SCOPED_TRACE(pick);
        const Json answer = run(s, "hatch", pick);
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", answer.at("handle").get<std::string>()));
        EXPECT_NEAR(measured.at("area").get<double>(), 50.0, 1e-9);
    }
}

TEST(HatchPick, SeparateHatchesPerPoint) {
    Session s = session();
    add_square(s, 0, 0, 2);
    add_square(s, 10, 0, 2);
    add_square(s, 20, 0, 2);
    const Json three = run(s, "hatch", R"({"points":[[1,1],[11,1],[21,1]],"separate":true})");
    const auto handles = answer_handles(three);
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(model(s).front().handle, handles[2]);  // the last made is drawn first
    const ent::Hatch one = made(s, "hatch", R"({"points":[[1,1],[11,1],[21,1]]})");
    ASSERT_EQ(one.loops.size(), 3u);
    EXPECT_NEAR(one.loops[1].vertices[0].p.x, 10, 2.0 + 1e-9);  // in point order
    for (const auto& l : one.loops) EXPECT_TRUE(l.outer);
}

// A point on the linework lies in no one area, whichever side or corner it is on, also far from
// the origin; a point just inside still finds its area.
TEST(HatchPick, PointOnTheLineworkFindsNoArea) {
    for (const Vec2 at : {Vec2{0, 0}, Vec2{512000, 4187000}}) {
        Session s = session();
        add_square(s, at.x, at.y, 10);
        add_square(s, at.x + 10, at.y, 10);  // shares the wall x = 10
        add_circle(s, at.x + 5, at.y + 5, 2);
        const Vec2 on[] = {{0, 5}, {10, 5}, {20, 5}, {5, 0}, {5, 10}, {0, 0}, {10, 10}, {20, 0}, {7, 5}, {5, 3},
                           {5 + 2 * std::cos(0.5), 5 + 2 * std::sin(0.5)}};
        for (const Vec2 q : on) {
            SCOPED_TRACE(fmt::format("{},{} from {},{}", q.x, q.y, at.x, at.y));
            const std::string pt = fmt::format(R"({{"points":[[{},{}]]}})", at.x + q.x, at.y + q.y);
            EXPECT_EQ(refusal(s, "hatch", pt), "Valid hatch boundary not found.");
            EXPECT_EQ(refusal(s, "boundary", pt), "Valid hatch boundary not found.");
        }
        const auto inside = hatch::loops_at(s, {at.x + 0.001, at.y + 5});
        ASSERT_TRUE(inside);
        EXPECT_EQ(inside->size(), 2u);  // the square and its circle
    }
}

TEST(HatchPick, PointsInOneRegionCountOnceAndTheirNumberIsBounded) {
    Session s = session();
    add_square(s, 0, 0, 2);
    add_square(s, 10, 0, 2);
    // A second point in a region already taken adds nothing: the same loop twice would cancel.
    const ent::Hatch one = made(s, "hatch", R"({"points":[[1,1],[11,1],[1.5,0.5],[11,1]]})");
    EXPECT_EQ(one.loops.size(), 2u);
    const Json outlines = run(s, "boundary", R"({"points":[[1,1],[0.5,1.5]]})");
    EXPECT_EQ(outlines.at("handles").size(), 1u);
    // An island inside an island is filled with the area around them: a point in it is taken.
    add_circle(s, 30, 0, 4);
    add_circle(s, 30, 0, 2);
    add_circle(s, 30, 0, 1);
    const Json nested = run(s, "hatch", R"({"points":[[33,0],[30,0],[31.5,0]],"pattern":"SOLID"})");
    EXPECT_EQ(hatch_of(s, handle_of(nested)).loops.size(), 5u);
    const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", nested.at("handle").get<std::string>()));
    EXPECT_NEAR(measured.at("area").get<double>(), 16 * kPi, 1e-9);
    EXPECT_EQ(run(s, "boundary", R"({"points":[[33,0],[30,0]]})").at("handles").size(), 3u);
    // Past the limit the run is refused before any search, and nothing is made.
    const auto before = (*s.state())->current;
    Json many = Json::array();
    for (std::size_t i = 0; i <= hatch::kMaxInternalPoints; ++i) many.push_back(Json::array({1, 1}));
    for (const char* id : {"hatch", "boundary"}) {
        const auto r = s.execute(id, Json{{"points", many}});
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `{}`: at most 10000 internal points in one run", id));
    }
    EXPECT_EQ((*s.state())->current, before);
}

TEST(HatchObjects, LoopsFromClosedObjects) {
    Session s = session();
    const Handle a = add_circle(s, 0, 0, 5);
    const Handle b = add_circle(s, 0, 0, 2);
    const Handle arc = *s.add_entity(ent::Arc{{0, 0, 0}, 3, 0, 1});
    const std::string both = fmt::format(R"(["{}","{}","{}"])", a.hex(), arc.hex(), b.hex());
    const ent::Hatch one = made(s, "hatch", R"({"handles":)" + both + "}");
    ASSERT_EQ(one.loops.size(), 2u);
    EXPECT_TRUE(one.loops[0].outer);
    EXPECT_FALSE(one.loops[1].outer);
    const auto sep = answer_handles(run(s, "hatch", R"({"separate":true,"handles":)" + both + "}"));
    ASSERT_EQ(sep.size(), 2u);
    for (Handle h : sep) {
        const auto x = hatch_of(s, h);
        ASSERT_EQ(x.loops.size(), 1u);
        EXPECT_TRUE(x.loops[0].outer);
    }
    // Not associative: no sources kept.
    const ent::Hatch plain = made(s, "hatch", fmt::format(R"({{"handles":["{}"],"associative":false}})", a.hex()));
    EXPECT_FALSE(plain.associative);
    EXPECT_TRUE(plain.loops[0].sources.empty());
    // The selection when no handles are given.
    s.set_selection({b});
    EXPECT_EQ(made(s, "hatch", "{}").loops[0].sources, std::vector<Handle>{b});
    // A circle traced over by BOUNDARY and selected with it is one area, not an outline and a
    // hole that empties it; a circle of another size still is a hole.
    const Handle traced = answer_handles(run(s, "boundary", R"({"points":[[4,0]]})")).front();
    const ent::Hatch twice =
        made(s, "hatch", fmt::format(R"({{"handles":["{}","{}","{}"]}})", a.hex(), traced.hex(), b.hex()));
    ASSERT_EQ(twice.loops.size(), 2u);
    EXPECT_EQ(twice.loops[1].sources, std::vector<Handle>{b});
}

// An object of another space given by handle bounds the hatch in the current space without a
// link: linked, it was taken for an erased boundary as soon as the hatch was made.
TEST(HatchObjects, ObjectOfAnotherSpaceIsNotLinked) {
    Session s = session();
    run(s, "layout.new", R"({"name":"L1","viewport":false})");
    run(s, "layout.set", R"({"name":"L1"})");
    const Handle paper = add_circle(s, 5, 5, 2);
    run(s, "layout.set", R"({"name":"Model"})");
    const Handle model = add_circle(s, 50, 5, 2);
    (void)s.take_output();
    const ent::Hatch h = made(s, "hatch", fmt::format(R"({{"handles":["{}","{}"]}})", paper.hex(), model.hex()));
    EXPECT_TRUE(s.take_output().empty());
    EXPECT_TRUE(h.associative);
    ASSERT_EQ(h.loops.size(), 2u);
    EXPECT_TRUE(h.loops[0].sources.empty());
    EXPECT_EQ(h.loops[1].sources, std::vector<Handle>{model});
}

TEST(HatchRefusals, LeaveTheDrawingAsItWas) {
    struct Case {
        const char* id;
        const char* params;
        const char* message;
    };
    const Case cases[] = {
        {"hatch", R"({"scale":-2,"handles":["100"]})", "invalid parameters for `hatch`: `scale` must be positive"},
        {"hatch", R"({"scale":0,"handles":["100"]})", "invalid parameters for `hatch`: `scale` must be positive"},
        {"hatch", R"({"style":"x","handles":["100"]})",
         "invalid parameters for `hatch`: `style` is \"normal\", \"outer\" or \"ignore\""},
        {"hatch", R"({"originMode":"x","handles":["100"]})", "invalid parameters for `hatch`: unknown `originMode`"},
        // A pattern there are no lines for would be drawn and saved as nothing.
        {"hatch", R"({"pattern":"nosuch","handles":["100"]})", "invalid parameters for `hatch`: unknown pattern NOSUCH"},
        {"gradient", R"({"points":[]})", "invalid parameters for `gradient`: give internal `points` or boundary `handles`"},
        {"hatch", R"({"handles":["101"]})", "No closed boundary objects selected."},
        {"hatch", R"({})", "No closed boundary objects selected."},
        // The second point finds nothing: the first point's hatch is not kept either.
        {"hatch", R"({"points":[[0,0],[50,50]]})", "Valid hatch boundary not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        add_circle(s, 0, 0, 5);            // 100
        add_line(s, 20, 20, 30, 30);       // 101
        EXPECT_EQ(refusal(s, c.id, c.params), c.message);
    }
}

TEST(HatchSettings, SourcesInOrder) {
    struct Case {
        const char* params;
        const char* var;
        HVal value;
        const char* pattern;
        bool solid;
        double scale;
        double angle;
    };
    const Case cases[] = {
        {R"({"pattern":"ansi37"})", nullptr, HVal::integer(0), "ANSI37", false, 1, 0},
        {R"({"pattern":"solid"})", nullptr, HVal::integer(0), "SOLID", true, 1, 0},
        // Any spelling of the header's solid fills.
        {"{}", "HPNAME", HVal::text("solid"), "SOLID", true, 1, 0},
        {R"({"angle":90})", nullptr, HVal::integer(0), "ANSI31", false, 1, kPi / 2},
        {"{}", "HPANG", HVal::integer(90), "ANSI31", false, 1, 90},
        {"{}", "HPSCALE", HVal::integer(-2), "ANSI31", false, 1e-9, 0},
        {"{}", "HPSCALE", HVal::text(" 2.5 "), "ANSI31", false, 2.5, 0},
        {R"({"scale":3})", "HPSCALE", HVal::real(2), "ANSI31", false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        if (c.var) set_header(s, c.var, c.value);
        const auto st = settings_of(s, Json::parse(c.params), false);
        ASSERT_TRUE(st) << st.error().text();
        const auto h = st->hatch({});
        EXPECT_EQ(h.pattern, c.pattern);
        EXPECT_EQ(h.solid, c.solid);
        EXPECT_DOUBLE_EQ(h.scale, c.scale);
        EXPECT_DOUBLE_EQ(h.angle, c.angle);
    }
    Session s = session();
    // A value of the wrong type is refused, not passed over for the variable.
    set_header(s, "HPSCALE", HVal::real(2));
    EXPECT_EQ(settings_of(s, Json::parse(R"({"scale":"3"})"), false).error().text(),
              "invalid parameters for `hatch`: `scale` must be positive");
    set_header(s, "HPORIGINMODE", HVal::integer(7));
    set_header(s, "HPISLANDDETECTION", HVal::integer(-3));
    auto st = *settings_of(s, Json::object(), false);
    EXPECT_EQ(st.origin_mode, hatch::OriginMode::Current);
    EXPECT_EQ(st.style, 0);
    set_header(s, "HPISLANDDETECTION", HVal::integer(9));
    set_header(s, "HPORIGINMODE", HVal::integer(3));
    st = *settings_of(s, Json::object(), false);
    EXPECT_EQ(st.style, 2);
    EXPECT_EQ(st.origin_mode, hatch::OriginMode::TopRight);
    st = *settings_of(s, Json::parse(R"({"origin":[1,2],"originMode":"center"})"), false);
    EXPECT_EQ(st.origin_mode, hatch::OriginMode::Current);
    EXPECT_EQ(st.origin, (Vec2{1, 2}));

    // A gradient run without keys.
    const auto g = settings_of(s, Json::object(), true)->hatch({});
    EXPECT_EQ(g.pattern, "SOLID");
    EXPECT_TRUE(g.solid);
    ASSERT_TRUE(g.gradient);
    EXPECT_EQ(g.gradient->name, "LINEAR");
    EXPECT_EQ(g.gradient->color1, brivok_color::Color::index(5));
    EXPECT_EQ(g.gradient->color2, brivok_color::Color::index(7));
    EXPECT_TRUE(g.gradient->centered);
    const auto g2 = *settings_of(s, Json::parse(R"({"angle":45,"color1":"red","color2":"zz"})"), true);
    EXPECT_DOUBLE_EQ(g2.gradient->angle, kPi / 4);
    EXPECT_DOUBLE_EQ(g2.angle, kPi / 4);
    EXPECT_EQ(g2.gradient->color1, brivok_color::Color::index(1));
    EXPECT_EQ(g2.gradient->color2, brivok_color::Color::index(7));
}

TEST(HatchSettings, WordsAndOrigins) {
    EXPECT_EQ(hatch::island_style(" Outer "), 1);
    EXPECT_EQ(hatch::island_style("I"), 2);
    EXPECT_EQ(hatch::island_style("n"), 0);
    EXPECT_EQ(hatch::island_style(""), std::nullopt);
    EXPECT_EQ(hatch::island_style("none"), std::nullopt);
    EXPECT_EQ(hatch::parse_origin_mode("Bottom-Left"), hatch::OriginMode::BottomLeft);
    EXPECT_EQ(hatch::parse_origin_mode("bottom_left"), hatch::OriginMode::BottomLeft);
    EXPECT_EQ(hatch::parse_origin_mode("Use current"), hatch::OriginMode::Current);
    EXPECT_EQ(hatch::parse_origin_mode("centre"), hatch::OriginMode::Center);
    EXPECT_EQ(hatch::parse_origin_mode("middle"), std::nullopt);

    // A half disk over the chord from (-4, 1) to (6, 1): its box reaches the arc's top at y = 6.
    const std::vector<ent::HatchLoop> loops = {{{{{-4, 1}, 0, 0, 0}, {{6, 1}, 1, 0, 0}}, true, {}}};
    const Vec2 given{7, 7};
    EXPECT_EQ(hatch::origin_for(hatch::OriginMode::Current, loops, given), given);
    EXPECT_EQ(hatch::origin_for(hatch::OriginMode::BottomRight, loops, given), (Vec2{6, 1}));
    EXPECT_EQ(hatch::origin_for(hatch::OriginMode::TopRight, loops, given), (Vec2{6, 6}));
    EXPECT_EQ(hatch::origin_for(hatch::OriginMode::TopLeft, loops, given), (Vec2{-4, 6}));
    EXPECT_EQ(hatch::origin_for(hatch::OriginMode::Center, loops, given), (Vec2{1, 3.5}));
    const std::vector<ent::HatchLoop> none = {{{{{NAN, 1}, 0, 0, 0}}, true, {}}};
    EXPECT_EQ(hatch::origin_for(hatch::OriginMode::Center, none, given), given);
}

TEST(HatchLoops, GapToleranceAndClosedLoops) {
    Session s = session();
    struct Gap {
        HVal value;
        double want;
    };
    const Gap gaps[] = {{HVal::text("12.5"), 12.5}, {HVal::integer(-1), 0},  {HVal::real(1e9), 5000},
                        {HVal::point({1, 2, 0}), 0}, {HVal::text("x"), 0},     {HVal::real(NAN), 0}};
    for (const Gap& g : gaps) {
        set_header(s, "HPGAPTOL", g.value);
        EXPECT_EQ(hatch::gap_tolerance(**s.doc()), g.want);
    }
    EXPECT_EQ(hatch::handles_of(std::vector<Handle>{Handle(9), Handle(3), Handle(9)},
                                std::vector<std::size_t>{0, 1, 2, 7}),
              (std::vector<Handle>{Handle(3), Handle(9)}));

    // An open polyline whose ends meet is closed, the end vertex kept.
    ent::LwPolyline open;
    open.vertices = {{{0, 0}, 0, 0, 0}, {{4, 0}, 0, 0, 0}, {{4, 4}, 0, 0, 0}, {{0, 0}, 0, 0, 0}};
    EXPECT_EQ(hatch::closed_loop(open)->size(), 4u);
    open.vertices.back().p = {0, 1};
    EXPECT_FALSE(hatch::closed_loop(open));
    EXPECT_FALSE(hatch::closed_loop(ent::Arc{{0, 0, 0}, 1, 0, 1}));
    EXPECT_FALSE(hatch::closed_loop(ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, kPi}));
    EXPECT_GT(hatch::closed_loop(ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 2 * kPi})->size(), 8u);
    // A degenerate or huge ellipse stays within the chord cap.
    EXPECT_LE(hatch::closed_loop(ent::Ellipse{{0, 0, 0}, {0, 0, 0}, 0.5, 0, 2 * kPi})->size(), 4096u);
    EXPECT_LE(hatch::closed_loop(ent::Ellipse{{0, 0, 0}, {1e15, 0, 0}, 1, 0, 2 * kPi})->size(), 4096u);
}

// A metric drawing's new hatches, and the patterns its hatch commands look up, take the metric
// sizes (the inch lines times 25.4); an inch drawing keeps looking built-in lines up by name; a
// solid fill or gradient keeps none; a hatch already made keeps the lines it has.
TEST(HatchSettings, MetricDrawingsTakeMetricPatternSizes) {
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "inch");
        Session s = session();
        set_header(s, "MEASUREMENT", HVal::integer(metric ? 1 : 0));
        const Handle square = add_square(s, 0, 0, 100);
        const Handle made = handle_of(run(s, "hatch", fmt::format(R"({{"handles":["{}"]}})", square.hex())));
        const ent::Hatch h = hatch_of(s, made);
        if (metric) {
            ASSERT_EQ(h.patternLines.size(), 1u);
            EXPECT_DOUBLE_EQ(h.patternLines[0].delta.y, 0.125 * 25.4);
            EXPECT_DOUBLE_EQ(h.patternLines[0].angle, 45.0);
        } else {
            EXPECT_TRUE(h.patternLines.empty());
        }
        EXPECT_TRUE(hatch_of(s, handle_of(run(s, "hatch", fmt::format(R"({{"handles":["{}"],"pattern":"solid"}})",
                                                                       square.hex()))))
                        .patternLines.empty());
        EXPECT_TRUE(hatch_of(s, handle_of(run(s, "gradient", fmt::format(R"({{"handles":["{}"]}})", square.hex()))))
                        .patternLines.empty());

        // HATCHEDIT and the property command look the new pattern up the same way.
        const auto ansi37 = brivok_doc::library::pattern("ANSI37", metric);
        ASSERT_TRUE(ansi37);
        const std::vector<brivok_doc::PatternLine> expected = metric ? ansi37->lines : std::vector<brivok_doc::PatternLine>{};
        run(s, "hatchedit", fmt::format(R"({{"handles":["{}"],"pattern":"ansi37"}})", made.hex()));
        EXPECT_EQ(hatch_of(s, made).patternLines, expected);
        run(s, "properties.set", fmt::format(R"({{"handles":["{}"],"pattern":"ANSI31"}})", made.hex()));
        EXPECT_EQ(hatch_of(s, made).patternLines, h.patternLines);

        // Changing the drawing's units later changes no hatch already made.
        set_header(s, "MEASUREMENT", HVal::integer(metric ? 0 : 1));
        run(s, "hatchedit", fmt::format(R"({{"handles":["{}"],"scale":2}})", made.hex()));
        EXPECT_EQ(hatch_of(s, made).patternLines, h.patternLines);
    }
}

// Objects of one layout given by handle get their hatch in that layout, linked and behind them,
// whatever space is current; one undo takes it away.
TEST(HatchObjects, HatchLiesInTheSpaceOfItsObjects) {
    for (const char* id : {"hatch", "gradient"}) {
        SCOPED_TRACE(id);
        Session s = session();
        run(s, "layout.new", R"({"name":"L1","viewport":false})");
        run(s, "layout.set", R"({"name":"L1"})");
        const Handle circle = add_circle(s, 5, 5, 2);
        const Handle square = add_square(s, 20, 0, 4);
        run(s, "layout.set", R"({"name":"Model"})");
        const Json answer = run(s, id, fmt::format(R"({{"handles":["{}","{}"]}})", circle.hex(), square.hex()));
        const Handle h = *Handle::parse_hex(answer.at("handle").get<std::string>());
        const auto layout = brivok_doc::Space::paper("L1");
        EXPECT_EQ((*s.doc())->space_of(h), layout);
        ASSERT_NE((*s.doc())->space(layout), nullptr);
        EXPECT_EQ((*s.doc())->space(layout)->handles().front(), h);
        const ent::Hatch made_hatch = hatch_of(s, h);
        ASSERT_EQ(made_hatch.loops.size(), 2u);
        EXPECT_EQ(made_hatch.loops[0].sources, std::vector<Handle>{circle});
        EXPECT_EQ(made_hatch.loops[1].sources, std::vector<Handle>{square});
        EXPECT_TRUE((*s.doc())->space(brivok_doc::Space::model())->empty());
        run(s, "undo", "{}");
        EXPECT_FALSE((*s.doc())->space_of(h));
        EXPECT_EQ((*s.doc())->space_of(circle), layout);
    }
}
