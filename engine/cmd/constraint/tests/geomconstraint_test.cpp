// The geometric constraint commands by JSON and typed, and the constraint upkeep after commands.
#include <cmath>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "constraints/solve.hpp"
#include "engine/assoc/index.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/constraint/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::constraints;
namespace gc = brivok_engine::cmd::constraints;

TEST(GeomConstraint, ParallelTurnsTheSecondLineAndHoldsTheFirst) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {10, 8}}});
    Json r = run(s, "gcparallel", R"({"h1":"100","h2":257})");
    EXPECT_EQ(r.dump(),
              R"({"id":1,"refs":[{"handle":"100","sub":"whole"},{"handle":"101","sub":"whole"}],"type":"Parallel"})");
    EXPECT_NEAR(line_at(s, 0x100).b.y, 0.0, 1e-4);
    auto b = line_at(s, 0x101);
    EXPECT_NEAR(b.a.y, b.b.y, 1e-4);
    // One undo step takes the constraint and the turn back.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(constraint_count(s), 0u);
    EXPECT_EQ(line_at(s, 0x101).b.y, 8.0);
}

TEST(GeomConstraint, RefusalsNameGeomconstraintAndChangeNothing) {
    Session s = with_lines({{{0, 0}, {10, 0}}});
    ASSERT_TRUE(s.execute("circle", Json::parse(R"({"center":[30,0],"radius":2})")));
    ent::Text text;
    text.value = "a";
    ASSERT_TRUE((*s.doc_mut())->add(brivok_doc::Space::model(), {}, text));
    auto drawing = *s.doc();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"GCPARALLEL","h1":"100"})", "unknown constraint type `GCPARALLEL`"},
        {R"({"h1":"100"})", "`type` is required"},
        {R"({"type":"parallel"})", "`h1` is required"},
        {R"({"type":" gcparallel ","h1":"100"})", "Parallel needs 2 object(s)"},
        {R"({"type":"symmetric","h1":"100","h2":"100"})", "Symmetric needs 3 object(s)"},
        {R"({"type":"parallel","h1":"100","h2":"101"})", "Select a line or polyline segment"},
        {R"({"type":"concentric","h1":"100","h2":"101"})", "Select an arc, circle or ellipse"},
        {R"({"type":"fix","h1":"999"})", "no such object 999"},
        {R"({"type":"fix","h1":"102"})", "Text objects cannot be constrained"},
        {R"({"type":"fix","h1":"100","p1":"corner"})", "`p1`: unknown point `corner`"},
        {R"({"type":"fix","h1":"100","p1":true})", "`p1` must be a point name or [x, y]"},
    };
    for (const auto& [params, text] : cases) {
        EXPECT_EQ(refusal(s, "geomconstraint", params), fmt::format("invalid parameters for `geomconstraint`: {}", text))
            << params;
    }
    EXPECT_EQ(refusal(s, "gcparallel", R"({"h1":"100"})"), "invalid parameters for `geomconstraint`: Parallel needs 2 object(s)");
    EXPECT_EQ(s.doc()->get(), drawing.get());
}

TEST(GeomConstraint, ReferencesFromHints) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{10, 0.2}, {20, 3}}, {{0, 5}, {4, 9}}});
    auto refs = [&](std::string_view id, std::string_view params) { return run(s, id, params)["refs"].dump(); };
    // Two lines without hints: their nearest ends, never the mid points.
    EXPECT_EQ(refs("gccoincident", R"({"h1":"100","h2":"101"})"),
              R"([{"handle":"100","sub":"end"},{"handle":"101","sub":"start"}])");
    EXPECT_EQ(refs("gccoincident", R"({"h1":"102","p1":"mid","h2":"101","p2":"end"})"),
              R"([{"handle":"102","sub":"mid"},{"handle":"101","sub":"end"}])");
    // Two hints and one handle: two points of the same line.
    EXPECT_EQ(refs("gchorizontal", R"({"h1":"102","p1":"start","p2":"end"})"),
              R"([{"handle":"102","sub":"start"},{"handle":"102","sub":"end"}])");
    auto l = line_at(s, 0x102);
    EXPECT_NEAR(l.a.y, l.b.y, 1e-6);
}

