// SPLINE by fit points and by control points, its fit options, the polyline conversion, and the
// control-vertex command, on both faces.
#include <tuple>

#include <fmt/format.h>

#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;
using brivok_geom::KnotParam;
using brivok_geom::Spline;

namespace {

// Sets only the position of each vertex; a test that needs arcs or an elevation changes the result
// afterwards.
ent::LwPolyline pline(std::vector<Vec2> points, bool closed = false) {
    ent::LwPolyline p;
    for (Vec2 v : points) p.vertices.push_back({v});
    p.closed = closed;
    return p;
}

// x grows by 1 with each point, so no two coincide, and the values stay far below the 1e12
// coordinate limit. In the tests for the largest count, the count alone therefore decides.
Json many_points(std::size_t n) {
    Json list = Json::array();
    for (std::size_t i = 0; i < n; ++i) list.push_back({static_cast<double>(i), static_cast<double>(i % 7)});
    return list;
}

}  // namespace

TEST(SplineJson, FitAndControlForms) {
    Session s = session();
    // Two of the three points coincide. That is enough, since two different ones remain, and the
    // repeated point is stored as given rather than removed.
    ASSERT_TRUE(s.execute("spline", Json::parse(R"({"fit":[[0,0],[0,0],[5,5]],"closed":false})")));
    Spline sp = in_model<Type::Spline>(s).back();
    EXPECT_EQ(sp.fit, (std::vector<Vec2>{{0, 0}, {0, 0}, {5, 5}}));
    EXPECT_FALSE(sp.closed);
    EXPECT_TRUE(sp.is_valid());

    // A "fit" or "closed" of the wrong form is refused, not taken as absent; "closed" is not read
    // for control points.
    EXPECT_EQ(refusal(s, "spline", Json::parse(R"({"fit":[[0,0],[0,0],[5,5]],"closed":"yes"})")),
              "invalid parameters for `spline`: `closed` (true/false) is required");
    // `control` is usable here, but a malformed `fit` is an error and does not fall back to it.
    EXPECT_EQ(refusal(s, "spline", Json::parse(R"({"fit":[[0,0],"x",[5,5]],"control":[[0,0],[1,1]]})")),
              "invalid parameters for `spline`: `fit` ([[x, y], \u2026]) is required");
    // Two control points carry at most degree 1, so the default of 3 is lowered.
    ASSERT_TRUE(s.execute("spline", Json::parse(R"({"control":[[0,0],[1,1]],"closed":true})")));
    sp = in_model<Type::Spline>(s).back();
    EXPECT_EQ(sp.degree, 1u);
    EXPECT_EQ(sp.control, (std::vector<Vec2>{{0, 0}, {1, 1}}));
    EXPECT_TRUE(sp.fit.empty());
    EXPECT_FALSE(sp.closed);

    // Given degree and stored degree. Eleven control points allow at most degree 10, so 12 is
    // lowered to 10; 0 is raised to 1, 7 stays, and null counts as absent and gives 3.
    const std::pair<Json, std::size_t> degrees[] = {{0, 1}, {12, 10}, {7, 7}, {nullptr, 3}};
    for (const auto& [degree, want] : degrees) {
        ASSERT_TRUE(s.execute("spline", {{"control", many_points(11)}, {"degree", degree}}));
        EXPECT_EQ(in_model<Type::Spline>(s).back().degree, want) << degree.dump();
    }
    // 5.0 is whole but held as a floating-point JSON value, and only integers are taken. Text is
    // refused as well, even "4".
    for (const Json& degree : {Json(-2), Json(2.5), Json(5.0), Json("4")}) {
        EXPECT_EQ(refusal(s, "spline", {{"control", many_points(11)}, {"degree", degree}}),
                  "invalid parameters for `spline`: `degree` must be a whole number, 0 or more")
            << degree.dump();
    }
}

