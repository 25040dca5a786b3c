// FILLET of lines, arcs and circles: the JSON face and the typed face.
#include <cmath>

#include "engine/cmd/modify/tests/corner_support.hpp"
#include "geom/spline.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using namespace brivok_engine::test::corner;
using brivok_doc::Space;
using brivok_geom::kPi;
using Type = ent::EntityKind::Type;

namespace {

std::expected<Json, EngineError> fillet(Session& s, Handle h1, Vec2 p1, Handle h2, Vec2 p2, Json extra = Json::object()) {
    return corner(s, "fillet", h1, p1, h2, p2, std::move(extra));
}

Handle arc_of(const Json& answer) { return *Handle::parse_hex(answer.at("arc").get<std::string>()); }

// Fails with the message and leaves the drawing the same value, with no undo step.
void expect_refused(Session& s, const std::expected<Json, EngineError>& r, const char* text,
                    const DrawingPtr& before, std::size_t steps) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), text);
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
}

}  // namespace

TEST(FilletLines, CrossingLinesKeepThePickedArms) {
    Session s = session();
    (*s.doc_mut())->ensure_layer("Walls");
    const Handle a = add_on(s, "Walls", line({-5, 0}, {5, 0}));
    const Handle b = add(s, line({0, -5}, {0, 5}));
    auto r = fillet(s, a, {3, 0}, b, {0, 4}, {{"radius", 1}});
    ASSERT_TRUE(r) << r.error().text();
    // Both lines now start at their kept ends and stop at the tangent points.
    expect_near(ends(s, a).first, {5, 0});
    expect_near(ends(s, a).second, {1, 0});
    expect_near(ends(s, b).first, {0, 5});
    expect_near(ends(s, b).second, {0, 1});
    const ent::Entity arc = entity(s, arc_of(*r));
    EXPECT_EQ(arc.common.layer, "Walls");
    const auto* k = arc.kind.get_if<Type::Arc>();
    ASSERT_TRUE(k != nullptr);
    expect_near(k->center.xy(), {1, 1});
    EXPECT_DOUBLE_EQ(k->radius, 1.0);
    EXPECT_NEAR(k->start, kPi, 1e-12);
    EXPECT_NEAR(k->end, 1.5 * kPi, 1e-12);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Fillet");
}

// A right-angled corner is cut a whole radius from it, to the last bit, also far from the origin:
// two lines, a whole polyline, two segments of one, and a polyline's end with a line.
TEST(FilletLines, RightAnglesAreCutAWholeRadiusFromTheCorner) {
    for (const Vec2 o : {Vec2{0, 0}, Vec2{4.5e6, 5.6e6}}) {
        Session s = session();
        const Handle a = add(s, line(o, o + Vec2{10, 0}));
        const Handle b = add(s, line(o + Vec2{10, 0}, o + Vec2{10, 10}));
        ASSERT_TRUE(fillet(s, a, o + Vec2{5, 0}, b, o + Vec2{10, 5}, {{"radius", 2}}));
        EXPECT_EQ(ends(s, a).second, (o + Vec2{8, 0}));
        EXPECT_EQ(ends(s, b).second, (o + Vec2{10, 2}));

        const std::vector<Vec2> cut = {o, o + Vec2{8, 0}, o + Vec2{10, 2}, o + Vec2{10, 10}};
        auto points = [&](Handle h) {
            std::vector<Vec2> out;
            for (const PolyVertex& v : vertices(s, h)) out.push_back(v.p);
            return out;
        };
        const Handle whole = add(s, polyline({o, o + Vec2{10, 0}, o + Vec2{10, 10}}));
        ASSERT_TRUE(s.execute("fillet", Json{{"handle", whole.hex()}, {"polyline", true}, {"radius", 2}}));
        EXPECT_EQ(points(whole), cut);
        const Handle two = add(s, polyline({o, o + Vec2{10, 0}, o + Vec2{10, 10}}));
        ASSERT_TRUE(fillet(s, two, o + Vec2{5, 0}, two, o + Vec2{10, 5}, {{"radius", 2}}));
        EXPECT_EQ(points(two), cut);
        const Handle end = add(s, polyline({o, o + Vec2{10, 0}}));
        const Handle with = add(s, line(o + Vec2{10, 0}, o + Vec2{10, 10}));
        ASSERT_TRUE(fillet(s, end, o + Vec2{5, 0}, with, o + Vec2{10, 5}, {{"radius", 2}}));
        EXPECT_EQ(points(end), cut);
    }
}

