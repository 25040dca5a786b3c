// The shared geometry helpers: chains, handles and objects, picking, locked layers, distances,
// spline parameters and reversal.
#include <cmath>

#include "engine/cmd/kit/curves.hpp"
#include "engine/tests/draw_support.hpp"
#include "geom/spline.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace curves = brivok_engine::cmd::curves;
using curves::Chain;
using brivok_geom::kPi;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

namespace {

// The tolerance holds for each axis on its own, not for the distance between the points. Both
// checks are non-fatal, so a failure in x still reports y.
void expect_near(Vec2 a, Vec2 b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

ent::LwPolyline lw(std::vector<PolyVertex> v, bool closed) {
    ent::LwPolyline p;
    p.vertices = std::move(v);
    p.closed = closed;
    return p;
}

}  // namespace

TEST(Chain, OfCurveKinds) {
    // The radius counts by its size: -5 gives the circumference 10π and a first vertex at (5, 0).
    // The circle is split in two half circles because a bulge is the tangent of a quarter of the
    // arc's angle: a half turn gives tan(45°) = 1, while a full turn in one piece has no usable
    // bulge.
    auto circle = Chain::of(ent::Circle{{0, 0, 0}, -5});
    ASSERT_TRUE(circle);
    EXPECT_TRUE(circle->closed);
    ASSERT_EQ(circle->segments.size(), 2u);
    EXPECT_NEAR(circle->len(), 10 * kPi, 1e-12);
    const auto v = circle->vertices();
    ASSERT_EQ(v.size(), 2u);
    expect_near(v[0].p, {5, 0});
    expect_near(v[1].p, {-5, 0});
    EXPECT_NEAR(v[0].bulge, 1, 1e-12);
    EXPECT_NEAR(v[1].bulge, 1, 1e-12);

    // The sweep is brought into one turn: from -π/2 to 7π is 7.5π, which leaves 1.5π after three
    // whole turns. With radius 2 the length is 3π.
    auto arc = Chain::of(ent::Arc{{0, 0, 0}, 2, -kPi / 2, 7 * kPi});
    ASSERT_TRUE(arc);
    EXPECT_FALSE(arc->closed);
    EXPECT_NEAR(arc->len(), 2 * 1.5 * kPi, 1e-9);

    // The chain is flat, so the z values play no part. Closing adds a third segment from (1, 1)
    // back to the first vertex, which is why the end is (0, 0); open, the same vertices give two
    // segments.
    ent::Polyline3d tri{{{0, 0, 1}, {1, 0, 2}, {1, 1, 3}}, true};
    auto closed3d = Chain::of(tri);
    ASSERT_TRUE(closed3d);
    EXPECT_TRUE(closed3d->closed);
    ASSERT_EQ(closed3d->segments.size(), 3u);
    expect_near(*closed3d->end(), {0, 0});
    tri.closed = false;
    EXPECT_EQ(Chain::of(tri)->segments.size(), 2u);

    // An ellipse is closed when its parameters span a full turn. Its ends are compared with a
    // tolerance, since they are evaluated at 0 and at 2π.
    auto full = Chain::of(ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, brivok_geom::kTau});
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->closed);
    expect_near(*full->start(), *full->end());
    auto part = Chain::of(ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, kPi});
    EXPECT_FALSE(part->closed);

    const auto curve = brivok_geom::Spline::from_control({{0, 0}, {1, 1}, {2, 0}}, 2);
    auto spline = Chain::of(ent::EntityKind::of<Type::Spline>(curve));
    ASSERT_TRUE(spline);
    expect_near(*spline->end(), {2, 0});

    // A zero-length line is one piece of length 0, walked to its end with no direction.
    auto dot = Chain::of(ent::Line{{3, 3, 0}, {3, 3, 0}});
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->len(), 0.0);
    EXPECT_EQ(dot->at_length(5), (std::pair{Vec2{3, 3}, Vec2{0, 0}}));

    // None of these has a path of finite extent in the plane that a chain takes. A polyline with
    // one vertex gives none, nor does the 3D one, whose two points differ only in z and so
    // coincide in plan. The zero-length line above is treated differently and does give a chain.
    for (const ent::EntityKind& k :
         {ent::EntityKind(ent::Point{}), ent::EntityKind::of<Type::Ray>(ent::RayLine{}),
          ent::EntityKind::of<Type::XLine>(ent::RayLine{}), ent::EntityKind(ent::Text{}),
          ent::EntityKind(ent::Helix{}), ent::EntityKind(lw({{{1, 1}}}, false)),
          ent::EntityKind(ent::Polyline3d{{{1, 1, 0}, {1, 1, 5}}, false})}) {
        EXPECT_FALSE(Chain::of(k)) << k.tag();
    }
}

