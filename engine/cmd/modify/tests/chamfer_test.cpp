// CHAMFER of two lines, and FILLET and CHAMFER of polylines: the JSON face and the typed face.
#include <cmath>

#include "engine/cmd/modify/tests/corner_support.hpp"
#include "engine/sysvar.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using namespace brivok_engine::test::corner;
using brivok_geom::kPi;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

namespace {

void expect_points(const std::vector<PolyVertex>& got, std::vector<Vec2> want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].p.x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].p.y, want[i].y, 1e-9) << i;
    }
}

std::size_t steps(const Session& s) { return (**s.state()).undo_stack().size(); }

// Fails with the message.
void expect_refused(const std::expected<Json, EngineError>& r, std::string_view text) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), text);
}

}  // namespace

TEST(ChamferLines, DistancesLengthAndAngle) {
    Session s = session();
    (*s.doc_mut())->header.set_f64("CHAMFERA", 3.0);
    (*s.doc_mut())->header.set_f64("CHAMFERB", 7.0);
    const Handle a = add(s, line({0, 0}, {10, 0}));
    const Handle b = add(s, line({10, 0}, {10, 10}));
    // "d1" alone cuts the same from both lines, whatever CHAMFERB holds.
    auto r = corner(s, "chamfer", a, {2, 0}, b, {10, 8}, {{"d1", 1}});
    ASSERT_TRUE(r) << r.error().text();
    expect_near(ends(s, a).second, {9, 0});
    expect_near(ends(s, b).second, {10, 1});
    const Handle cut = *Handle::parse_hex(r->at("line").get<std::string>());
    expect_near(ends(s, cut).first, {9, 0});
    expect_near(ends(s, cut).second, {10, 1});

    // Neither: both distances are CHAMFERA.
    const Handle c = add(s, line({20, 0}, {30, 0}));
    const Handle d = add(s, line({30, 0}, {30, 10}));
    ASSERT_TRUE(corner(s, "chamfer", c, {22, 0}, d, {30, 8}));
    expect_near(ends(s, c).second, {27, 0});
    expect_near(ends(s, d).second, {30, 3});

    const Handle e = add(s, line({40, 0}, {50, 0}));
    const Handle f = add(s, line({50, 0}, {50, 10}));
    ASSERT_TRUE(corner(s, "chamfer", e, {42, 0}, f, {50, 8}, {{"length", 2}, {"angle", 45}}));
    expect_near(ends(s, e).second, {48, 0});
    expect_near(ends(s, f).second, {50, 2});

    // Zero distances close the corner sharp without a line.
    const Handle g = add(s, line({60, 0}, {68, 0}));
    const Handle h = add(s, line({70, 2}, {70, 10}));
    auto sharp = corner(s, "chamfer", g, {62, 0}, h, {70, 8}, {{"d1", 0}, {"d2", 0}});
    ASSERT_TRUE(sharp);
    EXPECT_EQ(*sharp, (Json{{"line", nullptr}}));
    expect_near(ends(s, g).second, {70, 0});
}

TEST(ChamferLines, Refusals) {
    Session s = session();
    const Handle a = add(s, line({0, 0}, {10, 0}));
    const Handle b = add(s, line({10, 0}, {10, 10}));
    // A corner of 150 degrees: the legs from the corner make 30 degrees.
    const Handle c = add(s, line({0, 5}, {10, 5}));
    const Handle d = add(s, line({10, 5}, {10 + 10 * std::cos(kPi / 6), 5 + 10 * std::sin(kPi / 6)}));
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 5, 0, kPi});
    const DrawingPtr before = *s.doc();
    const std::size_t count = steps(s);
    expect_refused(corner(s, "chamfer", a, {2, 0}, b, {10, 8}, {{"length", 2}}),
                   "invalid parameters for `chamfer`: `length` (>= 0) and `angle` (degrees, 0 to 180) go together");
    expect_refused(corner(s, "chamfer", a, {2, 0}, b, {10, 8}, {{"length", 2}, {"angle", 180}}),
                   "invalid parameters for `chamfer`: `length` (>= 0) and `angle` (degrees, 0 to 180) go together");
    expect_refused(corner(s, "chamfer", a, {2, 0}, b, {10, 8}, {{"d1", -1}}),
                   "invalid parameters for `chamfer`: `d1` must be zero or positive");
    expect_refused(corner(s, "chamfer", c, {2, 5}, d, {15, 7}, {{"length", 2}, {"angle", 160}}),
                   "The chamfer angle does not fit this corner.");
    expect_refused(corner(s, "chamfer", a, {2, 0}, arc, {0, 5}),
                   "CHAMFER works on lines (and polylines with the Polyline option); it cannot chamfer arcs, "
                   "circles, ellipses or splines.");
    expect_refused(corner(s, "chamfer", a, {2, 0}, c, {2, 5}), "Lines are parallel.");
    // A cut past a kept end would turn the line around beyond it.
    expect_refused(corner(s, "chamfer", a, {2, 0}, b, {10, 8}, {{"d1", 11}}), "The chamfer distances are too large.");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(steps(s), count);
}

