// The grip.* JSON commands and the multi-grip stretch they share with the hot-grip editor.
#include "engine/cmd/grip/grip.hpp"

#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;
using cmd::gripcmds::HotGrip;
using Type = ent::EntityKind::Type;

namespace {

std::string fails(Session& s, const char* id, const std::string& params) {
    auto r = s.execute(id, Json::parse(params));
    EXPECT_FALSE(r) << id << " " << params;
    return r ? std::string() : r.error().text();
}

}  // namespace

TEST(GripStretchCommand, SharedGripsFollowLockedStay) {
    Session s = session();
    lock(s, "L");
    const Handle a = add_line(s, {0, 0}, {10, 0});
    const Handle b = add_line(s, {10, 0}, {10, 10});
    const Handle c = add_line(s, {10, 0}, {20, 5}, "L");
    const std::string drag = R"({"handle":)" + quoted(a) + R"(,"index":2,"to":[20,0]})";
    // Alone, only the dragged end moves.
    EXPECT_EQ(run(s, "grip.stretch", drag),
              Json::parse(R"({"handle":)" + quoted(a) + R"(,"handles":[)" + quoted(a) + "]}"));
    EXPECT_EQ(line_of(s, a).b, (Vec3{20, 0, 0}));
    EXPECT_EQ(line_of(s, a).a, (Vec3{0, 0, 0}));
    EXPECT_EQ(line_of(s, b).a, (Vec3{10, 0, 0}));
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Grip Stretch");
    ASSERT_TRUE(s.undo());

    // With the others selected, the one sharing the grip follows; the locked one stays.
    s.set_selection({a, b, c});
    EXPECT_EQ(run(s, "grip.move", drag),
              Json::parse(R"({"handle":)" + quoted(a) + R"(,"handles":[)" + quoted(a) + "," + quoted(b) + "]}"));
    EXPECT_EQ(line_of(s, b).a, (Vec3{20, 0, 0}));
    EXPECT_EQ(line_of(s, c).a, (Vec3{10, 0, 0}));

    // The dragged entity on a locked layer is refused.
    EXPECT_EQ(fails(s, "grip.stretch", R"({"handle":)" + quoted(c) + R"(,"index":0,"to":[1,1]})"),
              "The object is on a locked layer.");
}

TEST(GripStretchCommand, Refusals) {
    Session s = session();
    const Handle circle = add(s, ent::Circle{Vec3{0, 0, 0}, 2});
    const std::string h = quoted(circle);
    const std::pair<std::string, std::string> cases[] = {
        {R"({"index":1,"to":[1,1]})", "invalid parameters for `grip.stretch`: `handle` is required"},
        {R"({"handle":)" + h + R"(,"to":[1,1]})", "invalid parameters for `grip.stretch`: `index` (grip number) is required"},
        {R"({"handle":)" + h + R"(,"index":-1,"to":[1,1]})",
         "invalid parameters for `grip.stretch`: `index` (grip number) is required"},
        {R"({"handle":)" + h + R"(,"index":1})", "invalid parameters for `grip.stretch`: `to` ([x, y]) is required"},
        {R"({"handle":)" + h + R"(,"index":1,"to":[0,0]})",
         "invalid parameters for `grip.stretch`: no such grip, or the result would be degenerate"},
        {R"({"handle":)" + h + R"(,"index":5,"to":[3,0]})",
         "invalid parameters for `grip.stretch`: no such grip, or the result would be degenerate"},
        {R"({"handle":"FFFF","index":1,"to":[3,0]})", "no such object"},
        {R"({"grips":5})", "invalid parameters for `grip.stretch`: `grips` must be an array of [handle, index] pairs"},
        {R"({"grips":[]})", "invalid parameters for `grip.stretch`: `grips` is empty"},
        {R"({"grips":[[)" + h + R"(,1],[)" + h + R"(]]})",
         "invalid parameters for `grip.stretch`: `grips`: [" + h + "] is not a [handle, index] pair"},
        {R"({"grips":[[)" + h + R"(,1]],"delta":[-2,0],"handles":[)" + h + "]}",
         "invalid parameters for `grip.stretch`: no grip could be stretched (locked, missing, or the result would "
         "be degenerate)"},
        {R"({"grips":[[)" + h + R"(,9]],"to":[1,1]})", "invalid parameters for `grip.stretch`: no such grip"},
    };
    const auto before = *s.doc();
    for (const auto& [params, want] : cases) {
        SCOPED_TRACE(params);
        EXPECT_EQ(fails(s, "grip.stretch", params), want);
        EXPECT_EQ(*s.doc(), before);
    }
}

