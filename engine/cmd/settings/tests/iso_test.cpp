// Isometric planes: the plane names, the ortho constraint, ISODRAFT and ISOPLANE, the isocircle.
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "engine/cmd/kit/isocircle.hpp"
#include "engine/snap/iso.hpp"
#include "engine/sysvar.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace iso = brivok_engine::cmd::kit::iso;

namespace {

// EXPECT rather than ASSERT, so a failure in x still lets y be compared and the rest of the
// calling test run.
void near(Vec2 a, Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

}  // namespace

TEST(IsoPlanes, Parse) {
    // Names are trimmed, matched without regard to case and accepted as any leading part of a
    // plane name. "lf" fails because it is no prefix of "left", "tops" because it is longer than
    // "top", and blank text must not count as a prefix of everything.
    for (const char* t : {"L", "le", " left "}) EXPECT_EQ(parse_iso_plane(t), IsoPlane::Left) << t;
    EXPECT_EQ(parse_iso_plane(" TOP "), IsoPlane::Top);
    EXPECT_EQ(parse_iso_plane("right"), IsoPlane::Right);
    for (const char* t : {"lf", "tops", "", "  "}) EXPECT_FALSE(parse_iso_plane(t)) << t;
}

TEST(IsoPlanes, Constrain) {
    // With isodraft off the constraint uses the plain x and y axes: the longer component is kept,
    // so (2, -3) becomes (0, -3).
    Settings s;
    near(snap::iso::constrain(s, {0, 0}, {3, 3}), {3, 0}, "tie gives the horizontal");
    near(snap::iso::constrain(s, {0, 0}, {2, -3}), {0, -3}, "vertical");
    s.isodraft = true;
    s.isoplane = IsoPlane::Top;
    // The top plane offers the directions 30 and 150 degrees. The cursor (10, 1) projects about
    // 9.16 on the first and -8.16 on the second, so the result lies at 30 degrees.
    const Vec2 p = snap::iso::constrain(s, {0, 0}, {10, 1});
    EXPECT_NEAR(std::atan2(p.y, p.x), std::numbers::pi / 6, 1e-12);
    s.isoplane = IsoPlane::Left;
    // The offset (0, 4) is measured from the base (1, 1), not from the origin. It already lies on
    // the vertical axis, so the point comes back unchanged.
    near(snap::iso::constrain(s, {1, 1}, {1, 5}), {1, 5}, "straight up stays vertical");
    // Equal projections take the second axis (Right: 90 and 30 degrees, the cursor on 60).
    s.isoplane = IsoPlane::Right;
    const Vec2 q = snap::iso::constrain(s, {0, 0}, {std::cos(std::numbers::pi / 3), std::sin(std::numbers::pi / 3)});
    EXPECT_NEAR(std::atan2(q.y, q.x), std::numbers::pi / 6, 1e-12);
    // A cursor that is not finite is returned as given. EXPECT_EQ is used because a tolerance
    // check on infinity would compute infinity minus infinity, which is NaN.
    const Vec2 far{std::numeric_limits<double>::infinity(), 0};
    EXPECT_EQ(snap::iso::constrain(s, {0, 0}, far), far);
}

TEST(IsoPlanes, Radius) {
    for (IsoPlane plane : {IsoPlane::Left, IsoPlane::Top, IsoPlane::Right}) {
        const auto [a1, a2] = snap::iso::axes(plane);
        // A point lying 5 along either axis of the plane must give radius 5, since an isocircle's
        // radius is measured along the isometric axes. A point on the center gives no radius.
        EXPECT_NEAR(*snap::iso::iso_radius(plane, {1, 2}, Vec2{1, 2} + a1 * 5), 5, 1e-12);
        EXPECT_NEAR(*snap::iso::iso_radius(plane, {1, 2}, Vec2{1, 2} + a2 * 5), 5, 1e-12);
        EXPECT_FALSE(snap::iso::iso_radius(plane, {1, 2}, {1, 2}));
    }
    // Off the axes the distance is not the radius. Horizontal is the major direction on the top
    // plane, where the ellipse reaches sqrt(3/2) times its radius, so a point at distance 1 needs
    // radius 1 / sqrt(3/2) = sqrt(2/3).
    EXPECT_NEAR(*snap::iso::iso_radius(IsoPlane::Top, {0, 0}, {1, 0}), std::sqrt(2.0 / 3.0), 1e-12);
}

TEST(Isodraft, ParamsAndReport) {
    Session s = session();
    // Without parameters the mode flips. The calls below share one session, so each expected
    // result depends on the ones before it.
    EXPECT_EQ(run(s, "isodraft", "{}"),
              Json::parse(R"({"on":true,"plane":"Left","snapstyl":1,"snapisopair":0,"message":"<Isodraft Left>"})"));
    EXPECT_EQ(run(s, "isodraft", "{}"),
              Json::parse(R"({"on":false,"plane":"Left","snapstyl":0,"snapisopair":0,"message":"<Isodraft off>"})"));
    EXPECT_EQ(run(s, "isodraft", R"({"plane":"r"})").at("message"), "<Isodraft Right>");
    EXPECT_EQ(run(s, "isodraft", R"({"plane":"O"})").at("on"), false);
    // A named plane outweighs `on`: false here still turns drafting on, with the top plane.
    EXPECT_EQ(run(s, "isodraft", R"({"plane":"top","on":false})").at("message"), "<Isodraft Top>");
    EXPECT_EQ(refusal(s, "isodraft", R"({"plane":2,"on":false})"),
              "invalid parameters for `isodraft`: `plane` (text) is required");
    // A null plane counts as not given, so `on` decides, unlike the number 2 above, which is
    // refused.
    EXPECT_EQ(run(s, "isodraft", R"({"plane":null,"on":false})").at("on"), false);
    auto r = s.execute("isodraft", Json::parse(R"({"plane":"front"})"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `isodraft`: `plane` is left, top, right or orthographic");
    // The refused call leaves the state of the last accepted one: drafting off, and the top plane
    // still remembered, which SNAPISOPAIR reads as 1.
    EXPECT_FALSE(s.settings().isodraft);
    EXPECT_EQ(s.settings().isoplane, IsoPlane::Top);
    EXPECT_EQ(*sysvars::get(s, "SNAPISOPAIR"), 1);
}

TEST(Isoplane, CyclesAndRefuses) {
    Session s = session();
    // A new session starts on the left plane, so the first step gives Top and the third returns to
    // Left. Changing the plane does not turn isometric drafting on.
    for (const char* plane : {"Top", "Right", "Left"}) {
        const Json r = run(s, "isoplane", "{}");
        EXPECT_EQ(r.at("plane"), plane);
        EXPECT_EQ(r.at("message"), std::string("<Isoplane ") + plane + ">");
        EXPECT_EQ(r.at("on"), false);
    }
    // "orthographic" is valid for ISODRAFT but names no isometric plane, so it gets the same
    // refusal as an unknown word.
    for (const char* params : {R"({"plane":"orthographic"})", R"({"plane":"front"})"}) {
        auto r = s.execute("isoplane", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "invalid parameters for `isoplane`: `plane` is left, top or right");
    }
}

TEST(Isodraft, Typed) {
    Session s = session();
    type(s, {"isodraft"});
    EXPECT_EQ(s.prompt_text(), "Drafting mode? [Orthographic/Left/Top/Right] <Left>");
    type(s, {"t"});
    type(s, {"isoplane"});
    // The default offered is the plane after the current one, not the current one: Top was just
    // set, so an empty answer takes Right.
    EXPECT_EQ(s.prompt_text(), "Isometric plane? [Left/Top/Right] <Right>");
    type(s, {""});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"<Isodraft Top>", "<Isoplane Right>"}));
    EXPECT_TRUE(s.settings().isodraft);
    EXPECT_EQ(s.settings().isoplane, IsoPlane::Right);
}

