// Grip drags, grip options and grip mode matrices over entity kinds.
#include "engine/grips/grips.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "doc/entity/kind.hpp"
#include "doc/entity/viewport_view.hpp"
#include "doc/json.hpp"

using namespace brivok_engine;
using namespace brivok_engine::grips;
namespace ent = brivok_doc::entity;
using brivok_geom::PolyVertex;
using brivok_geom::Vec3;
using Type = ent::EntityKind::Type;

namespace {

constexpr double kEps = 1e-9;

ent::LwPolyline poly(std::vector<PolyVertex> v, bool closed = false) {
    ent::LwPolyline p;
    p.vertices = std::move(v);
    p.closed = closed;
    return p;
}

const ent::LwPolyline& as_poly(const std::optional<EntityKind>& k) { return *k->get_if<Type::LwPolyline>(); }

void expect_pt(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, kEps);
    EXPECT_NEAR(got.y, want.y, kEps);
}

}  // namespace

TEST(GripStretch, LineEndsMoveAloneMidpointMovesAll) {
    const EntityKind line = ent::Line{Vec3{0, 0, 2}, Vec3{10, 0, 2}};
    const auto end = stretch_grip(line, 2, {20, 5});
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, EntityKind(ent::Line{Vec3{0, 0, 2}, Vec3{20, 5, 2}}));  // z kept
    const auto mid = stretch_grip(line, 1, {5, 3});
    ASSERT_TRUE(mid);
    EXPECT_EQ(*mid, EntityKind(ent::Line{Vec3{0, 3, 2}, Vec3{10, 3, 2}}));
    EXPECT_FALSE(stretch_grip(line, 3, {1, 1}));
    EXPECT_FALSE(stretch_grip(line, 0, {NAN, 1}));
    EXPECT_FALSE(stretch_grip(EntityKind(ent::Unknown{}), 0, {1, 1}));
}

TEST(GripStretch, CircleQuadrantsSetRadiusCentreRefuses) {
    const EntityKind circle = ent::Circle{Vec3{1, 1, 0}, 2};
    for (std::size_t i = 1; i <= 4; ++i) {
        const auto r = stretch_grip(circle, i, {1, 6});
        ASSERT_TRUE(r) << i;
        EXPECT_DOUBLE_EQ(r->get_if<Type::Circle>()->radius, 5) << i;
    }
    EXPECT_FALSE(stretch_grip(circle, 2, {1, 1}));
    EXPECT_EQ(stretch_grip(circle, 0, {2, 2})->get_if<Type::Circle>()->center, (Vec3{2, 2, 0}));
}

TEST(GripStretch, ArcRebuiltThroughThreePoints) {
    // Upper half circle of radius 1 about the origin: start (1,0), mid (0,1), end (-1,0).
    const EntityKind arc = ent::Arc{Vec3{0, 0, 0}, 1, 0, brivok_geom::kPi};
    const auto r = stretch_grip(arc, 1, {0, 2});
    ASSERT_TRUE(r);
    const auto& a = *r->get_if<Type::Arc>();
    // Through (1,0), (0,2), (-1,0): centre (0, 0.75), radius 1.25.
    EXPECT_NEAR(a.center.y, 0.75, kEps);
    EXPECT_NEAR(a.radius, 1.25, kEps);
    // Onto the chord through the other two: no arc.
    EXPECT_FALSE(stretch_grip(arc, 1, {0.5, 0}));
}

