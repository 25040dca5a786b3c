// CIRCLE and its variants: the JSON forms, the machine's modes with CIRCLERAD, and the tangent
// circles (both faces).
#include "engine/sysvar.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;

namespace {

// Compares in the plane only, leaving out the centre's z.
void expect_circle(const ent::Circle& got, Vec2 center, double radius) {
    EXPECT_NEAR(got.center.x, center.x, 1e-9);
    EXPECT_NEAR(got.center.y, center.y, 1e-9);
    EXPECT_NEAR(got.radius, radius, 1e-9);
}

// A missing variable reads as 0 here, the same as a stored 0; has_circlerad tells the two apart.
double circlerad(const Session& s) { return (*s.doc())->header.f64("CIRCLERAD", 0); }
bool has_circlerad(const Session& s) { return (*s.doc())->header.get("CIRCLERAD") != nullptr; }

// A session holding the given lines, their handles in order.
std::vector<Handle> with_lines(Session& s, std::initializer_list<std::pair<Vec2, Vec2>> lines) {
    std::vector<Handle> out;
    for (const auto& [a, b] : lines) {
        // One call per pair gives one new entity each time, so the last entity of the model is the
        // line just made. The check does not stop the function, as it has to return a list.
        auto r = s.execute("line", Json{{"points", {{a.x, a.y}, {b.x, b.y}}}});
        EXPECT_TRUE(r);
        out.push_back(model(s).back().handle);
    }
    return out;
}

}  // namespace