TEST(FilletLines, ShortLinesAreLengthenedAndRadiusZeroMakesASharpCorner) {
    Session s = session();
    const Handle a = add(s, line({2, 0}, {6, 0}));
    const Handle b = add(s, line({0, 3}, {0, 8}));
    auto r = fillet(s, a, {5, 0}, b, {0, 7}, {{"radius", 1}});
    ASSERT_TRUE(r) << r.error().text();
    expect_near(ends(s, a).second, {1, 0});
    expect_near(ends(s, b).second, {0, 1});

    const Handle c = add(s, line({10, 0}, {14, 0}));
    const Handle d = add(s, line({20, 5}, {20, 9}));
    auto sharp = fillet(s, c, {13, 0}, d, {20, 8}, {{"radius", 0}});
    ASSERT_TRUE(sharp);
    EXPECT_EQ(*sharp, (Json{{"arc", nullptr}}));
    EXPECT_EQ(ends(s, c), (std::pair<Vec2, Vec2>{{10, 0}, {20, 0}}));
    EXPECT_EQ(ends(s, d), (std::pair<Vec2, Vec2>{{20, 9}, {20, 0}}));
    // The same corner again changes nothing and records no step.
    const DrawingPtr before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    ASSERT_TRUE(fillet(s, c, {13, 0}, d, {20, 8}, {{"radius", 0}}));
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
}

TEST(FilletLines, RefusalsLeaveTheDrawing) {
    Session s = session();
    (*s.doc_mut())->ensure_layer("Locked");
    (*s.doc_mut())->layer("Locked")->locked = true;
    const Handle a = add(s, line({0, 0}, {10, 0}));
    const Handle b = add(s, line({0, 2}, {10, 2}));
    const Handle c = add(s, line({5, -1}, {5, 1}));
    const Handle locked = add_on(s, "locked", line({8, -5}, {8, 5}));
    const DrawingPtr before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    expect_refused(s, fillet(s, a, {1, 0}, b, {1, 2}), "Lines are parallel.", before, steps);
    expect_refused(s, fillet(s, a, {1, 0}, a, {9, 0}), "Lines are parallel.", before, steps);
    // A tangent point past the kept end would turn the line around beyond it.
    expect_refused(s, fillet(s, a, {1, 0}, c, {5, 1}, {{"radius", 3}}), "Radius is too large.", before, steps);
    expect_refused(s, fillet(s, a, {1, 0}, locked, {8, 3}), "The object is on a locked layer.", before, steps);
    expect_refused(s, fillet(s, a, {1, 0}, Handle(0x999), {8, 3}), "no such object", before, steps);
    expect_refused(s, fillet(s, a, {1, 0}, c, {5, 1}, {{"radius", -1}}),
                   "invalid parameters for `fillet`: `radius` must be zero or positive", before, steps);
    expect_refused(s, s.execute("fillet", Json{{"h1", a.hex()}}), "invalid parameters for `fillet`: `h2` is required",
                   before, steps);
    expect_refused(s, s.execute("fillet", Json::array()), "invalid parameters for `fillet`: `h1` is required", before,
                   steps);
    expect_refused(s, s.execute("fillet", Json{{"polyline", true}}),
                   "invalid parameters for `fillet`: `handle` (polyline) is required", before, steps);
}

TEST(FilletLines, WithoutTrimOnlyTheArcIsAdded) {
    Session s = session();
    const Handle a = add(s, line({-5, 0}, {5, 0}));
    const Handle b = add(s, line({0, -5}, {0, 5}));
    const DrawingPtr before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    auto none = fillet(s, a, {3, 0}, b, {0, 4}, {{"radius", 0}, {"trim", false}});
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, (Json{{"arc", nullptr}}));
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);

    auto r = fillet(s, a, {3, 0}, b, {0, 4}, {{"radius", 1}, {"trim", false}});
    ASSERT_TRUE(r);
    EXPECT_EQ(ends(s, a), (std::pair<Vec2, Vec2>{{-5, 0}, {5, 0}}));
    EXPECT_EQ(ends(s, b), (std::pair<Vec2, Vec2>{{0, -5}, {0, 5}}));
    EXPECT_EQ(entity(s, arc_of(*r)).kind.type(), Type::Arc);
}