TEST(Isocircle, Json) {
    Session s = session();
    const Json r = iso::run_isocircle(s, Json::parse(R"({"isocircle":{"center":[0,0],"radius":1,"plane":"top"}})")).value();
    EXPECT_EQ(r.at("plane"), "Top");
    // The handle in the answer is hexadecimal text and has to be parsed before the new entity can
    // be looked up.
    const ent::Ellipse e = *entity(s, *Handle::parse_hex(r.at("handle").get<std::string>())).kind.get_if<ent::EntityKind::Type::Ellipse>();
    // For radius 1 the major half-axis is sqrt(3/2), about 1.2247, and the ratio 1/sqrt(3) makes
    // the minor one about 0.7071. The parameters run from 0 to 2 pi, a closed ellipse.
    EXPECT_NEAR(e.major.x, -1.224744871391589, 1e-15);
    EXPECT_NEAR(e.major.y, 0, 1e-15);
    EXPECT_EQ(e.ratio, 0.5773502691896258);
    EXPECT_EQ(e.start, 0);
    EXPECT_DOUBLE_EQ(e.end, 2 * std::numbers::pi);
    const Json d = iso::run_isocircle(s, Json::parse(R"({"isocircle":{"center":[0,0],"diameter":2,"plane":"top"}})")).value();
    EXPECT_EQ(entity(s, *Handle::parse_hex(d.at("handle").get<std::string>())).kind.get_if<ent::EntityKind::Type::Ellipse>()->major,
              e.major);

    const std::pair<const char*, const char*> refusals[] = {
        {R"({})", "`isocircle` is required"},
        {R"({"isocircle":{"radius":1}})", "`center` ([x, y]) is required"},
        {R"({"isocircle":{"center":[0,0]}})", "`radius` (number) is required"},
        {R"({"isocircle":{"center":[0,0],"diameter":"x"}})", "`diameter` (number) is required"},
        {R"({"isocircle":{"center":[0,0],"radius":1,"plane":"ortho"}})", "an isocircle's `plane` is left, top or right"},
        // Only the orthographic plane has the isocircle's own text; a text naming no plane has
        // the general one.
        {R"({"isocircle":{"center":[0,0],"radius":1,"plane":"front"}})", "`plane` is left, top, right or orthographic"},
        {R"({"isocircle":{"center":[0,0],"radius":1,"plane":""}})", "`plane` is left, top, right or orthographic"},
        {R"({"isocircle":{"center":[0,0],"radius":1e-13}})", "the isocircle needs a finite center and a positive radius"},
    };
    // The refusals name `ellipse`, not `isocircle`, because the isocircle is a form of that
    // command's parameters.
    for (const auto& [params, text] : refusals) {
        auto f = iso::run_isocircle(s, Json::parse(params));
        ASSERT_FALSE(f) << params;
        EXPECT_EQ(f.error().text(), std::string("invalid parameters for `ellipse`: ") + text);
    }
}