// Checks the geometry, the answer and the undo depth for the base command and its variants, and
// which of them touch CIRCLERAD.
TEST(CircleJson, Forms) {
    struct Case {
        const char* id;
        const char* params;
        Vec2 center;
        double radius;
    };
    // A radius wins over a diameter, so 2 and 10 give radius 2, but a null radius counts as absent
    // and leaves diameter 4 to give 2. The variant takes a diameter of -4 by its size.
    const Case cases[] = {
        {"circle", R"({"center":[0,0],"radius":2,"diameter":10})", {0, 0}, 2},
        {"circle", R"({"center":[0,0],"diameter":3})", {0, 0}, 1.5},
        {"circle", R"({"center":[0,0],"radius":null,"diameter":4})", {0, 0}, 2},
        {"circle", R"({"p1":[1,0],"p2":[0,1],"p3":[-1,0]})", {0, 0}, 1},
        {"circle.cd", R"({"center":[1,1],"diameter":-4})", {1, 1}, 2},
        // The members, not the id, choose the construction.
        {"circle.2p", R"({"p1":[0,0],"p2":[2,0],"p3":[1,1]})", {1, 0}, 1},
        {"circle.3p", R"({"p1":[0,0],"p2":[2,0]})", {1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        auto r = s.execute(c.id, Json::parse(c.params));
        ASSERT_TRUE(r) << r.error().text();
        const auto circles = in_model<Type::Circle>(s);
        ASSERT_EQ(circles.size(), 1u);
        expect_circle(circles[0], c.center, c.radius);
        EXPECT_EQ(r->at("handle"), model(s)[0].handle.hex());
        EXPECT_EQ((**s.state()).undo_depth(), 1u);
        // The JSON face of CIRCLE leaves CIRCLERAD alone; the variants write it.
        if (std::string_view(c.id) == "circle") {
            EXPECT_FALSE(has_circlerad(s));
        } else {
            EXPECT_EQ(circlerad(s), c.radius);
        }
    }
}

// Bad members, missing members and values without a circle each have their own text, and variants
// report under the name `circle` too.
TEST(CircleJson, Refusals) {
    // The texts with `radius` or `diameter` in quotes are about a member as given; the unquoted
    // "radius must be positive" is about the circle that would result. So 1e-13, though above
    // zero, and two equal points both end in the second.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"circle", R"({"center":[0,0],"radius":-2})", "`radius` must be positive"},
        {"circle", R"({"center":[0,0],"radius":1e-13})", "radius must be positive"},
        {"circle", R"({"center":[0,0],"diameter":"4"})", "`diameter` must be positive"},
        {"circle", R"({"center":[0,0]})", "`radius` or `diameter` is required"},
        {"circle", R"({"p1":[0,0],"p2":[1,1],"p3":[2,2]})", "points are collinear"},
        {"circle", R"({"p1":[1,1],"p2":[1,1]})", "radius must be positive"},
        // A point of the wrong form is refused, not passed over for another form.
        {"circle", R"({"center":"bad","radius":1})", "`center` ([x, y]) is required"},
        {"circle", R"({"center":"bad","p1":[0,0],"p2":[2,0]})", "`center` ([x, y]) is required"},
        {"circle", R"({"p1":[0,0],"p2":[4,0],"p3":"x"})", "`p3` ([x, y]) is required"},
        {"circle", R"({})", "give {center, radius} or {p1, p2[, p3]}"},
        {"circle.cd", R"({"center":[1,1],"radius":2})", "give {center, diameter}, {p1, p2} or {p1, p2, p3}"},
        {"circle.cd", R"({"center":[1,1],"diameter":0})", "radius must be positive"},
        {"circle.2p", R"([])", "give {center, diameter}, {p1, p2} or {p1, p2, p3}"},
        {"circle.3p", R"({"p1":[0,0],"p2":[1,1],"p3":[2,2]})", "points are collinear"},
    };
    for (const auto& [id, params, text] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        auto r = s.execute(id, Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `circle`: ") + text);
        EXPECT_EQ((*s.doc())->model.len(), 0u);
        EXPECT_EQ((**s.state()).undo_depth(), 0u);
        // The variants write CIRCLERAD when they succeed, so a refusal has to show that the
        // variable was not created before the values were checked.
        EXPECT_FALSE(has_circlerad(s));
    }
}

// One session runs through three circles, because the remembered radius has to pass from one
// command to the next.
TEST(CircleTyped, RadiusRememberedAndDefault) {
    Session s = session();
    type(s, {"circle"});
    EXPECT_EQ(s.prompt_text(), "Specify center point for circle or [3P/2P/Ttr (tan tan radius)]");
    type(s, {"0,0"});
    // No CIRCLERAD yet: no default, and Enter does nothing.
    EXPECT_EQ(s.prompt_text(), "Specify radius of circle or [Diameter]");
    // An empty answer keeps the command running, as there is no value it could stand for.
    type(s, {""});
    EXPECT_TRUE(s.running_machine());
    type(s, {"-3"});
    EXPECT_EQ(s.output().back(), "Value must be positive and nonzero.");
    type(s, {"0"});
    EXPECT_EQ(s.output().back(), "Value must be positive and nonzero.");
    type(s, {"junk"});
    EXPECT_EQ(s.output().back(), "Requires numeric distance or second point.");
    // A point at the radius prompt means its distance from the center. This one is the center
    // itself, so the distance is 0, and the message differs from that for a typed 0.
    type(s, {"0,0"});
    EXPECT_EQ(s.output().back(), "Invalid arc or circle for these values.");
    type(s, {"5"});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(circlerad(s), 5);

    type(s, {"circle", "10,0"});
    // The default comes from the circle just drawn and is shown with four decimals.
    EXPECT_EQ(s.prompt_text(), "Specify radius of circle or [Diameter] <5.0000>");
    type(s, {""});
    EXPECT_FALSE(s.running_machine());
    // After Diameter a typed value is halved.
    type(s, {"circle", "20,0", "d"});
    EXPECT_EQ(s.prompt_text(), "Specify diameter of circle");
    // Read as a diameter, 5 gives a radius of 2.5, and that is what CIRCLERAD keeps.
    type(s, {"5"});
    const auto circles = in_model<Type::Circle>(s);
    ASSERT_EQ(circles.size(), 3u);
    expect_circle(circles[0], {0, 0}, 5);
    expect_circle(circles[1], {10, 0}, 5);
    expect_circle(circles[2], {20, 0}, 2.5);
    EXPECT_EQ(circlerad(s), 2.5);
    // One undo step per circle, the header with it.
    EXPECT_EQ((**s.state()).undo_depth(), 3u);
    type(s, {"u"});
    EXPECT_EQ(in_model<Type::Circle>(s).size(), 2u);
    // Undo takes the circle and the variable back together: 2.5 returns to 5. If the header were
    // left out, the next default would come from a circle that is gone.
    EXPECT_EQ(circlerad(s), 5);
}

// The points refused on the way do not end the command, so the same construction goes on with the
// next value.
TEST(CircleTyped, PointModes) {
    Session s = session();
    type(s, {"circle", "3p"});
    EXPECT_EQ(s.prompt_text(), "Specify first point on circle");
    type(s, {"0,0", "1,1"});
    EXPECT_EQ(s.prompt_text(), "Specify third point on circle");
    // 0,0, 1,1 and 2,2 lie on one line, so no circle passes through them; the first two points
    // stay chosen and 2,0 then completes the circle round 1,0.
    type(s, {"2,2"});
    EXPECT_EQ(s.output().back(), "Invalid arc or circle for these values.");
    EXPECT_EQ(s.prompt_text(), "Specify third point on circle");
    type(s, {"junk"});
    EXPECT_EQ(s.output().back(), "Invalid point.");
    type(s, {"2,0"});
    EXPECT_FALSE(s.running_machine());

    type(s, {"circle", "2p"});
    EXPECT_EQ(s.prompt_text(), "Specify first end point of circle's diameter");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify second end point of circle's diameter");
    // The ends 0,0 and 0,4 give the midpoint 0,2 and half their distance, 2, as radius.
    type(s, {"0,4"});
    const auto circles = in_model<Type::Circle>(s);
    ASSERT_EQ(circles.size(), 2u);
    expect_circle(circles[0], {1, 0}, 1);
    expect_circle(circles[1], {0, 2}, 2);
    EXPECT_EQ(circlerad(s), 2);

    // Text at the first prompt, and Enter there.
    type(s, {"circle", "junk"});
    EXPECT_EQ(s.output().back(), "Point or option keyword required.");
    // After the refused text the command is still at its first prompt, where Enter ends it without
    // drawing.
    type(s, {""});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(in_model<Type::Circle>(s).size(), 2u);
}

TEST(CircleTangent, JsonFaces) {
    Session s = session();
    // The two lines cross at 0,0, so four circles of radius 1 touch both, one in each quadrant.
    // The points p1 and p2 choose among them.
    const auto h = with_lines(s, {{{-5, 0}, {5, 0}}, {{0, -5}, {0, 5}}});
    Json ttr{{"h1", h[0].hex()}, {"p1", {1, 0}}, {"h2", h[1].hex()}, {"p2", {0, 1}}, {"radius", 1}};
    auto r = s.execute("circle.ttr", ttr);
    ASSERT_TRUE(r) << r.error().text();
    // The opposite corner.
    ttr["p1"] = {-1, 0};
    ttr["p2"] = {0, -1};
    ASSERT_TRUE(s.execute("circle.ttr", ttr));
    auto circles = in_model<Type::Circle>(s);
    ASSERT_EQ(circles.size(), 2u);
    expect_circle(circles[0], {1, 1}, 1);
    expect_circle(circles[1], {-1, -1}, 1);
    EXPECT_EQ(circlerad(s), 1);

    // A radius of zero or less is a valid number for which no circle exists, while a missing one
    // is an invalid parameter. "ZZ" is not a hex handle, so `h1` is treated as not given.
    const std::pair<Json, const char*> refusals[] = {
        {Json{{"h1", h[0].hex()}, {"p1", {1, 0}}, {"h2", h[1].hex()}, {"p2", {0, 1}}, {"radius", -2}},
         "Circle does not exist."},
        {Json{{"h1", h[0].hex()}, {"p1", {1, 0}}, {"h2", h[1].hex()}, {"p2", {0, 1}}, {"radius", 0}},
         "Circle does not exist."},
        {Json{{"h1", "ZZ"}, {"p1", {1, 0}}, {"h2", h[1].hex()}, {"p2", {0, 1}}, {"radius", 1}},
         "invalid parameters for `circle.ttr`: `h1` is required"},
        {Json{{"h1", h[0].hex()}, {"p1", {1, 0}}, {"h2", h[1].hex()}, {"radius", 1}},
         "invalid parameters for `circle.ttr`: `p2` ([x, y]) is required"},
        {Json{{"h1", h[0].hex()}, {"p1", {1, 0}}, {"h2", h[1].hex()}, {"p2", {0, 1}}},
         "invalid parameters for `circle.ttr`: `radius` (number) is required"},
    };
    for (const auto& [params, text] : refusals) {
        SCOPED_TRACE(params.dump());
        auto bad = s.execute("circle.ttr", params);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().text(), text);
    }
    // Still the two circles made above: none of the refused calls drew anything.
    EXPECT_EQ(in_model<Type::Circle>(s).size(), 2u);

    // Two parallel lines: no circle for any radius.
    Session p = session();
    const auto par = with_lines(p, {{{0, 0}, {10, 0}}, {{0, 2}, {10, 2}}});
    // The lines are 2 apart. At 0.5 and 2 no circle touches both, and at 1 every centre on y = 1
    // would do, so no single circle is defined and that is refused as well.
    for (double radius : {0.5, 1.0, 2.0}) {
        auto none = p.execute("circle.ttr", Json{{"h1", par[0].hex()}, {"p1", {1, 0}}, {"h2", par[1].hex()},
                                                {"p2", {1, 2}}, {"radius", radius}});
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().text(), "Circle does not exist.");
    }
    EXPECT_EQ(in_model<Type::Circle>(p).size(), 0u);
}