TEST(GeomConstraint, PolylinePicksChooseSegmentOrVertex) {
    Session s = session();
    ASSERT_TRUE(s.execute("pline", Json::parse(R"({"points":[[0,0],[10,0],[10,10],[20,10],[20,20]]})")));
    auto d = *s.doc();
    const Handle h(0x100);
    EXPECT_EQ(gc::resolve(*d, h, gc::Hint{Vec2{15, 10.5}}, gc::Want::Line, 0.1)->sub.label(), "seg2");
    // Near vertex 4 (within 15% of the longest segment) the vertex, farther the nearest segment.
    EXPECT_EQ(gc::resolve(*d, h, gc::Hint{Vec2{20, 18.6}}, gc::Want::PointOrObject, 0.1)->sub.label(), "v4");
    EXPECT_EQ(gc::resolve(*d, h, gc::Hint{Vec2{20, 17}}, gc::Want::PointOrObject, 0.1)->sub.label(), "seg3");
}

TEST(GeomConstraint, TypedFaces) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {10, 8}}});
    type(s, {"gcon", "bogus"});
    auto out = s.take_output();
    EXPECT_NE(std::ranges::find(out, "Invalid option keyword."), out.end());
    type(s, {"PA", "5,0", "30,30", "5,6.5"});
    out = s.take_output();
    EXPECT_NE(std::ranges::find(out, "*Invalid selection*"), out.end());
    EXPECT_EQ(out.back(), "Parallel constraint #1 applied.");
    EXPECT_EQ(constraint_count(s), 1u);

    // Horizontal by two points after the keyword; Enter at a pick prompt adds nothing.
    type(s, {"gchorizontal", "2Points", "0,0", "10,6.5"});
    EXPECT_EQ(s.take_output().back(), "Horizontal constraint #2 applied.");
    type(s, {"gcvertical", ""});
    EXPECT_EQ(constraint_count(s), 2u);
    // A refused constraint is echoed and ends the command.
    type(s, {"gcconcentric", "5,0", "5,0"});
    EXPECT_EQ(s.take_output().back(), "Select an arc, circle or ellipse");
    EXPECT_EQ(constraint_count(s), 2u);
}

TEST(ConstraintUpkeep, EraseRemovesConstraintsAndMovesFollow) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {10, 8}}, {{10, 1}, {12, 5}}});
    run(s, "gcparallel", R"({"h1":"100","h2":"101"})");
    run(s, "gccoincident", R"({"h1":"100","h2":"102"})");
    s.take_output();
    run(s, "erase", R"({"handles":["101"]})");
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"1 constraint(s) removed with their objects."});
    EXPECT_NEAR(line_at(s, 0x100).b.y, 0.0, 1e-4) << "the other line stays";
    EXPECT_EQ(constraint_count(s), 1u);

    // The moved line stays where it was put; the coincident one follows, silently.
    run(s, "move", R"({"handles":["100"],"from":[0,0],"to":[1,1]})");
    EXPECT_TRUE(s.take_output().empty());
    EXPECT_NEAR(line_at(s, 0x100).b.x, 11.0, 1e-3);
    EXPECT_NEAR(line_at(s, 0x102).a.x, line_at(s, 0x100).b.x, 1e-6);
    EXPECT_NEAR(line_at(s, 0x102).a.y, line_at(s, 0x100).b.y, 1e-6);
}

