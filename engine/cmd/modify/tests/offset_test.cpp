// OFFSET: the geometry per kind, the JSON face and the typed face.
#include <cmath>

#include <fmt/format.h>

#include "doc/header.hpp"
#include "engine/cmd/modify/offset.hpp"
#include "engine/doc_state.hpp"
#include "engine/sysvar.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"
#include "geom/polyline.hpp"
#include "geom/spline.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_geom::PolyVertex;
using cmd::modify::offset_kind;
using cmd::modify::offset_points;
using Type = ent::EntityKind::Type;

namespace {

ent::LwPolyline poly(std::vector<PolyVertex> v, bool closed = false) {
    ent::LwPolyline p;
    p.vertices = std::move(v);
    p.closed = closed;
    return p;
}

std::size_t undo_steps(const Session& s) { return (**s.state()).undo_stack().size(); }

double header_real(const Session& s, const char* name) { return (*s.doc())->header.f64(name, -99); }

}  // namespace

TEST(OffsetGeometry, LinesCirclesArcsAndRays) {
    // A line goes to the side of the point at its height; a point on its line offsets left.
    EXPECT_EQ(*offset_kind(ent::Line{p3(0, 0, 4), p3(10, 0, 4)}, 2, {5, -7}),
              ent::EntityKind(ent::Line{p3(0, -2, 4), p3(10, -2, 4)}));
    EXPECT_EQ(*offset_kind(ent::Line{p3(0, 0), p3(10, 0)}, 2, {20, 0}), ent::EntityKind(ent::Line{p3(0, 2), p3(10, 2)}));
    EXPECT_EQ(*offset_kind(ent::Line{p3(3, 3), p3(3, 3)}, 2, {0, 0}), ent::EntityKind(ent::Line{p3(3, 3), p3(3, 3)}));

    // Circles and arcs grow or shrink by the side; a radius that vanishes gives none.
    EXPECT_FALSE(offset_kind(ent::Circle{p3(0, 0), 2}, 3, {0, 0}));
    EXPECT_FALSE(offset_kind(ent::Circle{p3(0, 0), 5}, 5, {1, 0}));
    EXPECT_NEAR(offset_kind(ent::Circle{p3(0, 0), 5}, 4.999, {1, 0})->get_if<Type::Circle>()->radius, 0.001, 1e-12);
    EXPECT_EQ(*offset_kind(ent::Circle{p3(0, 0), 2}, 3, {2, 0}), ent::EntityKind(ent::Circle{p3(0, 0), 5}));
    EXPECT_EQ(*offset_kind(ent::Arc{p3(1, 1, 2), 4, -1, 7}, 1, {1, 2}),
              ent::EntityKind(ent::Arc{p3(1, 1, 2), 3, brivok_geom::norm_angle(-1), brivok_geom::norm_angle(7)}));

    // A ray keeps its direction, its base moves.
    auto ray = offset_kind(ent::EntityKind::of<Type::Ray>({p3(0, 0), p3(0, 1)}), 2, {-5, 5});
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->type(), Type::Ray);
    EXPECT_EQ(ray->as<ent::RayLine>()->base, p3(-2, 0));
    EXPECT_EQ(ray->as<ent::RayLine>()->dir, p3(0, 1));

    EXPECT_FALSE(offset_kind(ent::Point{p3(0, 0)}, 1, {1, 1}));
    EXPECT_FALSE(offset_kind(ent::EntityKind::of<Type::Polyline3d>({}), 1, {1, 1}));
}

TEST(OffsetGeometry, PointLists) {
    const std::vector<Vec2> l{{0, 0}, {10, 0}, {10, 10}};
    const auto open = offset_points(l, 1, false);
    expect_near(open[0], {0, 1});
    expect_near(open[2], {9, 10});
    expect_near(open[1], Vec2{10, 0} + Vec2{-1, 1} / std::sqrt(2.0));
    EXPECT_EQ(offset_points(std::vector<Vec2>{{1, 1}}, 2, false), (std::vector<Vec2>{{1, 3}}));
    EXPECT_EQ(offset_points(std::vector<Vec2>{{1, 1}}, 2, true), (std::vector<Vec2>{{1, 1}}));
    EXPECT_TRUE(offset_points({}, 2, true).empty());
    // Coincident neighbours give no chord: the point stays.
    EXPECT_EQ(offset_points(std::vector<Vec2>{{1, 1}, {1, 1}}, 2, false)[0], Vec2(1, 1));
}

