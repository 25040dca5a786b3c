#include "constraints/solve.hpp"

#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "constraints/edit.hpp"
#include "constraints/lm.hpp"
#include "constraints/model.hpp"
#include "constraints/tests/fixture.hpp"

using namespace fixture;
namespace bc = brivok_constraints;
using brivok_doc::constraint::Parameter;
using brivok_doc::constraint::Parametric;
using brivok_geom::kPi;

namespace {

double length_of(const Drawing& d, Handle h) {
    const auto& l = line_of(d, h);
    return (l.b - l.a).len();
}

std::vector<const Constraint*> all(const Drawing& d) { return bc::first_constraints(d); }

}  // namespace

TEST(Solve, NoConstraints) {
    Drawing d = Drawing::bare();
    add(d, line({0, 0}, {1, 1}));
    const auto r = bc::solve(d);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->moved.empty());
    EXPECT_TRUE(bc::residuals(d).empty());
    EXPECT_TRUE(bc::all_satisfied(d));
}

TEST(Solve, Components) {
    Drawing d = Drawing::bare();
    const Handle a = add(d, line({0, 0}, {1, 1}));
    const Handle b = add(d, line({5, 0}, {6, 1}));
    push(d, 1, Tag::Horizontal, {whole(a)});
    push(d, 2, Tag::Vertical, {whole(b)});
    auto two = bc::build(d, all(d), {});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->comps.size(), 2u);
    push(d, 3, Tag::Coincident, {end(a), start(b)});
    auto one = bc::build(d, all(d), {});
    ASSERT_TRUE(one);
    ASSERT_EQ(one->comps.size(), 1u);
    EXPECT_EQ(one->comps[0].builts.size(), 3u);
    EXPECT_EQ(one->comps[0].model.slots.size(), 2u);

    const auto r = bc::solve(d);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->moved, (std::vector<Handle>{a, b}));
    const auto& la = line_of(d, a);
    const auto& lb = line_of(d, b);
    EXPECT_NEAR(la.a.y, la.b.y, 1e-8);
    EXPECT_NEAR(lb.a.x, lb.b.x, 1e-8);
    EXPECT_NEAR((la.b - lb.a).len(), 0.0, 1e-8);
    EXPECT_TRUE(bc::all_satisfied(d));
}

TEST(Solve, ConflictLeavesTheDrawing) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {15, 0}));
    push(d, 1, kAligned, {whole(l)}, "", "10");
    push(d, 2, kAligned, {whole(l)}, "", "20");
    const Drawing before = d;
    const auto r = bc::solve(d);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "constraints conflict: #1, #2");
    EXPECT_TRUE(d.model.same_as(before.model));
    EXPECT_FALSE(bc::all_satisfied(d));
}

TEST(Solve, ManyConstraintsBlameTheRowsThatStayOff) {
    // 49 constraints in one component: no leave-one-out search; the two distances that cannot
    // both hold are the ones left with large rows.
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {15, 0}));
    std::uint32_t id = 1;
    for (int i = 0; i < 47; ++i) {
        const Handle o = add(d, line({0, double(i + 1)}, {15, double(i + 1)}));
        push(d, id++, Tag::Parallel, {whole(l), whole(o)});
    }
    push(d, 100, kAligned, {whole(l)}, "", "10");
    push(d, 101, kAligned, {whole(l)}, "", "20");
    const auto r = bc::solve(d);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().ids(), (std::vector<std::uint32_t>{100, 101}));
}

TEST(Solve, SkippedAndLocked) {
    Drawing d = Drawing::bare();
    const Handle p = add(d, point({1, 2}));
    const Handle l = add(d, line({0, 0}, {4, 3}));
    const Handle t = add(d, text());
    push(d, 1, Tag::Fix, {whole(p)});
    push(d, 2, Tag::Horizontal, {whole(l)});
    push(d, 3, Tag::Radius, {whole(l)}, "", "2");  // a line has no radius
    push(d, 4, Tag::Fix, {whole(t)});
    auto b = bc::build(d, all(d), {});
    ASSERT_TRUE(b);
    ASSERT_EQ(b->comps.size(), 2u);
    EXPECT_TRUE(b->comps[0].free().empty());  // the Fix holds both unknowns of the point
    EXPECT_EQ(b->comps[0].rows(), 0u);
    const auto r = bc::solve(d);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->skipped, (std::vector<std::pair<std::uint32_t, std::string>>{
                              {3, "Radius needs a circle or arc"}, {4, "Fix needs a point or an object"}}));
    EXPECT_EQ(r->moved, (std::vector<Handle>{l}));
    EXPECT_NEAR(line_of(d, l).a.y, line_of(d, l).b.y, 1e-8);
}

