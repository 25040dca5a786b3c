// Point modifiers at the command line: the snap override words, point filters, from, m2p, the
// angle override, temporary tracking points, the stack limit, and deferred tangent and
// perpendicular picks through LINE.
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/snap/modes.hpp"
#include "engine/snap/point_input.hpp"
#include "engine/snap/pointmod.hpp"
#include "engine/snap/tracking.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using brivok_engine::test::draw::model_lines;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
namespace ent = brivok_doc::entity;
// test::draw is named in full: the engine tests' own test::session, on their command table, may be
// in view as well.
using pointmod::Axes;

namespace {

void add_circle(Session& s, Vec2 c, double r) { ASSERT_TRUE(s.add_entity(ent::Circle{c.to3(), r})); }

void near(Vec3 a, Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

// The lines of model space after typing `lines` into a session holding what `setup` added.
std::vector<std::pair<Vec3, Vec3>> drawn(Session& s, std::initializer_list<const char*> lines) {
    for (const char* l : lines) EXPECT_TRUE(s.cmdline(l)) << l;
    return model_lines(s);
}

}  // namespace

TEST(PointModifiers, SnapWords) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"_END", 1}, {"'end", 1}, {"  Endp ", 1}, {"endpoint", 1}, {"_'_end", 1},
        {"en", std::nullopt}, {"endpoints", std::nullopt}, {"", std::nullopt},
        {"cent", 4}, {"centr", 4}, {"centre", 4}, {"center", 4}, {"gcentre", 1024},
        {"appint", 2048}, {"app", 2048}, {"none", 0}, {"non", 0}, {"tan", 256}, {"per", 128},
        {"nea", 512}, {"par", 8192}, {"qua", 16}, {"ins", 64}, {"ext", 4096}, {"nod", 8}, {"int", 32},
    };
    for (const auto& [token, bit] : cases) EXPECT_EQ(pointmod::parse_snap(token), bit) << token;
    EXPECT_EQ(pointmod::snap_name(0), "None");
    EXPECT_EQ(pointmod::snap_name(3), "None");
    EXPECT_EQ(pointmod::snap_name(16384), "None");
    EXPECT_EQ(pointmod::snap_name(1024), "Geometric Center");
    EXPECT_EQ(pointmod::bare(" _'x "), "x");
}

TEST(PointModifiers, Filters) {
    EXPECT_EQ(Axes::parse(".XZ"), (Axes{true, false, true}));
    for (const char* t : {".zx", ".yx", ".xyz", ".", "", "x"}) EXPECT_FALSE(Axes::parse(t)) << t;
    EXPECT_EQ((Axes{false, true, true}).name(), ".YZ");
    EXPECT_EQ((Axes{false, true, true}).need(), "X");
}

TEST(PointModifiers, Accepts) {
    Prompt p("Specify first point", Accept{.point = true});
    EXPECT_TRUE(pointmod::accepts(p));
    p.text = "Select objects or point";
    EXPECT_FALSE(pointmod::accepts(p));
    p = Prompt("Pick", Accept{.point = true, .select = true});
    EXPECT_FALSE(pointmod::accepts(p));
    EXPECT_FALSE(pointmod::accepts(Prompt("Enter a value", Accept{.number = true})));
}

TEST(PointModifiers, OverridesAtALinePrompt) {
    Session s = test::draw::session();
    ASSERT_TRUE(s.add_entity(ent::Line{{0, 0, 0}, {10, 0, 0}}));
    // Each spelling snaps the typed point near (10, 0) to the end; "none" keeps it as typed.
    for (const char* word : {"_END", "'end", " Endp ", "endpoint"}) {
        ASSERT_TRUE(s.cmdline("line")) << word;
        ASSERT_TRUE(s.cmdline(word)) << word;
        ASSERT_TRUE(s.cmdline("10.05,0.05")) << word;
        EXPECT_EQ(s.last_point(), (Vec2{10, 0})) << word;
        s.cancel();
    }
    ASSERT_TRUE(s.cmdline("line"));
    ASSERT_TRUE(s.cmdline("end"));
    ASSERT_TRUE(s.cmdline("none"));  // replaces the override on top
    ASSERT_TRUE(s.cmdline("10.05,0.05"));
    EXPECT_EQ(s.last_point(), (Vec2{10.05, 0.05}));
    s.cancel();
    // "en" is no modifier: at LINE's prompt it is refused as a point.
    ASSERT_TRUE(s.cmdline("line"));
    (void)s.cmdline("en");
    EXPECT_FALSE(s.snap_override());
    s.cancel();
    // Nothing there: the override is used up with a message.
    ASSERT_TRUE(s.cmdline("line"));
    ASSERT_TRUE(s.cmdline("mid"));
    ASSERT_TRUE(s.cmdline("3,3"));
    EXPECT_EQ(s.output().back(), "No Midpoint found for specified point.");
    EXPECT_FALSE(s.snap_override());
}