TEST(PolylineCorners, EveryCornerAtOnce) {
    Session s = session();
    const Handle p = add(s, polyline({{0, 0}, {10, 0}, {10, 10}}));
    auto r = s.execute("chamfer", Json{{"handle", p.hex()}, {"polyline", true}, {"d1", 2}, {"d2", 3}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"chamfered", 1}}));
    expect_points(vertices(s, p), {{0, 0}, {8, 0}, {10, 3}, {10, 10}});

    const Handle q = add(s, polyline({{0, 0}, {10, 0}, {10, 10}}));
    r = s.execute("fillet", Json{{"h1", q.hex()}, {"polyline", true}, {"radius", 2}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"filleted", 1}}));
    const auto v = vertices(s, q);
    expect_points(v, {{0, 0}, {8, 0}, {10, 2}, {10, 10}});
    EXPECT_DOUBLE_EQ(v[1].bulge, 0.41421356237309503);

    // A closed square: four corners, the list starting at the cut of vertex 0 on the closing side.
    const Handle sq = add(s, polyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true));
    r = s.execute("chamfer", Json{{"handle", sq.hex()}, {"polyline", true}, {"d1", 1}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Json{{"chamfered", 4}}));
    expect_points(vertices(s, sq), {{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 3}, {3, 4}, {1, 4}, {0, 3}});
}

// A repeated vertex is one corner: a square closed on a repeat of its first vertex, and an open
// polyline with a corner given twice, have every corner cut, the repeats gone.
TEST(PolylineCorners, RepeatedVerticesAreOneCorner) {
    Session s = session();
    const Handle closed = add(s, polyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, true));
    auto r = s.execute("chamfer", Json{{"handle", closed.hex()}, {"polyline", true}, {"d1", 1}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"chamfered", 4}}));
    expect_points(vertices(s, closed), {{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 3}, {3, 4}, {1, 4}, {0, 3}});

    const Handle open = add(s, polyline({{0, 0}, {10, 0}, {10, 0}, {10, 10}}));
    r = s.execute("fillet", Json{{"handle", open.hex()}, {"polyline", true}, {"radius", 2}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"filleted", 1}}));
    const auto v = vertices(s, open);
    expect_points(v, {{0, 0}, {8, 0}, {10, 2}, {10, 10}});
    EXPECT_DOUBLE_EQ(v[1].bulge, 0.41421356237309503);
}

// Cuts that take a whole segment meet at one vertex: a square filleted at half its side is four
// arcs on four vertices, and a cut reaching an end vertex starts there.
TEST(PolylineCorners, CutsThatMeetLeaveNoPieceOfNoLength) {
    Session s = session();
    const Handle sq = add(s, polyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true));
    auto r = s.execute("fillet", Json{{"handle", sq.hex()}, {"polyline", true}, {"radius", 2}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"filleted", 4}}));
    auto v = vertices(s, sq);
    expect_points(v, {{0, 2}, {2, 0}, {4, 2}, {2, 4}});
    for (const PolyVertex& x : v) EXPECT_DOUBLE_EQ(x.bulge, 0.41421356237309503);

    const Handle open = add(s, polyline({{0, 0}, {2, 0}, {2, 10}}));
    r = s.execute("chamfer", Json{{"handle", open.hex()}, {"polyline", true}, {"d1", 2}});
    ASSERT_TRUE(r) << r.error().text();
    expect_points(vertices(s, open), {{0, 0}, {2, 2}, {2, 10}});
}

