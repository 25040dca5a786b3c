// DIST, ID and AREA: both faces.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "doc/entity/region.hpp"
#include "engine/tests/kit.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

using cmd::inquiry::model_points;

std::vector<std::string> typed(Session& s, std::string_view script) {
    s.take_output();
    auto r = s.script(script);
    EXPECT_TRUE(r) << r.error().text();
    return s.take_output();
}

using draw::add_current;

ent::LwPolyline rect(double x0, double y0, double x1, double y1) {
    ent::LwPolyline pl;
    for (Vec2 p : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}}) pl.vertices.push_back({p});
    pl.closed = true;
    return pl;
}

TEST(Dist, JsonReport) {
    Session s = view_session();
    s.set_last_point({7, 7});
    auto r = run(s, "dist", R"({"p1":[0,0],"p2":[3,4]})");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["distance"], 5.0);
    EXPECT_EQ((*r)["angle"], 53.13010235415598);
    EXPECT_EQ((*r)["dx"], 3.0);
    EXPECT_EQ((*r)["dy"], 4.0);
    EXPECT_EQ((*r)["message"],
              "Distance = 5.0000,  Angle in XY Plane = 53,  Angle from XY Plane = 0\n"
              "Delta X = 3.0000,  Delta Y = 4.0000,   Delta Z = 0.0000");
    EXPECT_EQ(s.last_point(), (Vec2{7, 7}));
    EXPECT_EQ((*run(s, "dist", R"({"p1":[0,0],"p2":[-1,-1]})"))["angle"], 225.0);
    EXPECT_EQ((*run(s, "dist", R"({"p1":[1,1],"p2":[1,1]})"))["angle"], 0.0);
    // Equal points measure the angle 0, also when their zeros carry opposite signs.
    auto same = run(s, "dist", R"({"p1":[0,0],"p2":[-0.0,-0.0]})");
    ASSERT_TRUE(same);
    EXPECT_EQ((*same)["angle"], 0.0);
    EXPECT_NE(std::string((*same)["message"]).find("Angle in XY Plane = 0,"), std::string::npos);
    EXPECT_FALSE(std::signbit(double((*run(s, "dist", R"({"p1":[0,0],"p2":[5,-0.0]})"))["angle"])));
    EXPECT_EQ(fails(s, "dist", R"({"p1":[0,0]})"), "invalid parameters for `dist`: `p2` ([x, y]) is required");

    // The angle follows AUNITS and AUPREC.
    (*s.doc_mut())->header.set_i64("AUNITS", 3);
    (*s.doc_mut())->header.set_i64("AUPREC", 2);
    const std::string msg = (*run(s, "dist", R"({"p1":[0,0],"p2":[0,1]})"))["message"];
    EXPECT_NE(msg.find("Angle in XY Plane = 1.57r,"), std::string::npos) << msg;
}

// The direction reads as the drawing reads a typed angle: from ANGBASE in the ANGDIR sense, so a
// line typed @10<30 in a drawing whose angles run clockwise from north measures 30, not 60; a
// bearing names itself. The JSON angle stays counter-clockwise from +X.
TEST(Dist, DirectionInTheDrawingsAngleBase) {
    struct Case {
        double angbase_deg;
        int angdir;
        int aunits;
        const char* shown;
    };
    const Case cases[] = {
        {90, 1, 0, "30"}, {90, 0, 0, "330"}, {0, 1, 0, "300"}, {45, 0, 0, "15"}, {90, 1, 4, "N 30d E"},
    };
    for (const Case& c : cases) {
        Session s = view_session();
        (*s.doc_mut())->header.set_f64("ANGBASE", c.angbase_deg * std::numbers::pi / 180.0);
        (*s.doc_mut())->header.set_i64("ANGDIR", c.angdir);
        (*s.doc_mut())->header.set_i64("AUNITS", c.aunits);
        const std::string expected = fmt::format("Angle in XY Plane = {},", c.shown);
        auto r = run(s, "dist", R"({"p1":[0,0],"p2":[5,8.660254037844386]})");
        ASSERT_TRUE(r);
        EXPECT_NEAR(double((*r)["angle"]), 60.0, 1e-9);
        EXPECT_NE(std::string((*r)["message"]).find(expected), std::string::npos) << (*r)["message"];
        const auto shown = typed(s, "dist\n0,0\n5,8.660254037844386\n");
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown[0].find(expected), std::string::npos) << shown[0];
        // Points that coincide point nowhere: the angle 0, not the angle base turned round.
        if (c.aunits == 0) {
            const std::string same = (*run(s, "dist", R"({"p1":[1,1],"p2":[1,1]})"))["message"];
            EXPECT_NE(same.find("Angle in XY Plane = 0,"), std::string::npos) << same;
        }
    }
}