TEST(GripStretchCommand, SeveralGrips) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {10, 0});
    // Both ends dragged as copies: one new line, the source unchanged.
    const std::string ends =
        R"({"grips":[[)" + quoted(l) + R"(,0],[)" + quoted(l) + R"(,2]],"delta":[1,1],"copy":true})";
    const Json copied = run(s, "grip.stretch", ends);
    const auto made = answer_handles(copied);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0], l);
    EXPECT_EQ(line_of(s, l).b, (Vec3{10, 0, 0}));
    EXPECT_EQ(line_of(s, made[0]).a, (Vec3{1, 1, 0}));
    EXPECT_EQ(line_of(s, made[0]).b, (Vec3{11, 1, 0}));

    // The same pair twice moves once, to its first target; from the first pair's grip to `to`.
    Json pairs = Json::array();
    for (int i = 0; i < 1001; ++i) pairs.push_back(Json::array({l.hex(), 2}));
    pairs.push_back("not a pair");  // past the first 1000: never read
    Json params = {{"grips", pairs}, {"to", Json::array({12, 3})}};
    EXPECT_TRUE(s.execute("grip.stretch", params));
    EXPECT_EQ(line_of(s, l).b, (Vec3{12, 3, 0}));
}

TEST(GripStretchCommand, PolylineGripsKeepTheirVerticesWhenSegmentsCloseOrOpen) {
    // Each earlier drag closes up or opens a segment, which takes away or adds the midpoint grip
    // numbered before the later one: the later grip is still the vertex that was picked.
    const struct {
        std::vector<Vec2> points;
        int first, second;
        Vec2 delta;
        std::vector<Vec2> want;
    } cases[] = {
        // Vertex 0 lands on vertex 1; grip 4 is vertex 2.
        {{{0, 0}, {10, 0}, {20, 0}}, 0, 4, {10, 0}, {{10, 0}, {10, 0}, {30, 0}}},
        // Vertex 0 leaves vertex 1; grip 3 is vertex 2, not the midpoint after vertex 1.
        {{{0, 0}, {0, 0}, {10, 0}}, 0, 3, {0, 5}, {{0, 5}, {0, 0}, {10, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        Session s = session();
        ent::LwPolyline pl;
        for (Vec2 p : c.points) pl.vertices.push_back({p});
        const Handle h = add(s, pl);
        (void)run(s, "grip.stretch",
                  R"({"grips":[[)" + quoted(h) + "," + std::to_string(c.first) + "],[" + quoted(h) + "," +
                      std::to_string(c.second) + R"(]],"delta":[)" + std::to_string(c.delta.x) + "," +
                      std::to_string(c.delta.y) + "]}");
        const auto got = entity(s, h).kind.get_if<Type::LwPolyline>()->vertices;
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].p, c.want[i]) << i;
    }
}

TEST(GripStretchCommand, DimensionTextAtHomeGoesWhereItIsDrawn) {
    // The text keeps its home between the extension lines, on the dimension line: a dragged
    // definition point takes the stored text point (and the text grip) along.
    const struct {
        const char* drag;
        Vec2 shift;
    } cases[] = {
        {R"("index":0,"to":[2,0]})", {1, 0}},         // the first extension line, one form
        {R"("grips":[[D,0]],"to":[2,0]})", {1, 0}},   // the same, several grips
        {R"("index":2,"to":[10,6]})", {0, 3}},        // the dimension line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drag);
        Session s = session();
        const Json made = run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,3]})");
        const Handle d = *Handle::parse_hex(made.at("handle").get<std::string>());
        const auto text_of = [&] { return entity(s, d).kind.get_if<Type::Dimension>()->textMid; };
        const Vec3 before = text_of();
        std::string params = std::string(R"({"handle":)") + quoted(d) + "," + c.drag;
        if (const auto at = params.find("[D,"); at != std::string::npos) params.replace(at + 1, 1, quoted(d));
        (void)run(s, "grip.stretch", params);
        EXPECT_FALSE(entity(s, d).kind.get_if<Type::Dimension>()->userTextPos);
        EXPECT_EQ(text_of(), (Vec3{before.x + c.shift.x, before.y + c.shift.y, before.z}));
    }
}

namespace {

// A dimension from (0, 0) to (10, 0) with its line at height 2 and its text at `text`.
ent::Dimension dimension_with_text(Vec3 text) {
    ent::Dimension d;
    d.p13 = Vec3{0, 0, 0};
    d.p14 = Vec3{10, 0, 0};
    d.defpt = Vec3{10, 2, 0};
    d.textMid = text;
    return d;
}

}  // namespace

