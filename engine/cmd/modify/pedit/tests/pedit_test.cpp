// PEDIT's JSON face: options, fit and spline smoothing, join and vertex editing.
#include "engine/cmd/modify/pedit/pedit.hpp"

#include <cmath>
#include <numbers>

#include "engine/cmd/modify/pedit/tests/pedit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::pedit;
using Type = ent::EntityKind::Type;
namespace modify2 = brivok_engine::cmd::modify2;

namespace {

std::expected<Json, EngineError> pedit(Session& s, Handle h, Json params) {
    params["handle"] = h.hex();
    return s.execute("pedit", params);
}

std::string fails(Session& s, Handle h, Json params) {
    auto r = pedit(s, h, std::move(params));
    return r ? "succeeded" : r.error().text();
}

}  // namespace

TEST(Pedit, LinesTurnIntoPolylinesAndOptionsAreExactWords) {
    Session s = session();
    const Handle line = add(s, ent::Line{{0, 0, 0}, {4, 0, 0}}, "Walls");
    EXPECT_EQ(*pedit(s, line, {{"option", "close"}}), (Json{{"handle", line.hex()}}));
    const ent::Entity e = entity(s, line);
    EXPECT_EQ(e.common.layer, "Walls");
    EXPECT_TRUE(e.kind.get_if<Type::LwPolyline>()->closed);
    EXPECT_EQ(e.kind.get_if<Type::LwPolyline>()->vertices.size(), 2u);

    const Handle line2 = add(s, ent::Line{{0, 1, 0}, {4, 1, 0}});
    EXPECT_EQ(fails(s, line2, {{"option", "close"}, {"convert", false}}), "Object selected is not a polyline.");
    for (const char* bad : {"Close", "CLOSE", "v", "", "closed"}) {
        EXPECT_EQ(fails(s, line2, {{"option", bad}}), "invalid parameters for `pedit`: unknown option") << bad;
    }
    // The unknown option is refused before the line is converted.
    EXPECT_EQ(entity(s, line2).kind.type(), Type::Line);
    EXPECT_EQ(fails(s, line2, {}), "invalid parameters for `pedit`: `option` is required");
    EXPECT_EQ(s.execute("pedit", {{"option", "c"}}).error().text(), "invalid parameters for `pedit`: `handle` is required");

    EXPECT_EQ(fails(s, add(s, ent::Circle{{0, 0, 0}, 1}), {{"option", "c"}}), "Object selected is not a polyline.");
    lock(s, "Held");
    EXPECT_EQ(fails(s, add(s, ent::Circle{{0, 0, 0}, 1}, "Held"), {{"option", "nonsense"}}),
              "The object is on a locked layer.");

    const Handle single = add(s, poly({{1, 1}}));
    ASSERT_TRUE(pedit(s, single, {{"option", "c"}}));
    EXPECT_FALSE(lw(s, single).closed);
}

