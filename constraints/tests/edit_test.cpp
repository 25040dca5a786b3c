#include "constraints/edit.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "constraints/curves.hpp"
#include "constraints/solve.hpp"
#include "constraints/tests/fixture.hpp"

using namespace fixture;
namespace bc = brivok_constraints;
using brivok_doc::constraint::Parameter;
using brivok_doc::constraint::Parametric;

namespace {

Constraint make(ConstraintKind kind, std::vector<GeomRef> refs, std::string name = "", std::string expr = "") {
    return Constraint{0, kind, std::move(refs), std::move(name), std::move(expr)};
}

void with_parameter(Drawing& d, std::string name) {
    auto p = std::make_shared<Parametric>();
    p->parameters.push_back(Parameter{std::move(name), "1", ""});
    d.parametric = p;
}

}  // namespace

TEST(Add, StoresAndSolves) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 1}));
    const auto id = bc::add(d, make(Tag::Horizontal, {whole(l)}, "h", "5"), {.held = {}, .movable = {}});
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_EQ(*id, 1u);
    ASSERT_EQ(d.constraints.size(), 1u);
    EXPECT_EQ(*d.constraints[0], (Constraint{1, Tag::Horizontal, {whole(l)}, "", ""}));  // name and expression dropped
    EXPECT_NEAR(line_of(d, l).a.y, line_of(d, l).b.y, 1e-8);
}

TEST(Add, Ids) {
    Drawing d = Drawing::bare();
    const Handle a = add(d, line({0, 0}, {10, 1}));
    const Handle b = add(d, line({0, 5}, {10, 7}));
    EXPECT_EQ(bc::add(d, make(Tag::Horizontal, {whole(a)}), {}), 1u);
    EXPECT_EQ(bc::add(d, make(Tag::Vertical, {whole(b)}), {}), 2u);
    d.constraints.pop_back();
    EXPECT_EQ(bc::add(d, make(Tag::Vertical, {whole(b)}), {}), 2u);  // the largest id was deleted: reused

    // A file may carry the largest id: a new one then takes the smallest free id, never a copy.
    using Ptrs = std::vector<std::shared_ptr<const Constraint>>;
    auto with_ids = [](std::vector<std::uint32_t> ids) {
        Ptrs out;
        for (std::uint32_t id : ids) out.push_back(std::make_shared<const Constraint>(Constraint{id, Tag::Fix, {}, "", ""}));
        return out;
    };
    constexpr std::uint32_t kLast = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(bc::next_id(with_ids({})), 1u);
    EXPECT_EQ(bc::next_id(with_ids({7, 3})), 8u);
    EXPECT_EQ(bc::next_id(with_ids({kLast, 1, 2, 4})), 3u);
    EXPECT_EQ(bc::next_id(with_ids({kLast, 2})), 1u);
    Drawing e = Drawing::bare();
    const Handle c = add(e, line({0, 0}, {10, 1}));
    e.constraints = with_ids({kLast, 1});
    EXPECT_EQ(bc::add(e, make(Tag::Horizontal, {whole(c)}), {}), 2u);
}

TEST(Add, TooMany) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 1}));
    for (std::uint32_t i = 1; i <= 4999; ++i) push(d, i, Tag::Fix, {whole(Handle(0xDEAD))});
    EXPECT_EQ(bc::add(d, make(Tag::Horizontal, {whole(l)}), {}), 5000u);
    const auto before = d.constraints;
    const auto r = bc::add(d, make(Tag::Vertical, {whole(Handle(0xBAD))}), {});
    EXPECT_EQ(r.error().message(), "too many constraints");  // before anything else is checked
    EXPECT_EQ(d.constraints, before);
}

TEST(Add, Names) {
    // A drawing whose parameter is rad1 and whose constraint is rad2 names the next radius rad3.
    Drawing e = Drawing::bare();
    const Handle c2 = add(e, circle({0, 0}, 25.000000000004));
    with_parameter(e, "rad1");
    push(e, 9, Tag::Fix, {whole(Handle(0xDEAD))}, "rad2");
    const auto id2 = bc::add(e, make(Tag::Radius, {whole(c2)}, "", " \t"), {});
    ASSERT_TRUE(id2) << id2.error().message();
    EXPECT_EQ(e.constraints.back()->name, "rad3");
    EXPECT_EQ(e.constraints.back()->expr, "25");  // the measured radius

    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"2x", "invalid parameter name `2x`"},
        {"pi", "invalid parameter name `pi`"},
        {"width", "parameter name `width` is already used"},
        {"d7", "parameter name `d7` is already used"},
    };
    Drawing f = Drawing::bare();
    const Handle m = add(f, line({0, 0}, {10, 0}));
    with_parameter(f, "width");
    push(f, 7, Tag::Fix, {whole(Handle(0xDEAD))}, "d7");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto r = bc::add(f, make(kAligned, {whole(m)}, k.name, "10"), {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), k.message);
        EXPECT_EQ(f.constraints.size(), 1u);
    }
    EXPECT_TRUE(bc::add(f, make(kAligned, {whole(m)}, "Width", " 10 "), {}));  // names are case-sensitive
    EXPECT_EQ(f.constraints.back()->expr, " 10 ");  // kept as given
}