TEST(OffsetGeometry, Polylines) {
    // An open L offset outward: the corner vertex moves to the joint of the two offset pieces.
    auto l = offset_kind(poly({{{0, 0}}, {{10, 0}}, {{10, 10}}}), 1, {5, -3});
    ASSERT_TRUE(l);
    const auto& v = l->get_if<Type::LwPolyline>()->vertices;
    ASSERT_EQ(v.size(), 3u);
    expect_near(v[0].p, {0, -1});
    expect_near(v[1].p, {11, -1});
    expect_near(v[2].p, {11, 10});

    // A closed square offset inward: as many vertices as pieces, no end vertex.
    auto sq = offset_kind(poly({{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}}, true), 1, {5, 5});
    ASSERT_TRUE(sq);
    const auto& q = sq->get_if<Type::LwPolyline>()->vertices;
    ASSERT_EQ(q.size(), 4u);
    expect_near(q[0].p, {1, 1});
    expect_near(q[2].p, {9, 9});
    EXPECT_TRUE(sq->get_if<Type::LwPolyline>()->closed);
    // Inward to its middle and past it there is no offset (it would come out a point, or the
    // square turned round); just short of it, a small square.
    const auto square = poly({{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}}, true);
    EXPECT_TRUE(offset_kind(square, 4.999, {5, 5}));
    EXPECT_FALSE(offset_kind(square, 5, {5, 5}));
    EXPECT_FALSE(offset_kind(square, 6, {5, 5}));
    EXPECT_TRUE(offset_kind(square, 6, {50, 5}));

    // A loop with rounded ends: inward as far as its half width its ends vanish, and the sides
    // left meet nowhere; there is no offset then, nor past it, only short of it.
    const auto stadium = poly({{{0, 0}}, {{10, 0}, 1}, {{10, 10}}, {{0, 10}, 1}}, true);
    EXPECT_TRUE(offset_kind(stadium, 4.9, {5, 5}));
    EXPECT_FALSE(offset_kind(stadium, 5, {5, 5}));
    EXPECT_FALSE(offset_kind(stadium, 7, {5, 5}));
    EXPECT_TRUE(offset_kind(stadium, 7, {5, -1}));
    // Rounded corners that vanish, the long sides passing each other while the short ones do not.
    const auto rounded = poly({{{1, 0}}, {{9, 0}, 0.41421356237309503}, {{10, 1}}, {{10, 3}, 0.41421356237309503},
                               {{9, 4}}, {{1, 4}, 0.41421356237309503}, {{0, 3}}, {{0, 1}, 0.41421356237309503}},
                              true);
    EXPECT_TRUE(offset_kind(rounded, 1.5, {5, 2}));
    EXPECT_FALSE(offset_kind(rounded, 3, {5, 2}));

    // A turn back on itself: parallel offset pieces never meet; the vertex is the later piece's start.
    auto back = offset_kind(poly({{{0, 0}}, {{10, 0}}, {{0, 0}}}), 1, {5, 1});
    const auto& b = back->get_if<Type::LwPolyline>()->vertices;
    expect_near(b[1].p, {10, -1});

    // A straight piece, then a half circle clockwise from (10,0) over (15,5) to (20,0), offset
    // outward by 1: the arc grows to radius 6 and the straight piece runs on to meet it.
    auto arc = offset_kind(poly({{{0, 0}}, {{10, 0}, -1}, {{20, 0}}}), 1, {15, 7});
    ASSERT_TRUE(arc);
    const auto& a = arc->get_if<Type::LwPolyline>()->vertices;
    ASSERT_EQ(a.size(), 3u);
    expect_near(a[0].p, {0, 1});
    expect_near(a[2].p, {21, 0});
    expect_near(a[1].p, {15 - std::sqrt(36.0 - 1.0), 1});
    // The arc piece now runs from its joint at y = 1 to (21, 0): its bulge is recomputed from its
    // centre (15, 0), so its mid point lies on the offset circle of radius 6.
    const auto piece = brivok_geom::curve::bulge_to_arc(a[1].p, a[2].p, a[1].bulge);
    ASSERT_TRUE(piece);
    EXPECT_NEAR(piece->arc.center.x, 15, 1e-9);
    EXPECT_NEAR(piece->arc.center.y, 0, 1e-9);
    EXPECT_NEAR(piece->arc.radius, 6, 1e-9);

    // An arc piece that would vanish is dropped; its neighbours then meet at their crossing.
    auto dropped = offset_kind(poly({{{0, 0}}, {{10, 0}, 1}, {{12, 0}}, {{22, 10}}}), 1.5, {5, 3});
    ASSERT_TRUE(dropped);
    const auto& dv = dropped->get_if<Type::LwPolyline>()->vertices;
    ASSERT_EQ(dv.size(), 3u);
    expect_near(dv[1].p, {13.5 - 1.5 * std::sqrt(2.0), 1.5});
    EXPECT_EQ(dv[0].bulge, 0.0);

    EXPECT_FALSE(offset_kind(poly({}), 1, {0, 0}));
}