TEST(FilletLines, TheArcGoesToTheSpaceOfTheLines) {
    Session s = session();
    const Handle a = add(s, line({-5, 0}, {5, 0}), {}, Space::paper("Layout1"));
    const Handle b = add(s, line({0, -5}, {0, 5}), {}, Space::paper("Layout1"));
    auto r = fillet(s, a, {3, 0}, b, {0, 4}, {{"radius", 1}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*s.doc())->space_of(arc_of(*r)), Space::paper("Layout1"));
}

// Two objects of different spaces share no corner: FILLET and CHAMFER, of lines or with an arc,
// refuse it and change nothing; without trimming only the corner piece is added, beside the first.
TEST(FilletLines, ObjectsOfTwoSpacesAreRefused) {
    Session s = session();
    const Handle a = add(s, line({0, 0}, {10, 0}));
    const Handle b = add(s, line({12, 2}, {12, 10}), {}, Space::paper("Layout1"));
    const Handle c = add(s, ent::Arc{{12, 12, 0}, 4, kPi, 1.5 * kPi}, {}, Space::paper("Layout1"));
    const DrawingPtr before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    for (const auto& [command, size] : {std::pair{"fillet", "radius"}, std::pair{"chamfer", "d1"}}) {
        expect_refused(s, corner(s, command, a, {5, 0}, b, {12, 5}, {{size, 1}}), "The objects lie in different spaces.",
                       before, steps);
    }
    expect_refused(s, fillet(s, c, {9, 9}, a, {5, 0}, {{"radius", 1}}), "The objects lie in different spaces.", before,
                   steps);
    auto loose = fillet(s, a, {5, 0}, b, {12, 5}, {{"radius", 1}, {"trim", false}});
    ASSERT_TRUE(loose) << loose.error().text();
    EXPECT_EQ(ends(s, a), (std::pair{Vec2{0, 0}, Vec2{10, 0}}));
    EXPECT_EQ((*s.doc())->space_of(arc_of(*loose)), Space::model());
}

TEST(FilletCurves, LineAndCircleMeetAtTheCrossingNearerThePicks) {
    Session s = session();
    const Handle a = add(s, line({-10, 0}, {1, 0}));
    const Handle c = add(s, ent::Circle{{5, 0, 0}, 2});
    auto r = fillet(s, a, {-5, 0}, c, {3, 1}, {{"radius", 0}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Json{{"arc", nullptr}}));
    expect_near(ends(s, a).first, {-10, 0});
    expect_near(ends(s, a).second, {3, 0});
    EXPECT_EQ(entity(s, c).kind, (ent::EntityKind{ent::Circle{{5, 0, 0}, 2}}));

    const DrawingPtr before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    expect_refused(s, fillet(s, c, {3, 1}, c, {7, 0}), "Cannot fillet an object to itself.", before, steps);
    const Handle text = add(s, ent::Text{});
    const DrawingPtr with_text = *s.doc();
    expect_refused(s, fillet(s, text, {0, 0}, c, {7, 0}),
                   "Fillet works on lines, arcs, circles, elliptical arcs and splines (and polylines with the "
                   "Polyline option).",
                   with_text, steps);
}

