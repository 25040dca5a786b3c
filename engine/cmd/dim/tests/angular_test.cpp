// DIMANGULAR: the vertex, two-line and arc forms, their associations and refusals, and the
// machine's picks, three-point mode and quadrant.
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
using brivok_geom::kPi;
using DTag = ent::DimKind::Tag;
using Tag = ent::AssocSnap::Tag;

namespace {

std::string lines_params(Handle a, Handle b, Vec2 at) {
    return R"({"lines":[")" + a.hex() + R"(",")" + b.hex() + R"("],"at":[)" + std::to_string(at.x) + "," +
           std::to_string(at.y) + "]}";
}

}  // namespace

TEST(DimAngularJson, TwoLinesChooseTheirEndsByTheLocation) {
    struct Case {
        Vec2 a0, a1, b0, b1, at;
        Vec2 vertex, p13, p14;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {5, -5}, {5, 5}, {8, 3}, {5, 0}, {10, 0}, {5, 5}},
        {{0, 0}, {10, 0}, {5, -5}, {5, 5}, {2, -3}, {5, 0}, {0, 0}, {5, -5}},
        // Lines that meet only when extended: their far ends when the location lies between them.
        {{0, 0}, {4, 0}, {10, 1}, {10, 8}, {5, 5}, {10, 0}, {0, 0}, {10, 8}},
        // Beyond the vertex the angle is the one the lines make run on through it, never the
        // reflex angle of their far ends: 90 degrees, not 270.
        {{0, 0}, {4, 0}, {10, 1}, {10, 8}, {20, -20}, {10, 0}, {16, 0}, {10, -1}},
        // A chamfer meeting an end face at its corner, the location off the face: 135 degrees
        // between the two lines run on past the corner, not 225.
        {{118, 20}, {120, 18}, {120, 18}, {120, -18}, {130, 15}, {120, 18}, {120.002, 17.998}, {120, 18.036}},
        // A line through the vertex gives its other end, not a mirrored point: a location at 95
        // degrees lies between the first line's right half and the second line at 100.
        {{-10, 0}, {10, 0}, {0, 0}, {-1, 5.6713}, {-0.5, 5.715}, {0, 0}, {10, 0}, {-1, 5.6713}},
        // A line ending short of the vertex runs on as far beyond it.
        {{0, 0}, {10, 0}, {5, 1}, {5, 5}, {8, -3}, {5, 0}, {10, 0}, {5, -1}},
    };
    for (const Case& c : cases) {
        Session s = session();
        const Handle a = add_line(s, c.a0.x, c.a0.y, c.a1.x, c.a1.y);
        const Handle b = add_line(s, c.b0.x, c.b0.y, c.b1.x, c.b1.y);
        const auto d = placed(s, "dimangular", lines_params(a, b, c.at));
        EXPECT_EQ(d.kind.tag, DTag::Angular3P);
        expect_xy(d.p15, c.vertex, "vertex");
        expect_xy(d.p13, c.p13, "p13");
        expect_xy(d.p14, c.p14, "p14");
        expect_xy(d.defpt, c.at, "defpt");
    }
}

TEST(DimAngularJson, TwoLineAssociations) {
    for (bool off : {false, true}) {
        Session s = session();
        const Handle a = add_line(s, 0, 0, 10, 0);
        const Handle b = add_line(s, 5, -5, 5, 5);
        if (off) (*s.doc_mut())->header.set_i64("DIMASSOC", 0);
        const auto d = placed(s, "dimangular", lines_params(a, b, {8, 3}));
        if (off) {
            EXPECT_TRUE(d.assoc.empty());
            continue;
        }
        ASSERT_EQ(d.assoc.size(), 3u);
        EXPECT_EQ(d.assoc[0], (ent::DimAssoc{"p13", a, ent::AssocSnap::of(Tag::End)}));
        EXPECT_EQ(d.assoc[1], (ent::DimAssoc{"p14", b, ent::AssocSnap::of(Tag::End)}));
        EXPECT_EQ(d.assoc[2], (ent::DimAssoc{"p15", a, ent::AssocSnap::intersection(b)}));
        // The vertex follows the crossing when the second line moves along the first.
        run(s, "move", R"({"handles":[")" + b.hex() + R"("],"delta":[2,0]})");
        const auto moved = model_dims(s).back();
        expect_xy(moved.p15, {7, 0}, "vertex follows");
        expect_xy(moved.p14, {7, 5}, "p14 follows");
        expect_xy(moved.p13, {10, 0}, "p13 stays");
    }
}