TEST(Solve, ParameterErrors) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {15, 0}));
    push(d, 1, kAligned, {whole(l)}, "d1", "1/0");
    EXPECT_EQ(bc::solve(d).error().message(), "parameter `d1`: division by zero");
    d.constraints.clear();
    push(d, 7, kAligned, {whole(l)}, "", "w * 2");
    EXPECT_EQ(bc::solve(d).error().message(), "parameter `#7`: unknown parameter `w`");
    auto par = std::make_shared<Parametric>();
    par->parameters.push_back(Parameter{"w", "6", ""});
    d.parametric = par;
    ASSERT_TRUE(bc::solve(d));
    EXPECT_NEAR(length_of(d, l), 12.0, 1e-7);
    // A named constraint's value comes from its name, which a later one may take over.
    Drawing e = Drawing::bare();
    const Handle m = add(e, line({0, 0}, {15, 0}));
    push(e, 1, kAligned, {whole(m)}, "len", "4");
    bc::Env env = bc::env(e);
    EXPECT_EQ(bc::constraint_value(env, *e.constraints[0]), 4.0);
}

bool same_bits(const ent::Line& a, const ent::Line& b) {
    return std::memcmp(&a.a, &b.a, sizeof a.a) == 0 && std::memcmp(&a.b, &b.b, sizeof a.b) == 0;
}

// A held object is no unknown of the solve: its coordinates stay as they are, to the bit, for
// every kind of constraint with a held side, and the other object does all the moving.
TEST(Solve, HeldObjectsStayToTheBit) {
    struct Case {
        const char* name;
        ConstraintKind kind;
        std::vector<int> subs;  // per reference: 0 whole, 1 start, 2 end
        const char* expr;
    };
    const Case cases[] = {
        {"coincident", Tag::Coincident, {2, 1}, ""},
        {"parallel", Tag::Parallel, {0, 0}, ""},
        {"perpendicular", Tag::Perpendicular, {0, 0}, ""},
        {"collinear", Tag::Collinear, {0, 0}, ""},
        {"equal", Tag::Equal, {0, 0}, ""},
        {"smooth lines", Tag::Smooth, {0, 0}, ""},
        {"angle", Tag::Angular, {0, 0}, "30"},
        {"distance", kAligned, {2, 1}, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::bare();
        const Handle held = add(d, line({1, 2}, {9, 3}));
        const Handle other = add(d, line({0, 6}, {6, 10}));
        auto ref = [](Handle h, int k) { return k == 0 ? whole(h) : k == 1 ? start(h) : end(h); };
        push(d, 1, c.kind, {ref(held, c.subs[0]), ref(other, c.subs[1])}, "", c.expr);
        const ent::Line was = line_of(d, held);
        const auto r = bc::solve(d, {.held = {held}, .movable = {other}});
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_TRUE(same_bits(line_of(d, held), was));
        EXPECT_EQ(r->moved, (std::vector<Handle>{other}));
        EXPECT_TRUE(bc::all_satisfied(d));
    }
}

// With the drawing before an edit, a held object is held in what the edit changed: a line whose
// end was dragged keeps that end to the bit while its start follows the constraints; nothing
// to follow with, the solve fails and the drawing stays.
TEST(Solve, HeldEditsKeepWhatTheyChanged) {
    Drawing before = Drawing::bare();
    const Handle a = add(before, line({0, 0}, {10, 0}));
    const Handle b = add(before, line({10, 0}, {10, 5}));
    push(before, 1, Tag::Horizontal, {whole(a)});
    push(before, 2, Tag::Coincident, {end(a), start(b)});
    Drawing d = before;
    ASSERT_TRUE(d.modify_entity(a, [](auto& e) { e.kind.template get_if<EntityKind::Type::Line>()->b = {12, -3, 0}; }));
    const ent::Line dragged = line_of(d, a);
    const auto r = bc::solve(d, {.held = {a}, .movable = {}, .before = &before});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(std::memcmp(&line_of(d, a).b, &dragged.b, sizeof dragged.b), 0);
    EXPECT_DOUBLE_EQ(line_of(d, a).a.y, -3.0);  // level with the dragged end, to rounding
    EXPECT_DOUBLE_EQ(line_of(d, b).a.x, 12.0);
    EXPECT_DOUBLE_EQ(line_of(d, b).a.y, -3.0);
    // Held whole, the line cannot become level again.
    Drawing held = before;
    ASSERT_TRUE(held.modify_entity(a, [](auto& e) { e.kind.template get_if<EntityKind::Type::Line>()->b = {12, -3, 0}; }));
    const Drawing kept = held;
    const auto f = bc::solve(held, {.held = {a}, .movable = {}});
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().message(), "constraints conflict: #1");
    EXPECT_TRUE(held.model.same_as(kept.model));
}