TEST(FilletCurves, TwoCirclesStayWholeAndGetTheShorterArc) {
    Session s = session();
    const Handle c1 = add(s, ent::Circle{{0, 0, 0}, 2});
    const Handle c2 = add(s, ent::Circle{{6, 0, 0}, 2});
    auto r = fillet(s, c1, {1, 1.8}, c2, {5, 1.8}, {{"radius", 2}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(entity(s, c1).kind, (ent::EntityKind{ent::Circle{{0, 0, 0}, 2}}));
    const ent::Entity made = entity(s, arc_of(*r));
    const auto* k = made.kind.get_if<Type::Arc>();
    ASSERT_TRUE(k != nullptr);
    // The circle of radius 2 touching both from outside above them: centre (3, √7).
    expect_near(k->center.xy(), {3, std::sqrt(7.0)});
    EXPECT_LT(brivok_geom::norm_angle(k->end - k->start), kPi);
    EXPECT_GT(k->start, kPi);  // below the centre, toward the circles
}

TEST(FilletCurves, LineAndArcThatDoNotReachAreBothExtended) {
    Session s = session();
    // A quarter arc about the origin from 0° to 90°, and a line below it that stops short.
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 5, 0, kPi / 2});
    const Handle l = add(s, line({-10, -5.5}, {-6, -5.5}));
    auto r = fillet(s, l, {-9, -5.5}, arc, {4, 3}, {{"radius", 1}});
    ASSERT_TRUE(r) << r.error().text();
    const ent::Entity changed = entity(s, arc);
    const auto* k = changed.kind.get_if<Type::Arc>();
    ASSERT_TRUE(k != nullptr);
    // The arc is lengthened at its start (the nearer gap) down to the tangent point.
    EXPECT_DOUBLE_EQ(k->end, kPi / 2);
    EXPECT_GT(k->start, kPi);
    expect_near(ends(s, l).first, {-10, -5.5});
    EXPECT_GT(ends(s, l).second.x, -6.0);
    // The fillet arc's ends are the new ends of both objects.
    const ent::Entity made = entity(s, arc_of(*r));
    const auto* f = made.kind.get_if<Type::Arc>();
    ASSERT_TRUE(f != nullptr);
    const Vec2 arc_start = k->center.xy() + 5.0 * Vec2::from_angle(k->start);
    const Vec2 f_start = f->center.xy() + Vec2::from_angle(f->start);
    const Vec2 f_end = f->center.xy() + Vec2::from_angle(f->end);
    expect_near(f_start, ends(s, l).second);
    expect_near(f_end, arc_start);
}

TEST(FilletCurves, PickOnAnArcChoosesThePieceKept) {
    Session s = session();
    // A half arc over the top and a vertical line through its apex.
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 5, 0, kPi});
    const Handle l = add(s, line({0, 0}, {0, 10}));
    ASSERT_TRUE(fillet(s, l, {0, 8}, arc, {4, 3}, {{"radius", 0}}));
    const ent::Entity changed = entity(s, arc);
    const auto* k = changed.kind.get_if<Type::Arc>();
    EXPECT_NEAR(k->start, 0.0, 1e-12);
    EXPECT_NEAR(k->end, kPi / 2, 1e-12);
}

TEST(FilletCurves, EllipsesAndSplinesTakeTheSolverPath) {
    Session s = session();
    const Handle e = add(s, ent::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, brivok_geom::kTau});
    const Handle l = add(s, line({-10, 4}, {10, 4}));
    auto r = fillet(s, l, {3, 4}, e, {3, 1.5}, {{"radius", 1}});
    ASSERT_TRUE(r) << r.error().text();
    // A full ellipse stays whole; the line is cut at its tangent point.
    EXPECT_EQ(entity(s, e).kind, (ent::EntityKind{ent::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, brivok_geom::kTau}}));
    expect_near(ends(s, l).second, {10, 4});
    EXPECT_GT(ends(s, l).first.x, 0.0);
    EXPECT_LT(ends(s, l).first.x, 4.0);
    const ent::Entity made = entity(s, arc_of(*r));
    const auto* f = made.kind.get_if<Type::Arc>();
    ASSERT_TRUE(f != nullptr);
    EXPECT_NEAR(f->center.y, 3.0, 1e-6);

    const Handle sp = add(s, brivok_geom::Spline::from_control({{0, -5}, {5, -5}, {10, -4}, {15, -5}}, 3));
    const DrawingPtr before = *s.doc();
    const std::size_t steps = (**s.state()).undo_stack().size();
    expect_refused(s, fillet(s, sp, {1, -5}, sp, {14, -5}), "Cannot fillet an object to itself.", before, steps);
}