// A side run on past the vertex follows no end of its line, and the vertex then stays where it
// is: a point held beside it would turn about a vertex that moved.
TEST(DimAngularJson, SidesBeyondTheVertexAreNotAssociated) {
    Session s = session();
    const Handle a = add_line(s, 0, 0, 4, 0);
    const Handle b = add_line(s, 10, 1, 10, 8);
    const Handle c = add_line(s, -10, 20, 10, 20);
    EXPECT_TRUE(placed(s, "dimangular", lines_params(a, b, {20, -20})).assoc.empty());
    // Only the second side beyond: the first keeps its end.
    const auto one = placed(s, "dimangular", lines_params(c, b, {0, 25}));
    EXPECT_EQ(one.assoc, (std::vector<ent::DimAssoc>{{"p13", c, ent::AssocSnap::of(Tag::Start)}}));
    // Moving the second line leaves the dimension's angle as it was made.
    run(s, "move", R"({"handles":[")" + b.hex() + R"("],"delta":[2,0]})");
    const auto moved = model_dims(s).back();
    expect_xy(moved.p15, {10, 20}, "vertex stays");
    expect_xy(moved.p14, {10, 32}, "side stays");
}

TEST(DimAngularJson, OtherFormsAndRefusals) {
    Session s = session();
    const Handle a = add_line(s, 0, 0, 10, 0);
    const Handle b = add_line(s, 0, 1, 10, 1);
    const Handle c = add_line(s, 5, -5, 5, 5);
    const Handle circle = *s.add_entity(ent::Circle{{0, 0, 0}, 3});
    const Handle arc = *s.add_entity(ent::Arc{{0, 0, 0}, 5, 0, kPi / 2});
    const std::string bad = "invalid parameters for `dimangular`: ";
    EXPECT_EQ(refusal(s, "dimangular", lines_params(a, b, {1, 1})), bad + "objects must be two non-parallel lines");
    EXPECT_EQ(refusal(s, "dimangular", lines_params(a, circle, {1, 1})), bad + "objects must be two non-parallel lines");
    EXPECT_EQ(refusal(s, "dimangular", R"({"lines":[")" + a.hex() + R"(",-4],"at":[1,1]})"),
              bad + "`lines` needs two line handles");
    EXPECT_EQ(refusal(s, "dimangular", R"({"lines":[")" + a.hex() + R"(",")" + c.hex() + R"("]})"),
              bad + "`at` ([x, y]) is required");
    EXPECT_EQ(refusal(s, "dimangular", R"({"arc":")" + circle.hex() + R"(","at":[1,1]})"), bad + "object is not an arc");
    EXPECT_EQ(refusal(s, "dimangular", R"({"vertex":[0,0],"p1":[0,0],"p2":[1,1],"at":[2,2]})"),
              bad + "`p1` and `p2` must differ from `vertex`");
    // A `lines` that is no array, or an unreadable `arc`, is refused.
    EXPECT_EQ(refusal(s, "dimangular", R"({"lines":"x","arc":"zz","p1":[0,0]})"), bad + "`lines` needs two line handles");
    EXPECT_EQ(refusal(s, "dimangular", R"({"arc":"zz","p1":[0,0]})"), bad + "`arc` (object handle) is required");
    EXPECT_EQ(refusal(s, "dimangular", R"({"p1":[0,0]})"), bad + "`vertex` ([x, y]) is required");

    // Three handles: the first two.
    auto three = placed(s, "dimangular", R"({"lines":[")" + a.hex() + R"(",")" + c.hex() + R"(",")" + b.hex() +
                                             R"("],"at":[8,3]})");
    expect_xy(three.p15, {5, 0}, "vertex");
    auto d = placed(s, "dimangular", R"({"arc":")" + arc.hex() + R"(","at":[5,5]})");
    expect_xy(d.p13, {5, 0}, "arc start");
    expect_xy(d.p14, {0, 5}, "arc end");
    expect_xy(d.p15, {0, 0}, "arc centre");
    auto v = placed(s, "dimangular", R"({"vertex":[1,1],"p1":[3,3],"p2":[3,3],"at":[4,4]})");
    expect_xy(v.p15, {1, 1}, "vertex");
    expect_xy(v.p16, {0, 0}, "p16");
}