TEST(SplineJson, FitOptions) {
    struct Case {
        const char* params;
        KnotParam knots;
        double tolerance;
    };
    // Names are matched without regard to case or surrounding spaces, and the numbers work as
    // integers or as text: 1 is SqrtChord and 2 is Uniform. The cases without a usable `knots`
    // expect the header's value, so SqrtChord there shows that the header was read.
    const Case cases[] = {
        {R"({"knots":" UNIFORM "})", KnotParam::Uniform, 0},
        {R"({"knots":"centripetal"})", KnotParam::SqrtChord, 0},
        {R"({"knots":1})", KnotParam::SqrtChord, 0},
        {R"({"knots":"2"})", KnotParam::Uniform, 0},
        // null and absent read SPLKNOTS, which holds 1 here.
        {R"({"knots":null})", KnotParam::SqrtChord, 0},
        {R"({"tolerance":0.25})", KnotParam::SqrtChord, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        (*s.doc_mut())->header.set_i64("SPLKNOTS", 1);
        Json params = Json::parse(c.params);
        // The points are added here so that the table holds nothing but the option under test.
        params["fit"] = Json::parse("[[0,0],[1,1],[2,0],[3,1]]");
        ASSERT_TRUE(s.execute("spline", params));
        EXPECT_EQ(in_model<Type::Spline>(s).back().fit_opts.knots, c.knots);
        EXPECT_EQ(in_model<Type::Spline>(s).back().fit_opts.tolerance, c.tolerance);
    }
    Session s = session();
    // The tangent is stored as a unit vector: [3, 4] has length 5 and becomes (0.6, 0.8).
    ASSERT_TRUE(s.execute("spline", Json::parse(R"({"fit":[[0,0],[1,1],[2,0]],"startTangent":[3,4]})")));
    const auto t = in_model<Type::Spline>(s).back().fit_opts.start_tangent;
    // Must stop the test when no tangent was stored, because the next lines read through `t`.
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->x, 0.6, 1e-12);
    EXPECT_NEAR(t->y, 0.8, 1e-12);

    // SPLKNOTS is read as a whole number of any kind; values it does not name mean Chord.
    const std::pair<brivok_doc::header::HVal, KnotParam> stored[] = {
        {brivok_doc::header::HVal::real(2.4), KnotParam::Uniform},
        {brivok_doc::header::HVal::text("1"), KnotParam::SqrtChord},
        {brivok_doc::header::HVal::integer(5), KnotParam::Chord},
    };
    // The command gets no `knots`, so the header decides: 2.4 becomes 2, Uniform; the text "1" is
    // read as 1; and 5 names no method, so Chord is used.
    for (const auto& [value, knots] : stored) {
        Session k = session();
        (*k.doc_mut())->header.set("SPLKNOTS", value);
        ASSERT_TRUE(k.execute("spline", Json::parse(R"({"fit":[[0,0],[1,1]]})")));
        EXPECT_EQ(in_model<Type::Spline>(k).back().fit_opts.knots, knots);
    }
}

