#include "constraints/model.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "constraints/tests/fixture.hpp"
#include "doc/tables/block.hpp"
#include "geom/tests/kit.hpp"

using namespace fixture;
using brivok_constraints::model::Model;
using brivok_constraints::model::ref_points;
using brivok_constraints::model::rigid_points;
using brivok_constraints::model::SlotKind;
using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::Spline;
using brivok_geom::test::expect_near;
using SK = Sub::Kind;

namespace {

Model build(const Drawing& d, std::vector<Handle> hs) { return Model::build(d, hs); }

Spline fit_spline(std::size_t n, bool closed = false) {
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i < n; ++i) pts.push_back({double(i), std::sin(0.3 * double(i))});
    return Spline::fit_with(pts, closed, {});
}

// A block "B" holding a line (0,0)-(2,0) and a circle at (1,1), based at (1,0).
Handle add_insert(Drawing& d, Vec2 at, double rotation) {
    auto b = std::make_shared<brivok_doc::tables::Block>("B");
    b->base = {1, 0, 0};
    (void)b->entities.push(ent::Entity{Handle(0x9000), {}, line({0, 0}, {2, 0})});
    (void)b->entities.push(ent::Entity{Handle(0x9001), {}, circle({1, 1}, 0.5)});
    d.blocks["B"] = b;
    ent::Insert ins;
    ins.block = "B";
    ins.insert = {at.x, at.y, 0};
    ins.rotation = rotation;
    return add(d, ins);
}

}  // namespace

TEST(Model, SlotsAndValues) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({1, 2}, {3, 4}));
    const Handle p = add(d, point({5, 6}));
    const Handle c = add(d, circle({1, 1}, 2));
    const Handle a = add(d, arc({0, 0}, 3, 0.5, 1.5));
    const Handle e = add(d, ellipse({0, 0}, {2, 0}, 0.5));
    const Handle ea = add(d, ellipse({0, 0}, {2, 0}, 0.5, 0.0, kPi));
    const Handle pl = add(d, poly({{0, 0}, {1, 0}, {1, 1}}, true));
    const Handle fs = add(d, fit_spline(4));
    const Handle cs = add(d, Spline::from_control({{0, 0}, {1, 1}, {2, 0}}, 2));
    const Handle ins = add_insert(d, {10, 0}, 0.0);
    const Model m = build(d, {l, p, c, a, e, ea, pl, fs, cs, ins, l});
    struct Case {
        Handle h;
        SlotKind kind;
        std::size_t len;
        bool flag;
        bool ends;
        std::uint32_t count;
    } cases[] = {
        {l, SlotKind::Line, 4, false, false, 0},      {p, SlotKind::Point, 2, false, false, 0},
        {c, SlotKind::Circle, 3, false, false, 0},    {a, SlotKind::Arc, 5, false, false, 0},
        {e, SlotKind::Ellipse, 5, false, false, 0},   {ea, SlotKind::Ellipse, 7, true, false, 0},
        {pl, SlotKind::Polyline, 6, true, false, 3},  {fs, SlotKind::Spline, 8, true, true, 4},
        {cs, SlotKind::Spline, 6, false, true, 3},    {ins, SlotKind::Rigid, 3, false, false, 3},
    };
    ASSERT_EQ(m.slots.size(), std::size(cases));  // the repeated line has one slot
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& k = cases[i];
        SCOPED_TRACE(i);
        const auto& s = m.slots[i];
        EXPECT_EQ(s.handle, k.h);
        EXPECT_EQ(s.kind, k.kind);
        EXPECT_EQ(s.len, k.len);
        EXPECT_EQ(s.flag, k.flag);
        EXPECT_EQ(s.ends, k.ends);
        EXPECT_EQ(s.count, k.count);
        EXPECT_EQ(s.start, start);
        start += s.len;
    }
    EXPECT_EQ(m.values.size(), start);
    EXPECT_EQ(std::vector<double>(m.values.begin(), m.values.begin() + 4), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<double>(m.values.begin() + 9, m.values.begin() + 14),
              (std::vector<double>{0, 0, 3, 0.5, 1.5}));
    EXPECT_TRUE(m.splines.contains(fs));
    // Rigid points in the reference's own frame: the line's ends and the circle's centre, base (1, 0).
    ASSERT_TRUE(m.rigid.contains(ins));
    EXPECT_EQ(m.rigid.at(ins), (std::vector<Vec2>{{-1, 0}, {1, 0}, {0, 1}}));
}