TEST(GripStretchCommand, DimensionTextFollowsOnlyForOneGrip) {
    Session s = session();
    const ent::Dimension d = dimension_with_text({5, 2, 0});
    const Handle one = add(s, d);
    const Handle two = add(s, d);
    (void)run(s, "grip.stretch", R"({"handle":)" + quoted(one) + R"(,"index":3,"to":[5,6]})");
    (void)run(s, "grip.stretch",
              R"({"grips":[[)" + quoted(two) + R"(,3]],"to":[5,6],"handles":[)" + quoted(two) + "]}");
    const ent::Dimension a = *entity(s, one).kind.get_if<Type::Dimension>();
    const ent::Dimension b = *entity(s, two).kind.get_if<Type::Dimension>();
    EXPECT_TRUE(a.userTextPos);
    EXPECT_TRUE(b.userTextPos);
    EXPECT_EQ(b.defpt, (Vec3{10, 2, 0}));
    EXPECT_NE(a.defpt, b.defpt);  // the line followed the text
}

// A dimension read from a file keeps the text point the file gives, off where this system would
// put the text: grips dropped where they lie, in either form, leave it so and record nothing.
TEST(GripStretchCommand, DroppedInPlaceKeepsAFilesDimension) {
    Session s = session();
    const ent::Dimension d = dimension_with_text({5.3, 2.1, 0});
    const Handle h = add(s, d);
    const std::size_t steps = (**s.state()).undo_stack().size();
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec2 g = entity(s, h).kind.grips()[i];
        const std::string at = "[" + std::to_string(g.x) + "," + std::to_string(g.y) + "]";
        const std::string index = std::to_string(i);
        (void)run(s, "grip.stretch", R"({"handle":)" + quoted(h) + R"(,"index":)" + index + R"(,"to":)" + at + "}");
        (void)run(s, "grip.stretch", R"({"grips":[[)" + quoted(h) + "," + index + R"(]],"delta":[0,0]})");
    }
    EXPECT_EQ(entity(s, h).kind, ent::EntityKind(d));
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
}

TEST(GripTransformCommands, MoveRotateScaleMirror) {
    Session s = session();
    const Handle l = add_line(s, {1, 0}, {2, 0});
    const std::string h = quoted(l);
    // Move about grip 0 (the start, (1,0)) to (6,5): by (5,5); the mode word in any case.
    EXPECT_EQ(run(s, "grip.move", R"({"handle":)" + h + R"(,"index":0,"to":[6,5],"mode":"MOVE"})"),
              Json::parse(R"({"handles":[)" + h + "]}"));
    EXPECT_EQ(line_of(s, l).b, (Vec3{7, 5, 0}));
    // A base point without an index moves the selection.
    s.set_selection({l});
    (void)run(s, "grip.move", R"({"base":[6,5],"to":[1,0]})");
    EXPECT_EQ(line_of(s, l).a, (Vec3{1, 0, 0}));

    (void)run(s, "grip.rotate", R"({"handle":)" + h + R"(,"base":[0,0],"angle":90})");
    EXPECT_NEAR(line_of(s, l).a.x, 0, 1e-12);
    EXPECT_NEAR(line_of(s, l).a.y, 1, 1e-12);
    EXPECT_EQ(fails(s, "grip.rotate", R"({"handle":)" + h + R"(,"base":[0,0],"angle":"90"})"),
              "invalid parameters for `grip.rotate`: `angle` (degrees) is required");
    // Rotating about grip 2 (the end, (0,2)) toward (0,0) turns by 270 degrees: (0,1) goes to (-1,2).
    (void)run(s, "grip.rotate", R"({"handle":)" + h + R"(,"index":2,"to":[0,0]})");
    EXPECT_NEAR(line_of(s, l).a.x, -1, 1e-12);
    EXPECT_NEAR(line_of(s, l).a.y, 2, 1e-12);

    const Json copy = run(s, "grip.scale", R"({"handle":)" + h + R"(,"base":[0,2],"factor":2,"copy":true})");
    const Handle c = answer_handles(copy).at(0);
    EXPECT_NEAR(line_of(s, c).a.x, -2, 1e-12);
    EXPECT_NEAR(line_of(s, l).a.x, -1, 1e-12);
    (void)run(s, "grip.mirror", R"({"handle":)" + quoted(c) + R"(,"base":[0,0],"to":[0,1]})");
    EXPECT_NEAR(line_of(s, c).a.x, 2, 1e-12);
}

