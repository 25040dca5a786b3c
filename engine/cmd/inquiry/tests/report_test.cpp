// LIST, STATUS and TIME.
#include <gtest/gtest.h>

#include <numbers>

#include <fmt/format.h>

#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

using brivok_doc::Space;

// A failed run records a test failure and gives an empty text, so the caller's comparison still
// executes. The error is read only when the expectation fails, which is the only time the result
// holds one.
std::string message(Session& s, std::string_view id, std::string_view params = "{}") {
    auto r = run(s, id, params);
    EXPECT_TRUE(r) << r.error().text();
    return r ? std::string((*r)["message"]) : std::string();
}

// The doubled braces are fmt's escape for single ones: handle 2A gives {"handle":"2A"}.
std::string list_of(Session& s, Handle h) { return message(s, "list", fmt::format(R"({{"handle":"{}"}})", h.hex())); }

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// Lists one entity of each kind and compares the text down to its padding. Most checks look only
// at the end or at one fragment of the listing, as the leading layer, space and handle lines are
// compared whole for the first line entity.
TEST(List, KindsWithTheirOwnLines) {
    Session s = view_session();
    const Handle line = add_line(s, 0, 0, 3, 4);
    // The offsets 3 and 4 give length 5, and atan2(4, 3) is 53.13 degrees, listed without decimals
    // as 53.
    EXPECT_EQ(list_of(s, line), spaces(18) + "LINE     Layer: \"0\"\n" + spaces(28) + "Space: Model space\n" + spaces(19) +
                                    "Handle = " + line.hex() + "\n" + spaces(14) +
                                    "from point, X=0.0000  Y=0.0000  Z=0.0000\n" + spaces(16) +
                                    "to point, X=3.0000  Y=4.0000  Z=0.0000\n" + spaces(10) +
                                    "Length = 5.0000,  Angle in XY Plane = 53");
    // The same line drawn backwards points into the third quadrant: atan2(-4, -3) is -126.87
    // degrees, which must come out in the range from 0 as 233.
    EXPECT_TRUE(list_of(s, add_line(s, 3, 4, 0, 0)).ends_with("Angle in XY Plane = 233"));
    // Points at a height list it, and a sloped line's length takes in its rise.
    const Handle high = *s.add_entity(ent::Line{{0, 0, 7}, {0, -5, 7}});
    // Straight down is -90 degrees, listed as 270. Both ends share the height 7, so it adds
    // nothing to the length.
    EXPECT_TRUE(list_of(s, high).ends_with("Z=7.0000\n          Length = 5.0000,  Angle in XY Plane = 270"));
    const Handle sloped = *s.add_entity(ent::Line{{0, 0, 4}, {3, 4, 16}});
    // The length is sqrt(9 + 16 + 144) = 13, while the angle stays 53 because it is measured on
    // the X and Y offsets alone.
    EXPECT_TRUE(list_of(s, sloped).ends_with("from point, X=0.0000  Y=0.0000  Z=4.0000\n" + spaces(16) +
                                             "to point, X=3.0000  Y=4.0000  Z=16.0000\n" + spaces(10) +
                                             "Length = 13.0000,  Angle in XY Plane = 53"));
    EXPECT_NE(list_of(s, *s.add_entity(ent::Arc{{5, 5, 5}, 1, 0, 1})).find("center point, X=5.0000  Y=5.0000  Z=5.0000\n"),
              std::string::npos);
    EXPECT_NE(list_of(s, *s.add_entity(ent::Circle{{3, 1, 2}, 1})).find("center point, X=3.0000  Y=1.0000  Z=2.0000\n"),
              std::string::npos);

    const Handle circle = *s.add_entity(ent::Circle{{1, 2, 0}, 2});
    // With radius 2 the circumference 2 * pi * 2 and the area pi * 2 * 2 are both 12.5664.
    EXPECT_TRUE(list_of(s, circle).ends_with("\n" + spaces(12) + "center point, X=1.0000  Y=2.0000  Z=0.0000\n" +
                                             spaces(12) + "radius 2.0000\n" + spaces(5) + "circumference 12.5664\n" +
                                             spaces(13) + "area 12.5664"));

    ent::LwPolyline pl;
    // These corners run clockwise, so a signed shoelace sum would give -100; the listing must show
    // the area as a positive 100.
    for (Vec2 p : {Vec2{0, 0}, Vec2{0, 10}, Vec2{10, 10}, Vec2{10, 0}}) pl.vertices.push_back({p});
    pl.closed = true;
    const Handle square = *s.add_entity(pl);
    const std::string closed = list_of(s, square);
    EXPECT_NE(closed.find("\n" + spaces(12) + "Closed\n" + spaces(4) + "Constant width    0.0000\n" + spaces(13) +
                          "area   100.0000\n" + spaces(8) + "perimeter   40.0000\n" + spaces(10) +
                          "at point  X=0.0000  Y=0.0000  Z=0.0000\n"),
              std::string::npos)
        << closed;
    // Without the closing side three sides of 10 remain. The line is then called length, not
    // perimeter, and follows the width directly, with no area line between them.
    pl.closed = false;
    const std::string open = list_of(s, *s.add_entity(pl));
    EXPECT_NE(open.find("Open\n    Constant width    0.0000\n" + spaces(11) + "length   30.0000\n"), std::string::npos) << open;
    // The vertices are two-dimensional, so the polyline's elevation supplies the Z of each listed
    // point; the last vertex ends the listing.
    pl.elevation = 2.5;
    EXPECT_TRUE(list_of(s, *s.add_entity(pl)).ends_with("at point  X=10.0000  Y=0.0000  Z=2.5000"));

    ent::Text text;
    text.insert = {1, 2, 0};
    text.height = 2.5;
    text.value = "Hi";
    text.style = "Standard";
    // A text's start point is listed without a Z, unlike the points of the kinds above.
    EXPECT_TRUE(list_of(s, *s.add_entity(text)).ends_with("\n" + spaces(12) + "Style = \"Standard\"\n" + spaces(7) +
                                                         "start point, X=1.0000  Y=2.0000\n" + spaces(10) +
                                                         "height 2.5000\n" + spaces(11) + "text Hi\n" + spaces(8) +
                                                         "rotation angle 0"));

    // Other kinds: one line of compact JSON beginning with the type; a layout's entity is in paper space.
    auto d = s.doc_mut().value();
    // The point goes in through the document because it has to name its own space, a layout.
    const Handle paper = *d->add(Space::paper("Layout1"), {}, ent::Point{{1, 1, 0}, 0.0});
    const std::string point = list_of(s, paper);
    EXPECT_NE(point.find("Space: Paper space"), std::string::npos);
    EXPECT_NE(point.find("\n" + spaces(10) + "{\"type\":"), std::string::npos) << point;
    EXPECT_TRUE(point.starts_with(spaces(18) + "POINT     Layer:"));
}