TEST(Model, LeftOut) {
    Drawing d = Drawing::bare();
    const Handle one = add(d, poly({{0, 0}}));
    const Handle big_spline = add(d, fit_spline(501));
    const Handle txt = add(d, text());
    Spline bad = Spline::from_control({{0, 0}, {1, 1}, {2, 0}}, 2);
    bad.knots.pop_back();
    const Handle invalid = add(d, bad);
    std::vector<Vec2> many;
    for (int i = 0; i < 1999; ++i) many.push_back({double(i), 0});
    const Handle big = add(d, poly(many));           // 3998 values
    const Handle l = add(d, line({0, 0}, {1, 0}));   // would make 4002
    const Handle p = add(d, point({0, 0}));          // 4000: still fits after the line was left out
    const Handle c = add(d, circle({0, 0}, 1));      // would make 4003
    const Handle nan = add(d, circle({NAN, 0}, 1));
    const Model m = build(d, {one, big_spline, txt, Handle(0xFFFF), invalid, nan, big, l, p, c});
    for (Handle h : {one, big_spline, txt, Handle(0xFFFF), invalid, nan, l, c}) EXPECT_EQ(m.slot(h), nullptr);
    EXPECT_NE(m.slot(big), nullptr);
    EXPECT_NE(m.slot(p), nullptr);
    EXPECT_EQ(m.values.size(), 4000u);

    // Fit points with a fit tolerance do not lie on the curve: the control points are solved.
    Spline tol = fit_spline(5);
    tol.fit_opts.tolerance = 0.1;
    const Handle by_control = add(d, tol);
    const Model n = build(d, {by_control});
    ASSERT_NE(n.slot(by_control), nullptr);
    EXPECT_FALSE(n.slot(by_control)->flag);
    EXPECT_EQ(n.slot(by_control)->count, tol.control.size());
}