TEST(GripStretch, EllipseAxesSwapWhenDraggedInsideMinor) {
    ent::Ellipse e;
    e.major = Vec3{4, 0, 0};
    e.ratio = 0.5;  // minor half-length 2
    e.start = 0.5;
    e.end = 2.0;
    // Major end to 1 unit from the centre: nearer than the minor half-length, so the axes swap.
    const auto r = stretch_grip(EntityKind(e), 1, {1, 0});
    ASSERT_TRUE(r);
    const auto& s = *r->get_if<Type::Ellipse>();
    expect_pt(s.major.xy(), {0, 2});
    EXPECT_FALSE(std::signbit(s.major.x));  // not -0
    EXPECT_NEAR(s.ratio, 0.5, kEps);
    EXPECT_NEAR(s.start, brivok_geom::norm_angle(0.5 - brivok_geom::kPi / 2), kEps);
    // A full ellipse keeps its parameters.
    ent::Ellipse full;
    full.major = Vec3{4, 0, 0};
    full.ratio = 0.5;
    const auto f = stretch_grip(EntityKind(full), 1, {1, 0});
    EXPECT_EQ(f->get_if<Type::Ellipse>()->start, 0.0);
    EXPECT_EQ(f->get_if<Type::Ellipse>()->end, brivok_geom::kTau);
    // Minor end beyond the major half-length swaps as well; within it only the ratio changes.
    EXPECT_NEAR(stretch_grip(EntityKind(e), 2, {7, 3})->get_if<Type::Ellipse>()->ratio, 0.75, kEps);
    const auto m = stretch_grip(EntityKind(e), 2, {0, 8});
    expect_pt(m->get_if<Type::Ellipse>()->major.xy(), {0, 8});
    EXPECT_NEAR(m->get_if<Type::Ellipse>()->ratio, 0.5, kEps);
    EXPECT_FALSE(stretch_grip(EntityKind(e), 2, {3, 0}));
}

TEST(GripStretch, PolylineNumberingAndSegmentDrags) {
    // The first segment has zero length, so grip 1 is the midpoint of segment 1.
    const auto p = poly({{{0, 0}}, {{0, 0}}, {{10, 0}}});
    EXPECT_EQ(poly_grip(p, 0), (PolyGrip{PolyGrip::Kind::Vertex, 0}));
    EXPECT_EQ(poly_grip(p, 1), (PolyGrip{PolyGrip::Kind::Segment, 1}));
    EXPECT_EQ(poly_grip(p, 2), (PolyGrip{PolyGrip::Kind::Vertex, 1}));
    EXPECT_EQ(poly_grip(p, 3), (PolyGrip{PolyGrip::Kind::Vertex, 2}));
    EXPECT_FALSE(poly_grip(p, 4));
    EXPECT_EQ(EntityKind(p).grips().size(), 4u);

    // A straight segment's midpoint moves both its vertices; an arc segment's only re-bends.
    const auto sq = poly({{{0, 0}}, {{10, 0}, 1.0}, {{10, 10}}});
    const auto moved = stretch_grip(EntityKind(sq), 1, {5, 2});
    expect_pt(as_poly(moved).vertices[0].p, {0, 2});
    expect_pt(as_poly(moved).vertices[1].p, {10, 2});
    const auto bent = stretch_grip(EntityKind(sq), 3, {12, 5});
    expect_pt(as_poly(bent).vertices[1].p, {10, 0});
    expect_pt(as_poly(bent).vertices[2].p, {10, 10});
    EXPECT_GT(as_poly(bent).vertices[1].bulge, 0);
    EXPECT_LT(as_poly(bent).vertices[1].bulge, 1);
    // A vertex grip moves that vertex only.
    expect_pt(as_poly(stretch_grip(EntityKind(sq), 4, {11, 11})).vertices[2].p, {11, 11});
}

