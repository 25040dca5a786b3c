// TRIM and EXTEND from JSON: the geometry of each kind, the edges, the gestures, refusals; and
// where the pieces of an object stand.
#include <cmath>

#include "doc/tables/layer.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_doc::Space;
using brivok_geom::kPi;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

namespace {

std::expected<Json, std::string> trim(Session& s, Handle h, Vec2 pick, Json extra = Json::object()) {
    extra["handle"] = h.hex();
    extra["pick"] = pt(pick);
    return try_run(s, "trim", extra);
}

std::expected<Json, std::string> extend(Session& s, Handle h, Vec2 pick, Json extra = Json::object()) {
    extra["handle"] = h.hex();
    extra["pick"] = pt(pick);
    return try_run(s, "extend", extra);
}

void expect_line(const Session& s, Handle h, Vec2 a, Vec2 b) {
    const auto [p, q] = ends(s, h);
    EXPECT_LT(p.dist(a), 1e-9) << p.x << "," << p.y;
    EXPECT_LT(q.dist(b), 1e-9) << q.x << "," << q.y;
}

ent::Arc arc_of(const Session& s, Handle h) {
    const ent::Entity e = entity(s, h);
    const auto* a = e.kind.get_if<Type::Arc>();
    EXPECT_NE(a, nullptr);
    return a ? *a : ent::Arc{};
}

double deg(double d) { return d * kPi / 180; }

}  // namespace

TEST(Trim, Lines) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {10, 0});
    add_line(s, {5, -5}, {5, 5});
    auto r = trim(s, l, {2, 0});
    ASSERT_TRUE(r) << r.error();
    const auto made = answer_handles(*r);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0], l);
    EXPECT_FALSE((*s.doc())->entity(l));
    expect_line(s, made[0], {5, 0}, {10, 0});

    // Between two cuts: both sides stay, the start side first; a cut at the pick bounds nothing.
    const Handle m = add_line(s, {0, 2}, {10, 2});
    add_line(s, {3, 0}, {3, 5});
    add_line(s, {7, 0}, {7, 5});
    r = trim(s, m, {4, 2});
    ASSERT_TRUE(r) << r.error();
    const auto two = answer_handles(*r);
    ASSERT_EQ(two.size(), 2u);
    expect_line(s, two[0], {0, 2}, {3, 2});
    expect_line(s, two[1], {5, 2}, {10, 2});
}

TEST(Trim, NoCutStandardRefusesQuickErases) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {10, 0});
    add_line(s, {10, -1}, {10, 1});  // touches the end only
    const auto before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    EXPECT_EQ(trim(s, l, {2, 0}, {{"mode", "standard"}}).error(), "Object does not intersect a cutting edge.");
    EXPECT_EQ(trim(s, l, {2, 0}).error(), "Object does not intersect a cutting edge.");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
    auto r = trim(s, l, {2, 0}, {{"mode", " Quick "}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->dump(), R"({"handles":[]})");
    EXPECT_FALSE((*s.doc())->entity(l));
}

TEST(Trim, ArcsAndCircles) {
    Session s = session();
    const Handle a = add(s, ent::Arc{{0, 0, 0}, 5, 0, kPi});
    add_line(s, {0, -10}, {0, 10});
    auto r = trim(s, a, {4, 3});
    ASSERT_TRUE(r) << r.error();
    auto made = answer_handles(*r);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(arc_of(s, made[0]).start, deg(90), 1e-9);
    EXPECT_NEAR(arc_of(s, made[0]).end, deg(180), 1e-9);

    // The circle loses the span under the pick: here the upper half between the crossings at 0
    // and 180 degrees, leaving the arc from 180 to 0.
    Session t = session();
    const Handle c = add(t, ent::Circle{{0, 0, 0}, 5});
    add_line(t, {-10, 0}, {10, 0});
    r = trim(t, c, {0, 5});
    ASSERT_TRUE(r) << r.error();
    made = answer_handles(*r);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(arc_of(t, made[0]).start, deg(180), 1e-9);
    EXPECT_NEAR(arc_of(t, made[0]).end, 0, 1e-9);

    // Touched once, the circle is refused, and stays also in quick mode.
    Session u = session();
    const Handle once = add(u, ent::Circle{{0, 0, 0}, 5});
    add_line(u, {-10, 5}, {10, 5});
    for (const char* mode : {"standard", "quick"}) {
        EXPECT_EQ(trim(u, once, {0, -5}, {{"mode", mode}}).error(),
                  "Circle must intersect cutting edges at two or more points.");
    }
    EXPECT_TRUE((*u.doc())->entity(once));
}