TEST(Model, Points) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {4, 2}));
    const Handle a = add(d, arc({1, 1}, 2, 0.0, kPi / 2));
    const Handle same = add(d, arc({0, 0}, 1, 1.0, 1.0));
    const Handle e = add(d, ellipse({0, 0}, {2, 0}, 0.5));
    const Handle ea = add(d, ellipse({0, 0}, {2, 0}, 0.5, 0.0, kPi));
    const Handle pl = add(d, poly({{0, 0}, {1, 0}, {1, 1}}, true));
    const Handle closed = add(d, fit_spline(4, true));
    const Handle pt = add(d, point({7, 8}));
    const Handle ins = add_insert(d, {10, 0}, kPi / 2);
    const Model m = build(d, {l, a, same, e, ea, pl, closed, pt, ins});
    struct Case {
        const char* name;
        GeomRef ref;
        std::optional<Vec2> p;
    } cases[] = {
        {"line start", start(l), Vec2{0, 0}},
        {"line mid", sub(l, SK::Mid), Vec2{2, 1}},
        {"line whole", whole(l), std::nullopt},
        {"line centre", centre(l), std::nullopt},
        {"arc start", start(a), Vec2{3, 1}},
        {"arc end", end(a), Vec2{1, 3}},
        {"arc mid", sub(a, SK::Mid), Vec2{1 + std::sqrt(2.0), 1 + std::sqrt(2.0)}},
        {"arc centre", centre(a), Vec2{1, 1}},
        {"full-turn arc mid", sub(same, SK::Mid), Vec2{std::cos(1.0 + kPi), std::sin(1.0 + kPi)}},
        {"full ellipse start", start(e), std::nullopt},
        {"full ellipse mid", sub(e, SK::Mid), std::nullopt},
        {"ellipse quadrant 1", {e, Sub::vertex(1)}, Vec2{0, 1}},
        {"ellipse quadrant 2", {e, Sub::vertex(2)}, Vec2{-2, 0}},
        {"ellipse quadrant 4", {e, Sub::vertex(4)}, std::nullopt},
        {"elliptical arc end", end(ea), Vec2{-2, 0}},
        {"elliptical arc mid", sub(ea, SK::Mid), Vec2{0, 1}},
        {"closed polyline end", end(pl), Vec2{1, 1}},
        {"polyline vertex 3", {pl, Sub::vertex(3)}, std::nullopt},
        {"closed spline start", start(closed), std::nullopt},
        {"closed spline vertex", {closed, Sub::vertex(1)}, Vec2{1, std::sin(0.3)}},
        {"point whole", whole(pt), Vec2{7, 8}},
        {"point end", end(pt), std::nullopt},
        {"insert whole", whole(ins), Vec2{10, 0}},
        {"insert rigid 1", {ins, Sub::vertex(1)}, Vec2{10, 1}},
        {"insert rigid 2", {ins, Sub::vertex(2)}, Vec2{9, 0}},
        {"insert rigid 3", {ins, Sub::vertex(3)}, std::nullopt},
        {"unknown handle", whole(Handle(0xABC)), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = m.point(m.values, c.ref);
        ASSERT_EQ(got.has_value(), c.p.has_value());
        if (got) expect_near(*got, *c.p);
    }
    // A vector that stops inside a slot answers nothing for it.
    EXPECT_FALSE(m.point(std::span<const double>(m.values).first(3), end(l)));
}

TEST(Model, LinesCirclesAndSweeps) {
    Drawing d = Drawing::bare();
    const Handle tri = add(d, poly({{0, 0}, {1, 0}, {1, 1}}, true));
    const Handle open = add(d, poly({{0, 0}, {1, 0}, {1, 1}}));
    const Handle two = add(d, poly({{0, 0}, {3, 0}}));
    const Handle a = add(d, arc({0, 0}, -2, 1.0, 1.0));
    const Model m = build(d, {tri, open, two, a});
    using P = std::pair<Vec2, Vec2>;
    EXPECT_EQ(m.line(m.values, {tri, Sub::segment(2)}), (P{{1, 1}, {0, 0}}));
    EXPECT_FALSE(m.line(m.values, {open, Sub::segment(2)}));
    EXPECT_EQ(m.line(m.values, {open, Sub::segment(1)}), (P{{1, 0}, {1, 1}}));
    EXPECT_FALSE(m.line(m.values, whole(open)));
    EXPECT_EQ(m.line(m.values, whole(two)), (P{{0, 0}, {3, 0}}));
    EXPECT_DOUBLE_EQ(*m.arc_sweep(m.values, whole(a)), kTau);
    EXPECT_DOUBLE_EQ(m.circle(m.values, whole(a))->radius, -2.0);  // as it stands
    EXPECT_FALSE(m.circle(m.values, centre(a)));
}

