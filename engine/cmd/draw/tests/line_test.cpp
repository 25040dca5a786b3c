// LINE: the JSON face, the machine at the command line, and the deferred first pick.
#include "engine/snap/deferred.hpp"
#include "engine/cmd/draw/line.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;


namespace {

using Lines = std::vector<std::pair<Vec3, Vec3>>;

Vec3 p3(double x, double y) { return {x, y, 0}; }

DeferredSnap tangent_circle(Vec2 centre, double r, Vec2 pick) {
    return DeferredSnap{snap::kTangent, DeferredSnap::Shape::Circle, centre, {}, r, pick};
}

DeferredSnap perpendicular_line(Vec2 a, Vec2 b, Vec2 pick) {
    return DeferredSnap{snap::kPerpendicular, DeferredSnap::Shape::Line, a, b, 0, pick};
}

}  // namespace

TEST(LineJson, Chains) {
    struct Case {
        const char* params;
        Lines lines;
    };
    const Case cases[] = {
        {R"({"points":[[0,0],[1,0]]})", {{p3(0, 0), p3(1, 0)}}},
        {R"({"points":[[0,0],[1,0],[1,0],[1,1]]})", {{p3(0, 0), p3(1, 0)}, {p3(1, 0), p3(1, 1)}}},
        {R"({"points":[[0,0],[1,0]],"closed":true})", {{p3(0, 0), p3(1, 0)}}},
        {R"({"points":[[0,0],[1,0],[1,1]],"closed":true})",
         {{p3(0, 0), p3(1, 0)}, {p3(1, 0), p3(1, 1)}, {p3(1, 1), p3(0, 0)}}},
        // Back at the start already: no zero-length closing line.
        {R"({"points":[[0,0],[1,0],[1,1],[0,0]],"closed":true})",
         {{p3(0, 0), p3(1, 0)}, {p3(1, 0), p3(1, 1)}, {p3(1, 1), p3(0, 0)}}},
        {R"({"points":[{"x":2,"y":3},"4,5"]})", {{p3(2, 3), p3(4, 5)}}},
    };
    for (const Case& c : cases) {
        Session s = session();
        auto r = s.execute("line", Json::parse(c.params));
        ASSERT_TRUE(r) << c.params << ": " << r.error().text();
        EXPECT_EQ(model_lines(s), c.lines) << c.params;
        // The answer lists the lines in creation order.
        std::vector<Handle> made;
        for (const auto& e : model(s)) made.push_back(e.handle);
        EXPECT_EQ(answer_handles(*r), made) << c.params;
        EXPECT_EQ((**s.state()).undo_stack().back().label, "Line");
    }
}

TEST(LineJson, Refusals) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"points":[[0,0],[0,0]]})", "invalid parameters for `line`: need at least 2 different points"},
        {R"({"points":[[0,0],[1e-13,0]]})", "invalid parameters for `line`: need at least 2 different points"},
        {R"({"points":[[0,0]]})", "invalid parameters for `line`: need at least 2 points"},
        {R"({"points":[[0,0],"x"]})", "invalid parameters for `line`: `points` [[x,y],...] (2 or more) is required"},
        {R"({})", "invalid parameters for `line`: `points` [[x,y],...] (2 or more) is required"},
        // A `closed` that is no boolean is refused, not taken as false.
        {R"({"points":[[0,0],[1,0],[1,1]],"closed":"true"})", "invalid parameters for `line`: `closed` (true/false) is required"},
        {R"({"points":[[0,0],[1,0],[1,1]],"closed":1})", "invalid parameters for `line`: `closed` (true/false) is required"},
    };
    for (const auto& [params, text] : cases) {
        Session s = session();
        auto r = s.execute("line", Json::parse(params));
        ASSERT_FALSE(r) << params;
        EXPECT_EQ(r.error().text(), text);
        EXPECT_EQ((*s.doc())->model.len(), 0u);
        EXPECT_EQ((**s.state()).undo_depth(), 0u);
    }
}

TEST(LineJson, NewLinesTakeTheCurrentProperties) {
    Session s = session();
    (*s.doc_mut())->header.set_str("CLAYER", "Walls");
    auto r = s.execute("line", Json::parse(R"({"points":[[0,0],[1,0]]})"));
    ASSERT_TRUE(r);
    EXPECT_EQ(entity(s, answer_handles(*r)[0]).common.layer, "Walls");
    EXPECT_NE((*s.doc())->layer("walls"), nullptr);
}

TEST(LineTyped, ScriptDrawsAndCloses) {
    Session s = session();
    ASSERT_TRUE(s.script("l\n0,0\n1,0\n1,1\nc\n"));
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model_lines(s), (Lines{{p3(0, 0), p3(1, 0)}, {p3(1, 0), p3(1, 1)}, {p3(1, 1), p3(0, 0)}}));
    DocState& doc = **s.state();
    ASSERT_EQ(doc.undo_depth(), 1u);
    EXPECT_EQ(doc.undo_stack().back().label, "Line");
}

