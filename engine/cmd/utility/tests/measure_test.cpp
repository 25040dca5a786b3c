// RADIUS, ANGLE and the measure-geometry entry, and the utility rows in the command table.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/cmd/utility/tests/utility_support.hpp"
#include "engine/tests/kit.hpp"

namespace brivok_engine::test {
namespace {

using draw::add_current;

// Runs the measuring commands on small drawings and compares their whole result, single fields or
// the failure text. Objects reach a command by handle, or through the selection when no parameters
// are given, and `measuregeom` hands its parameters on to the command its mode names. Each test
// builds its own session. The last test checks the rows and aliases through which the utility
// commands are found.
std::string handle_param(std::string_view key, Handle h) { return fmt::format(R"({{"{}":"{}"}})", key, h.hex()); }

TEST(RadiusMeasure, ArcsAndCircles) {
    Session s = utility_session();
    const Handle circle = add_current(s, ent::Circle{{1, 1, 0}, 5});
    const Handle arc = add_current(s, ent::Arc{{0, 0, 0}, 2.5, 0, 1});
    const Handle line = add_line(s, 0, 0, 1, 1);
    // Kept so that the end of the test can show that neither the successful nor the failed
    // measurements changed the drawing.
    const auto before = (*s.state())->current;
    EXPECT_EQ(*run(s, "radius.measure", handle_param("handle", circle)),
              (Json{{"diameter", 10.0}, {"message", "Radius = 5.0000\nDiameter = 10.0000"}, {"radius", 5.0}}));
    EXPECT_EQ((*run(s, "radius.measure", handle_param("handle", arc)))["diameter"], 5.0);
    // Only the first of several counts, also from the selection.
    EXPECT_EQ((*run(s, "radius.measure", fmt::format(R"({{"handles":["{}","{}"]}})", arc.hex(), circle.hex())))["radius"],
              2.5);
    // The line behind the circle does no harm, because the first selected object decides.
    s.set_selection({circle, line});
    EXPECT_EQ((*run(s, "radius.measure"))["radius"], 5.0);

    const std::string prefix = "invalid parameters for `radius.measure`: ";
    // The same two objects in the other order fail: the command does not search on for a circle.
    s.set_selection({line, circle});
    EXPECT_EQ(fails(s, "radius.measure"), prefix + "select an arc or circle");
    // A handle that names no object gives the same message as an object of the wrong kind.
    EXPECT_EQ(fails(s, "radius.measure", R"({"handle":"FFFF"})"), prefix + "select an arc or circle");
    // With neither a parameter nor a selection, the message asks for the handle instead.
    s.set_selection({});
    EXPECT_EQ(fails(s, "radius.measure"), prefix + "`handle` is required");
    EXPECT_EQ((*s.state())->current, before);
    EXPECT_EQ((*s.state())->undo_depth(), 0u);
}

TEST(AngleMeasure, ThreePoints) {
    Session s = utility_session();
    struct Case {
        std::string_view params;
        double angle;
        std::string_view message;
    };
    // The angle is the smaller one between the arms, whichever way they turn: an arm pointing down
    // gives 90, not 270. Just short of a straight line, 180 minus the arctangent of 0.01 (about
    // 0.5729) gives 179.4271. Points may be arrays, objects with x and y, or text such as "2,1".
    const Case cases[] = {
        {R"({"vertex":[0,0],"p1":[1,0],"p2":[0,1]})", 90.0, "Angle = 90.0000\xC2\xB0"},
        {R"({"vertex":[0,0],"p1":[1,0],"p2":[0,-1]})", 90.0, "Angle = 90.0000\xC2\xB0"},
        {R"({"vertex":[0,0],"p1":[1,0],"p2":[-1,-0.01]})", 179.42706130231653, "Angle = 179.4271\xC2\xB0"},
        {R"({"vertex":{"x":1,"y":1},"p1":"2,1","p2":[1,1]})", 0.0, "Angle = 0.0000\xC2\xB0"},
        // An arm of no length points nowhere, however the zeros of its point are signed.
        {R"({"vertex":[0,0],"p1":[1,0],"p2":[-0.0,0]})", 0.0, "Angle = 0.0000\xC2\xB0"},
        {R"({"vertex":[0,0],"p1":[-0.0,-0.0],"p2":[1,0]})", 0.0, "Angle = 0.0000\xC2\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(*run(s, "angle.measure", c.params), (Json{{"angle", c.angle}, {"message", c.message}}));
    }
}

// The radius and diameter are written as the drawing writes distances: a radius of 60 in an
// architectural drawing read "60.0000".
TEST(RadiusMeasure, InTheDrawingsUnits) {
    struct Case {
        int lunits, luprec;
        std::string_view message;
    };
    // LUNITS selects the style and LUPREC the precision: 2 is decimal, 3 engineering, 4
    // architectural and 5 fractional. The feet styles take the radius as inches, so 60 becomes
    // 5'-0" and its diameter of 120 becomes 10'-0".
    const Case cases[] = {
        {2, 4, "Radius = 60.0000\nDiameter = 120.0000"},
        {2, 2, "Radius = 60.00\nDiameter = 120.00"},
        {4, 4, "Radius = 5'-0\"\nDiameter = 10'-0\""},
        {3, 1, "Radius = 5'-0.0\"\nDiameter = 10'-0.0\""},
        {5, 2, "Radius = 60\nDiameter = 120"},
    };
    for (const Case& c : cases) {
        Session s = utility_session();
        auto d = s.doc_mut().value();
        d->header.set_i64("LUNITS", c.lunits);
        d->header.set_i64("LUPREC", c.luprec);
        const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 60});
        auto r = run(s, "measuregeom", fmt::format(R"({{"mode":"radius","handle":"{}"}})", circle.hex()));
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)["message"], c.message);
        // Only the message follows the units; the returned field stays the plain number for every
        // row.
        EXPECT_EQ((*r)["radius"], 60.0);
    }
}