TEST(Id, JsonAndTyped) {
    Session s = view_session();
    auto r = run(s, "id", R"({"at":[2.5,-1]})");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["message"], "X = 2.5000     Y = -1.0000     Z = 0.0000");
    EXPECT_EQ(s.last_point(), (Vec2{2.5, -1}));
    EXPECT_EQ(fails(s, "id"), "invalid parameters for `id`: `at` ([x, y]) is required");
    EXPECT_EQ(typed(s, "id\n1,2\n"), (std::vector<std::string>{"X = 1.0000     Y = 2.0000     Z = 0.0000"}));
    EXPECT_EQ(s.last_point(), (Vec2{1, 2}));
    EXPECT_EQ(typed(s, "id\n\n"), std::vector<std::string>{});
    EXPECT_EQ(s.prompt_text(), "Command:");
}

TEST(Dist, TypedChain) {
    Session s = view_session();
    EXPECT_EQ(typed(s, "dist\n0,0\n3,4\n"),
              (std::vector<std::string>{"Distance = 5.0000,  Angle in XY Plane = 53,  Angle from XY Plane = 0",
                                        "Delta X = 3.0000,  Delta Y = 4.0000,   Delta Z = 0.0000"}));
    EXPECT_EQ(typed(s, "dist\n0,0\n\n"), std::vector<std::string>{});
    EXPECT_EQ(typed(s, "dist\n0,0\nm\n\n"), std::vector<std::string>{"Distance = 0.0000"});

    // Undo never removes the first point; Length runs along +X from one point, then along the
    // last segment (backwards for a negative length).
    typed(s, "dist\n0,0\nm\nu\nl\n2\n");
    EXPECT_EQ(s.prompt_text(), "Specify next point [Arc/Length/Undo/Total] <Total>");
    EXPECT_EQ(typed(s, "3,0\nu\nl\n-1\n1,5\nt\n"),
              (std::vector<std::string>{"Distance = 3.0000", "Distance = 3.0000", "Distance = 8.0000", "Distance = 8.0000"}));
    EXPECT_EQ(typed(s, "dist\n0,0\nm\n1,0\na\n\n"), (std::vector<std::string>{"Distance = 1.0000", "Arc: not available yet", "Distance = 1.0000"}));

    // A length that is no distance keeps the machine waiting for one.
    typed(s, "dist\n0,0\nm\nl\n");
    s.take_output();
    ASSERT_TRUE(s.cmdline("abc"));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Requires a distance."});
    EXPECT_EQ(s.prompt_text(), "Specify length of line");
    // A length that takes the chain beyond the range of a drawing is refused as such a point is;
    // a chain of them summed to infinity, shown as a total of 0.
    for (const char* far : {"2e12", "1e308"}) {
        ASSERT_TRUE(s.cmdline(far));
        EXPECT_EQ(s.take_output(), std::vector<std::string>{"The point must be at most 1e12 in x and y."});
        EXPECT_EQ(s.prompt_text(), "Specify length of line");
    }
    ASSERT_TRUE(s.cmdline("5"));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Distance = 5.0000"});
    s.cancel();
    typed(s, "area\n0,0\nl\n");
    ASSERT_TRUE(s.cmdline("-1e13"));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"The point must be at most 1e12 in x and y."});
    EXPECT_EQ(s.prompt_text(), "Specify length of line");
    s.cancel();
}