TEST(FilletTyped, RadiusOptionThenTwoLines) {
    Session s = session();
    const Handle a = add(s, line({-10, 0}, {10, 0}));
    const Handle b = add(s, line({0, -10}, {0, 10}));
    type(s, {"FILLET"});
    EXPECT_EQ(s.output().back(), "Current settings: Mode = TRIM, Radius = 0.0000");
    EXPECT_EQ(s.prompt_text(), "Select first object [Undo/Polyline/Radius/Trim/Multiple]");
    type(s, {"R"});
    EXPECT_EQ(s.prompt_text(), "Specify fillet radius <0.0000>");
    type(s, {"-2"});
    EXPECT_EQ(s.output().back(), "Requires a non-negative distance.");
    EXPECT_EQ(s.prompt_text(), "Specify fillet radius <0.0000>");
    type(s, {"5", "7,0"});
    EXPECT_EQ(s.prompt_text(), "Select second object or shift-select to apply corner [Radius]");
    EXPECT_EQ(s.selection(), std::vector<Handle>{a});
    type(s, {"0,7"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ((*s.doc())->header.f64("FILLETRAD", 0), 5.0);
    expect_near(ends(s, a).second, {5, 0});
    expect_near(ends(s, b).second, {0, 5});
    ASSERT_EQ(model(s).size(), 3u);
    const ent::Entity made = model(s).back();
    ASSERT_EQ(made.kind.type(), Type::Arc);
    EXPECT_EQ(made.kind.get_if<Type::Arc>()->radius, 5.0);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Fillet");
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model(s).size(), 2u);
    EXPECT_EQ((*s.doc())->header.f64("FILLETRAD", 0), 0.0);
}

TEST(FilletTyped, TrimModeAndFailedCorners) {
    Session s = session();
    add(s, line({0, 0}, {10, 0}));
    add(s, line({0, 2}, {10, 2}));
    const Handle c = add(s, line({5, -5}, {5, 5}));
    type(s, {"FILLET", "T"});
    EXPECT_EQ(s.prompt_text(), "Enter Trim mode option [Trim/No trim] <Trim>");
    type(s, {"xyz"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    EXPECT_EQ(s.prompt_text(), "Select first object [Undo/Polyline/Radius/Trim/Multiple]");
    type(s, {"T", "N", "9,9"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    type(s, {"2,0", "2,2"});
    EXPECT_EQ(s.output().back(), "Lines are parallel.");
    EXPECT_EQ(s.prompt_text(), "Select first object [Undo/Polyline/Radius/Trim/Multiple]");
    EXPECT_TRUE(s.selection().empty());
    type(s, {"R", "1", "2,0", "5,3"});
    EXPECT_EQ(s.running_command(), nullptr);
    // No trim: the line is as it was, the arc is added.
    EXPECT_EQ(ends(s, c), (std::pair<Vec2, Vec2>{{5, -5}, {5, 5}}));
    EXPECT_EQ(model(s).size(), 4u);
    EXPECT_EQ((*s.doc())->header.i64("TRIMMODE", 1), 0);
    type(s, {"FILLET"});
    EXPECT_EQ(s.output().back(), "Current settings: Mode = NOTRIM, Radius = 1.0000");
}

TEST(FilletTyped, MultipleAndUndoInsideTheCommand) {
    Session s = session();
    add(s, line({-10, 0}, {10, 0}));
    add(s, line({0, -10}, {0, 10}));
    add(s, line({20, 0}, {30, 0}));
    add(s, line({25, -5}, {25, 5}));
    const DrawingPtr start = *s.doc();
    type(s, {"FILLET", "M", "R", "1", "5,0", "0,5"});
    ASSERT_NE(s.running_command(), nullptr);
    type(s, {"R", "2", "28,0", "25,4"});
    EXPECT_EQ(model(s).size(), 6u);
    type(s, {"U"});
    EXPECT_EQ(model(s).size(), 5u);
    EXPECT_EQ((*s.doc())->header.f64("FILLETRAD", 0), 2.0);  // settings survive
    type(s, {"U"});
    EXPECT_EQ(model(s).size(), 4u);
    EXPECT_EQ(model(s), [&] {
        std::vector<ent::Entity> out;
        for (const auto& e : start->model) out.push_back(*e);
        return out;
    }());
    type(s, {"U"});
    EXPECT_EQ(s.output().back(), "Nothing to undo.");
    type(s, {""});
    EXPECT_EQ(s.running_command(), nullptr);

    // Two lines all but parallel meet beyond the drawing's range: that corner is refused when the
    // second is picked, and the corner made before it stays.
    add(s, line({0, 20}, {10, 20}));
    add(s, line({0, 21}, {10, 21.000000000001}));
    const auto before = model(s);
    const std::size_t steps = (**s.state()).undo_depth();
    type(s, {"FILLET", "R", "0", "M", "28,0", "25,4", "9,20", "9,21.000000000001"});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    ASSERT_NE(s.running_command(), nullptr);
    type(s, {""});
    EXPECT_NE(model(s), before);
    EXPECT_EQ((**s.state()).undo_depth(), steps + 1);
}

TEST(FilletCurves, WithoutTrimTheCurvesGetTheirGeometryBack) {
    Session s = session();
    const Handle l = add(s, line({-10, 3}, {10, 3}));
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 2, 0, kPi});
    auto r = fillet(s, l, {-5, 3}, arc, {-1.5, 1.3}, {{"radius", 0.5}, {"trim", false}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(ends(s, l), (std::pair<Vec2, Vec2>{{-10, 3}, {10, 3}}));
    EXPECT_EQ(entity(s, arc).kind, (ent::EntityKind{ent::Arc{{0, 0, 0}, 2, 0, kPi}}));
    EXPECT_EQ(entity(s, arc_of(*r)).kind.type(), Type::Arc);

    // CHAMFER likewise keeps both lines and adds only the cut.
    const Handle a = add(s, line({20, 0}, {30, 0}));
    const Handle b = add(s, line({30, 0}, {30, 10}));
    auto c = corner(s, "chamfer", a, {22, 0}, b, {30, 8}, {{"d1", 1}, {"trim", false}});
    ASSERT_TRUE(c) << c.error().text();
    EXPECT_EQ(ends(s, a), (std::pair<Vec2, Vec2>{{20, 0}, {30, 0}}));
    const Handle cut = *Handle::parse_hex(c->at("line").get<std::string>());
    expect_near(ends(s, cut).first, {29, 0});
    expect_near(ends(s, cut).second, {30, 1});
}

namespace {

// The direction of travel along a kept object into its end at p (lines, arcs, open splines).
Vec2 arrival_at(const ent::EntityKind& k, Vec2 p) {
    if (const auto* l = k.get_if<Type::Line>()) {
        const bool at_b = l->b.xy().dist(p) < l->a.xy().dist(p);
        return ((at_b ? l->b : l->a).xy() - (at_b ? l->a : l->b).xy()).normalized();
    }
    if (const auto* a = k.get_if<Type::Arc>()) {
        const Vec2 ccw = Vec2::from_angle(a->end + kPi / 2);
        const Vec2 end = a->center.xy() + a->radius * Vec2::from_angle(a->end);
        return end.dist(p) < 1e-9 ? ccw : -Vec2::from_angle(a->start + kPi / 2);
    }
    const auto& sp = *k.get_if<Type::Spline>();
    const auto [d0, d1] = sp.domain();
    return sp.eval(d1).dist(p) < sp.eval(d0).dist(p) ? sp.unit_tangent(d1) : -sp.unit_tangent(d0);
}

// The two ends of an arc or a spline.
std::pair<Vec2, Vec2> curve_ends(const ent::EntityKind& k) {
    if (const auto* a = k.get_if<Type::Arc>()) {
        return {a->center.xy() + a->radius * Vec2::from_angle(a->start),
                a->center.xy() + a->radius * Vec2::from_angle(a->end)};
    }
    const auto& sp = *k.get_if<Type::Spline>();
    const auto [d0, d1] = sp.domain();
    return {sp.eval(d0), sp.eval(d1)};
}

}  // namespace

TEST(FilletCurves, PickBetweenTangentPointAndCornerStillRunsOnSmoothly) {
    // The second pick lies just past its tangent point, toward where the objects meet: on the part
    // the fillet cuts away. Its object keeps the part on the far side of the corner all the same,
    // and the arc leaves the first kept part and enters the second along their own directions.
    struct Case {
        const char* name;
        ent::EntityKind second;
        Vec2 pick;
        Vec2 kept_end;  // the second object's end that stays
    };
    const Case cases[] = {
        {"spline", brivok_geom::Spline::from_control({{-8, 4}, {-3, -6}, {2, 2}, {8, -5}}, 3), {3.672, -2.047},
         {-8, 4}},
        {"arc", ent::Arc{{1, -1, 0}, 3, 200 * kPi / 180, 340 * kPi / 180}, {-1.553, -2.575},
         Vec2{1, -1} + 3.0 * Vec2::from_angle(200 * kPi / 180)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle l = add(s, line({-10, -3}, {10, -3}));
        const Handle o = add(s, c.second);
        auto r = fillet(s, l, {-8.333, -3}, o, c.pick, {{"radius", 0.5}});
        ASSERT_TRUE(r) << r.error().text();
        const ent::Entity made = entity(s, arc_of(*r));
        const auto* f = made.kind.get_if<Type::Arc>();
        ASSERT_TRUE(f != nullptr);
        const Vec2 centre = f->center.xy();
        const std::array<Vec2, 2> tips{centre + 0.5 * Vec2::from_angle(f->start),
                                       centre + 0.5 * Vec2::from_angle(f->end)};
        const ent::EntityKind kept_line = entity(s, l).kind;
        const ent::EntityKind kept = entity(s, o).kind;
        expect_near(ends(s, l).first, {-10, -3});
        const auto [e0, e1] = curve_ends(kept);
        EXPECT_LT(std::min(e0.dist(c.kept_end), e1.dist(c.kept_end)), 1e-9);
        // Which arc end each object reaches, and the arc's turn there.
        const Vec2 t1 = ends(s, l).second;
        const Vec2 t2 = e0.dist(c.kept_end) < 1e-9 ? e1 : e0;
        ASSERT_LT(std::min(t1.dist(tips[0]), t1.dist(tips[1])), 1e-9);
        ASSERT_LT(std::min(t2.dist(tips[0]), t2.dist(tips[1])), 1e-9);
        auto ccw = [&](Vec2 p) { return Vec2{-(p - centre).y, (p - centre).x}.normalized(); };
        const double in1 = arrival_at(kept_line, t1).dot(ccw(t1));
        const double in2 = arrival_at(kept, t2).dot(ccw(t2));
        // Smooth on both sides: the arc turns one way from the first kept part to the second.
        EXPECT_NEAR(std::fabs(in1), 1.0, 1e-9);
        EXPECT_NEAR(in1 * in2, -1.0, 1e-9);
    }
}

TEST(FilletCurves, PicksNearTheCornerGiveTheArcOfTheCorner) {
    // Both picks lie between the tangent points and the crossing, on the parts the fillet cuts
    // away. The fillet is still the arc of a corner: under half a turn, leaving one kept part and
    // entering the other along their own directions, not a loop round the far side of its circle.
    const struct {
        const char* name;
        ent::EntityKind second;
        Vec2 p2;
    } cases[] = {
        {"arc", ent::Arc{{10, 0, 0}, 10, 100 * kPi / 180, 260 * kPi / 180}, {-0.005, -0.3}},
        {"spline", brivok_geom::Spline::from_control({{-5, -8.66}, {0, 0.001}, {5, 8.66}}, 3), {-0.15, -0.26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle l = add(s, line({-10, 0}, {10, 0}));
        const Handle o = add(s, c.second);
        auto r = fillet(s, l, {-0.3, 0}, o, c.p2, {{"radius", 1}});
        ASSERT_TRUE(r) << r.error().text();
        const ent::Entity made = entity(s, arc_of(*r));
        const auto* f = made.kind.get_if<Type::Arc>();
        ASSERT_TRUE(f != nullptr);
        EXPECT_LE(brivok_geom::norm_angle(f->end - f->start), kPi);
        const Vec2 centre = f->center.xy();
        auto ccw = [&](Vec2 p) { return Vec2{-(p - centre).y, (p - centre).x}.normalized(); };
        // Each object's end on the arc, and its direction there along the arc's turn.
        auto turn_at = [&](const ent::EntityKind& k, std::pair<Vec2, Vec2> tips) {
            const Vec2 a = centre + Vec2::from_angle(f->start);
            const Vec2 b = centre + Vec2::from_angle(f->end);
            auto off = [&](Vec2 p) { return std::min(p.dist(a), p.dist(b)); };
            const Vec2 t = off(tips.first) < off(tips.second) ? tips.first : tips.second;
            EXPECT_LT(off(t), 1e-9);
            return arrival_at(k, t).dot(ccw(t));
        };
        const double in1 = turn_at(entity(s, l).kind, ends(s, l));
        const double in2 = turn_at(entity(s, o).kind, curve_ends(entity(s, o).kind));
        EXPECT_NEAR(std::fabs(in1), 1.0, 1e-9);
        EXPECT_NEAR(in1 * in2, -1.0, 1e-9);
    }
}