TEST(SplineJson, Refusals) {
    const std::string bad = "invalid parameters for `spline`: ";
    // Coincident points count as one, so [1,1] twice is too few, and one point over the limit of
    // 20,000 gives the same message as too few. `knots` 1.0 is refused where the integer 1 is
    // taken, a zero tangent has no direction, and the coordinate limit applies to the size of the
    // value, so -2e12 is refused too.
    const std::pair<Json, std::string> cases[] = {
        {Json::parse(R"({"fit":[[1,1],[1,1]]})"), "need 2+ different fit points"},
        {{{"fit", many_points(20001)}}, "need 2+ different fit points"},
        {Json::parse(R"({})"), "`fit` or `control` points are required"},
        {Json::parse(R"({"control":[[1,1]]})"), "need 2+ control points"},
        {{{"control", many_points(20001)}}, "need 2+ control points"},
        {Json::parse(R"({"fit":[[0,0],[1,1]],"knots":3})"), R"(`knots` must be "chord", "sqrt" or "uniform")"},
        {Json::parse(R"({"fit":[[0,0],[1,1]],"knots":true})"), R"(`knots` must be "chord", "sqrt" or "uniform")"},
        {Json::parse(R"({"fit":[[0,0],[1,1]],"knots":1.0})"), R"(`knots` must be "chord", "sqrt" or "uniform")"},
        {Json::parse(R"({"fit":[[0,0],[1,1]],"tolerance":-0.5})"), "`tolerance` must be zero or positive"},
        {Json::parse(R"({"fit":[[0,0],[1,1]],"tolerance":"0.1"})"), "`tolerance` must be zero or positive"},
        {Json::parse(R"({"fit":[[0,0],[1,1]],"startTangent":[0,0]})"),
         "`startTangent` must be a non-zero direction [dx, dy]"},
        {Json::parse(R"({"fit":[[0,0],[1,1]],"endTangent":"up"})"), "`endTangent` must be a non-zero direction [dx, dy]"},
        {Json::parse(R"({"fit":[[0,0],[2e12,0]]})"), "`fit` must be at most 1e12 in x and y"},
        {Json::parse(R"({"control":[[0,0],[0,-2e12]]})"), "`control` must be at most 1e12 in x and y"},
    };
    for (const auto& [params, text] : cases) {
        // Each refusal gets its own session, so the empty model can be checked for that case
        // alone.
        Session s = session();
        EXPECT_EQ(refusal(s, "spline", params), bad + text);
        EXPECT_TRUE(model(s).empty());
    }
    // 20,000 points are still taken.
    Session s = session();
    EXPECT_TRUE(s.execute("spline", {{"fit", many_points(20000)}}));
}

TEST(SplineJson, PolylineConversion) {
    Session s = session();
    // The doubled (1, 1) must come out once, leaving three fit points.
    const Handle open = add_current(s, pline({{0, 0}, {1, 1}, {1, 1}, {2, 0}}));
    // Closed, and its last vertex repeats the first. The conversion drops that vertex and leaves
    // the closing to the `closed` flag.
    const Handle closed = add_current(s, pline({{0, 0}, {4, 0}, {4, 3}, {0, 0}}, true));
    auto r = s.execute("spline", {{"object", true}, {"handles", {open.hex(), closed.hex()}}, {"knots", "uniform"}});
    ASSERT_TRUE(r);
    // The answer lists the handles that went in, in the same order: each spline takes the place of
    // its polyline, and references by handle still find it.
    EXPECT_EQ(*r, (Json{{"handles", {open.hex(), closed.hex()}}}));
    const ent::Entity first = entity(s, open), second = entity(s, closed);
    const auto* a = first.kind.get_if<Type::Spline>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fit, (std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}}));
    EXPECT_EQ(a->fit_opts.knots, KnotParam::Uniform);
    const auto* b = second.kind.get_if<Type::Spline>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->closed);
    EXPECT_EQ(b->fit, (std::vector<Vec2>{{0, 0}, {4, 0}, {4, 3}}));

    // Each reason, for one object by handle.
    ent::LwPolyline bulged = pline({{0, 0}, {1, 0}, {2, 0}});
    bulged.vertices[0].bulge = 0.5;
    // Not among the reasons below: an elevation is no obstacle, and this one is converted at the
    // end of the test.
    ent::LwPolyline raised = pline({{0, 0}, {1, 0}});
    raised.elevation = 2;
    // In the first case the repeated end vertex is dropped, which leaves two points, too few for a
    // closed curve. In the second the two vertices merge into one. The 3D polyline is refused
    // because z goes from 0 to 1.
    const std::pair<ent::EntityKind, const char*> reasons[] = {
        {pline({{0, 0}, {1, 0}, {0, 0}}, true), "it has too few vertices to close"},
        {pline({{1, 1}, {1, 1}}), "it has too few or too many vertices"},
        {bulged, "it has arc segments"},
        {ent::Polyline3d{{{0, 0, 0}, {1, 1, 1}}, false}, "it is not planar"},
        {ent::Circle{{0, 0, 0}, 1}, "it is not a polyline"},
    };
    for (const auto& [kind, reason] : reasons) {
        const Handle h = add_current(s, kind);
        EXPECT_EQ(refusal(s, "spline", {{"object", h.hex()}}), fmt::format("Object {} not converted: {}.", h.hex(), reason));
        // Compares the whole geometry, so a refusal that had changed the object halfway would
        // show.
        EXPECT_EQ(entity(s, h).kind, kind);
    }
    // Flat polylines convert wherever their plane lies: only a z that varies is refused.
    const Handle flat = add_current(s, ent::Polyline3d{{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, false});
    // z is 5 at each vertex, so the polyline is flat although it does not lie at z = 0.
    const Handle at5 = add_current(s, ent::Polyline3d{{{0, 0, 5}, {1, 1, 5}, {2, 0, 5}}, false});
    const Handle lifted = add_current(s, raised);
    for (Handle h : {flat, at5, lifted}) {
        SCOPED_TRACE(h.hex());
        ASSERT_TRUE(s.execute("spline", {{"object", h.hex()}}));
        const ent::Entity e = entity(s, h);
        const auto* sp = e.kind.get_if<Type::Spline>();
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(sp->fit.front(), Vec2(0, 0));
    }
    const ent::Entity five = entity(s, at5);
    // Fit points are 2D, so the spline keeps the x and y of the vertices and z does not appear
    // among them.
    EXPECT_EQ(five.kind.get_if<Type::Spline>()->fit, (std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}}));
}