TEST(Trim, Polylines) {
    Session s = session();
    ent::LwPolyline open;
    open.vertices = {{{0, 0}, 0, 1, 1}, {{10, 0}}, {{10, 10}}};
    open.const_width = 0.25;
    const Handle p = add(s, open);
    add_line(s, {4, -1}, {4, 1});
    add_line(s, {9, 5}, {11, 5});
    auto r = trim(s, p, {8, 0});
    ASSERT_TRUE(r) << r.error();
    auto made = answer_handles(*r);
    ASSERT_EQ(made.size(), 2u);
    auto v = vertices(s, made[0]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_LT(v[1].p.dist({4, 0}), 1e-9);
    // The pieces keep the widths, running evenly along a piece cut inside.
    EXPECT_EQ(v[0].start_width, 1.0);
    EXPECT_DOUBLE_EQ(v[0].end_width, 1.0);
    EXPECT_EQ(entity(s, made[0]).kind.get_if<Type::LwPolyline>()->const_width, 0.25);
    v = vertices(s, made[1]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_LT(v[0].p.dist({10, 5}), 1e-9);

    // A closed square crossed twice by a vertical line: the side away from the pick stays, one
    // open polyline through the closing vertex (0, 0).
    Session t = session();
    ent::LwPolyline square;
    square.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}};
    square.closed = true;
    const Handle sq = add(t, square);
    add_line(t, {5, -1}, {5, 11});
    r = trim(t, sq, {10, 5});
    ASSERT_TRUE(r) << r.error();
    made = answer_handles(*r);
    ASSERT_EQ(made.size(), 1u);
    v = vertices(t, made[0]);
    const std::vector<Vec2> want = {{5, 10}, {0, 10}, {0, 0}, {5, 0}};
    ASSERT_EQ(v.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_LT(v[i].p.dist(want[i]), 1e-9) << i;
    EXPECT_FALSE(entity(t, made[0]).kind.get_if<Type::LwPolyline>()->closed);  // copied before the read

    // Cut once, the loop is refused and stays, also in quick mode.
    Session u = session();
    const Handle loop = add(u, square);
    add_line(u, {5, -1}, {5, 1});
    for (const char* mode : {"standard", "quick"}) {
        EXPECT_EQ(trim(u, loop, {10, 5}, {{"mode", mode}}).error(),
                  "Polyline must intersect cutting edges at two or more points.");
    }
    EXPECT_TRUE((*u.doc())->entity(loop));
}

// A loop has no ends: a diagonal through two opposite corners cuts the square in two, whichever
// corner its vertices start at (and one through a single corner only once).
TEST(Trim, ALoopIsCutAtItsFirstVertex) {
    const std::vector<Vec2> corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (std::size_t first = 0; first < corners.size(); ++first) {
        Session s = session();
        ent::LwPolyline square;
        for (std::size_t i = 0; i < corners.size(); ++i) square.vertices.push_back({corners[(first + i) % 4]});
        square.closed = true;
        const Handle sq = add(s, square);
        add_line(s, {-1, -1}, {11, 11});
        auto r = trim(s, sq, {10, 5});
        ASSERT_TRUE(r) << first << ": " << r.error();
        const auto made = answer_handles(*r);
        ASSERT_EQ(made.size(), 1u);
        const auto v = vertices(s, made[0]);
        const std::vector<Vec2> want = {{10, 10}, {0, 10}, {0, 0}};
        ASSERT_EQ(v.size(), want.size()) << first;
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_LT(v[i].p.dist(want[i]), 1e-9) << first << " " << i;

        Session t = session();
        const Handle once = add(t, square);
        add_line(t, {-1, 1}, {1, -1});
        EXPECT_EQ(trim(t, once, {10, 5}).error(), "Polyline must intersect cutting edges at two or more points.");
    }
}

// A loop cut twice keeps its own vertices and the bulges of the arcs it keeps whole, exactly.
TEST(Trim, ALoopKeepsItsOwnVerticesAndBulges) {
    const Vec2 o{4500000.1, 5600000.3};
    Session s = session();
    ent::LwPolyline loop;
    loop.vertices = {{o, 0.5}, {o + Vec2{10.6, 0}, 0.25}, {o + Vec2{10.6, 10.2}, 0}, {o + Vec2{0, 10.2}, 0}};
    loop.closed = true;
    const Handle h = add(s, loop);
    add_line(s, o + Vec2{-1, 5}, o + Vec2{1, 5});  // cuts the closing side
    add_line(s, o + Vec2{4, 9}, o + Vec2{4, 11});  // cuts the top
    auto r = trim(s, h, o + Vec2{0, 9});
    ASSERT_TRUE(r) << r.error();
    const auto made = answer_handles(*r);
    ASSERT_EQ(made.size(), 1u);
    const auto v = vertices(s, made[0]);
    ASSERT_EQ(v.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i + 1].p, loop.vertices[i].p) << i;
        EXPECT_EQ(v[i + 1].bulge, loop.vertices[i].bulge) << i;
    }
}

// A circle and a round polyline on the same circle cut each other nowhere: only the line at x = 3
// bounds the span under the pick, whichever of the two is trimmed.
TEST(Trim, TheSameCircleIsNoCuttingEdge) {
    ent::LwPolyline round;
    round.vertices = {{{-5, 0}, 1.0}, {{5, 0}, 1.0}};
    round.closed = true;
    const double cut = std::atan2(4.0, 3.0);
    for (const bool trim_circle : {true, false}) {
        SCOPED_TRACE(trim_circle ? "circle" : "polyline");
        Session s = session();
        const Handle c = add(s, ent::Circle{{0, 0, 0}, 5});
        const Handle p = add(s, round);
        add_line(s, {3, -10}, {3, 10});
        auto r = trim(s, trim_circle ? c : p, {4.9, -1});
        ASSERT_TRUE(r) << r.error();
        const auto made = answer_handles(*r);
        ASSERT_EQ(made.size(), 1u);
        if (trim_circle) {
            EXPECT_NEAR(arc_of(s, made[0]).start, cut, 1e-9);
            EXPECT_NEAR(arc_of(s, made[0]).end, 2 * kPi - cut, 1e-9);
        } else {
            const auto v = vertices(s, made[0]);
            const std::vector<Vec2> want = {{3, 4}, {-5, 0}, {3, -4}};
            ASSERT_EQ(v.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) EXPECT_LT(v[i].p.dist(want[i]), 1e-9) << i;
            EXPECT_NEAR(v[0].bulge, std::tan((kPi - cut) / 4), 1e-9);
            EXPECT_NEAR(v[1].bulge, std::tan((kPi - cut) / 4), 1e-9);
        }
    }
}

namespace {

// The two ends of an ellipse or spline (the same point twice for a whole ellipse).
std::pair<Vec2, Vec2> curve_tips(const ent::EntityKind& k) {
    if (const auto* el = k.get_if<Type::Ellipse>()) {
        const auto curve = cmd::modify2::curve_edits::plane_ellipse(*el);
        return {curve.point_at(el->start), curve.point_at(el->end)};
    }
    return cmd::modify2::curve_edits::ends(*k.get_if<Type::Spline>());
}

}  // namespace