// A piece shorter than what its corners take off it, on the inside of the offset, would come out
// running back, a loop tied in the offset: it goes and its neighbours meet where they cross.
TEST(OffsetGeometry, PiecesThatRunBackGo) {
    struct Case {
        std::vector<Vec2> source;
        bool closed;
        Vec2 side;
        std::vector<Vec2> offset;
    };
    const Case cases[] = {
        // A plate with a small chamfer, inward and outward.
        {{{0, 0}, {9.5, 0}, {10, 0.5}, {10, 10}, {0, 10}}, true, {5, 5}, {{2, 2}, {8, 2}, {8, 8}, {2, 8}}},
        {{{0, 0}, {9.5, 0}, {10, 0.5}, {10, 10}, {0, 10}},
         true,
         {5, -5},
         {{-2, -2}, {7.5 + 2 * std::sqrt(2.0), -2}, {12, 2.5 - 2 * std::sqrt(2.0)}, {12, 12}, {-2, 12}}},
        // The chamfer as the closing piece, and on an open polyline.
        {{{10, 0.5}, {10, 10}, {0, 10}, {0, 0}, {9.5, 0}}, true, {5, 5}, {{8, 2}, {8, 8}, {2, 8}, {2, 2}}},
        {{{0, 5}, {0, 0}, {9.5, 0}, {10, 0.5}, {10, 10}}, false, {5, 5}, {{2, 5}, {2, 2}, {8, 2}, {8, 10}}},
    };
    for (const Vec2 o : {Vec2{0, 0}, Vec2{4.5e6, 5.6e6}}) {
        for (const Case& c : cases) {
            // Every piece is drawn 0.5 wide, and so are those of the offset.
            std::vector<PolyVertex> v;
            for (Vec2 p : c.source) v.push_back({o + p, 0.0, 0.5, 0.5});
            auto made = offset_kind(poly(v, c.closed), 2, o + c.side);
            ASSERT_TRUE(made);
            const auto& out = made->get_if<Type::LwPolyline>()->vertices;
            std::vector<Vec2> got;
            for (std::size_t i = 0; i < out.size(); ++i) {
                got.push_back(out[i].p - o);
                if (c.closed || i + 1 < out.size()) {
                    EXPECT_EQ(out[i].start_width + out[i].end_width, 1.0) << i;
                }
            }
            test::draw::expect_near(got, c.offset, 1e-8);
        }
    }
}