TEST(SplineJson, ConversionIsAllOrNothing) {
    Session s = session();
    const Handle first = add_current(s, pline({{0, 0}, {1, 1}, {2, 0}}));
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 1});
    // The polyline comes first and could be converted, but the circle after it stops the command.
    // The next two checks show that the polyline kept its kind and that no undo step was recorded.
    EXPECT_EQ(refusal(s, "spline", {{"object", true}, {"handles", {first.hex(), circle.hex()}}}),
              fmt::format("Object {} not converted: it is not a polyline.", circle.hex()));
    EXPECT_TRUE(entity(s, first).kind.get_if<Type::LwPolyline>());
    EXPECT_EQ((**s.state()).undo_depth(), 0u);

    // `object` takes a handle or true; false is an error here and does not mean that the option is
    // absent.
    EXPECT_EQ(refusal(s, "spline", {{"object", false}}),
              "invalid parameters for `spline`: `object` must be a handle or true");
    EXPECT_EQ(refusal(s, "spline", {{"object", -1}}), "invalid parameters for `spline`: `object` must be a handle or true");
    // With true the objects must come from `handles` or the selection, and both are empty here.
    EXPECT_EQ(refusal(s, "spline", {{"object", true}}),
                   "invalid parameters for `spline`: no polyline to convert: give `object` a handle or select polylines");
    // A well-formed handle that matches nothing gets a plain message, without the prefix for
    // invalid parameters.
    EXPECT_EQ(refusal(s, "spline", {{"object", "FFFF"}}), "no such object");

    const Handle locked = add_current(s, pline({{0, 0}, {1, 1}}));
    (*s.doc_mut())->layer("0")->locked = true;
    EXPECT_EQ(refusal(s, "spline", {{"object", locked.hex()}}), "The object is on a locked layer.");
}