TEST(Solve, DirectionConstraintsTurnTheFreeLineAndKeepItsLength) {
    // The first line is held; the second must turn (about itself) rather than stretch or
    // collapse, also when it starts at a right angle to where it has to go. Collinear lines
    // turn about a middle already on the held line.
    struct Case {
        const char* name;
        Vec2 a, b;
        ConstraintKind kind;
        const char* expr;
        double angle;  // wanted angle from the held line, degrees, up to a half turn
    };
    const Case cases[] = {
        {"nearly perpendicular made parallel", {0, 20}, {0.1, 30}, Tag::Parallel, "", 0},
        {"steep made parallel", {0, 20}, {1, 30}, Tag::Parallel, "", 0},
        {"perpendicular made parallel", {0, 0}, {0, 10}, Tag::Parallel, "", 0},
        {"reversed made parallel", {0, 20}, {-10, 23}, Tag::Parallel, "", 0},
        {"shallow made perpendicular", {0, 20}, {10, 21}, Tag::Perpendicular, "", 90},
        {"parallel made perpendicular", {0, 5}, {10, 5}, Tag::Perpendicular, "", 90},
        {"perpendicular made smooth", {0, 0}, {0, 10}, Tag::Smooth, "", 0},
        {"parallel set at a right angle", {0, 5}, {10, 6}, Tag::Angular, "90", 90},
        {"standing across made collinear", {12, -5}, {12, 5}, Tag::Collinear, "", 0},
        {"steep made collinear", {12, -5}, {13, 5}, Tag::Collinear, "", 0},
        {"reversed made collinear", {20, 1}, {10, -1}, Tag::Collinear, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::bare();
        const Handle held = add(d, line({0, 0}, {10, 0}));
        const Handle free = add(d, line(c.a, c.b));
        push(d, 1, c.kind, {whole(held), whole(free)}, "", c.expr);
        ASSERT_TRUE(bc::solve(d, {.held = {held}, .movable = {free}}));
        EXPECT_TRUE(bc::all_satisfied(d));
        const auto& h = line_of(d, held);
        EXPECT_NEAR(h.a.xy().len() + (h.b.xy() - Vec2{10, 0}).len(), 0.0, 1e-4);
        const auto& l = line_of(d, free);
        EXPECT_NEAR(length_of(d, free), (c.b - c.a).len(), 0.01 * (c.b - c.a).len());
        const double sin_off = std::sin(std::atan2(l.b.y - l.a.y, l.b.x - l.a.x) - std::atan2(h.b.y - h.a.y, h.b.x - h.a.x) -
                                        c.angle * kPi / 180);
        EXPECT_NEAR(sin_off, 0.0, 1e-6);
        // It turns about itself: its middle stays within a small fraction of its length.
        EXPECT_LT(((l.a.xy() + l.b.xy()) / 2.0 - (c.a + c.b) / 2.0).len(), 0.1 * (c.b - c.a).len());
    }
}

// Horizontal and Vertical turn a line, a polyline segment or an ellipse's axis about itself as
// well: sliding the ends straight across shortened a steep line, and took a line or an ellipse
// a quarter turn away down to nothing.
TEST(Solve, AxisConstraintsTurnAndKeepTheLength) {
    struct Case {
        const char* name;
        EntityKind kind;
        Sub sub;
        Tag tag;
    };
    const Case cases[] = {
        {"steep line made horizontal", line({0, 0}, {1, 10}), Sub::whole(), Tag::Horizontal},
        {"horizontal line made vertical", line({0, 0}, {10, 0}), Sub::whole(), Tag::Vertical},
        {"reversed line made horizontal", line({10, 0}, {0, 4}), Sub::whole(), Tag::Horizontal},
        {"polyline segment made horizontal", poly({{0, 0}, {10, 3}, {12, 9}}), Sub::segment(1), Tag::Horizontal},
        {"slanted ellipse made vertical", ellipse({20, 0}, {4, 1}, 0.5), Sub::whole(), Tag::Vertical},
        {"horizontal half ellipse made vertical", ellipse({20, 0}, {3, 0}, 0.4, 0, kPi), Sub::whole(), Tag::Vertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::bare();
        const Handle h = add(d, c.kind);
        const GeomRef ref{h, c.sub};
        auto axis = [&] {
            const bc::model::Model m = bc::model::Model::build(d, std::span<const Handle>(&h, 1));
            if (const auto l = m.line(m.values, ref)) return l->second - l->first;
            return m.ellipse(m.values, ref)->major;
        };
        const Vec2 before = axis();
        push(d, 1, c.tag, {ref});
        ASSERT_TRUE(bc::solve(d));
        EXPECT_TRUE(bc::all_satisfied(d));
        const Vec2 after = axis();
        EXPECT_NEAR(after.len(), before.len(), 0.01 * before.len());
        EXPECT_NEAR(c.tag == Tag::Horizontal ? after.y : after.x, 0.0, 1e-9 * before.len());
    }
}

// A line whose end the edit itself moved keeps that end, and its other end follows straight
// across: the line stays level at the height it was dragged to rather than swinging round.
TEST(Solve, AxisConstraintsOfAnEditedLineMoveItsOtherEndAcross) {
    Drawing before = Drawing::bare();
    const Handle h = add(before, line({0, 0}, {10, 0}));
    Drawing d = before;
    ASSERT_TRUE(d.modify_entity(h, [](ent::Entity& e) { e.kind = line({0, 0}, {10, 5}); }));
    push(d, 1, Tag::Horizontal, {whole(h)});
    ASSERT_TRUE(bc::solve(d, {.held = {h}, .movable = {}, .before = &before}));
    const auto& l = line_of(d, h);
    EXPECT_NEAR((l.a.xy() - Vec2{0, 5}).len(), 0.0, 1e-9);
    EXPECT_NEAR((l.b.xy() - Vec2{10, 5}).len(), 0.0, 1e-9);
}

TEST(Solve, Weights) {
    Drawing d = Drawing::bare();
    const Handle big = add(d, arc({0, 0}, 100, 0, 1));
    const Handle tiny = add(d, arc({5, 5}, 0.0005, 0, 1));
    const Handle held = add(d, circle({9, 9}, 1));
    const Handle e = add(d, ellipse({0, 0}, {3, 0}, 0.5, 0, kPi));
    const Handle c = add(d, circle({0, 0}, 1));
    push(d, 1, Tag::Equal, {whole(big), whole(tiny)});
    push(d, 2, Tag::Equal, {whole(held), whole(tiny)});
    push(d, 3, Tag::Tangent, {whole(e), whole(c)});
    auto b = bc::build(d, all(d), {.held = {held}, .movable = {e, held}});
    ASSERT_TRUE(b);
    ASSERT_EQ(b->comps.size(), 2u);
    const auto& w = b->comps[0].weights;
    EXPECT_EQ(std::vector<double>(w.begin(), w.begin() + 5), (std::vector<double>{1, 1, 1, 10000, 10000}));
    EXPECT_EQ(std::vector<double>(w.begin() + 5, w.begin() + 10), (std::vector<double>{1, 1, 1, 1e-6, 1e-6}));
    EXPECT_EQ(std::vector<double>(w.begin() + 10, w.end()), (std::vector<double>{10000, 10000, 10000}));
    const auto& v = b->comps[1].weights;
    ASSERT_EQ(v.size(), 7u + 3 + 2);  // the ellipse, the circle, two contact parameters
    EXPECT_EQ(v[0], 0.01);
    EXPECT_DOUBLE_EQ(v[4], 0.01 * (9 + 1e-6));  // the ratio, scaled by the axis
    EXPECT_DOUBLE_EQ(v[6], 0.01 * (9 + 1e-6));
    EXPECT_EQ(v[7], 1.0);
    EXPECT_EQ(v[10], 0.001);
    EXPECT_EQ(v[11], 0.001);
}

// The solve factorises sparsely: a component well past the 800 rows a dense system allowed
// solves, and every row holds.
// A long zigzag set level piece by piece, by its vertices or by its segments (which turn about
// their middles, and fall back to moving their ends straight across when that does not settle).
TEST(Solve, LargeComponentsSolve) {
    for (const bool by_segments : {false, true}) {
        SCOPED_TRACE(by_segments ? "segments" : "vertices");
        Drawing d = Drawing::bare();
        std::vector<Vec2> pts;
        for (int i = 0; i < 1202; ++i) pts.push_back({double(i), double(i % 3)});
        const Handle pl = add(d, poly(pts));
        for (std::uint32_t i = 0; i < 1201; ++i) {
            if (by_segments) push(d, i + 1, Tag::Horizontal, {{pl, Sub::segment(i)}});
            else push(d, i + 1, Tag::Horizontal, {{pl, Sub::vertex(i)}, {pl, Sub::vertex(i + 1)}});
        }
        const auto r = bc::solve(d);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_TRUE(bc::all_satisfied(d));
    }
}

TEST(Solve, OnlyTheFirst5000) {
    Drawing d = Drawing::bare();
    const Handle a = add(d, line({0, 0}, {10, 1}));
    const Handle b = add(d, line({0, 5}, {10, 7}));
    for (std::uint32_t i = 0; i < 5000; ++i) push(d, i + 1, Tag::Fix, {whole(Handle(0xDEAD))});
    push(d, 5001, Tag::Horizontal, {whole(a)});
    ASSERT_TRUE(bc::solve(d));
    EXPECT_EQ(line_of(d, a).b.y, 1.0);  // never solved
    EXPECT_EQ(bc::residuals(d).size(), 5000u);
    d.constraints.erase(d.constraints.begin());
    push(d, 5002, Tag::Horizontal, {whole(b)});
    ASSERT_TRUE(bc::solve(d));
    EXPECT_NEAR(line_of(d, a).b.y, line_of(d, a).a.y, 1e-8);
    EXPECT_EQ(line_of(d, b).b.y, 7.0);
}

TEST(Solve, Validate) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {1, 0}));
    const Handle t = add(d, text());
    const Handle c = add(d, circle({0, 0}, 1));
    auto check = [&](ConstraintKind k, std::vector<GeomRef> refs) {
        return bc::validate(d, Constraint{1, k, std::move(refs), "", ""});
    };
    EXPECT_EQ(check(Tag::Horizontal, {whole(Handle(0x2A))}).error(), "no such object 2A");
    EXPECT_EQ(check(Tag::Fix, {whole(t)}).error(), "Text objects cannot be constrained");
    EXPECT_EQ(check(Tag::Parallel, {whole(l), whole(c)}).error(), "Parallel needs two lines");
    const Handle paper = *d.add(brivok_doc::Space::paper("Layout1"), {}, line({0, 5}, {1, 5}));
    EXPECT_EQ(check(Tag::Parallel, {whole(l), whole(paper)}).error(),
              "objects of different spaces cannot be constrained together");
    EXPECT_TRUE(check(Tag::Tangent, {whole(l), whole(c)}));
    EXPECT_TRUE(check(Tag::Radius, {whole(c)}));  // validated with the value 1
}