// Directions list as the drawing reads typed angles: from ANGBASE in the ANGDIR sense. With
// angles clockwise from north, a line typed @10<30 listed 60 and an arc typed from 0 to 90 listed
// its ends at 90 and 0.
TEST(List, DirectionsInTheDrawingsAngleBase) {
    // The base is north (pi/2) and the sense is clockwise, so a stored angle a, counterclockwise
    // from east, lists as 90 - a degrees.
    Session s = view_session();
    auto d = s.doc_mut().value();
    d->header.set_f64("ANGBASE", std::numbers::pi / 2);
    d->header.set_i64("ANGDIR", 1);
    // The end point lies at 60 degrees from east, so 90 - 60 = 30 is listed.
    EXPECT_TRUE(list_of(s, add_line(s, 0, 0, 5, 8.660254037844386)).ends_with("Angle in XY Plane = 30"));
    // A line of no length has no direction. It lists a plain 0, not the 90 that converting a
    // stored angle of 0 would give.
    EXPECT_TRUE(list_of(s, add_line(s, 2, 2, 2, 2)).ends_with("Angle in XY Plane = 0"));
    // The stored start 0 lists as 90 and the stored end pi/2 as 0; the ends keep their roles and
    // are not swapped.
    EXPECT_TRUE(list_of(s, *s.add_entity(ent::Arc{{0, 0, 0}, 1, 0, std::numbers::pi / 2}))
                    .ends_with("start angle 90\n" + spaces(14) + "end angle 0"));
    ent::Text text;
    text.height = 1;
    text.value = "N";
    text.rotation = std::numbers::pi / 2;
    EXPECT_TRUE(list_of(s, *s.add_entity(text)).ends_with("rotation angle 0"));
}

// Lengths in the drawing's linear format; an area in feet and inches in square inches and feet,
// never as a length (144 square inches once read 12'-0").
TEST(List, AreasInFeetAndInches) {
    Session s = view_session();
    auto d = s.doc_mut().value();
    // Linear format 4 is feet and inches with fractions, and precision 2 rounds to quarters of an
    // inch.
    d->header.set_i64("LUNITS", 4);
    d->header.set_i64("LUPREC", 2);
    const Handle circle = *s.add_entity(ent::Circle{{0, 0, 0}, 6});
    // The circumference is 37.699 inches, that is 3 feet and 1.699 inches, which rounds to 1 3/4.
    // The area 113.10 divided by 144 is 0.7854 square feet.
    EXPECT_TRUE(list_of(s, circle).ends_with("radius 0'-6\"\n" + spaces(5) + "circumference 3'-1 3/4\"\n" + spaces(13) +
                                             "area 113.10 sq in (0.7854 sq ft)"))
        << list_of(s, circle);
    ent::LwPolyline pl;
    for (Vec2 p : {Vec2{0, 0}, Vec2{0, 12}, Vec2{12, 12}, Vec2{12, 0}}) pl.vertices.push_back({p});
    pl.closed = true;
    const std::string square = list_of(s, *s.add_entity(pl));
    EXPECT_NE(square.find("area   144.00 sq in (1.0000 sq ft)\n" + spaces(8) + "perimeter   4'-0\"\n"), std::string::npos)
        << square;
}