TEST(Add, NextName) {
    Drawing d = Drawing::bare();
    with_parameter(d, "d1");
    push(d, 1, Tag::Fix, {}, "d2");
    push(d, 2, Tag::Fix, {}, "d04");
    push(d, 3, Tag::Fix, {}, "d3x");
    push(d, 4, Tag::Fix, {}, "ang1");
    EXPECT_EQ(bc::next_name(d, kAligned), "d3");
    EXPECT_EQ(bc::next_name(d, ConstraintKind::distance(DistAxis::Vertical)), "d3");
    EXPECT_EQ(bc::next_name(d, Tag::Angular), "ang2");
    EXPECT_EQ(bc::next_name(d, Tag::Diameter), "dia1");
    auto p = std::make_shared<Parametric>();
    for (int i = 1; i <= 100000; ++i) p->parameters.push_back(Parameter{"rad" + std::to_string(i), "1", ""});
    d.parametric = p;
    EXPECT_EQ(bc::next_name(d, Tag::Radius), "rad_x");
}

TEST(Add, Refusals) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    const Handle t = add(d, text());
    ASSERT_EQ(bc::add(d, make(Tag::Horizontal, {whole(l)}), {}), 1u);
    const Drawing before = d;
    struct Case {
        const char* name;
        Constraint c;
        const char* message;
    } cases[] = {
        {"second horizontal", make(Tag::Horizontal, {whole(l)}),
         "constraint would over-constrain the geometry (redundant with #1)"},
        {"a text", make(Tag::Fix, {whole(t)}), "constraint 2: Text objects cannot be constrained"},
        {"a deleted object", make(Tag::Fix, {whole(Handle(0x2A))}), "constraint 2: no such object 2A"},
        {"unsuited", make(Tag::Radius, {whole(l)}), "constraint 2: Radius needs a circle or arc"},
        {"bad value", make(Tag::Radius, {whole(l)}, "", "1/0"), "constraint 2: Radius needs a circle or arc"},
        {"bad expression", make(kAligned, {whole(l)}, "", "1/0"), "parameter `d1`: division by zero"},
        {"negative distance", make(kAligned, {whole(l)}, "", "-3"), "constraint 2: Aligned value must be non-negative"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto r = bc::add(d, k.c, {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), k.message);
        EXPECT_EQ(d.constraints, before.constraints);
        EXPECT_TRUE(d.model.same_as(before.model));
    }
}

// Where an arc meets a line at its end, the coincidence and the tangency share their first
// derivatives there although neither implies the other (a fillet): both are taken, in either
// order, while a true repetition is still refused and named.
TEST(Add, ContactIsNoRepetition) {
    struct Case {
        const char* name;
        bool tangent_first;
    } cases[] = {{"coincident, then tangent", false}, {"tangent, then coincident", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        const Handle l = add(d, line({0, 0}, {10, 0}));
        const Handle a = add(d, arc({10, 5}, 5, 1.5 * brivok_geom::kPi, 0));
        const Constraint meet = make(Tag::Coincident, {end(l), start(a)});
        const Constraint touch = make(Tag::Tangent, {whole(l), whole(a)});
        const auto first = bc::add(d, k.tangent_first ? touch : meet, {.held = {l}, .movable = {a}});
        ASSERT_TRUE(first) << first.error().message();
        const auto second = bc::add(d, k.tangent_first ? meet : touch, {.held = {l}, .movable = {a}});
        ASSERT_TRUE(second) << second.error().message();
        EXPECT_TRUE(bc::all_satisfied(d));
        const auto again = bc::add(d, touch, {});
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message(), k.tangent_first ? "constraint would over-constrain the geometry (redundant with #1)"
                                                           : "constraint would over-constrain the geometry (redundant with #2)");
    }
}