// A corner cut of a whole leg far from the origin, where the setback rounds past the leg's end,
// merges into the far vertex: no sliver is left at either end.
TEST(PolylineCorners, WholeLegCutFarFromTheOriginLeavesNoSliver) {
    Session s = session();
    const Handle p = add(s, polyline({{100000, 0}, {200000.3, 0}, {200000.3, 100000.3}}));
    auto r = corner(s, "fillet", p, {150000, 0}, p, {200000.3, 50000}, {{"radius", 100000.3}});
    ASSERT_TRUE(r) << r.error().text();
    const auto v = vertices(s, p);
    expect_points(v, {{100000, 0}, {200000.3, 100000.3}});
    EXPECT_DOUBLE_EQ(v[0].bulge, 0.41421356237309503);
}

TEST(PolylineCorners, ShortSegmentsDropCornersInVertexOrder) {
    Session s = session();
    // AB too short for B's setback alone; BC holds C's setback but not both.
    const Handle p = add(s, polyline({{0, 0}, {0.5, 0}, {0.5, 3}, {5, 3}}));
    auto r = s.execute("fillet", Json{{"handle", p.hex()}, {"polyline", true}, {"radius", 1}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Json{{"filleted", 1}}));
    expect_points(vertices(s, p), {{0, 0}, {0.5, 0}, {0.5, 2}, {1.5, 3}, {5, 3}});
}

TEST(PolylineCorners, NothingToDoRecordsNothing) {
    Session s = session();
    const Handle two = add(s, polyline({{0, 0}, {10, 0}}));
    const Handle straight = add(s, polyline({{0, 0}, {5, 0}, {10, 0}}));
    const Handle l = add(s, line({0, 0}, {1, 1}));
    const DrawingPtr before = *s.doc();
    const std::size_t count = steps(s);
    for (Handle h : {two, straight}) {
        auto r = s.execute("fillet", Json{{"handle", h.hex()}, {"polyline", true}, {"radius", 1}});
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, (Json{{"filleted", 0}}));
        r = s.execute("chamfer", Json{{"handle", h.hex()}, {"polyline", true}, {"d1", 1}});
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, (Json{{"chamfered", 0}}));
    }
    expect_refused(s.execute("chamfer", Json{{"handle", l.hex()}, {"polyline", true}}), "Select a 2D polyline.");
    expect_refused(s.execute("fillet", Json{{"handle", l.hex()}, {"polyline", true}}), "Select a 2D polyline.");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(steps(s), count);
}

TEST(PolylineCorners, TwoSegmentsOfOnePolyline) {
    Session s = session();
    // Picking the later segment first puts the first distance on it.
    const Handle p = add(s, polyline({{0, 0}, {10, 0}, {10, 10}}));
    ASSERT_TRUE(corner(s, "chamfer", p, {10, 8}, p, {2, 0}, {{"d1", 2}, {"d2", 3}}));
    expect_points(vertices(s, p), {{0, 0}, {7, 0}, {10, 2}, {10, 10}});

    // Across one segment: segments 0 and 2 of a closed quadrilateral; segment 1 goes.
    const Handle q = add(s, polyline({{0, 0}, {10, 0}, {10, 4}, {0, 8}}, true));
    auto r = corner(s, "fillet", q, {5, 0}, q, {5, 6}, {{"radius", 0}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"arc", q.hex()}}));
    expect_points(vertices(s, q), {{0, 0}, {20, 0}, {0, 8}});

    const Handle rect = add(s, polyline({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, true));
    expect_refused(corner(s, "fillet", rect, {5, 0}, rect, {5, 4}), "The segments are parallel.");
    const Handle zig = add(s, polyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {30, 20}}));
    expect_refused(corner(s, "fillet", zig, {5, 0}, zig, {20, 15}),
                   "The segments must be adjacent or separated by one segment.");
    expect_refused(corner(s, "fillet", zig, {5, 0}, zig, {6, 0}), "Select two different segments of the polyline.");
    expect_refused(corner(s, "fillet", zig, {5, 0}, zig, {10, 5}, {{"radius", 20}}), "Radius is too large.");
}

TEST(PolylineCorners, CoincidentVerticesDoNotShiftTheCorner) {
    Session s = session();
    // Vertex 2 repeats vertex 1: the pieces are 0 (from vertex 0), 1 (from vertex 2), 2 (from 3).
    const Handle p = add(s, polyline({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {20, 10}}));
    ASSERT_TRUE(corner(s, "chamfer", p, {5, 0}, p, {10, 5}, {{"d1", 2}}));
    expect_points(vertices(s, p), {{0, 0}, {8, 0}, {10, 2}, {10, 10}, {20, 10}});
}

