/*
 * Builds small drawings in memory, asks which point a cursor snaps to within an aperture radius
 * under a mask of modes, and checks the point and the mode that come back. The plain queries go
 * through at; osnap adds a base point and deferral, and osnap_in adds a chosen index, frozen
 * layers and a clip window. The drawings are local to their tests, so no state passes from one
 * test to another. Within a drawing the order of the add calls matters, since ties go to the first
 * entity and gathering stops at a fixed count. Expected points are mostly worked out in closed
 * form, which allows tight tolerances. The last part also checks directly how a drawn primitive is
 * cut into segments.
 */
#include "engine/snap/snap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/snap/sink.hpp"
#include "engine/spatial/index.hpp"
#include "engine/tests/snap_support.hpp"
#include "engine/select/select.hpp"

namespace brivok_engine::snap::test {
namespace {

using brivok_geom::kPi;

TEST(Osnap, OffModesAndBadInputFindNothing) {
    Drawing d = Drawing::new_imperial();
    add(d, line({0, 0}, {10, 0}));
    // The cursor lies exactly on the line's end, so the mask alone makes these three come back
    // empty. kOff wins over a mode set beside it.
    EXPECT_FALSE(at(d, {0, 0}, 1, 0).found());
    EXPECT_FALSE(at(d, {0, 0}, 1, kOff).found());
    EXPECT_FALSE(at(d, {0, 0}, 1, kEndpoint | kOff).found());
    // A cursor that is not a number, a zero aperture and an infinite one are refused, though in
    // the last two the cursor is right on an endpoint.
    EXPECT_FALSE(at(d, {NAN, 0}, 1, kEndpoint).found());
    EXPECT_FALSE(at(d, {0, 0}, 0, kEndpoint).found());
    EXPECT_FALSE(at(d, {0, 0}, INFINITY, kEndpoint).found());
    // Extension and Parallel are accepted but give nothing.
    EXPECT_FALSE(at(d, {0, 0}, 1, kExtension | kParallel).found());
    // The same drawing and mode with usable input do find the end, so the empty answers above come
    // from the input and not from the drawing.
    const auto r = at(d, {0.1, 0.1}, 1, kEndpoint);
    expect_at(r, {0, 0}, kEndpoint);
    EXPECT_EQ(r.name, "Endpoint");
    EXPECT_EQ(r.status, Status::Found);
}

TEST(Osnap, EndpointBonusAgainstMidpoint) {
    struct Case {
        const char* name;
        double mid_y;
        std::uint32_t want;
    };
    // The endpoint lies at 0.9 r; it scores 0.9 r − 0.15 r = 0.75 r.
    const Case cases[] = {{"midpoint at 0.8 r", 0.8, kEndpoint}, {"midpoint at 0.7 r", 0.7, kMidpoint}};
    // The lower score wins: 0.75 beats the midpoint's 0.8 but loses to 0.7, although at 0.8 the
    // midpoint is nearer to the cursor than the endpoint at 0.9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::new_imperial();
        add(d, line({0.9, 0}, {5, 0}));
        // Symmetric about x = 0, so its midpoint is (0, mid_y), while its own ends lie 3 away and
        // stay outside the aperture of 1.
        add(d, line({-3, c.mid_y}, {3, c.mid_y}));
        const auto r = at(d, {0, 0}, 1, kEndpoint | kMidpoint);
        ASSERT_TRUE(r.found());
        EXPECT_EQ(r.mode, c.want);
    }
}

TEST(Osnap, TiesGoToTheEntityVisitedFirstAndTheRadiusIsInclusive) {
    Drawing d = Drawing::new_imperial();
    add(d, line({1, 0}, {5, 0}));
    add(d, line({-1, 0}, {-5, 0}));
    // Both ends are exactly 1 from the cursor, equal to the radius. Being found at all shows the
    // limit is inclusive, and (1, 0) wins because its line was added first.
    expect_at(at(d, {0, 0}, 1, kEndpoint), {1, 0}, kEndpoint);
    // With the largest double below 1 as the radius neither end is reached: the endpoint bonus
    // lowers a score but does not widen the aperture.
    EXPECT_FALSE(at(d, {0, 0}, std::nextafter(1.0, 0.0), kEndpoint).found());
}

TEST(Osnap, PointsByEntityKind) {
    // The entities start 20 apart along x and the aperture below is 0.5, so a query meets the
    // points of one entity. The ray and the construction line run on along y = 0, but they offer
    // no point of the queried modes there.
    Drawing d = Drawing::new_imperial();
    add(d, arc({0, 0}, 2, 0, kPi / 2));
    add(d, circle({20, 0}, 1));
    add(d, ent::Ellipse{{40, 0, 0}, {2, 0, 0}, 0.5, 0, kPi});
    add(d, ent::Point{{60, 0, 0}});
    add(d, ent::EntityKind::of<Type::Ray>(ent::RayLine{{80, 0, 0}, {1, 0, 0}}));
    add(d, ent::EntityKind::of<Type::XLine>(ent::RayLine{{100, 0, 0}, {1, 0, 0}}));
    add(d, ent::EntityKind::of<Type::Solid>(ent::Solid{{Vec3{120, 0, 0}, Vec3{121, 0, 0}, Vec3{120, 1, 0}, Vec3{121, 1, 0}}}));
    ent::Text t;
    t.insert = {140, 0, 0};
    t.height = 0.2;
    t.value = "T";
    add(d, t);
    struct Case {
        const char* name;
        Vec2 cursor;
        std::uint32_t modes;
        Vec2 want;
        std::uint32_t mode;
    };
    // The arc of radius 2 from 0 to π/2 has its middle at π/4, which is (2·cos π/4, 2·sin π/4) =
    // (√2, √2).
    const double s = std::sqrt(2.0);
    // The half ellipse has semi-axes 2 and 1 and runs from (42, 0) over (40, 1) to (38, 0), so its
    // top serves both as a quadrant and as the midpoint; the mask decides which mode is reported.
    const Case cases[] = {
        {"arc start", {2.1, 0}, kEndpoint, {2, 0}, kEndpoint},
        {"arc end", {0, 2.1}, kEndpoint, {0, 2}, kEndpoint},
        {"arc midpoint", {s, s}, kMidpoint, {s, s}, kMidpoint},
        {"arc centre", {0.1, 0}, kCenter, {0, 0}, kCenter},
        {"arc quadrant", {2, 0.1}, kQuadrant, {2, 0}, kQuadrant},
        {"circle quadrant", {20, -1.1}, kQuadrant, {20, -1}, kQuadrant},
        {"ellipse centre", {40, 0.1}, kCenter, {40, 0}, kCenter},
        {"ellipse quadrant", {40.1, 0.8}, kQuadrant, {40, 1}, kQuadrant},
        {"elliptical arc end", {38.1, 0}, kEndpoint, {38, 0}, kEndpoint},
        {"elliptical arc midpoint", {40, 0.9}, kMidpoint, {40, 1}, kMidpoint},
        {"point", {60.1, 0}, kNode, {60, 0}, kNode},
        {"ray base", {80.1, 0.1}, kEndpoint, {80, 0}, kEndpoint},
        {"solid corner", {121.1, 1.1}, kEndpoint, {121, 1}, kEndpoint},
        {"text insertion", {140.1, 0}, kInsertion, {140, 0}, kInsertion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_at(at(d, c.cursor, 0.5, c.modes), c.want, c.mode, 1e-9);
    }
    // A quadrant outside the arc's sweep, a construction line's base, a text's point as a node.
    EXPECT_FALSE(at(d, {-2, 0}, 0.5, kQuadrant).found());
    EXPECT_FALSE(at(d, {100, 0}, 0.5, kEndpoint).found());
    EXPECT_FALSE(at(d, {140, 0}, 0.5, kNode).found());
    EXPECT_FALSE(at(d, {20, 0}, 0.5, kEndpoint | kMidpoint).found());  // a circle has no ends
}

// A multileader is snapped on the lines it draws: from its arrow through its vertices to the
// landing point, and the landing line; a leader of one vertex, as MLEADER makes it, too.
TEST(Osnap, MultileaderLinesRunToTheLanding) {
    Drawing d = Drawing::new_imperial();
    ent::MLeader ml;
    // The single vertex is the arrow. The line drawn from it to the landing at (5, 5) has its
    // midpoint at (2.5, 2.5) and crosses y = 3 at (3, 3).
    ml.leaders = {{Vec3{0, 0, 0}}};
    ml.landing = {5, 5, 0};
    // The landing line runs on from the landing by this length, so its far end is (5.5, 5).
    ml.dogleg = 0.5;
    add(d, ml);
    add(d, line({0, 3}, {4, 3}));
    ent::MLeader curved = ml;
    curved.leaders = {{Vec3{20, 0, 0}, Vec3{22, 3, 0}}};
    curved.landing = {25, 5, 0};
    curved.spline = true;
    add(d, curved);
    struct Case {
        const char* name;
        Vec2 cursor;
        std::uint32_t modes;
        Vec2 want;
    };
    const Case cases[] = {
        {"arrow", {0.05, 0.05}, kEndpoint, {0, 0}},
        {"landing", {5.05, 4.95}, kEndpoint, {5, 5}},
        {"landing line end", {5.55, 5.05}, kEndpoint, {5.5, 5}},
        {"leader midpoint", {2.45, 2.5}, kMidpoint, {2.5, 2.5}},
        {"leader crossing", {3.05, 3.05}, kIntersection, {3, 3}},
        {"spline leader arrow", {20.05, 0.05}, kEndpoint, {20, 0}},
        {"spline leader landing", {25.05, 5.05}, kEndpoint, {25, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case asks for one mode only, so its mask is also the mode expected back.
        expect_at(at(d, c.cursor, 0.2, c.modes), c.want, c.modes, 1e-9);
    }
    // The straight leader lies on x = y, so equal coordinates are enough to show that the point is
    // on it. The line at y = 3 is 0.4 away, outside the aperture.
    const auto near = at(d, {2.5, 2.6}, 0.2, kNearest);
    ASSERT_TRUE(near.found());
    EXPECT_NEAR(near.point.x, near.point.y, 1e-9);
}

TEST(Osnap, TextJustification) {
    Drawing d = Drawing::new_imperial();
    ent::Text left;
    left.insert = {0, 0, 0};
    left.height = 1;
    left.value = "Text";
    left.alignPt = Vec3{5, 0, 0};  // kept but unused at left-baseline
    add(d, left);
    // Copied from the left-aligned text, so only the two points and the justification differ
    // between the cases.
    ent::Text right = left;
    right.insert = {20, 0, 0};
    right.alignPt = Vec3{25, 0, 0};
    right.halign = ent::HAlign::Right;
    add(d, right);
    ent::Text fit = right;
    fit.insert = {40, 0, 0};
    fit.alignPt = Vec3{45, 0, 0};
    // Fit text spans from insert to alignPt and snaps at insert, unlike Right, which snaps at
    // alignPt.
    fit.halign = ent::HAlign::Fit;
    add(d, fit);
    expect_at(at(d, {0.2, 0}, 1, kInsertion), {0, 0}, kInsertion);
    // The second point of the left-aligned text is stored but must not be offered. The check at
    // (20, 0) is its mirror: the insert of a right-aligned text is not offered either.
    EXPECT_FALSE(at(d, {5, 0}, 1, kInsertion).found());
    expect_at(at(d, {25.2, 0}, 1, kInsertion), {25, 0}, kInsertion);
    EXPECT_FALSE(at(d, {20, 0}, 1, kInsertion).found());
    expect_at(at(d, {40.2, 0}, 1, kInsertion), {40, 0}, kInsertion);
}

// Centres and insertion points that lie off what the entity draws are found, by the plain scan
// of a small space and through the index of a large one alike.
TEST(Osnap, PointsOffTheDrawnBox) {
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "scanned");
        Drawing d = Drawing::new_imperial();
        // From 1.4 to 1.7 radians at radius 10 only a short piece near (0, 10) is drawn, so the
        // centre lies about 10 away from the arc's own box. A search that picked entities by that
        // box alone would miss it.
        add(d, arc({0, 0}, 10, 1.4, 1.7));
        add(d, ent::Ellipse{{30, 0, 0}, {10, 0, 0}, 0.5, 1.4, 1.7});
        ent::LwPolyline pl;
        pl.vertices = {{{60, 10}, 0.1}, {{50, 10}, 0.0}};
        add(d, pl);
        // The arc's centre is (5, 5) in the block. Inserted at (80, 0) it lands on (85, 5); turned
        // by π/2 it becomes (-5, 5), and inserted at (0, -40) it lands on (-5, -35).
        define_block(d, "RING", {arc({5, 5}, 10, 1.4, 1.7)});
        add(d, ref("RING", {80, 0}));
        add(d, ref("RING", {0, -40}, 1, 1, kPi / 2));
        ent::Text t;
        t.insert = {0, 40, 0};
        t.alignPt = Vec3{0, 40, 0};
        t.valign = ent::VAlign::Bottom;
        t.height = 1;
        t.value = "BL";
        add(d, t);
        // A text that draws nothing offers nothing.
        ent::Text blank = t;
        blank.insert = Vec3{0, 60, 0};
        blank.alignPt = blank.insert;
        blank.value = " ";
        add(d, blank);
        if (indexed) {
            // These lines lie far from the queried points and only make the space large enough to
            // be indexed. The assertion below stops the test if no index is given, as the second
            // pass would then check nothing new.
            for (int i = 0; i < 300; ++i) add(d, line({500.0 + i, 500}, {500.5 + i, 500}));
            ASSERT_TRUE(select::index_for(d, kModel));
        }
        // Radius from chord c and bulge b is c(1 + b²) / 4b, here 10.1 / 0.4 = 25.25. The arc
        // rises c·b / 2 = 0.5 above its chord at y = 10, so the centre lies 24.75 below the chord,
        // at y = -14.75.
        const double bulge_r = 10.0 * (1 + 0.01) / (4 * 0.1);  // chord 10, bulge 0.1
        struct Case {
            const char* name;
            Vec2 want;
            std::uint32_t mode;
        };
        const Case cases[] = {
            {"centre of a short arc", {0, 0}, kCenter},
            {"centre of a short elliptical arc", {30, 0}, kCenter},
            {"centre of a polyline's arc piece", {55, 10 - (bulge_r - 10.0 * 0.1 / 2)}, kCenter},
            {"insertion point of a block drawn away from its base", {80, 0}, kInsertion},
            {"centre of an arc inside a block", {85, 5}, kCenter},
            {"centre of an arc inside a turned block", {-5, -35}, kCenter},
            {"bottom-aligned text", {0, 40}, kInsertion},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            expect_at(at(d, c.want + Vec2{0.01, 0.01}, 0.1, c.mode), c.want, c.mode, 1e-9);
        }
        EXPECT_FALSE(at(d, {0.01, 60.01}, 0.1, kInsertion).found());
    }
}

TEST(Osnap, HatchesOnlyWithTheHatchBit) {
    Drawing d = Drawing::new_imperial();
    ent::Hatch h;
    h.solid = true;
    // The loop is a closed 4 by 4 square. The cursors below lie 0.1 outside its right edge or 0.14
    // from its corner (4, 4), well inside the aperture, so only the missing bit keeps them from
    // snapping.
    h.loops.push_back({{{{0, 0}}, {{4, 0}}, {{4, 4}}, {{0, 4}}}, true, {}});
    add(d, h);
    EXPECT_FALSE(at(d, {4.1, 4.1}, 0.5, kEndpoint).found());
    EXPECT_FALSE(at(d, {4.1, 2}, 0.5, kNearest).found());  // not even primitives
    // The hatch bit only admits hatches to the search; the mode reported is still the plain
    // endpoint.
    expect_at(at(d, {4.1, 4.1}, 0.5, kEndpoint | kHatches), {4, 4}, kEndpoint);
}

TEST(Osnap, NearestOnlyWhenNothingElseQualifies) {
    Drawing d = Drawing::new_imperial();
    add(d, line({0, 0}, {10, 0}));
    add(d, circle({20, 0}, 2));
    expect_at(at(d, {3, 0.2}, 0.5, kNearest | kEndpoint), {3, 0}, kNearest);
    // The nearest point is 0.2 away and the endpoint 0.36, or 0.285 with its bonus of 0.15 times
    // the radius. The endpoint still wins, so Nearest is a fallback and is not scored against the
    // other modes.
    expect_at(at(d, {0.3, 0.2}, 0.5, kNearest | kEndpoint), {0, 0}, kEndpoint);
    const auto r = at(d, {20, 2.3}, 0.5, kNearest);
    expect_at(r, {20, 2}, kNearest, 1e-12);
    EXPECT_EQ(r.name, "Nearest");
}

TEST(Osnap, Intersections) {
    Drawing d = Drawing::new_imperial();
    add(d, line({-5, 0}, {5, 0}));
    add(d, line({0, -5}, {0, 5}));
    add(d, line({20, 0}, {25, 0}));
    add(d, line({19, 1}, {19, 5}));  // its extension meets the other's at (19, 0)
    expect_at(at(d, {0.2, 0.1}, 0.5, kIntersection), {0, 0}, kIntersection);
    EXPECT_FALSE(at(d, {19.1, 0.1}, 0.5, kIntersection).found());
    // The segments themselves end about 0.91 from the cursor, inside the aperture of 1.5, while
    // their extensions meet 0.14 from it.
    auto r = at(d, {19.1, 0.1}, 1.5, kApparent);
    expect_at(r, {19, 0}, kApparent);
    EXPECT_EQ(r.name, "Apparent Intersection");
    // Without Intersection, a plain crossing counts as an apparent one.
    expect_at(at(d, {0.2, 0.1}, 0.5, kApparent), {0, 0}, kApparent);
    // A circle through a line: both crossings near the cursor, the nearer wins.
    Drawing c = Drawing::new_imperial();
    add(c, circle({0, 0}, 1));
    add(c, line({-5, 0.5}, {5, 0.5}));
    // On y = 0.5 the unit circle has x² = 1 - 0.25, so the right-hand crossing is at √0.75, about
    // 0.866, some 0.07 from the cursor.
    expect_at(at(c, {0.8, 0.5}, 0.5, kIntersection), {std::sqrt(0.75), 0.5}, kIntersection, 1e-12);
}

// Crossings and nearest points on ellipses and splines lie on the curves themselves, not on
// the chords the search tessellates them into.
TEST(Osnap, CurvePointsAreExactNotOnChords) {
    brivok_geom::Spline arch;  // (4t, 8t(1 − t)): y = 2x − x²/2
    arch.degree = 2;
    arch.control = {{0, 0}, {2, 4}, {4, 0}};
    arch.knots = {0, 0, 0, 1, 1, 1};
    // Semi-axes 10 and 5. The point (6, 4) is on it because 36/100 + 16/25 = 0.36 + 0.64 = 1.
    const ent::EntityKind wide = ent::Ellipse{{0, 0, 0}, {10, 0, 0}, 0.5, 0, brivok_geom::kTau};
    const ent::EntityKind tall = ent::Ellipse{{0, 0, 0}, {0, 10, 0}, 0.5, 0, brivok_geom::kTau};
    // The two ellipses are one shape turned by a right angle, so they cross where x = y: x²/100 +
    // x²/25 = 1 gives x² = 20.
    const double s20 = std::sqrt(20.0);
    // The normal of x²/100 + y²/25 = 1 at (6, 4).
    const Vec2 n = Vec2{0.06, 0.16}.normalized();
    struct Case {
        const char* name;
        std::vector<ent::EntityKind> kinds;
        Vec2 cursor;
        std::uint32_t mode;
        Vec2 want;
    };
    // The arc case solves x² + y² = 36 with x² + 4y² = 100, giving y² = 64/3 and x² = 44/3. In the
    // nearest cases the cursor is moved 0.05 along the normal, so the nearest point is exactly
    // where it started; the spline has slope 2 - x = 1 at (1, 1.5), hence the normal (-1, 1).
    const Case cases[] = {
        {"ellipse and line", {wide, line({6, -10}, {6, 10})}, {6.05, 4.03}, kIntersection, {6, 4}},
        {"two ellipses", {wide, tall}, {s20 + 0.05, s20 - 0.03}, kIntersection, {s20, s20}},
        {"ellipse and arc", {wide, arc({0, 0}, 6, 0, kPi / 2)}, {3.85, 4.6}, kIntersection,
         {std::sqrt(44.0 / 3.0), std::sqrt(36.0 - 44.0 / 3.0)}},
        {"spline and line", {arch, line({1, -5}, {1, 5})}, {1.05, 1.53}, kIntersection, {1, 1.5}},
        {"nearest outside an ellipse", {wide}, Vec2{6, 4} + n * 0.05, kNearest, {6, 4}},
        {"nearest inside an ellipse", {wide}, Vec2{6, 4} - n * 0.05, kNearest, {6, 4}},
        {"nearest on a spline", {arch}, Vec2{1, 1.5} + Vec2{-1, 1}.normalized() * 0.05, kNearest, {1, 1.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::new_imperial();
        for (const auto& k : c.kinds) add(d, k);
        expect_at(at(d, c.cursor, 0.125, c.mode), c.want, c.mode, 1e-9);
    }
}

// Where an ellipse or a spline touches another curve, or crosses it less deeply than its chords
// stray, no chords cross: the point is still found, on the curves.
TEST(Osnap, TouchesAndShallowCrossingsOfChordedCurves) {
    const ent::EntityKind wide = ent::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, brivok_geom::kTau};
    // The tangent of x²/16 + y²/4 = 1 at the parameter 1.
    const Vec2 at1{4 * std::cos(1.0), 2 * std::sin(1.0)};
    // The derivative of (4 cos t, 2 sin t) at t = 1, left unnormalised; only its direction
    // matters, since the line runs five times this vector to both sides of the touching point.
    const Vec2 dir = Vec2{-4 * std::sin(1.0), 2 * std::cos(1.0)};
    brivok_geom::Spline arch;  // (4t, 8t(1 − t)): its top at (2, 2)
    arch.degree = 2;
    arch.control = {{0, 0}, {2, 4}, {4, 0}};
    arch.knots = {0, 0, 0, 1, 1, 1};
    // 1e-4 below the ellipse's top, far less than its chords stray (4e-3): crossings at
    // x = ±4·sqrt(1 − (1.9999 / 2)²).
    const double shallow = 4 * std::sqrt(1 - 0.99995 * 0.99995);
    struct Case {
        const char* name;
        std::vector<ent::EntityKind> kinds;
        Vec2 cursor;
        Vec2 want;
    };
    // The second ellipse reaches from x = 4 to 12 and meets the first at its tip (4, 0); the
    // circle's lowest point is the ellipse's top (0, 2). The shallow line crosses at x of about
    // ±0.04, and both crossings are inside the aperture from a cursor near x = 0.05, so the
    // nearer, right-hand one must win.
    const Case cases[] = {
        {"line touching an ellipse", {wide, line(at1 - dir * 5, at1 + dir * 5)}, at1 + Vec2{0.01, 0.01}, at1},
        {"ellipse touching an ellipse", {wide, ent::Ellipse{{8, 0, 0}, {4, 0, 0}, 0.25, 0, brivok_geom::kTau}},
         {4.01, 0.01}, {4, 0}},
        {"circle touching an ellipse", {wide, circle({0, 3}, 1)}, {0.01, 2.01}, {0, 2}},
        {"line touching a spline", {arch, line({-1, 2}, {5, 2})}, {2.01, 2.01}, {2, 2}},
        {"line crossing an ellipse shallowly", {wide, line({-5, 1.9999}, {5, 1.9999})}, {shallow + 0.01, 2},
         {shallow, 1.9999}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::new_imperial();
        for (const auto& k : c.kinds) add(d, k);
        expect_at(at(d, c.cursor, 0.125, kIntersection), c.want, kIntersection, 1e-9);
    }
}

// Many fine curves crossing inside the aperture: the search still ends, and finds a crossing.
TEST(Osnap, DenseCurvesInTheApertureStayBounded) {
    Drawing d = Drawing::new_imperial();
    // Turned in steps of π/400 over half a turn, the ellipses are distinct and share a centre, so
    // any two of them cross. That makes 400·399/2 = 79800 crossing pairs, with all the curves
    // within 0.4 of the cursor.
    for (int i = 0; i < 400; ++i) {
        const double a = i * kPi / 400.0;
        add(d, ent::Ellipse{{0, 0, 0}, {std::cos(a) * 0.4, std::sin(a) * 0.4, 0}, 0.3, 0, brivok_geom::kTau});
    }
    const auto r = at(d, {0, 0}, 1.0, kIntersection);
    // Only that some crossing is found is checked, not which one, so a search that stops at a
    // limit passes too.
    ASSERT_TRUE(r.found());
    EXPECT_EQ(r.mode, kIntersection);
}

TEST(Osnap, PerpendicularAndTangentFromTheBase) {
    Drawing d = Drawing::new_imperial();
    add(d, line({0, 0}, {10, 0}));
    add(d, circle({20, 0}, 1));
    // The foot may lie beyond the segment.
    auto r = osnap(d, kModel, {10.3, 0.1}, 0.5, kPerpendicular, Vec2{10.3, 5}, false);
    // The line ends at x = 10, so this foot is 0.3 beyond it, on the line's extension.
    expect_at(r, {10.3, 0}, kPerpendicular);
    r = osnap(d, kModel, {19, 0.1}, 0.5, kPerpendicular, Vec2{10, 0}, false);
    expect_at(r, {19, 0}, kPerpendicular);
    const Vec2 base{20, 3};
    // From a base 3 away from the centre of a circle of radius 1, the radius to a touching point
    // makes an angle of acos(1/3) with the direction to the base. That direction is π/2 here, so
    // the right-hand point is at π/2 - a.
    const double a = std::acos(1.0 / 3.0);
    const Vec2 touch{20 + std::cos(kPi / 2 - a), std::sin(kPi / 2 - a)};
    r = osnap(d, kModel, touch + Vec2{0.05, 0}, 0.5, kTangent, base, false);
    expect_at(r, touch, kTangent, 1e-12);
}

TEST(Osnap, DeferredTangentAndPerpendicular) {
    Drawing d = Drawing::new_imperial();
    add(d, circle({0, 0}, 1));
    add(d, line({10, 0}, {20, 0}));
    // Without a base and without deferral there is nothing to give.
    EXPECT_FALSE(at(d, {0, 1.1}, 0.5, kTangent).found());
    // No base and the last argument true: the result names the curve that was picked and leaves
    // the tangent to be worked out once another point is known.
    auto r = osnap(d, kModel, {0, 1.1}, 0.5, kTangent, std::nullopt, true);
    ASSERT_TRUE(r.found());
    ASSERT_TRUE(r.deferred);
    EXPECT_EQ(r.name, "Deferred Tangent");
    EXPECT_EQ(r.deferred->shape, DeferredSnap::Shape::Circle);
    EXPECT_EQ(r.deferred->radius, 1.0);
    // The pick is the cursor brought onto the curve, (0, 1.1) to (0, 1), and it is also given as
    // the snap point for the time being.
    EXPECT_EQ(r.deferred->pick, (Vec2{0, 1}));
    EXPECT_EQ(r.point, (Vec2{0, 1}));
    r = osnap(d, kModel, {12, 0.2}, 0.5, kPerpendicular, std::nullopt, true);
    ASSERT_TRUE(r.deferred);
    EXPECT_EQ(r.name, "Deferred Perpendicular");
    EXPECT_EQ(r.deferred->shape, DeferredSnap::Shape::Line);
    // A line is passed on with both its ends, not just the picked place, so the foot can be worked
    // out later anywhere along it.
    EXPECT_EQ(r.deferred->a, (Vec2{10, 0}));
    EXPECT_EQ(r.deferred->b, (Vec2{20, 0}));
    EXPECT_EQ(r.deferred->pick, (Vec2{12, 0}));
    // Perpendicular alone takes circles in the circle form.
    r = osnap(d, kModel, {0, 1.1}, 0.5, kPerpendicular, std::nullopt, true);
    ASSERT_TRUE(r.deferred);
    EXPECT_EQ(r.deferred->mode, kPerpendicular);
    EXPECT_EQ(r.deferred->shape, DeferredSnap::Shape::Circle);
    // A real candidate beats deferral.
    r = osnap(d, kModel, {10.1, 0.1}, 0.5, kPerpendicular | kEndpoint, std::nullopt, true);
    // The perpendicular could be deferred at 0.1 from the cursor, yet the endpoint at 0.14 is
    // taken: deferral is not weighed by distance against a point already known.
    EXPECT_FALSE(r.deferred);
    EXPECT_EQ(r.mode, kEndpoint);
}

TEST(Osnap, GeometricCenter) {
    Drawing d = Drawing::new_imperial();
    ent::LwPolyline square;
    square.vertices = {{{0, 0}}, {{4, 0}}, {{4, 4}}, {{0, 4}}};
    square.closed = true;
    add(d, square);
    ent::LwPolyline open = square;
    open.closed = false;
    // The same outline moved 10 to the right and left open; its centre would be (12, 2), but only
    // closed outlines have one.
    for (auto& v : open.vertices) v.p.x += 10;
    add(d, open);
    expect_at(at(d, {2.5, 2}, 1, kGeometricCenter), {2, 2}, kGeometricCenter, 1e-12);
    EXPECT_FALSE(at(d, {12, 2}, 1, kGeometricCenter).found());
}

// Outlines with arc pieces: the centre of the area they bound, exactly.
TEST(Osnap, GeometricCenterOfArcOutlines) {
    const double y_half_disc = 20.0 / (3.0 * kPi);  // 4r / 3π for r = 5
    // A 10 × 10 square whose top side bows in by a half disc of radius 5.
    const double bitten = 10.0 * 10.0 - kPi * 25.0 / 2.0;
    // The square's moment less that of the bite, over the area left. The half disc hangs from y =
    // 10, so its centroid is at 10 - 2.122 = 7.878, and (500 - 39.27·7.878) / 60.73 is about
    // 3.139.
    const double y_bitten = (100.0 * 5.0 - kPi * 25.0 / 2.0 * (10.0 - y_half_disc)) / bitten;
    // A bulge b on a chord of 10 adds a parabolic cap of area 4/3·5·(5b) whose centroid lies
    // 2/5 of the height 5b above the chord (exact to b²).
    const double cap = 4.0 / 3.0 * 5.0 * 5e-4;
    // With b = 1e-4 the cap is 5e-4 high and its area about 0.00333, which lifts the centre by
    // about 1.7e-4. The tolerance of 1e-10 is far finer, so treating the arc as its chord would
    // fail.
    const double y_shallow = (100.0 * 5.0 + cap * (10.0 + 0.4 * 5e-4)) / (100.0 + cap);
    struct Case {
        const char* name;
        std::vector<brivok_geom::PolyVertex> vertices;
        Vec2 want;
    };
    // A bulge belongs to the piece that starts at its vertex, including the closing piece; 1 is a
    // half circle, and the sign gives the turn. The bulge of 1e-11 means a radius of 2.5e11, yet
    // it shifts the centre by only about 2e-11, so (5, 5) holds within the tolerance.
    const Case cases[] = {
        {"half disc, counter-clockwise", {{{0, 0}}, {{10, 0}, 1.0}}, {5, y_half_disc}},
        {"half disc, clockwise", {{{10, 0}}, {{0, 0}, -1.0}}, {5, y_half_disc}},
        {"square with a bite", {{{0, 0}}, {{10, 0}}, {{10, 10}, -1.0}, {{0, 10}}}, {5, y_bitten}},
        {"square with a nearly flat arc", {{{0, 0}}, {{10, 0}}, {{10, 10}, 1e-11}, {{0, 10}}}, {5, 5}},
        {"square with a shallow arc", {{{0, 0}}, {{10, 0}}, {{10, 10}, 1e-4}, {{0, 10}}}, {5, y_shallow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::new_imperial();
        ent::LwPolyline pl;
        pl.vertices = c.vertices;
        pl.closed = true;
        add(d, pl);
        expect_at(at(d, c.want + Vec2{0.05, 0.03}, 0.125, kGeometricCenter), c.want, kGeometricCenter, 1e-10);
    }
}

// Far from the origin the centre is as exact as near it, for straight, arc and spline outlines.
TEST(Osnap, GeometricCenterFarFromTheOrigin) {
    // At this offset doubles are about 2e-10 apart, but products of two coordinates reach 1.5e12,
    // where they are 2.4e-4 apart. An area sum over absolute coordinates could not be relied on
    // for the 1e-7 asked below; it has to be taken from a point near the outline.
    const Vec2 o{1234567.891, 1234567.891};
    const auto moved = [&](std::vector<brivok_geom::PolyVertex> vs) {
        ent::LwPolyline pl;
        for (auto& v : vs) v.p = v.p + o;
        pl.vertices = std::move(vs);
        pl.closed = true;
        return ent::EntityKind(pl);
    };
    const std::vector<Vec2> ring{o + Vec2{0, 0}, o + Vec2{4, 0}, o + Vec2{4, 4}, o + Vec2{0, 4}};
    struct Case {
        const char* name;
        ent::EntityKind kind;
        Vec2 want;  // from o
    };
    const Case cases[] = {
        {"rectangle", moved({{{0, 0}}, {{4, 0}}, {{4, 3}}, {{0, 3}}}), {2, 1.5}},
        {"half disc", moved({{{0, 0}}, {{10, 0}, 1.0}}), {5, 20.0 / (3.0 * kPi)}},
        {"closed spline", brivok_geom::Spline::from_fit(ring, true), {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::new_imperial();
        add(d, c.kind);
        expect_at(at(d, o + c.want + Vec2{0.05, 0.03}, 0.125, kGeometricCenter), o + c.want, kGeometricCenter, 1e-7);
    }
}

TEST(Osnap, ClipWindowAndFrozenLayers) {
    Drawing d = Drawing::new_imperial();
    add(d, line({0, 0}, {10, 0}), "A");
    // The layer is named "A" and the frozen list says "a": layer names match without regard to
    // case.
    const std::vector<std::string> frozen{"a"};
    EXPECT_FALSE(osnap_in(d, kModel, nullptr, {0.1, 0}, 1, kEndpoint, std::nullopt, false, frozen, std::nullopt).found());
    // The window starts at x = 0.05, which cuts off the endpoint at (0, 0) but keeps the cursor.
    // The endpoint is then not offered, and Nearest takes over on the part of the line inside the
    // window.
    const Bounds2 clip = Bounds2::of({0.05, -1}, {5, 1});
    EXPECT_FALSE(osnap_in(d, kModel, nullptr, {0.1, 0}, 1, kEndpoint, std::nullopt, false, {}, clip).found());
    expect_at(osnap_in(d, kModel, nullptr, {0.1, 0}, 1, kEndpoint | kNearest, std::nullopt, false, {}, clip), {0.1, 0},
              kNearest);
    // Invisible entities and layers that are off do not snap.
    d.layer("A")->on = false;
    EXPECT_FALSE(at(d, {0.1, 0}, 1, kEndpoint).found());
}

TEST(Osnap, AtMostTwoThousandEntitiesAreGathered) {
    Drawing d = Drawing::new_imperial();
    // 2000 long lines through the aperture, then one whose end lies under the cursor.
    for (int i = 0; i < 2000; ++i) add(d, line({-100, 0.5 + i * 1e-4}, {100, 0.5 + i * 1e-4}));
    // The lines before it lie at y from 0.5 to 0.7, across the aperture, with their ends 100 away:
    // they use up the limit without offering an endpoint. As number 2001 this line is not
    // gathered; below, as number 2000, it is.
    add(d, line({0, 0}, {0, -10}));
    EXPECT_FALSE(at(d, {0, 0}, 1, kEndpoint).found());
    Drawing fewer = Drawing::new_imperial();
    for (int i = 0; i < 1999; ++i) add(fewer, line({-100, 0.5 + i * 1e-4}, {100, 0.5 + i * 1e-4}));
    add(fewer, line({0, 0}, {0, -10}));
    expect_at(at(fewer, {0, 0}, 1, kEndpoint), {0, 0}, kEndpoint);
}

// The indexed search and the plain scan give the same answers.
TEST(Osnap, IndexAndScanAgree) {
    Drawing d = Drawing::new_imperial();
    // The seed is fixed, so a failure comes back with the same drawing and the same queries.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> at_(0.0, 60.0);
    std::uniform_real_distribution<double> step(-2.0, 2.0);
    for (int i = 0; i < 1500; ++i) {
        const Vec2 p{at_(rng), at_(rng)};
        switch (i % 3) {
            case 0: add(d, line(p, p + Vec2{step(rng), step(rng)})); break;
            // The added 0.1 keeps the radius above zero even when the random step is close to
            // zero.
            case 1: add(d, circle(p, std::fabs(step(rng)) + 0.1)); break;
            default: add(d, arc(p, std::fabs(step(rng)) + 0.1, 1.0, 4.0)); break;
        }
    }
    const auto index = select::index_for(d, kModel);
    ASSERT_TRUE(index);
    const std::uint32_t modes = kEndpoint | kMidpoint | kCenter | kQuadrant | kIntersection | kNearest;
    for (int q = 0; q < 300; ++q) {
        const Vec2 c{at_(rng), at_(rng)};
        // The two calls differ only in the index, given here and null in the next one, which makes
        // that one a plain scan.
        const auto a = osnap_in(d, kModel, index.get(), c, 0.4, modes, std::nullopt, false, {}, std::nullopt);
        const auto b = osnap_in(d, kModel, nullptr, c, 0.4, modes, std::nullopt, false, {}, std::nullopt);
        ASSERT_EQ(a.found(), b.found());
        // When both find nothing there is no point or mode to compare.
        if (!a.found()) continue;
        EXPECT_EQ(a.mode, b.mode);
        // Points are compared exactly, without a tolerance, so the index must lead to the same
        // choice among near-equal candidates as the scan does.
        EXPECT_EQ(a.point, b.point);
    }
}

TEST(Osnap, PrimSegments) {
    using brivok_doc::entity::Prim;
    EXPECT_EQ(prim_segments(Prim{Prim::Point{{1, 1}}}).size(), 0u);
    // A negative radius is taken by its size, and a full circle becomes one arc whose start and
    // end angles are equal.
    const auto circle_piece = prim_segments(Prim{Prim::Circle{{1, 1}, -2}});
    ASSERT_EQ(circle_piece.size(), 1u);
    ASSERT_TRUE(circle_piece[0].as_arc());
    EXPECT_EQ(circle_piece[0].as_arc()->arc.radius, 2.0);
    EXPECT_EQ(circle_piece[0].as_arc()->arc.start, circle_piece[0].as_arc()->arc.end);
    const auto square = prim_segments(Prim{Prim::Polygon{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}});
    ASSERT_EQ(square.size(), 4u);
    // The polygon lists its corners once; the fourth segment closes it back to the first.
    EXPECT_EQ(square[3].end(), (Vec2{0, 0}));
    const auto ray = prim_segments(Prim{Prim::Ray{{0, 0}, {1, 0}, true}});
    ASSERT_EQ(ray.size(), 1u);
    EXPECT_EQ(ray[0].start(), (Vec2{0, 0}));
    // An endless line is cut to a finite segment 1e7 long from its base. With the flag false it
    // reaches as far the other way too, 2e7 in all.
    EXPECT_EQ(ray[0].end(), (Vec2{1e7, 0}));
    const auto xline = prim_segments(Prim{Prim::Ray{{0, 0}, {1, 0}, false}});
    ASSERT_EQ(xline.size(), 1u);
    EXPECT_EQ(xline[0].start(), (Vec2{-1e7, 0}));
    EXPECT_EQ(xline[0].end(), (Vec2{1e7, 0}));
}

// A ray has nothing behind its base to cross or be near; its extension still meets others
// for the apparent intersection, and a construction line runs both ways.
TEST(Osnap, RayReachesFromItsBaseOnly) {
    Drawing d = Drawing::new_imperial();
    add(d, ent::EntityKind::of<Type::Ray>(ent::RayLine{{10, 0, 0}, {1, 0, 0}}));
    add(d, line({9, -1}, {9, 1}));
    add(d, line({12, -1}, {12, 1}));
    add(d, ent::EntityKind::of<Type::XLine>(ent::RayLine{{30, 5, 0}, {1, 0, 0}}));
    add(d, line({9, 4}, {9, 6}));
    // The upright line crosses the ray's carrier at (9, 0), one unit behind the base at x = 10, so
    // there is no true crossing although the cursor is only 0.05 away.
    EXPECT_FALSE(at(d, {9.05, 0}, 0.2, kIntersection).found());
    // The carrier passes 0.05 from the cursor, but the nearest place on the ray is its base, 0.5
    // away and out of reach.
    EXPECT_FALSE(at(d, {9.5, 0.05}, 0.2, kNearest).found());
    expect_at(at(d, {12.05, 0}, 0.2, kIntersection), {12, 0}, kIntersection);
    expect_at(at(d, {11.5, 0.05}, 0.2, kNearest), {11.5, 0}, kNearest);
    expect_at(at(d, {9.05, 0}, 0.2, kApparent), {9, 0}, kApparent);
    // Here the crossing lies 21 behind the base at x = 30 and still counts, because the
    // construction line has no end.
    expect_at(at(d, {9.05, 5}, 0.2, kIntersection), {9, 5}, kIntersection);
}

}  // namespace
}  // namespace brivok_engine::snap::test
