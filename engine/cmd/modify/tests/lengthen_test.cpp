// LENGTHEN: measuring, each kind lengthened and shortened at the chosen end, the refusals, and the
// typed face with its dynamic mode and in-command undo.
#include <cmath>

#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/edit_support.hpp"
#include "geom/polyline.hpp"
#include "geom/spline.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_geom::kPi;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;
namespace modify2 = brivok_engine::cmd::modify2;

namespace {

// Builds the command's parameters as JSON text. `extra` holds ready-made members such as
// "\"delta\":5"; the comma is added only when there are some, since JSON allows none before the
// closing brace. With an empty `extra` the handle stands alone, which asks for a measurement and
// changes nothing.
std::string call(Handle h, const std::string& extra) {
    return "{\"handle\":" + quoted(h) + (extra.empty() ? "" : ",") + extra + "}";
}

// Runs LENGTHEN expecting a refusal and returns its text. The expectation does not stop the test,
// so a command that wrongly succeeds still reaches the return: it yields an empty string there,
// because only a failed result has an error to read.
std::string failure(Session& s, const std::string& params) {
    auto r = s.execute("lengthen", Json::parse(params));
    EXPECT_FALSE(r) << params;
    return r ? "" : r.error().text();
}

// One cubic span, symmetrical about x = 2, so the point at parameter 0.5 halves its length. It
// leaves (0, 0) along (1, 2) and arrives at (4, 0) along (1, -2); the tests below rely on these
// ends and directions.
const brivok_geom::Spline kArch = brivok_geom::Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);

}  // namespace

// The shapes have lengths known beforehand: a quarter circle of radius 2 gives pi, and half an
// ellipse with ratio 1 is half a circle of radius 2, so 2 pi. The spline is held against its own
// length().
TEST(Lengthen, Measures) {
    Session s = session();
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 2, 0, kPi / 2});
    const Handle line = add_line(s, {0, 0}, {3, 4});
    const Handle ellipse = add(s, ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 1, 0, kPi});
    const Handle spline = add(s, kArch);
    const Handle point = add(s, ent::Point{});
    const Json a = run(s, "lengthen", call(arc, ""));
    EXPECT_NEAR(a.at("length").get<double>(), kPi, 1e-12);
    EXPECT_NEAR(a.at("angle").get<double>(), 90, 1e-12);
    // The whole answer is compared, so `angle` has to be present as null for a line, not left out.
    // The 3-4-5 line makes the length exact.
    EXPECT_EQ(run(s, "lengthen", call(line, "")), Json::parse(R"({"angle":null,"length":5.0})"));
    EXPECT_NEAR(run(s, "lengthen", call(ellipse, "")).at("length").get<double>(), 2 * kPi, 1e-9);
    EXPECT_NEAR(run(s, "lengthen", call(spline, "")).at("length").get<double>(), kArch.length(), 1e-12);
    // A mode value that is no number is refused, not taken for measuring.
    EXPECT_EQ(failure(s, call(spline, "\"delta\":\"5\"")), "invalid parameters for `lengthen`: `delta` (number) is required");
    EXPECT_EQ(failure(s, call(point, "")), "Cannot measure that object.");
    EXPECT_EQ(failure(s, "{}"), "invalid parameters for `lengthen`: `handle` is required");
}