TEST(PointModifiers, FiltersFromMidAndAngle) {
    Session s = test::draw::session();
    auto first_point = [&](std::initializer_list<const char*> tokens) {
        EXPECT_TRUE(s.cmdline("line"));
        for (const char* t : tokens) EXPECT_TRUE(s.cmdline(t)) << t;
        const auto p = s.last_point();
        s.cancel();
        return p;
    };
    EXPECT_EQ(first_point({".x", "3,9", "7,4"}), (Vec2{3, 4}));
    EXPECT_EQ(first_point({".Y", "3,9", "7,4"}), (Vec2{7, 9}));
    // After .xy only the z is needed: a typed value gives it, where no distance could be measured.
    EXPECT_EQ(first_point({".xy", "3,9", "0"}), (Vec2{3, 9}));
    EXPECT_EQ(first_point({".xy", "3,9", "7,4"}), (Vec2{3, 9}));
    EXPECT_EQ(first_point({"m2p", "0,0", "4,2"}), (Vec2{2, 1}));
    EXPECT_EQ(first_point({"from", "5,5", "@1,2"}), (Vec2{6, 7}));
    // Nested: the midpoint of a filtered point and another.
    EXPECT_EQ(first_point({"mtp", ".x", "2,100", "0,0", "0,4"}), (Vec2{1, 2}));
    // The angle override holds the next point on the ray from the prompt's base.
    ASSERT_TRUE(s.cmdline("line"));
    ASSERT_TRUE(s.cmdline("0,0"));
    ASSERT_TRUE(s.cmdline("<90"));
    EXPECT_EQ(s.output().back(), "Angle Override: 90");
    ASSERT_TRUE(s.cmdline("0.5,3"));
    s.cancel();
    const auto lines = model_lines(s);
    ASSERT_EQ(lines.size(), 1u);
    near(lines[0].second, {0, 3}, "angle override");
}