TEST(Chain, WalkByLength) {
    // Two straight pieces, then a clockwise half circle from (2, 0) to (4, 0) over the top.
    auto c = Chain::of(lw({{{0, 0}}, {{1, 0}}, {{2, 0}, -1}, {{4, 0}}}, false));
    ASSERT_TRUE(c);
    ASSERT_EQ(c->segments.size(), 3u);
    // Two pieces of length 1, then a half circle over a chord of 2, so radius 1 and length π.
    EXPECT_NEAR(c->len(), 2 + kPi, 1e-12);
    // A negative length is held at the start and keeps the direction of the first piece.
    EXPECT_EQ(c->at_length(-1), (std::pair{Vec2{0, 0}, Vec2{1, 0}}));
    // At a piece boundary the earlier piece answers.
    EXPECT_EQ(c->at_length(1), (std::pair{Vec2{1, 0}, Vec2{1, 0}}));
    // The straight pieces use up 2, and π/2 more is a quarter turn around (3, 0), which ends at
    // the top.
    auto top = c->at_length(2 + kPi / 2);
    expect_near(top->first, {3, 1});
    expect_near(top->second, {1, 0});  // clockwise: along the travel
    // Past the end the answer stays on the last point with the direction of arrival: a clockwise
    // arc comes down into (4, 0).
    auto beyond = c->at_length(100);
    expect_near(beyond->first, {4, 0});
    expect_near(beyond->second, {0, -1});

    // Reversal flips the order of the pieces as well as each piece. The half circle now comes
    // first, so its top is reached after π/2 alone, with the opposite direction, and its bulge
    // goes from -1 to 1.
    const Chain r = c->reversed();
    EXPECT_EQ(*r.start(), *c->end());
    EXPECT_EQ(*r.end(), *c->start());
    auto rtop = r.at_length(kPi / 2);
    expect_near(rtop->first, {3, 1});
    expect_near(rtop->second, {-1, 0});
    const auto rv = r.vertices();
    ASSERT_EQ(rv.size(), 4u);
    EXPECT_NEAR(rv[0].bulge, 1, 1e-12);
    EXPECT_EQ(rv.back().p, Vec2(0, 0));
}

// The search over running lengths answers as a walk from the start over every piece would,
// zero-length pieces and boundaries included, and measures again once pieces are added.
TEST(Chain, SearchAgreesWithAWalk) {
    Chain c;
    // The pieces have lengths 0, 1, 0, π and 1, so boundaries lie at 0, 1, 1 + π and 2 + π. The
    // arc runs counterclockwise around (1, 1) from (1, 0) to (1, 2).
    c.segments = {brivok_geom::Segment::line({0, 0}, {0, 0}), brivok_geom::Segment::line({0, 0}, {1, 0}),
                  brivok_geom::Segment::line({1, 0}, {1, 0}),
                  brivok_geom::Segment::arc({{1, 1}, 1, 1.5 * kPi, 0.5 * kPi}, true),
                  brivok_geom::Segment::line({1, 2}, {0, 2})};
    // A chain of a single piece has no other piece to choose from, so the reference walk does not
    // depend on the search being tested.
    const auto one = [](const brivok_geom::Segment& seg) {
        Chain piece;
        piece.segments = {seg};
        return piece;
    };
    const auto walk = [&](double s) -> std::pair<Vec2, Vec2> {
        double before = 0;
        for (const auto& seg : c.segments) {
            // π is right only because the one arc here is a half circle of radius 1. Another arc
            // in the list would need its real length.
            const double len = seg.as_line() ? seg.as_line()->a.dist(seg.as_line()->b) : kPi;
            // A zero-length piece has no direction to give, so it must not answer at a boundary it
            // shares with a longer one.
            if (!(len > 0)) continue;
            // The slack lets the earlier piece answer at a boundary in spite of rounding: 1 +
            // 1e-13 still belongs to the first unit line, not to the arc.
            if (s <= before + len + 1e-12) return *one(seg).at_length(s - before);
            before += len;
        }
        return *one(c.segments.back()).at_length(1e300);
    };
    for (double s : {-1.0, 0.0, 0.5, 1.0, 1.0 + 1e-13, 2.0, 1 + kPi, 1.5 + kPi, 2 + kPi, 50.0}) {
        SCOPED_TRACE(s);
        const auto got = c.at_length(s);
        const auto want = walk(s);
        expect_near(got->first, want.first, 1e-12);
        expect_near(got->second, want.second, 1e-12);
    }
    // The chain has already been measured by the calls above. Its old length was 2 + π, so 4 + π
    // lies 2 along the new line, at (0, 4); with stale lengths the answer would stop at (0, 2).
    c.segments.push_back(brivok_geom::Segment::line({0, 2}, {0, 5}));
    expect_near(c.at_length(4 + kPi)->first, {0, 4});
}