TEST(Model, EndFrames) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {2, 0}));
    const Handle tri = add(d, poly({{0, 0}, {1, 0}, {1, 1}}, true));
    const Handle open = add(d, poly({{0, 0}, {1, 0}, {1, 1}}));
    const Handle a = add(d, arc({0, 0}, 2, 0.0, kPi / 2));
    const Handle e = add(d, ellipse({0, 0}, {2, 0}, 0.5));
    const Handle s = add(d, Spline::from_control({{0, 0}, {1, 0}, {2, 1}, {4, 1}}, 3));
    Spline unclamped = Spline::from_control({{0, 0}, {1, 0}, {2, 1}, {4, 1}}, 3);
    unclamped.knots = {0, 1, 2, 3, 4, 5, 6, 7};
    const Handle u = add(d, unclamped);
    const Model m = build(d, {l, tri, open, a, e, s, u});
    const auto x = std::span<const double>(m.values);

    const auto le = m.end_frame(x, start(l), true);  // the flag picks the end, not the reference
    ASSERT_TRUE(le);
    expect_near(le->point, {2, 0});
    expect_near(le->tangent, {1, 0});
    EXPECT_TRUE(m.end_frame(x, start(tri), false));
    EXPECT_FALSE(m.end_frame(x, end(tri), true));
    const auto oe = m.end_frame(x, end(open), true);
    ASSERT_TRUE(oe);
    expect_near(oe->point, {1, 1});
    expect_near(oe->tangent, {0, 1});
    EXPECT_FALSE(m.end_frame(x, sub(l, SK::Mid), false));

    const auto ae = m.end_frame(x, whole(a), true);
    ASSERT_TRUE(ae);
    expect_near(ae->point, {0, 2});
    expect_near(ae->tangent, {-1, 0});  // counter-clockwise at both ends
    EXPECT_DOUBLE_EQ(ae->curvature, 0.5);
    EXPECT_FALSE(m.end_frame(x, whole(e), false));  // a full ellipse has no ends
    const auto se = m.end_frame(x, end(s), true);
    ASSERT_TRUE(se);
    expect_near(se->point, {4, 1});
    EXPECT_FALSE(m.end_frame(x, whole(u), false));
}

TEST(Model, LockIndices) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {1, 0}));
    const Handle tri = add(d, poly({{0, 0}, {1, 0}, {1, 1}}, true));
    const Handle a = add(d, arc({0, 0}, 1, 0, 1));
    const Handle p = add(d, point({0, 0}));
    const Handle ins = add_insert(d, {0, 0}, 0);
    const Model m = build(d, {l, tri, a, p, ins});
    using V = std::vector<std::size_t>;
    struct Case {
        const char* name;
        GeomRef ref;
        std::optional<V> idx;
    } cases[] = {
        {"line whole", whole(l), V{0, 1, 2, 3}},
        {"line end", end(l), V{2, 3}},
        {"line mid", sub(l, SK::Mid), std::nullopt},
        {"polyline end", end(tri), V{8, 9}},
        {"polyline vertex", {tri, Sub::vertex(1)}, V{6, 7}},
        {"closing segment", {tri, Sub::segment(2)}, V{8, 9, 4, 5}},
        {"segment past the end", {tri, Sub::segment(3)}, std::nullopt},
        {"arc start", start(a), std::nullopt},
        {"arc centre", centre(a), V{10, 11}},
        {"point whole", whole(p), V{15, 16}},
        {"point centre", centre(p), std::nullopt},
        {"insert start", start(ins), V{17, 18}},
        {"insert rigid point", {ins, Sub::vertex(0)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.lock_indices(c.ref), c.idx);
    }
}

TEST(Model, RefPoints) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {2, 0}));
    const Handle p = add(d, point({1, 1}));
    const Handle ins = add_insert(d, {10, 0}, 0.0);
    using L = std::vector<std::pair<Sub, Vec2>>;
    EXPECT_EQ(ref_points(d, l),
              (L{{Sub::of(SK::Start), {0, 0}}, {Sub::of(SK::End), {2, 0}}, {Sub::of(SK::Mid), {1, 0}}}));
    EXPECT_EQ(ref_points(d, p), (L{{Sub::whole(), {1, 1}}}));
    // The insertion point once (its centre and start repeat it), then the rigid points.
    EXPECT_EQ(ref_points(d, ins), (L{{Sub::whole(), {10, 0}},
                                     {Sub::vertex(0), {9, 0}},
                                     {Sub::vertex(1), {11, 0}},
                                     {Sub::vertex(2), {10, 1}}}));
    EXPECT_TRUE(ref_points(d, Handle(0x1234)).empty());
}