// A typed distance after an angle override: without a pointer the locked angle itself gives the
// direction; a front end that reports a cursor keeps the side of the ray the cursor is on.
TEST(PointModifiers, TypedDistanceAlongTheLockedAngle) {
    const struct {
        const char* name;
        std::optional<Vec2> cursor;
        std::vector<const char*> lines;
        Vec2 end;
    } cases[] = {
        {"no pointer", std::nullopt, {"line", "3,4", "<45", "10"}, {3 + 10 * std::sqrt(0.5), 4 + 10 * std::sqrt(0.5)}},
        {"no pointer, the angle behind the origin", std::nullopt, {"line", "3,4", "<225", "10"},
         {3 - 10 * std::sqrt(0.5), 4 - 10 * std::sqrt(0.5)}},
        {"a cursor on the far side", Vec2{0, 0}, {"line", "3,4", "<45", "10"},
         {3 - 10 * std::sqrt(0.5), 4 - 10 * std::sqrt(0.5)}},
        {"a cursor on the near side", Vec2{20, 4}, {"line", "3,4", "<45", "10"},
         {3 + 10 * std::sqrt(0.5), 4 + 10 * std::sqrt(0.5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = test::draw::session();
        if (c.cursor) s.set_cursor(*c.cursor);
        for (const char* l : c.lines) ASSERT_TRUE(s.cmdline(l)) << l;
        ASSERT_TRUE(s.cmdline(""));
        const auto lines = model_lines(s);
        ASSERT_EQ(lines.size(), 1u);
        near(lines[0].first, {3, 4}, "start");
        near(lines[0].second, c.end, "end");
    }
}

// The angle override reads its angle as point text reads one after "<": in the drawing's base and
// sense, and without them after "<<" or "<<<".
TEST(PointModifiers, AngleOverrideFollowsTheAngleConventions) {
    const struct {
        const char* token;
        Vec2 end;
        const char* shown;
    } cases[] = {
        {"<0", {0, 10}, "0"},        // ANGBASE 90: north
        {"<90", {10, 0}, "90"},      // clockwise from north: east
        {"<<0", {10, 0}, "0"},       // as typed: east
        {"<<90", {0, 10}, "90"},     // counter-clockwise from east: north
        {"<<<90", {0, 10}, "90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        Session s = test::draw::session();
        auto d = s.doc_mut().value();
        d->header.set_f64("ANGBASE", std::numbers::pi / 2);
        d->header.set_i64("ANGDIR", 1);
        for (const char* l : {"line", "0,0", c.token}) ASSERT_TRUE(s.cmdline(l)) << l;
        EXPECT_EQ(s.output().back(), std::string("Angle Override: ") + c.shown);
        ASSERT_TRUE(s.cmdline("10"));
        ASSERT_TRUE(s.cmdline(""));
        const auto lines = model_lines(s);
        ASSERT_EQ(lines.size(), 1u);
        near(lines[0].second, c.end, "end");
    }
}

// After "from" and its base point, and while tracking, a typed distance and relative point text
// measure from that point (toward the cursor for a distance), not from the prompt's base.
TEST(PointModifiers, TypedInputFromTheHeldPoint) {
    const struct {
        const char* name;
        Vec2 cursor;
        std::vector<const char*> lines;
        Vec2 end;
    } cases[] = {
        {"from, a distance", {10, 0}, {"line", "2,2", "from", "0,0", "5"}, {5, 0}},
        {"tracking, a distance", {0, 9}, {"line", "1,1", "tk", "0,0", "5", ""}, {0, 5}},
        {"tracking, relative text", {0, 9}, {"line", "1,1", "tk", "0,0", "@0,4", ""}, {0, 4}},
        // Modifiers typed on top of "from" measure their points from its base too.
        {"from, a filter's relative point", {10, 0}, {"line", "2,2", "from", "10,10", ".x", "@5,0", "3,3"}, {15, 3}},
        {"from, a midpoint of relative points", {10, 0}, {"line", "2,2", "from", "10,10", "m2p", "@2,0", "@4,2"},
         {13, 11}},
        // An angle override on top of them locks the ray through that point, not the prompt's base.
        {"from, an angle and a distance", {20, 10}, {"line", "2,2", "from", "10,10", "<0", "5"}, {15, 10}},
        {"from, an angle and a point", {20, 10}, {"line", "2,2", "from", "10,10", "<90", "12,14"}, {10, 14}},
        {"tracking, an angle and a distance", {0, 9}, {"line", "1,1", "tk", "0,0", "<90", "5", ""}, {0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = test::draw::session();
        s.set_cursor(c.cursor);
        for (const char* l : c.lines) ASSERT_TRUE(s.cmdline(l)) << l;
        ASSERT_TRUE(s.cmdline(""));
        const auto lines = model_lines(s);
        ASSERT_EQ(lines.size(), 1u);
        near(lines[0].second, c.end, "end");
    }
    // The first point given from a base: the distance runs from that base.
    Session s = test::draw::session();
    s.set_cursor({0, 10});
    for (const char* l : {"line", "from", "0,0", "5", "9,9", ""}) ASSERT_TRUE(s.cmdline(l)) << l;
    // With an angle override as well, where the prompt has no base of its own.
    for (const char* l : {"line", "from", "3,3", "<90", "4", "9,9", ""}) ASSERT_TRUE(s.cmdline(l)) << l;
    const auto lines = model_lines(s);
    ASSERT_EQ(lines.size(), 2u);
    near(lines[0].first, {0, 5}, "start");
    near(lines[1].first, {3, 7}, "start after an angle");
}

// A transparent command typed while modifiers wait neither takes them for its own points nor
// drops them: the waiting command's next point still gets them.
TEST(PointModifiers, ModifiersWaitThroughATransparentCommand) {
    const struct {
        const char* name;
        std::vector<const char*> lines;
        Vec2 end;
    } cases[] = {
        {"filter, before its first point", {"line", "0,0", ".x", "'isoplane", "l", "3,9", "7,4"}, {3, 4}},
        {"filter, after its first point", {"line", "0,0", ".x", "3,9", "'isoplane", "t", "7,4"}, {3, 4}},
        {"from, after its base point", {"line", "0,0", "from", "5,5", "'isoplane", "r", "@1,1"}, {6, 6}},
        {"filter, around a command that takes a point", {"line", "0,0", ".x", "'id", "5,5", "3,9", "7,4"}, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = test::draw::session();
        for (const char* l : c.lines) ASSERT_TRUE(s.cmdline(l)) << l;
        ASSERT_TRUE(s.cmdline(""));
        const auto lines = model_lines(s);
        ASSERT_EQ(lines.size(), 1u);
        near(lines[0].second, c.end, "end");
    }
}

TEST(PointModifiers, TooManyPending) {
    Session s = test::draw::session();
    ASSERT_TRUE(s.cmdline("line"));
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(s.cmdline(i % 2 ? "m2p" : ".x")) << i;
    auto r = s.cmdline("m2p");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Too many point modifiers.");
    EXPECT_EQ(s.point_input()->frames.size(), 32u);
    // The command's end drops what waits.
    s.cancel();
    EXPECT_TRUE(s.point_input()->frames.empty());
}

TEST(PointModifiers, TemporaryTrackingPoints) {
    Session s = test::draw::session();
    ASSERT_TRUE(s.cmdline("line"));
    for (const char* p : {"1,1", "1,1", "2,2"}) {
        ASSERT_TRUE(s.cmdline("tt"));
        ASSERT_TRUE(s.cmdline(p));
    }
    EXPECT_EQ(s.point_input()->tracker.items().size(), 2u);  // the same point once
    EXPECT_FALSE(s.last_point());                            // tracking points are not points
    s.cancel();
    EXPECT_TRUE(s.point_input()->tracker.items().empty());
}

TEST(Tracking, AcquiredItems) {
    namespace tr = snap::tracking;
    tr::Tracker t;
    t.acquire(tr::ObjectPoint{tr::ObjectPoint::Kind::Endpoint, {5, 5}});
    for (int i = 0; i < 8; ++i) t.acquire_temporary({double(i), 0});
    t.acquire_temporary({std::numeric_limits<double>::quiet_NaN(), 0});
    ASSERT_EQ(t.items().size(), 7u);
    EXPECT_TRUE(tr::same(t.items().front(), tr::Temporary{{1, 0}}));
    t.acquire(tr::ObjectPoint{tr::ObjectPoint::Kind::Center, {9, 9}});
    t.release_temporary();
    ASSERT_EQ(t.items().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<tr::ObjectPoint>(t.items()[0]));

    EXPECT_TRUE(tr::same(tr::Direction{{0, 0}, {1, 0}}, tr::Direction{{5, 0}, {1, 0}}));
    EXPECT_FALSE(tr::same(tr::Direction{{0, 0}, {1, 0}}, tr::Direction{{0, 1}, {1, 0}}));
    EXPECT_FALSE(tr::same(tr::CurveLine{{0, 0}, {1, 0}}, tr::CurveCircle{{0, 0}, 1}));
    EXPECT_TRUE(tr::same(tr::CurveCircle{{1, 1}, 2}, tr::CurveCircle{{1, 1}, 2 + 1e-10}));
    EXPECT_FALSE(tr::same(tr::Temporary{{1, 1}}, tr::ObjectPoint{tr::ObjectPoint::Kind::Endpoint, {1, 1}}));

    tr::Track track{{tr::Path{tr::Temporary{{0, 0}}, Vec2{0, 0}}}, {0, 3}, std::nullopt};
    EXPECT_EQ(track.along(), (std::pair{Vec2{0, 0}, Vec2{0, 1}}));
    track.crossing = Vec2{1, 1};
    EXPECT_FALSE(track.along());
    track.crossing.reset();
    track.paths.push_back(track.paths[0]);
    EXPECT_FALSE(track.along());
}

TEST(DeferredLine, TangentAndPerpendicularPicks) {
    {
        Session s = test::draw::session();
        add_circle(s, {0, 0}, 1);
        const auto lines = drawn(s, {"line", "tan", "0.05,1.02", "0,-5", ""});
        ASSERT_EQ(lines.size(), 1u);
        const Vec2 t{lines[0].first.x, lines[0].first.y};
        near(lines[0].second, {0, -5}, "end");
        EXPECT_NEAR(t.len(), 1, 1e-9);
        EXPECT_NEAR(t.dot(Vec2{0, -5} - t), 0, 1e-9);  // tangent: radius square to the line
    }
    {
        // A second point inside the circle: refused, and the next point is tried again.
        Session s = test::draw::session();
        add_circle(s, {0, 0}, 1);
        ASSERT_TRUE(s.cmdline("line"));
        ASSERT_TRUE(s.cmdline("tan"));
        ASSERT_TRUE(s.cmdline("0,1.05"));
        ASSERT_TRUE(s.cmdline("0,0.5"));
        EXPECT_EQ(s.output().back(), "No tangent line through that point; pick another point.");
        ASSERT_TRUE(s.cmdline("5,0"));
        EXPECT_EQ(model_lines(s).size(), 1u);
    }
    {
        // Two tangent picks on two circles: the common tangent nearest the picks (the top one).
        Session s = test::draw::session();
        add_circle(s, {0, 0}, 1);
        add_circle(s, {5, 0}, 1);
        const auto lines = drawn(s, {"line", "tan", "0,1.05", "tan", "5,1.05", ""});
        ASSERT_EQ(lines.size(), 1u);
        near(lines[0].first, {0, 1}, "first touch");
        near(lines[0].second, {5, 1}, "second touch");
    }
}