TEST(Solve, ResidualsAndTolerance) {
    Drawing d = Drawing::bare();
    const Handle far = add(d, line({1e6, 0}, {1e6 + 10, 0.005}));
    push(d, 1, Tag::Horizontal, {whole(far)});
    push(d, 2, Tag::Fix, {whole(Handle(0xDEAD))});
    auto check = bc::check_residuals(d);
    // Ten units across, a million from the origin: a thousandth of that distance sets the scale.
    EXPECT_DOUBLE_EQ(check.tolerance, (1e6 + 10) * 1e-3 * 1e-8);
    ASSERT_EQ(check.residuals.size(), 2u);
    EXPECT_NEAR(*check.residuals[0].second, std::hypot(10.0, 0.005) * std::atan2(0.005, 10.0), 1e-12);  // turn × length
    EXPECT_FALSE(check.residuals[1].second);
    Drawing e = Drawing::bare();
    const Handle n2 = add(e, line({-60, 0}, {40, 1e-5}));
    push(e, 1, Tag::Horizontal, {whole(n2)});
    EXPECT_DOUBLE_EQ(bc::check_residuals(e).tolerance, 60 * 1e-8);  // around the origin: its largest value
}

// A constraint is judged alike wherever its geometry lies: the tolerance grew with the distance
// from the origin, so at survey coordinates lines a degree apart still counted as parallel.
TEST(Solve, JudgedAlikeAnywhere) {
    struct Case {
        double lift;  // of the second line's end over 10 units
        bool met;
    } cases[] = {{0.17, false}, {0.005, false}, {1e-8, true}};
    for (Vec2 o : {Vec2{0, 0}, Vec2{1e6, 0}, Vec2{5e5, 4.5e6}}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(fmt::format("{} at {}", k.lift, o.y));
            Drawing d = Drawing::bare();
            const Handle a = add(d, line(o, o + Vec2{10, 0}));
            const Handle b = add(d, line(o + Vec2{0, 5}, o + Vec2{10, 5 + k.lift}));
            push(d, 1, Tag::Parallel, {whole(a), whole(b)});
            EXPECT_EQ(bc::all_satisfied(d), k.met);
        }
    }
}

