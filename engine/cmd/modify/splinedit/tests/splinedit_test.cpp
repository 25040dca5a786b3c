// SPLINEDIT: the edits of the whole curve, its fit data and its control points, through the
// JSON face.
#include "engine/cmd/modify/splinedit/splinedit.hpp"

#include "engine/cmd/modify/splinedit/tests/splinedit_support.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::splinedit;
using brivok_geom::Spline;
using Type = ent::EntityKind::Type;
namespace se = brivok_engine::cmd::splinedit;

namespace {

std::expected<Json, EngineError> edit(Session& s, Handle h, Json params) {
    params["handle"] = h.hex();
    return s.execute("splinedit", params);
}

std::string fails(Session& s, Handle h, Json params) {
    auto r = edit(s, h, std::move(params));
    return r ? "succeeded" : r.error().text();
}

Spline cubic() { return Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3); }
Spline through(std::vector<Vec2> fit, bool closed = false) { return Spline::fit_with(fit, closed, {}); }

// Degree 3 on five distinct points, the first three repeated at the end, knots 0 .. 11.
Spline periodic() {
    Spline s;
    s.degree = 3;
    s.control = {{0, 0}, {4, -1}, {6, 3}, {2, 6}, {-2, 3}, {0, 0}, {4, -1}, {6, 3}};
    for (int k = 0; k < 12; ++k) s.knots.push_back(k);
    s.closed = true;
    return s;
}

}  // namespace

TEST(Splinedit, ParametersAndRefusals) {
    Session s = session();
    const Handle h = add(s, cubic());
    struct Case {
        Json params;
        const char* error;
    } cases[] = {
        {Json::object(), "invalid parameters for `splinedit`: `option` is required"},
        {{{"option", "bend"}}, "invalid parameters for `splinedit`: unknown option"},
        {{{"option", "weight"}, {"index", 1.0}, {"weight", 2}}, "invalid parameters for `splinedit`: `index` is required"},
        {{{"option", "weight"}, {"index", 1}}, "invalid parameters for `splinedit`: `weight` (number) is required"},
        {{{"option", "weight"}, {"index", 9}, {"weight", 2}}, "invalid parameters for `splinedit`: control point index out of range"},
        {{{"option", "weight"}, {"index", 1}, {"weight", 0}}, "Requires a positive weight."},
        {{{"option", "vertexmove"}, {"index", 1}}, "invalid parameters for `splinedit`: `to` ([x, y]) is required"},
        {{{"option", "elevate"}}, "invalid parameters for `splinedit`: `order` is required"},
        {{{"option", "elevate"}, {"order", 12}}, "Requires an order between 4 and 11."},
        {{{"option", "refit"}}, "The spline has no fit data; give `fit` points."},
        {{{"option", "fitmove"}, {"index", 0}, {"to", {1, 1}}}, "The spline has no fit data."},
        {{{"option", "tolerance"}, {"tolerance", 1}}, "The spline has no fit data."},
        {{{"option", "join"}, {"handles2", Json::array()}}, "Select objects to join to the spline."},
    };
    for (const Case& c : cases) EXPECT_EQ(fails(s, h, c.params), c.error) << c.params.dump();
    EXPECT_EQ(sp(s, h), cubic());

    const Handle fitted = add(s, through({{0, 0}, {1, 1}, {2, 0}}));
    EXPECT_EQ(fails(s, fitted, {{"option", "tangents"}, {"start", {0, 0}}}),
              "invalid parameters for `splinedit`: `start` must be a direction [dx, dy]");
    EXPECT_EQ(fails(s, fitted, {{"option", "tolerance"}, {"tolerance", -1}}), "Requires a non-negative fit tolerance.");
    EXPECT_EQ(fails(s, fitted, {{"option", "fitmove"}, {"index", 3}, {"to", {1, 1}}}),
              "invalid parameters for `splinedit`: fit point index out of range");

    EXPECT_EQ(fails(s, add(s, ent::Circle{{0, 0, 0}, 1}), {{"option", "close"}}), "Object selected is not a spline.");
    (*s.doc_mut())->ensure_layer("Held");
    (*s.doc_mut())->layer("Held")->locked = true;
    EXPECT_EQ(fails(s, add(s, cubic(), "Held"), {{"option", "nonsense"}}), "The object is on a locked layer.");
    EXPECT_EQ(s.execute("splinedit", {{"option", "close"}}).error().text(),
              "invalid parameters for `splinedit`: `handle` is required");
}