TEST(Model, Anchors) {
    Drawing d = Drawing::bare();
    const Handle e = add(d, ellipse({1, 1}, {2, 0}, 0.5));
    const Handle s = add(d, fit_spline(5));
    const Handle ins = add_insert(d, {10, 0}, 1.0);
    const Handle l = add(d, line({0, 0}, {1, 0}));
    const Model m = build(d, {e, s, ins, l});
    EXPECT_EQ(m.anchor(m.values, whole(e)), (Vec2{1, 2}));
    EXPECT_EQ(m.anchor(m.values, start(s)), (Vec2{2, std::sin(0.6)}));  // the middle point, whatever the sub
    EXPECT_EQ(m.anchor(m.values, {ins, Sub::vertex(2)}), (Vec2{10, 0}));
    EXPECT_FALSE(m.anchor(m.values, whole(l)));
}

TEST(Model, RigidPoints) {
    Drawing d = Drawing::bare();
    auto b = std::make_shared<brivok_doc::tables::Block>("Big");
    b->base = {1, 1, 0};
    std::vector<Vec2> many;
    for (int i = 0; i < 300; ++i) many.push_back({double(i), 0});
    (void)b->entities.push(ent::Entity{Handle(0x9000), {}, arc({1, 1}, -1, -kPi / 2, kPi)});
    (void)b->entities.push(ent::Entity{Handle(0x9001), {}, point({NAN, 0})});
    (void)b->entities.push(ent::Entity{Handle(0x9002), {}, poly(many)});
    (void)b->entities.push(ent::Entity{Handle(0x9003), {}, point({5, 5})});
    d.blocks["Big"] = b;
    ent::Insert ins;
    ins.block = "big";  // found ignoring case
    ins.insert = {10, 10, 0};
    ins.scale = {2, 3, 1};
    const auto pts = rigid_points(d, ins);
    ASSERT_EQ(pts.size(), 256u);
    // The arc's start (angle reduced to 3π/2, radius made positive), end and centre, mapped by
    // insertion + scale·(q − base).
    expect_near(pts[0], {10, 7});
    expect_near(pts[1], {8, 10});
    expect_near(pts[2], {10, 10});
    expect_near(pts[3], {8, 7});  // the NaN point is dropped: the polyline follows
    ins.block = "missing";
    EXPECT_TRUE(rigid_points(d, ins).empty());
}

