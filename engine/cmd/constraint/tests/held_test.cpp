// What the constraints hold stays put: the held side of a new constraint, what the user just
// moved, stretched or dragged, and fixed geometry, compared bit for bit; and an edit that the
// constraints cannot follow is refused whole.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "constraints/solve.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::constraints;

namespace {

using Kind = ent::EntityKind::Type;

bool same_bits(const ent::Entity& a, const ent::Entity& b) {
    auto bits = [](const ent::Entity& e) {
        std::vector<double> v;
        if (const auto* l = e.kind.get_if<Kind::Line>()) v = {l->a.x, l->a.y, l->b.x, l->b.y};
        if (const auto* c = e.kind.get_if<Kind::Circle>()) v = {c->center.x, c->center.y, c->radius};
        if (const auto* s = e.kind.get_if<Kind::Spline>()) {
            for (auto p : s->control) v.insert(v.end(), {p.x, p.y});
            for (auto p : s->fit) v.insert(v.end(), {p.x, p.y});
        }
        return v;
    };
    const auto x = bits(a), y = bits(b);
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

// A 10 × 5 rectangle of lines 100 (bottom), 101 (right), 102 (top), 103 (left), corners joined,
// bottom and top horizontal, sides vertical.
Session rectangle() {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, {{10, 5}, {0, 5}}, {{0, 5}, {0, 0}}});
    for (int i = 0; i < 4; ++i) {
        run(s, "gccoincident", fmt::format(R"({{"h1":"{:X}","p1":"end","h2":"{:X}","p2":"start"}})", 0x100 + i, 0x100 + (i + 1) % 4));
    }
    run(s, "gchorizontal", R"({"h1":"100"})");
    run(s, "gchorizontal", R"({"h1":"102"})");
    run(s, "gcvertical", R"({"h1":"101"})");
    run(s, "gcvertical", R"({"h1":"103"})");
    EXPECT_EQ(constraint_count(s), 8u);
    s.take_output();
    return s;
}

void expect_rectangle(const Session& s) {
    const auto b = line_at(s, 0x100), r = line_at(s, 0x101), t = line_at(s, 0x102), l = line_at(s, 0x103);
    EXPECT_EQ(b.b, r.a);
    EXPECT_EQ(r.b, t.a);
    EXPECT_EQ(t.b, l.a);
    EXPECT_EQ(l.b, b.a);
    EXPECT_EQ(b.a.y, b.b.y);
    EXPECT_EQ(t.a.y, t.b.y);
    EXPECT_EQ(r.a.x, r.b.x);
    EXPECT_EQ(l.a.x, l.b.x);
}

}  // namespace