// The major axes lie exactly on their isometric directions: horizontal on the top plane, and
// the left and right planes' axes mirror each other in the x axis.
TEST(Isocircle, MajorAxesAreExact) {
    // The factor is sqrt(3/2) as a double, for radius 2. The comparisons are exact on purpose:
    // cos(2 pi / 3) in doubles is not quite -0.5, so a direction built from it would miss -half /
    // 2.
    const double half = 2 * 1.224744871391589;
    EXPECT_EQ(iso::isocircle(IsoPlane::Top, {0, 0}, 2).major, Vec3(-half, 0, 0));
    const Vec3 left = iso::isocircle(IsoPlane::Left, {0, 0}, 2).major;
    const Vec3 right = iso::isocircle(IsoPlane::Right, {0, 0}, 2).major;
    EXPECT_EQ(left.x, -half / 2);
    EXPECT_EQ(right.x, left.x);
    EXPECT_EQ(right.y, -left.y);
}

TEST(Isocircle, Machine) {
    Session s = session();
    s.settings().isoplane = IsoPlane::Top;
    iso::IsoCircle state;
    EXPECT_EQ(state.prompt().display(), "Specify center of isocircle");
    EXPECT_FALSE(state.preview(s, {1, 1}));
    // Two results are nested here: the outer one holds an error or success, the inner one an
    // ellipse once there is one. The center succeeds but yields no ellipse yet.
    EXPECT_FALSE(*state.input(s, Input::point({0, 0})));
    EXPECT_EQ(state.prompt().display(), "Specify radius of isocircle or [Diameter]");
    auto e = *state.input(s, Input::point({std::cos(std::numbers::pi / 6), std::sin(std::numbers::pi / 6)}));
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->major.len(), 1.224744871391589, 1e-12);
    // The same state takes another radius point after giving an ellipse. (1, 0) gives radius
    // sqrt(2/3) and so a major half-axis of exactly 1: the ellipse passes through the point.
    e = *state.input(s, Input::point({1, 0}));
    EXPECT_NEAR(e->major.len(), 1.0, 1e-12);
    EXPECT_FALSE(*state.input(s, Input::keyword("Diameter")));
    EXPECT_EQ(state.prompt().display(), "Specify diameter of isocircle");
    e = *state.input(s, Input::text("2"));
    EXPECT_NEAR(e->major.len(), 1.224744871391589, 1e-12);
    EXPECT_EQ(state.input(s, Input::text("abc")).error().text(), "Requires a distance.");
    // The plane is read at each input and preview.
    s.settings().isoplane = IsoPlane::Left;
    // Still in diameter mode, so the vertical distance 2 means radius 1. The left plane's major
    // axis points to 120 degrees.
    const auto p = state.preview(s, {0, 2});
    ASSERT_TRUE(p);
    EXPECT_NEAR(std::atan2(p->major.y, p->major.x), 2 * std::numbers::pi / 3, 1e-12);
    EXPECT_NEAR(p->major.len(), 1.224744871391589, 1e-12);
}