TEST(LineTyped, PromptsAndUndo) {
    Session s = session();
    type(s, {"line"});
    EXPECT_EQ(s.prompt_text(), "Specify first point");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Undo]");
    type(s, {"0,0"});  // the same point again draws nothing
    EXPECT_EQ(model_lines(s).size(), 0u);
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Undo]");
    type(s, {"2,0", "2,2"});
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Close/Undo]");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Point or option keyword required.");
    type(s, {"u"});
    EXPECT_EQ(model_lines(s), (Lines{{p3(0, 0), p3(2, 0)}}));
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Undo]");
    EXPECT_EQ(s.running_machine()->prompt(s).base, Vec2(2, 0));
    // Relative input measures from where the chain goes on.
    type(s, {"@0,3"});
    EXPECT_EQ(model_lines(s).back(), (std::pair{p3(2, 0), p3(2, 3)}));
    type(s, {"u", "u", "u"});
    EXPECT_EQ(model_lines(s).size(), 0u);
    EXPECT_EQ(s.prompt_text(), "Specify first point");
    type(s, {"u", ""});  // Undo at the empty start changes nothing; Enter ends
    EXPECT_EQ(s.running_command(), nullptr);
}

TEST(LineTyped, EnterAtTheFirstPromptChangesNothing) {
    Session s = session();
    const DrawingPtr before = *s.doc();
    type(s, {"line", ""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((**s.state()).undo_depth(), 0u);
}

TEST(LineTyped, CloseOntoTheStartAddsNoZeroLengthLine) {
    Session s = session();
    type(s, {"line", "0,0", "1,0", "1,1", "0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Close/Undo]");
    type(s, {"close"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model_lines(s).size(), 3u);
    for (const auto& [a, b] : model_lines(s)) EXPECT_NE(a, b);
}

TEST(LineTyped, EscapeKeepsWhatWasDrawnAsOneStep) {
    Session s = session();
    type(s, {"line", "0,0", "1,0", "1,1"});
    s.cancel();
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.output().back(), "*Cancel*");
    EXPECT_EQ(model_lines(s).size(), 2u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model_lines(s).size(), 0u);
}

TEST(LineTyped, Preview) {
    Session s = session();
    cmd::draw::LineM m;
    std::vector<ent::EntityKind> out;
    m.preview(s, {5, 5}, out);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(m.input(s, Input::point({1, 1})));
    m.preview(s, {5, 5}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], ent::EntityKind(ent::Line{p3(1, 1), p3(5, 5)}));
}

TEST(LineDeferred, TangentFirstPick) {
    Session s = session();
    cmd::draw::LineM m;
    const DeferredSnap tan = tangent_circle({0, 0}, 1, {0, 1});
    EXPECT_TRUE(m.prompt(s).deferral);
    ASSERT_EQ(m.input(s, Input::snap(tan)), Step::Continue);
    EXPECT_TRUE(m.pending_first());
    EXPECT_EQ(m.prompt(s).display(), "Specify next point or [Undo]");
    EXPECT_TRUE(m.prompt(s).deferral);
    EXPECT_FALSE(m.prompt(s).base);

    // From inside the circle there is no tangent; the pick stays pending.
    auto inside = m.input(s, Input::point({0.5, 0}));
    ASSERT_FALSE(inside);
    EXPECT_EQ(inside.error().text(), "No tangent line through that point; pick another point.");
    EXPECT_TRUE(m.pending_first());

    std::vector<ent::EntityKind> out;
    m.preview(s, {2, 0}, out);
    EXPECT_EQ(out.size(), 1u);

    // From (2, 0) the tangent points are (0.5, ±√0.75); the one nearer the pick wins.
    ASSERT_EQ(m.input(s, Input::point({2, 0})), Step::Continue);
    ASSERT_EQ(m.points().size(), 2u);
    EXPECT_NEAR(m.points()[0].x, 0.5, 1e-12);
    EXPECT_NEAR(m.points()[0].y, std::sqrt(0.75), 1e-12);
    EXPECT_EQ(m.points()[1], Vec2(2, 0));
    EXPECT_EQ(s.last_point(), Vec2(2, 0));
    EXPECT_EQ(model_lines(s).size(), 1u);
    EXPECT_FALSE(m.prompt(s).deferral);
}

TEST(LineDeferred, TangentOverrideAtTheCommandLine) {
    Session s = session();
    (**s.state()).set_view({{0, 0}, 10});
    ASSERT_TRUE(s.add_entity(ent::Circle{{0, 0, 0}, 1}));
    type(s, {"line"});
    s.set_snap_override(snap::kTangent);
    ASSERT_TRUE(s.input(Input::pick({0.05, 1.02})));
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Undo]");
    type(s, {"2,0", ""});
    const auto lines = model_lines(s);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].first.x, 0.5, 1e-9);
    EXPECT_NEAR(lines[0].first.y, std::sqrt(0.75), 1e-9);
    EXPECT_EQ(lines[0].second, p3(2, 0));
}