TEST(Splinedit, CloseOpenReverseRefitPurge) {
    Session s = session();
    const Handle h = add(s, cubic());
    EXPECT_EQ(*edit(s, h, {{"option", "CLOSE"}}), (Json{{"handle", h.hex()}}));
    Spline closed = sp(s, h);
    EXPECT_TRUE(closed.closed);
    ASSERT_EQ(closed.control.size(), 5u);
    EXPECT_EQ(closed.control.back(), closed.control.front());
    EXPECT_TRUE(closed.weights.empty());
    // Closing a closed spline changes nothing and records nothing.
    const auto before = *s.doc();
    ASSERT_TRUE(edit(s, h, {{"option", "close"}}));
    EXPECT_EQ(*s.doc(), before);
    ASSERT_TRUE(edit(s, h, {{"option", "open"}}));
    EXPECT_FALSE(sp(s, h).closed);
    EXPECT_EQ(sp(s, h).control.size(), 4u);  // the repeated point dropped

    // A closed fit whose last point repeats the first opens without the repeat.
    const Handle ring = add(s, through({{0, 0}, {4, 0}, {4, 4}, {0, 0}}, true));
    ASSERT_TRUE(edit(s, ring, {{"option", "open"}}));
    EXPECT_EQ(sp(s, ring).fit, (std::vector<Vec2>{{0, 0}, {4, 0}, {4, 4}}));

    ASSERT_TRUE(edit(s, h, {{"option", "reverse"}}));
    EXPECT_EQ(sp(s, h).control.front(), (Vec2{4, 0}));

    ASSERT_TRUE(edit(s, h, {{"option", "refit"}, {"fit", {{0, 0}, {1, 1}, {2, 0}}}}));
    const Spline refitted = sp(s, h);
    EXPECT_EQ(refitted.fit.size(), 3u);
    EXPECT_NEAR(refitted.eval(refitted.domain().second).x, 2, 1e-9);
    ASSERT_TRUE(edit(s, h, {{"option", "purge"}}));
    EXPECT_TRUE(sp(s, h).fit.empty());
    EXPECT_EQ(sp(s, h).control, refitted.control);
}