// Relative input goes on from where a chain ends, also after Undo or a typed length.
TEST(Dist, ChainsGoOnFromTheirEnd) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {"dist length", "dist\n0,0\nm\n@10,0\nl\n5\n@0,5\nt\n",
         {"Distance = 10.0000", "Distance = 15.0000", "Distance = 20.0000", "Distance = 20.0000"}},
        {"dist undo", "dist\n0,0\nm\n@10,0\n@0,10\nu\n@0,5\nt\n",
         {"Distance = 10.0000", "Distance = 20.0000", "Distance = 15.0000", "Distance = 15.0000"}},
        {"area length", "area\n0,0\n@10,0\nl\n5\n@0,5\n\n", {"Area = 37.5000, Perimeter = 35.8114"}},
        {"area undo", "area\n0,0\n@10,0\n@0,10\nu\n@0,5\n\n", {"Area = 25.0000, Perimeter = 26.1803"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = view_session();
        EXPECT_EQ(typed(s, c.script), c.out);
        EXPECT_EQ(s.prompt_text(), "Command:");
    }
}

TEST(Dist, ModelPointsNeedOneViewport) {
    using snap::ViewportPoint;
    const Handle a{10}, b{11};
    const auto m = model_points({ViewportPoint{{1, 1}, a, 2}, ViewportPoint{{3, 1}, a, 2}});
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (std::vector<Vec2>{{1, 1}, {3, 1}}));
    EXPECT_FALSE(model_points({}));
    EXPECT_FALSE(model_points({ViewportPoint{{1, 1}, a, 2}, std::nullopt}));
    EXPECT_FALSE(model_points({ViewportPoint{{1, 1}, a, 2}, ViewportPoint{{1, 1}, b, 2}}));
}

TEST(Area, Points) {
    struct Case {
        const char* params;
        double area;
        double perimeter;
        const char* message;
    };
    const Case cases[] = {
        {R"({"points":[[0,0],[4,0],[4,3],[0,3]]})", 12, 14, "Area = 12.0000, Perimeter = 14.0000"},
        {R"({"points":[[0,3],[4,3],[4,0],[0,0]]})", 12, 14, "Area = 12.0000, Perimeter = 14.0000"},
        {R"({"points":[[0,0],[2,2],[2,0],[0,2]]})", 0, 4 + 4 * std::sqrt(2.0), "Area = 0.0000, Perimeter = 9.6569"},
        {R"({"points":[[0,0],[3,4]]})", 0, 10, "Area = 0.0000, Perimeter = 10.0000"},
        {R"({"points":[]})", 0, 0, "Area = 0.0000, Perimeter = 0.0000"},
    };
    Session s = view_session();
    for (const Case& c : cases) {
        auto r = run(s, "area", c.params);
        ASSERT_TRUE(r) << c.params;
        EXPECT_DOUBLE_EQ((*r)["area"].get<double>(), c.area) << c.params;
        EXPECT_DOUBLE_EQ((*r)["perimeter"].get<double>(), c.perimeter) << c.params;
        EXPECT_EQ((*r)["message"], c.message) << c.params;
    }
    // One element that is no point: the list is refused, not passed over for the selection.
    EXPECT_EQ(fails(s, "area", R"({"points":[[0,0],7]})"),
              "invalid parameters for `area`: `points` ([[x, y], \u2026]) is required");
    EXPECT_EQ(fails(s, "area", "{}"), "invalid parameters for `area`: `points` or `handle` is required");
}