// A fillet arc on a fixed line: at the contact the coincidence and the tangency lose a rank, so
// a constraint that only repeats the others can look new there. It is read again nearby, also
// when the constrained arc is held (as the commands hold a constraint's first object).
TEST(Add, RepetitionAtAContactIsRefused) {
    struct Case {
        const char* name;
        bool radius;
        GeomRef (*fixed)(Handle);
        bool taken;
    } cases[] = {
        {"end of an arc whose circle is settled", true, &end, false},
        {"centre of an arc tangent at a fixed point", false, &centre, false},
        {"end of an arc whose radius is free", false, &end, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        const Handle l = add(d, line({0, 0}, {8, 0}));
        const Handle a = add(d, arc({8, 2}, 2, 1.5 * brivok_geom::kPi, 0));
        ASSERT_TRUE(bc::add(d, make(Tag::Fix, {whole(l)}), {.held = {l}, .movable = {}}));
        ASSERT_TRUE(bc::add(d, make(Tag::Coincident, {end(l), start(a)}), {.held = {l}, .movable = {a}}));
        ASSERT_TRUE(bc::add(d, make(Tag::Tangent, {whole(l), whole(a)}), {.held = {l}, .movable = {a}}));
        if (k.radius) {
            ASSERT_TRUE(bc::add(d, make(Tag::Radius, {whole(a)}, "", "2"), {.held = {a}, .movable = {}}));
        }
        const std::size_t before = d.constraints.size();
        const auto fix = bc::add(d, make(Tag::Fix, {k.fixed(a)}), {.held = {a}, .movable = {}});
        EXPECT_EQ(fix.has_value(), k.taken) << (fix ? "" : fix.error().message());
        if (!k.taken && !fix) {
            EXPECT_TRUE(fix.error().message().starts_with("constraint would over-constrain the geometry"));
            EXPECT_EQ(d.constraints.size(), before);
        }
    }
}

// The same fillet drawn at any size is taken and judged alike: the rank tests count an arc's
// angles in the lengths they swing, where a large radius made the other unknowns of its rows
// look negligible and the tangency a repetition of the coincidence.
TEST(Add, FilletIsJudgedAlikeAtAnySize) {
    for (double size : {1e-4, 1.0, 1e6}) {
        SCOPED_TRACE(size);
        Drawing d = Drawing::bare();
        const Handle l = add(d, line({0, 0}, {8 * size, 0}));
        const Handle a = add(d, arc({8.3 * size, 2.2 * size}, 2 * size, 1.5 * brivok_geom::kPi, 0));
        ASSERT_TRUE(bc::add(d, make(Tag::Fix, {whole(l)}), {.held = {l}, .movable = {}}));
        ASSERT_TRUE(bc::add(d, make(Tag::Coincident, {end(l), start(a)}), {.held = {l}, .movable = {a}}));
        const auto touch = bc::add(d, make(Tag::Tangent, {whole(l), whole(a)}), {.held = {l}, .movable = {a}});
        ASSERT_TRUE(touch) << touch.error().message();
        EXPECT_FALSE(bc::add(d, make(Tag::Tangent, {whole(l), whole(a)}), {.held = {l}, .movable = {a}}));
    }
}

// The same fillet is taken and judged alike wherever it lies: far from the origin the nearby
// point its rank is read again at was spread by the coordinates' size, thousands of units off a
// sketch ten units across, and the tangency was refused as a repetition of the coincidence.
TEST(Add, FilletIsJudgedAlikeAnywhere) {
    for (Vec2 o : {Vec2{0, 0}, Vec2{5e5, 4.5e6}, Vec2{-3e7, 2e6}}) {
        SCOPED_TRACE(o.y);
        Drawing d = Drawing::bare();
        const Handle l = add(d, line(o, o + Vec2{10, 0}));
        const Handle a = add(d, arc(o + Vec2{10, 5}, 5, 1.5 * brivok_geom::kPi, 0));
        ASSERT_TRUE(bc::add(d, make(Tag::Coincident, {end(l), start(a)}), {.held = {l}, .movable = {a}}));
        const auto touch = bc::add(d, make(Tag::Tangent, {whole(l), whole(a)}), {.held = {l}, .movable = {a}});
        ASSERT_TRUE(touch) << touch.error().message();
        EXPECT_FALSE(bc::add(d, make(Tag::Tangent, {whole(l), whole(a)}), {.held = {l}, .movable = {a}}));
    }
}

// A spline end joined to a line or an arc by a Coincident can then be made tangent or smooth
// there: the contact those constraints also state is already made, and their tangency is new.
// The same constraint again is still refused.
TEST(Add, SplineEndJoinTakesItsTangency) {
    struct Case {
        const char* name;
        bool arc;
        Tag kind;
    } cases[] = {{"line, tangent", false, Tag::Tangent},
                 {"arc, tangent", true, Tag::Tangent},
                 {"line, smooth", false, Tag::Smooth},
                 {"arc, smooth", true, Tag::Smooth}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        const Handle s = add(d, brivok_geom::Spline::fit_with(std::vector<Vec2>{{6, 3.5}, {8, 5}, {10, 4}}, false, {}));
        const Handle o = k.arc ? add(d, arc({10, 2}, 2, brivok_geom::kPi / 2, 1.5 * brivok_geom::kPi))
                               : add(d, line({10, 4}, {14, 6}));
        ASSERT_TRUE(bc::add(d, make(Tag::Coincident, {end(s), start(o)}), {}));
        const Constraint join = make(k.kind, {end(s), k.kind == Tag::Smooth ? start(o) : whole(o)});
        const auto added = bc::add(d, join, {});
        ASSERT_TRUE(added) << added.error().message();
        EXPECT_EQ(*added, 2u);
        EXPECT_TRUE(bc::all_satisfied(d));
        const auto again = bc::add(d, join, {});
        ASSERT_FALSE(again);
        EXPECT_TRUE(again.error().message().starts_with("constraint would over-constrain the geometry"));
    }
}

// A join whose tangents start far from parallel is met with the first pick held and the other
// curve changed about as little as the constraint needs: one linear step towards parallel
// tangents flung the moved curve's points out (an end point some thirty units off), or failed
// as a conflict when the constraint can be met.
TEST(Add, FarFromTangentJoinsMoveLittle) {
    using brivok_geom::Spline;
    const std::vector<Vec2> left{{0, 0}, {5, 3}, {10, 0}}, right{{12, 1}, {17, 4}, {22, 0}};
    struct Case {
        const char* name;
        Tag kind;
        bool line;          // the second object is a line rather than a spline
        bool first_held;    // the left spline is picked first
        double most_change; // root of the summed squared moves of the moved object's points
    } cases[] = {{"smooth, left held", Tag::Smooth, false, true, 10.0},
                 {"smooth, right held", Tag::Smooth, false, false, 10.0},
                 {"tangent ends, left held", Tag::Tangent, false, true, 13.0},
                 {"spline on line, line held", Tag::Tangent, true, false, 6.0},
                 {"line on spline, spline held", Tag::Tangent, true, true, 20.0}};
    auto points_of = [](const Drawing& d, Handle h) {
        std::vector<Vec2> pts;
        const auto e = d.entity(h);
        if (const auto* sp = e->kind.get_if<EntityKind::Type::Spline>()) pts = sp->fit;
        if (const auto* l = e->kind.get_if<EntityKind::Type::Line>()) pts = {l->a.xy(), l->b.xy()};
        return pts;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        const Handle a = add(d, Spline::fit_with(left, false, {}));
        const Handle b = k.line ? add(d, line({10, 0}, {20, 8})) : add(d, Spline::fit_with(right, false, {}));
        const GeomRef ra = end(a), rb = k.line ? whole(b) : start(b);
        const Handle held = k.first_held ? a : b, moved = k.first_held ? b : a;
        const Constraint join = make(k.kind, k.first_held ? std::vector{ra, rb} : std::vector{rb, ra});
        const Drawing before = d;
        const auto added = bc::add(d, join, {.held = {held}, .movable = {moved}});
        ASSERT_TRUE(added) << added.error().message();
        EXPECT_TRUE(bc::all_satisfied(d));
        EXPECT_EQ(d.entity(held), before.entity(held));
        const std::vector<Vec2> was = points_of(before, moved), now = points_of(d, moved);
        ASSERT_EQ(was.size(), now.size());
        double sq = 0.0;
        for (std::size_t i = 0; i < was.size(); ++i) sq += (now[i] - was[i]).len() * (now[i] - was[i]).len();
        EXPECT_LT(std::sqrt(sq), k.most_change);
        if (k.line) continue;
        // Where the ends meet: one point, parallel tangents and, for Smooth, the same curvature
        // along the path from the left spline into the right one.
        const auto fa = bc::curves::spline_end(*d.entity(a)->kind.get_if<EntityKind::Type::Spline>(), true);
        const auto fb = bc::curves::spline_end(*d.entity(b)->kind.get_if<EntityKind::Type::Spline>(), false);
        ASSERT_TRUE(fa && fb);
        EXPECT_LT((fa->point - fb->point).len(), 1e-8);
        EXPECT_NEAR(fa->tangent.cross(fb->tangent), 0.0, 1e-8);
        if (k.kind == Tag::Smooth) {
            EXPECT_NEAR(fa->curvature, fb->curvature, 1e-8);
        }
    }
}

// A three-point spline made smooth to a held line or arc bends its end to the curvature there a
// little at a time: one linear step towards it took the spline's middle point far out along the
// tangent, folding the spline back over itself (on a line), or ended in a false conflict (on an
// arc). Where the two meet the point, the direction of travel and the curvature agree.
TEST(Add, SmoothJoinBendsTheSplineLittle) {
    using brivok_geom::Spline;
    struct Case {
        const char* name;
        bool arc;  // the held object is an arc ending at (0, 10), else a line ending at (10, 0)
        std::vector<Vec2> fit;
        double most_change;  // root of the summed squared moves of the spline's fit points
    } cases[] = {{"line, bent up", false, {{10, 0}, {15, 4}, {20, 1}}, 4.2},  // least: level, 4.12
                 {"line, bent down", false, {{10, 0}, {14, -3}, {19, -1}}, 3.2},  // least: 3.16
                 {"arc, folding in", true, {{0, 10}, {-4, 8}, {-8, 12}}, 5.5},
                 {"arc, bent in", true, {{0, 10}, {-5, 5}, {-10, 10}}, 7.5},
                 {"arc, leaving across", true, {{0, 10}, {-3, 16}, {-2, 22}}, 21.0},
                 {"arc, straight on", true, {{0, 10}, {-5, 10}, {-10, 10}}, 5.5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        const Handle held = k.arc ? add(d, arc({0, 0}, 10, 0.0, brivok_geom::kPi / 2)) : add(d, line({0, 0}, {10, 0}));
        const Handle s = add(d, Spline::fit_with(k.fit, false, {}));
        const Drawing before = d;
        const auto added = bc::add(d, make(Tag::Smooth, {end(held), start(s)}), {.held = {held}, .movable = {s}});
        ASSERT_TRUE(added) << added.error().message();
        EXPECT_TRUE(bc::all_satisfied(d));
        EXPECT_EQ(d.entity(held), before.entity(held));
        const auto& sp = *d.entity(s)->kind.get_if<EntityKind::Type::Spline>();
        ASSERT_EQ(sp.fit.size(), k.fit.size());
        double sq = 0.0;
        for (std::size_t i = 0; i < k.fit.size(); ++i) sq += (sp.fit[i] - k.fit[i]).len() * (sp.fit[i] - k.fit[i]).len();
        EXPECT_LT(std::sqrt(sq), k.most_change);
        const auto f = bc::curves::spline_end(sp, false);
        ASSERT_TRUE(f);
        // The fit points still come one after the other along the way the spline leaves.
        for (std::size_t i = 1; i < sp.fit.size(); ++i) EXPECT_GT((sp.fit[i] - sp.fit[i - 1]).dot(f->tangent), 0.0) << i;
        const Vec2 way = k.arc ? Vec2(-1, 0) : Vec2(1, 0);
        EXPECT_NEAR((f->point - (k.arc ? Vec2(0, 10) : Vec2(10, 0))).len(), 0.0, 1e-8);
        EXPECT_NEAR(f->tangent.cross(way), 0.0, 1e-8);
        EXPECT_GT(f->tangent.dot(way), 0.0);
        EXPECT_NEAR(f->curvature, k.arc ? 0.1 : 0.0, 1e-8);
    }
}

// Curves made tangent where they crossed may end touching at one point and still crossing at
// another. Read again, the contact is then sought from the nearest samples, which can lie at
// the crossing: the constraint read as broken on geometry that holds it, and a solve of the
// whole drawing (as after every command) moved the held ellipse to meet it anew.
TEST(Add, TangentCurvesThatAlsoCrossReadAsMet) {
    struct Case {
        const char* name;
        EntityKind held, moved;
    } cases[] = {{"circle across an ellipse's vertex", ellipse({0, 0}, {5, 0}, 0.5), circle({5, 0}, 2)},
                 {"circle across an ellipse's side", ellipse({0, 0}, {5, 0}, 0.5), circle({5, 0}, 3)},
                 {"ellipse across a circle", circle({0, 0}, 3), ellipse({3, 0}, {0, 2}, 0.5)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        const Handle a = add(d, k.held), b = add(d, k.moved);
        const Drawing before = d;
        const auto added = bc::add(d, make(Tag::Tangent, {whole(a), whole(b)}), {.held = {a}, .movable = {b}});
        ASSERT_TRUE(added) << added.error().message();
        EXPECT_EQ(d.entity(a), before.entity(a));
        EXPECT_TRUE(bc::all_satisfied(d));
        const Drawing solved = d;
        Drawing again = d;
        const auto report = bc::solve(again, {});
        ASSERT_TRUE(report) << report.error().message();
        EXPECT_TRUE(report->moved.empty());
        EXPECT_EQ(again.entity(a), solved.entity(a));
    }
}

// Constraints met only by an ellipse shrunk to nothing (an end of its axis on its own centre)
// are not met: no ellipse can be stored so, and the drawing would be left out of step with
// what the solver found. The request is refused as a conflict; whole drawings fail the same way.
TEST(Add, CollapsedEllipseIsNoSolution) {
    for (const Sub axis_end : {Sub::vertex(0), Sub::of(Sub::Kind::Start)}) {
        SCOPED_TRACE(axis_end.label());
        Drawing d = Drawing::bare();
        const Handle e = add(d, ellipse({0, 0}, {5, 0}, 0.5, 0.0, 1.0));
        const Handle p = add(d, point({0, 0}));
        ASSERT_TRUE(bc::add(d, make(Tag::Coincident, {whole(p), centre(e)}), {}));
        const Drawing before = d;
        const auto r = bc::add(d, make(kAligned, {whole(p), {e, axis_end}}, "", "0"), {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "constraints conflict: #2, #1");
        EXPECT_EQ(d.constraints, before.constraints);
        EXPECT_TRUE(d.model.same_as(before.model));
        // Made to meet, the two points are known to collapse the ellipse before any solve.
        const auto met = bc::add(d, make(Tag::Coincident, {whole(p), {e, axis_end}}), {});
        ASSERT_FALSE(met);
        EXPECT_EQ(met.error().message(), "constraint 2: Coincident would collapse the Ellipse");
        EXPECT_TRUE(d.model.same_as(before.model));
        push(d, 2, Tag::Coincident, {whole(p), {e, axis_end}});
        const Drawing stored = d;
        EXPECT_FALSE(bc::solve(d, {}));
        EXPECT_TRUE(d.model.same_as(stored.model));
    }
}

// Constraints that tie an object to itself are refused, and say why; references to different
// points of a polyline that are not neighbours may still meet.
TEST(Add, TiesToItself) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    const Handle c = add(d, circle({0, 5}, 2));
    const Handle a = add(d, arc({9, 9}, 2, 0, 2));
    const Handle pl = add(d, poly({{0, -5}, {4, -6}, {8, -4}, {9, -8}}));
    const Drawing before = d;
    struct Case {
        const char* name;
        Constraint c;
        const char* message;  // empty: accepted
    } cases[] = {
        {"a line's two ends", make(Tag::Coincident, {start(l), end(l)}), "constraint 1: Coincident would collapse the Line"},
        {"an arc's centre on its arc", make(Tag::Coincident, {centre(a), whole(a)}), "constraint 1: Coincident would collapse the Arc"},
        {"a line's end on itself", make(Tag::Coincident, {end(l), whole(l)}), "constraint 1: Coincident would tie the Line to itself"},
        {"a circle tangent to itself", make(Tag::Tangent, {whole(c), whole(c)}), "constraint 1: Tangent would tie the Circle to itself"},
        {"a line smooth with itself", make(Tag::Smooth, {whole(l), whole(l)}), "constraint 1: Smooth would tie the Line to itself"},
        {"a line parallel to itself", make(Tag::Parallel, {whole(l), whole(l)}), "constraint 1: Parallel would tie the Line to itself"},
        {"neighbouring vertices", make(Tag::Coincident, {{pl, Sub::vertex(1)}, {pl, Sub::vertex(2)}}),
         "constraint 1: Coincident would collapse the Polyline"},
        {"first and last vertex", make(Tag::Coincident, {{pl, Sub::vertex(0)}, {pl, Sub::vertex(3)}}), ""},
        {"two segments made parallel", make(Tag::Parallel, {{pl, Sub::segment(0)}, {pl, Sub::segment(2)}}), ""},
        {"a line mirrored onto its axis", make(Tag::Symmetric, {{pl, Sub::segment(0)}, whole(l), whole(l)}),
         "constraint 1: Symmetric would tie the Line to itself"},
        {"the axis mirrored", make(Tag::Symmetric, {{pl, Sub::segment(1)}, {pl, Sub::segment(0)}, {pl, Sub::segment(1)}}),
         "constraint 1: Symmetric would tie the Polyline to itself"},
        {"two segments mirrored in a third", make(Tag::Symmetric, {{pl, Sub::segment(0)}, {pl, Sub::segment(2)}, {pl, Sub::segment(1)}}), ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing e = before;
        const auto r = bc::add(e, k.c, {});
        if (std::string_view(k.message).empty()) {
            EXPECT_TRUE(r) << r.error().message();
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), k.message);
        EXPECT_TRUE(e.constraints.empty());
        EXPECT_TRUE(e.model.same_as(before.model));
    }
}

// Two points of one object tied together through other points collapse it as surely as when
// tied directly: the last link is refused the same way, and nothing changes. Points tied only
// to points that are not neighbours may still meet.
TEST(Add, CollapseThroughOtherPoints) {
    Drawing d = Drawing::bare();
    const Handle a = add(d, arc({0, 0}, 10, 0, 1.5));
    const Handle l = add(d, line({20, 0}, {30, 0}));
    const Handle m = add(d, line({30, 5}, {40, 5}));
    const Handle pl = add(d, poly({{0, -5}, {4, -6}, {8, -4}, {9, -8}}));
    const Handle p = add(d, point({10, 0}));
    const Handle q = add(d, point({0, -5}));
    struct Case {
        const char* name;
        std::vector<Constraint> first;  // accepted
        Constraint last;
        const char* message;  // empty: accepted
    } cases[] = {
        {"an arc's ends through a point", {make(Tag::Coincident, {start(a), whole(p)})},
         make(Tag::Coincident, {whole(p), end(a)}), "constraint 2: Coincident would collapse the Arc"},
        {"a line's ends through another line's end", {make(Tag::Coincident, {start(l), end(m)})},
         make(Tag::Coincident, {end(m), end(l)}), "constraint 2: Coincident would collapse the Line"},
        {"a line's ends through two points",
         {make(Tag::Coincident, {start(l), whole(p)}), make(Tag::Coincident, {end(l), sub(q, Sub::Kind::Center)})},
         make(Tag::Coincident, {start(p), whole(q)}), "constraint 3: Coincident would collapse the Line"},
        {"a polyline's last segment through its end", {make(Tag::Coincident, {end(pl), whole(q)})},
         make(Tag::Coincident, {whole(q), {pl, Sub::vertex(2)}}), "constraint 2: Coincident would collapse the Polyline"},
        {"a polyline's ends through a point", {make(Tag::Coincident, {start(pl), whole(q)})},
         make(Tag::Coincident, {whole(q), {pl, Sub::vertex(3)}}), ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing e = d;
        for (const Constraint& c : k.first) ASSERT_TRUE(bc::add(e, c, {}));
        const Drawing before = e;
        const auto r = bc::add(e, k.last, {});
        if (std::string_view(k.message).empty()) {
            EXPECT_TRUE(r) << r.error().message();
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), k.message);
        EXPECT_EQ(e.constraints, before.constraints);
        EXPECT_TRUE(e.model.same_as(before.model));
    }
}

// Refusals left unexplained name only the kind of refusal, and change nothing either.
TEST(Add, QuietRefusals) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    ASSERT_EQ(bc::add(d, make(Tag::Fix, {start(l)}), {}), 1u);
    ASSERT_EQ(bc::add(d, make(Tag::Fix, {end(l)}), {}), 2u);
    const Drawing before = d;
    auto r = bc::add(d, make(Tag::Horizontal, {whole(l)}), {}, bc::Refusals::Quiet);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "constraint would over-constrain the geometry (redundant with existing constraints)");
    r = bc::add(d, make(kAligned, {whole(l)}, "", "12"), {}, bc::Refusals::Quiet);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "constraints conflict: #3");
    EXPECT_EQ(d.constraints, before.constraints);
    EXPECT_TRUE(d.model.same_as(before.model));
}