TEST(Curves, HandleValues) {
    // Text is read as hexadecimal and a number by its value: "1A2" and 418 are the same handle.
    const auto h = Handle(0x1A2);
    EXPECT_EQ(curves::handle_value(Json("1A2")), h);
    EXPECT_EQ(curves::handle_value(Json(" +1a2 ")), h);
    EXPECT_EQ(curves::handle_value(Json(418)), h);
    for (const char* bad : {"-5", "1.5", R"("xyz")", R"("")", "null", "true", "[1]", R"({"h":1})"}) {
        EXPECT_FALSE(curves::handle_value(Json::parse(bad))) << bad;
    }
    const Json params = Json::parse(R"({"h":"FF","bad":-1})");
    EXPECT_EQ(curves::handle_param(params, "h"), Handle(255));
    EXPECT_FALSE(curves::handle_param(params, "bad"));
    EXPECT_FALSE(curves::handle_param(params, "none"));
    EXPECT_FALSE(curves::handle_param(Json::parse("[1]"), "h"));
    // Unreadable elements are left out without an error, so the result can be shorter than the
    // list. "A" is hexadecimal 10, while the bare 11 stays 11.
    EXPECT_EQ(curves::handle_list(Json::parse(R"(["A", -1, "zz", 11])")),
              (std::vector<Handle>{Handle(10), Handle(11)}));
}