TEST(LineDeferred, PerpendicularPicks) {
    Session s = session();
    cmd::draw::LineM m;
    const DeferredSnap perp = perpendicular_line({0, 0}, {10, 0}, {3, 0});
    ASSERT_TRUE(m.input(s, Input::snap(perp)));
    auto fail = m.input(s, Input::point({4, 0}));  // on the line itself: no line of any length
    EXPECT_EQ(fail.error().text(), "No perpendicular line through that point; pick another point.");
    // Undo drops the pending pick; the next point starts a plain chain.
    ASSERT_TRUE(m.input(s, Input::keyword("Undo")));
    EXPECT_FALSE(m.pending_first());
    ASSERT_TRUE(m.input(s, Input::point({4, 3})));
    EXPECT_EQ(m.points(), (std::vector<Vec2>{{4, 3}}));
    // A deferred pick after a point resolves against the last point.
    ASSERT_TRUE(m.input(s, Input::snap(perp)));
    EXPECT_EQ(model_lines(s), (Lines{{p3(4, 3), p3(4, 0)}}));
    EXPECT_EQ(s.last_point(), Vec2(4, 0));
    auto none = m.input(s, Input::snap(tangent_circle({4, 0}, 5, {4, 5})));
    EXPECT_EQ(none.error().text(), "No tangent or perpendicular from the last point.");
    EXPECT_EQ(m.points().size(), 2u);
}

TEST(LineDeferred, Resolve) {
    using snap::Pick;
    // Two plain points come back unchanged, in argument order; a non-finite one gives none.
    EXPECT_EQ(snap::resolve_deferred(Pick(Vec2{1, 2}), Pick(Vec2{3, 4})), (std::pair{Vec2{1, 2}, Vec2{3, 4}}));
    EXPECT_FALSE(snap::resolve_deferred(Pick(Vec2{1, 2}), Pick(Vec2{std::nan(""), 4})));
    // A plain first pick: the pair keeps the argument order.
    auto r = snap::resolve_deferred(Pick(Vec2{0, 5}), Pick(perpendicular_line({0, 0}, {1, 0}, {0, 0})));
    EXPECT_EQ(r, (std::pair{Vec2{0, 5}, Vec2{0, 0}}));
    // Perpendicular to a circle from outside: the side nearer where the circle was picked.
    const DeferredSnap far = {snap::kPerpendicular, DeferredSnap::Shape::Circle, {0, 0}, {}, 1, {-1, 0}};
    EXPECT_EQ(snap::resolve_deferred(Pick(far), Pick(Vec2{3, 0})), (std::pair{Vec2{-1, 0}, Vec2{3, 0}}));
    // Perpendicular to two crossing lines: no such line.
    EXPECT_FALSE(snap::resolve_deferred(Pick(perpendicular_line({0, 0}, {1, 0}, {0, 0})),
                                   Pick(perpendicular_line({0, 0}, {0, 1}, {0, 1}))));
    // Two parallel lines: across from the first pick.
    EXPECT_EQ(snap::resolve_deferred(Pick(perpendicular_line({0, 0}, {1, 0}, {2, 0})),
                                Pick(perpendicular_line({0, 3}, {1, 3}, {9, 3}))),
              (std::pair{Vec2{2, 0}, Vec2{2, 3}}));
    // Tangent to two circles: the common tangent whose touching points lie nearest the picks.
    auto t = snap::resolve_deferred(Pick(tangent_circle({0, 0}, 1, {0, 1})), Pick(tangent_circle({5, 0}, 1, {5, 1})));
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->first.y, 1, 1e-12);
    EXPECT_NEAR(t->second.y, 1, 1e-12);
    // The pairs are made in the order handled (tangent before perpendicular) and given back in
    // argument order.
    auto swapped = snap::resolve_deferred(Pick(perpendicular_line({-5, -3}, {5, -3}, {0, -3})),
                                     Pick(tangent_circle({0, 0}, 1, {1, 0})));
    ASSERT_TRUE(swapped);
    EXPECT_NEAR(swapped->first.y, -3, 1e-12);
    EXPECT_NEAR(swapped->second.x, 1, 1e-12);
    // A tangent to a straight line is not handled.
    const DeferredSnap tan_line = {snap::kTangent, DeferredSnap::Shape::Line, {0, 0}, {1, 0}, 0, {0, 0}};
    EXPECT_FALSE(snap::resolve_deferred(Pick(tan_line), Pick(Vec2{0, 4})));
}