TEST(PolylineCorners, EndSegmentAndLine) {
    Session s = session();
    (*s.doc_mut())->ensure_layer("Outline");
    const Handle p = add_on(s, "Outline", polyline({{0, 0}, {10, 0}, {10, 10}}));
    const Handle l = add(s, line({5, 8}, {20, 8}));
    auto r = corner(s, "fillet", p, {10, 9}, l, {15, 8}, {{"radius", 0}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"arc", p.hex()}}));
    EXPECT_FALSE((*s.doc())->entity(l));
    expect_points(vertices(s, p), {{0, 0}, {10, 0}, {10, 8}, {20, 8}});

    // Trimming off: both stay and the corner arc is added on the polyline's layer.
    const Handle q = add_on(s, "Outline", polyline({{0, 20}, {10, 20}, {10, 30}}));
    const Handle m = add(s, line({5, 28}, {20, 28}));
    r = corner(s, "fillet", m, {15, 28}, q, {10, 25}, {{"radius", 1}, {"trim", false}});
    ASSERT_TRUE(r) << r.error().text();
    const ent::Entity made = entity(s, *Handle::parse_hex(r->at("arc").get<std::string>()));
    EXPECT_EQ(made.kind.type(), Type::Arc);
    EXPECT_EQ(made.common.layer, "Outline");
    expect_points(vertices(s, q), {{0, 20}, {10, 20}, {10, 30}});
    EXPECT_TRUE((*s.doc())->entity(m));

    // A single segment whose crossing lies nearer its start is lengthened at its start.
    const Handle one = add(s, polyline({{50, 2}, {50, 10}}));
    const Handle n = add(s, line({40, 0}, {60, 0}));
    ASSERT_TRUE(corner(s, "fillet", one, {50, 5}, n, {55, 0}, {{"radius", 0}}));
    expect_points(vertices(s, one), {{60, 0}, {50, 0}, {50, 10}});

    const Handle closed = add(s, polyline({{0, 50}, {10, 50}, {10, 60}}, true));
    const Handle o = add(s, line({40, 0}, {60, 0}));
    expect_refused(corner(s, "fillet", closed, {5, 50}, o, {55, 0}),
                   "A line fillets or chamfers with an end segment of an open polyline.");
    const Handle c = add(s, ent::Circle{{0, 0, 0}, 1});
    expect_refused(corner(s, "fillet", closed, {5, 50}, c, {1, 0}),
                   "A polyline fillets or chamfers with a line, or with another segment of itself.");
}

// Corners cut on one polyline leave each piece the widths of what is left of it, a taper running
// on to the cuts; the corner piece takes the width the next piece starts with.
TEST(PolylineCorners, TaperedPiecesKeepTheirTaper) {
    using W = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        const char* command;
        Json params;  // with the handle put in
        W widths;     // of each vertex after
    } cases[] = {
        {"every corner filleted", "fillet", {{"polyline", true}, {"radius", 2}}, W{{1, 2.6}, {1.6, 1.6}, {1.6, 0}, {0, 0}}},
        {"two pieces chamfered",
         "chamfer",
         {{"h1", ""}, {"p1", Json::array({5, 0})}, {"h2", ""}, {"p2", Json::array({10, 5})}, {"d1", 2}, {"d2", 5}},
         W{{1, 2.6}, {1, 1}, {1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        // 1 to 3 wide along the first piece, 2 to 0 along the second.
        const Handle p = add(s, ent::LwPolyline{{{{0, 0}, 0.0, 1.0, 3.0}, {{10, 0}, 0.0, 2.0, 0.0}, {{10, 10}}}, false});
        Json params = c.params;
        if (params.contains("h1")) {
            params["h1"] = p.hex();
            params["h2"] = p.hex();
        } else {
            params["handle"] = p.hex();
        }
        ASSERT_TRUE(s.execute(c.command, params));
        const auto got = vertices(s, p);
        ASSERT_EQ(got.size(), c.widths.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].start_width, c.widths[i].first, 1e-12) << i;
            EXPECT_NEAR(got[i].end_width, c.widths[i].second, 1e-12) << i;
        }
    }
}