TEST(Splinedit, ConvertToPolyline) {
    struct Case {
        Json precision;
        std::size_t vertices;
    } cases[] = {{nullptr, 41}, {0, 5}, {500, 397}};
    for (const Case& c : cases) {
        Session s = session();
        const Handle h = add(s, cubic(), "Walls");
        Json p = {{"option", "polyline"}};
        if (!c.precision.is_null()) p["precision"] = c.precision;
        ASSERT_TRUE(edit(s, h, p));
        const ent::Entity e = entity(s, h);
        const auto* poly = e.kind.get_if<Type::LwPolyline>();
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(poly->vertices.size(), c.vertices) << c.precision.dump();
        EXPECT_EQ(e.common.layer, "Walls");
    }
    // A precision that is no whole number is refused, not taken for the default.
    {
        Session s = session();
        const Handle h = add(s, cubic(), "Walls");
        EXPECT_EQ(fails(s, h, {{"option", "polyline"}, {"precision", 2.5}}),
                  "invalid parameters for `splinedit`: `precision` must be a whole number, 0 or more");
        EXPECT_NE(entity(s, h).kind.get_if<Type::Spline>(), nullptr);
    }
    Spline ring = Spline::from_control({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 3);
    ring.closed = true;
    const auto poly = se::spline_to_poly(ring, 10);
    EXPECT_EQ(poly.vertices.size(), 40u);
    EXPECT_TRUE(poly.closed);
}

TEST(Splinedit, FitPointEditsKeepKinksTogether) {
    // Fit point 1 is kinked (doubled).
    const Spline s = through({{0, 0}, {2, 2}, {2, 2}, {4, 0}, {6, 1}});
    auto moved = se::move_fit(s, 1, {2, 3});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->fit[1], (Vec2{2, 3}));
    EXPECT_EQ(moved->fit[2], (Vec2{2, 3}));
    auto deleted = se::delete_fit(s, 2);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->fit, (std::vector<Vec2>{{0, 0}, {4, 0}, {6, 1}}));
    auto added = se::add_fit(s, 1, {3, 1}, false);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->fit[3], (Vec2{3, 1}));
    auto before = se::add_fit(s, 1, {1, 1}, true);
    EXPECT_EQ(before->fit[1], (Vec2{1, 1}));

    EXPECT_EQ(se::delete_fit(through({{0, 0}, {4, 0}}), 0).error().text(), "A spline needs at least 2 fit points.");
    EXPECT_EQ(se::delete_fit(through({{0, 0}, {4, 0}, {2, 3}}, true), 0).error().text(),
              "A spline needs at least 3 fit points.");

    // A kink picked on an existing kink only refits; one picked before the first point of an
    // open spline goes in after it.
    auto again = se::kink(s, {2, 2});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fit, s.fit);
    const Spline plain = through({{0, 0}, {2, 2}, {4, 0}});
    auto kinked = se::kink(plain, {0.3, 0.4});
    ASSERT_TRUE(kinked);
    ASSERT_EQ(kinked->fit.size(), 5u);
    EXPECT_EQ(kinked->fit[0], (Vec2{0, 0}));
    EXPECT_EQ(kinked->fit[1], kinked->fit[2]);
    auto doubled = se::kink(plain, {2, 2});
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->fit, (std::vector<Vec2>{{0, 0}, {2, 2}, {2, 2}, {4, 0}}));

    EXPECT_EQ(se::tangents(through({{0, 0}, {4, 0}, {2, 3}}, true), std::nullopt, std::nullopt).error().text(),
              "A closed spline has no end tangents.");
    auto steered = se::tangents(plain, std::nullopt, Vec2{0, 1});
    ASSERT_TRUE(steered);
    EXPECT_FALSE(steered->fit_opts.start_tangent);
    EXPECT_TRUE(steered->fit_opts.end_tangent);
}

// Far from the origin the curve point found under a pick on a fit point is rounded about 1e-9
// away from it: the kink still doubles that fit point, rather than putting a kink beside it that
// bends the curve away from the one through the doubled point.
TEST(Splinedit, KinkOnAFitPointAtSurveyCoordinates) {
    const std::vector<std::vector<Vec2>> traverses = {
        {{512401.025, 4187377.643}, {512440.234, 4187376.133}, {512472.441, 4187361.739},
         {512516.202, 4187364.462}, {512545.026, 4187368.408}, {512600.48, 4187358.799}},
        {{512461.204, 4187243.116}, {512504.325, 4187230.104}, {512534.286, 4187225.246},
         {512583.841, 4187220.488}, {512628.009, 4187223.55}, {512668.078, 4187224.793}},
    };
    for (const auto& fit : traverses) {
        const Spline s = through(fit);
        for (std::size_t i = 0; i < fit.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << fit[0].x << " point " << i);
            std::vector<Vec2> doubled = fit;
            doubled.insert(doubled.begin() + static_cast<std::ptrdiff_t>(i), fit[i]);
            auto kinked = se::kink(s, fit[i]);
            ASSERT_TRUE(kinked);
            EXPECT_EQ(*kinked, through(doubled));
        }
    }
}

TEST(Splinedit, MoveAddressesFitPointsFirst) {
    Session s = session();
    const Handle fitted = add(s, through({{0, 0}, {2, 2}, {4, 0}}));
    ASSERT_TRUE(edit(s, fitted, {{"option", "move"}, {"index", 0}, {"to", {1, 2}}}));
    EXPECT_EQ(sp(s, fitted).fit[0], (Vec2{1, 2}));
    const Handle plain = add(s, cubic());
    ASSERT_TRUE(edit(s, plain, {{"option", "move"}, {"index", 0}, {"to", {1, 2}}}));
    EXPECT_EQ(sp(s, plain).control[0], (Vec2{1, 2}));
}