// An ellipse or spline drawn on top of the one trimmed meets it nowhere, as the same circle
// does: only the line across them cuts.
TEST(Trim, TheSameEllipseOrSplineIsNoCuttingEdge) {
    const brivok_geom::Spline wave =
        brivok_geom::Spline::from_control({{-9, -2}, {-4, 6}, {0, -4}, {4, 6}, {9, -2}}, 3);
    const ent::Ellipse whole{{0, 0, 0}, {8, 3, 0}, 0.4, 0, 2 * kPi};
    const ent::Ellipse part{{0, 0, 0}, {8, 3, 0}, 0.4, 0.2, 3.5};
    const struct {
        const char* name;
        ent::EntityKind object;
        ent::EntityKind twin;
        Vec2 pick;
        bool one_end_kept;  // an arc or spline keeps one of its ends; a whole ellipse has none
    } cases[] = {
        {"ellipse", whole, whole, {7.5, 2.5}, false},
        {"elliptical arc on a whole one", part, whole, {7.5, 3.5}, true},
        {"ellipse under an arc of it", whole, ent::Ellipse{{0, 0, 0}, {8, 3, 0}, 0.4, 0.5, 2.0}, {7.5, 2.5}, false},
        {"spline", ent::EntityKind::of<Type::Spline>(wave), ent::EntityKind::of<Type::Spline>(wave), wave.eval(0.8),
         true},
    };
    const Vec2 a{-1.3, -10};
    const Vec2 u = (Vec2{1.7, 10} - a).normalized();
    auto off_line = [&](Vec2 p) { return std::fabs(u.cross(p - a)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle h = add(s, c.object);
        add(s, c.twin);
        add_line(s, a, a + 20.0 * u);
        auto r = trim(s, h, c.pick);
        ASSERT_TRUE(r) << r.error();
        const auto made = answer_handles(*r);
        ASSERT_EQ(made.size(), 1u);
        const auto [p, q] = curve_tips(entity(s, made[0]).kind);
        if (c.one_end_kept) {
            // From the object's end beyond the line to the one crossing.
            const auto [s0, s1] = curve_tips(c.object);
            EXPECT_LT(std::min(p.dist(s0), p.dist(s1)), 1e-9);
            EXPECT_LT(off_line(q), 1e-9);
        } else {
            // The arc between the line's two crossings.
            EXPECT_LT(off_line(p), 1e-9);
            EXPECT_LT(off_line(q), 1e-9);
        }
    }
}

TEST(Trim, EllipsesGoToTheCurveEdits) {
    Session s = session();
    const Handle e = add(s, ent::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, 2 * kPi});
    auto r = trim(s, e, {0, -2}, {{"mode", "quick"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(answer_handles(*r).empty());
    EXPECT_FALSE((*s.doc())->entity(e));
}

// A hatch loop that follows the object is the object's outline again and cuts it nowhere; the
// hatch's other loops cut as any edge does.
TEST(Trim, AHatchLoopOfTheObjectIsNoCuttingEdge) {
    Session s = session();
    const Handle square = add(s, polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true));
    ent::Hatch h;
    h.associative = true;
    h.loops.push_back({vertices(s, square), true, {square}});
    h.loops.push_back({{{{20, 0}}, {{30, 0}}, {{30, 10}}, {{20, 10}}}, false, {}});
    add(s, h);
    add_line(s, {5, -5}, {5, 15});
    auto r = trim(s, square, {0, 5});
    ASSERT_TRUE(r) << r.error();
    const auto made = answer_handles(*r);
    ASSERT_EQ(made.size(), 1u);
    const auto v = vertices(s, made[0]);
    const std::vector<Vec2> want = {{5, 0}, {10, 0}, {10, 10}, {5, 10}};
    ASSERT_EQ(v.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) expect_near(v[i].p, want[i]);
    // A line across the other loop is cut by it.
    const Handle l = add_line(s, {25, 5}, {35, 5});
    auto cut = trim(s, l, {33, 5});
    ASSERT_TRUE(cut) << cut.error();
    expect_line(s, answer_handles(*cut).at(0), {25, 5}, {30, 5});
}

TEST(Trim, EdgesChosenHiddenAndLengthened) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {10, 0});
    add_line(s, {3, -1}, {3, 1});
    const Handle far_edge = add_line(s, {7, -1}, {7, 1});
    // An unreadable entry is refused, not skipped: the edges are not widened to every object.
    const auto before = (*s.state())->current;
    EXPECT_EQ(trim(s, l, {1, 0}, {{"edges", Json::array({far_edge.hex(), "zz"})}}).error(),
              "`edges`: \"zz\" is not an object handle (a hex string such as \"1A2\")");
    EXPECT_EQ((*s.state())->current, before);
    // Only the listed edge cuts; the object is never its own edge.
    Json only = {{"edges", Json::array({far_edge.hex(), l.hex()})}};
    auto r = trim(s, l, {1, 0}, only);
    ASSERT_TRUE(r) << r.error();
    expect_line(s, answer_handles(*r).at(0), {7, 0}, {10, 0});

    Session t = session();
    const Handle m = add_line(t, {0, 0}, {10, 0});
    add_line(t, {3, -1}, {3, 1});
    EXPECT_EQ(trim(t, m, {1, 0}, {{"edges", Json::array()}}).error(), "Object does not intersect a cutting edge.");
    // A hidden edge cuts nothing.
    const Handle hidden = add_line(t, {5, -1}, {5, 1});
    (*t.doc_mut())->hidden_objects.insert(hidden);
    // A short edge lengthened reaches the line.
    const Handle short_edge = add_line(t, {8, 1}, {8, 2});
    r = trim(t, m, {9, 0}, {{"edgeMode", "No_Extend"}});
    ASSERT_TRUE(r) << r.error();
    expect_line(t, answer_handles(*r).at(0), {0, 0}, {3, 0});
    const Handle again = add_line(t, {0, -3}, {10, -3});
    r = trim(t, again, {9, -3}, {{"edgeMode", true}, {"edges", Json::array({short_edge.hex()})}});
    ASSERT_TRUE(r) << r.error();
    expect_line(t, answer_handles(*r).at(0), {0, -3}, {8, -3});
}

TEST(Trim, PiecesStayInTheObjectsSpaceAndLocksRefuse) {
    Session s = session();
    const Space paper = Space::paper("Layout1");
    // The edges and the pieces are the object's own space's, whichever space is current (model
    // space here): a line of another sheet neither cuts nor bounds it.
    add(s, line({5, -5}, {5, 5}), {}, paper);
    add_line(s, {7, -5}, {7, 5});
    add_line(s, {12, -5}, {12, 5});
    const Handle m = add(s, line({0, 0}, {10, 0}), {}, paper);
    auto r = trim(s, m, {2, 0});
    ASSERT_TRUE(r) << r.error();
    const Handle piece = answer_handles(*r).at(0);
    EXPECT_EQ(*(*s.doc())->space_of(piece), paper);
    expect_line(s, piece, {5, 0}, {10, 0});
    EXPECT_EQ(extend(s, piece, {9, 0}).error(), "Object does not intersect an edge.");
    // Quick mode cuts it at its own sheet's edge too, rather than erasing it as crossing nothing.
    const Handle q = add(s, line({0, 1}, {10, 1}), {}, paper);
    r = trim(s, q, {2, 1}, {{"mode", "quick"}});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(answer_handles(*r).size(), 1u);
    expect_line(s, answer_handles(*r).at(0), {5, 1}, {10, 1});

    lock(s, "Held");
    ent::Common held;
    held.layer = "held";
    const Handle locked = add(s, ent::Line{{0, 3, 0}, {10, 3, 0}}, held);
    EXPECT_EQ(trim(s, locked, {2, 3}, {{"mode", "quick"}}).error(), "The object is on a locked layer.");
    EXPECT_EQ(extend(s, locked, {9, 3}).error(), "The object is on a locked layer.");
    EXPECT_EQ(trim(s, Handle(0x7777), {0, 0}).error(), "no such object");
}