TEST(Add, Conflicts) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    ASSERT_EQ(bc::add(d, make(Tag::Fix, {whole(l)}), {}), 1u);
    const Drawing before = d;
    const auto r = bc::add(d, make(kAligned, {whole(l)}, "", "20"), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "constraints conflict: #2, #1");  // the new one first
    EXPECT_EQ(d.constraints, before.constraints);
    EXPECT_TRUE(d.model.same_as(before.model));
    EXPECT_EQ(d.parametric, before.parametric);
}

// A Horizontal and a Vertical on one line, one polyline segment or the two ends of one line are
// met only by shrinking it to a point: they conflict, and the line keeps its length.
TEST(Add, LevelAndPlumbConflict) {
    enum class On { Line, Segment, Ends };
    for (On on : {On::Line, On::Segment, On::Ends}) {
        SCOPED_TRACE(static_cast<int>(on));
        Drawing d = Drawing::bare();
        const Handle h = on == On::Segment ? add(d, poly({{-4, 3}, {0, 0}, {10, 0.2}})) : add(d, line({0, 0}, {10, 0.2}));
        const std::vector<GeomRef> r = on == On::Segment ? std::vector<GeomRef>{GeomRef{h, Sub::segment(1)}}
                                       : on == On::Ends  ? std::vector<GeomRef>{start(h), end(h)}
                                                         : std::vector<GeomRef>{whole(h)};
        ASSERT_TRUE(bc::add(d, make(Tag::Horizontal, r), {}));
        const Drawing before = d;
        const auto plumb = bc::add(d, make(Tag::Vertical, r), {});
        ASSERT_FALSE(plumb);
        EXPECT_TRUE(plumb.error().message().starts_with("constraints conflict: #2")) << plumb.error().message();
        EXPECT_EQ(d.constraints.size(), 1u);
        EXPECT_EQ(*d.entity(h), *before.entity(h));
    }
}