TEST(SplineCvJson, ControlPoints) {
    Session s = session();
    ASSERT_TRUE(s.execute("spline.cv", Json::parse(R"({"control":[[0,0],[4,0],[4,4]],"closed":true})")));
    Spline sp = in_model<Type::Spline>(s).back();
    // Closing repeats the first control point at the end. The resulting four points are enough for
    // the default degree of 3, which three would not be.
    EXPECT_EQ(sp.control, (std::vector<Vec2>{{0, 0}, {4, 0}, {4, 4}, {0, 0}}));
    EXPECT_TRUE(sp.closed);
    EXPECT_EQ(sp.degree, 3u);
    ASSERT_TRUE(s.execute("spline.cv", Json::parse(R"({"control":[[0,0],[1,1],[2,0]],"degree":40})")));
    // Three control points allow at most degree 2, so 40 is lowered to 2.
    EXPECT_EQ(in_model<Type::Spline>(s).back().degree, 2u);
    // Coincident control points are accepted, while coincident fit points are refused: here only
    // the count matters.
    ASSERT_TRUE(s.execute("spline.cv", Json::parse(R"({"control":[[0,0],[0,0]]})")));

    const std::string bad = "invalid parameters for `spline.cv`: ";
    EXPECT_EQ(refusal(s, "spline.cv", Json::parse(R"({"control":[[0,0],"x"]})")), bad + "`control` points are required");
    EXPECT_EQ(refusal(s, "spline.cv", Json::parse(R"({"control":[[0,0]]})")), bad + "need 2+ control points");
    EXPECT_EQ(refusal(s, "spline.cv", {{"control", many_points(20001)}}), bad + "need 2+ control points");
    // 1e308 is still a finite double, so it parses and is stopped by the coordinate limit.
    EXPECT_EQ(refusal(s, "spline.cv", Json::parse(R"({"control":[[0,0],[1e308,0]]})")),
              bad + "`control` must be at most 1e12 in x and y");
}

TEST(SplineTyped, FitPoints) {
    Session s = session();
    type(s, {"spline"});
    // The settings line comes before the first question, so it is the last output once the command
    // has started.
    EXPECT_EQ(s.output().back(), "Current settings: Method=Fit   Knots=Chord");
    EXPECT_EQ(s.prompt_text(), "Specify first point or [Method/Knots/Object]");
    ASSERT_TRUE(s.cmdline("3"));
    EXPECT_EQ(s.output().back(), "Point or option keyword required.");
    type(s, {"0,0"});
    // The options follow the number of points: one offers the start tangent, two the end tangent
    // and Undo, three Close as well.
    EXPECT_EQ(s.prompt_text(), "Enter next point or [start Tangency/toLerance]");
    // With one point Undo is not offered, and its letter is refused like any unknown word.
    ASSERT_TRUE(s.cmdline("u"));
    EXPECT_EQ(s.output().back(), "Point or option keyword required.");
    type(s, {"1,1"});
    EXPECT_EQ(s.prompt_text(), "Enter next point or [end Tangency/toLerance/Undo]");
    // Takes back 1,1 and so returns to the question for a single point.
    type(s, {"u"});
    EXPECT_EQ(s.prompt_text(), "Enter next point or [start Tangency/toLerance]");
    type(s, {"2,2", "4,0"});
    EXPECT_EQ(s.prompt_text(), "Enter next point or [end Tangency/toLerance/Undo/Close]");
    // Nothing enters the drawing before the end.
    EXPECT_TRUE(in_model<Type::Spline>(s).empty());
    type(s, {"c"});
    EXPECT_FALSE(s.running_machine());
    ASSERT_EQ(in_model<Type::Spline>(s).size(), 1u);
    EXPECT_TRUE(in_model<Type::Spline>(s)[0].closed);
    // A closed fit spline does not repeat its first point, unlike the closed control-point form;
    // the flag carries the closing.
    EXPECT_EQ(in_model<Type::Spline>(s)[0].fit, (std::vector<Vec2>{{0, 0}, {2, 2}, {4, 0}}));

    // One point and Enter, or points that all coincide, make nothing.
    type(s, {"spline", "5,5", ""});
    // The coincident points give no curve, but Enter still ends the command. The count of 1 is the
    // closed spline from before.
    type(s, {"spline", "5,5", "5,5", ""});
    EXPECT_EQ(in_model<Type::Spline>(s).size(), 1u);
    EXPECT_FALSE(s.running_machine());
}