TEST(GripTransformCommands, DimensionTextAtHomeStaysOnItsText) {
    // An angle's text sits a gap beyond its arc, and the gap does not scale: the text point of a
    // dimension turned or scaled is where one placed on the new points has it. SCALE, which
    // transforms the same way, too.
    const struct {
        const char* id;
        const char* params;
        const char* placed;
    } cases[] = {
        {"grip.scale", R"({"base":[0,0],"factor":2})", R"({"vertex":[0,0],"p1":[20,0],"p2":[0,20],"at":[10,10]})"},
        {"scale", R"({"base":[0,0],"factor":2})", R"({"vertex":[0,0],"p1":[20,0],"p2":[0,20],"at":[10,10]})"},
        {"grip.rotate", R"({"base":[0,0],"angle":90})", R"({"vertex":[0,0],"p1":[0,10],"p2":[-10,0],"at":[-5,5]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Session s = session();
        const auto made = [&](const char* params) {
            return *Handle::parse_hex(run(s, "dimangular", params).at("handle").get<std::string>());
        };
        const auto text_of = [&](Handle h) { return entity(s, h).kind.get_if<Type::Dimension>()->textMid; };
        const Handle d = made(R"({"vertex":[0,0],"p1":[10,0],"p2":[0,10],"at":[5,5]})");
        s.set_selection({d});
        (void)run(s, c.id, c.params);
        const Vec3 want = text_of(made(c.placed));
        EXPECT_NEAR(text_of(d).x, want.x, 1e-9);
        EXPECT_NEAR(text_of(d).y, want.y, 1e-9);
    }
}

TEST(GripTransformCommands, Refusals) {
    Session s = session();
    const Handle l = add_line(s, {1, 0}, {2, 0});
    const std::string h = quoted(l);
    const struct {
        const char* id;
        std::string params;
        std::string want;
    } cases[] = {
        {"grip.scale", R"({"base":[0,0],"factor":0})", "invalid parameters for `grip.scale`: factor must be positive"},
        {"grip.scale", R"({"handle":)" + h + R"(,"base":[0,0],"factor":-2})",
         "invalid parameters for `grip.scale`: factor must be positive"},
        {"grip.scale", R"({"handle":)" + h + R"(,"base":[3,3],"to":[3,3]})",
         "invalid parameters for `grip.scale`: scale factor would be zero"},
        {"grip.mirror", R"({"handle":)" + h + R"(,"base":[3,3],"to":[3,3]})",
         "invalid parameters for `grip.mirror`: the mirror line needs two distinct points"},
        {"grip.rotate", R"({"handles":[],"angle":5})",
         "invalid parameters for `grip.rotate`: `base` or `baseHandle` + `index` is required"},
        {"grip.rotate", R"({"handle":)" + h + R"(,"angle":5})",
         "invalid parameters for `grip.rotate`: `index` (grip number) is required"},
        {"grip.rotate", R"({"handle":)" + h + R"(,"index":3,"angle":5})",
         "invalid parameters for `grip.rotate`: no such grip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(fails(s, c.id, c.params), c.want);
    }
}

TEST(GripOptionCommand, AppliesOrRefuses) {
    Session s = session();
    ent::LwPolyline pl;
    pl.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}}};
    const Handle p = add(s, pl);
    const std::string h = quoted(p);
    EXPECT_EQ(run(s, "grip.option", R"({"handle":)" + h + R"(,"index":1,"option":"toArc","to":[5,3]})"),
              Json::parse(R"({"handle":)" + h + "}"));
    EXPECT_NE(entity(s, p).kind.get_if<Type::LwPolyline>()->vertices[0].bulge, 0);
    (void)run(s, "grip.option", R"({"handle":)" + h + R"(,"index":4,"option":{"removeVertex":null}})");
    EXPECT_EQ(entity(s, p).kind.get_if<Type::LwPolyline>()->vertices.size(), 2u);

    lock(s, "L");
    const Handle locked = add_line(s, {0, 0}, {1, 0}, "L");
    const std::pair<std::string, std::string> cases[] = {
        {R"({"handle":)" + h + R"(,"index":1,"option":"ToArc","to":[5,3]})",
         "invalid parameters for `grip.option`: `option` must be addVertex, removeVertex, toArc, toLine, lengthen or "
         "radius"},
        {R"({"handle":)" + h + R"(,"index":0,"option":"toArc","to":[5,3]})",
         "invalid parameters for `grip.option`: that option doesn't apply to this grip, or the result would be "
         "degenerate"},
        {R"({"index":0,"option":"toArc"})", "invalid parameters for `grip.option`: `handle` is required"},
        {R"({"handle":)" + h + R"(,"option":"toArc"})",
         "invalid parameters for `grip.option`: `index` (grip number) is required"},
        {R"({"handle":)" + quoted(locked) + R"(,"index":2,"option":"lengthen","value":1})",
         "The object is on a locked layer."},
    };
    for (const auto& [params, want] : cases) {
        SCOPED_TRACE(params);
        EXPECT_EQ(fails(s, "grip.option", params), want);
    }
}