TEST(Curves, ObjectsByHandleAndLocks) {
    Session s = session();
    auto paper = (*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, ent::Line{{0, 0, 0}, {1, 0, 0}});
    ASSERT_TRUE(paper);
    auto e = curves::entity(s, *paper);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->handle, *paper);
    EXPECT_EQ(curves::entity(s, Handle(0x9999)).error().text(), "no such object");
    EXPECT_EQ(curves::entity(Session::empty(), *paper).error().text(), "no active document");

    // The object says "WALLS" and the lock is set through "walls": the layer is matched without
    // regard to case.
    ent::Common walls;
    walls.layer = "WALLS";
    auto on_walls = (*s.doc_mut())->add(brivok_doc::Space::model(), walls, ent::Line{{0, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(curves::is_locked(s, *on_walls));
    (*s.doc_mut())->layer("walls")->locked = true;
    EXPECT_TRUE(curves::is_locked(s, *on_walls));
    EXPECT_FALSE(curves::is_locked(s, *paper));
    // A handle that names no object counts as not locked, so this answer does not show that the
    // object exists.
    EXPECT_FALSE(curves::is_locked(s, Handle(0x9999)));
}

TEST(Curves, PickAtUsesThePickBoxInTheCurrentSpace) {
    Session s = session();
    (**s.state()).set_view({{0, 0}, 10});
    // The aperture is 0.05625 here, which is why 0.05 from the line hits and 0.06 misses. With a
    // pick box of 0 it shrinks to 0.01875 but does not vanish, and 0.05 misses too.
    EXPECT_DOUBLE_EQ(curves::pick_aperture(s), 1.5 * 3 * 10 / 800);
    const Handle line = *s.add_entity(ent::Line{{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(curves::pick_at(s, {0.5, 0.05}), line);
    EXPECT_FALSE(curves::pick_at(s, {0.5, 0.06}));
    s.settings().pickbox = 0;
    EXPECT_DOUBLE_EQ(curves::pick_aperture(s), 1.5 * 10 / 800);
    EXPECT_FALSE(curves::pick_at(s, {0.5, 0.05}));
    // Objects of another space are not picked.
    (void)(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, ent::Line{{0, 5, 0}, {1, 5, 0}});
    EXPECT_FALSE(curves::pick_at(s, {0.5, 5}));
    EXPECT_FALSE(curves::pick_at(Session::empty(), {0.5, 0}));
}

TEST(Curves, KindDistance) {
    // The point lies behind the ray's start, about 5.83 from it. The answer 3 is the distance to
    // the endless line through the ray.
    const auto ray = ent::EntityKind::of<Type::Ray>(ent::RayLine{{0, 0, 0}, {1, 0, 0}});
    EXPECT_DOUBLE_EQ(curves::kind_distance(ray, {-5, 3}), 3);
    // A line ends at its end points: the nearest is (1, 0), at offsets 3 and 4.
    EXPECT_DOUBLE_EQ(curves::kind_distance(ent::Line{{0, 0, 0}, {1, 0, 0}}, {4, 4}), 5);
    // The distance is to the curve, not to the disc, so the centre is a full radius away.
    EXPECT_DOUBLE_EQ(curves::kind_distance(ent::Circle{{0, 0, 0}, 2}, {0, 0}), 2);
    EXPECT_DOUBLE_EQ(curves::kind_distance(ent::Circle{{0, 0, 0}, 2}, {0, 5}), 3);
    // The whole circle would be 2 away at (0, -1), but the arc covers only the first quadrant, so
    // its end (1, 0) is nearest.
    EXPECT_NEAR(curves::kind_distance(ent::Arc{{0, 0, 0}, 1, 0, kPi / 2}, {0, -3}), std::hypot(1, 3), 1e-12);
    EXPECT_DOUBLE_EQ(curves::kind_distance(ent::Point{{1, 1, 0}, 0}, {4, 5}), 5);
    EXPECT_TRUE(std::isinf(curves::kind_distance(ent::EntityKind(ent::Unknown{}), {0, 0})));
}

TEST(Curves, SplineParameterAndReversal) {
    // Degree 1 over evenly spaced points makes x = 3t, so x = 1.5 belongs to t = 0.5 and t = 0.25
    // gives 0.75.
    const auto sp = brivok_geom::Spline::from_control({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1);
    const double t = curves::spline_param_of(sp, {1.5, 2});
    EXPECT_NEAR(t, 0.5, 1e-6);
    expect_near(curves::reverse_spline(sp).eval(0.25), sp.eval(0.75));
    auto sub = curves::sub_spline(sp, 0.25, 0.75);
    ASSERT_TRUE(sub);
    expect_near(sub->eval(sub->domain().first), {0.75, 0});

    // Bulge and widths belong to the segment that leaves a vertex. Reversed, they move to the
    // segment's other end, the bulge changes sign and the two widths swap: 0.5, 1, 2 on (0, 0)
    // becomes -0.5, 2, 1 on (1, 0).
    const std::vector<PolyVertex> open = {{{0, 0}, 0.5, 1, 2}, {{1, 0}, 0, 3, 4}, {{2, 0}, 0, 0, 0}};
    EXPECT_EQ(curves::reverse_vertices(open, false),
              (std::vector<PolyVertex>{{{2, 0}, 0, 4, 3}, {{1, 0}, -0.5, 2, 1}, {{0, 0}, 0, 0, 0}}));
    EXPECT_EQ(curves::reverse_vertices(open, true),
              (std::vector<PolyVertex>{{{2, 0}, 0, 4, 3}, {{1, 0}, -0.5, 2, 1}, {{0, 0}, 0, 0, 0}}));
    // The last vertex carries the closing segment from (1, 1) to (0, 0). Reversed, that segment
    // leaves (0, 0), which is now last, with -0.25, 8, 7.
    const std::vector<PolyVertex> closed = {{{0, 0}, 0.5, 0, 0}, {{1, 0}, 0, 0, 0}, {{1, 1}, 0.25, 7, 8}};
    EXPECT_EQ(curves::reverse_vertices(closed, true),
              (std::vector<PolyVertex>{{{1, 1}, 0, 0, 0}, {{1, 0}, -0.5, 0, 0}, {{0, 0}, -0.25, 8, 7}}));
    // A lone vertex has no segment to turn round and comes back unchanged, bulge included.
    EXPECT_EQ(curves::reverse_vertices({{{3, 3}, 1, 1, 1}}, false), (std::vector<PolyVertex>{{{3, 3}, 1, 1, 1}}));
    EXPECT_TRUE(curves::reverse_vertices({}, true).empty());
    EXPECT_DOUBLE_EQ(curves::dist_inf({{0, 0}, {1, 0}}, {-5, 3}), 3);
    // Two equal points define no line, so the distance to the point itself is used: offsets 3 and
    // 4 give 5.
    EXPECT_DOUBLE_EQ(curves::dist_inf({{1, 1}, {1, 1}}, {4, 5}), 5);
}