TEST(CircleTangent, InscribedCircleKeepsCirclerad) {
    Session s = session();
    // The sides are 4, 5 and 3 with the right angle at 0,0, so the inscribed radius is (3 + 4 - 5)
    // / 2 = 1 and the centre is 1,1.
    const auto h = with_lines(s, {{{0, 0}, {4, 0}}, {{4, 0}, {0, 3}}, {{0, 3}, {0, 0}}});
    (*s.doc_mut())->header.set_f64("CIRCLERAD", 7);
    auto r = s.execute("circle.ttt", Json{{"h1", h[0].hex()}, {"p1", {2, 0}}, {"h2", h[1].hex()},
                                          {"p2", {2, 1.5}}, {"h3", h[2].hex()}, {"p3", {0, 1.5}}});
    ASSERT_TRUE(r) << r.error().text();
    const auto circles = in_model<Type::Circle>(s);
    ASSERT_EQ(circles.size(), 1u);
    expect_circle(circles[0], {1, 1}, 1);
    EXPECT_EQ(circlerad(s), 7);

    // An unknown handle is refused as such.
    auto missing = s.execute("circle.ttt", Json{{"h1", "FFFF"}, {"p1", {2, 0}}, {"h2", h[1].hex()},
                                                {"p2", {2, 1.5}}, {"h3", h[2].hex()}, {"p3", {0, 1.5}}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "no such object");
    auto no_h3 = s.execute("circle.ttt", Json{{"h1", h[0].hex()}, {"p1", {2, 0}}, {"h2", h[1].hex()},
                                              {"p2", {2, 1.5}}, {"p3", {0, 1.5}}});
    ASSERT_FALSE(no_h3);
    EXPECT_EQ(no_h3.error().text(), "invalid parameters for `circle.ttt`: `h3` is required");
}

// A tangent circle lies in the space of the objects it touches, whatever space is current; undo
// takes it away in one step.
TEST(CircleTangent, LiesInTheSpaceOfItsObjects) {
    Session s = session();
    DocState& doc = **s.state();
    // Objects are added to the current layout, so it is set only while the three sides are made.
    doc.layout = "Layout1";
    const Handle h[] = {add_current(s, ent::Line{{0, 0, 0}, {4, 0, 0}}),
                        add_current(s, ent::Line{{4, 0, 0}, {0, 3, 0}}),
                        add_current(s, ent::Line{{0, 3, 0}, {0, 0, 0}})};
    // Back in model space, where a circle would land if the current space decided.
    doc.layout.reset();
    const std::pair<const char*, Json> calls[] = {
        {"circle.ttr", Json{{"h1", h[0].hex()}, {"p1", {1, 0}}, {"h2", h[2].hex()}, {"p2", {0, 1}}, {"radius", 0.5}}},
        {"circle.ttt", Json{{"h1", h[0].hex()}, {"p1", {2, 0}}, {"h2", h[1].hex()}, {"p2", {2, 1.5}},
                            {"h3", h[2].hex()}, {"p3", {0, 1.5}}}},
    };
    for (const auto& [id, params] : calls) {
        SCOPED_TRACE(id);
        auto r = s.execute(id, params);
        ASSERT_TRUE(r) << r.error().text();
        const Handle made = *Handle::parse_hex(r->at("handle").get<std::string>());
        EXPECT_EQ((*s.doc())->space_of(made), brivok_doc::Space::paper("Layout1"));
        EXPECT_TRUE(model(s).empty());
        // Undoing inside the loop gives the second call the same drawing as the first, and the
        // lookup shows that the circle is gone by handle.
        ASSERT_TRUE(s.execute("undo", Json::object()));
        EXPECT_EQ((*s.doc())->entity(made), nullptr);
    }
}

TEST(CircleTangent, Machines) {
    Session s = session();
    with_lines(s, {{{-5, 0}, {5, 0}}, {{0, -5}, {0, 5}}});
    // A point object gives the picks something that can be hit but has no tangent, which is a
    // different refusal from hitting nothing.
    ASSERT_TRUE(s.execute("point", Json{{"at", {20, 20}}}));
    type(s, {"circle", "t"});
    EXPECT_EQ(s.prompt_text(), "Specify point on object for first tangent of circle");
    // The refusals of the first pick come in three kinds: empty space, an object of the wrong type
    // and text that is no point. The prompt still asks for the first tangent afterwards, so 1,0 is
    // taken as that pick.
    type(s, {"30,30"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    type(s, {"20,20"});
    EXPECT_EQ(s.output().back(), "Select a line, circle, arc or polyline segment.");
    type(s, {"junk"});
    EXPECT_EQ(s.output().back(), "Select an object.");
    type(s, {"1,0"});
    EXPECT_EQ(s.prompt_text(), "Specify point on object for second tangent of circle");
    type(s, {"0,1"});
    // No CIRCLERAD: no default, and Enter is refused.
    EXPECT_EQ(s.prompt_text(), "Specify radius of circle");
    type(s, {""});
    EXPECT_EQ(s.output().back(), "Value must be positive and nonzero.");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Requires numeric distance or second point.");
    type(s, {"2"});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(circlerad(s), 2);

    // The row's machine; Enter at the radius uses CIRCLERAD.
    type(s, {"circle.ttr", "-1,0", "0,-1"});
    EXPECT_EQ(s.prompt_text(), "Specify radius of circle <2.0000>");
    type(s, {""});
    auto circles = in_model<Type::Circle>(s);
    ASSERT_EQ(circles.size(), 2u);
    expect_circle(circles[0], {2, 2}, 2);
    expect_circle(circles[1], {-2, -2}, 2);

    // Three tangents on three parallel lines: the picks start again.
    Session p = session();
    // A circle touching y = 0 and y = 2 has its centre on y = 1, which is 3 away from the line y =
    // 4, so nothing can touch all three.
    with_lines(p, {{{0, 0}, {10, 0}}, {{0, 2}, {10, 2}}, {{0, 4}, {10, 4}}});
    type(p, {"circle.ttt"});
    EXPECT_EQ(p.prompt_text(), "Specify first point on circle: _tan to");
    type(p, {"1,0", "1,2"});
    EXPECT_EQ(p.prompt_text(), "Specify third point on circle: _tan to");
    type(p, {"1,4"});
    EXPECT_EQ(p.output().back(), "Circle does not exist.");
    // The failure shows only after the third pick, and the machine then drops the picks and asks
    // for the first one again instead of ending.
    EXPECT_EQ(p.prompt_text(), "Specify first point on circle: _tan to");
    EXPECT_EQ(in_model<Type::Circle>(p).size(), 0u);
}

TEST(CircleTyped, CircleradAsAVariable) {
    // A new drawing has no CIRCLERAD, yet the variable reads 0 and can be set.
    Session s = session();
    EXPECT_FALSE(has_circlerad(s));
    // The name is found in lower case too, and reading it does not need the header to hold a
    // value.
    EXPECT_EQ(sysvars::get(s, "circlerad").value(), Json(0.0));
    // A number given as text is converted: the string "3" reads back as 3.0.
    ASSERT_TRUE(sysvars::set(s, "CIRCLERAD", Json("3")));
    EXPECT_EQ(sysvars::get(s, "CIRCLERAD").value(), Json(3.0));
    // A negative number, text that is no number and an array share one message.
    for (const Json& bad : {Json(-1), Json("x"), Json::array()}) {
        auto r = sysvars::set(s, "CIRCLERAD", bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "invalid parameters for `setvar`: invalid value for CIRCLERAD (expected a distance of 0 or more)");
    }
    type(s, {"circle", "0,0"});
    // The default shows the 3 that was set, so the refused values did not replace it and the
    // command reads the same variable.
    EXPECT_EQ(s.prompt_text(), "Specify radius of circle or [Diameter] <3.0000>");
}