TEST(AngleMeasure, TwoLines) {
    Session s = utility_session();
    // The first line lies on the x axis and the second crosses it at x = 5. The third runs along y
    // = 3, parallel to the first, for the failure below.
    const Handle a = add_line(s, 0, 0, 10, 0);
    const Handle b = add_line(s, 5, -5, 5, 1);
    const Handle c = add_line(s, 0, 3, 4, 3);
    const Handle circle = add_current(s, ent::Circle{{1, 1, 0}, 5});
    // The doubled braces are how fmt writes literal ones, so the result is a plain JSON object.
    const auto two = [](Handle h1, Handle h2) { return fmt::format(R"({{"h1":"{}","h2":"{}"}})", h1.hex(), h2.hex()); };
    // They meet at (5, 0); the arms run to (10, 0) (both ends equally far: the end) and (5, -5).
    EXPECT_EQ((*run(s, "angle.measure", two(a, b)))["angle"], 90.0);

    const std::string prefix = "invalid parameters for `angle.measure`: ";
    struct Case {
        std::string params;
        std::string_view want;
    };
    // An incomplete set of points and a handle given as a number instead of a string both count as
    // not given, so they get the general message. A handle without an object is reported as not a
    // line.
    const Case cases[] = {
        {"{}", "give {vertex,p1,p2} or {h1,h2}"},
        {R"({"vertex":[0,0],"p1":[1,0]})", "give {vertex,p1,p2} or {h1,h2}"},
        {fmt::format(R"({{"h1":{},"h2":"{}"}})", a.value(), b.hex()), "give {vertex,p1,p2} or {h1,h2}"},
        {two(a, c), "lines are parallel"},
        {two(circle, a), "h1 is not a line"},
        {two(a, circle), "h2 is not a line"},
        {two(a, Handle{0xFFFF}), "h2 is not a line"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.params);
        EXPECT_EQ(fails(s, "angle.measure", k.params), prefix + std::string(k.want));
    }
}

TEST(MeasureGeom, PassesOn) {
    Session s = utility_session();
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 5});
    // Without a mode the command measures a distance, and its whole result equals that of `dist`.
    EXPECT_EQ(*run(s, "measuregeom", R"({"p1":[0,0],"p2":[3,4]})"), *run(s, "dist", R"({"p1":[0,0],"p2":[3,4]})"));
    // The mode is matched in any case, and the square of side 2 has the area 4.
    const std::string square = R"({"mode":"AREA","points":[[0,0],[2,0],[2,2],[0,2]]})";
    EXPECT_EQ((*run(s, "measuregeom", square))["area"], 4.0);
    EXPECT_EQ((*run(s, "measuregeom", fmt::format(R"({{"mode":"R","handle":"{}"}})", circle.hex())))["radius"], 5.0);
    // The single letter `a` means angle; area has to be written out.
    EXPECT_EQ((*run(s, "measuregeom", R"({"mode":"a","vertex":[0,0],"p1":[1,0],"p2":[0,1]})"))["angle"], 90.0);
    // Failures keep the name of the command that failed.
    EXPECT_EQ(fails(s, "measuregeom", R"({"mode":"d"})"), "invalid parameters for `dist`: `p1` ([x, y]) is required");
    EXPECT_EQ(fails(s, "measuregeom", R"({"mode":"radius"})"), "invalid parameters for `radius.measure`: `handle` is required");
    // An empty mode is refused although an absent one is not, and a blank before the letter is not
    // trimmed.
    for (std::string_view mode : {"volume", "", " d"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(fails(s, "measuregeom", fmt::format(R"({{"mode":"{}"}})", mode)),
                  "invalid parameters for `measuregeom`: mode must be distance, radius, angle or area");
    }
}

TEST(MeasureGeom, TypedRunsWithEmptyParameters) {
    Session s = utility_session();
    // Output left from the setup is dropped first, so that it cannot mix with what the typed
    // command prints.
    s.take_output();
    auto r = s.cmdline("angle.measure");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `angle.measure`: give {vertex,p1,p2} or {h1,h2}");
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 5});
    // A typed command carries no handle, so the circle has to come from the selection.
    s.set_selection({circle});
    // The two-line message arrives as two separate entries of output.
    EXPECT_EQ(typed(s, "radius.measure\n"), (std::vector<std::string>{"Radius = 5.0000", "Diameter = 10.0000"}));
}

TEST(UtilityRows, OrderAndLookup) {
    const auto specs = cmd::utility::specs();
    std::vector<std::string_view> ids;
    for (const CommandSpec& spec : specs) ids.push_back(spec.id);
    // The order is compared as well as the names, so a new or moved row has to be entered here
    // too.
    EXPECT_EQ(ids, (std::vector<std::string_view>{"cal", "quickcalc.pick", "find", "massprop", "measuregeom",
                                                  "radius.measure", "angle.measure"}));
    // The id reaches the inquiry command, listed first.
    const CommandSpec* massprop = utility_table().find("massprop");
    // Stops the test on a failed lookup, because the next check reads through the pointer.
    ASSERT_NE(massprop, nullptr);
    EXPECT_EQ(massprop->params, "{handles?} (regions) \xE2\x86\x92 properties of each");
    // The table's lookup takes ids and no aliases; the short name is resolved by the separate call
    // below, which returns the id.
    EXPECT_EQ(utility_table().find("qc"), nullptr);
    EXPECT_EQ(utility_table().resolve_alias("QC", nullptr), "cal");
}

}  // namespace
}  // namespace brivok_engine::test