// Where the source is narrower than twice the distance, the loops the offset ties round itself
// go, cut off where it crosses, and so does a loop of it that stays nearer the source: a U offset
// inward past the middle of its arms keeps only its base, whichever vertex the U starts at.
TEST(OffsetGeometry, LoopsNearerTheSourceThanTheDistanceGo) {
    struct Case {
        const char* name;
        std::vector<Vec2> source;
        bool closed;
        Vec2 side;
        double distance;
        std::vector<Vec2> offset;
    };
    const std::vector<Vec2> base = {{2.5, 2.5}, {27.5, 2.5}, {27.5, 5.5}, {2.5, 5.5}};
    const Case cases[] = {
        {"U from its corner", {{0, 0}, {30, 0}, {30, 20}, {26, 20}, {26, 8}, {4, 8}, {4, 20}, {0, 20}}, true, {2, 2}, 2.5,
         base},
        {"U from an arm", {{0, 20}, {0, 0}, {30, 0}, {30, 20}, {26, 20}, {26, 8}, {4, 8}, {4, 20}}, true, {2, 2}, 2.5,
         base},
        {"U from inside", {{26, 8}, {4, 8}, {4, 20}, {0, 20}, {0, 0}, {30, 0}, {30, 20}, {26, 20}}, true, {2, 2}, 2.5,
         base},
        {"arms wide enough", {{0, 0}, {30, 0}, {30, 20}, {26, 20}, {26, 8}, {4, 8}, {4, 20}, {0, 20}}, true, {2, 2}, 1.5,
         {{1.5, 1.5}, {28.5, 1.5}, {28.5, 18.5}, {27.5, 18.5}, {27.5, 6.5}, {2.5, 6.5}, {2.5, 18.5}, {1.5, 18.5}}},
        {"a narrow slot in an open line", {{0, 0}, {10, 0}, {10, -5}, {12, -5}, {12, 0}, {20, 0}}, false, {5, 2}, 3,
         {{0, 3}, {9, 3}, {20, 3}}},
    };
    for (const Vec2 o : {Vec2{0, 0}, Vec2{4.5e6, 5.6e6}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (o.x == 0 ? "" : ", far out"));
            std::vector<PolyVertex> v;
            for (Vec2 p : c.source) v.push_back({o + p, 0.0, 0.5, 0.5});
            auto made = offset_kind(poly(v, c.closed), c.distance, o + c.side);
            ASSERT_TRUE(made);
            const auto& out = made->get_if<Type::LwPolyline>()->vertices;
            ASSERT_EQ(out.size(), c.offset.size());
            // The same loop, from whichever of its vertices it starts.
            std::size_t first = 0;
            while (first < out.size() && out[first].p.dist(o + c.offset[0]) > 1e-8) ++first;
            ASSERT_LT(first, out.size());
            std::vector<Vec2> got;
            for (std::size_t i = 0; i < out.size(); ++i) {
                const PolyVertex& p = out[(first + i) % out.size()];
                got.push_back(p.p - o);
                if (c.closed || i + 1 < out.size()) {
                    EXPECT_EQ(p.start_width + p.end_width, 1.0) << i;
                }
            }
            test::draw::expect_near(got, c.offset, 1e-8);
        }
    }
}