// Each constraint with a held side keeps its first object (and a symmetry its axis) to the bit.
TEST(ConstraintHolds, TheHeldSideOfEveryKind) {
    struct Case {
        const char* name;
        const char* params;  // objects 100 (held), 101, 102
    };
    const Case cases[] = {
        {"parallel", R"({"type":"parallel","h1":"100","h2":"101"})"},
        {"perpendicular", R"({"type":"perpendicular","h1":"100","h2":"101"})"},
        {"collinear", R"({"type":"collinear","h1":"100","h2":"101"})"},
        {"coincident", R"({"type":"coincident","h1":"100","p1":"end","h2":"101","p2":"start"})"},
        {"equal", R"({"type":"equal","h1":"100","h2":"101"})"},
        {"tangent", R"({"type":"tangent","h1":"100","h2":"103"})"},
        {"smooth", R"({"type":"smooth","h1":"100","h2":"101"})"},
        {"horizontal points", R"({"type":"horizontal","h1":"100","p1":"start","h2":"101","p2":"end"})"},
        {"symmetric", R"({"type":"symmetric","h1":"103","h2":"104","h3":"102"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = with_lines({{{1, 2}, {9, 3}}, {{0, 6}, {7, 10}}, {{20, -5}, {21, 15}}});
        ASSERT_TRUE(s.execute("circle", Json::parse(R"({"center":[4,-3],"radius":2})")));
        ASSERT_TRUE(s.execute("circle", Json::parse(R"({"center":[30,-1],"radius":2.5})")));
        const auto before = *s.doc();
        const bool symmetric = std::string_view(c.name) == "symmetric";
        run(s, "geomconstraint", c.params);
        const auto after = *s.doc();
        EXPECT_EQ(after->constraints.size(), 1u);
        const Handle held(symmetric ? 0x103 : 0x100);
        EXPECT_TRUE(same_bits(*before->entity(held), *after->entity(held)));
        if (symmetric) {
            EXPECT_TRUE(same_bits(*before->entity(Handle(0x102)), *after->entity(Handle(0x102))));
            const auto& moved = *after->entity(Handle(0x104))->kind.get_if<Kind::Circle>();
            EXPECT_NEAR(moved.radius, 2.0, 1e-9);
        }
    }
}

// The issue's case: the first line of a parallel pair keeps its ends exactly.
TEST(ConstraintHolds, ParallelKeepsTheFirstLineExactly) {
    Session s = with_lines({{{1, 2}, {9, 3}}, {{0, 6}, {7, 10}}});
    run(s, "gcparallel", R"({"h1":"100","h2":"101"})");
    EXPECT_EQ(line_at(s, 0x100).a, (Vec3{1, 2, 0}));
    EXPECT_EQ(line_at(s, 0x100).b, (Vec3{9, 3, 0}));
}

// Tied to what a fix holds, or to geometry its constraints already settle, the first object is
// the one that moves: the other line keeps its bits and the new constraint holds.
TEST(ConstraintHolds, TheFirstObjectFollowsSettledGeometry) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settle;  // line 101, from (0,5) to (10,8)
        const char* params;                                       // line 100 first
    };
    const Case cases[] = {
        {"parallel to a fixed line", {{"gcfix", R"({"h1":"101"})"}}, R"({"type":"parallel","h1":"100","h2":"101"})"},
        {"end onto a fixed end", {{"gcfix", R"({"h1":"101","p1":"start"})"}},
         R"({"type":"coincident","h1":"100","p1":"end","h2":"101","p2":"start"})"},
        {"perpendicular to a settled line",
         {{"gcfix", R"({"h1":"101","p1":"start"})"}, {"gcparallel", R"({"h1":"101","h2":"102"})"},
          {"dcaligned", R"({"h1":"101","value":12})"}},
         R"({"type":"perpendicular","h1":"100","h2":"101"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {10, 8}}, {{0, 20}, {10, 23}}});
        run(s, "gcfix", R"({"h1":"102"})");
        for (const auto& [id, params] : c.settle) run(s, id, params);
        const auto settled = *(*s.doc())->entity(Handle(0x101));
        const std::size_t count = constraint_count(s);
        run(s, "geomconstraint", c.params);
        EXPECT_EQ(constraint_count(s), count + 1);
        EXPECT_TRUE(same_bits(settled, *(*s.doc())->entity(Handle(0x101))));
        const auto l = line_at(s, 0x100), m = line_at(s, 0x101);
        const Vec3 d = l.b - l.a, e = m.b - m.a;
        const std::string_view name = c.name;
        if (name.starts_with("parallel")) {
            EXPECT_NEAR(d.x * e.y - d.y * e.x, 0.0, 1e-7);
        } else if (name.starts_with("perpendicular")) {
            EXPECT_NEAR(d.x * e.x + d.y * e.y, 0.0, 1e-7);
        } else {
            EXPECT_NEAR((l.b - m.a).len(), 0.0, 1e-9);
        }
    }
    // Made equal to a dimensioned line or circle, the first object takes the other's size.
    {
        Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {4, 8}}});
        ASSERT_TRUE(s.execute("circle", Json::parse(R"({"center":[0,20],"radius":2})")));
        ASSERT_TRUE(s.execute("circle", Json::parse(R"({"center":[10,20],"radius":3})")));
        run(s, "dcaligned", R"({"h1":"101","value":5})");
        run(s, "dcradius", R"({"h1":"103","value":3})");
        run(s, "gcequal", R"({"h1":"100","h2":"101"})");
        run(s, "gcequal", R"({"h1":"102","h2":"103"})");
        const auto l = line_at(s, 0x100);
        EXPECT_NEAR((l.b - l.a).len(), 5.0, 1e-7);
        EXPECT_NEAR(entity(s, Handle(0x102)).kind.get_if<Kind::Circle>()->radius, 3.0, 1e-9);
        EXPECT_EQ(entity(s, Handle(0x103)).kind.get_if<Kind::Circle>()->radius, 3.0);
    }
    // A distance from a point of a free line to a point of a fixed one moves the free line.
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {10, 8}}});
    run(s, "gcfix", R"({"h1":"101"})");
    run(s, "dcaligned", R"({"h1":"100","p1":"start","h2":"101","p2":"start","value":3})");
    const auto l = line_at(s, 0x100);
    EXPECT_NEAR(std::hypot(l.a.x, l.a.y - 5), 3.0, 1e-7);
}