TEST(GripStretch, OtherKinds) {
    // Viewport: the opposite corner stays; crossing it flips nothing.
    ent::Viewport vp;
    vp.center = Vec3{5, 5, 0};
    vp.width = 10;
    vp.height = 10;
    const auto v = stretch_grip(EntityKind(vp), 2, {-2, -4});  // upper right dragged past lower left
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get_if<Type::Viewport>()->center, (Vec3{-1, -2, 0}));
    EXPECT_EQ(v->get_if<Type::Viewport>()->width, 2);
    EXPECT_EQ(v->get_if<Type::Viewport>()->height, 4);
    EXPECT_FALSE(stretch_grip(EntityKind(vp), 2, {0, 20}));

    // Dimension: the text grip places the text by hand; a grip that moves drops the drawn block,
    // one put back where it was keeps it (no edit to record).
    ent::Dimension d;
    d.block = "*D1";
    const auto t = stretch_grip(EntityKind(d), 3, {4, 4});
    EXPECT_TRUE(t->get_if<Type::Dimension>()->userTextPos);
    EXPECT_FALSE(t->get_if<Type::Dimension>()->block);
    EXPECT_EQ(stretch_grip(EntityKind(d), 0, {0, 0})->get_if<Type::Dimension>()->block, "*D1");
    d.kind.tag = ent::DimKind::Tag::Radius;
    d.userTextPos = true;
    EXPECT_FALSE(stretch_grip(EntityKind(d), 2, {4, 4})->get_if<Type::Dimension>()->userTextPos);

    // Ray: grip 1 turns the direction, refused on the base point.
    const auto ray = EntityKind::of<Type::Ray>(ent::RayLine{Vec3{1, 1, 0}, Vec3{1, 0, 0}});
    EXPECT_EQ(stretch_grip(ray, 1, {1, 5})->as<ent::RayLine>()->dir, (Vec3{0, 1, 0}));
    EXPECT_EQ(stretch_grip(ray, 1, {1, 5})->type(), Type::Ray);
    EXPECT_FALSE(stretch_grip(ray, 1, {1, 1}));

    // Table without breaks: every grip moves it whole.
    ent::Table table;
    const auto moved = stretch_grip(EntityKind(table), 0, {3, 4});
    EXPECT_EQ(moved->get_if<Type::Table>()->insert, (Vec3{3, 4, 0}));

    // MLeader landing grip carries the text along.
    ent::MLeader ml;
    ml.leaders = {{Vec3{0, 0, 0}}};
    ml.landing = Vec3{5, 5, 0};
    ml.text = ent::MText{};
    ml.text->insert = Vec3{6, 5, 0};
    const auto l = stretch_grip(EntityKind(ml), 1, {7, 7});
    EXPECT_EQ(l->get_if<Type::MLeader>()->text->insert, (Vec3{8, 7, 0}));
    EXPECT_EQ(stretch_grip(EntityKind(ml), 0, {1, 2})->get_if<Type::MLeader>()->leaders[0][0], (Vec3{1, 2, 0}));
    // ... and a block content with its attributes.
    ml.text.reset();
    ml.block = ent::Insert{};
    ml.block->insert = Vec3{5.36, 5, 0};
    ent::Attrib att;
    att.text.insert = Vec3{5.5, 5.2, 0};
    att.text.alignPt = Vec3{6, 5.2, 0};
    ml.block->attribs = {att};
    const auto b = stretch_grip(EntityKind(ml), 1, {7, 7});
    const auto& block = *b->get_if<Type::MLeader>()->block;
    EXPECT_EQ(block.insert, (Vec3{7.36, 7, 0}));
    EXPECT_EQ(block.attribs[0].text.insert, (Vec3{7.5, 7.2, 0}));
    EXPECT_EQ(block.attribs[0].text.alignPt, (Vec3{8, 7.2, 0}));
}