TEST(Add, Fix) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    const Handle free_line = add(d, line({0, 5}, {3, 9}));
    ASSERT_EQ(bc::add(d, make(Tag::Fix, {start(l)}), {}), 1u);
    ASSERT_EQ(bc::add(d, make(Tag::Horizontal, {whole(l)}), {}), 2u);
    ASSERT_EQ(bc::add(d, make(kAligned, {whole(l)}, "", "10"), {}), 3u);
    // The end is already where the others put it.
    const auto r = bc::add(d, make(Tag::Fix, {end(l)}), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "constraint would over-constrain the geometry (redundant with #1, #2, #3)");
    EXPECT_EQ(bc::add(d, make(Tag::Fix, {whole(free_line)}), {}), 4u);
    EXPECT_EQ(bc::add(d, make(Tag::Fix, {start(free_line)}), {}), 5u);  // locks nothing new
}

TEST(Add, ConflictNamesTheNewOneFirst) {
    // #4 and #9 hold a line at length 10 between two fixed ends; the new #12 asks for 12.
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    const Handle other = add(d, line({0, 5}, {1, 5}));
    push(d, 4, Tag::Fix, {start(l)});
    push(d, 9, Tag::Fix, {end(l)});
    push(d, 11, Tag::Horizontal, {whole(other)});
    const auto r = bc::add(d, make(kAligned, {whole(l)}, "", "12"), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "constraints conflict: #12, #4, #9");
}