TEST(Splinedit, ControlPointEdits) {
    Spline loop = Spline::from_control({{0, 0}, {4, 0}, {5, 3}, {2, 5}, {-1, 3}, {0, 0}}, 3);
    loop.closed = true;
    EXPECT_EQ(se::distinct(loop), 5u);
    EXPECT_EQ(se::copies(loop, 0), (std::vector<std::size_t>{0, 5}));
    EXPECT_EQ(se::delete_control(loop, 0).error().text(), "The start point of a closed spline can't be deleted.");
    auto less = se::delete_control(loop, 1);
    ASSERT_TRUE(less);
    EXPECT_EQ(less->control.size(), 5u);
    EXPECT_TRUE(less->is_valid());
    auto moved = se::move_control(loop, 0, {1, 1});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->control.front(), (Vec2{1, 1}));
    EXPECT_EQ(moved->control.back(), (Vec2{1, 1}));
    EXPECT_EQ(se::delete_control(Spline::from_control({{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 3), 1).error().text(),
              "A spline of degree 3 needs at least 4 control points.");

    auto heavy = se::set_weight(cubic(), 1, 3);
    ASSERT_TRUE(heavy);
    EXPECT_EQ(heavy->weights, (std::vector<double>{1, 3, 1, 1}));
    EXPECT_TRUE(se::set_weight(*heavy, 1, 1)->weights.empty());

    auto same = se::elevate(cubic(), 4);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, cubic());
    auto raised = se::elevate(cubic(), 6);
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->degree, 5u);
    EXPECT_NEAR(raised->eval(0.5).y, cubic().eval(0.5).y, 1e-9);
    // Files keep degrees up to 10, so order 11 is the highest a spline may be raised to.
    auto top = se::elevate(cubic(), brivok_geom::kMaxFileSplineDegree + 1);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->degree, brivok_geom::kMaxFileSplineDegree);
    EXPECT_EQ(se::elevate(*top, 12).error().text(), "Requires an order between 11 and 11.");
}

TEST(Splinedit, PeriodicControlPoints) {
    const Spline p = periodic();
    EXPECT_EQ(se::distinct(p), 5u);
    auto less = se::delete_control(p, 2);
    ASSERT_TRUE(less);
    EXPECT_EQ(se::distinct(*less), 4u);
    EXPECT_EQ(less->control.size(), 7u);
    EXPECT_EQ(less->knots.size(), 11u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(less->control[4 + k], less->control[k]);

    auto more = se::add_control(p, {6, 3});
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->closed);
    EXPECT_EQ(more->knots.front(), more->knots[3]);  // clamped first
    const auto [a, b] = p.domain();
    const auto [c, d] = more->domain();
    for (double f : {0.1, 0.5, 0.9}) {
        const Vec2 want = p.eval(a + (b - a) * f);
        const Vec2 got = more->eval(c + (d - c) * f);
        EXPECT_NEAR(got.x, want.x, 1e-9);
        EXPECT_NEAR(got.y, want.y, 1e-9);
    }
}

TEST(Splinedit, JoinTakesTheSelectionAndConsumesTheOthers) {
    Session s = session();
    const Handle h = add(s, cubic());
    const Handle line = add(s, ent::Line{{4, 0, 0}, {8, 0, 0}});
    s.set_selection({h});
    EXPECT_EQ(fails(s, h, {{"option", "join"}}), "Select objects to join to the spline.");
    s.set_selection({line});
    EXPECT_EQ(*edit(s, h, {{"option", "join"}}), (Json{{"handle", h.hex()}, {"joined", 1}}));
    EXPECT_EQ((*s.doc())->entity(line), nullptr);
    EXPECT_NEAR(sp(s, h).eval(sp(s, h).domain().second).x, 8, 1e-9);

    EXPECT_EQ(fails(s, add(s, se::spline_close(cubic())), {{"option", "join"}, {"handles2", {h.hex()}}}),
              "Cannot join to a closed spline.");
}