// A grip dropped on the point it holds gives the object back as it was: an arc or a direction
// rebuilt through its own points rounds, a spline of another program's fit is refitted into
// another curve, and the dimension's text would be pinned where it stands.
TEST(GripStretch, DroppedWhereItLiesChangesNothing) {
    using brivok_geom::Spline;
    // Cubic through three fit points, as files hold it; a refit here makes it a quadratic.
    Spline fitted =
        Spline::from_control({{28.06, 8.81}, {33.96, 7.72}, {46.51, 5.42}, {33.27, 6.14}, {26.26, 6.52}}, 3);
    fitted.fit = {{28.06, 8.81}, {40.06, 6.22}, {26.26, 6.52}};
    ent::Dimension dim;
    dim.p13 = Vec3{0, 0, 0};
    dim.p14 = Vec3{10, 0, 0};
    dim.defpt = Vec3{10, 3, 0};
    dim.textMid = Vec3{5, 3, 0};
    const EntityKind kinds[] = {
        ent::Arc{Vec3{20, 0, 0}, 5, 10 * brivok_geom::kPi / 180, 170 * brivok_geom::kPi / 180},
        ent::Arc{Vec3{0.1, 0.3, 0}, 7.3, 0.5759586531581288, 5.253441048502932},
        EntityKind::of<Type::Ray>(ent::RayLine{Vec3{170, 0, 0}, Vec3{0.4472135954999579, 0.8944271909999159, 0}}),
        EntityKind::of<Type::XLine>(ent::RayLine{Vec3{1, 2, 0}, Vec3{0.6, 0.8, 0}}),
        fitted,
        dim,
    };
    for (const EntityKind& kind : kinds) {
        const std::vector<Vec2> grips = kind.grips();
        for (std::size_t i = 0; i < grips.size(); ++i) {
            const auto r = stretch_grip(kind, i, grips[i]);
            ASSERT_TRUE(r) << static_cast<int>(kind.type()) << " grip " << i;
            EXPECT_EQ(*r, kind) << static_cast<int>(kind.type()) << " grip " << i;
        }
    }
}

// A viewport's corner grip resizes what it shows, not how: the scale stays and every model
// point stays where it lay on the sheet, twisted or not.
TEST(GripStretch, ViewportCornerKeepsScaleAndModelPlace) {
    for (const double twist : {0.0, brivok_geom::kPi / 2, 0.5}) {
        ent::Viewport vp;
        vp.center = Vec3{50, 25, 0};
        vp.width = 100;
        vp.height = 50;
        vp.viewCenter = {3, 4};
        vp.viewHeight = 10;
        vp.twist = twist;
        const auto r = stretch_grip(EntityKind(vp), 2, {150, 100});
        ASSERT_TRUE(r) << twist;
        const ent::Viewport& got = *r->get_if<Type::Viewport>();
        EXPECT_EQ(got.center, (Vec3{75, 50, 0}));
        EXPECT_EQ(got.height, 100);
        EXPECT_NEAR(got.height / got.viewHeight, 5, kEps) << twist;
        const ent::ViewportView was(vp), now(got);
        for (const Vec2 model : {Vec2{3, 4}, Vec2{-7, 2.5}, Vec2{12, -9}}) {
            expect_pt(now.to_paper(model), was.to_paper(model));
        }
    }
}

// A closed control-point curve repeats points to close; a grip on any copy moves every copy, so
// the curve stays closed. An open curve whose ends meet moves only the grip's point.
// An attribute's grip moves it alone, unless its position is locked: it then stays where its
// block puts it, and the reference moves only by its insertion grip.
TEST(GripStretch, LockedAttributeStaysWithItsBlock) {
    ent::Insert ins;
    ins.insert = Vec3{1, 1, 0};
    ent::Attrib free;
    free.text.insert = Vec3{2, 3, 0};
    ent::Attrib fixed = free;
    fixed.lock_position = true;
    ins.attribs = {free, fixed};
    const EntityKind ref(ins);
    const auto moved = stretch_grip(ref, 1, {5, 5});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->get_if<Type::Insert>()->attribs[0].text.insert, (Vec3{5, 5, 0}));
    EXPECT_EQ(moved->get_if<Type::Insert>()->attribs[1].text.insert, (Vec3{2, 3, 0}));
    EXPECT_FALSE(stretch_grip(ref, 2, {5, 5}));
    const auto whole = stretch_grip(ref, 0, {2, 2});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->get_if<Type::Insert>()->attribs[1].text.insert, (Vec3{3, 4, 0}));
}