// Objects that one model of every constrained object could not hold (past 4000 values) are
// still checked: each component is modelled on its own.
TEST(Solve, EveryComponentIsChecked) {
    Drawing d = Drawing::bare();
    std::uint32_t id = 1;
    for (int i = 0; i < 1000; ++i) {
        const Handle h = add(d, line({0, double(i)}, {1, double(i)}));
        push(d, id++, Tag::Horizontal, {whole(h)});
    }
    const Handle last = add(d, line({0, 0}, {1, 1}));
    push(d, id++, Tag::Horizontal, {whole(last)});
    const auto r = bc::residuals(d);
    ASSERT_EQ(r.size(), 1001u);
    ASSERT_TRUE(r.back().second);
    EXPECT_DOUBLE_EQ(*r.back().second, std::sqrt(2.0) * brivok_geom::kPi / 4);
    EXPECT_FALSE(bc::all_satisfied(d));
    ASSERT_TRUE(bc::solve(d));
    EXPECT_TRUE(bc::all_satisfied(d));
}

TEST(Solve, ConflictSearch) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    push(d, 1, Tag::Fix, {start(l)});
    push(d, 2, Tag::Horizontal, {whole(l)});
    push(d, 3, kAligned, {whole(l)}, "", "12");
    push(d, 4, Tag::Fix, {end(l)});
    auto b = bc::build(d, all(d), {});
    ASSERT_TRUE(b);
    const bc::Comp& comp = b->comps[0];
    EXPECT_TRUE(comp.free().empty());
    const auto run = comp.run();
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->second);
    // Leaving out either Fix or the length lets the rest hold; leaving out the Horizontal does not.
    EXPECT_EQ(comp.conflicts(run->first), (std::vector<std::uint32_t>{1, 3, 4}));
    EXPECT_EQ(bc::ids_text({}), "existing constraints");
    const std::vector<std::uint32_t> ids{3, 7};
    EXPECT_EQ(bc::ids_text(ids), "#3, #7");
}