TEST(Purge, RemovesTheInvalid) {
    Drawing d = Drawing::bare();
    const Handle a = add(d, line({0, 0}, {10, 0}));
    const Handle b = add(d, line({0, 5}, {10, 5}));
    push(d, 1, Tag::Parallel, {whole(a), whole(b)});
    push(d, 2, Tag::Horizontal, {whole(b)});
    push(d, 3, Tag::Horizontal, {whole(a)});
    push(d, 4, Tag::Coincident, {end(b), start(a)});
    d.remove_entity(b);
    EXPECT_EQ(bc::purge_invalid(d), (std::vector<std::uint32_t>{1, 2, 4}));
    ASSERT_EQ(d.constraints.size(), 1u);
    EXPECT_EQ(d.constraints[0]->id, 3u);
}

TEST(Measure, Values) {
    Drawing d = Drawing::bare();
    const Handle c = add(d, circle({0, 0}, 2.5));
    const Handle l = add(d, line({0, 0}, {3, 4}));
    const std::vector<GeomRef> circle_ref{whole(c)}, line_ref{whole(l)}, both{whole(l), whole(c)};
    EXPECT_DOUBLE_EQ(*bc::measure(d, Tag::Radius, circle_ref), 2.5);  // a radius can be measured
    EXPECT_DOUBLE_EQ(*bc::measure(d, Tag::Diameter, circle_ref), 5.0);
    EXPECT_DOUBLE_EQ(*bc::measure(d, kAligned, line_ref), 5.0);
    EXPECT_EQ(bc::measure(d, Tag::Angular, both).error(), "Angular needs two lines or an arc");
}

TEST(FormatValue, Texts) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.1, "0.1"}, {3, "3"}, {100, "100"}, {-0.0000004, "0"}, {1.23456789, "1.234568"}, {12.5, "12.5"},
        {0, "0"},     {-2.5, "-2.5"}, {1e6, "1000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(bc::format_value(c.v), c.text) << c.v;
}