TEST(Extend, LinesArcsAndPolylines) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {10, 0});
    EXPECT_EQ(extend(s, l, {9, 0}).error(), "Object does not intersect an edge.");
    add_line(s, {15, -5}, {15, 5});
    add_line(s, {20, -5}, {20, 5});
    auto r = extend(s, l, {9, 0});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->is_null());
    expect_line(s, l, {0, 0}, {15, 0});

    // The start moves on a tie; an arc's end moves counter-clockwise to the nearest edge ahead.
    const Handle mid = add_line(s, {16, 1}, {19, 1});
    ASSERT_TRUE(extend(s, mid, {17.5, 1}));
    expect_line(s, mid, {15, 1}, {19, 1});
    Session t = session();
    const Handle a = add(t, ent::Arc{{0, 0, 0}, 5, 0, deg(45)});
    add_line(t, {-10, 0.5}, {10, 0.5});  // crosses the circle just past 0 degrees and near 174
    add_line(t, {0, 0}, {0, 10});
    ASSERT_TRUE(extend(t, a, {3, 4}));
    EXPECT_NEAR(arc_of(t, a).end, deg(90), 1e-9);
    EXPECT_NEAR(arc_of(t, a).start, 0, 1e-12);

    // A polyline's straight end moves along its piece, the end vertex alone, every bulge kept.
    Session u = session();
    ent::LwPolyline p;
    p.vertices = {{{0, 0}}, {{2, 0}, 0.5}, {{4, 0}}, {{4, 4}}};
    const Handle poly = add(u, p);
    add_line(u, {-10, 9}, {10, 9});
    add_line(u, {-10, -6}, {10, -6});
    ASSERT_TRUE(extend(u, poly, {4, 3.5}));
    EXPECT_LT(vertices(u, poly)[3].p.dist({4, 9}), 1e-9);
    add_line(u, {-3, -10}, {-3, 10});
    ASSERT_TRUE(extend(u, poly, {0.5, 0}));
    const auto first = vertices(u, poly);
    EXPECT_LT(first[0].p.dist({-3, 0}), 1e-9) << first[0].p.x << "," << first[0].p.y;
    EXPECT_EQ(first[0].bulge, 0.0);
    EXPECT_EQ(first[1].p, Vec2(2, 0));
    EXPECT_EQ(first[1].bulge, 0.5);
}

// An end vertex repeated (a piece of no length) gives no direction: the end goes on from the
// vertex before the repeat, at either end, and the piece that grows runs straight.
TEST(Extend, PolylineWithARepeatedEndVertex) {
    struct Case {
        std::vector<PolyVertex> vertices;
        Vec2 pick;
        std::size_t moved;
        Vec2 to;
    };
    const Case cases[] = {
        {{{{0, 0}}, {{5, 0}, 0.7}, {{5, 0}}}, {4.9, 0}, 2, {8, 0}},
        {{{{0, 0}, 0.7}, {{0, 0}}, {{5, 0}}}, {0.1, 0}, 0, {-8, 0}},
        {{{{0, 3}}, {{0, 0}}, {{5, 0}}, {{5, 0}}, {{5, 0}}}, {4.9, 0}, 4, {8, 0}},
    };
    for (const Case& c : cases) {
        Session s = session();
        ent::LwPolyline p;
        p.vertices = c.vertices;
        const Handle poly = add(s, p);
        add_line(s, {8, -5}, {8, 5});
        add_line(s, {-8, -5}, {-8, 5});
        auto r = extend(s, poly, c.pick);
        ASSERT_TRUE(r) << c.moved << ": " << r.error();
        const auto v = vertices(s, poly);
        ASSERT_EQ(v.size(), c.vertices.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            EXPECT_LT(v[i].p.dist(i == c.moved ? c.to : c.vertices[i].p), 1e-9) << c.moved << " " << i;
        }
        const std::size_t grown = c.moved == 0 ? 0 : c.moved - 1;
        EXPECT_EQ(v[grown].bulge, 0.0) << c.moved;
    }
}

TEST(Extend, PolylineEndingInAnArcGoesOnRoundItsCircle) {
    // A quarter circle about (10, 10) from (10, 0) to (20, 10), at either end of the polyline: it
    // reaches y = 20 at the top of its circle as a half circle, and x = 30 nowhere.
    const double quarter = std::tan(kPi / 8);
    struct Case {
        Vec2 at;
        bool first;
    };
    for (const Case c : {Case{{0, 0}, false}, Case{{0, 0}, true}, Case{{4.5e6, 5.6e6}, false}}) {
        Session s = session();
        const Vec2 o = c.at;
        ent::LwPolyline p;
        p.vertices = {{o}, {o + Vec2{10, 0}, quarter}, {o + Vec2{20, 10}}};
        if (c.first) p.vertices = {{o + Vec2{20, 10}, -quarter}, {o + Vec2{10, 0}}, {o}};
        const Handle poly = add(s, p);
        const Handle far = add_line(s, o + Vec2{30, -50}, o + Vec2{30, 50});
        EXPECT_EQ(extend(s, poly, o + Vec2{19, 10}).error(), "Object does not intersect an edge.");
        EXPECT_EQ(vertices(s, poly), p.vertices);
        s.execute("erase", Json{{"handles", {far.hex()}}});
        add_line(s, o + Vec2{0, 20}, o + Vec2{30, 20});
        ASSERT_TRUE(extend(s, poly, o + Vec2{19, 10}));
        const auto v = vertices(s, poly);
        ASSERT_EQ(v.size(), 3u);
        const std::size_t end = c.first ? 0 : 2;
        EXPECT_LT(v[end].p.dist(o + Vec2{10, 20}), 1e-9) << v[end].p.x << "," << v[end].p.y;
        EXPECT_NEAR(v[c.first ? 0 : 1].bulge, c.first ? -1 : 1, 1e-9);
        EXPECT_EQ(v[1].p, (o + Vec2{10, 0}));
        EXPECT_EQ(v[2 - end].p, o);
    }
}

// The part of a tapered end piece that was there keeps its widths: the taper runs on to the edge,
// along a straight piece or round an arc, at either end and far from the origin.
TEST(Extend, ATaperedEndPieceRunsOnAtItsTaper) {
    const double quarter = std::tan(kPi / 8);
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;  // about the origin
        Vec2 pick;
        std::vector<std::pair<double, double>> widths;  // of each vertex after
    } cases[] = {
        {"straight, at the end", {{{0, 0}}, {{10, 0}, 0.0, 1.0, 2.0}, {{20, 0}}}, {19, 0}, {{0, 0}, {1, 2.5}, {0, 0}}},
        {"straight, at the start", {{{20, 0}, 0.0, 2.0, 1.0}, {{10, 0}}, {{0, 0}}}, {19, 0}, {{2.5, 1}, {0, 0}, {0, 0}}},
        {"narrowing to nothing stops there", {{{0, 0}, 0.0, 1.0, 0.1}, {{20, 0}}}, {19, 0}, {{1, 0}, {0, 0}}},
        {"an arc round its circle", {{{0, 0}}, {{10, 0}, quarter, 1.0, 2.0}, {{20, 10}}}, {19, 10}, {{0, 0}, {1, 3}, {0, 0}}},
    };
    for (const Case& c : cases) {
        for (const Vec2 o : {Vec2{0, 0}, Vec2{4.5e6, 5.6e6}}) {
            SCOPED_TRACE(std::string(c.name) + (o.x == 0 ? "" : ", far out"));
            Session s = session();
            ent::LwPolyline p;
            for (PolyVertex v : c.vertices) {
                v.p = v.p + o;
                p.vertices.push_back(v);
            }
            const Handle poly = add(s, p);
            // x = 25 for the straight ends, y = 20 (the top of the arc's circle) for the arc.
            add_line(s, o + Vec2{25, -50}, o + Vec2{25, 50});
            add_line(s, o + Vec2{-50, 20}, o + Vec2{50, 20});
            ASSERT_TRUE(extend(s, poly, o + c.pick));
            const auto v = vertices(s, poly);
            ASSERT_EQ(v.size(), c.widths.size());
            for (std::size_t i = 0; i < v.size(); ++i) {
                EXPECT_NEAR(v[i].start_width, c.widths[i].first, 1e-9) << i;
                EXPECT_NEAR(v[i].end_width, c.widths[i].second, 1e-9) << i;
            }
        }
    }
}