// A smooth join of a line onto a held spline cannot bend the spline: refused, nothing changes.
TEST(ConstraintHolds, SmoothKeepsTheHeldSpline) {
    Session s = session();
    ASSERT_TRUE(s.execute("spline", Json::parse(R"({"fit":[[0,0],[3,2],[6,2],[9,0]]})")));
    ASSERT_TRUE(s.execute("line", Json::parse(R"({"points":[[9,0],[12,-2]]})")));
    const auto before = *s.doc();
    auto r = s.execute("gcsmooth", Json::parse(R"({"h1":"100","h2":"101"})"));
    if (r) {
        EXPECT_TRUE(same_bits(*before->entity(Handle(0x100)), *(*s.doc())->entity(Handle(0x100))));
    } else {
        EXPECT_TRUE(r.error().text().starts_with("constraints conflict: #1")) << r.error().text();
        EXPECT_EQ(s.doc()->get(), before.get());
    }
}

// A spline of control points bends as little as it can where a line or a straight polyline
// segment cannot give its end the curvature a smooth join needs; the join holds, undo restores.
TEST(ConstraintHolds, SmoothBendsASplineOfControlPoints) {
    const std::pair<const char*, const char*> others[] = {
        {"line", R"({"points":[[15,4.5],[25,5.5]]})"},
        {"pline", R"({"vertices":[[15,4.5],[25,5.5],[30,9]]})"},
    };
    for (const auto& [id, params] : others) {
        SCOPED_TRACE(id);
        Session s = session();
        ASSERT_TRUE(s.execute("spline", Json::parse(R"({"control":[[0,0],[5,3],[10,4],[15,4.5]]})")));
        ASSERT_TRUE(s.execute(id, Json::parse(params)));
        const auto before = *s.doc();
        run(s, "gcsmooth", R"({"h1":"100","h2":"101"})");
        ASSERT_EQ(constraint_count(s), 1u);
        EXPECT_TRUE(brivok_constraints::all_satisfied(**s.doc()));
        const auto& bent = *(*s.doc())->entity(Handle(0x100))->kind.get_if<Kind::Spline>();
        const auto& was = *before->entity(Handle(0x100))->kind.get_if<Kind::Spline>();
        for (std::size_t i = 0; i < was.control.size(); ++i) EXPECT_LT((bent.control[i] - was.control[i]).len(), 0.5) << i;
        run(s, "undo", "{}");
        EXPECT_EQ(s.doc()->get(), before.get());
    }
}

// MOVE of one edge lands where it was put, exactly; the rest of the rectangle follows.
TEST(ConstraintHolds, MovedEdgeLandsAndTheRectangleFollows) {
    Session s = rectangle();
    run(s, "move", R"({"handles":["101"],"delta":[3,1]})");
    EXPECT_TRUE(s.take_output().empty());
    EXPECT_EQ(line_at(s, 0x101).a, (Vec3{13, 1, 0}));
    EXPECT_EQ(line_at(s, 0x101).b, (Vec3{13, 6, 0}));
    expect_rectangle(s);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(line_at(s, 0x101).a, (Vec3{10, 0, 0}));
}

// STRETCH and a grip drag hold the points they moved and let the rest of those lines follow.
TEST(ConstraintHolds, StretchedAndDraggedCornersLand) {
    {
        Session s = rectangle();
        run(s, "stretch", R"({"window":[[9,4],[11,6]],"delta":[3,1]})");
        EXPECT_EQ(line_at(s, 0x101).b, (Vec3{13, 6, 0}));
        EXPECT_EQ(line_at(s, 0x102).a, (Vec3{13, 6, 0}));
        expect_rectangle(s);
    }
    Session s = rectangle();
    run(s, "grip.stretch", R"({"handle":"100","index":2,"to":[12,-3]})");
    EXPECT_EQ(line_at(s, 0x100).b, (Vec3{12, -3, 0}));
    expect_rectangle(s);
    EXPECT_EQ(line_at(s, 0x100).a.y, -3.0);
}