TEST(List, JsonHandlesAndTyped) {
    Session s = view_session();
    const Handle a = add_line(s, 0, 0, 1, 0);
    const Handle b = add_line(s, 0, 0, 0, 1);
    const std::string la = list_of(s, a);
    const std::string lb = list_of(s, b);
    // A handle that names no object still takes its place in the list as an empty text, so the
    // separating blank line remains after the first listing.
    EXPECT_EQ(message(s, "list", fmt::format(R"({{"handles":["{}","FFFF"]}})", a.hex())), la + "\n\n");
    EXPECT_EQ(message(s, "list", fmt::format(R"({{"handles":["{}","{}"]}})", a.hex(), b.hex())), la + "\n\n" + lb);
    // An empty list and no parameters at all both succeed with an empty message.
    EXPECT_EQ(message(s, "list", R"({"handles":[]})"), "");
    EXPECT_EQ(message(s, "list"), "");
    // The handles must come as an array: a bare text is refused even though it reads as a handle.
    EXPECT_NE(fails(s, "list", R"({"handles":"2A"})"), "(succeeded)");

    // Pick-first: both listed at once, without an empty line between them.
    s.set_selection({a, b});
    // Drops the output gathered so far, so that the comparison below sees only what this command
    // prints.
    s.take_output();
    ASSERT_TRUE(s.script("list\n"));
    std::vector<std::string> want;
    for (const std::string& text : {la, lb}) {
        // Cuts each listing at its newlines, since the output is kept line by line. On the last
        // line find gives npos, and substr then takes everything up to the end before the loop
        // stops.
        for (std::size_t at = 0;;) {
            const auto nl = text.find('\n', at);
            want.push_back(text.substr(at, nl - at));
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
    }
    EXPECT_EQ(s.take_output(), want);
    EXPECT_EQ(s.prompt_text(), "Command:");

    // With nothing selected beforehand the command asks for objects, and an empty answer ends it
    // without printing a line.
    s.set_selection({});
    ASSERT_TRUE(s.script("list\n"));
    EXPECT_EQ(s.prompt_text(), "Select objects");
    s.take_output();
    ASSERT_TRUE(s.script("\n"));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{});
    EXPECT_EQ(s.prompt_text(), "Command:");
}

TEST(Status, Report) {
    Session s = view_session(true);
    // An empty drawing has no extents, and its zeros are listed without decimals, unlike the
    // limits.
    EXPECT_EQ(message(s, "status"),
              "0 objects in Drawing1\nModel space limits are X: 0.0000  Y: 0.0000  (Off)\nModel space uses X: 0  Y: 0\n" +
                  spaces(17) + "X: 0  Y: 0\nCurrent layer: 0\nCurrent color: ByLayer\nCurrent linetype: ByLayer");
    add_line(s, 1, 2, 5, 3);
    auto d = s.doc_mut().value();
    ASSERT_TRUE(d->add(Space::paper("Layout1"), {}, ent::Circle{{50, 50, 0}, 1}));
    // The limit is stored here as text instead of a point, and the report must go on showing
    // 0.0000 for it.
    d->header.set_str("LIMMIN", "1,1");
    const std::string two = message(s, "status");
    // The paper space circle counts among the 2 objects, but at 50,50 it must not widen the model
    // space extents, which stay those of the line.
    EXPECT_TRUE(two.starts_with("2 objects in Drawing1\nModel space limits are X: 0.0000  Y: 0.0000  (Off)\n"
                                "Model space uses X: 1.0000  Y: 2.0000\n" + spaces(17) + "X: 5.0000  Y: 3.0000\n"))
        << two;

    struct Case {
        brivok_doc::header::HVal value;
        const char* color;
    };
    using brivok_doc::header::HVal;
    // 65537 is 65536 + 1 and must list like 1. A negative number, and a text even when it spells a
    // colour, fall back to ByLayer.
    const Case cases[] = {{HVal::integer(1), "Red"},        {HVal::integer(8), "Color 8"},
                          {HVal::integer(0), "ByBlock"},    {HVal::integer(256), "ByLayer"},
                          {HVal::integer(-1), "ByLayer"},   {HVal::integer(65537), "Red"},
                          {HVal::text("red"), "ByLayer"}};
    for (const Case& c : cases) {
        s.doc_mut().value()->header.set("CECOLOR", c.value);
        // The newline after the name makes the match exact, so that Color 8 would not be found in
        // Color 80.
        EXPECT_NE(message(s, "status").find(std::string("\nCurrent color: ") + c.color + "\n"), std::string::npos) << c.color;
    }
}

// One edit raises both counters by one, and asking for the time raises neither: the typed command
// repeats the numbers of the call before it.
TEST(Time, CountsChangesAndSteps) {
    Session s = view_session();
    EXPECT_EQ(message(s, "time"), "Drawing revision: 1\nEdits recorded: 0");
    ASSERT_TRUE(run(s, "t.add"));
    EXPECT_EQ(message(s, "time"), "Drawing revision: 2\nEdits recorded: 1");
    s.take_output();
    ASSERT_TRUE(s.script("time\n"));
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Drawing revision: 2", "Edits recorded: 1"}));
}

}  // namespace
}  // namespace brivok_engine::test