TEST(Area, Objects) {
    Session s = view_session();
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 1});
    const Handle ellipse = add_current(s, ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5});
    const Handle arc = add_current(s, ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 1});
    const Handle flat = add_current(s, ent::Ellipse{{0, 0, 0}, {10, 0, 0}, 0.1});
    ent::LwPolyline open = rect(0, 0, 4, 3);
    open.vertices.pop_back();
    open.closed = false;
    const Handle tri = add_current(s, open);
    const Handle line = add_line(s, 0, 0, 1, 1);
    ent::Hatch hatch;
    // The hole's flag says outer: the geometry decides.
    hatch.loops.push_back({rect(4, 4, 6, 6).vertices, true, {}});
    hatch.loops.push_back({rect(0, 0, 10, 10).vertices, true, {}});
    const Handle h = add_current(s, hatch);
    const Handle region = add_current(s, ent::region::Region::from_loop(rect(0, 0, 4, 2).vertices));

    auto measure = [&](Handle handle) {
        auto r = run(s, "area", fmt::format(R"({{"handle":"{}"}})", handle.hex()));
        EXPECT_TRUE(r) << r.error().text();
        return r ? std::string((*r)["message"]) : std::string();
    };
    EXPECT_EQ(measure(circle), "Area = 3.1416, Perimeter = 6.2832");
    EXPECT_EQ(measure(ellipse), "Area = 6.2832, Perimeter = 9.6884");
    EXPECT_EQ(measure(flat), "Area = 31.4159, Perimeter = 40.6397");  // the whole elliptic integral
    EXPECT_EQ(measure(tri), "Area = 6.0000, Perimeter = 12.0000");
    EXPECT_EQ(measure(h), "Area = 96.0000, Perimeter = 48.0000");
    EXPECT_EQ(measure(region), "Area = 8.0000, Perimeter = 12.0000");
    for (Handle bad : {arc, line}) {
        EXPECT_EQ(fails(s, "area", fmt::format(R"({{"handle":"{}"}})", bad.hex())),
                  "invalid parameters for `area`: object has no area");
    }
    EXPECT_EQ(fails(s, "area", R"({"handle":"FFFF"})"), "invalid parameters for `area`: no such object");
    // Only the first of several is measured.
    EXPECT_EQ((*run(s, "area", fmt::format(R"({{"handles":["{}","{}"]}})", circle.hex(), line.hex())))["area"], std::numbers::pi);

    // In feet and inches an area is square inches and square feet, the perimeter a length; 144
    // square inches once read as the length 12'-0".
    for (int lunits : {3, 4}) {
        (*s.doc_mut())->header.set_i64("LUNITS", lunits);
        auto r = run(s, "area", R"({"points":[[4,4],[237.75,4],[237.75,332],[4,332]]})");
        EXPECT_EQ((*r)["area"], 76670.0);
        EXPECT_EQ((*r)["message"], lunits == 4 ? "Area = 76670.00 sq in (532.4306 sq ft), Perimeter = 93'-7 1/2\""
                                               : "Area = 76670.00 sq in (532.4306 sq ft), Perimeter = 93'-7.5000\"");
    }
    (*s.doc_mut())->header.set_i64("LUNITS", 5);
    EXPECT_EQ((*run(s, "area", R"({"points":[[0,0],[2,0],[2,1.25],[0,1.25]]})"))["message"], "Area = 2 1/2, Perimeter = 6 1/2");
}