TEST(Model, WriteBack) {
    Drawing d = Drawing::bare();
    const Handle c = add(d, circle({0, 0}, 1));
    const Handle z = add(d, circle({0, 0}, 1));
    const Handle e = add(d, ent::Ellipse{{1, 1, 5}, {2, 0, 0}, 0.5, 0.0, kTau});
    const Handle ea = add(d, ellipse({0, 0}, {2, 0}, 0.5, 0.0, kPi));
    const Handle a = add(d, arc({0, 0}, 1, 0, 1));
    const Handle still = add(d, line({1e6, 0}, {0, 0}));
    const Handle ins = add_insert(d, {0, 0}, 0);
    const Model m = build(d, {c, z, e, ea, a, still, ins});
    std::vector<double> x = m.values;
    x[2] = -3;                 // circle radius
    x[5] = 0;                  // second circle radius
    x[6 + 4] = 2;              // full ellipse ratio 2
    x[11 + 4] = 2;             // elliptical arc ratio 2
    x[18 + 3] = -1;            // arc start angle
    x[23] += 1e-8;             // a line moved by less than 1e-13 of its largest value
    x[27 + 2] = 7;             // insert rotation
    const auto before_arc_start = brivok_constraints::curves::Ell{{0, 0}, {2, 0}, 2, 0, kPi}.at(0.3);

    const auto written = m.write_back(d, x);
    EXPECT_EQ(written, (std::vector<Handle>{c, z, e, ea, a, ins}));
    EXPECT_EQ(d.entity(c)->kind.get_if<EntityKind::Type::Circle>()->radius, 3.0);
    EXPECT_EQ(d.entity(z)->kind.get_if<EntityKind::Type::Circle>()->radius, 1e-12);
    const auto& fe = *d.entity(e)->kind.get_if<EntityKind::Type::Ellipse>();
    EXPECT_EQ(fe.major, (brivok_geom::Vec3{0, 4, 0}));  // the old minor axis
    EXPECT_EQ(fe.center, (brivok_geom::Vec3{1, 1, 5}));  // z kept
    EXPECT_EQ(fe.ratio, 0.5);
    EXPECT_EQ(fe.start, 0.0);
    EXPECT_EQ(fe.end, kTau);
    const auto& ae = *d.entity(ea)->kind.get_if<EntityKind::Type::Ellipse>();
    EXPECT_NEAR(ae.start, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(ae.end, kPi / 2, 1e-12);
    // The same points on the curve.
    const brivok_constraints::curves::Ell after{ae.center.xy(), ae.major.xy(), ae.ratio, ae.start, ae.end};
    expect_near(after.at(0.3 - kPi / 2), before_arc_start);
    EXPECT_NEAR(d.entity(a)->kind.get_if<EntityKind::Type::Arc>()->start, kTau - 1, 1e-12);
    EXPECT_NEAR(d.entity(ins)->kind.get_if<EntityKind::Type::Insert>()->rotation, 7 - kTau, 1e-12);
}

// A solve may take an arc's radius below zero (an end dragged across the centre), or an
// ellipse's ratio; the written curve must keep the points the solver saw, each named point
// still the same one, not their mirror images.
TEST(Model, WriteBackKeepsThePointsTheSolverSaw) {
    Drawing d = Drawing::bare();
    const Handle a = add(d, arc({1, 2}, 5, 0.25, kPi / 2));
    const Handle wide = add(d, arc({0, 0}, 2, kPi, 0.5));
    const Handle e = add(d, ellipse({0, 0}, {5, 0}, 0.4));
    const Handle ea = add(d, ellipse({3, 1}, {2, 1}, 0.5, 0.2, 2.5));
    const Model m = build(d, {a, wide, e, ea});
    std::vector<double> x = m.values;
    x[m.slot(a)->start + 2] = -3;
    x[m.slot(wide)->start + 2] = -0.5;
    x[m.slot(e)->start + 4] = -0.3;
    x[m.slot(ea)->start + 4] = -0.6;
    (void)m.write_back(d, x);
    const Model after = build(d, {a, wide, e, ea});
    const std::vector<Sub> subs = {Sub::of(SK::Start), Sub::of(SK::End), Sub::of(SK::Mid), Sub::of(SK::Center),
                                   Sub::vertex(0),     Sub::vertex(1),    Sub::vertex(2),    Sub::vertex(3)};
    for (Handle h : {a, wide, e, ea}) {
        for (const Sub& s : subs) {
            SCOPED_TRACE(testing::Message() << h.hex() << " " << s.label());
            const auto want = m.point(x, {h, s});
            const auto got = after.point(after.values, {h, s});
            ASSERT_EQ(want.has_value(), got.has_value());
            if (want) {
                expect_near(*got, *want, 1e-12);
            }
        }
    }
    EXPECT_EQ(d.entity(a)->kind.get_if<EntityKind::Type::Arc>()->radius, 3.0);
}

// An ellipse solved past ratio 1 is stored with its axes exchanged, which names its vertices
// and its major axis anew; the constraints on them follow their points and direction.
TEST(Model, WriteBackRenamesThePartsOfATurnedEllipse) {
    Drawing d = Drawing::bare();
    const Handle e = add(d, ellipse({1, 2}, {5, 0}, 0.4, 0.3, 2.0));
    const Handle p = add(d, point({1, 4}));
    push(d, 1, Tag::Coincident, {whole(p), {e, Sub::vertex(1)}});
    push(d, 2, Tag::Fix, {{e, Sub::vertex(3)}});
    push(d, 3, Tag::Coincident, {whole(p), sub(e, SK::Start)});
    push(d, 4, Tag::Horizontal, {whole(e)});
    const Model m = build(d, {e, p});
    std::vector<double> x = m.values;
    x[m.slot(e)->start + 4] = 2.5;
    (void)m.write_back(d, x);
    const Model after = build(d, {e, p});
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const GeomRef was = k == 0 ? GeomRef{e, Sub::vertex(1)} : k == 1 ? GeomRef{e, Sub::vertex(3)} : sub(e, SK::Start);
        const GeomRef& now = d.constraints[k]->refs.back();
        expect_near(*after.point(after.values, now), *m.point(x, was), 1e-12);
    }
    EXPECT_EQ(d.constraints[0]->refs.back().sub, Sub::vertex(0));
    EXPECT_EQ(d.constraints[1]->refs.back().sub, Sub::vertex(2));
    EXPECT_EQ(d.constraints[2]->refs.back().sub, Sub::of(SK::Start));
    // The old major axis, horizontal, is the minor one now: the major one stands vertical.
    EXPECT_EQ(d.constraints[3]->kind.tag, Tag::Vertical);
    EXPECT_EQ(d.entity(e)->kind.get_if<EntityKind::Type::Ellipse>()->major.x, 0.0);
}