// The exact derivatives of every form agree with the plain central-difference matrix, the slow
// reference, at a point where no constraint holds yet (so no row sits at a kink).
TEST(Solve, ExactDerivativesMatchTheDifferences) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 1}));
    const Handle m = add(d, line({1, 4}, {7, 9}));
    const Handle c = add(d, circle({5, 5}, 2));
    const Handle a = add(d, arc({-4, 3}, 3, 0.3, 2.1));
    const Handle e = add(d, ellipse({9, 5}, {2, 1}, 0.5, 0.2, 2.5));
    const Handle f = add(d, ellipse({-9, 5}, {3, -1}, 0.4));
    const Handle p = add(d, point({3, -2}));
    const Handle pl = add(d, poly({{0, -5}, {4, -6}, {8, -4}, {9, -8}}, true));
    const Handle s = add(d, brivok_geom::Spline::fit_with(std::vector<Vec2>{{10, 1}, {12, 3}, {15, 2}, {17, 4}}, false, {}));
    std::uint32_t id = 1;
    auto put = [&](ConstraintKind k, std::vector<GeomRef> refs, std::string expr = "") {
        push(d, id++, k, std::move(refs), "", std::move(expr));
    };
    const GeomRef seg{pl, Sub::segment(1)}, closing{pl, Sub::segment(3)}, vtx{pl, Sub::vertex(2)};
    put(Tag::Coincident, {end(l), sub(a, Sub::Kind::Mid)});
    put(Tag::Coincident, {whole(p), whole(l)});
    put(Tag::Coincident, {start(e), whole(c)});
    put(Tag::Coincident, {{f, Sub::vertex(1)}, whole(e)});
    put(Tag::Concentric, {whole(e), whole(f)});
    put(Tag::Fix, {sub(a, Sub::Kind::Start)});
    put(Tag::Collinear, {whole(m), seg});
    put(Tag::Parallel, {whole(l), closing});
    put(Tag::Perpendicular, {whole(m), whole(l)});
    put(Tag::Horizontal, {whole(f)});
    put(Tag::Vertical, {vtx, start(m)});
    put(Tag::Tangent, {whole(l), whole(c)});
    put(Tag::Tangent, {whole(c), whole(a)});
    put(Tag::Tangent, {whole(m), whole(e)});
    put(Tag::Tangent, {whole(c), whole(f)});
    put(Tag::Smooth, {end(m), start(s)});
    put(Tag::Tangent, {whole(s), whole(c)});
    put(Tag::Symmetric, {start(l), whole(p), whole(m)});
    put(Tag::Symmetric, {whole(l), seg, whole(m)});
    put(Tag::Symmetric, {whole(c), whole(a), closing});
    put(Tag::Equal, {whole(l), whole(m)});
    put(Tag::Equal, {whole(c), whole(a)});
    put(kAligned, {start(l), vtx}, "13");
    put(kAligned, {whole(p), whole(m)}, "2");
    put(ConstraintKind::distance(DistAxis::Horizontal), {whole(m)}, "4");
    put(ConstraintKind::distance(DistAxis::Vertical), {start(l), centre(c)}, "3");
    put(Tag::Angular, {whole(l), whole(m)}, "60");
    put(Tag::Angular, {whole(a)}, "100");
    put(Tag::Radius, {whole(a)}, "2");
    put(Tag::Diameter, {whole(c)}, "3");
    auto b = bc::build(d, all(d), {});
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->skipped.empty()) << b->skipped[0].second;
    ASSERT_EQ(b->comps.size(), 1u);
    const bc::Comp& comp = b->comps[0];
    ASSERT_EQ(comp.builts.size(), id - 1);
    for (std::optional<std::size_t> excluded : {std::optional<std::size_t>{}, std::optional<std::size_t>{1}}) {
        std::vector<double> x = comp.model.values;
        for (double& v : x) v += 0.01;
        const auto cols = comp.free(excluded);
        const std::vector<double> before = x;
        const auto exact = comp.jacobian(x, cols, excluded);
        EXPECT_EQ(x, before);
        const auto dense = bc::lm::jacobian(
            [&](std::span<const double> v, std::vector<double>& out) { comp.eval(v, out, excluded); }, x, cols,
            comp.rows(excluded));
        ASSERT_EQ(exact.size(), dense.size());
        ASSERT_EQ(exact.size(), comp.rows(excluded) * cols.size());
        for (std::size_t i = 0; i < exact.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << i / cols.size() << ", column " << i % cols.size());
            EXPECT_NEAR(exact[i], dense[i], 1e-6 * std::max(1.0, std::fabs(dense[i])));
        }
    }
}