TEST(OffsetGeometry, EllipsesAndSplines) {
    // A full ellipse offset outward: a closed polyline of straight pieces, repeating its first vertex.
    ent::Ellipse e;
    e.center = p3(0, 0);
    e.major = p3(10, 0);
    e.ratio = 0.5;
    auto out = offset_kind(e, 1, {20, 0});
    ASSERT_TRUE(out);
    const auto& pl = *out->get_if<Type::LwPolyline>();
    EXPECT_TRUE(pl.closed);
    expect_near(pl.vertices.front().p, {11, 0});
    expect_near(pl.vertices.back().p, pl.vertices.front().p);
    for (const auto& v : pl.vertices) EXPECT_EQ(v.bulge, 0.0);
    auto in = offset_kind(e, 1, {0, 0});
    expect_near(in->get_if<Type::LwPolyline>()->vertices.front().p, {9, 0});
    e.end = brivok_geom::kPi;
    EXPECT_FALSE(offset_kind(e, 1, {0, 0})->get_if<Type::LwPolyline>()->closed);

    // A spline is refitted through at most 41 offset samples.
    const std::vector<Vec2> fit{{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}};
    const auto spline = brivok_geom::Spline::from_fit(fit, false);
    auto s = offset_kind(spline, 1, {20, -10});
    ASSERT_TRUE(s);
    const auto& fitted = *s->get_if<Type::Spline>();
    EXPECT_EQ(fitted.fit.size(), 41u);
    EXPECT_NEAR(fitted.fit.front().dist({0, 0}), 1, 1e-9);
    EXPECT_LT(fitted.fit.front().y, 0);  // to the right of the direction of travel
    // A short straight spline needs few samples: all of them are kept.
    const auto small = brivok_geom::Spline::from_control({{0, 0}, {0.01, 0}}, 1);
    const std::size_t samples = small.tessellate(0.001).size();
    ASSERT_LE(samples, 40u);
    auto few = offset_kind(small, 1, {0.005, 1});
    ASSERT_TRUE(few);
    EXPECT_EQ(few->get_if<Type::Spline>()->fit.size(), samples);
    // The side is told where the curve passes nearest the point: toward the centre of a quarter
    // of an ellipse (the point beyond the chord of its ends), and each side of an S-shaped spline.
    e.end = brivok_geom::kPi / 2;
    for (const auto& [side, first] : {std::pair{Vec2{1, 1}, Vec2{9, 0}}, std::pair{Vec2{9, 9}, Vec2{11, 0}}}) {
        auto quarter = offset_kind(e, 1, side);
        ASSERT_TRUE(quarter);
        EXPECT_NEAR(quarter->get_if<Type::LwPolyline>()->vertices.front().p.dist(first), 0, 0.1);
    }
    auto gap = [](const brivok_geom::Spline& sp, Vec2 p) {
        double best = INFINITY;
        for (Vec2 q : sp.tessellate(0.001)) best = std::min(best, q.dist(p));
        return best;
    };
    for (const Vec2 side : {Vec2{10, 4}, Vec2{10, 6}, Vec2{30, 4}, Vec2{20, 1}, Vec2{20, -1}}) {
        auto moved = offset_kind(spline, 0.5, side);
        ASSERT_TRUE(moved);
        EXPECT_NEAR(gap(*moved->get_if<Type::Spline>(), side), gap(spline, side) - 0.5, 0.05) << side.x << "," << side.y;
    }
    // A spline of many bends keeps them: twenty waves are not sampled flat.
    std::vector<Vec2> waves;
    for (int i = 0; i <= 160; ++i) waves.push_back({i * 0.25, 0.5 * std::sin(i * 0.25 * brivok_geom::kPi)});
    const auto wavy = brivok_geom::Spline::from_fit(waves, false);
    auto parallel = offset_kind(wavy, 0.05, {1, 5});
    ASSERT_TRUE(parallel);
    const auto& copy = *parallel->get_if<Type::Spline>();
    for (const Vec2 q : copy.tessellate(0.001)) EXPECT_NEAR(gap(wavy, q), 0.05, 0.005) << q.x << "," << q.y;
    // Inward as far as the half minor axis there is no offset of a whole ellipse.
    const ent::Ellipse whole{p3(0, 0), p3(4, 0), 0.5, 0, brivok_geom::kTau};
    EXPECT_TRUE(offset_kind(whole, 1.9, {0, 0}));
    EXPECT_FALSE(offset_kind(whole, 2, {0, 0}));
    EXPECT_TRUE(offset_kind(whole, 5, {10, 0}));
}