// A ray cuts and bounds only from its base on; a construction line both ways.
TEST(TrimExtend, RaysReachFromTheirBaseOnly) {
    for (const bool ray : {true, false}) {
        Session s = session();
        const ent::RayLine up{{5, 0, 0}, {0, 1, 0}};
        add(s, ray ? ent::EntityKind::of<Type::Ray>(up) : ent::EntityKind::of<Type::XLine>(up));
        const Handle behind = add_line(s, {0, -3}, {10, -3});
        const Handle ahead = add_line(s, {0, 3}, {10, 3});
        const Handle short_behind = add_line(s, {0, -4}, {3, -4});
        EXPECT_TRUE(trim(s, ahead, {2, 3}));
        auto cut = trim(s, behind, {2, -3});
        auto reached = extend(s, short_behind, {3, -4});
        if (ray) {
            ASSERT_FALSE(cut);
            EXPECT_EQ(cut.error(), "Object does not intersect a cutting edge.");
            ASSERT_FALSE(reached);
            EXPECT_EQ(reached.error(), "Object does not intersect an edge.");
        } else {
            EXPECT_TRUE(cut);
            ASSERT_TRUE(reached);
            expect_line(s, short_behind, {0, -4}, {5, -4});
        }
    }
}

TEST(TrimExtend, Parameters) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {10, 0});
    Json long_fence = Json::array();
    for (int i = 0; i < 10001; ++i) long_fence.push_back(pt({double(i), 1.0}));
    const std::vector<std::pair<Json, std::string>> cases = {
        {{{"fence", long_fence}}, "invalid parameters for `trim`: `fence` needs two or more points [[x,y], ...]"},
        {{{"fence", Json::array({pt({0, 0})})}}, "invalid parameters for `trim`: `fence` needs two or more points [[x,y], ...]"},
        {{{"fence", Json::array({pt({-1e308, 0}), pt({1e308, 0})})}},
         "invalid parameters for `trim`: `fence` needs two or more points [[x,y], ...]"},
        {{{"crossing", Json::array({pt({0, 0})})}},
         "invalid parameters for `trim`: `crossing` needs two corners [[x,y], [x,y]]"},
        {{{"edgeMode", 1}}, "invalid parameters for `trim`: `edgeMode` must be \"extend\" or \"none\""},
        {{{"edgeMode", "sideways"}}, "invalid parameters for `trim`: `edgeMode` must be \"extend\" or \"none\""},
        {{{"mode", 0}}, "invalid parameters for `trim`: `mode` must be \"quick\" or \"standard\""},
        {{{"handles", Json::array()}, {"pick", pt({1, 0})}}, "invalid parameters for `trim`: `handle` is required"},
        {{{"handle", l.hex()}}, "invalid parameters for `trim`: `pick` ([x, y]) is required"},
        {{{"crossing", Json::array({pt({50, 50}), pt({60, 60})})}}, "No objects found."},
    };
    for (const auto& [params, want] : cases) EXPECT_EQ(try_run(s, "trim", params).error(), want) << params.dump();
    EXPECT_EQ(try_run(s, "extend", {{"mode", "fast"}}).error(),
              "invalid parameters for `extend`: `mode` must be \"quick\" or \"standard\"");
    EXPECT_TRUE((*s.doc())->entity(l));
}

TEST(TrimExtend, FenceAndCrossing) {
    Session s = session();
    // Three vertical lines cut by a horizontal one; a fence crossing the horizontal line three
    // times between them trims each span it meets, in fence order.
    const Handle h = add_line(s, {0, 0}, {12, 0});
    for (double x : {3.0, 6.0, 9.0}) add_line(s, {x, -0.5}, {x, 0.5});
    auto r = try_run(s, "trim", {{"fence", Json::array({pt({1, 1}), pt({1, -1}), pt({4, -1}), pt({4, 1}), pt({10, 1}),
                                                         pt({10, -1})})}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->dump(), R"({"trimmed":3})");
    EXPECT_FALSE((*s.doc())->entity(h));
    std::vector<std::pair<double, double>> spans;
    for (const auto& [a, b] : model_lines(s)) {
        if (a.y == 0 && b.y == 0) spans.emplace_back(a.x, b.x);
    }
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{6, 9}}));

    // EXTEND by crossing window: each object once, at its point nearest the first corner.
    Session t = session();
    const Handle a = add_line(t, {0, 0}, {5, 0});
    const Handle b = add_line(t, {0, 2}, {5, 2});
    add_line(t, {8, -5}, {8, 5});
    r = try_run(t, "extend", {{"crossing", Json::array({pt({6, 3}), pt({4, -1})})}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->dump(), R"({"extended":2})");
    expect_line(t, a, {0, 0}, {8, 0});
    expect_line(t, b, {0, 2}, {8, 2});
    // Nothing to extend to: the failure of the objects is told.
    EXPECT_EQ(try_run(t, "extend", {{"fence", Json::array({pt({1, 3}), pt({1, -1})})}}).error(),
              "Object does not intersect an edge.");
}

