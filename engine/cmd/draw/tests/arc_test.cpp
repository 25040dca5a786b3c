// ARC: the JSON forms, and the value-sequence machine at the command line (its keyword switches,
// typed values, refusals and continuation).
#include "engine/cmd/draw/arc_sequence.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace draw2 = brivok_engine::cmd::draw2;
using brivok_geom::kPi;
using Type = ent::EntityKind::Type;

namespace {

// Angles are compared as plain numbers, not modulo a full turn, so 0 and 2π count as different.
// The expected arcs must therefore hold angles as the engine stores them: -90° is written 3π/2.
// The centre's z is not compared.
void expect_arc(const ent::Arc& got, const ent::Arc& want) {
    EXPECT_NEAR(got.center.x, want.center.x, 1e-9);
    EXPECT_NEAR(got.center.y, want.center.y, 1e-9);
    EXPECT_NEAR(got.radius, want.radius, 1e-9);
    EXPECT_NEAR(got.start, want.start, 1e-9);
    EXPECT_NEAR(got.end, want.end, 1e-9);
}

}  // namespace

// Runs the accepted parameter forms through execute and checks the stored arc, the returned handle
// and the undo label together.
TEST(ArcJson, Forms) {
    struct Case {
        const char* params;
        ent::Arc arc;
    };
    // JSON angles are in degrees and the stored ones in radians, brought within one turn: -90
    // becomes 270° = 3π/2, and 450 becomes 90° = π/2. Equal start and end angles (90 and 90) are
    // accepted here and kept equal.
    const Case cases[] = {
        {R"({"p1":[1,0],"p2":[0,1],"p3":[-1,0]})", {{0, 0, 0}, 1, 0, kPi}},
        // A clockwise pass is stored counter-clockwise.
        {R"({"p1":[-1,0],"p2":[0,1],"p3":[1,0]})", {{0, 0, 0}, 1, 0, kPi}},
        // The end point gives the direction only.
        {R"({"start":[1,0],"center":[0,0],"end":[0,5]})", {{0, 0, 0}, 1, 0, kPi / 2}},
        {R"({"center":[0,0],"radius":2,"start":-90,"end":90})", {{0, 0, 0}, 2, 3 * kPi / 2, kPi / 2}},
        {R"({"center":[0,0],"radius":2,"start":90,"end":90})", {{0, 0, 0}, 2, kPi / 2, kPi / 2}},
        // Numeric angles are no start point: the third form.
        {R"({"center":[0,0],"radius":1,"start":0,"end":450,"p1":[0,0]})", {{0, 0, 0}, 1, 0, kPi / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        // A new session per case keeps the arc count at one and makes the first model entity the
        // arc of this case.
        Session s = session();
        auto r = s.execute("arc", Json::parse(c.params));
        // The result must be known to hold a value before the handle is read from it below; the
        // error text is only evaluated when the check fails.
        ASSERT_TRUE(r) << r.error().text();
        const auto arcs = in_model<Type::Arc>(s);
        ASSERT_EQ(arcs.size(), 1u);
        expect_arc(arcs[0], c.arc);
        EXPECT_EQ(r->at("handle"), model(s)[0].handle.hex());
        // The label sits on the newest undo entry, so this also shows that the command recorded a
        // step.
        EXPECT_EQ((**s.state()).undo_stack().back().label, "Arc");
    }
}

// Each refusal is checked for its exact text and for leaving the drawing as it was. The texts
// differ by cause: a radius of -1 is refused by member name, while a radius of 0 is refused as
// values that define no arc.
TEST(ArcJson, Refusals) {
    // A member of the wrong type counts as missing: "start":"0" is a string, so the number is
    // reported as required. With start and center both at 0,0 the radius would be zero. Two points
    // without a third, an empty object and an array match none of the three forms and get the text
    // that lists them.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"p1":[0,0],"p2":[1,1],"p3":[2,2]})", "points are collinear"},
        {R"({"center":[0,0],"radius":-1,"start":0,"end":90})", "`radius` must be positive"},
        {R"({"center":[0,0],"radius":0,"start":0,"end":90})", "these values do not define an arc"},
        {R"({"center":[0,0],"radius":1,"start":"0","end":90})", "`start` (number) is required"},
        {R"({"center":[0,0],"radius":1,"start":0})", "`end` (number) is required"},
        {R"({"center":[0,0],"start":0,"end":1})", "`radius` (number) is required"},
        {R"({"start":[0,0],"center":[0,0],"end":[1,0]})", "these values do not define an arc"},
        {R"({"p1":[0,0],"p2":[1,0]})", "give {p1,p2,p3}, {start,center,end} or {center,radius,start,end}"},
        {R"({})", "give {p1,p2,p3}, {start,center,end} or {center,radius,start,end}"},
        {R"([1,2])", "give {p1,p2,p3}, {start,center,end} or {center,radius,start,end}"},
    };
    for (const auto& [params, text] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        auto r = s.execute("arc", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `arc`: ") + text);
        // A refused command must leave no entity and no undo step, or the user's next undo would
        // appear to do nothing.
        EXPECT_EQ((*s.doc())->model.len(), 0u);
        EXPECT_EQ((**s.state()).undo_depth(), 0u);
    }
}

// One session walks the three-point construction, and the prompt is read before each value because
// it shows which step the machine is at.
TEST(ArcTyped, ThreePointsAndPrompts) {
    Session s = session();
    type(s, {"arc"});
    EXPECT_EQ(s.prompt_text(), "Specify start point of arc or [Center]");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify second point of arc or [Center/End]");
    type(s, {"1,1"});
    EXPECT_EQ(s.prompt_text(), "Specify end point of arc");
    // Collinear: refused, and the same prompt asks again.
    type(s, {"2,2"});
    EXPECT_EQ(s.output().back(), "Invalid arc or circle for these values.");
    EXPECT_EQ(s.prompt_text(), "Specify end point of arc");
    type(s, {"2,0"});
    EXPECT_FALSE(s.running_machine());
    const auto arcs = in_model<Type::Arc>(s);
    ASSERT_EQ(arcs.size(), 1u);
    // The points 0,0, 1,1 and 2,0 lie on the circle round 1,0 with radius 1 and run over the top
    // from π to 0, which is clockwise. The stored arc has its ends swapped: 0 to π.
    expect_arc(arcs[0], {{1, 0, 0}, 1, 0, kPi});
    // The refused collinear point leaves no undo step of its own; the finished arc is the only
    // one.
    EXPECT_EQ((**s.state()).undo_depth(), 1u);
}

// Keywords typed between values change what the next value means. The table covers center, end,
// angle, chord length, radius and direction, and takes the center before or after the start point.
TEST(ArcTyped, KeywordSwitchesAndTypedValues) {
    struct Case {
        std::vector<const char*> lines;
        ent::Arc arc;
    };
    // The angle -90 runs clockwise from 0° to 270° and is stored from 3π/2 to 0. A chord of 10 on
    // radius 10 spans 60°, since 2·10·sin(30°) = 10; its negative sign picks the larger arc, 300°
    // = 5π/3. With start, end and angle 90°, the chord of 2 gives radius 1/sin(45°) = √2 and
    // centre 1,1, from which the ends are seen at 225° and 315°.
    const Case cases[] = {
        {{"10,0", "c", "0,0", "a", "90"}, {{0, 0, 0}, 10, 0, kPi / 2}},
        {{"10,0", "c", "0,0", "a", "-90"}, {{0, 0, 0}, 10, 3 * kPi / 2, 0}},
        {{"10,0", "c", "0,0", "l", "-10"}, {{0, 0, 0}, 10, 0, 5 * kPi / 3}},
        {{"10,0", "c", "0,0", "0,5"}, {{0, 0, 0}, 10, 0, kPi / 2}},
        {{"c", "0,0", "10,0", "0,-3"}, {{0, 0, 0}, 10, 0, 3 * kPi / 2}},
        {{"c", "0,0", "10,0", "a", "0,10"}, {{0, 0, 0}, 10, 0, kPi / 2}},
        {{"0,0", "e", "2,0", "1,0"}, {{1, 0, 0}, 1, kPi, 0}},
        {{"0,0", "e", "2,0", "r", "1"}, {{1, 0, 0}, 1, kPi, 0}},
        {{"0,0", "e", "2,0", "d", "90"}, {{1, 0, 0}, 1, 0, kPi}},
        // A picked point at the included angle: the direction from the start point, 90°.
        {{"0,0", "e", "2,0", "a", "0,5"}, {{1, 1, 0}, std::sqrt(2.0), 5 * kPi / 4, 7 * kPi / 4}},
    };
    for (const Case& c : cases) {
        Session s = session();
        type(s, {"arc"});
        // A failing input line is named by the streamed text, so the trace below is needed only
        // for the checks that follow.
        for (const char* l : c.lines) ASSERT_TRUE(s.cmdline(l)) << l;
        SCOPED_TRACE(c.lines.back());
        EXPECT_FALSE(s.running_machine());
        const auto arcs = in_model<Type::Arc>(s);
        ASSERT_EQ(arcs.size(), 1u);
        expect_arc(arcs[0], c.arc);
    }
}

// Bad values get a message and leave the machine waiting, whereas Enter at a later prompt ends it.
// Three sessions keep the constructions apart.
TEST(ArcTyped, Refusals) {
    Session s = session();
    type(s, {"arc", "10,0", "c", "0,0", "l"});
    EXPECT_EQ(s.prompt_text(), "Specify length of chord");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Requires numeric distance or a point.");
    // The longest chord of a circle of radius 10 is its diameter, 20, so a chord of 25 has no arc.
    type(s, {"25"});
    EXPECT_EQ(s.output().back(), "Invalid arc or circle for these values.");
    EXPECT_TRUE(s.running_machine());

    Session t = session();
    type(t, {"arc", "10,0", "c", "0,0", "a", "junk"});
    EXPECT_EQ(t.output().back(), "Requires a valid angle.");
    // Zero is a valid angle as text, so it passes the parser that rejected "junk" and is refused
    // only as an arc without sweep.
    type(t, {"0"});
    EXPECT_EQ(t.output().back(), "Invalid arc or circle for these values.");
    // Text at a point prompt, and a selection.
    Session u = session();
    type(u, {"arc", "nonsense"});
    EXPECT_EQ(u.output().back(), "Point or value required.");
    // A selection is refused with the same message as unreadable text, since the first prompt
    // takes neither.
    ASSERT_TRUE(u.feed(Input::handles({})));
    EXPECT_EQ(u.output().back(), "Point or value required.");
    // Enter at a later prompt cancels with nothing made.
    type(u, {"0,0", ""});
    EXPECT_FALSE(u.running_machine());
    EXPECT_EQ((*u.doc())->model.len(), 0u);
}

// A point on an earlier one leaves no arc or circle for any later value: it is refused at its own
// prompt, which asks again, and the next point goes on as if it had not been given.
TEST(ArcTyped, PointOnAnEarlierOneIsRefusedAtItsPrompt) {
    struct Case {
        std::vector<const char*> lines;  // the command and its values up to the doubled point
        std::string prompt;              // still asked after the refusal
        std::vector<const char*> rest;   // values that then make the arc or circle
    };
    // The values lie in the millions, where neighbouring doubles are about 1e-9 apart but squares
    // of coordinates are about 0.004 apart. A doubled point still has a difference of exactly
    // zero, while a test built on squared coordinates would round.
    const Case cases[] = {
        {{"arc", "4500010,5600000", "4500010,5600000"}, "Specify second point of arc", {"4500000,5600010", "4499990,5600000"}},
        {{"arc", "4500010,5600000", "c", "4500010,5600000"}, "Specify center point of arc", {"4500000,5600000", "4500000,5600010"}},
        {{"arc", "4500010,5600000", "e", "4500010,5600000"}, "Specify end point of arc", {"4500000,5600010", "4500000,5600000"}},
        {{"arc", "c", "4500000,5600000", "4500000,5600000"}, "Specify start point of arc", {"4500010,5600000", "4500000,5600010"}},
        {{"circle", "3p", "4500010,5600000", "4500010,5600000"}, "Specify second point on circle", {"4500000,5600010", "4499990,5600000"}},
        {{"circle.3p", "4500010,5600000", "4500010,5600000"}, "Specify second point on circle", {"4500000,5600010", "4499990,5600000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        Session s = session();
        // The last of these values is the refused one, yet cmdline must still succeed: a refusal
        // is reported in the output and is no failure of the call.
        for (const char* l : c.lines) ASSERT_TRUE(s.cmdline(l)) << l;
        ASSERT_FALSE(s.output().empty());
        EXPECT_EQ(s.output().back(), "Invalid arc or circle for these values.");
        // Searching backwards from position 0 finds the text only at the very start, so this is a
        // "starts with" test. The bracketed options that may follow in the prompt are left out of
        // the table.
        EXPECT_EQ(s.prompt_text().rfind(c.prompt, 0), 0u) << s.prompt_text();
        for (const char* l : c.rest) ASSERT_TRUE(s.cmdline(l)) << l;
        EXPECT_FALSE(s.running_machine());
        // The whole model is counted instead of the arcs, because two of the cases draw circles. A
        // count of one also shows that the refused point left nothing behind.
        ASSERT_EQ(model(s).size(), 1u);
    }
    // The last value may still be checked only when the arc is built: a start-centre-end arc's end
    // point only gives the direction.
    Session t = session();
    type(t, {"arc", "10,0", "c", "0,0", "-10,0"});
    EXPECT_EQ(in_model<Type::Arc>(t).size(), 1u);
}

TEST(ArcTyped, Continuation) {
    // Enter at ARC's first prompt, and the continue row's own machine.
    const std::vector<std::vector<const char*>> entries = {{"arc", ""}, {"arc.continue"}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.front());
        Session s = session();
        for (const char* l : entry) ASSERT_TRUE(s.cmdline(l)) << l;
        EXPECT_FALSE(s.running_machine());
        const auto& out = s.output();
        // The message is read as the last output line but one, so two lines must exist before the
        // index is formed.
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[out.size() - 2], "No line or arc to continue.");
        EXPECT_EQ((**s.state()).undo_depth(), 0u);

        // The line ends at 1,0 heading along +x, which gives the next arc its start and its
        // tangent.
        ASSERT_TRUE(s.execute("line", Json::parse(R"({"points":[[0,0],[1,0]]})")));
        // The same entry that ended at once in the empty drawing now stays open and asks for an
        // end point.
        for (const char* l : entry) ASSERT_TRUE(s.cmdline(l)) << l;
        EXPECT_EQ(s.prompt_text(), "Specify end point of arc (hold Ctrl to switch direction)");
        type(s, {"x"});
        EXPECT_EQ(s.output().back(), "Point required.");
        // On the tangent line: no arc.
        type(s, {"3,0"});
        EXPECT_EQ(s.output().back(), "Invalid end point.");
        type(s, {"2,1"});
        EXPECT_FALSE(s.running_machine());
        const auto arcs = in_model<Type::Arc>(s);
        ASSERT_EQ(arcs.size(), 1u);
        // The centre lies square to the tangent at 1,0, so at 1,r. For it to be equally far from
        // 2,1 r must be 1, which gives centre 1,1 and angles from 270° to 0°.
        expect_arc(arcs[0], {{1, 1, 0}, 1, 3 * kPi / 2, 0});
    }
}

TEST(ArcTyped, ContinuationOfAnArcDrawnClockwise) {
    // Arcs drawn clockwise are kept counter-clockwise; the next arc goes on from where each was
    // drawn to, turning the way it turned, for each way of continuing. A three-point arc over the
    // top ends on its last point; one by start, centre and a negative angle ends away from both.
    struct Case {
        std::vector<const char*> first;
        const char* to;
        ent::Arc drawn, next;
    };
    // In the first case the arc over the top ends at 20,0 heading down, so @10,0 means 30,0 and
    // the next arc is the lower half round 25,0. In the second, -90° from 0,0 round 10,0 ends at
    // 10,10 heading along +x, so @10,-10 means 20,0 and the arc goes on round the same centre.
    const std::vector<Case> cases = {
        {{"arc", "0,0", "10,10", "20,0"}, "@10,0", {{10, 0, 0}, 10, 0, kPi}, {{25, 0, 0}, 5, kPi, 0}},
        {{"arc", "0,0", "c", "10,0", "a", "-90"},
         "@10,-10",
         {{10, 0, 0}, 10, kPi / 2, kPi},
         {{10, 0, 0}, 10, 0, kPi / 2}},
    };
    const std::vector<std::vector<const char*>> entries = {{"arc", ""}, {"arc.continue"}};
    for (const auto& c : cases) {
        for (const auto& entry : entries) {
            SCOPED_TRACE(std::string(c.first.back()) + " " + entry.front());
            Session s = session();
            for (const char* l : c.first) ASSERT_TRUE(s.cmdline(l)) << l;
            for (const char* l : entry) ASSERT_TRUE(s.cmdline(l)) << l;
            // The target is relative, so it lands right only if the last point is the end the arc
            // was drawn to and not the stored end angle or the last value typed.
            ASSERT_TRUE(s.cmdline(c.to));
            EXPECT_FALSE(s.running_machine());
            const auto arcs = in_model<Type::Arc>(s);
            ASSERT_EQ(arcs.size(), 2u);
            expect_arc(arcs[0], c.drawn);
            expect_arc(arcs[1], c.next);
        }
    }
}

// Drives the machine and the build function directly, without the command line, so that the
// returned step and the preview geometry can be checked.
TEST(SeqM, CirclesAndPreview) {
    // The circle constructions serve the circle variant rows; CIRCLERAD follows the radius.
    Session s = session();
    draw2::SeqM cd(draw2::ArcV::CircleCd);
    EXPECT_EQ(cd.name(), "CIRCLE");
    ASSERT_TRUE(cd.input(s, Input::point({1, 1})));
    // A negative diameter counts by its size: -4 gives radius 2, and CIRCLERAD takes the radius,
    // not the typed value.
    auto done = cd.input(s, Input::text("-4"));
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, Step::Done);
    EXPECT_EQ((*s.doc())->header.f64("CIRCLERAD", 0), 2);

    // Two equal points would give a diameter of zero, so build returns no entity.
    EXPECT_FALSE(draw2::build(draw2::ArcV::Circle2p, {Vec2{1, 1}, Vec2{1, 1}}));
    auto c3 = draw2::build(draw2::ArcV::Circle3p, {Vec2{1, 0}, Vec2{0, 1}, Vec2{-1, 0}});
    ASSERT_TRUE(c3);
    EXPECT_EQ(c3->get_if<Type::Circle>()->radius, 1);

    // The third three-point step previews the rubber band from the second point and the arc.
    draw2::SeqM arc(draw2::ArcV::ThreePoint);
    ASSERT_TRUE(arc.input(s, Input::point({0, 0})));
    ASSERT_TRUE(arc.input(s, Input::point({1, 1})));
    std::vector<ent::EntityKind> out;
    // The preview is computed from the two points given and a cursor at 2,0, which is not entered
    // as input. The line comes first in the result and the arc second.
    arc.preview(s, {2, 0}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(*out[0].get_if<Type::Line>(), (ent::Line{{1, 1, 0}, {2, 0, 0}}));
    expect_arc(*out[1].get_if<Type::Arc>(), {{1, 0, 0}, 1, 0, kPi});
}

TEST(ArcVariantJson, Constructions) {
    struct Case {
        const char* id;
        const char* params;
        ent::Arc arc;
    };
    // With angle and direction both given, the angle wins: 180° from 0,0 to 2,0 runs
    // counter-clockwise through the bottom (π to 0), where the upward direction alone would give
    // the top half. With a center and an end, the radius of 5 is ignored and the start point sets
    // radius 1. A direction may be degrees or a vector: 90 and [0,1] give the same arc.
    const Case cases[] = {
        {"arc.sce", R"({"start":[10,0],"center":[0,0],"end":[0,-3]})", {{0, 0, 0}, 10, 0, 3 * kPi / 2}},
        {"arc.sca", R"({"start":[10,0],"center":[0,0],"angle":90})", {{0, 0, 0}, 10, 0, kPi / 2}},
        {"arc.sca", R"({"start":[10,0],"center":[0,0],"angle":-90})", {{0, 0, 0}, 10, 3 * kPi / 2, 0}},
        {"arc.scl", R"({"start":[10,0],"center":[0,0],"length":-10})", {{0, 0, 0}, 10, 0, 5 * kPi / 3}},
        {"arc.sed", R"({"start":[0,0],"end":[2,0],"direction":90})", {{1, 0, 0}, 1, 0, kPi}},
        {"arc.sed", R"({"start":[0,0],"end":[2,0],"direction":[0,1]})", {{1, 0, 0}, 1, 0, kPi}},
        {"arc.sea", R"({"start":[0,0],"end":[2,0],"angle":180,"direction":[0,1]})", {{1, 0, 0}, 1, kPi, 0}},
        {"arc.ser", R"({"start":[0,0],"end":[2,0],"radius":1})", {{1, 0, 0}, 1, kPi, 0}},
        // The members, not the id, decide; the centre decides the family.
        {"arc.cse", R"({"center":[0,0],"start":[1,0],"angle":45})", {{0, 0, 0}, 1, 0, kPi / 4}},
        {"arc.csl", R"({"center":[0,0],"start":[1,0],"end":[0,1],"radius":5})", {{0, 0, 0}, 1, 0, kPi / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        auto r = s.execute(c.id, Json::parse(c.params));
        ASSERT_TRUE(r) << r.error().text();
        const auto arcs = in_model<Type::Arc>(s);
        ASSERT_EQ(arcs.size(), 1u);
        expect_arc(arcs[0], c.arc);
        EXPECT_EQ((**s.state()).undo_depth(), 1u);
    }
}

TEST(ArcVariantJson, Refusals) {
    // A radius of 0.9 cannot span ends 2 apart, as half of that distance is 1. A direction given
    // as a string or as a zero vector counts as not given, so the text lists the members that are
    // still needed.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"start":[10,0],"center":[0,0],"angle":0})", "these values do not define an arc"},
        {R"({"start":[10,0],"center":[0,0],"length":25})", "these values do not define an arc"},
        {R"({"start":[0,0],"end":[2,0],"radius":0.9})", "these values do not define an arc"},
        {R"({"start":[0,0],"end":[2,0],"direction":"90"})", "start+end needs `angle`, `direction` or `radius`"},
        {R"({"start":[0,0],"end":[2,0],"direction":[0,0]})", "start+end needs `angle`, `direction` or `radius`"},
        {R"({"start":[0,0],"center":[2,0],"radius":1})", "start+center needs `end`, `angle` or `length`"},
        {R"({"center":[0,0],"end":[1,0]})", "give start with center and/or end (see params)"},
        {R"({"start":[0,0]})", "give start with center and/or end (see params)"},
        {R"(7)", "give start with center and/or end (see params)"},
    };
    for (const auto& [params, text] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        // One id serves the whole table because the members choose the construction, and the
        // message names `arc`, not the id that was called.
        auto r = s.execute("arc.sed", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `arc`: ") + text);
        EXPECT_EQ((*s.doc())->model.len(), 0u);
    }
}

// The steps share one session and build on each other: first refusals in an empty drawing, then a
// line to continue from, then the arcs.
TEST(ArcContinue, JsonFace) {
    Session s = session();
    auto none = s.execute("arc.continue", Json::parse(R"({"end":[2,1]})"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "invalid parameters for `arc.continue`: no line or arc to continue from");
    // The drawing still has no curve and no direction is given, yet the missing end is what gets
    // reported: it comes first.
    auto no_end = s.execute("arc.continue", Json::parse(R"({"start":[0,0]})"));
    ASSERT_FALSE(no_end);
    EXPECT_EQ(no_end.error().text(), "invalid parameters for `arc.continue`: `end` ([x, y]) is required");

    ASSERT_TRUE(s.execute("line", Json::parse(R"({"points":[[0,0],[1,0]]})")));
    auto on_line = s.execute("arc.continue", Json::parse(R"({"end":[3,0]})"));
    ASSERT_FALSE(on_line);
    EXPECT_EQ(on_line.error().text(), "invalid parameters for `arc.continue`: end point is on the tangent line");
    // All but on the line behind: an arc past the range of a drawing, refused the same way.
    auto behind = s.execute("arc.continue", Json::parse(R"({"end":[-1e5,1e-3]})"));
    ASSERT_FALSE(behind);
    EXPECT_EQ(behind.error().text(), "invalid parameters for `arc.continue`: end point is on the tangent line");
    ASSERT_TRUE(s.execute("arc.continue", Json::parse(R"({"end":[2,1]})")));
    // A start and direction of its own ignore the last curve.
    ASSERT_TRUE(s.execute("arc.continue", Json::parse(R"({"start":[0,0],"direction":[1,0],"end":[2,2]})")));
    const auto arcs = in_model<Type::Arc>(s);
    ASSERT_EQ(arcs.size(), 2u);
    expect_arc(arcs[0], {{1, 1, 0}, 1, 3 * kPi / 2, 0});
    expect_arc(arcs[1], {{0, 2, 0}, 2, 3 * kPi / 2, 0});
    // One step for the line and one for each of the two arcs; the four refusals add none.
    EXPECT_EQ((**s.state()).undo_depth(), 3u);
}

TEST(ArcContinue, JsonFaceAfterAnArcDrawnClockwise) {
    // The JSON continuation goes on from where the last arc was drawn to, as the typed one does,
    // whatever point was last typed: a stale one on the start of an arc drawn counter-clockwise
    // leaves it going on from its end.
    struct Case {
        const char* id;
        const char* params;
        std::optional<Vec2> typed;
        const char* end;
        ent::Arc drawn, next;
    };
    // In the third case the arc runs from 20,0 to 10,10 while the last point is set back to 20,0;
    // the next arc must still start at 10,10 and reach 0,0 round 10,0. In the fourth, the first
    // arc leaves 20,0 downwards and reaches 0,0 heading up, so the next one turns round -10,0 to
    // -10,10.
    const Case cases[] = {
        {"arc", R"({"p1":[0,0],"p2":[10,10],"p3":[20,0]})", {}, "[30,0]", {{10, 0, 0}, 10, 0, kPi},
         {{25, 0, 0}, 5, kPi, 0}},
        {"arc.sca", R"({"start":[0,0],"center":[10,0],"angle":-90})", {}, "[20,0]",
         {{10, 0, 0}, 10, kPi / 2, kPi}, {{10, 0, 0}, 10, 0, kPi / 2}},
        {"arc.sca", R"({"start":[20,0],"center":[10,0],"angle":90})", Vec2{20, 0}, "[0,0]",
         {{10, 0, 0}, 10, 0, kPi / 2}, {{10, 0, 0}, 10, kPi / 2, kPi}},
        {"arc.continue", R"({"start":[20,0],"direction":-90,"end":[0,0]})", {}, "[-10,10]",
         {{10, 0, 0}, 10, kPi, 0}, {{-10, 0, 0}, 10, 0, kPi / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.params);
        Session s = session();
        ASSERT_TRUE(s.execute(c.id, Json::parse(c.params)));
        // Set after the first arc is made, since drawing it may move the last point itself.
        if (c.typed) s.set_last_point(*c.typed);
        ASSERT_TRUE(s.execute("arc.continue", Json::parse(std::string(R"({"end":)") + c.end + "}")));
        const auto arcs = in_model<Type::Arc>(s);
        ASSERT_EQ(arcs.size(), 2u);
        expect_arc(arcs[0], c.drawn);
        expect_arc(arcs[1], c.next);
    }
}

// A variant id fixes the order of the values, so no keywords are typed: arc.sca asks start,
// center, angle, while arc.csl asks center, start, length.
TEST(ArcVariantTyped, RowsStartTheirConstruction) {
    struct Case {
        std::vector<const char*> lines;
        ent::Arc arc;
    };
    const Case cases[] = {
        {{"arc.sca", "10,0", "0,0", "90"}, {{0, 0, 0}, 10, 0, kPi / 2}},
        {{"arc.csl", "0,0", "10,0", "-10"}, {{0, 0, 0}, 10, 0, 5 * kPi / 3}},
        {{"arc.ser", "0,0", "2,0", "1"}, {{1, 0, 0}, 1, kPi, 0}},
        {{"arc.sed", "0,0", "2,0", "90"}, {{1, 0, 0}, 1, 0, kPi}},
        {{"arc.cse", "0,0", "10,0", "0,-3"}, {{0, 0, 0}, 10, 0, 3 * kPi / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        Session s = session();
        for (const char* l : c.lines) ASSERT_TRUE(s.cmdline(l)) << l;
        EXPECT_FALSE(s.running_machine());
        const auto arcs = in_model<Type::Arc>(s);
        ASSERT_EQ(arcs.size(), 1u);
        expect_arc(arcs[0], c.arc);
        EXPECT_EQ((**s.state()).undo_depth(), 1u);
    }
    // The circle variant opens with its center prompt alone, without the option list that the
    // plain command shows.
    Session s = session();
    type(s, {"circle.cd"});
    EXPECT_EQ(s.prompt_text(), "Specify center point for circle");
}