// Loops that meet: a loop's first point on another loop's outline says nothing of where it lies.
TEST(Area, HatchLoopsThatMeet) {
    Session s = view_session();
    ent::LwPolyline disk;
    disk.vertices = {{{3, 5}, 1.0}, {{7, 5}, 1.0}};
    const struct {
        const char* name;
        std::vector<ent::LwPolyline> loops;
        double area;
    } cases[] = {
        {"hole in the frame's corner", {rect(0, 0, 10, 10), rect(0, 0, 2, 2)}, 96},
        {"hole along the frame's edge", {rect(0, 0, 10, 10), rect(4, 0, 6, 2)}, 96},
        {"areas side by side", {rect(0, 0, 10, 10), rect(10, 0, 20, 10)}, 200},
        {"far from the origin", {rect(1e7, 1e7, 1e7 + 10, 1e7 + 10), rect(1e7, 1e7, 1e7 + 2, 1e7 + 2)}, 96},
        // A ring and the disk inside it, picked as one hatch: the circle comes twice.
        {"disk inside its ring", {rect(0, 0, 10, 10), disk, disk}, 100},
        {"the same square three times", {rect(0, 0, 10, 10), rect(4, 4, 6, 6), rect(4, 4, 6, 6), rect(4, 4, 6, 6)}, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ent::Hatch hatch;
        for (const auto& l : c.loops) hatch.loops.push_back({l.vertices, true, {}});
        const Handle h = add_current(s, hatch);
        auto r = run(s, "area", fmt::format(R"({{"handle":"{}"}})", h.hex()));
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_DOUBLE_EQ((*r)["area"], c.area);
    }
}

// A hatch measures the area it fills: the outer style leaves out what lies in its islands' islands,
// ignore every island, as they are drawn.
TEST(Area, HatchIslandStyles) {
    Session s = view_session();
    ent::LwPolyline disk;
    disk.vertices = {{{6, 10}, 1.0}, {{14, 10}, 1.0}};
    const struct {
        std::uint8_t style;
        double area;
        double perimeter;
    } cases[] = {
        {0, 400 - 256 + 16 * std::numbers::pi, 144 + 8 * std::numbers::pi},
        {1, 144, 144},
        {2, 400, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        ent::Hatch hatch;
        hatch.style = c.style;
        for (const auto& l : {rect(0, 0, 20, 20), rect(2, 2, 18, 18), disk}) hatch.loops.push_back({l.vertices, true, {}});
        const Handle h = add_current(s, hatch);
        auto r = run(s, "area", fmt::format(R"({{"handle":"{}"}})", h.hex()));
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_NEAR((*r)["area"], c.area, 1e-9);
        EXPECT_NEAR((*r)["perimeter"], c.perimeter, 1e-9);
    }
}

TEST(Area, TypedModes) {
    Session s = view_session();
    EXPECT_EQ(typed(s, "area\n0,0\n4,0\n4,3\n\n"), std::vector<std::string>{"Area = 6.0000, Perimeter = 12.0000"});
    EXPECT_EQ(typed(s, "area\n0,0\n4,0\nt\n"), std::vector<std::string>{});
    EXPECT_EQ(s.prompt_text(), "Command:");
    EXPECT_EQ(typed(s, "area\na\n0,0\n4,0\n4,3\n0,3\n\ns\n0,0\n1,0\n1,2\n0,2\n\n\n"),
              (std::vector<std::string>{"Area = 12.0000, Perimeter = 14.0000", "Total area = 12.0000",
                                        "Area = 2.0000, Perimeter = 6.0000", "Total area = 10.0000"}));
    EXPECT_EQ(s.prompt_text(), "Command:");
    (*s.doc_mut())->header.set_i64("LUNITS", 4);
    EXPECT_EQ(typed(s, "area\na\n0,0\n12',0\n12',10'\n0,10'\n\n\n"),
              (std::vector<std::string>{"Area = 17280.00 sq in (120.0000 sq ft), Perimeter = 44'-0\"",
                                        "Total area = 17280.00 sq in (120.0000 sq ft)"}));
    (*s.doc_mut())->header.set_i64("LUNITS", 2);

    typed(s, "area\n");
    EXPECT_EQ(s.prompt_text(), "Specify first corner point [Object/Add area/Subtract area] <Object>");
    typed(s, "a\n1,1\n");
    EXPECT_EQ(s.prompt_text(), "(ADD mode) Specify next point [Arc/Length/Undo]");
    typed(s, "u\n\n");
    EXPECT_EQ(s.prompt_text(), "Command:");

    // Object selection: a line has no area, the circle ends the single mode.
    const Handle line = add_line(s, 0, 0, 1, 1);
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 1});
    typed(s, "area\n\n");
    EXPECT_EQ(s.prompt_text(), "Select objects");
    s.take_output();
    ASSERT_TRUE(s.feed(Input::handles({line, circle})));
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"The selected object has no area.", "Area = 3.1416, Perimeter = 6.2832"}));
    EXPECT_EQ(s.prompt_text(), "Command:");
}

}  // namespace
}  // namespace brivok_engine::test