// A line whose ends are fixed does not move; neither does the edit that tried, and no undo step
// is recorded.
TEST(ConstraintHolds, FixedLineRefusesMove) {
    Session s = with_lines({{{0, 0}, {10, 0}}});
    run(s, "gcfix", R"({"h1":"100","p1":"start"})");
    run(s, "gcfix", R"({"h1":"100","p1":"end"})");
    const auto before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    EXPECT_EQ(refusal(s, "move", R"({"handles":["100"],"delta":[3,1]})"),
              "Constraints could not be satisfied: constraints conflict: #1, #2");
    EXPECT_EQ(s.doc()->get(), before.get());
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
    // A change the constraints cannot absorb is refused the same way: the line is horizontal.
    Session h = with_lines({{{0, 0}, {10, 0}}});
    run(h, "gchorizontal", R"({"h1":"100"})");
    EXPECT_EQ(refusal(h, "rotate", R"({"handles":["100"],"base":[3,-4],"angle":30})"),
              "Constraints could not be satisfied: constraints conflict: #1");
    EXPECT_EQ(line_at(h, 0x100).b, (Vec3{10, 0, 0}));
}

// The two ends of one line are never made to meet.
TEST(ConstraintHolds, SelfCoincidenceIsRefused) {
    Session s = with_lines({{{0, 0}, {10, 0}}});
    const auto before = *s.doc();
    auto r = s.execute("gccoincident", Json::parse(R"({"h1":"100","p1":"start","p2":"end"})"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "constraint 1: Coincident would collapse the Line");
    EXPECT_EQ(s.doc()->get(), before.get());
}

// An expression that no longer evaluates (as a file can hold) fails every solve whatever the
// edit: the edit stands, with the reason, rather than every constrained object being frozen.
TEST(ConstraintHolds, BrokenExpressionDoesNotFreezeTheDrawing) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, {{20, 0}, {30, 0}}});
    run(s, "gccoincident", R"({"h1":"100","p1":"end","h2":"101","p2":"start"})");
    run(s, "dcaligned", R"({"h1":"102","expr":"10"})");
    auto broken = std::make_shared<brivok_doc::Drawing>(**s.doc());
    auto c = *broken->constraints.back();
    c.expr = "missing + 1";
    broken->constraints.back() = std::make_shared<const brivok_doc::constraint::Constraint>(std::move(c));
    (**s.state()).current = broken;
    run(s, "move", R"({"handles":["100"],"delta":[0,2]})");
    EXPECT_EQ(line_at(s, 0x100).a, (Vec3{0, 2, 0}));
    EXPECT_EQ(s.take_output(),
              std::vector<std::string>{"Constraints could not be satisfied: parameter `d1`: unknown parameter `missing`"});
    EXPECT_EQ(constraint_count(s), 2u);
}

// A moved arc keeps its shape to the bit, radius and both angles: only what the command changed
// is its own; the line tangent to it and meeting its end follows.
TEST(ConstraintHolds, MovedArcKeepsItsShape) {
    Session s = with_lines({{{0, 0}, {10, 0}}});
    run(s, "arc", R"({"center":[10,5],"radius":5,"start":270,"end":0})");
    run(s, "gccoincident", R"({"h1":"100","p1":"end","h2":"101","p2":"start"})");
    run(s, "gctangent", R"({"h1":"100","h2":"101"})");
    const ent::Arc was = *entity(s, Handle(0x101)).kind.get_if<Kind::Arc>();
    run(s, "move", R"({"handles":["101"],"delta":[3,2]})");
    const ent::Arc now = *entity(s, Handle(0x101)).kind.get_if<Kind::Arc>();
    EXPECT_EQ(std::memcmp(&now.radius, &was.radius, sizeof was.radius), 0);
    EXPECT_EQ(std::memcmp(&now.start, &was.start, sizeof was.start), 0);
    EXPECT_EQ(std::memcmp(&now.end, &was.end, sizeof was.end), 0);
    EXPECT_EQ(now.center, (Vec3{was.center.x + 3, was.center.y + 2, 0}));
    EXPECT_NEAR(line_at(s, 0x100).b.x, 13.0, 1e-9);
    EXPECT_NEAR(line_at(s, 0x100).b.y, 2.0, 1e-9);
    EXPECT_TRUE(brivok_constraints::all_satisfied(**s.doc()));
}