// An ellipse's ratio counts by its size alone, in the values and in their derivatives: a solve
// that takes it below zero must not see a mirrored ellipse that no stored one can be.
TEST(Solve, EllipseRatioBelowZeroIsNoMirror) {
    Drawing d = Drawing::bare();
    const Handle e = add(d, ellipse({0, 0}, {5, 0}, 0.4, 0.3, 2.0));
    const Handle p = add(d, point({0, 2}));
    const Handle l = add(d, line({-6, -3}, {6, -2}));
    push(d, 1, Tag::Coincident, {whole(p), {e, Sub::vertex(1)}});
    push(d, 2, Tag::Coincident, {start(l), sub(e, Sub::Kind::End)});
    push(d, 3, Tag::Tangent, {whole(l), whole(e)});
    auto b = bc::build(d, all(d), {});
    ASSERT_TRUE(b);
    ASSERT_EQ(b->comps.size(), 1u);
    const bc::Comp& comp = b->comps[0];
    std::vector<double> x = comp.model.values;
    const std::size_t ratio = comp.model.slot(e)->start + 4;
    x[ratio] = -0.4;
    std::vector<double> rows, mirrored;
    comp.eval(comp.model.values, rows);
    comp.eval(x, mirrored);
    ASSERT_EQ(rows.size(), mirrored.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_DOUBLE_EQ(rows[i], mirrored[i]) << "row " << i;
    const auto cols = comp.free();
    const auto exact = comp.jacobian(x, cols);
    const auto dense = bc::lm::jacobian([&](std::span<const double> v, std::vector<double>& out) { comp.eval(v, out); },
                                        x, cols, comp.rows());
    ASSERT_EQ(exact.size(), dense.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
        EXPECT_NEAR(exact[i], dense[i], 1e-6 * std::max(1.0, std::fabs(dense[i]))) << "entry " << i;
    }
}

// The sparse solve and the dense one, the slow reference, reach the same geometry.
TEST(Solve, SparseSolveMatchesTheDenseOne) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 1}));
    const Handle m = add(d, line({10.5, 0.2}, {13, 7}));
    const Handle c = add(d, circle({5, 5}, 2));
    push(d, 1, Tag::Coincident, {end(l), start(m)});
    push(d, 2, Tag::Perpendicular, {whole(l), whole(m)});
    push(d, 3, Tag::Tangent, {whole(l), whole(c)});
    push(d, 4, kAligned, {whole(m)}, "", "6");
    push(d, 5, Tag::Fix, {start(l)});
    auto b = bc::build(d, all(d), {.held = {}, .movable = {c}});
    ASSERT_TRUE(b) << b.error().message();
    const bc::Comp& comp = b->comps.at(0);
    const auto sparse = comp.run();
    ASSERT_TRUE(sparse && sparse->second);
    std::vector<double> limits;
    for (const auto& bt : comp.builts) {
        for (std::uint32_t row = 0; row < bt.rows; ++row) limits.push_back(bt.step_limit(row));
    }
    const auto dense = bc::lm::solve([&](std::span<const double> x, std::vector<double>& out) { comp.eval(x, out); },
                                     comp.model.values, comp.unknowns(), comp.weights, comp.tol, 200, {}, limits);
    ASSERT_TRUE(dense.second);
    for (std::size_t i = 0; i < dense.first.size(); ++i) EXPECT_NEAR(sparse->first[i], dense.first[i], 1e-6) << i;
}

