// PLINE: the JSON face, the machine at the command line (the polyline growing in place, widths,
// Undo, Close) and the segment options.
#include <cmath>

#include "engine/cmd/draw/pline.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using brivok_engine::cmd::draw::PlineAsk;
using brivok_engine::cmd::draw::PlineSegment;
using brivok_geom::kPi;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

namespace {

// The only_polyline polyline of model space.
ent::LwPolyline only_polyline(const Session& s) {
    const auto all = in_model<Type::LwPolyline>(s);
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? ent::LwPolyline{} : all[0];
}

Session pline_after(std::initializer_list<const char*> lines) {
    Session s = session();
    type(s, {"pline"});
    type(s, lines);
    return s;
}

}  // namespace

TEST(PlineJson, Vertices) {
    Session s = session();
    auto r = s.execute("pline", Json::parse(R"({"vertices":[[0,0],{"p":[1,0],"bulge":1},[2,0]],"width":0.5})"));
    ASSERT_TRUE(r) << r.error().text();
    auto p = only_polyline(s);
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_EQ(p.vertices[1], (PolyVertex{{1, 0}, 1}));
    EXPECT_EQ(p.const_width, 0.5);
    EXPECT_FALSE(p.closed);
    EXPECT_EQ(r->at("handle"), model(s)[0].handle.hex());
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Polyline");

    struct Case {
        const char* params;
        std::vector<PolyVertex> vertices;
        bool closed;
    };
    const Case cases[] = {
        // Repeated points are kept.
        {R"({"vertices":[[0,0],[0,0]]})", {PolyVertex{{0, 0}}, PolyVertex{{0, 0}}}, false},
        {R"({"points":[{"x":1,"y":2},"3,4"],"closed":true})", {PolyVertex{{1, 2}}, PolyVertex{{3, 4}}}, true},
        {R"({"vertices":[[0,0],[1,0]],"closed":false,"width":0})", {PolyVertex{{0, 0}}, PolyVertex{{1, 0}}}, false},
        // Per-vertex widths stay as given; numbers that are not finite numbers count as 0.
        {R"({"vertices":[{"p":[1,2],"bulge":"x","startWidth":1,"endWidth":2},[3,3]]})",
         {PolyVertex{{1, 2}, 0, 1, 2}, PolyVertex{{3, 3}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session t = session();
        ASSERT_TRUE(t.execute("pline", Json::parse(c.params)));
        auto q = only_polyline(t);
        EXPECT_EQ(q.vertices, c.vertices);
        EXPECT_EQ(q.closed, c.closed);
    }
}

TEST(PlineJson, Refusals) {
    const std::pair<const char*, const char*> cases[] = {
        // Widths are checked before the vertices are read.
        {R"({"vertices":[[0,0],{"startWidth":-1},[1,0]]})", "`startWidth` must be zero or positive"},
        {R"({"vertices":[[0,0],{"p":[1,0],"endWidth":"2"}]})", "`endWidth` must be zero or positive"},
        {R"({"vertices":[[0,0],[1,0]],"width":"2"})", "`width` must be zero or positive"},
        {R"({"vertices":[[0,0],[1,0]],"width":-1})", "`width` must be zero or positive"},
        {R"({"vertices":[[0,0],[1,0]],"closed":"true","width":0})", "`closed` (true/false) is required"},
        {R"({"vertices":{},"points":[[0,0],[1,0]]})", "`vertices` needs at least 2 points"},
        {R"({"vertices":[[0,0]]})", "`vertices` needs at least 2 points"},
        {R"({})", "`vertices` needs at least 2 points"},
        // No element is dropped in silence.
        {R"({"vertices":[[0,0],"junk",[1,0]]})",
         "element 1 of `vertices` is neither a point nor a vertex {p, bulge, startWidth, endWidth}"},
        {R"({"points":[[0,0],{"bulge":1}]})",
         "element 1 of `points` is neither a point nor a vertex {p, bulge, startWidth, endWidth}"},
    };
    for (const auto& [params, text] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        auto r = s.execute("pline", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `pline`: ") + text);
        EXPECT_EQ((*s.doc())->model.len(), 0u);
        EXPECT_EQ((**s.state()).undo_depth(), 0u);
    }
}

TEST(PlineTyped, GrowsInPlaceAndUndoesAsOneStep) {
    Session s = session();
    type(s, {"pline"});
    EXPECT_EQ(s.prompt_text(), "Specify start point");
    type(s, {"0,0"});
    EXPECT_EQ(s.output().back(), "Current line-width is 0.0000");
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Arc/Halfwidth/Length/Undo/Width]");
    EXPECT_EQ((*s.doc())->model.len(), 0u);
    type(s, {"1,0"});
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Arc/Close/Halfwidth/Length/Undo/Width]");
    const Handle first = model(s).at(0).handle;
    type(s, {"1,1"});
    // Rewritten in place: one entity, the same handle.
    ASSERT_EQ(model(s).size(), 1u);
    EXPECT_EQ(model(s)[0].handle, first);
    EXPECT_EQ(only_polyline(s).vertices.size(), 3u);

    // Undo back to one vertex removes it; relative input then measures from the last vertex.
    type(s, {"u", "u"});
    EXPECT_EQ((*s.doc())->model.len(), 0u);
    EXPECT_EQ(s.last_point(), Vec2(0, 0));
    type(s, {"@2,0"});
    ASSERT_EQ(model(s).size(), 1u);
    EXPECT_NE(model(s)[0].handle, first);
    EXPECT_EQ(only_polyline(s).vertices.back().p, Vec2(2, 0));
    type(s, {""});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ((**s.state()).undo_depth(), 1u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ((*s.doc())->model.len(), 0u);

    // Enter after one point leaves nothing.
    Session t = pline_after({"0,0", ""});
    EXPECT_FALSE(t.running_machine());
    EXPECT_EQ((*t.doc())->model.len(), 0u);
}

TEST(PlineTyped, AVertexIsWrittenInPlaceAndCheckedAlone) {
    Session s = pline_after({"0,0", "1,0", "2,0"});
    EXPECT_EQ(only_polyline(s).vertices.size(), 3u);

    // A point the drawing can't hold, checked alone at the end, whether the widths are shared
    // by every segment (none, or one set for all) or not.
    struct Case {
        const char* name;
        std::vector<const char*> widths;
    };
    const Case cases[] = {{"no width", {}}, {"shared width", {"w", "0.25", ""}}, {"tapered", {"w", "0", "1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session t = pline_after({"0,0", "1,0"});
        for (const char* w : c.widths) type(t, {w});
        type(t, {"2,0"});
        const auto kept = *t.doc();
        const auto was = only_polyline(t);
        type(t, {"1e300,0"});
        EXPECT_TRUE(t.running_machine());
        EXPECT_EQ(*t.doc(), kept);
        EXPECT_EQ(only_polyline(t).vertices, was.vertices);
        // The machine went back too: the next point follows the last one kept.
        type(t, {"3,0", ""});
        const auto p = only_polyline(t);
        ASSERT_EQ(p.vertices.size(), 4u);
        EXPECT_EQ(p.vertices[3].p, Vec2(3, 0));
        EXPECT_EQ(p.const_width, was.const_width);
        EXPECT_EQ((**t.state()).undo_depth(), 1u);
    }

    // A segment too wide for the drawing's range is refused alone, the polyline kept as it was.
    type(s, {"w", "3e12", "", "3,0"});
    EXPECT_TRUE(s.running_machine());
    EXPECT_EQ(only_polyline(s).vertices.size(), 3u);
    EXPECT_EQ(only_polyline(s).const_width, 0.0);

    // Widths that stop being shared turn into widths per vertex, and back after an Undo.
    type(s, {"w", "0.5", "", "3,0"});
    auto p = only_polyline(s);
    ASSERT_EQ(p.vertices.size(), 4u);
    EXPECT_EQ(p.const_width, 0.0);
    EXPECT_EQ(p.vertices[1], (PolyVertex{{1, 0}}));
    EXPECT_EQ(p.vertices[2], (PolyVertex{{2, 0}, 0, 0.5, 0.5}));
    type(s, {"4,0"});
    EXPECT_EQ(only_polyline(s).vertices[3], (PolyVertex{{3, 0}, 0, 0.5, 0.5}));
    type(s, {"u", "u", "w", "0", "", "cl"});
    p = only_polyline(s);
    EXPECT_FALSE(s.running_machine());
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(p.vertices, (std::vector<PolyVertex>{PolyVertex{{0, 0}}, PolyVertex{{1, 0}}, PolyVertex{{2, 0}}}));
    EXPECT_EQ((**s.state()).undo_depth(), 1u);
}

TEST(PlineTyped, ArcModeAndClose) {
    // A tangent arc from the end of a straight segment: a half circle, or straight on.
    auto p = only_polyline(pline_after({"0,0", "1,0", "a", "1,2"}));
    EXPECT_EQ(p.vertices[1].p, Vec2(1, 0));
    EXPECT_NEAR(p.vertices[1].bulge, 1, 1e-12);
    EXPECT_NEAR(only_polyline(pline_after({"0,0", "1,0", "a", "2,0"})).vertices[1].bulge, 0, 1e-12);

    Session s = pline_after({"0,0", "1,0", "a"});
    EXPECT_EQ(s.prompt_text(),
              "Specify endpoint of arc or [Angle/CEnter/CLose/Direction/Halfwidth/Line/Radius/Second pt/Undo/Width]");
    type(s, {"1,2", "cl"});
    EXPECT_FALSE(s.running_machine());
    p = only_polyline(s);
    EXPECT_TRUE(p.closed);
    // The closing arc leaves (1,2) along −x, as the half circle ended, and returns to (0,0).
    EXPECT_NEAR(p.vertices[2].bulge, std::tan(std::atan2(2.0, 1.0) / 2), 1e-12);

    // Line mode Close; arc-mode CLose with one vertex makes nothing.
    EXPECT_TRUE(only_polyline(pline_after({"0,0", "1,0", "1,1", "c"})).closed);
    Session t = pline_after({"0,0", "a", "cl"});
    EXPECT_FALSE(t.running_machine());
    EXPECT_EQ((*t.doc())->model.len(), 0u);

    // Line mode offers no Close with one vertex; arc-only_polyline options are refused there.
    Session u = pline_after({"0,0"});
    type(u, {"c"});
    EXPECT_EQ(u.output().back(), "Point or option keyword required.");
    type(u, {"x"});
    EXPECT_EQ(u.output().back(), "Point or option keyword required.");
}

// A tangent arc cannot end straight back along the tangent: the point, or CLose, is refused at
// its own prompt and the polyline drawn so far stays as it was, through Enter and undo.
TEST(PlineTyped, ArcBackAlongTheTangentIsRefusedAtItsPrompt) {
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        std::vector<Vec2> kept;
    };
    const Case cases[] = {
        {"a point behind", {"0,10", "1,10", "2,10", "a", "0,10"}, {{0, 10}, {1, 10}, {2, 10}}},
        {"CLose after a straight segment", {"0,0", "5,0", "a", "cl"}, {{0, 0}, {5, 0}}},
        // After an arc the tangent is turned: the point behind it along the new tangent.
        {"a point behind an arc's end", {"0,0", "a", "2,2", "2,-3"}, {{0, 0}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        type(s, {"pline"});
        for (const char* l : c.lines) ASSERT_TRUE(s.cmdline(l)) << l;
        EXPECT_EQ(s.output().back(), "Invalid arc for these values.");
        ASSERT_TRUE(s.running_machine());
        EXPECT_EQ(s.prompt_text().substr(0, 23), "Specify endpoint of arc");
        type(s, {""});
        EXPECT_FALSE(s.running_machine());
        const auto p = only_polyline(s);
        EXPECT_FALSE(p.closed);
        ASSERT_EQ(p.vertices.size(), c.kept.size());
        for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(p.vertices[i].p, c.kept[i]);
        for (const auto& v : p.vertices) EXPECT_LE(std::fabs(v.bulge), 1.0 + 1e-12);
        EXPECT_EQ((**s.state()).undo_depth(), 1u);
    }
    // The refused point leaves the machine able to go on: a good point after it is drawn.
    Session s = pline_after({"0,0", "5,0", "a", "cl", "5,2", ""});
    EXPECT_EQ(only_polyline(s).vertices.size(), 3u);
    EXPECT_NEAR(only_polyline(s).vertices[1].bulge, 1, 1e-12);

    // No rubber band for such a point either.
    cmd::draw::PlineM m;
    ASSERT_TRUE(m.input(s, Input::point({0, 0})));
    ASSERT_TRUE(m.input(s, Input::point({1, 0})));
    ASSERT_TRUE(m.input(s, Input::keyword("Arc")));
    std::vector<ent::EntityKind> out;
    m.preview(s, {-1, 0}, out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(cmd::draw::PlineM::tangent_bulge(m.vertices(), {-1, 0}));
}

TEST(PlineTyped, Widths) {
    Session s = pline_after({"0,0", "w"});
    EXPECT_EQ(s.prompt_text(), "Specify starting width <0.0000>");
    type(s, {"2"});
    EXPECT_EQ(s.prompt_text(), "Specify ending width <2.0000>");
    type(s, {"", "5,0", "5,5", ""});
    auto p = only_polyline(s);
    EXPECT_EQ(p.const_width, 2);
    for (const auto& v : p.vertices) {
        EXPECT_EQ(v.start_width, 0);
        EXPECT_EQ(v.end_width, 0);
    }

    // A tapered first segment, then constant: stored per vertex.
    p = only_polyline(pline_after({"0,0", "w", "0", "3", "5,0", "5,5", ""}));
    EXPECT_EQ(p.const_width, 0);
    EXPECT_EQ(p.vertices[0].start_width, 0);
    EXPECT_EQ(p.vertices[0].end_width, 3);
    EXPECT_EQ(p.vertices[1].start_width, 3);
    EXPECT_EQ(p.vertices[1].end_width, 3);

    // Half-widths are doubled; a negative width is 0; unreadable text is refused.
    Session h = pline_after({"0,0", "h"});
    EXPECT_EQ(h.prompt_text(), "Specify starting half-width <0.0000>");
    type(h, {"1", "", "1,0", "w", "-4", "junk"});
    EXPECT_EQ(h.output().back(), "Requires a distance.");
    type(h, {"", "2,0", ""});
    p = only_polyline(h);
    EXPECT_EQ(p.vertices[0].start_width, 2);
    EXPECT_EQ(p.vertices[1].start_width, 0);

    // A segment whose width reaches beyond the drawing's range is refused when its end is given;
    // the vertex list stays as it was and the polyline goes on from there, one undo step.
    Session r = pline_after({"0,999999999000", "10,999999999000", "w", "5e11", "", "20,999999999000"});
    EXPECT_NE(r.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_EQ(r.prompt_text().rfind("Specify next point", 0), 0u) << r.prompt_text();
    type(r, {"w", "0", "", "20,0", ""});
    p = only_polyline(r);
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_EQ(p.vertices[2].p, (Vec2{20, 0}));
    EXPECT_EQ(p.const_width, 0);
    EXPECT_EQ((**r.state()).undo_depth(), 1u);
}

TEST(PlineTyped, SegmentOptions) {
    Session s = pline_after({"0,0", "1,0", "a", "a"});
    EXPECT_EQ(s.prompt_text(), "Specify included angle");
    type(s, {"0"});
    EXPECT_EQ(s.output().back(), "The included angle must be between 0 and 360 degrees.");
    type(s, {"360"});
    EXPECT_EQ(s.output().back(), "The included angle must be between 0 and 360 degrees.");
    type(s, {"180", "r"});
    EXPECT_EQ(s.prompt_text(), "Specify radius of arc");
    type(s, {"5"});
    // The chord leaves at the tangent angle plus half the included angle.
    EXPECT_EQ(s.prompt_text(), "Specify direction of chord for arc <90>");
    type(s, {""});
    auto p = only_polyline(s);
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_NEAR(p.vertices[2].p.x, 1, 1e-9);
    EXPECT_NEAR(p.vertices[2].p.y, 10, 1e-9);
    EXPECT_NEAR(p.vertices[1].bulge, 1, 1e-9);
    // Back at the arc prompt once the segment is made.
    EXPECT_EQ(s.prompt_text().rfind("Specify endpoint of arc or [", 0), 0u);

    Session l = pline_after({"0,0", "0,1", "l"});
    type(l, {"0"});
    EXPECT_EQ(l.output().back(), "Requires a positive length.");
    type(l, {"5", ""});
    EXPECT_EQ(only_polyline(l).vertices.back().p, Vec2(0, 6));

    Session c = pline_after({"0,0", "1,0", "a", "ce"});
    type(c, {"1,0"});
    EXPECT_EQ(c.output().back(), "Invalid arc for these values.");
    // Enter leaves the option without a segment.
    type(c, {""});
    EXPECT_EQ(c.prompt_text().rfind("Specify endpoint of arc or [", 0), 0u);
    EXPECT_EQ(only_polyline(c).vertices.size(), 2u);
}


// A point given twice (a double pick) leaves a segment of no length at the end; what follows
// takes the direction of the last segment that has one, also at survey coordinates.
TEST(PlineTyped, DoubledPointKeepsTheTangent) {
    // A tangent arc: the half circle it makes without the doubled point.
    auto p = only_polyline(pline_after({"4500000,5600000", "4500001,5600000", "4500001,5600000", "a", "4500001,5600002"}));
    ASSERT_EQ(p.vertices.size(), 4u);
    EXPECT_NEAR(p.vertices[2].bulge, 1, 1e-9);

    // Length continues straight on; the Direction option's Enter and the chord default alike.
    p = only_polyline(pline_after({"0,0", "0,1", "0,1", "l", "5", ""}));
    EXPECT_EQ(p.vertices.back().p, Vec2(0, 6));
    Session s = pline_after({"0,0", "1,0", "a", "1,2", "1,2", "a", "90", "r", "1"});
    EXPECT_EQ(s.prompt_text(), "Specify direction of chord for arc <225>");

    // Nothing but one point given twice: the first segment's tangent, as from a single point.
    p = only_polyline(pline_after({"0,0", "0,0", "a", "0,2"}));
    EXPECT_NEAR(p.vertices[1].bulge, 1, 1e-12);
}
TEST(PlineTyped, ChordDefaultOfASurveyorsDrawingIsTheChordsBearing) {
    Session s = session();
    auto& header = (*s.doc_mut())->header;
    header.set_i64("AUNITS", 4);
    header.set_f64("ANGBASE", kPi / 2);
    header.set_i64("ANGDIR", 1);
    // A clockwise drawing: -180 is a counter-clockwise half turn, whose chord leaves due north.
    type(s, {"pline", "0,0", "1,0", "a", "a", "-180", "r", "5"});
    EXPECT_EQ(s.prompt_text(), "Specify direction of chord for arc <N 0d E>");
    type(s, {"N0dE", ""});
    auto p = only_polyline(s);
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_NEAR(p.vertices[2].p.x, 1, 1e-9);
    EXPECT_NEAR(p.vertices[2].p.y, 10, 1e-9);
}

TEST(PlineAsk, Constructions) {
    Session s = session();
    const Vec2 l{0, 0}, t{1, 0};
    using State = PlineAsk::State;
    auto seg = [&](PlineAsk ask, std::initializer_list<Input> inputs) -> std::optional<PlineSegment> {
        for (const Input& in : inputs) {
            auto out = ask.input(s, in, l, t);
            if (!out) {
                ADD_FAILURE() << out.error().text();
                return std::nullopt;
            }
            if (const auto* next = std::get_if<PlineAsk>(&*out)) ask = *next;
            if (const auto* made = std::get_if<PlineSegment>(&*out)) return *made;
        }
        return std::nullopt;
    };
    const double quarter = std::tan(kPi / 8);
    struct Case {
        const char* name;
        std::optional<PlineSegment> got;
        PlineSegment want;
    };
    const Case cases[] = {
        {"angle, end", seg({State::Angle, {}}, {Input::text("90"), Input::point({1, 1})}), {quarter, {1, 1}}},
        {"angle clockwise", seg({State::Angle, {}}, {Input::text("-90"), Input::point({1, -1})}), {-quarter, {1, -1}}},
        {"angle, centre", seg({State::Angle, {}}, {Input::text("90"), Input::keyword("CEnter"), Input::point({0, 1})}),
         {quarter, {1, 1}}},
        {"centre, end", seg({State::Center, {}}, {Input::point({0, 1}), Input::point({5, 1})}), {quarter, {1, 1}}},
        {"centre, angle", seg({State::Center, {}}, {Input::point({0, 1}), Input::keyword("Angle"), Input::text("-90")}),
         {-quarter, {-1, 1}}},
        {"centre, chord", seg({State::Center, {}}, {Input::point({0, 1}), Input::keyword("Length"), Input::text("-1")}),
         {std::tan(5 * kPi / 12), {-std::sqrt(3.0) / 2, 0.5}}},
        {"direction", seg({State::Direction, {}}, {Input::point({0, 3}), Input::point({1, 1})}), {-quarter, {1, 1}}},
        {"radius", seg({State::Radius, {}}, {Input::text("1"), Input::point({1, 1})}), {quarter, {1, 1}}},
        {"larger arc", seg({State::Radius, {}}, {Input::text("-1"), Input::point({1, 1})}), {std::tan(3 * kPi / 8), {1, 1}}},
        {"second point", seg({State::Second, {}}, {Input::point({1, -1}), Input::point({2, 0})}), {1, {2, 0}}},
        {"length", seg({State::Length, {}}, {Input::point({0, 3})}), {0, {3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.got);
        EXPECT_NEAR(c.got->bulge, c.want.bulge, 1e-9);
        EXPECT_NEAR(c.got->end.x, c.want.end.x, 1e-9);
        EXPECT_NEAR(c.got->end.y, c.want.end.y, 1e-9);
    }

    // A clockwise drawing turns a typed 90 into a clockwise arc.
    (*s.doc_mut())->header.set_i64("ANGDIR", 1);
    auto cw = seg({State::Angle, {}}, {Input::text("90"), Input::point({1, -1})});
    ASSERT_TRUE(cw);
    EXPECT_NEAR(cw->bulge, -quarter, 1e-9);

    // Refusals keep the step.
    const std::pair<PlineAsk, const char*> refusals[] = {
        {{State::Angle, {}}, "Requires an angle."},
        {{State::Radius, {}}, "Requires a nonzero radius."},
        {{State::AngleRadius, {1, 0}}, "Requires a positive radius."},
        {{State::Direction, {}}, "Requires an angle."},
        {{State::CenterLength, {0, 5}}, "Requires a distance."},
    };
    for (const auto& [ask, text] : refusals) {
        auto out = ask.input(s, Input::text("junk"), l, t);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().text(), text);
    }
    EXPECT_EQ((PlineAsk{State::Angle, {}}.input(s, Input::point({1, 1}), l, t).error().text()),
              "Invalid arc for these values.");
    EXPECT_EQ((PlineAsk{State::CenterLength, {0, 1}}.input(s, Input::text("3"), l, t).error().text()),
              "Invalid arc for these values.");
    EXPECT_EQ((PlineAsk{State::Second, {}}.input(s, Input::keyword("Angle"), l, t).error().text()),
              "Point or option keyword required.");
}

TEST(PlineM, RefusedInputLeavesTheMachineAsBefore) {
    Session s = session();
    cmd::draw::PlineM m;
    ASSERT_TRUE(m.input(s, Input::point({0, 0})));
    ASSERT_TRUE(m.input(s, Input::point({1, 0})));
    ASSERT_TRUE(m.input(s, Input::keyword("Arc")));
    ASSERT_TRUE(m.handle());
    // The polyline went missing: rewriting it fails, and the machine keeps its two vertices.
    (void)(*s.doc_mut())->remove_entity(*m.handle());
    auto r = m.input(s, Input::point({1, 2}));
    ASSERT_FALSE(r);
    ASSERT_EQ(m.vertices().size(), 2u);
    EXPECT_EQ(m.vertices()[1], (PolyVertex{{1, 0}}));

    // The rubber band: a tangent arc in arc mode, a line in line mode.
    std::vector<ent::EntityKind> out;
    m.preview(s, {1, 2}, out);
    ASSERT_EQ(out.size(), 1u);
    const auto& band = *out[0].get_if<Type::LwPolyline>();
    EXPECT_NEAR(band.vertices[0].bulge, 1, 1e-12);
    EXPECT_EQ(band.vertices[1].p, Vec2(1, 2));
    ASSERT_TRUE(m.input(s, Input::keyword("Line")));
    out.clear();
    m.preview(s, {3, 3}, out);
    EXPECT_EQ(*out.at(0).get_if<Type::Line>(), (ent::Line{{1, 0, 0}, {3, 3, 0}}));
}