// The tapered end piece cut or lengthened to the corner with a line keeps the widths of the part
// of it kept, at either end of the polyline; the corner pieces take the end vertex's widths.
TEST(PolylineCorners, ATaperedEndPieceKeepsItsTaper) {
    struct Case {
        const char* name;
        const char* command;
        double size;  // radius, or both chamfer distances
        double line_x;
        bool at_start;
        double width;  // at the cut end of the end piece, which runs from width 1 at x = 10
    } cases[] = {
        {"fillet lengthening it", "fillet", 2, 25, false, 2.3},
        {"sharp corner shortening it", "fillet", 0, 15, false, 1.5},
        {"chamfer shortening it at the start", "chamfer", 1, 15, true, 1.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        std::vector<PolyVertex> v = {{{0, 0}}, {{10, 0}, 0.0, 1.0, 2.0}, {{20, 0}}};
        if (c.at_start) v = {{{20, 0}, 0.0, 2.0, 1.0}, {{10, 0}}, {{0, 0}}};
        const Handle p = add(s, ent::LwPolyline{v, false});
        const Handle l = add(s, line({c.line_x, 5}, {c.line_x, 20}));
        const Json size = std::string(c.command) == "fillet" ? Json{{"radius", c.size}}
                                                            : Json{{"d1", c.size}, {"d2", c.size}};
        ASSERT_TRUE(corner(s, c.command, p, {12, 0}, l, {c.line_x, 10}, size));
        const auto got = vertices(s, p);
        const PolyVertex& piece = c.at_start ? got[got.size() - 3] : got[1];
        EXPECT_NEAR(c.at_start ? piece.end_width : piece.start_width, 1.0, 1e-12);
        EXPECT_NEAR(c.at_start ? piece.start_width : piece.end_width, c.width, 1e-12);
    }
}

// A straight corner piece made with the line picked first keeps bulge +0, as the file read back
// gives it, not the -0 of a turned-round zero.
TEST(PolylineCorners, StraightPiecesKeepAPositiveZeroBulge) {
    Session s = session();
    for (const auto& [command, size] : {std::pair{"chamfer", "d1"}, std::pair{"fillet", "radius"}}) {
        SCOPED_TRACE(command);
        const Handle p = add(s, polyline({{0, 0}, {10, 0}, {10, 10}}));
        const Handle l = add(s, line({5, 15}, {20, 15}));
        auto r = corner(s, command, l, {6, 15}, p, {10, 5}, {{size, command == std::string("chamfer") ? 1 : 0}});
        ASSERT_TRUE(r) << r.error().text();
        for (const PolyVertex& v : vertices(s, p)) EXPECT_FALSE(std::signbit(v.bulge)) << v.p.x << "," << v.p.y;
    }
}

// A line of another space is not taken into the polyline: trimming on is refused and changes
// nothing; trimming off adds the corner piece beside the polyline.
TEST(PolylineCorners, LineOfAnotherSpaceStaysThere) {
    Session s = session();
    const Handle p = add(s, polyline({{0, 0}, {10, 0}, {10, 10}}));
    const Handle l = add(s, line({0, 5}, {20, 5}), {}, brivok_doc::Space::paper("Layout1"));
    const DrawingPtr before = *s.doc();
    for (const auto& [command, size] : {std::pair{"fillet", "radius"}, std::pair{"chamfer", "d1"}}) {
        expect_refused(corner(s, command, p, {10, 8}, l, {3, 5}, {{size, 1}}),
                       "The line lies in another space than the polyline.");
        EXPECT_EQ(*s.doc(), before) << command;
    }
    ASSERT_TRUE(corner(s, "fillet", p, {10, 8}, l, {3, 5}, {{"radius", 1}, {"trim", false}}));
    expect_points(vertices(s, p), {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ((*s.doc())->space_of(l), brivok_doc::Space::paper("Layout1"));
}

// Nor is a line that does not lie level at the polyline's height: it would be flattened.
TEST(PolylineCorners, LineAtAnotherHeightStaysThere) {
    Session s = session();
    ent::EntityKind raised = polyline({{0, 0}, {10, 0}, {10, 10}});
    raised.get_if<Type::LwPolyline>()->elevation = 2;
    const Handle p = add(s, raised);
    const Handle low = add(s, line({0, 5}, {20, 5}));
    const DrawingPtr before = *s.doc();
    expect_refused(corner(s, "fillet", p, {10, 8}, low, {3, 5}, {{"radius", 1}}),
                   "The line does not lie level at the polyline's height.");
    EXPECT_EQ(*s.doc(), before);
    const Handle level = add(s, ent::Line{{0, 5, 2}, {20, 5, 2}});
    ASSERT_TRUE(corner(s, "chamfer", p, {10, 8}, level, {3, 5}, {{"d1", 1}}));
    expect_points(vertices(s, p), {{0, 0}, {10, 0}, {10, 4}, {9, 5}, {0, 5}});
    EXPECT_FALSE((*s.doc())->entity(level));
}

TEST(ChamferTyped, OptionsAndSettings) {
    Session s = session();
    type(s, {"CHAMFER"});
    EXPECT_EQ(s.output().back(), "(TRIM mode) Current chamfer Dist1 = 0.0000, Dist2 = 0.0000");
    EXPECT_EQ(s.prompt_text(), "Select first line [Undo/Polyline/Distance/Angle/Trim/mEthod/Multiple]");
    type(s, {"D"});
    EXPECT_EQ(s.prompt_text(), "Specify first chamfer distance <0.0000>");
    type(s, {"2"});
    EXPECT_EQ(s.prompt_text(), "Specify second chamfer distance <2.0000>");
    type(s, {""});
    const auto& h = [&]() -> const brivok_doc::header::Header& { return (*s.doc())->header; };
    EXPECT_EQ(h().f64("CHAMFERA", 0), 2.0);
    EXPECT_EQ(h().f64("CHAMFERB", 0), 2.0);
    EXPECT_EQ(h().i64("CHAMMODE", 9), 0);
    type(s, {"A", "3"});
    EXPECT_EQ(s.prompt_text(), "Specify chamfer angle from the first line <0>");
    type(s, {"180"});
    EXPECT_EQ(s.output().back(), "Requires an angle from 0 to 180 degrees.");
    EXPECT_EQ(s.prompt_text(), "Select first line [Undo/Polyline/Distance/Angle/Trim/mEthod/Multiple]");
    EXPECT_EQ(h().f64("CHAMFERC", 0), 3.0);
    type(s, {"A", "", "30"});
    EXPECT_EQ(h().i64("CHAMMODE", 0), 1);
    EXPECT_NEAR(h().f64("CHAMFERD", 0), kPi / 6, 1e-12);
    type(s, {"E"});
    EXPECT_EQ(s.prompt_text(), "Enter trim method [Distance/Angle] <Angle>");
    type(s, {""});

    // Polyline mode refuses another kind and stays on.
    add(s, line({0, 0}, {10, 0}));
    type(s, {"P", "5,0"});
    EXPECT_EQ(s.output().back(), "Select a 2D polyline.");
    EXPECT_EQ(s.prompt_text(), "Select 2D polyline");
    const Handle p = add(s, polyline({{0, 5}, {10, 5}, {10, 9}}));
    type(s, {"5,5"});
    EXPECT_EQ(s.output().back(), "1 lines were chamfered");
    EXPECT_EQ(s.running_command(), nullptr);
    // Length 3 at 30 degrees on a right angle: 3 along the first leg, 3·sin30/sin120 along the second.
    expect_points(vertices(s, p), {{0, 5}, {7, 5}, {10, 5 + 3 * 0.5 / std::sin(2 * kPi / 3)}, {10, 9}});
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Chamfer");
    type(s, {"CHAMFER"});
    EXPECT_EQ(s.output().back(), "(TRIM mode) Current chamfer Length = 3.0000, Angle = 30");
}

TEST(ChamferTyped, SettingsThroughSetvar) {
    Session s = session();
    EXPECT_EQ(sysvars::get(s, "chamfera"), Json(0.0));
    EXPECT_EQ(sysvars::get(s, "CHAMFERC"), Json(0.0));
    EXPECT_EQ(sysvars::get(s, "TRIMMODE"), Json(1));
    EXPECT_EQ(sysvars::get(s, "CHAMMODE"), Json(0));
    ASSERT_TRUE(sysvars::set(s, "CHAMFERC", Json("2.5")));
    ASSERT_TRUE(sysvars::set(s, "CHAMMODE", Json(1u)));
    struct Refused {
        const char* name;
        Json value;
        const char* values;
    };
    for (const auto& [name, value, values] : std::vector<Refused>{
             {"FILLETRAD", Json(-1), "a distance of 0 or more"},
             {"CHAMFERD", Json(4), "an angle in radians, 0 or more and below pi"},
             {"TRIMMODE", Json(2u), "0 or 1"},
             {"CHAMFERB", Json("x"), "a distance of 0 or more"}}) {
        EXPECT_EQ(sysvars::set(s, name, value).error().text(),
                  std::string("invalid parameters for `setvar`: invalid value for ") + name + " (expected " + values + ")");
    }
    type(s, {"CHAMFER"});
    EXPECT_EQ(s.output().back(), "(TRIM mode) Current chamfer Length = 2.5000, Angle = 0");
    s.cancel();
}