// A polyline lies at one height: a line read from a file climbing from one end to the other is not
// turned into one, by either face, and keeps its slope; a level line at a height converts there.
TEST(Pedit, ASlopedLineIsNotConverted) {
    Session s = session();
    const Handle sloped = add(s, ent::Line{{0, 0, 0}, {10, 0, 5}});
    const Handle other = add(s, ent::Line{{10, 0, 0}, {20, 0, 0}});
    EXPECT_EQ(fails(s, sloped, {{"option", "open"}}), "Cannot convert.");
    EXPECT_EQ(fails(s, sloped, {{"option", "join"}, {"handles2", {other.hex()}}}), "Cannot convert.");
    EXPECT_EQ(entity(s, sloped).kind, ent::EntityKind(ent::Line{{0, 0, 0}, {10, 0, 5}}));
    EXPECT_EQ(entity(s, other).kind.type(), Type::Line);

    type(s, {"pedit", "5,0", ""});
    EXPECT_EQ(s.output().back(), "Cannot convert.");
    type(s, {"n"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(entity(s, sloped).kind.type(), Type::Line);

    const Handle raised = add(s, ent::Line{{0, 5, 3}, {10, 5, 3}});
    ASSERT_TRUE(pedit(s, raised, {{"option", "open"}}));
    EXPECT_EQ(lw(s, raised).elevation, 3);
}

// An arc whose ends meet is a whole turn: converted, or joined onto a polyline, it becomes two
// half circles, not one bulge of some 1e16 between two equal points.
TEST(Pedit, AWholeTurnArcBecomesTwoHalves) {
    Session s = session();
    const Handle whole = add(s, ent::Arc{{0, 0, 0}, 5, 0, 0});
    ASSERT_TRUE(pedit(s, whole, {{"option", "open"}}));
    const auto converted = lw(s, whole).vertices;
    ASSERT_EQ(converted.size(), 3u);
    EXPECT_NEAR(converted[1].p.x, -5, 1e-12);
    EXPECT_NEAR(converted[1].p.y, 0, 1e-12);
    EXPECT_NEAR(converted[0].bulge, 1, 1e-12);
    EXPECT_NEAR(converted[1].bulge, 1, 1e-12);

    const Handle target = add(s, ent::Line{{5, 10, 0}, {15, 10, 0}});
    const Handle ring = add(s, ent::Arc{{0, 10, 0}, 5, 0, 0});
    ASSERT_TRUE(pedit(s, target, {{"option", "join"}, {"handles2", {ring.hex()}}}));
    const auto joined = lw(s, target).vertices;
    ASSERT_EQ(joined.size(), 4u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(joined[i].bulge, 1, 1e-12) << i;
    EXPECT_NEAR(joined[1].p.x, -5, 1e-12);
    EXPECT_EQ(joined[3].p, (Vec2{15, 10}));
}

TEST(Pedit, WidthLinetypeAndOptionsThatChangeNothing) {
    Session s = session();
    ent::LwPolyline p = poly({{0, 0}, {1, 0}, {2, 1}});
    p.vertices[1].start_width = 3;
    const Handle h = add(s, p);
    EXPECT_EQ(fails(s, h, {{"option", "width"}, {"width", -1}}), "invalid parameters for `pedit`: width must be non-negative");
    EXPECT_EQ(fails(s, h, {{"option", "w"}}), "invalid parameters for `pedit`: `width` (number) is required");
    ASSERT_TRUE(pedit(s, h, {{"option", "w"}, {"width", 0}}));
    EXPECT_EQ(lw(s, h).vertices[1].start_width, 0);

    ASSERT_TRUE(pedit(s, h, {{"option", "ltypegen"}}));
    EXPECT_TRUE(lw(s, h).plinegen);
    ASSERT_TRUE(pedit(s, h, {{"option", "l"}}));
    EXPECT_FALSE(lw(s, h).plinegen);
    ASSERT_TRUE(pedit(s, h, {{"option", "l"}, {"on", true}}));
    ASSERT_TRUE(pedit(s, h, {{"option", "l"}, {"on", true}}));
    EXPECT_TRUE(lw(s, h).plinegen);

    // regen, and an option that leaves the polyline as it is, record no undo step.
    const auto before = *s.doc();
    ASSERT_TRUE(pedit(s, h, {{"option", "vertex"}, {"index", 0}, {"action", "regen"}}));
    ASSERT_TRUE(pedit(s, h, {{"option", "open"}}));
    EXPECT_EQ(*s.doc(), before);
}

// A value the option takes, present but of the wrong type, is refused and changes nothing; the
// keys of other options are not read.
TEST(Pedit, PresentValuesOfTheWrongTypeAreRefused) {
    Session s = session();
    const Handle h = add(s, poly({{0, 0}, {1, 0}, {2, 1}}));
    const Handle other = add(s, ent::Line{{2, 1, 0}, {3, 1, 0}});
    const auto before = *s.doc();
    struct Case {
        Json params;
        const char* error;
    } cases[] = {
        {{{"option", "l"}, {"on", 1}}, "invalid parameters for `pedit`: `on` (true/false) is required"},
        {{{"option", "c"}, {"convert", "no"}}, "invalid parameters for `pedit`: `convert` (true/false) is required"},
        {{{"option", "w"}, {"width", "2"}}, "invalid parameters for `pedit`: `width` (number) is required"},
        {{{"option", "j"}, {"join", {other.hex(), "x"}}}, R"(`join`: "x" is not an object handle (a hex string such as "1A2"))"},
        {{{"option", "j"}, {"handles2", {other.hex()}}, {"fuzz", "1"}}, "invalid parameters for `pedit`: `fuzz` (number) is required"},
        {{{"option", "e"}, {"index", 0}, {"action", 5}}, "invalid parameters for `pedit`: `action` (text) is required"},
        {{{"option", "e"}, {"index", 0}, {"action", "straighten"}, {"index2", "2"}},
         "invalid parameters for `pedit`: `index2` must be a whole number, 0 or more"},
        {{{"option", "e"}, {"index", 0}, {"action", "width"}, {"endWidth", true}},
         "invalid parameters for `pedit`: `endWidth` (number) is required"},
    };
    for (const Case& c : cases) EXPECT_EQ(fails(s, h, c.params), c.error) << c.params.dump();
    EXPECT_EQ(*s.doc(), before);
    EXPECT_TRUE(pedit(s, h, {{"option", "c"}, {"width", "2"}, {"on", 1}, {"index2", "2"}}));
}

TEST(Pedit, SeveralTargetsAreOneStepAndAFailureUndoesThemAll) {
    Session s = session();
    const Handle a = add(s, poly({{0, 0}, {1, 0}, {1, 1}}));
    const Handle b = add(s, poly({{5, 0}, {6, 0}, {6, 1}}));
    auto r = s.execute("pedit", {{"handles", {a.hex(), b.hex()}}, {"option", "close"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Json{{"results", {{{"handle", a.hex()}}, {{"handle", b.hex()}}}}}));
    EXPECT_TRUE(lw(s, a).closed && lw(s, b).closed);

    const Handle circle = add(s, ent::Circle{{0, 0, 0}, 1});
    r = s.execute("pedit", {{"handles", {a.hex(), circle.hex()}}, {"option", "open"}});
    ASSERT_FALSE(r);
    EXPECT_TRUE(lw(s, a).closed);  // the failure left the first target as it was
}

TEST(PeditFit, BiarcsThroughTheVertices) {
    const double q = std::tan(std::numbers::pi / 16);
    const double h = std::sqrt(2.0) / 2;
    {
        auto out = modify2::fit_vertices(poly({{0, 0}, {1, 1}, {2, 0}}).vertices, false, {});
        std::vector<Vec2> pts;
        for (const auto& v : out) pts.push_back(v.p);
        expect_near(pts, {{0, 0}, {1 - h, h}, {1, 1}, {1 + h, h}, {2, 0}}, 1e-12);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(out[i].bulge, -q, 1e-12) << i;
        EXPECT_EQ(out[4].bulge, 0);
    }
    {
        auto out = modify2::fit_vertices(poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).vertices, true, {});
        ASSERT_EQ(out.size(), 8u);
        EXPECT_NEAR(out[1].p.x, 0.5, 1e-12);
        EXPECT_NEAR(out[1].p.y, 0.5 - h, 1e-12);
        for (const auto& v : out) EXPECT_NEAR(v.bulge, q, 1e-12);
    }
    // Two equal consecutive vertices give straight, finite spans.
    for (const auto& v : modify2::fit_vertices(poly({{0, 0}, {1, 1}, {1, 1}, {2, 0}}).vertices, false, {})) {
        EXPECT_TRUE(std::isfinite(v.bulge) && std::isfinite(v.p.x) && std::isfinite(v.p.y));
    }
    // A path that folds back on itself (a turn of π at a vertex) has no arc there: the spans
    // stay straight along the fold instead of looping out some 1e16 wide.
    struct Fold {
        const char* name;
        std::vector<Vec2> points;
        bool closed;
    } folds[] = {
        {"open", {{0, 0}, {10, 0}, {0, 0}}, false},
        {"closed", {{0, 0}, {5, 0}, {0, 0}, {5, 0}}, true},
        {"inside", {{0, 3}, {0, 0}, {10, 0}, {0, 0}, {0, -3}}, false},
    };
    for (const Fold& f : folds) {
        SCOPED_TRACE(f.name);
        for (const auto& v : modify2::fit_vertices(poly(f.points).vertices, f.closed, {})) {
            EXPECT_LT(std::abs(v.bulge), 1e3);
            EXPECT_LT(v.p.len(), 100);
        }
    }
    Session s = session();
    const Handle back = add(s, poly({{0, 0}, {10, 0}, {0, 0}}));
    ASSERT_TRUE(pedit(s, back, {{"option", "fit"}}));
    EXPECT_EQ(lw(s, back).vertices.size(), 5u);

    // The taper of a span runs along its first arc.
    ent::LwPolyline wide = poly({{0, 0}, {1, 1}, {2, 0}});
    wide.vertices[0].start_width = 1;
    wide.vertices[0].end_width = 2;
    auto out = modify2::fit_vertices(wide.vertices, false, {});
    EXPECT_EQ(out[0].start_width, 1);
    EXPECT_EQ(out[0].end_width, 2);
    EXPECT_EQ(out[1].start_width, 2);
    EXPECT_EQ(out[1].end_width, 2);
}

TEST(PeditFit, TangentsSteerTheCurve) {
    Session s = session();
    const Handle h = add(s, poly({{0, 0}, {1, 1}, {2, 0}}));
    // A tangent at the first vertex replaces the mirrored one: leaving along +x, the first arc
    // bulges the other way round.
    ASSERT_TRUE(pedit(s, h, {{"option", "fit"}, {"tangents", {{{"index", 0}, {"angle", 0}}}}}));
    EXPECT_GT(lw(s, h).vertices[0].bulge, 0);

    struct Case {
        Json tangents;
        const char* error;
    } cases[] = {
        {Json::object(), "`tangents` must be an array of {index, angle | direction}"},
        {"x", "`tangents` must be an array of {index, angle | direction}"},
        {{{{"index", 1.5}, {"angle", 0}}}, "each tangent needs an `index`"},
        {{{{"index", -1}, {"angle", 0}}}, "each tangent needs an `index`"},
        {{{{"index", 0}}}, "each tangent needs an `angle` (degrees) or a `direction`"},
        {{{{"index", 0}, {"direction", {0, 0}}, {"angle", 30}}}, "a tangent direction can't be zero"},
        {{{{"index", 9}, {"angle", 0}}}, "tangent vertex index out of range"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fails(s, h, {{"option", "fit"}, {"tangents", c.tangents}}),
                  std::string("invalid parameters for `pedit`: ") + c.error)
            << c.tangents.dump();
    }
    auto list = modify2::pedit_vertex::tangent_param({{"tangents", {{{"index", 1}, {"direction", "x"}, {"angle", 90}}}}}, 2);
    ASSERT_TRUE(list && (*list)[1]);
    EXPECT_NEAR((*list)[1]->y, 1, 1e-12);  // an unreadable direction falls back to the angle
}

// A span of no length gives straight pieces of bulge +0, as the file read back gives them, not
// the -0 of a turned-round zero.
TEST(PeditFit, ZeroSpansAreStraightWithAPositiveZeroBulge) {
    Session s = session();
    const Handle h = add(s, poly({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true));
    ASSERT_TRUE(pedit(s, h, {{"option", "fit"}}));
    const auto v = lw(s, h).vertices;
    ASSERT_EQ(v.size(), 8u);
    for (std::size_t i = 6; i < 8; ++i) {
        EXPECT_EQ(v[i].bulge, 0.0) << i;
        EXPECT_FALSE(std::signbit(v[i].bulge)) << i;
    }
}

TEST(PeditFit, TooFewVerticesAndDecurve) {
    Session s = session();
    // A lone arc segment keeps its arc.
    ent::LwPolyline arc = poly({{0, 0}, {2, 0}});
    arc.vertices[0].bulge = 1;
    const Handle a = add(s, arc);
    ASSERT_TRUE(pedit(s, a, {{"option", "fit"}}));
    EXPECT_EQ(lw(s, a), arc);

    const Handle h = add(s, poly({{0, 0}, {1, 1}, {2, 0}}));
    ASSERT_TRUE(pedit(s, h, {{"option", "f"}}));
    ASSERT_TRUE(pedit(s, h, {{"option", "d"}}));
    EXPECT_EQ(lw(s, h).vertices.size(), 5u);
    for (const auto& v : lw(s, h).vertices) EXPECT_EQ(v.bulge, 0);
}

TEST(PeditFit, SplineSamples) {
    const auto square = poly({{0, 0}, {3, 0}, {3, 3}, {0, 3}}).vertices;
    auto open = modify2::spline_vertices(square, false, 8);
    ASSERT_EQ(open.size(), 25u);
    EXPECT_EQ(open.front().p, (Vec2{0, 0}));
    EXPECT_EQ(open.back().p, (Vec2{0, 3}));
    EXPECT_EQ(modify2::spline_vertices(square, true, 8).size(), 32u);

    std::vector<brivok_geom::PolyVertex> many(10000);
    for (std::size_t i = 0; i < many.size(); ++i) many[i].p = {double(i), double(i % 2)};
    EXPECT_EQ(modify2::spline_vertices(many, false, 8).size(), 19999u);

    struct Case {
        std::int64_t segs;
        std::size_t vertices;
    } cases[] = {{0, 4}, {1, 4}, {100, 193}};
    for (const Case& c : cases) {
        Session s = session();
        (*s.doc_mut())->header.set_i64("SPLINESEGS", c.segs);
        ent::LwPolyline p = poly({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
        p.vertices[1].start_width = 2;
        const Handle h = add(s, p);
        ASSERT_TRUE(pedit(s, h, {{"option", "spline"}}));
        EXPECT_EQ(lw(s, h).vertices.size(), c.vertices) << c.segs;
        for (const auto& v : lw(s, h).vertices) EXPECT_EQ(v.start_width, 0);
    }
}

TEST(PeditJoin, GrowsAtBothEndsAndErasesWhatItTook) {
    Session s = session();
    const Handle target = add(s, poly({{0, 0}, {10, 0}}));
    // The arc is listed first but only meets once the line is attached.
    const Handle arc = add(s, ent::Arc{{10, 7, 0}, 2, -std::numbers::pi / 2, 0});
    const Handle line = add(s, ent::Line{{10, 5, 0}, {10, 0, 0}});  // attached reversed
    const Handle before = add(s, ent::Line{{-3, 0, 0}, {0, 0, 0}});
    const Handle closed = add(s, poly({{0, 0}, {-1, -1}, {1, -1}}, true));
    // A list with an element that is no handle is refused whole, and nothing is joined.
    EXPECT_EQ(fails(s, target, {{"option", "join"}, {"handles2", {arc.hex(), line.hex(), 7.5}}}),
              "`handles2`: 7.5 is not an object handle (a hex string such as \"1A2\")");
    EXPECT_EQ(lw(s, target).vertices.size(), 2u);
    auto r = pedit(s, target, {{"option", "join"}, {"handles2", {arc.hex(), line.hex(), before.hex(), closed.hex(),
                                                                 target.hex(), "FFFFF"}}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Json{{"handle", target.hex()}, {"joined", 3}}));
    const auto got = lw(s, target);
    ASSERT_EQ(got.vertices.size(), 5u);
    EXPECT_EQ(got.vertices[0].p, (Vec2{-3, 0}));
    EXPECT_NEAR(got.vertices[4].p.x, 12, 1e-12);
    EXPECT_NEAR(got.vertices[3].bulge, std::tan(std::numbers::pi / 8), 1e-12);
    const auto& d = **s.doc();
    EXPECT_EQ(d.entity(arc), nullptr);
    EXPECT_EQ(d.entity(line), nullptr);
    EXPECT_NE(d.entity(closed), nullptr);
}

// Several targets joined with one another, as the whole set picked and listed again to join: a
// target an earlier one took in is part of it and passed over, not refused as missing; a target
// given that names no object is still refused.
TEST(PeditJoin, TargetsTakenInByAnEarlierOneArePassedOver) {
    Session s = session();
    const Handle a = add(s, poly({{0, 0}, {10, 0}}));
    const Handle b = add(s, poly({{10, 0}, {10, 10}}));
    const Handle c = add(s, ent::Line{{10, 10, 0}, {0, 10, 0}});
    const Handle d = add(s, ent::Line{{50, 0, 0}, {60, 0, 0}});
    const Handle e = add(s, ent::Line{{60, 0, 0}, {60, 5, 0}});
    const Json all = {a.hex(), b.hex(), c.hex(), d.hex(), e.hex()};
    auto r = s.execute("pedit", {{"handles", all}, {"option", "join"}, {"handles2", all}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"results", {{{"handle", a.hex()}, {"joined", 2}}, {{"handle", d.hex()}, {"joined", 1}}}}}));
    EXPECT_EQ(lw(s, a).vertices.size(), 4u);
    EXPECT_EQ(lw(s, d).vertices.size(), 3u);
    EXPECT_EQ((*s.doc())->entity(b), nullptr);

    r = s.execute("pedit", {{"handles", {a.hex(), "FFFFF"}}, {"option", "join"}, {"handles2", all}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no such object");
}

// The widths of the polyline and of a polyline joined the other way round stay on their pieces;
// what lies at another height than the polyline stays where it is.
TEST(PeditJoin, KeepsWidthsAndHeights) {
    Session s = session();
    ent::LwPolyline p = poly({{0, 0}, {10, 0}, {10, 10}});
    p.vertices[0].start_width = 1;
    p.vertices[0].end_width = 2;
    p.elevation = 3;
    const Handle target = add(s, p);
    ent::LwPolyline q = poly({{0, 0}, {-10, 0}});
    q.vertices[0].start_width = 5;
    q.vertices[0].end_width = 6;
    q.elevation = 3;
    const Handle before = add(s, q);
    const Handle low = add(s, ent::Line{{10, 10, 0}, {20, 10, 0}});
    auto r = pedit(s, target, {{"option", "join"}, {"handles2", {before.hex(), low.hex()}}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("joined"), 1);
    const auto got = lw(s, target);
    ASSERT_EQ(got.vertices.size(), 4u);
    EXPECT_EQ(got.vertices[0].start_width, 6);
    EXPECT_EQ(got.vertices[0].end_width, 5);
    EXPECT_EQ(got.vertices[1].start_width, 1);
    EXPECT_EQ(got.vertices[1].end_width, 2);
    EXPECT_EQ(got.elevation, 3);
    EXPECT_NE((*s.doc())->entity(low), nullptr);
}

// A polyline drawn at a constant width keeps it on its pieces when it is joined onto a thin one,
// whichever way round it lies.
TEST(PeditJoin, KeepsTheConstantWidthOfWhatItTakes) {
    Session s = session();
    const Handle target = add(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    ent::LwPolyline after = poly({{10, 0}, {20, 0}, {20, 10}});
    after.const_width = 2;
    ent::LwPolyline before = poly({{-10, 0}, {0, 0}});
    before.const_width = 3;
    const Handle a = add(s, after);
    const Handle b = add(s, before);
    auto r = pedit(s, target, {{"option", "join"}, {"handles2", {a.hex(), b.hex()}}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("joined"), 2);
    const auto got = lw(s, target);
    EXPECT_EQ(got.const_width, 0);
    ASSERT_EQ(got.vertices.size(), 5u);
    const double start[] = {3, 0, 2, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got.vertices[i].start_width, start[i]) << i;
        EXPECT_EQ(got.vertices[i].end_width, start[i]) << i;
    }
}

// The constant width of a wide target is drawn over every vertex's own, so it must not cover a
// polyline taken in at other widths: that one keeps them, the target's and a line's pieces take
// the constant width as their own; polylines drawn alike keep one constant width.
TEST(PeditJoin, AWideTargetDoesNotCoverWhatItTakes) {
    Session s = session();
    ent::LwPolyline wide = poly({{0, 0}, {10, 0}});
    wide.const_width = 2;
    ent::LwPolyline thinner = poly({{10, 0}, {10, 10}, {20, 10}});
    thinner.const_width = 1;
    ent::LwPolyline tapered = poly({{-10, 0}, {0, 0}});
    tapered.vertices[0].start_width = 0;
    tapered.vertices[0].end_width = 4;
    const Handle target = add(s, wide);
    const Handle a = add(s, thinner);
    const Handle b = add(s, tapered);
    const Handle l = add(s, ent::Line{{20, 10, 0}, {20, 20, 0}});
    ASSERT_TRUE(pedit(s, target, {{"option", "join"}, {"handles2", {a.hex(), b.hex(), l.hex()}}}));
    const auto got = lw(s, target);
    EXPECT_EQ(got.const_width, 0);
    ASSERT_EQ(got.vertices.size(), 6u);
    const std::pair<double, double> want[] = {{0, 4}, {2, 2}, {1, 1}, {1, 1}, {2, 2}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got.vertices[i].start_width, want[i].first) << i;
        EXPECT_EQ(got.vertices[i].end_width, want[i].second) << i;
    }

    ent::LwPolyline alike = poly({{0, 50}, {10, 50}});
    alike.const_width = 2;
    const Handle t2 = add(s, alike);
    alike.vertices = {{{10, 50}}, {{20, 50}}};
    const Handle c = add(s, alike);
    ASSERT_TRUE(pedit(s, t2, {{"option", "join"}, {"handles2", {c.hex()}}}));
    EXPECT_EQ(lw(s, t2).const_width, 2);
}

TEST(PeditJoin, ClosingFuzzLocksAndNothing) {
    Session s = session();
    const Handle a = add(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    const Handle b = add(s, ent::Line{{10, 0, 0}, {5, 5, 0}});
    const Handle c = add(s, ent::Line{{5, 5, 0}, {0, 0, 0}});
    ASSERT_TRUE(pedit(s, a, {{"option", "j"}, {"handles2", {b.hex(), c.hex()}}}));
    EXPECT_TRUE(lw(s, a).closed);
    EXPECT_EQ(lw(s, a).vertices.size(), 3u);
    EXPECT_EQ(fails(s, a, {{"option", "j"}, {"handles2", Json::array()}}), "Cannot join to a closed polyline.");

    const Handle p = add(s, poly({{0, 10}, {10, 10}}));
    const Handle gap = add(s, ent::Line{{10.5, 10, 0}, {20, 10, 0}});
    EXPECT_EQ(pedit(s, p, {{"option", "j"}, {"join", {gap.hex()}}})->at("joined"), 0);
    EXPECT_EQ(pedit(s, p, {{"option", "j"}, {"join", {gap.hex()}}, {"fuzz", 1}})->at("joined"), 1);
    EXPECT_EQ(lw(s, p).vertices[1].p, (Vec2{10.5, 10}));  // the earlier segment stretched

    // A locked candidate is neither absorbed nor erased.
    lock(s, "Held");
    const Handle q = add(s, poly({{0, 20}, {10, 20}}));
    const Handle held = add(s, ent::Line{{10, 20, 0}, {20, 20, 0}}, "Held");
    EXPECT_EQ(pedit(s, q, {{"option", "j"}, {"handles2", {held.hex()}}})->at("joined"), 0);
    EXPECT_NE((*s.doc())->entity(held), nullptr);

    // With nothing to join a line is still converted.
    const Handle lone = add(s, ent::Line{{0, 30, 0}, {1, 30, 0}});
    EXPECT_EQ(*pedit(s, lone, {{"option", "j"}}), (Json{{"handle", lone.hex()}, {"joined", 0}}));
    EXPECT_EQ(entity(s, lone).kind.type(), Type::LwPolyline);
}

// The points and bulges the joined objects hold stay exact, at ordinary and survey coordinates:
// the target's arc, a line after it and a polyline turned round before it.
TEST(PeditJoin, HeldPointsAndBulgesStayExact) {
    for (const Vec2 o : {Vec2{0, 0}, Vec2{4.5e6, 5.6e6}}) {
        Session s = session();
        ent::LwPolyline bent;
        bent.vertices = {{o, 0, 0, 0}, {o + Vec2{10, 0}, 0.5, 0, 0}, {o + Vec2{10, 10}, 0, 0, 0}};
        const Handle target = add(s, bent);
        const Handle after = add(s, ent::Line{{o.x + 10, o.y + 10, 0}, {o.x, o.y + 10, 0}});
        ent::LwPolyline turned;
        turned.vertices = {{o, 0.3, 0, 0}, {o + Vec2{-10, 5}, 0, 0, 0}};
        const Handle before = add(s, turned);
        ASSERT_TRUE(pedit(s, target, {{"option", "join"}, {"handles2", {after.hex(), before.hex()}}}));
        std::vector<Vec2> points;
        std::vector<double> bulges;
        for (const auto& v : lw(s, target).vertices) {
            points.push_back(v.p);
            bulges.push_back(v.bulge);
        }
        EXPECT_EQ(points, (std::vector<Vec2>{o + Vec2{-10, 5}, o, o + Vec2{10, 0}, o + Vec2{10, 10}, o + Vec2{0, 10}}));
        EXPECT_EQ(bulges, (std::vector<double>{-0.3, 0, 0.5, 0, 0}));
    }
    // An arc met where the line before it ends takes the line's end, which its own start comes
    // back a rounding off; across a gap the fuzz closes it keeps its own start, and the line is
    // stretched to it.
    for (const Vec2 o : {Vec2{0, 0}, Vec2{4.5e6, 5.6e6}}) {
        for (const double gap : {0.0, 0.002}) {
            SCOPED_TRACE(testing::Message() << o.x << " gap " << gap);
            Session s = session();
            const Handle p = add(s, poly({o, o + Vec2{10, 0}}));
            const Handle arc = add(s, ent::Arc{{o.x + 10 + gap, o.y + 5, 0}, 5, -std::numbers::pi / 2, 0});
            EXPECT_EQ(pedit(s, p, {{"option", "j"}, {"join", {arc.hex()}}, {"fuzz", 0.01}})->at("joined"), 1);
            const auto v = lw(s, p).vertices;
            ASSERT_EQ(v.size(), 3u);
            if (gap == 0.0) {
                EXPECT_EQ(v[1].p, o + Vec2(10, 0));
            } else {
                EXPECT_NEAR(v[1].p.x, o.x + 10 + gap, 1e-9);
            }
            EXPECT_NEAR(v[2].p.x, o.x + 15 + gap, 1e-9);
        }
    }
}

TEST(PeditVertex, ParametersMoveInsertWidth) {
    Session s = session();
    ent::LwPolyline p = poly({{0, 0}, {10, 0}});
    p.vertices[0].bulge = 0.5;
    const Handle h = add(s, p);
    struct Case {
        Json params;
        const char* error;
    } cases[] = {
        {{{"index", 1.0}}, "`index` is required"},
        {{{"index", -1}}, "`index` is required"},
        {{{"index", 2}}, "vertex index out of range"},
        {{{"index", 0}}, "`to` ([x, y]) is required"},
        {{{"index", 0}, {"action", "jump"}}, "action must be move, insert, straighten, break, width or regen"},
    };
    for (Case c : cases) {
        c.params["option"] = "vertex";
        EXPECT_EQ(fails(s, h, c.params), std::string("invalid parameters for `pedit`: ") + c.error) << c.params.dump();
    }
    ASSERT_TRUE(pedit(s, h, {{"option", "e"}, {"index", 0}, {"action", "insert"}, {"to", {5, 5}}}));
    EXPECT_EQ(lw(s, h), poly({{0, 0}, {5, 5}, {10, 0}}));
    ASSERT_TRUE(pedit(s, h, {{"option", "e"}, {"index", 2}, {"action", "insert"}, {"to", {12, 0}}}));
    ASSERT_TRUE(pedit(s, h, {{"option", "e"}, {"index", 1}, {"to", "5,6"}}));
    EXPECT_EQ(lw(s, h), poly({{0, 0}, {5, 6}, {10, 0}, {12, 0}}));

    ASSERT_TRUE(pedit(s, h, {{"option", "e"}, {"index", 1}, {"action", "width"}, {"startWidth", 2}}));
    EXPECT_EQ(lw(s, h).vertices[1].end_width, 2);
    ASSERT_TRUE(pedit(s, h, {{"option", "e"}, {"index", 1}, {"action", "width"}, {"startWidth", -1}, {"endWidth", 3}}));
    EXPECT_EQ(lw(s, h).vertices[1].start_width, 0);
    EXPECT_EQ(lw(s, h).vertices[1].end_width, 3);

    // Over a constant width, which would hide them, the new widths show and the other segments
    // keep the constant width as their own.
    ent::LwPolyline wide = poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    wide.const_width = 2;
    const Handle w = add(s, wide);
    ASSERT_TRUE(pedit(s, w, {{"option", "e"}, {"index", 1}, {"action", "width"}, {"startWidth", 1}, {"endWidth", 3}}));
    const auto got = lw(s, w);
    EXPECT_EQ(got.const_width, 0);
    const double starts[] = {2, 1, 2, 0};
    const double ends[] = {2, 3, 2, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got.vertices[i].start_width, starts[i]) << i;
        EXPECT_EQ(got.vertices[i].end_width, ends[i]) << i;
    }

    std::vector<Vec2> full(modify2::kMaxPolylineVertices);
    for (std::size_t i = 0; i < full.size(); ++i) full[i] = {double(i), 0};
    const Handle big = add(s, poly(full));
    EXPECT_EQ(fails(s, big, {{"option", "e"}, {"index", 0}, {"action", "insert"}, {"to", {0, 1}}}),
              "invalid parameters for `pedit`: too many vertices");
}

// The piece a break adds stands where the polyline stands: next to it in the draw order (not
// over what covered it) and beside it in its groups; undone, all is as it was.
TEST(PeditVertex, ABrokenOffPieceStaysInPlaceAndInTheGroups) {
    Session s = session();
    const Handle p = add(s, poly({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    const Handle above = add(s, ent::Line{{0, 0, 0}, {4, 0, 0}});
    ASSERT_TRUE(s.execute("group", Json{{"name", "G"}, {"handles", {above.hex(), p.hex()}}}));
    const auto before = *s.doc();
    auto r = pedit(s, p, {{"option", "vertex"}, {"action", "break"}, {"index", 1}, {"index2", 3}});
    ASSERT_TRUE(r) << r.error().text();
    const Handle piece = *Handle::parse_hex(r->at("handles")[1].get<std::string>());
    EXPECT_EQ((*s.doc())->model.handles(), (std::vector<Handle>{p, piece, above}));
    ASSERT_EQ((*s.doc())->groups.size(), 1u);
    EXPECT_EQ((*s.doc())->groups[0].members, (std::vector<Handle>{above, p, piece}));
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(*s.doc(), before);
}

TEST(PeditVertex, StraightenAndBreak) {
    Session s = session();
    std::vector<Vec2> six = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}};
    for (auto [a, b] : {std::pair{1, 4}, std::pair{4, 1}}) {
        ent::LwPolyline p = poly(six);
        for (auto& v : p.vertices) v.bulge = 0.3;
        ASSERT_TRUE(modify2::pedit_vertex::straighten(p, a, b));
        ASSERT_EQ(p.vertices.size(), 4u);
        EXPECT_EQ(p.vertices[1].p, (Vec2{1, 0}));
        EXPECT_EQ(p.vertices[1].bulge, 0);
        EXPECT_EQ(p.vertices[2].p, (Vec2{4, 1}));
    }

    const Handle open = add(s, poly({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), "Walls");
    auto r = pedit(s, open, {{"option", "vertex"}, {"action", "break"}, {"index", 1}, {"index2", 3}});
    ASSERT_TRUE(r);
    const auto pieces = answer_handles(*r);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], open);
    EXPECT_EQ(lw(s, open), poly({{0, 0}, {1, 0}}));
    EXPECT_EQ(lw(s, pieces[1]), poly({{3, 0}, {4, 0}}));
    EXPECT_EQ(entity(s, pieces[1]).common.layer, "Walls");

    const Handle five = add(s, poly({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    const Json brk = {{"option", "vertex"}, {"action", "break"}};
    auto with = [&](int i, int j) {
        Json p = brk;
        p["index"] = i;
        p["index2"] = j;
        return p;
    };
    EXPECT_EQ(fails(s, five, with(0, 0)), "Cannot break a polyline at its end vertex.");
    EXPECT_EQ(fails(s, five, with(0, 4)), "Breaking there would remove the whole polyline.");
    const auto count = (*s.doc())->model.len();
    ASSERT_TRUE(pedit(s, five, with(0, 1)));
    EXPECT_EQ(lw(s, five).vertices.size(), 4u);
    EXPECT_EQ((*s.doc())->model.len(), count);

    const Handle ring = add(s, poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true));
    ASSERT_TRUE(pedit(s, ring, with(2, 2)));
    EXPECT_EQ(lw(s, ring), poly({{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}}));

    lock(s, "Held");
    const Handle held = add(s, poly({{0, 0}, {1, 0}, {2, 0}}), "Held");
    EXPECT_EQ(fails(s, held, with(1, 1)), "The object is on a locked layer.");
}