TEST(TrimExtend, AFenceCutsWithThePiecesOfTheEdgesItTrimmed) {
    Session s = session();
    const Handle across = add_line(s, {0, 0}, {10, 0});
    const Handle up = add_line(s, {5, -5}, {5, 5});
    auto r = try_run(s, "trim", {{"fence", Json::array({pt({8, 1}), pt({8, -1}), pt({4, -4}), pt({6, -4})})},
                                 {"edges", Json::array({across.hex(), up.hex()})}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->dump(), R"({"trimmed":2})");
    EXPECT_EQ(model_lines(s), (std::vector<std::pair<Vec3, Vec3>>{{{0, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}}));
}

TEST(TrimExtend, LargeSpacesFindTheSameEdges) {
    // Past 256 entities the edges are looked up through the spatial index: an edge touching the
    // object, a ray far off and a boundary far along a slanted probe must still be found.
    Session s = session();
    for (int i = 0; i < 300; ++i) add_line(s, {1000.0 + i, 1000}, {1000.0 + i, 1001});
    const Handle l = add_line(s, {0, 0}, {10, 0});
    add_line(s, {5, 0}, {5, 3});  // a T-junction
    add(s, ent::EntityKind::of<Type::Ray>(ent::RayLine{{8, -500, 0}, {0, 1, 0}}));
    auto r = trim(s, l, {6, 0});
    ASSERT_TRUE(r) << r.error();
    auto made = answer_handles(*r);
    ASSERT_EQ(made.size(), 2u);
    expect_line(s, made[0], {0, 0}, {5, 0});
    expect_line(s, made[1], {8, 0}, {10, 0});

    const Handle slant = add_line(s, {10, -10}, {11, -11});
    add_line(s, {700, -800}, {700, -600});
    ASSERT_TRUE(extend(s, slant, {11, -11}));
    expect_line(s, slant, {10, -10}, {700, -700});
}

// What TRIM, BREAK, EXPLODE, JOIN and REVCLOUD make of an object stands where the object stood: in the
// draw order (not over what covered it) and in its groups, in its place there; undone, all is as
// it was.
TEST(ReplacedObjects, PiecesTakeTheObjectsPlace) {
    const struct {
        const char* name;
        const char* command;
        std::vector<std::string> typed;
        bool polyline;  // the object: a closed or open polyline with a corner, else a line
        std::size_t pieces;
    } cases[] = {
        {"trim", R"({"handle":"100","pick":[90,0]})", {}, false, 1},
        {"break", R"({"handle":"100","p1":[10,0],"p2":[20,0]})", {}, false, 2},
        {"typed break", "", {"break", "10,0", "20,0"}, false, 2},
        {"explode", R"({"handles":["100"]})", {}, true, 2},
        {"join", R"({"handles":["100","103"]})", {}, false, 1},
        {"revcloud", R"({"handle":"100"})", {}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        if (c.polyline) {
            ASSERT_TRUE(s.execute("pline", Json{{"points", {{0, 0}, {100, 0}, {100, 20}}},
                                                {"closed", std::string_view(c.name) == "revcloud"}}));
        } else {
            ASSERT_EQ(add_line(s, {0, 0}, {100, 0}), Handle(0x100));
        }
        const Handle cutter = add_line(s, {50, -10}, {50, 10});
        const Handle above = add_line(s, {0, 5}, {100, 5});
        ASSERT_TRUE(s.execute("group", Json{{"name", "G1"}, {"handles", {above.hex(), "100", cutter.hex()}}}));
        if (std::string_view(c.name) == "join") {
            ASSERT_EQ(add_line(s, {100, 0}, {100, 20}), Handle(0x103));
        }
        const auto before = *s.doc();
        if (c.typed.empty()) {
            ASSERT_TRUE(s.execute(c.name, Json::parse(c.command)));
        } else {
            for (const std::string& line : c.typed) ASSERT_TRUE(s.cmdline(line)) << line;
        }
        const std::vector<Handle> order = (*s.doc())->model.handles();
        ASSERT_EQ(order.size(), 2 + c.pieces);
        EXPECT_EQ(order[c.pieces], cutter);
        EXPECT_EQ(order[c.pieces + 1], above);
        std::vector<Handle> members{above};
        for (std::size_t i = 0; i < c.pieces; ++i) members.push_back(order[i]);
        members.push_back(cutter);
        ASSERT_EQ((*s.doc())->groups.size(), 1u);
        EXPECT_EQ((*s.doc())->groups[0].members, members);
        ASSERT_TRUE(s.execute("undo", Json::object()));
        EXPECT_EQ(*s.doc(), before);
    }
}

// Many exploded at once (the store built again in one pass), listed in store order or not: every
// object's pieces where it stood, between the objects that stay, and in its group.
TEST(ReplacedObjects, ManyPiecesTakeTheirObjectsPlaces) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Session s = session();
        std::vector<Handle> polylines;
        std::vector<Handle> lines;
        for (int i = 0; i < 40; ++i) {
            const double y = i;
            auto r = s.execute("pline", Json{{"points", {{0, y}, {10, y}, {10, y + 0.5}}}});
            ASSERT_TRUE(r);
            polylines.push_back(*Handle::parse_hex(r->at("handle").get<std::string>()));
            lines.push_back(add_line(s, {20, y}, {30, y}));
        }
        ASSERT_TRUE(s.execute("group", Json{{"name", "G"}, {"handles", {lines[3].hex(), polylines[5].hex()}}}));
        std::vector<std::string> all;
        for (Handle h : polylines) all.push_back(h.hex());
        if (reversed) std::reverse(all.begin(), all.end());
        auto r = s.execute("explode", Json{{"handles", all}});
        ASSERT_TRUE(r) << r.error().text();
        const auto pieces = answer_handles(*r);
        ASSERT_EQ(pieces.size(), 80u);
        // The pieces of polyline i, in the order the answer lists them.
        auto of = [&](std::size_t i, std::size_t k) { return pieces[2 * (reversed ? 39 - i : i) + k]; };
        std::vector<Handle> want;
        for (std::size_t i = 0; i < 40; ++i) {
            want.push_back(of(i, 0));
            want.push_back(of(i, 1));
            want.push_back(lines[i]);
        }
        EXPECT_EQ((*s.doc())->model.handles(), want);
        EXPECT_EQ((*s.doc())->groups[0].members, (std::vector<Handle>{lines[3], of(5, 0), of(5, 1)}));
        expect_line(s, of(5, 0), {0, 5}, {10, 5});
    }
}

// Cut at an ellipse or a spline, or extended to one, an object ends on the curve itself, not on
// the chord that stands for it (which left a line's end 8e-5 and a circle's 5e-4 off an ellipse
// 20 wide).
TEST(TrimExtend, EndsLieOnEllipseEdges) {
    // (x / 10)² + (y / 3)² − 1: 0 on the ellipse.
    auto off = [](Vec3 p) { return std::fabs(p.x * p.x / 100 + p.y * p.y / 9 - 1); };
    const struct {
        const char* name;
        ent::EntityKind object;
        const char* command;
        Vec2 pick;
    } cases[] = {
        {"line trimmed", ent::Line{{-20, 1, 0}, {20, 1.7, 0}}, "trim", {-15, 1.1}},
        {"line extended", ent::Line{{0, 0.5, 0}, {3, 0.7, 0}}, "extend", {2.9, 0.7}},
        {"circle trimmed", ent::Circle{{9, 0, 0}, 2}, "trim", {11, 0}},
        {"polyline trimmed", ent::LwPolyline{{{{-20, -1}}, {{-5, -2}}, {{5, -2.5}}}}, "trim", {-15, -1.2}},
        // Crossing it at some 4 degrees, where the chord's crossing lies farther along the line.
        {"line trimmed crossing shallowly", ent::Line{{9, 2, 0}, {1, 3.1, 0}}, "trim", {8.9, 2.01375}},
        {"line extended crossing shallowly", ent::Line{{9, 2, 0}, {7, 2.275, 0}}, "extend", {7.1, 2.26125}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle ellipse = add(s, ent::Ellipse{{0, 0, 0}, {10, 0, 0}, 0.3});
        const Handle h = add(s, c.object);
        auto r = try_run(s, c.command, Json{{"handle", h.hex()}, {"pick", pt(c.pick)}, {"edges", {ellipse.hex()}}});
        ASSERT_TRUE(r) << r.error();
        std::vector<Vec3> ends;
        for (const ent::Entity& e : model(s)) {
            if (e.handle == ellipse) continue;
            if (const auto* l = e.kind.get_if<Type::Line>()) ends.insert(ends.end(), {l->a, l->b});
            if (const auto* a = e.kind.get_if<Type::Arc>())
                for (double t : {a->start, a->end})
                    ends.push_back((a->center.xy() + Vec2::from_angle(t) * a->radius).to3());
            if (const auto* p = e.kind.get_if<Type::LwPolyline>())
                ends.insert(ends.end(), {p->vertices.front().p.to3(), p->vertices.back().p.to3()});
        }
        // The one end that met the ellipse lies on it.
        const auto nearest = std::ranges::min(ends, {}, off);
        EXPECT_LT(off(nearest), 1e-12);
    }

    // The same at a spline.
    Session s = session();
    const brivok_geom::Spline curve = brivok_geom::Spline::from_control({{0, 0}, {2, 6}, {8, 6}, {10, 0}}, 3);
    const Handle spline = add(s, ent::EntityKind::of<Type::Spline>(curve));
    const Handle line = add(s, ent::Line{{-5, 2, 0}, {15, 2.5, 0}});
    auto r = try_run(s, "trim", Json{{"handle", line.hex()}, {"pick", {-4, 2}}, {"edges", {spline.hex()}}});
    ASSERT_TRUE(r) << r.error();
    const auto piece = answer_handles(*r);
    ASSERT_EQ(piece.size(), 1u);
    const Vec2 end = ends(s, piece[0]).first;
    EXPECT_LT(end.dist(curve.eval(cmd::curves::spline_param_of(curve, end))), 1e-12);
}

// Ellipses and splines cut at an ellipse or a spline, or lengthened to one, end on the edge curve
// itself too, not on its chord (which left their ends some 1e-4 off it).
TEST(TrimExtend, CurvesEndOnCurvedEdges) {
    namespace edits = brivok_engine::cmd::modify2::curve_edits;
    const ent::Ellipse wide{{0, 0, 0}, {10, 0, 0}, 0.3};
    const brivok_geom::Spline arch = brivok_geom::Spline::from_control({{0, 0}, {2, 6}, {8, 6}, {10, 0}}, 3);
    // How far a point lies off each edge: the ellipse's equation, the distance from the spline.
    auto off_wide = [](Vec2 p) { return std::fabs(p.x * p.x / 100 + p.y * p.y / 9 - 1); };
    auto off_arch = [&](Vec2 p) { return p.dist(arch.eval(cmd::curves::spline_param_of(arch, p))); };
    const struct {
        const char* name;
        bool at_arch;
        ent::EntityKind object;
        const char* command;
        Vec2 pick;
        std::size_t ends_on_edge;
    } cases[] = {
        {"ellipse trimmed", false, ent::Ellipse{{9, 0, 0}, {0, 2, 0}, 0.7}, "trim", {10.4, 0}, 2},
        {"elliptical arc extended", false, ent::Ellipse{{9, 0, 0}, {0, 2, 0}, 0.7, kPi / 4, 3 * kPi / 4}, "extend",
         {8, -1.4}, 1},
        {"spline trimmed", false,
         ent::EntityKind::of<Type::Spline>(brivok_geom::Spline::from_control({{5, 0}, {8, 0}, {12, 1}, {15, 1}}, 3)),
         "trim", {15, 1}, 1},
        {"spline extended", false, ent::EntityKind::of<Type::Spline>(brivok_geom::Spline::from_line({5, 0.5}, {7, 0.6}, 3)),
         "extend", {7, 0.6}, 1},
        {"ellipse trimmed at a spline", true, ent::Ellipse{{5, 4.5, 0}, {2, 0, 0}, 0.5}, "trim", {5, 5.5}, 2},
        // Crossing the ellipse at some 4 degrees.
        {"spline trimmed crossing shallowly", false,
         ent::EntityKind::of<Type::Spline>(brivok_geom::Spline::from_line({9, 2}, {1, 3.1}, 3)), "trim", {9, 2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle edge = c.at_arch ? add(s, ent::EntityKind::of<Type::Spline>(arch)) : add(s, wide);
        const Handle h = add(s, c.object);
        auto r = try_run(s, c.command, Json{{"handle", h.hex()}, {"pick", pt(c.pick)}, {"edges", {edge.hex()}}});
        ASSERT_TRUE(r) << r.error();
        std::vector<Vec2> ends;
        for (const ent::Entity& e : model(s)) {
            if (e.handle == edge) continue;
            if (const auto* el = e.kind.get_if<Type::Ellipse>()) {
                const auto curve = edits::plane_ellipse(*el);
                ends.insert(ends.end(), {curve.point_at(el->start), curve.point_at(el->end)});
            }
            if (const auto* sp = e.kind.get_if<Type::Spline>()) {
                const auto [a, b] = edits::ends(*sp);
                ends.insert(ends.end(), {a, b});
            }
        }
        std::size_t on = 0;
        for (Vec2 p : ends) on += (c.at_arch ? off_arch(p) : off_wide(p)) < 1e-12 ? 1 : 0;
        EXPECT_EQ(on, c.ends_on_edge);
    }
}

// A line drawn to an ellipse or spline from the outside of its bend and ending on it cuts it there,
// as it would a line: TRIM cuts at that end, EXTEND reaches it.
TEST(TrimExtend, AnEdgeEndingOnTheCurveFromOutsideMeetsIt) {
    namespace edits = brivok_engine::cmd::modify2::curve_edits;
    const ent::Ellipse whole{{0, 0, 0}, {8, 3, 0}, 0.4, 0, 2 * kPi};
    const auto ring = edits::plane_ellipse(whole);
    const brivok_geom::Spline arch = brivok_geom::Spline::from_control({{0, 0}, {2, 6}, {8, 6}, {10, 0}}, 3);
    // The points the lines end at, and a point outside the bend there to draw them from.
    const Vec2 on_ring = ring.point_at(2.5);
    const Vec2 on_arch = arch.eval(0.3);
    const struct {
        const char* name;
        ent::EntityKind object;
        const char* command;
        Vec2 end;
        Vec2 from;
        Vec2 pick;
    } cases[] = {
        {"ellipse trimmed", whole, "trim", on_ring, 1.5 * on_ring, ring.point_at(2.6)},
        {"elliptical arc extended", ent::Ellipse{{0, 0, 0}, {8, 3, 0}, 0.4, 0, kPi / 2}, "extend", on_ring,
         1.5 * on_ring, ring.point_at(kPi / 2)},
        {"spline trimmed", ent::EntityKind::of<Type::Spline>(arch), "trim", on_arch, on_arch + Vec2{-3, 2}, arch.eval(0.2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle h = add(s, c.object);
        add_line(s, c.from, c.end);
        add_line(s, {4.5, -9}, {4.7, 9});
        auto r = try_run(s, c.command, Json{{"handle", h.hex()}, {"pick", pt(c.pick)}});
        ASSERT_TRUE(r) << r.error();
        double nearest = 1e300;
        for (const ent::Entity& e : model(s)) {
            std::pair<Vec2, Vec2> tips;
            if (const auto* el = e.kind.get_if<Type::Ellipse>()) {
                const auto curve = edits::plane_ellipse(*el);
                tips = {curve.point_at(el->start), curve.point_at(el->end)};
            } else if (const auto* sp = e.kind.get_if<Type::Spline>()) {
                tips = edits::ends(*sp);
            } else {
                continue;
            }
            nearest = std::min({nearest, tips.first.dist(c.end), tips.second.dist(c.end)});
        }
        EXPECT_LT(nearest, 1e-9);
    }
}

// A line touching an ellipse or spline, as a tangent touches a circle, is cut there, and one
// crossing it shallowly at both sides of a bend is cut at both crossings: the curve bows past
// chords that miss the line.
TEST(Trim, ALineTouchingOrGrazingACurveIsCutThere) {
    const ent::Ellipse flat{{0, 0, 0}, {8, 0, 0}, 0.375, 0, 2 * kPi};  // its top at (0, 3)
    const brivok_geom::Spline hump = brivok_geom::Spline::from_control({{-4, 0}, {-2, 4}, {2, 4}, {4, 0}}, 3);
    // The ellipse's height at x: where a line a hair below its top crosses it.
    const double y = 3.0 - 1e-6;
    const double x = 8.0 * std::sqrt(1.0 - (y / 3.0) * (y / 3.0));
    const struct {
        const char* name;
        ent::EntityKind edge;
        double height;
        double pick_x;
        std::vector<std::pair<Vec2, Vec2>> left;  // the line's pieces
    } cases[] = {
        {"tangent to an ellipse", flat, 3.0, -9, {{{0, 3}, {10, 3}}}},
        {"tangent to a spline", ent::EntityKind::of<Type::Spline>(hump), 3.0, -9, {{{0, 3}, {10, 3}}}},
        {"grazing an ellipse", flat, y, 0, {{{-10, y}, {-x, y}}, {{x, y}, {10, y}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle l = add_line(s, {-10, c.height}, {10, c.height});
        add(s, c.edge);
        auto r = trim(s, l, {c.pick_x, c.height});
        ASSERT_TRUE(r) << r.error();
        const auto made = answer_handles(*r);
        ASSERT_EQ(made.size(), c.left.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            const auto [p, q] = ends(s, made[i]);
            EXPECT_LT(p.dist(c.left[i].first), 1e-6) << i;
            EXPECT_LT(q.dist(c.left[i].second), 1e-6) << i;
        }
    }
    // EXTEND stops at the touch.
    Session s = session();
    const Handle l = add_line(s, {-10, 3}, {-9, 3});
    add(s, flat);
    ASSERT_TRUE(extend(s, l, {-9, 3}));
    EXPECT_LT(ends(s, l).second.dist({0, 3}), 1e-9);
}

// An edge reaching far, lengthened by the edge mode or a ray or construction line, cuts where its
// line lies: its far ends, 1e8 away, round off the line and left slanted edges cutting some 1e-8
// beside it.
TEST(TrimExtend, FarReachingEdgesCutOnTheirLines) {
    const Vec2 a{1, -0.3};
    const Vec2 u = (Vec2{1.3, 0.4} - a).normalized();
    auto off = [&](Vec2 p) { return std::fabs(u.cross(p - a)); };
    const struct {
        const char* name;
        ent::EntityKind edge;
        bool lengthen;
        ent::EntityKind object;
        const char* command;
        Vec2 pick;
    } cases[] = {
        {"line at a lengthened line", ent::Line{a.to3(), {1.3, 0.4, 0}}, true, ent::Line{{-3, 2, 0}, {5, 1.7, 0}},
         "trim", {4.5, 1.72}},
        {"circle at a lengthened line", ent::Line{a.to3(), {1.3, 0.4, 0}}, true, ent::Circle{{0, 0, 0}, 2.2}, "trim",
         {2.2, 0}},
        {"ellipse at a lengthened line", ent::Line{a.to3(), {1.3, 0.4, 0}}, true, ent::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5},
         "trim", {4, 0}},
        {"line extended to a construction line", ent::EntityKind::of<Type::XLine>(ent::RayLine{a.to3(), u.to3()}), false,
         ent::Line{{-3, 2, 0}, {-1, 1.9, 0}}, "extend", {-1, 1.9}},
        {"spline at a ray", ent::EntityKind::of<Type::Ray>(ent::RayLine{a.to3(), u.to3()}), false,
         ent::EntityKind::of<Type::Spline>(brivok_geom::Spline::from_control({{-3, 2}, {0, 3}, {3, 1}, {6, 2}}, 3)),
         "trim", {6, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle edge = add(s, c.edge);
        const Handle h = add(s, c.object);
        Json params{{"handle", h.hex()}, {"pick", pt(c.pick)}, {"edges", {edge.hex()}}};
        if (c.lengthen) params["edgeMode"] = "extend";
        auto r = try_run(s, c.command, params);
        ASSERT_TRUE(r) << r.error();
        std::vector<Vec2> ends;
        for (const ent::Entity& e : model(s)) {
            if (e.handle == edge) continue;
            if (const auto* l = e.kind.get_if<Type::Line>()) ends.insert(ends.end(), {l->a.xy(), l->b.xy()});
            if (const auto* ar = e.kind.get_if<Type::Arc>()) {
                for (double t : {ar->start, ar->end}) ends.push_back(ar->center.xy() + Vec2::from_angle(t) * ar->radius);
            }
            if (const auto* el = e.kind.get_if<Type::Ellipse>()) {
                const auto curve = brivok_engine::cmd::modify2::curve_edits::plane_ellipse(*el);
                ends.insert(ends.end(), {curve.point_at(el->start), curve.point_at(el->end)});
            }
            if (const auto* sp = e.kind.get_if<Type::Spline>()) {
                const auto [p, q] = brivok_engine::cmd::modify2::curve_edits::ends(*sp);
                ends.insert(ends.end(), {p, q});
            }
        }
        ASSERT_FALSE(ends.empty());
        EXPECT_LT(off(std::ranges::min(ends, {}, off)), 1e-12);
    }
}