TEST(SplineTyped, Options) {
    Session s = session();
    type(s, {"spline", "k"});
    EXPECT_EQ(s.prompt_text(), "Enter knot parameterization or [Chord/Square root/Uniform] <Chord>");
    // The unknown word leaves the knot question open, so the "s" that follows answers it.
    ASSERT_TRUE(s.cmdline("zz"));
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {"s", "0,0", "l"});
    // The choice is stored when it is made, before the curve is finished, so it outlasts this run.
    EXPECT_EQ((*s.doc())->header.i64("SPLKNOTS", -1), 1);
    EXPECT_EQ(s.prompt_text(), "Specify a fit tolerance <0.0000>");
    ASSERT_TRUE(s.cmdline("-1"));
    EXPECT_EQ(s.output().back(), "Requires a non-negative number.");
    type(s, {"0.5", "t"});
    // The tangent runs from the fit point to the typed point; the same point gives no direction,
    // and the question stays open.
    ASSERT_TRUE(s.cmdline("0,0"));
    EXPECT_EQ(s.output().back(), "The tangent point must differ from the fit point.");
    // From 0,0 to 0,3 the start tangent is (0, 1). After the second fit point "t" asks for the end
    // tangent, which may also be typed as an angle, and the answer finishes the command.
    type(s, {"0,3", "3,0", "t", "90"});
    EXPECT_FALSE(s.running_machine());
    const Spline sp = in_model<Type::Spline>(s).back();
    EXPECT_EQ(sp.fit_opts.knots, KnotParam::SqrtChord);
    EXPECT_EQ(sp.fit_opts.tolerance, 0.5);
    EXPECT_EQ(sp.fit_opts.start_tangent, (Vec2{0, 1}));
    ASSERT_TRUE(sp.fit_opts.end_tangent);
    // An angle of 90 goes through sine and cosine, which may leave a tiny x, hence the tolerance.
    // The start tangent needs none.
    EXPECT_NEAR(sp.fit_opts.end_tangent->x, 0, 1e-12);
    EXPECT_NEAR(sp.fit_opts.end_tangent->y, 1, 1e-12);

    // The next run starts with the remembered knots; Enter at the end tangent finishes too.
    type(s, {"spline"});
    EXPECT_EQ(s.output().back(), "Current settings: Method=Fit   Knots=Square root");
    // Enter in place of the end tangent still creates the spline and leaves that tangent unset.
    type(s, {"0,0", "1,0", "t", ""});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(in_model<Type::Spline>(s).size(), 2u);
    EXPECT_FALSE(in_model<Type::Spline>(s).back().fit_opts.end_tangent);
}

TEST(SplineTyped, ObjectConversion) {
    Session s = session();
    const Handle line = add_current(s, ent::Line{{0, 5, 0}, {4, 5, 0}});
    const Handle poly = add_current(s, pline({{0, 0}, {2, 1}, {4, 0}}));
    (*s.doc_mut())->ensure_layer("LOCKED");
    (*s.doc_mut())->layer("LOCKED")->locked = true;
    // Created on the current layer first and moved to the locked one by the `modify_entity` call
    // that follows.
    const Handle locked = add_current(s, pline({{0, -5}, {4, -5}}));
    ASSERT_TRUE((*s.doc_mut())->modify_entity(locked, [](ent::Entity& e) { e.common.layer = "LOCKED"; }));
    type(s, {"spline", "o"});
    EXPECT_EQ(s.prompt_text(), "Select spline-fit polylines to convert");
    // Empties the selection first, so the handles passed in next are the ones the command works
    // on.
    s.set_selection({});
    ASSERT_TRUE(s.input(Input::handles({locked, line, poly})));
    // Ends the selection. Unlike the JSON form, the typed command skips what it can't convert,
    // reports it and converts the rest.
    type(s, {""});
    EXPECT_FALSE(s.running_machine());
    const auto& out = s.output();
    // Guards the indexes below: `size() - 3` is unsigned and would wrap round on a shorter list.
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[out.size() - 3], "1 object was on a locked layer.");
    EXPECT_EQ(out[out.size() - 2], "Object not converted: it is not a polyline.");
    EXPECT_EQ(out.back(), "1 object(s) converted to splines");
    EXPECT_TRUE(entity(s, poly).kind.get_if<Type::Spline>());
    EXPECT_TRUE(entity(s, locked).kind.get_if<Type::LwPolyline>());
    EXPECT_TRUE((**s.state()).selection.empty());
}