TEST(Offset, JsonFace) {
    Session s = session();
    const Handle c = add_current(s, ent::Circle{p3(0, 0), 2});
    auto r = s.execute("offset", Json{{"handle", c.hex()}, {"distance", 3}, {"side", Json::array({0, 0})}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `offset`: cannot offset that object");
    r = s.execute("offset", Json{{"handle", c.hex()}, {"distance", -3}, {"side", Json::array({4, 0})}});
    ASSERT_TRUE(r) << r.error().text();
    const Handle made = *Handle::parse_hex(r->at("handle").get<std::string>());
    EXPECT_EQ(entity(s, made).kind, ent::EntityKind(ent::Circle{p3(0, 0), 5}));
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Offset");

    // The copy on the current layer, the locked source kept although erasing was asked for.
    auto d = s.doc_mut();
    (*d)->ensure_layer("Walls");
    (*d)->ensure_layer("Fixed");
    (*d)->layer("Fixed")->locked = true;
    (*d)->header.set_str("CLAYER", "Walls");
    ent::Common fixed;
    fixed.layer = "fixed";
    const Handle line = *(*d)->add(brivok_doc::Space::model(), fixed, ent::Line{p3(0, 0), p3(10, 0)});
    r = s.execute("offset", Json::parse(R"({"handle":")" + line.hex() +
                                        R"(","distance":1,"side":[5,5],"layer":"CURRENT","erase":true})"));
    ASSERT_TRUE(r) << r.error().text();
    const ent::Entity copy = entity(s, *Handle::parse_hex(r->at("handle").get<std::string>()));
    EXPECT_EQ(copy.common.layer, "Walls");
    EXPECT_TRUE((*s.doc())->entity(line));
    // Erasing an unlocked source.
    r = s.execute("offset", Json{{"handle", made.hex()}, {"distance", 1}, {"side", Json::array({9, 0})}, {"erase", true}});
    ASSERT_TRUE(r);
    EXPECT_FALSE((*s.doc())->entity(made));

    const auto steps = undo_steps(s);
    const std::string h = "\"handle\":\"" + line.hex() + "\"";
    const std::pair<std::string, const char*> cases[] = {
        {R"({"handles":[]})", "invalid parameters for `offset`: `handle` is required"},
        {"{" + h + R"(,"side":[0,0]})", "invalid parameters for `offset`: `distance` (number) is required"},
        {"{" + h + R"(,"distance":1e308,"side":[0,0]})", "invalid parameters for `offset`: `distance` must be at most 1e12"},
        {"{" + h + R"(,"distance":1})", "invalid parameters for `offset`: `side` ([x, y]) is required"},
        {R"({"handle":"FFFF","distance":1,"side":[0,0]})", "invalid parameters for `offset`: no such object"},
        {"{" + h + R"(,"distance":1,"side":[0,0],"layer":"other"})",
         "invalid parameters for `offset`: `layer` is \"source\" or \"current\""},
    };
    for (const auto& [params, message] : cases) {
        auto bad = s.execute("offset", Json::parse(params));
        ASSERT_FALSE(bad) << params;
        EXPECT_EQ(bad.error().text(), message) << params;
    }
    EXPECT_EQ(undo_steps(s), steps);
}

TEST(Offset, TypedDistanceAndOptions) {
    Session s = session();
    type(s, {"offset"});
    EXPECT_EQ(s.output().back(), "Current settings: Erase source=No  Layer=Source  OFFSETGAPTYPE=0");
    EXPECT_EQ(s.prompt_text(), "Specify offset distance [Through/Erase/Layer] <Through>");
    for (const char* bad : {"0", "-2", "abc"}) {
        type(s, {bad});
        EXPECT_EQ(s.output().back(), "Requires a positive distance.") << bad;
    }
    type(s, {"1e308"});
    EXPECT_EQ(s.output().back(), "The distance is too large.");
    type(s, {"1,1", "1,1"});
    EXPECT_EQ(s.output().back(), "Requires a positive distance.");
    EXPECT_EQ(s.prompt_text(), "Specify second point");
    type(s, {"4,5"});
    EXPECT_EQ(header_real(s, "OFFSETDIST"), 5.0);
    EXPECT_EQ(s.prompt_text(), "Select object to offset [Exit/Undo] <Exit>");
    type(s, {""});
    EXPECT_EQ(s.running_command(), nullptr);

    // The options: any text starting with y sets OFFSETERASE; x is refused; Layer Current.
    type(s, {"offset"});
    EXPECT_EQ(s.prompt_text(), "Specify offset distance [Through/Erase/Layer] <5.0000>");
    type(s, {"e"});
    EXPECT_EQ(s.prompt_text(), "Erase source object after offsetting? [Yes/No] <No>");
    type(s, {"xyz"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {"yep", "l", "c"});
    EXPECT_EQ((*s.doc())->header.i64("OFFSETERASE", -1), 1);
    EXPECT_EQ((*s.doc())->header.i64("OFFSETLAYER", -1), 1);
    type(s, {"e"});
    EXPECT_EQ(s.prompt_text(), "Erase source object after offsetting? [Yes/No] <Yes>");
    type(s, {"n", ""});  // Enter takes the stored distance
    EXPECT_EQ(s.prompt_text(), "Select object to offset [Exit/Undo] <Exit>");
    type(s, {"exit"});
    type(s, {"offset"});
    EXPECT_EQ(s.output().back(), "Current settings: Erase source=No  Layer=Current  OFFSETGAPTYPE=0");
    s.cancel();

    // Enter without a stored distance chooses Through.
    Session t = session();
    type(t, {"offset", ""});
    EXPECT_EQ(t.prompt_text(), "Select object to offset [Exit/Undo] <Exit>");
}

TEST(Offset, OptionsThroughSetvar) {
    // A new drawing holds neither option, yet SETVAR sets them as the machine reads them.
    Session s = session();
    EXPECT_EQ(sysvars::get(s, "offseterase"), Json(0));
    EXPECT_EQ(sysvars::get(s, "OFFSETLAYER"), Json(0));
    ASSERT_TRUE(sysvars::set(s, "OFFSETERASE", Json("1")));
    ASSERT_TRUE(sysvars::set(s, "OFFSETLAYER", Json(1u)));
    EXPECT_EQ(sysvars::set(s, "OFFSETERASE", Json(2u)).error().text(),
              "invalid parameters for `setvar`: invalid value for OFFSETERASE (expected 0 or 1)");
    type(s, {"offset"});
    EXPECT_EQ(s.output().back(), "Current settings: Erase source=Yes  Layer=Current  OFFSETGAPTYPE=0");
    EXPECT_EQ(s.prompt_text(), "Specify offset distance [Through/Erase/Layer] <Through>");
    type(s, {"e"});
    EXPECT_EQ(s.prompt_text(), "Erase source object after offsetting? [Yes/No] <Yes>");
    s.cancel();
}

TEST(Offset, TypedMultipleAndUndo) {
    Session s = session();
    s.set_viewport_size({800, 600});
    const Handle l = add_current(s, ent::Line{p3(0, 0), p3(10, 0)});
    const auto steps = undo_steps(s);
    type(s, {"offset", "2", "5,0"});
    EXPECT_EQ(s.selection(), std::vector<Handle>{l});
    EXPECT_EQ(s.prompt_text(), "Specify point on side to offset [Exit/Multiple/Undo] <Exit>");
    type(s, {"m"});
    EXPECT_EQ(s.prompt_text(), "Specify point on side to offset [Exit/Undo] <next object>");
    type(s, {"5,100", "5,100", "5,100"});
    EXPECT_EQ(model_lines(s).size(), 4u);
    EXPECT_EQ(model_lines(s).back().first, p3(0, 6));  // each copy from the one before
    type(s, {"u"});
    EXPECT_EQ(model_lines(s).size(), 3u);
    type(s, {"5,100"});
    EXPECT_EQ(model_lines(s).back().first, p3(0, 6));
    type(s, {"", ""});  // Enter leaves Multiple, Enter again ends
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(undo_steps(s), steps + 1);  // the whole run is one step
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model_lines(s).size(), 1u);

    // An offset beyond the drawing's range is refused when it is asked for; the ones before stay.
    type(s, {"offset", "4e11", "5,0", "m", "5,1e12", "5,1e12", "5,1e12"});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    type(s, {"", ""});
    EXPECT_EQ(model_lines(s).size(), 3u);
    ASSERT_TRUE(s.undo());

    // Undo after an erasing offset brings the source back; a missed pick is told.
    type(s, {"offset", "e", "y", "2", "50,50"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    type(s, {"5,0", "5,1"});
    EXPECT_FALSE((*s.doc())->entity(l));
    type(s, {"u"});
    EXPECT_TRUE((*s.doc())->entity(l));
    EXPECT_EQ((*s.doc())->header.i64("OFFSETERASE", -1), 1);  // the options stay as entered
    type(s, {"u"});
    EXPECT_EQ(s.output().back(), "Nothing to undo.");
    type(s, {"m"});  // ignored without an object
    EXPECT_EQ(s.prompt_text(), "Select object to offset [Exit/Undo] <Exit>");
    s.cancel();
}

TEST(Offset, MultipleWithEraseKeepsTheCopies) {
    Session s = session();
    s.set_viewport_size({800, 600});
    const Handle l = add_current(s, ent::Line{p3(0, 0), p3(10, 0)});
    type(s, {"offset", "e", "y", "2", "5,0", "m", "5,100", "5,100", "5,100"});
    // The picked line goes; each copy stays as the next is made from it.
    EXPECT_FALSE((*s.doc())->entity(l));
    ASSERT_EQ(model_lines(s).size(), 3u);
    EXPECT_EQ(model_lines(s).back().first, p3(0, 6));
    type(s, {"u", "u"});
    ASSERT_EQ(model_lines(s).size(), 1u);
    type(s, {"5,100"});
    EXPECT_EQ(model_lines(s).size(), 2u);
    type(s, {"u", "u"});  // back to the picked line, which is erased again by its next offset
    EXPECT_TRUE((*s.doc())->entity(l));
    type(s, {"5,100"});
    EXPECT_FALSE((*s.doc())->entity(l));
    type(s, {"", ""});
    EXPECT_EQ(s.running_command(), nullptr);
    // Outside Multiple mode each object picked is erased, a copy of this run as well.
    type(s, {"offset", "", "0,2", "0,50", "", ""});
    EXPECT_EQ(model_lines(s).size(), 1u);
}

TEST(Offset, ThroughAndPreview) {
    Session s = session();
    s.set_viewport_size({800, 600});
    const Handle c = add_current(s, ent::Circle{p3(0, 0), 2});
    type(s, {"offset", "t", "0,2"});
    EXPECT_EQ(s.prompt_text(), "Specify through point [Exit/Multiple/Undo] <Exit>");
    std::vector<ent::EntityKind> out;
    s.running_machine()->preview(s, {0, 5}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].get_if<Type::Circle>()->radius, 5, 1e-3);
    type(s, {"0,7"});
    EXPECT_NEAR(entity(s, model(s).back().handle).kind.get_if<Type::Circle>()->radius, 7, 1e-3);
    // A kind that cannot be offset is told; the command goes on.
    add_current(s, ent::Point{p3(10, 10)});
    type(s, {"10,10", "11,11"});
    EXPECT_EQ(s.output().back(), "Cannot offset that object.");
    EXPECT_EQ(s.prompt_text(), "Select object to offset [Exit/Undo] <Exit>");
    s.cancel();
    EXPECT_TRUE((*s.doc())->entity(c));
}

// A copy made through a point passes through it: a circle's at any angle, a line's also beyond its
// end, an arc's also beyond its sweep, far from the origin too.
TEST(Offset, ThroughPointLiesOnTheCopy) {
    const Vec2 o{4.5e6, 5.6e6};
    struct Case {
        ent::EntityKind source;
        Vec2 pick;
        Vec2 through;
    };
    const Case cases[] = {
        {ent::Circle{p3(0, 0), 5}, {5, 0}, {5.86, 4.33}},
        {ent::Line{p3(0, 0), p3(10, 0)}, {5, 0}, {15, 3}},
        {ent::Arc{p3(o.x, o.y), 5, 0, brivok_geom::kPi / 2}, o + Vec2{5, 0}, o + Vec2{-3.1, 7.2}},
    };
    for (const Case& c : cases) {
        Session s = session();
        s.set_viewport_size({800, 600});
        add_current(s, c.source);
        const std::string pick = fmt::format("{},{}", c.pick.x, c.pick.y);
        const std::string through = fmt::format("{},{}", c.through.x, c.through.y);
        type(s, {"offset", "t", pick.c_str(), through.c_str()});
        ASSERT_EQ(model(s).size(), 2u) << through;
        const ent::Entity copy = entity(s, model(s).back().handle);
        EXPECT_NEAR(cmd::modify::through_distance(copy.kind, c.through), 0, 1e-9) << through;
        s.cancel();
    }
}