// Far from the origin, as at it, a line turned by a degree takes the line parallel to it along,
// and a fillet arc can be made tangent where it meets its line.
TEST(ConstraintHolds, SurveyCoordinatesFollowAsTheOrigin) {
    for (Vec2 o : {Vec2{0, 0}, Vec2{5e5, 4.5e6}}) {
        SCOPED_TRACE(o.y);
        Session s = with_lines({{o, o + Vec2{10, 0}}, {o + Vec2{0, 5}, o + Vec2{10, 5}}});
        run(s, "gcparallel", R"({"h1":"100","h2":"101"})");
        run(s, "rotate", fmt::format(R"({{"handles":["101"],"base":[{},{}],"angle":1}})", o.x, o.y + 5));
        const auto a = line_at(s, 0x100), b = line_at(s, 0x101);
        const Vec3 u = a.b - a.a, v = b.b - b.a;
        EXPECT_NEAR(std::atan2(u.y, u.x), std::atan2(v.y, v.x), 1e-9);
        EXPECT_NEAR(std::atan2(v.y, v.x), 1.0 * brivok_geom::kPi / 180.0, 1e-9);
        run(s, "arc", fmt::format(R"({{"center":[{},{}],"radius":5,"start":270,"end":0}})", o.x + 10, o.y - 5));
        run(s, "gccoincident", R"({"h1":"100","p1":"end","h2":"102","p2":"start"})");
        run(s, "gctangent", R"({"h1":"100","h2":"102"})");
        EXPECT_EQ(constraint_count(s), 3u);
    }
}

// FILLET and CHAMFER of a constrained corner cut it: the join of the two ends goes with the
// corner, the rest of the rectangle's constraints stay and hold, and undo brings all back. The
// join held the cut ends together, so the edit was refused.
TEST(ConstraintHolds, FilletAndChamferCutTheJoinOfTheirCorner) {
    for (const char* cmd : {"fillet", "chamfer"}) {
        SCOPED_TRACE(cmd);
        Session s = rectangle();
        run(s, cmd, R"({"h1":"100","p1":[8,0],"h2":"101","p2":[10,2],"radius":1,"d1":1,"d2":1})");
        EXPECT_EQ(s.take_output(), std::vector<std::string>{"1 constraint(s) removed with their objects."});
        EXPECT_EQ(constraint_count(s), 7u);
        EXPECT_EQ(line_at(s, 0x100).b, (Vec3{9, 0, 0}));
        EXPECT_TRUE(brivok_constraints::all_satisfied(**s.doc()));
        ASSERT_TRUE(s.undo());
        EXPECT_EQ(constraint_count(s), 8u);
        expect_rectangle(s);
    }
}

// A fixed arc end, held by rows rather than locked values, refuses an edit that moves it by a
// hundredth far from the origin as at it: the test of whether it moved allowed millimetres there.
TEST(ConstraintHolds, FixedArcEndStaysAnywhere) {
    for (Vec2 o : {Vec2{0, 0}, Vec2{5e5, 4.5e6}}) {
        SCOPED_TRACE(o.y);
        Session s = session();
        run(s, "arc", fmt::format(R"({{"center":[{},{}],"radius":5,"start":0,"end":90}})", o.x, o.y));
        run(s, "gcfix", R"({"h1":"100","p1":"start"})");
        EXPECT_EQ(refusal(s, "move", R"({"handles":["100"],"delta":[0.01,0]})"),
                  "Constraints could not be satisfied: constraints conflict: #1");
        run(s, "arc", fmt::format(R"({{"center":[{},{}],"radius":2,"start":0,"end":90}})", o.x + 20, o.y));
        run(s, "move", R"({"handles":["101"],"delta":[0.01,0]})");  // nothing fixed on it
    }
}