// A spline joined smoothly at one end to a curve that is then moved or turned (the solve after an
// edit holds the edited curve) is carried along by that end and keeps its shape: drawn back to
// where its points were, it crumpled up against that end.
TEST(Solve, JoinedSplineFollowsItsCurve) {
    using brivok_geom::Spline;
    struct Case {
        const char* name;
        EntityKind other, edited;
        std::vector<Vec2> fit;
    } cases[] = {{"smooth on an arc, arc turned", arc({0, 0}, 10, 0.0, kPi / 2), arc({0, 0}, 10, kPi / 6, kPi * 2 / 3),
                  {{0, 10}, {-4.1154, 8.7380}, {-6.0554, 6.0228}}},
                 {"smooth on a line, line moved", line({0, 0}, {10, 0}), line({0, 8}, {10, 8}),
                  {{10, 0}, {15, 0}, {20, 0}}},
                 {"smooth on a line, line turned", line({0, 0}, {10, 0}), line({0, 0}, {8.66025, 5}),
                  {{10, 0}, {15, 0}, {20, 0}}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        const Handle o = add(d, k.other);
        const Handle s = add(d, Spline::fit_with(k.fit, false, {}));
        ASSERT_TRUE(bc::add(d, Constraint{0, Tag::Smooth, {end(o), start(s)}, "", ""}, {.held = {o}, .movable = {s}}));
        const std::vector<Vec2> joined = d.entity(s)->kind.get_if<EntityKind::Type::Spline>()->fit;
        ASSERT_TRUE(d.modify_entity(o, [&](ent::Entity& e) { e.kind = k.edited; }));
        const auto r = bc::solve(d, {.held = {o}, .movable = {}});
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_TRUE(bc::all_satisfied(d));
        const auto& now = d.entity(s)->kind.get_if<EntityKind::Type::Spline>()->fit;
        ASSERT_EQ(now.size(), joined.size());
        for (std::size_t i = 1; i < now.size(); ++i) {
            const double was = (joined[i] - joined[i - 1]).len(), is = (now[i] - now[i - 1]).len();
            EXPECT_NEAR(is, was, 0.35 * was) << i;
        }
    }
}