TEST(GripStretch, ClosedSplineCopiesMoveTogether) {
    using brivok_geom::Spline;
    const std::vector<Vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    Spline clamped = Spline::from_control(square, 3);
    clamped.closed = true;
    Spline periodic;  // degree 2 over four distinct points, the first two repeated at the end
    periodic.degree = 2;
    periodic.control = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}};
    periodic.knots = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    periodic.closed = true;
    Spline open = clamped;
    open.closed = false;
    struct Case {
        const char* name;
        Spline spline;
        std::size_t grip;
        std::vector<std::size_t> moved;
    };
    const Case cases[] = {
        {"clamped, first", clamped, 0, {0, 4}},
        {"clamped, repeated last", clamped, 4, {0, 4}},
        {"clamped, inner", clamped, 2, {2}},
        {"periodic, second", periodic, 1, {1, 5}},
        {"periodic, inner", periodic, 3, {3}},
        {"open with meeting ends", open, 0, {0}},
    };
    const Vec2 to{-3, -4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = stretch_grip(EntityKind(c.spline), c.grip, to);
        ASSERT_TRUE(r);
        const Spline& got = *r->get_if<Type::Spline>();
        EXPECT_EQ(got.closed, c.spline.closed);
        EXPECT_EQ(got.knots, c.spline.knots);
        for (std::size_t i = 0; i < got.control.size(); ++i) {
            const bool moved = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
            EXPECT_EQ(got.control[i], moved ? to : c.spline.control[i]) << i;
        }
    }
}

TEST(GripOptions, OfferedPerGrip) {
    using enum GripAction;
    const auto two = EntityKind(poly({{{0, 0}}, {{10, 0}}}));
    const auto three = EntityKind(poly({{{0, 0}}, {{10, 0}, 0.5}, {{10, 10}}}));
    const EntityKind arc = ent::Arc{Vec3{}, 1, 0, 1};
    const EntityKind line = ent::Line{Vec3{}, Vec3{1, 0, 0}};
    const struct {
        const char* name;
        const EntityKind* kind;
        std::size_t grip;
        std::vector<GripAction> want;
    } cases[] = {
        {"vertex of two", &two, 0, {AddVertex}},
        {"vertex of three", &three, 2, {AddVertex, RemoveVertex}},
        {"straight segment", &three, 1, {AddVertex, ToArc}},
        {"arc segment", &three, 3, {AddVertex, ToLine}},
        {"past the end", &three, 9, {}},
        {"arc end", &arc, 2, {Lengthen}},
        {"arc mid", &arc, 1, {Radius}},
        {"arc centre", &arc, 3, {}},
        {"line start", &line, 0, {Lengthen}},
        {"line mid", &line, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grip_actions(*c.kind, c.grip), c.want);
    }
}

TEST(GripOptions, PolylineEdits) {
    using enum GripAction;
    const auto open = poly({{{0, 0}, 0.5, 1, 2}, {{10, 0}, 0.7}, {{10, 10}}});
    // AddVertex after vertex 0 straightens the curved segment and copies the widths.
    const auto added = grip_action(EntityKind(open), 0, AddVertex, Vec2{5, -3}, std::nullopt);
    ASSERT_TRUE(added);
    ASSERT_EQ(as_poly(added).vertices.size(), 4u);
    EXPECT_EQ(as_poly(added).vertices[0].bulge, 0);
    EXPECT_EQ(as_poly(added).vertices[1], (PolyVertex{{5, -3}, 0, 1, 2}));
    EXPECT_FALSE(grip_action(EntityKind(open), 0, AddVertex, std::nullopt, std::nullopt));

    // Removing vertex 0: an open polyline keeps the other bulges, a closed one straightens its
    // closing segment.
    const auto removed = grip_action(EntityKind(open), 0, RemoveVertex, std::nullopt, std::nullopt);
    EXPECT_EQ(as_poly(removed).vertices[0].bulge, 0.7);
    auto closed = open;
    closed.closed = true;
    closed.vertices[2].bulge = 0.3;
    const auto rc = grip_action(EntityKind(closed), 0, RemoveVertex, std::nullopt, std::nullopt);
    EXPECT_EQ(as_poly(rc).vertices.back().bulge, 0);
    // Removing vertex 1 straightens the segment before it.
    EXPECT_EQ(as_poly(grip_action(EntityKind(open), 2, RemoveVertex, {}, {})).vertices[0].bulge, 0);

    // ToArc on a straight segment bends it; on a vertex it is not offered; through a point on
    // the chord it would be straight.
    const auto straight = poly({{{0, 0}}, {{10, 0}}});
    const auto arc = grip_action(EntityKind(straight), 1, ToArc, Vec2{5, 3}, std::nullopt);
    ASSERT_TRUE(arc);
    EXPECT_NE(as_poly(arc).vertices[0].bulge, 0);
    EXPECT_FALSE(grip_action(EntityKind(straight), 0, ToArc, Vec2{5, 3}, std::nullopt));
    EXPECT_FALSE(grip_action(EntityKind(straight), 1, ToArc, Vec2{5, 0}, std::nullopt));
    EXPECT_FALSE(grip_action(EntityKind(straight), 1, ToArc, Vec2{INFINITY, 0}, std::nullopt));
    EXPECT_EQ(as_poly(grip_action(*arc, 1, ToLine, {}, {})).vertices[0].bulge, 0);
}

