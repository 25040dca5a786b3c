// BREAK and BREAKATPOINT: the pieces of each kind, refusals, where pieces land, the typed face.
#include <cmath>

#include "doc/tables/layer.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_doc::Space;
using brivok_geom::kPi;
using Type = ent::EntityKind::Type;

namespace {

std::expected<std::vector<ent::Entity>, std::string> brk(Session& s, Handle h, Vec2 p1, std::optional<Vec2> p2) {
    Json params{{"handle", h.hex()}, {"p1", pt(p1)}};
    if (p2) params["p2"] = pt(*p2);
    auto r = s.execute("break", params);
    if (!r) return std::unexpected(r.error().text());
    std::vector<ent::Entity> out;
    for (Handle p : answer_handles(*r)) out.push_back(entity(s, p));
    return out;
}

void expect_line(const ent::Entity& e, Vec2 a, Vec2 b) {
    const auto* l = e.kind.get_if<Type::Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_LT(l->a.xy().dist(a), 1e-9);
    EXPECT_LT(l->b.xy().dist(b), 1e-9);
    // The pieces stay at the line's height.
    EXPECT_EQ(l->a.z, 2.0);
    EXPECT_EQ(l->b.z, 2.0);
}

void expect_arc(const ent::Entity& e, double start_deg, double end_deg) {
    const auto* a = e.kind.get_if<Type::Arc>();
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->start, start_deg * kPi / 180, 1e-9);
    EXPECT_NEAR(a->end, end_deg * kPi / 180, 1e-9);
}

Vec2 polar(double deg) { return {std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)}; }

}  // namespace

TEST(Break, LinePiecesByProjection) {
    struct Case {
        Vec2 p1;
        std::optional<Vec2> p2;
        std::vector<std::pair<Vec2, Vec2>> pieces;
    };
    const std::vector<Case> cases = {
        {{3, 1}, Vec2{7, -1}, {{{0, 0}, {3, 0}}, {{7, 0}, {10, 0}}}},
        {{-5, 0}, Vec2{4, 0}, {{{4, 0}, {10, 0}}}},
        {{0, 0}, Vec2{10, 0}, {}},
        {{4, 0}, std::nullopt, {{{0, 0}, {4, 0}}, {{4, 0}, {10, 0}}}},
        {{10, 0}, std::nullopt, {{{0, 0}, {10, 0}}}},
    };
    for (const Case& c : cases) {
        Session s = session();
        const Handle h = add(s, ent::Line{{0, 0, 2}, {10, 0, 2}});
        auto r = brk(s, h, c.p1, c.p2);
        ASSERT_TRUE(r) << r.error();
        EXPECT_FALSE((*s.doc())->entity(h));
        ASSERT_EQ(r->size(), c.pieces.size());
        for (std::size_t i = 0; i < r->size(); ++i) expect_line((*r)[i], c.pieces[i].first, c.pieces[i].second);
    }
}

TEST(Break, ArcsAndCircles) {
    Session s = session();
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 1, 0, kPi / 2});
    auto r = brk(s, arc, polar(30), polar(60));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    expect_arc((*r)[0], 0, 30);
    expect_arc((*r)[1], 60, 90);

    // A direction outside the arc counts as the end it lies nearer (the end on a tie).
    struct Outside {
        double beyond;
        double start;
        double end;
    };
    for (const Outside& o : {Outside{180, 0, 30}, Outside{100, 0, 30}, Outside{225, 0, 30}, Outside{350, 30, 90},
                             Outside{300, 30, 90}}) {
        SCOPED_TRACE(o.beyond);
        const Handle arc2 = add(s, ent::Arc{{0, 0, 0}, 1, 0, kPi / 2});
        r = brk(s, arc2, polar(30), polar(o.beyond));
        ASSERT_TRUE(r) << r.error();
        ASSERT_EQ(r->size(), 1u);
        expect_arc((*r)[0], o.start, o.end);
    }

    // Broken from its own start point, whose direction may round to either side of the start
    // angle (by more far from the origin), the arc loses the part from its start: never the part
    // up to its end, and no sliver of the start is left, which would count as a whole turn.
    struct Circle {
        Vec2 centre;
        double radius;
    };
    for (const Circle& c : {Circle{{3, 7}, 5}, Circle{{123456.789, 98765.4321}, 2}}) {
        for (int deg = 0; deg < 360; ++deg) {
            SCOPED_TRACE(deg);
            const double start = deg * kPi / 180;
            const Handle a = add(s, ent::Arc{c.centre.to3(), c.radius, start, start + 70 * kPi / 180});
            r = brk(s, a, c.centre + Vec2::from_angle(start) * c.radius,
                    c.centre + Vec2::from_angle(start + 30 * kPi / 180) * c.radius);
            ASSERT_TRUE(r) << r.error();
            ASSERT_EQ(r->size(), 1u);
            expect_arc((*r)[0], (deg + 30) % 360, (deg + 70) % 360);
        }
    }

    // The part running counter-clockwise from p1 to p2 goes.
    const Handle c1 = add(s, ent::Circle{{0, 0, 0}, 1});
    r = brk(s, c1, polar(0), polar(90));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 1u);
    expect_arc((*r)[0], 90, 0);
    const Handle c2 = add(s, ent::Circle{{0, 0, 0}, 1});
    r = brk(s, c2, polar(90), polar(0));
    ASSERT_TRUE(r) << r.error();
    expect_arc((*r)[0], 0, 90);
}