TEST(SplineTyped, ControlVertices) {
    // SPLINE hands over to the control-vertex machine at its Method question.
    Session s = session();
    type(s, {"spline", "m"});
    EXPECT_EQ(s.prompt_text(), "Enter spline creation method or [Fit/CV] <Fit>");
    type(s, {"cv"});
    EXPECT_EQ(s.output().back(), "Current settings: Method=CV   Degree=3");
    // Object does not belong to this method; the message is given and the command goes on.
    type(s, {"o"});
    EXPECT_EQ(s.output().back(), "Object: use SPLINE for fit points.");
    type(s, {"d"});
    EXPECT_EQ(s.prompt_text(), "Enter degree of spline <3>");
    // Below the lowest degree of 1, so it is refused and the question stays open.
    ASSERT_TRUE(s.cmdline("0.5"));
    EXPECT_EQ(s.output().back(), "Degree must be 1..10.");
    type(s, {"2.7", "0,0", "1,1"});
    EXPECT_EQ(s.prompt_text(), "Enter next point or [Undo]");
    type(s, {"2,0"});
    EXPECT_EQ(s.prompt_text(), "Enter next point or [Close/Undo]");
    type(s, {""});
    EXPECT_FALSE(s.running_machine());
    Spline sp = in_model<Type::Spline>(s).back();
    // The typed 2.7 ends as a whole degree of 2, which is also the most that three control points
    // allow.
    EXPECT_EQ(sp.degree, 2u);
    EXPECT_EQ(sp.control, (std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}}));

    // As in the JSON form, closing adds the first control point again at the end.
    type(s, {"spline.cv", "0,0", "4,0", "4,4", "c"});
    sp = in_model<Type::Spline>(s).back();
    EXPECT_TRUE(sp.closed);
    EXPECT_EQ(sp.control.back(), (Vec2{0, 0}));
    type(s, {"spline.cv", "0,0", ""});
    // The two splines from before: a single control point followed by Enter makes nothing.
    EXPECT_EQ(in_model<Type::Spline>(s).size(), 2u);
}

TEST(SplineTyped, Previews) {
    // Collects what the running command would draw for a cursor position. A command must be
    // running, because the machine is used without a check.
    const auto shown = [](const Session& s, Vec2 cursor) {
        std::vector<ent::EntityKind> out;
        s.running_machine()->preview(s, cursor, out);
        return out;
    };
    Session s = session();
    type(s, {"spline"});
    // Before the first point there is no curve to show.
    EXPECT_TRUE(shown(s, {1, 1}).empty());
    type(s, {"0,0", "2,2"});
    // The curve runs on to the cursor.
    auto out = shown(s, {4, 0});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].get_if<Type::Spline>()->fit.back(), (Vec2{4, 0}));
    // While the start tangent is asked, the cursor gives the tangent and no fit point.
    type(s, {"u", "t"});
    EXPECT_TRUE(shown(s, {0, 3}).empty());
    // Drops the unfinished run, so the next "spline" starts a new command instead of answering the
    // tangent question.
    s.cancel();
    type(s, {"spline", "0,0", "2,2", "4,0", "t"});
    out = shown(s, {4, 5});
    ASSERT_EQ(out.size(), 1u);
    const Spline& sp = *out[0].get_if<Type::Spline>();
    // At the end tangent the cursor adds no fit point, so the three typed ones remain. From the
    // last, (4, 0), to the cursor at (4, 5) the direction is (0, 1).
    EXPECT_EQ(sp.fit.size(), 3u);
    EXPECT_EQ(sp.fit_opts.end_tangent, (Vec2{0, 1}));
}