TEST(GripOptions, LengthenAndRadius) {
    using enum GripAction;
    const EntityKind line = ent::Line{Vec3{0, 0, 1}, Vec3{10, 0, 1}};
    const auto longer = grip_action(line, 2, Lengthen, std::nullopt, 2.0);
    EXPECT_EQ(longer->get_if<Type::Line>()->b, (Vec3{12, 0, 1}));
    // A point gives the projected length, measured from the fixed end.
    EXPECT_EQ(grip_action(line, 0, Lengthen, Vec2{3, 7}, std::nullopt)->get_if<Type::Line>()->a, (Vec3{3, 0, 1}));
    EXPECT_FALSE(grip_action(line, 2, Lengthen, std::nullopt, -10.0));
    EXPECT_FALSE(grip_action(line, 2, Lengthen, Vec2{-1, 0}, std::nullopt));

    // Quarter arc of radius 2: lengthening its end by π (a half turn more) is fine, by 3π/2 more
    // would close it.
    const EntityKind arc = ent::Arc{Vec3{}, 2, 0, brivok_geom::kPi / 2};
    const auto a = grip_action(arc, 2, Lengthen, std::nullopt, 2 * brivok_geom::kPi / 2);
    EXPECT_NEAR(a->get_if<Type::Arc>()->end, brivok_geom::kPi, kEps);
    EXPECT_FALSE(grip_action(arc, 2, Lengthen, std::nullopt, 3 * brivok_geom::kPi));
    // The arc is π long: changes past nothing or past the full circle (4π) are refused at either
    // end, not wrapped round into an arc near the full circle or near nothing.
    for (const double change : {-3.2, -10.0, 13.0, 20.0}) {
        EXPECT_FALSE(grip_action(arc, 2, Lengthen, std::nullopt, change)) << change;
        EXPECT_FALSE(grip_action(arc, 0, Lengthen, std::nullopt, change)) << change;
    }
    EXPECT_NEAR(grip_action(arc, 0, Lengthen, std::nullopt, -3.0)->get_if<Type::Arc>()->start, 1.5, kEps);
    EXPECT_NEAR(grip_action(arc, 0, Lengthen, Vec2{0, -1}, std::nullopt)->get_if<Type::Arc>()->start,
                3 * brivok_geom::kPi / 2, kEps);
    EXPECT_EQ(grip_action(arc, 1, Radius, std::nullopt, 5.0)->get_if<Type::Arc>()->radius, 5);
    EXPECT_EQ(grip_action(arc, 1, Radius, Vec2{0, 3}, std::nullopt)->get_if<Type::Arc>()->radius, 3);
    EXPECT_FALSE(grip_action(arc, 1, Radius, std::nullopt, 0.0));
    EXPECT_FALSE(grip_action(arc, 1, Radius, std::nullopt, std::nullopt));
    EXPECT_FALSE(grip_action(arc, 1, Lengthen, std::nullopt, 1.0));
}

