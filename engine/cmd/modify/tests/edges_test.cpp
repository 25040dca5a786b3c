// The cutting and boundary edges, and positions along pieces.
#include "doc/tables/layer.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_geom::kPi;
using brivok_geom::Segment;
using cmd::modify::EdgeOpts;
using Type = ent::EntityKind::Type;

namespace {

std::vector<Segment> edges(const Session& s, const EdgeOpts& opts, Handle self) {
    auto r = cmd::modify::edge_set(s, opts, self);
    EXPECT_TRUE(r);
    return r ? r->segments : std::vector<Segment>{};
}

}  // namespace

TEST(Edges, WhatServesAndHowFar) {
    Session s = session();
    brivok_doc::tables::Layer off;
    off.name = "Off";
    off.on = false;
    (*s.doc_mut())->layers.push_back(off);
    ent::Common on_off;
    on_off.layer = "off";

    const Handle self = add(s, ent::Line{{0, -3, 0}, {2, -3, 0}});
    const Handle line = add(s, ent::Line{{0, 0, 0}, {2, 0, 0}});
    add(s, ent::EntityKind::of<Type::Ray>(ent::RayLine{{0, 5, 0}, {1, 0, 0}}));
    ent::LwPolyline closed;
    closed.vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}};
    closed.closed = true;
    add(s, closed);
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 1, 0, kPi / 18});
    add(s, ent::Line{{0, 9, 0}, {1, 9, 0}}, on_off);
    const Handle hidden = add(s, ent::Line{{0, 8, 0}, {1, 8, 0}});
    (*s.doc_mut())->hidden_objects.insert(hidden);
    add(s, ent::Line{{0, 7, 0}, {1, 7, 0}}, {}, brivok_doc::Space::paper("Layout1"));

    const auto plain = edges(s, {}, self);
    ASSERT_EQ(plain.size(), 6u);  // the line, the ray, three sides, the arc
    EXPECT_EQ(plain[0], Segment::line({0, 0}, {2, 0}));
    // A ray runs on from its base only.
    EXPECT_EQ(plain[1], Segment::line({0, 5}, {1e8, 5}));
    EXPECT_EQ(plain[4], Segment::line({1, 1}, {0, 0}));
    ASSERT_TRUE(plain[5].is_arc());

    const auto longer = edges(s, {.edges = std::nullopt, .extend_edges = true}, self);
    ASSERT_EQ(longer.size(), 6u);
    EXPECT_EQ(longer[0], Segment::line({-1e8, 0}, {2 + 1e8, 0}));
    EXPECT_EQ(longer[4], plain[4]);  // closed polylines stay as they are
    EXPECT_NEAR(longer[5].as_arc()->arc.start, 0, 0);
    EXPECT_NEAR(longer[5].as_arc()->arc.end, 2 * kPi - 1e-12, 1e-15);

    // Listed edges only (the object itself never); an empty list gives none.
    const auto listed = edges(s, {.edges = std::vector<Handle>{arc, self, hidden}}, self);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].is_arc());
    EXPECT_TRUE(edges(s, {.edges = std::vector<Handle>{}}, self).empty());
    (void)line;
}

TEST(Edges, OpenPolylineLengthenedAtItsEnds) {
    Session s = session();
    ent::LwPolyline p;
    p.vertices = {{{0, 0}}, {{1, 0}, 1}, {{1, 2}}, {{2, 2}, 0.5}, {{3, 2}}};  // straight, arc, straight, arc
    add(s, p);
    const auto got = edges(s, {.edges = std::nullopt, .extend_edges = true}, Handle(0));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], Segment::line({-1e8, 0}, {1, 0}));
    EXPECT_EQ(got[1], p.polyline().segments()[1]);  // a middle arc stays
    EXPECT_EQ(got[2], Segment::line({1, 2}, {2, 2}));
    EXPECT_NEAR(got[3].as_arc()->arc.end, 2 * kPi - 1e-12, 1e-15);  // the end arc becomes its circle
}

TEST(Edges, ParamOn) {
    const Segment ccw = Segment::arc({{0, 0}, 1, 0, kPi / 2}, true);
    const Segment cw = ccw.reversed();
    struct Case {
        Segment piece;
        Vec2 p;
        double want;
    };
    const std::vector<Case> cases = {
        {ccw, {1, 1}, 0.5},       {cw, {1, 1}, 0.5},
        {ccw, {-1, 0.1}, 1.0},    {cw, {-1, 0.1}, 0.0},   // beyond the end
        {ccw, {1, -0.01}, 1.0},   {cw, {1, -0.01}, 0.0},  // just before the start: nearly a full turn
        {Segment::line({0, 0}, {2, 0}), {3, 5}, 1.0},    {Segment::line({0, 0}, {2, 0}), {-1, 5}, 0.0},
        {Segment::line({1, 1}, {1, 1}), {5, 5}, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(cmd::modify::param_on(c.piece, c.p), c.want, 1e-12) << c.p.x << "," << c.p.y;
}