// A dimension that would go with its object while another expression uses its name refuses the
// edit (erased or broken in two alike), as deleting it would: the expression left without it
// could not be evaluated, and every later solve of the sketch would fail on it.
TEST(ConstraintUpkeep, EditKeepsTheNamesExpressionsUse) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}});
    run(s, "dcaligned", R"({"h1":"100"})");                // d1 = 10
    run(s, "dcaligned", R"({"h1":"101","expr":"d1/2"})");  // d2
    run(s, "gccoincident", R"({"h1":"100","p1":"end","h2":"101","p2":"start"})");
    s.take_output();
    const auto drawing = *s.doc();
    const std::pair<const char*, const char*> edits[] = {
        {"erase", R"({"handles":["100"]})"},
        {"break", R"({"handle":"100","p1":[3,0],"p2":[5,0]})"},
    };
    for (const auto& [id, params] : edits) {
        SCOPED_TRACE(id);
        EXPECT_EQ(refusal(s, id, params), "`d1` is used by `d2`");
        EXPECT_EQ(s.doc()->get(), drawing.get());
    }
    // Once the expression no longer needs it, the dimension goes with its object.
    run(s, "parameters", R"({"name":"d2","expr":"5"})");
    run(s, "erase", R"({"handles":["100"]})");
    EXPECT_EQ(constraint_count(s), 1u);
}

// A constrained object moved to a layout takes its constraints with it out of the sketch: the
// model geometry left behind no longer drags it.
TEST(ConstraintUpkeep, ObjectMovedToALayoutLeavesItsConstraints) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{10, 0}, {10, 8}}});
    run(s, "gccoincident", R"({"h1":"100","p1":"end","h2":"101","p2":"start"})");
    s.take_output();
    run(s, "chspace", R"({"handles":["101"]})");
    EXPECT_EQ(s.take_output().front(), "1 constraint(s) removed with their objects.");
    EXPECT_EQ(constraint_count(s), 0u);
    const auto paper = *s.doc().value()->entity(Handle(0x101));
    run(s, "move", R"({"handles":["100"],"from":[0,0],"to":[0,5]})");
    EXPECT_EQ(*s.doc().value()->entity(Handle(0x101)), paper);
}