TEST(GripModes, Matrices) {
    const Vec2 base{1, 1};
    expect_pt(mode_matrix(GripMode::Move, base, {4, 5})->apply({0, 0}), {3, 4});
    expect_pt(mode_matrix(GripMode::Rotate, base, {1, 3})->apply({2, 1}), {1, 2});
    // The scale factor is the bare distance: one unit keeps the size.
    EXPECT_EQ(*mode_matrix(GripMode::Scale, {0, 0}, {0, 1}), brivok_geom::Mat3::identity());
    expect_pt(mode_matrix(GripMode::Mirror, base, {2, 2})->apply({1, 0}), {0, 1});
    EXPECT_FALSE(mode_matrix(GripMode::Stretch, base, {2, 2}));
    EXPECT_FALSE(mode_matrix(GripMode::Scale, base, base));
    EXPECT_FALSE(mode_matrix(GripMode::Mirror, base, base));
}

TEST(GripOptions, JsonNames) {
    EXPECT_EQ(action_from_json(Json("toArc")), GripAction::ToArc);
    EXPECT_EQ(action_from_json(Json::parse(R"({"radius":null})")), GripAction::Radius);
    EXPECT_FALSE(action_from_json(Json("ToArc")));
    EXPECT_FALSE(action_from_json(Json::parse(R"({"radius":1})")));
    EXPECT_FALSE(action_from_json(Json(3)));
    EXPECT_EQ(label(GripAction::ToLine), "conVert to line");
    EXPECT_EQ(banner(GripAction::AddVertex), "** ADD VERTEX **");
}

// A door cut through a wall stays where it was along the path when a vertex grip is dragged: the
// segment leaving the dragged vertex keeps its gaps' distance from its other end, the others from
// their start, whose corner may turn.
TEST(GripStretch, MultilineGapsStayAlongThePath) {
    struct Case {
        const char* name;
        std::size_t grip;
        Vec2 to;
        std::size_t seg;
        double from, upto;  // the gap's path distances from the segment's start afterwards
    };
    const double diag = std::hypot(2.0, 10.0);
    const Case cases[] = {
        {"start pulled back", 0, {-2, 0}, 0, 6, 8},
        {"start pushed into the gap", 0, {5, 0}, 0, 0, 1},
        {"corner moved, first segment", 1, {12, 0}, 0, 4, 6},
        {"corner moved, second segment", 1, {12, 0}, 1, diag - 7, diag - 5},
        {"end moved", 2, {10, 12}, 1, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vec2> pts = {{0, 0}, {10, 0}, {10, 10}};
        ent::MLine m = ent::MLine::make({}, pts, false, ent::mline::MLineJust::Top, 1.0);
        const auto O0 = m.offsets();
        // Gaps across both elements: 4 to 6 along the first segment, 3 to 5 along the second.
        const double gap[2][2] = {{4, 6}, {3, 5}};
        for (std::size_t s = 0; s < 2; ++s) {
            const auto M = m.miters();
            const auto D = m.directions();
            for (std::size_t e = 0; e < O0.size(); ++e) {
                const double a = O0[e] * M[s].dot(D[s]);
                m.vertices[s].cuts.push_back({e, gap[s][0] - a, gap[s][1] - a});
            }
        }
        const auto out = stretch_grip(EntityKind(m), c.grip, c.to);
        ASSERT_TRUE(out);
        const ent::MLine& r = *out->get_if<Type::MLine>();
        expect_pt(r.vertices[c.grip].p.xy(), c.to);
        const auto M = r.miters();
        const auto D = r.directions();
        const auto O = r.offsets();
        ASSERT_EQ(r.vertices[c.seg].cuts.size(), O.size());
        for (const auto& cut : r.vertices[c.seg].cuts) {
            SCOPED_TRACE(cut.element);
            const double a = O[cut.element] * M[c.seg].dot(D[c.seg]);
            EXPECT_NEAR(a + cut.start, c.from, kEps);
            EXPECT_NEAR(a + cut.end, c.upto, kEps);
        }
    }
}