TEST(Model, WriteBackSplines) {
    Drawing d = Drawing::bare();
    const Handle fs = add(d, fit_spline(5));
    Spline tol = fit_spline(5);
    tol.fit_opts.tolerance = 0.1;
    const Handle cs = add(d, tol);
    const Handle pl = add(d, poly({{0, 0}, {1, 0}, {2, 0}}));
    const Model m = build(d, {fs, cs, pl});
    std::vector<double> x = m.values;
    x[1] = 3;   // first fit point
    x[11] = 2;  // first control point of the second
    x[m.slots[2].start + 1] = 5;
    // A polyline whose vertex count changed since the model was built is left alone.
    (void)d.modify_entity(pl, [](ent::Entity& e) { e.kind.get_if<EntityKind::Type::LwPolyline>()->vertices.pop_back(); });
    const auto written = m.write_back(d, x);
    EXPECT_EQ(written, (std::vector<Handle>{fs, cs, pl}));
    const auto& f = *d.entity(fs)->kind.get_if<EntityKind::Type::Spline>();
    ASSERT_EQ(f.fit.size(), 5u);
    EXPECT_EQ(f.fit[0], (Vec2{0, 3}));
    EXPECT_NEAR(f.eval(f.domain().first).y, 3.0, 1e-12);
    const auto& g = *d.entity(cs)->kind.get_if<EntityKind::Type::Spline>();
    EXPECT_TRUE(g.fit.empty());  // solved by its control points: the fit points no longer describe it
    EXPECT_EQ(g.control[0].y, 2.0);
    EXPECT_EQ(d.entity(pl)->kind.get_if<EntityKind::Type::LwPolyline>()->vertices[0].p, (Vec2{0, 0}));
}

TEST(Model, SplineFitFollowsItsPoints) {
    Drawing d = Drawing::bare();
    const Handle fs = add(d, fit_spline(6));
    const Model m = build(d, {fs});
    std::vector<double> x = m.values;
    const auto first = m.spline(x, m.slots[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(m.spline(x, m.slots[0]), first);  // unchanged points: the same curve
    const double was = x[3];
    x[3] += 0.5;
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i < 6; ++i) pts.push_back({x[2 * i], x[2 * i + 1]});
    const Spline fresh = Spline::fit_with(pts, false, m.splines.at(fs).fit_opts);
    EXPECT_EQ(m.spline(x, m.slots[0]), fresh);  // moved points: refitted, not the remembered curve
    x[3] = was;
    EXPECT_EQ(m.spline(x, m.slots[0]), first);
}