TEST(Break, OpenPolylineKeepsCurvature) {
    Session s = session();
    ent::LwPolyline p;
    p.vertices = {{{0, 0}, 0, 1, 1}, {{10, 0}, 1}, {{10, 10}, 0}};  // a straight piece, then a half circle
    p.const_width = 0.5;
    const Handle h = add(s, p);
    const Vec2 mid_arc{15, 5};  // the middle of the half circle about (10, 5)
    auto r = s.execute("breakatpoint", Json{{"handle", h.hex()}, {"at", pt(mid_arc)}});
    ASSERT_TRUE(r) << r.error().text();
    auto pieces = answer_handles(*r);
    ASSERT_EQ(pieces.size(), 2u);
    const ent::Entity e0 = entity(s, pieces[0]);
    const ent::Entity e1 = entity(s, pieces[1]);
    const auto& first = *e0.kind.get_if<Type::LwPolyline>();
    const auto& second = *e1.kind.get_if<Type::LwPolyline>();
    ASSERT_EQ(first.vertices.size(), 3u);
    EXPECT_NEAR(first.vertices[1].bulge, std::tan(kPi / 8), 1e-12);  // a quarter circle
    EXPECT_LT(first.vertices[2].p.dist(mid_arc), 1e-9);
    EXPECT_EQ(first.vertices[0].start_width, 1.0);
    EXPECT_EQ(first.const_width, 0.5);
    EXPECT_EQ(second.const_width, 0.5);
    ASSERT_EQ(second.vertices.size(), 2u);
    EXPECT_LT(second.vertices[0].p.dist(mid_arc), 1e-9);
    EXPECT_NEAR(second.vertices[0].bulge, std::tan(kPi / 8), 1e-12);
    EXPECT_LT(second.vertices[1].p.dist({10, 10}), 1e-9);
}

// What a break keeps of a polyline is the polyline's own: its vertices and the bulges of arcs kept
// whole come back bit for bit, not as the arcs' rounded ends and sweeps (a vertex at the origin
// became -8.9e-16, and at survey coordinates a bulge of 0.5 became 0.5000000000092539).
TEST(Break, KeptVerticesAndBulgesStayExact) {
    for (const Vec2 o : {Vec2{0, 0}, Vec2{4500000.1, 5600000.3}}) {
        Session s = session();
        ent::LwPolyline p;
        p.vertices = {{o, 0.5}, {o + Vec2{10.6, 0.6}, -0.3}, {o + Vec2{20.1, 10.1}}, {o + Vec2{30.4, 10.8}}};
        const Handle h = add(s, p);
        auto r = s.execute("breakatpoint", Json{{"handle", h.hex()}, {"at", pt(o + Vec2{25, 10.5})}});
        ASSERT_TRUE(r) << r.error().text();
        const auto pieces = answer_handles(*r);
        ASSERT_EQ(pieces.size(), 2u);
        const auto first = vertices(s, pieces[0]);
        ASSERT_EQ(first.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(first[i].p, p.vertices[i].p) << i;
            EXPECT_EQ(first[i].bulge, p.vertices[i].bulge) << i;
        }
        EXPECT_EQ(vertices(s, pieces[1]).back().p, p.vertices.back().p);
    }
}