// A typed distance with ortho on follows the nearer axis of the current isometric plane.
TEST(IsoPlanes, DirectDistanceFollowsThePlane) {
    Session s = session();
    run(s, "isodraft", R"({"plane":"top"})");
    run(s, "ortho", R"({"on":true})");
    type(s, {"line", "0,0"});
    // The cursor only chooses the axis, here 30 degrees; the typed 2 sets the length, giving the
    // end point (2 cos 30, 2 sin 30), about (1.732, 1).
    s.set_cursor({10, 1});
    type(s, {"2"});
    const auto lines = model_lines(s);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].second.x, 2 * std::cos(std::numbers::pi / 6), 1e-12);
    EXPECT_NEAR(lines[0].second.y, 1.0, 1e-12);
}

// With the cursor on the base (no pointer reported, base at the origin) a typed distance still
// stays on the plane: along the axis a tie gives, never along +X.
TEST(IsoPlanes, DirectDistanceWithTheCursorOnTheBase) {
    const struct {
        const char* plane;
        double degrees;
    } cases[] = {{"left", 90}, {"top", 30}, {"right", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plane);
        // Each case needs its own session, since the LINE command is still running when the case
        // ends.
        Session s = session();
        // fmt turns the doubled braces into single ones, giving for example {"plane":"left"}.
        run(s, "isodraft", fmt::format(R"({{"plane":"{}"}})", c.plane));
        run(s, "ortho", R"({"on":true})");
        type(s, {"line", "0,0", "2"});
        const auto lines = model_lines(s);
        ASSERT_EQ(lines.size(), 1u);
        const double a = c.degrees * std::numbers::pi / 180;
        EXPECT_NEAR(lines[0].second.x, 2 * std::cos(a), 1e-12);
        EXPECT_NEAR(lines[0].second.y, 2 * std::sin(a), 1e-12);
    }
}