// Commands that number an object's points anew or turn an arc's ends round leave the sketch as it
// was: the references follow their points (a line reversed, a vertex inserted into a polyline, an
// arc mirrored with the line it meets), not the numbers, so nothing is solved into another shape.
TEST(ConstraintUpkeep, RenumberedPointsKeepTheSketch) {
    using Points = std::vector<std::pair<double, double>>;
    // The snap points of model space, rounded, in order; `flip` mirrors them about x = 0 first.
    auto points = [](const Session& s, bool flip) {
        Points out;
        for (const auto& e : (*s.doc())->model) {
            for (const auto& c : brivok_engine::assoc::candidates(e->kind))
                out.emplace_back(std::round((flip ? -c.point.x : c.point.x) * 1e6), std::round(c.point.y * 1e6));
        }
        std::ranges::sort(out);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> commands;
        bool mirrored;
    };
    const Case cases[] = {
        {"line reversed", {{"reverse", R"({"handles":["100"]})"}}, false},
        {"polyline reversed", {{"reverse", R"({"handles":["102"]})"}}, false},
        {"vertex inserted", {{"pedit", R"({"handle":"102","option":"vertex","action":"insert","index":0,"to":[25,-5]})"}}, false},
        {"all mirrored", {{"selectall", "{}"}, {"mirror", R"({"p1":[0,0],"p2":[0,1],"erase":true})"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = with_lines({{{0, 0}, {10, 0}}});
        run(s, "arc", R"({"center":[10,5],"radius":5,"start":-90,"end":90})");
        run(s, "pline", R"({"vertices":[[20,0],[30,0],[30,10],[40,10]]})");
        run(s, "gccoincident", R"({"h1":"100","p1":"end","h2":"101","p2":"start"})");
        run(s, "gccoincident", R"({"h1":"101","p1":"end","h2":"102","p2":"v2"})");
        run(s, "gchorizontal", R"({"h1":"102","p1":"seg2"})");
        ASSERT_EQ(constraint_count(s), 3u);
        ASSERT_TRUE(brivok_constraints::all_satisfied(**s.doc()));
        s.take_output();
        Points want = points(s, c.mirrored);
        for (const auto& [id, params] : c.commands) run(s, id, params);
        EXPECT_EQ(constraint_count(s), 3u);
        EXPECT_TRUE(brivok_constraints::all_satisfied(**s.doc()));
        if (std::string_view(c.what) == "vertex inserted") {
            // The new vertex joins the points.
            want.emplace_back(25e6, -5e6);
            std::ranges::sort(want);
        }
        EXPECT_EQ(points(s, false), want);
    }
    // A fixed vertex numbered anew has not moved: the command stands.
    Session s = with_lines({});
    run(s, "pline", R"({"vertices":[[20,0],[30,0],[30,10]]})");
    run(s, "gcfix", R"({"h1":"100","p1":"v0"})");
    run(s, "reverse", R"({"handles":["100"]})");
    ASSERT_EQ(constraint_count(s), 1u);
    EXPECT_EQ((*s.doc())->constraints[0]->refs[0].sub, brivok_doc::constraint::Sub::vertex(2));
}

TEST(ConstraintUpkeep, UnabsorbableChangeIsRefused) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{10, 0}, {10, 8}}});
    // Two fixed lines joined end to start, as a stored drawing may hold them: no move of one can
    // be absorbed, so the move is refused and leaves no undo step.
    using brivok_doc::constraint::Constraint;
    auto push = [&](std::uint32_t id, gc::ConstraintKind kind, std::vector<gc::GeomRef> refs) {
        (*s.doc_mut())->constraints.push_back(std::make_shared<const Constraint>(Constraint{id, kind, refs, {}, {}}));
    };
    using Tag = gc::ConstraintKind::Tag;
    using K = gc::Sub::Kind;
    push(1, Tag::Fix, {{Handle(0x100), gc::Sub::whole()}});
    push(2, Tag::Fix, {{Handle(0x101), gc::Sub::whole()}});
    push(3, Tag::Coincident, {{Handle(0x100), gc::Sub::of(K::End)}, {Handle(0x101), gc::Sub::of(K::Start)}});
    const std::size_t steps = (**s.state()).undo_stack().size();
    EXPECT_EQ(refusal(s, "move", R"({"handles":["100"],"from":[0,0],"to":[0,3]})"),
              "Constraints could not be satisfied: constraints conflict: #1");
    EXPECT_EQ(line_at(s, 0x100).a.y, 0.0);
    EXPECT_EQ(constraint_count(s), 3u);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
}

// Constraints that were broken before the command do not hold it up: it stands, with the
// solver's reason echoed.
TEST(ConstraintUpkeep, ConstraintsBrokenBeforeLetTheCommandStand) {
    Session s = with_lines({{{0, 0}, {10, 0}}, {{0, 5}, {3, 9}}});
    using brivok_doc::constraint::Constraint;
    using Tag = gc::ConstraintKind::Tag;
    auto aligned = gc::ConstraintKind::distance(brivok_doc::constraint::DistAxis::Aligned);
    (*s.doc_mut())->constraints.push_back(std::make_shared<const Constraint>(Constraint{1, aligned, {{Handle(0x100), gc::Sub::whole()}}, "", "10"}));
    (*s.doc_mut())->constraints.push_back(std::make_shared<const Constraint>(Constraint{2, aligned, {{Handle(0x100), gc::Sub::whole()}}, "", "20"}));
    (*s.doc_mut())->constraints.push_back(std::make_shared<const Constraint>(Constraint{3, Tag::Horizontal, {{Handle(0x101), gc::Sub::whole()}}, "", ""}));
    run(s, "move", R"({"handles":["101"],"delta":[1,0]})");
    auto out = s.take_output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].starts_with("Constraints could not be satisfied: constraints conflict")) << out[0];
    EXPECT_EQ(line_at(s, 0x101).a.x, 1.0) << "the command's geometry stays";
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(line_at(s, 0x101).a.x, 0.0);
}