TEST(GripStretchShared, FollowersUseTheirFirstCoincidentGrip) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {5, 5});
    const Handle b = add_line(s, {5, 5}, {5, 5});  // both ends at the grip: its first one moves
    const Handle far = add_line(s, {7, 7}, {9, 9});
    const HotGrip hot[] = {{a, 2}};
    const Handle allowed[] = {far, b, a};
    const auto out = cmd::gripcmds::stretched(s, hot, allowed, {1, 0});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, a);
    EXPECT_EQ(out[1].first, b);
    EXPECT_EQ(*out[1].second.get_if<Type::Line>(), (ent::Line{Vec3{6, 5, 0}, Vec3{5, 5, 0}}));
}

TEST(GripStretchCommand, CopiesNeverReuseAHandle) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {10, 0});
    const Handle b = add_line(s, {0, 5}, {10, 5});
    const std::string params =
        R"({"grips":[[)" + quoted(a) + R"(,2],[)" + quoted(b) + R"(,2]],"delta":[1,1],"copy":true})";
    // A counter pointing at a handle in use passes over it.
    (*s.doc_mut())->next_handle = brivok_doc::HandleCounter(a.value());
    const auto made = answer_handles(run(s, "grip.stretch", params));
    ASSERT_EQ(made.size(), 2u);
    for (Handle h : made) {
        EXPECT_NE(h, a);
        EXPECT_NE(h, b);
    }
    EXPECT_NE(made[0], made[1]);
    EXPECT_EQ(line_of(s, a).b, (Vec3{10, 0, 0}));

    // Room for one handle only: the second copy fails, and the first is taken back with it.
    (*s.doc_mut())->next_handle = brivok_doc::HandleCounter(~std::uint64_t{0});
    const auto before = *s.doc();
    EXPECT_EQ(fails(s, "grip.stretch", params), "handle space exhausted");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(model(s).size(), 4u);
}

// A wall segment dragged by both its grips carries its door along with it, however the corners
// at its ends turn; the door on the segment after it stays where it was.
TEST(GripStretchCommand, MultilineSegmentDraggedKeepsItsGaps) {
    Session s = session();
    const std::vector<Vec2> pts = {{0, 0}, {10, 0}, {10, 10}, {20, 10}};
    ent::MLine m = ent::MLine::make({}, pts, false, ent::mline::MLineJust::Zero, 1.0);
    // Gaps across both elements at 4 to 6 along the path of the second and third segments.
    for (std::size_t seg : {1u, 2u}) {
        const auto M = m.miters();
        const auto D = m.directions();
        const auto O = m.offsets();
        for (std::size_t e = 0; e < O.size(); ++e) {
            const double a = O[e] * M[seg].dot(D[seg]);
            m.vertices[seg].cuts.push_back({e, 4 - a, 6 - a});
        }
    }
    const Handle h = add(s, m);
    run(s, "grip.stretch", R"({"grips":[[)" + quoted(h) + R"(,1],[)" + quoted(h) + R"(,2]],"delta":[3,0]})");
    const ent::MLine r = *entity(s, h).kind.get_if<Type::MLine>();
    EXPECT_EQ(r.vertices[2].p, (Vec3{13, 10, 0}));
    const auto M = r.miters();
    const auto D = r.directions();
    const auto O = r.offsets();
    // Along the path: 4 to 6 past the moved segment's start; the next segment's door stays put,
    // 1 to 3 along it now that its start moved 3 nearer.
    const std::pair<double, double> want[] = {{0, 0}, {4, 6}, {1, 3}};
    for (std::size_t seg : {1u, 2u}) {
        SCOPED_TRACE(seg);
        ASSERT_EQ(r.vertices[seg].cuts.size(), O.size());
        for (const auto& cut : r.vertices[seg].cuts) {
            const double a = O[cut.element] * M[seg].dot(D[seg]);
            EXPECT_NEAR(a + cut.start, want[seg].first, 1e-9);
            EXPECT_NEAR(a + cut.end, want[seg].second, 1e-9);
        }
    }
}