TEST(Break, RefusalsLeaveTheDrawing) {
    Session s = session();
    ent::LwPolyline closed;
    closed.vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}};
    closed.closed = true;
    const Handle poly = add(s, closed);
    const Handle circle = add(s, ent::Circle{{0, 0, 0}, 1});
    // Away from the origin, where the two directions of one ray round apart.
    const Vec2 far_centre{-22.17578826976485, -71.38785428326442};
    const Handle far_circle = add(s, ent::Circle{far_centre.to3(), 5});
    const Handle spline_less = add(s, ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 2 * kPi});
    brivok_doc::tables::Layer layer;
    layer.name = "Held";
    layer.locked = true;
    (*s.doc_mut())->layers.push_back(layer);
    ent::Common held;
    held.layer = "HELD";
    const Handle locked = add(s, ent::Line{{0, 0, 0}, {10, 0, 0}}, held);
    const auto before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();

    EXPECT_EQ(brk(s, poly, {0.5, 0}, Vec2{1, 0.5}).error(), "Cannot break that object.");
    EXPECT_EQ(brk(s, spline_less, {2, 0}, Vec2{0, 1}).error(), "Cannot break that object.");
    EXPECT_EQ(brk(s, circle, {1, 0}, std::nullopt).error(), "Arc cannot be full 360 degrees.");
    // Points in one direction from the centre, or the second a hair either side of the first
    // going round, would leave the whole turn.
    const std::pair<Vec2, Vec2> whole_turn[] = {
        {{1, 0}, {3, 0}}, {polar(30), polar(30) * 0.5}, {{1, 1e-11}, {1, 0}}, {{1, 0}, {1, 1e-11}}};
    for (const auto& [p1, p2] : whole_turn) {
        const auto r = brk(s, circle, p1, p2);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Arc cannot be full 360 degrees.");
    }
    for (int deg = 0; deg < 360; deg += 7) {
        SCOPED_TRACE(deg);
        const Vec2 ray = polar(deg);
        const auto r = brk(s, far_circle, far_centre + ray * 5.0, far_centre + ray * 9.0);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Arc cannot be full 360 degrees.");
    }
    EXPECT_EQ(brk(s, locked, {2, 0}, Vec2{4, 0}).error(), "The object is on a locked layer.");
    EXPECT_EQ(brk(s, Handle(0x9999), {2, 0}, std::nullopt).error(), "no such object");
    EXPECT_EQ(s.execute("break", Json{{"handle", poly.hex()}}).error().text(),
              "invalid parameters for `break`: `p1` ([x, y]) is required");
    EXPECT_EQ(s.execute("breakatpoint", Json{{"handle", poly.hex()}, {"at", Json::array({1, "x"})}}).error().text(),
              "invalid parameters for `breakatpoint`: `at` ([x, y]) is required");
    EXPECT_EQ(s.execute("break", Json{{"handles", Json::array()}, {"p1", pt({0, 0})}}).error().text(),
              "invalid parameters for `break`: `handle` is required");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
}

TEST(Break, PiecesStayInTheSpaceOfTheirObject) {
    Session s = session();
    const Handle h = add(s, ent::Line{{0, 0, 0}, {10, 0, 0}}, {}, Space::paper("Layout1"));
    auto r = brk(s, h, {3, 0}, Vec2{7, 0});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    for (const auto& e : *r) EXPECT_EQ(*(*s.doc())->space_of(e.handle), Space::paper("Layout1"));
}

TEST(Break, Typed) {
    Session s = session();
    const Handle h = add(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    type(s, {"break"});
    EXPECT_EQ(s.prompt_text(), "Select object");
    type(s, {"50,50"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    type(s, {"2,0"});
    EXPECT_EQ(s.prompt_text(), "Specify second break point [First point]");
    type(s, {"f"});
    EXPECT_EQ(s.prompt_text(), "Specify first break point");
    type(s, {"3,0", "7,0"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_FALSE((*s.doc())->entity(h));
    const auto lines = model_lines(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[0].second.xy().dist({3, 0}), 1e-9);
    EXPECT_LT(lines[1].first.xy().dist({7, 0}), 1e-9);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Break");

    // Enter at the second point ends without a change; the pick is the first point otherwise.
    const auto before = *s.doc();
    type(s, {"break", "1,0", ""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(*s.doc(), before);
    type(s, {"break", "1,0", "2,0"});
    EXPECT_EQ(model_lines(s).size(), 3u);

    // "@" at the second point is the last point given: a break at one point.
    Session at = session();
    add(at, ent::Line{{0, 0, 0}, {10, 0, 0}});
    type(at, {"break", "5,0", "f", "4,0", "@"});
    EXPECT_EQ(at.running_command(), nullptr);
    const auto halves = model_lines(at);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_LT(halves[0].second.xy().dist({4, 0}), 1e-9);
    EXPECT_LT(halves[1].first.xy().dist({4, 0}), 1e-9);
}