TEST(DimAngularTyped, ThreePointsAndCircle) {
    Session s = session();
    type(s, {"dimangular"});
    EXPECT_EQ(s.prompt_text(), "Select arc, circle, line <specify vertex>");
    type(s, {"", "1,1"});
    EXPECT_EQ(s.prompt_text(), "Specify first angle endpoint");
    // An end on the vertex gives no angle: refused, as the JSON face refuses it, and asked again.
    type(s, {"1,1"});
    EXPECT_EQ(s.output().back(), "An angle end point must differ from the vertex.");
    EXPECT_EQ(s.prompt_text(), "Specify first angle endpoint");
    type(s, {"5,1", "1,1"});
    EXPECT_EQ(s.prompt_text(), "Specify second angle endpoint");
    type(s, {"1,5"});
    EXPECT_EQ(s.prompt_text(), "Specify dimension arc line location [Mtext/Text/Angle/Quadrant]");
    type(s, {"4,4"});
    auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 1u);
    expect_xy(dims[0].p15, {1, 1}, "vertex first");
    expect_xy(dims[0].p13, {5, 1}, "first endpoint");

    (void)s.add_entity(ent::Circle{{20, 0, 0}, 2});
    type(s, {"dimangular", "22,0.01"});
    EXPECT_EQ(s.prompt_text(), "Specify second angle endpoint");
    type(s, {"20,2", "25,5"});
    dims = model_dims(s);
    ASSERT_EQ(dims.size(), 2u);
    expect_xy(dims[1].p15, {20, 0}, "centre");
    // The point of the circle nearest the pick.
    const Vec2 p13 = dims[1].p13.xy();
    EXPECT_NEAR(p13.dist({20, 0}), 2, 1e-12);
    EXPECT_NEAR((p13 - Vec2(20, 0)).cross(Vec2(2, 0.01)), 0, 1e-12);
}

TEST(DimAngularTyped, LinesQuadrantAndParallelPicks) {
    Session s = session();
    add_line(s, 0, 0, 10, 0);
    add_line(s, 0, 1, 10, 1);
    add_line(s, 5, -5, 5, 5);
    type(s, {"dimangular", "50,50"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    type(s, {"8,0"});
    EXPECT_EQ(s.prompt_text(), "Select second line");
    type(s, {"8,1"});
    EXPECT_EQ(s.prompt_text(), "Select second line") << "parallel lines define no angle";
    type(s, {"5,4", "Q", "9,1", "2,-3"});
    auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 1u);
    // Built from the far ends, not by the two-line rule, and placed on the quadrant side.
    expect_xy(dims[0].p15, {5, 0}, "vertex");
    expect_xy(dims[0].p13, {10, 0}, "the end point of a line whose ends are as far");
    expect_xy(dims[0].p14, {5, 5}, "far end of the second line");
    const double r = std::hypot(3.0, 3.0);
    const Vec2 want = Vec2(5, 0) + Vec2(4, 1).normalized() * r;
    expect_xy(dims[0].defpt, want, "on the quadrant ray");
    for (const auto& x : dims[0].assoc) EXPECT_NE(x.snap.tag, Tag::Intersection);

    // Two picked lines go through the two-line rule with its associations.
    type(s, {"dimangular", "8,0", "5,4", "8,3"});
    dims = model_dims(s);
    ASSERT_EQ(dims.size(), 2u);
    expect_xy(dims[1].p13, {10, 0}, "the end on the location's side");
    ASSERT_EQ(dims[1].assoc.size(), 3u);
    EXPECT_EQ(dims[1].assoc[2].snap.tag, Tag::Intersection);
    // An arc after a line does not fit.
    (void)s.add_entity(ent::Arc{{30, 0, 0}, 2, 0, kPi});
    type(s, {"dimangular", "8,0", "30,2"});
    EXPECT_EQ(s.output().back(), "Select an arc, circle or line.");
    type(s, {""});
    EXPECT_EQ(s.output().back(), "*Cancel*");
}