TEST(Lengthen, LinesAndPolylines) {
    // Without a pick the end moves; with one, the end nearer to it does. Lengths count over the
    // whole object: the 8 + 2 polyline at 200 percent becomes 20, and its last segment alone takes
    // the gain, from 2 to 12. At the start, a total of 12 adds 2 there, moving x from 0 to -2. The
    // bulge on that polyline's last vertex starts no segment, as the polyline is open, so it does
    // not count.
    struct Case {
        const char* name;
        ent::EntityKind kind;
        std::string params;
        std::vector<Vec2> want;  // the line's ends or the polyline's points
    } cases[] = {
        {"delta leaves the start", ent::Line{{0, 0, 5}, {10.5, 0, 5}}, "\"delta\":-10", {{0, 0}, {0.5, 0}}},
        {"pick nearer the start", ent::Line{{0, 0, 0}, {10, 0, 0}}, "\"total\":4,\"pick\":[1,1]", {{6, 0}, {10, 0}}},
        {"pick halfway moves the end", ent::Line{{0, 0, 0}, {10, 0, 0}}, "\"total\":4,\"pick\":[5,3]", {{0, 0}, {4, 0}}},
        {"to: the foot of the perpendicular", ent::Line{{0, 0, 0}, {10, 0, 0}}, "\"to\":[13,7]", {{0, 0}, {13, 0}}},
        {"percent of the whole polyline", ent::LwPolyline{{{.p = {0, 0}}, {.p = {8, 0}}, {.p = {8, 2}}}, false},
         "\"percent\":200", {{0, 0}, {8, 0}, {8, 12}}},
        {"total at the start", ent::LwPolyline{{{.p = {0, 0}}, {.p = {8, 0}}, {.p = {8, 2}, .bulge = 1}}, false},
         "\"total\":12,\"pick\":[0,0]", {{-2, 0}, {8, 0}, {8, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle h = add(s, c.kind);
        run(s, "lengthen", call(h, c.params));
        const auto e = entity(s, h);
        std::vector<Vec2> got;
        if (const auto* l = e.kind.get_if<Type::Line>()) {
            got = {l->a.xy(), l->b.xy()};
            // A line stays at its height.
            EXPECT_EQ(l->a.z, c.kind.get_if<Type::Line>()->a.z);
            EXPECT_EQ(l->b.z, c.kind.get_if<Type::Line>()->b.z);
        } else {
            for (const auto& v : e.kind.get_if<Type::LwPolyline>()->vertices) got.push_back(v.p);
        }
        expect_near(got, c.want, 1e-12);
    }
}

// The part of a tapered end piece that stays keeps its widths, shortened or lengthened at either
// end: the taper runs on evenly, and stops at 0.
TEST(Lengthen, ATaperedEndPieceKeepsItsTaper) {
    // Widths change by 0.05 a unit on the first piece and 0.1 on the second. Cut to 5, the last
    // piece ends at 1 + 5 * 0.1 = 1.5; at a total of 40 it is 30 long and ends at 4. Halved from
    // the start, the first piece begins at 0.75. Lengthened there by 20 it would begin at 0.5 - 20
    // * 0.05 = -0.5, and is held at 0.
    struct Case {
        const char* name;
        std::string params;
        std::vector<std::pair<double, double>> widths;  // of each vertex after
    } cases[] = {
        {"shortened at the end", "\"delta\":-5", {{0.5, 1}, {1, 1.5}, {0, 0}}},
        {"lengthened at the end", "\"total\":40", {{0.5, 1}, {1, 4}, {0, 0}}},
        {"shortened at the start", "\"delta\":-5,\"pick\":[0,0]", {{0.75, 1}, {1, 2}, {0, 0}}},
        {"lengthened at the start to nothing", "\"delta\":20,\"pick\":[0,0]", {{0, 1}, {1, 2}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle h = add(s, ent::LwPolyline{{{{0, 0}, 0.0, 0.5, 1.0}, {{10, 0}, 0.0, 1.0, 2.0}, {{20, 0}}}, false});
        run(s, "lengthen", call(h, c.params));
        const auto after = entity(s, h);
        const auto& v = after.kind.get_if<Type::LwPolyline>()->vertices;
        // The vertex count must match before the loop, which indexes both lists; it also shows
        // that the added length extends the end piece and inserts no vertex.
        ASSERT_EQ(v.size(), c.widths.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            EXPECT_NEAR(v[i].start_width, c.widths[i].first, 1e-12) << i;
            EXPECT_NEAR(v[i].end_width, c.widths[i].second, 1e-12) << i;
        }
    }
}

TEST(Lengthen, ArcsEllipsesAndSplines) {
    Session s = session();
    const Handle arc = add(s, ent::Arc{{1, 1, 3}, 2, 0, 3 * kPi / 2});
    // The arc spans 270 degrees, so 90 more would close it into a full circle, which is refused;
    // the 80 tried next gives 350. The refusal must leave the arc as it was for that second figure
    // to hold.
    EXPECT_EQ(failure(s, call(arc, "\"deltaAngle\":90")), "The new arc would be zero length or a full circle.");
    run(s, "lengthen", call(arc, "\"deltaAngle\":80"));
    EXPECT_NEAR(entity(s, arc).kind.get_if<Type::Arc>()->end, 350 * kPi / 180, 1e-12);
    EXPECT_EQ(entity(s, arc).kind.get_if<Type::Arc>()->center.z, 3);
    // "totalAngle" comes before "to".
    run(s, "lengthen", call(arc, "\"to\":[1,5],\"totalAngle\":45,\"pick\":[3,1]"));
    // The pick (3, 1) is the arc's own start point, at angle 0, so the end stays at 350 degrees
    // and the start moves to 350 - 45 = 305.
    EXPECT_NEAR(entity(s, arc).kind.get_if<Type::Arc>()->start, 305 * kPi / 180, 1e-12);

    const Handle ellipse = add(s, ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, kPi});
    const double half = run(s, "lengthen", call(ellipse, "")).at("length").get<double>();
    // Twice the half ellipse is the full length. std::to_string keeps six decimals and can round
    // down by at most half of the last one, so the added 1e-6 keeps the request above the full
    // length.
    EXPECT_EQ(failure(s, call(ellipse, "\"total\":" + std::to_string(2 * half + 1e-6))),
              "The new elliptical arc would be a full ellipse or longer.");
    EXPECT_NEAR(run(s, "lengthen", call(ellipse, "\"percent\":50")).at("length").get<double>(), half / 2, 1e-9);
    // Half of the half ellipse is a quarter, which by symmetry ends at parameter pi / 2. The
    // tolerance is looser than for the length because the parameter is found from a length along
    // the curve.
    EXPECT_NEAR(entity(s, ellipse).kind.get_if<Type::Ellipse>()->end, kPi / 2, 1e-6);
    const Handle full = add(s, ent::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 2 * kPi});
    EXPECT_EQ(failure(s, call(full, "\"delta\":1")), "Cannot lengthen a closed ellipse.");

    // A point beyond the end along its tangent adds a straight piece; one on the curve trims it.
    const Handle spline = add(s, kArch);
    const double len = kArch.length();
    // From the end (4, 0) to (6, -4) is (2, -4), which lies along the end tangent (1, -2), so the
    // straight piece is the square root of 20, or 2 * sqrt(5), long.
    EXPECT_NEAR(run(s, "lengthen", call(spline, "\"to\":[6,-4]")).at("length").get<double>(), len + 2 * std::sqrt(5),
                1e-6);
    const Handle other = add(s, kArch);
    const Vec2 mid = kArch.eval(0.5);
    const Json trimmed = run(s, "lengthen", call(other, "\"to\":[" + std::to_string(mid.x) + "," + std::to_string(mid.y) + "]"));
    // The target point went through six-decimal text and so lies only nearly on the curve, hence
    // the wide tolerance.
    EXPECT_NEAR(trimmed.at("length").get<double>(), len / 2, 1e-4);
    const Handle short_start = add(s, kArch);
    run(s, "lengthen", call(short_start, "\"total\":2,\"pick\":[0,0]"));
    const auto cut = entity(s, short_start);
    const auto& sp = *cut.kind.get_if<Type::Spline>();
    EXPECT_NEAR(sp.length(), 2, 1e-9);
    // The start was picked, so the far end of the domain must still be at x = 4; a cut on the
    // wrong side would give the right length and fail here.
    EXPECT_NEAR(sp.eval(sp.domain().second).x, 4, 1e-12);
}

// Lengthened and shortened back by as much, far from the origin, a spline is the one it was:
// the cut a rounding beside the knot where the added piece starts left a span of no length.
TEST(Lengthen, ASplineShortenedBackLeavesNoSpanOfNoLength) {
    // At these coordinates neighbouring doubles lie about 1e-9 apart, so a cut computed to fall on
    // a knot can miss it by a rounding.
    const Vec2 o{4.5e6, 5.6e6};
    const auto arch = brivok_geom::Spline::from_fit(std::vector<Vec2>{o, o + Vec2{5, 3}, o + Vec2{10, 0}}, false);
    // The empty text works on the end; the other picks the point `o`, where the spline starts, so
    // both ends are tried.
    for (const std::string pick : {"", ",\"pick\":[4500000,5600000]"}) {
        Session s = session();
        const Handle h = add(s, arch);
        run(s, "lengthen", call(h, "\"delta\":5" + pick));
        run(s, "lengthen", call(h, "\"delta\":-5" + pick));
        const ent::Entity e = entity(s, h);
        const auto& back = *e.kind.get_if<Type::Spline>();
        // A leftover sliver would show as extra control points and knots, though the shape would
        // look the same; so the counts are compared.
        EXPECT_EQ(back.control.size(), arch.control.size()) << pick;
        EXPECT_EQ(back.knots.size(), arch.knots.size()) << pick;
    }
}

TEST(Lengthen, Refusals) {
    Session s = session();
    const Handle line = add_line(s, {0, 0}, {10, 0});
    const Handle dot = add_line(s, {1, 1}, {1, 1});
    const Handle arc_end = add(s, ent::LwPolyline{{{.p = {0, 0}, .bulge = 1}, {.p = {2, 0}}}, false});
    const Handle closed = add(s, ent::LwPolyline{{{.p = {0, 0}}, {.p = {2, 0}}, {.p = {2, 2}}}, true});
    // A copy of the arch with only its closed flag set: the refusal follows from the flag,
    // although the two ends do not meet.
    auto ring = kArch;
    ring.closed = true;
    const Handle closed_spline = add(s, ring);
    const Handle locked = add_line(s, {0, 0}, {1, 0}, "Fixed");
    lock(s, "Fixed");
    const Handle circle = add(s, ent::Circle{{0, 0, 0}, 1});
    struct Case {
        Handle h;
        const char* params;
        const char* error;
    } cases[] = {
        {line, "\"delta\":-10", "Lengthening would make the object zero length or negative."},
        {line, "\"to\":[-3,1]", "Lengthening would make the object zero length or negative."},
        {line, "\"deltaAngle\":90", "Angle options apply to arcs."},
        {dot, "\"delta\":1", "Zero-length line."},
        {arc_end, "\"delta\":1", "The end segment is an arc; explode the polyline or use an open line end."},
        {closed, "\"delta\":1", "Select a line, arc, open polyline, elliptical arc or open spline."},
        {circle, "\"delta\":1", "Select a line, arc, open polyline, elliptical arc or open spline."},
        {closed_spline, "\"delta\":1", "Cannot lengthen a closed spline."},
        {locked, "\"delta\":1", "The object is on a locked layer."},
    };
    // All cases share one session, so each refusal must leave the document equal to this one; a
    // change by one case would also upset those after it.
    const auto before = *s.doc();
    for (const auto& c : cases) {
        EXPECT_EQ(failure(s, call(c.h, c.params)), c.error) << c.params;
        EXPECT_EQ(*s.doc(), before);
    }
}

// A level line lengthened far out ends at finite coordinates: its end lies beyond the range of a
// drawing, not at an infinite or undefined place.
TEST(Lengthen, FarBeyondTheRangeIsRefusedAsBeyondIt) {
    Session s = session();
    const Handle line = add_line(s, {0, 0}, {10, 0});
    const auto before = *s.doc();
    // The first is merely past the range. The other two are finite, but multiplied by the line's
    // length of 10 they overflow a double, so the direction has to be scaled without passing
    // through such a product.
    for (const char* delta : {"1e13", "5e307", "1e308"}) {
        EXPECT_EQ(failure(s, call(line, std::string("\"delta\":") + delta)),
                  "object " + line.hex() + ": the result lies beyond \u00b11e12; the drawing was kept as it was")
            << delta;
        EXPECT_EQ(*s.doc(), before);
    }
}

TEST(Lengthen, TypedFace) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {10, 0});
    const Handle b = add_line(s, {0, 5}, {10, 5});
    const Handle locked = add_line(s, {0, 9}, {10, 9}, "Fixed");
    lock(s, "Fixed");
    type(s, {"len"});
    EXPECT_EQ(s.prompt_text(), "Select an object to measure or [DElta/Percent/Total/DYnamic] <DYnamic>");
    (void)s.take_output();
    type(s, {"5,0"});
    EXPECT_EQ(s.take_output().back(), "Current length: 10.0000");
    type(s, {"de"});
    EXPECT_EQ(s.prompt_text(), "Enter delta length or [Angle] <0.0000>");
    type(s, {""});
    // The default shown is 0.0000, yet Enter does not take it: the prompt stays, and the 2 typed
    // next is its answer.
    EXPECT_EQ(s.take_output().back(), "Requires a distance.");
    type(s, {"2"});
    EXPECT_EQ(s.prompt_text(), "Select an object to change or [Undo]");
    // Each pick is a change of its own: the first line gains 2 at its end, the second line
    // likewise, then the first gains 2 at its start because (1, 0) is nearer to it.
    type(s, {"9,0", "9,5", "1,0"});
    EXPECT_NEAR(line_of(s, a).a.x, -2, 1e-12);
    EXPECT_NEAR(line_of(s, a).b.x, 12, 1e-12);
    EXPECT_NEAR(line_of(s, b).b.x, 12, 1e-12);
    type(s, {"9,9"});
    EXPECT_EQ(s.take_output().back(), "The object is on a locked layer.");
    EXPECT_EQ(line_of(s, locked).b.x, 10);
    // Three changes were made, and the refused pick counts as none. The fourth `u` finds nothing
    // left to undo and must neither fail nor reach back before the command.
    type(s, {"u", "u", "u", "u"});
    EXPECT_EQ(line_of(s, a), (ent::Line{{0, 0, 0}, {10, 0, 0}}));
    EXPECT_EQ(line_of(s, b), (ent::Line{{0, 5, 0}, {10, 5, 0}}));
    type(s, {""});
    EXPECT_EQ(s.running_machine(), nullptr);

    // Enter at the first prompt is the dynamic mode: pick an object, then its new end.
    type(s, {"lengthen", "", "9,0"});
    EXPECT_EQ(s.prompt_text(), "Specify new end point");
    std::vector<ent::EntityKind> shown;
    // The preview only fills `shown`, with the end at the foot of the perpendicular from (20, 3).
    // The line itself changes with the point typed next, so it ends at 15.
    s.running_machine()->preview(s, {20, 3}, shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(*shown[0].get_if<Type::Line>(), (ent::Line{{0, 0, 0}, {20, 0, 0}}));
    type(s, {"15,3", ""});
    EXPECT_EQ(line_of(s, a).b.x, 15);
    EXPECT_EQ(s.running_machine(), nullptr);

    // A change that takes an object beyond the drawing's range is refused when it is picked; the
    // changes before and after it stay, and Undo skips it.
    const std::size_t steps = (**s.state()).undo_depth();
    // The first pick takes the end to 6e11 + 15; the second would take it to about 1.2e12, past
    // the limit of 1e12.
    type(s, {"lengthen", "de", "6e11", "9,0", "6e11,0"});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    // The undo takes back the second line's change, the latest one made, so the first line keeps
    // its length.
    type(s, {"9,5", "u"});
    // Doubles near 6e11 are about 1e-4 apart, so a closer tolerance would ask for more than they
    // hold.
    EXPECT_NEAR(line_of(s, a).b.x, 6e11 + 15, 1e-3);
    EXPECT_EQ(line_of(s, b).b.x, 10);
    type(s, {"9,5", ""});
    EXPECT_NEAR(line_of(s, b).b.x, 6e11 + 10, 1e-3);
    // However many picks, refusals and undos happened inside it, the finished command leaves one
    // step for the drawing's own undo.
    EXPECT_EQ((**s.state()).undo_depth(), steps + 1);
}
