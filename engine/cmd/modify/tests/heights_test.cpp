// The plan edits keep what they make at the height of the object it comes from, and a 2D
// polyline's widths and linetype flow: every edit of the table on objects above the ground, an
// arc's grips, the pieces and nested copies of a block reference, and the centre marks, hatches,
// boundaries and revision clouds made on them.
#include <map>

#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_geom::kPi;
using Type = ent::EntityKind::Type;

namespace {

// The heights a kind's points lie at (a line's two ends, a centre, a point, an elevation).
std::vector<double> heights(const ent::EntityKind& k) {
    switch (k.type()) {
        case Type::Line: return {k.get_if<Type::Line>()->a.z, k.get_if<Type::Line>()->b.z};
        case Type::Point: return {k.get_if<Type::Point>()->p.z};
        case Type::Circle: return {k.get_if<Type::Circle>()->center.z};
        case Type::Arc: return {k.get_if<Type::Arc>()->center.z};
        case Type::Ellipse: return {k.get_if<Type::Ellipse>()->center.z};
        case Type::LwPolyline: return {k.get_if<Type::LwPolyline>()->elevation};
        case Type::Hatch: return {k.get_if<Type::Hatch>()->elevation};
        case Type::Insert: return {k.get_if<Type::Insert>()->insert.z};
        case Type::Text: return {k.get_if<Type::Text>()->insert.z};
        case Type::MLine: {
            std::vector<double> out;
            for (const auto& v : k.get_if<Type::MLine>()->vertices) out.push_back(v.p.z);
            return out;
        }
        default: return {};
    }
}

struct Scene {
    Session s = session();
    Handle line, next, other, poly, poly2, arc, ellipse, circle, ref, note, wall, stem;
};

// Objects above the ground, and cutting and boundary lines on it.
Scene scene() {
    Scene c;
    c.line = add(c.s, ent::Line{p3(0, 0, 5), p3(10, 0, 5)});
    c.next = add(c.s, ent::Line{p3(10, 0, 5), p3(10, -8, 5)});
    c.other = add(c.s, ent::Line{p3(12, 1, 5), p3(12, 10, 5)});
    ent::LwPolyline p;
    p.vertices = {{{0, 20}, 0, 1, 2}, {{10, 20}}, {{10, 30}}};
    p.elevation = 4;
    p.const_width = 0.5;
    p.plinegen = true;
    c.poly = add(c.s, p);
    p.vertices = {{{10, 30}}, {{20, 30}}};
    c.poly2 = add(c.s, p);
    c.arc = add(c.s, ent::Arc{p3(5, 5, 2), 2, kPi / 2, 200 * kPi / 180});
    c.ellipse = add(c.s, ent::Ellipse{p3(20, 20, 3), p3(4, 0, 0), 0.5, 0, brivok_geom::kTau});
    c.circle = add(c.s, ent::Circle{p3(40, 5, 2), 2});
    add_line(c.s, {5, -5}, {5, 60});
    add_line(c.s, {-3, -5}, {-3, 60});
    add_line(c.s, {0, 5}, {4, 5});
    add_line(c.s, {20, 10}, {20, 30});
    define_block(c.s, "M", {ent::Entity{Handle(0x900), {}, ent::Line{p3(0, 0), p3(0, 1)}}});
    ent::Insert at_height;
    at_height.block = "M";
    at_height.insert = p3(50, 50, 5);
    c.ref = add(c.s, at_height);
    ent::MText note;
    note.insert = p3(70, 70, 6);
    note.height = 1;
    note.contents = "first\\Psecond";
    c.note = add(c.s, note);
    // Multilines with capped ends, so that their pieces hold arcs too.
    ent::mline::MLineStyle capped;
    capped.startCaps.outerArc = true;
    auto band = [&](std::vector<Vec2> points) {
        ent::mline::MLine m = ent::mline::MLine::make(capped, points, false, ent::mline::MLineJust::Zero, 1.0);
        for (auto& v : m.vertices) v.p.z = 7;
        return add(c.s, m);
    };
    c.wall = band({{0, 80}, {20, 80}});
    c.stem = band({{10, 70}, {10, 76}});
    return c;
}

}  // namespace

TEST(PlanEdits, KeepTheHeightOfWhatTheyWorkOn) {
    struct Case {
        const char* name;
        const char* id;
        Json (*params)(const Scene&);
        double height;
    };
    const std::vector<Case> cases = {
        {"trim line", "trim", [](const Scene& c) { return Json{{"handle", c.line.hex()}, {"pick", {2, 0}}}; }, 5},
        {"extend line", "extend", [](const Scene& c) { return Json{{"handle", c.line.hex()}, {"pick", {0, 0}}}; }, 5},
        {"break line", "break",
         [](const Scene& c) { return Json{{"handle", c.line.hex()}, {"p1", {2, 0}}, {"p2", {4, 0}}}; }, 5},
        {"trim arc", "trim", [](const Scene& c) { return Json{{"handle", c.arc.hex()}, {"pick", {3.6, 6.4}}}; }, 2},
        {"trim ellipse", "trim", [](const Scene& c) { return Json{{"handle", c.ellipse.hex()}, {"pick", {24, 20}}}; }, 3},
        {"trim polyline", "trim", [](const Scene& c) { return Json{{"handle", c.poly.hex()}, {"pick", {2, 20}}}; }, 4},
        {"extend polyline", "extend",
         [](const Scene& c) { return Json{{"handle", c.poly.hex()}, {"pick", {0, 20}}}; }, 4},
        {"break polyline at a point", "breakatpoint",
         [](const Scene& c) { return Json{{"handle", c.poly.hex()}, {"at", {2, 20}}}; }, 4},
        {"fillet lines", "fillet",
         [](const Scene& c) {
             return Json{{"h1", c.line.hex()}, {"p1", {8, 0}}, {"h2", c.other.hex()}, {"p2", {12, 3}}, {"radius", 1}};
         },
         5},
        {"chamfer lines", "chamfer",
         [](const Scene& c) {
             return Json{{"h1", c.line.hex()}, {"p1", {8, 0}}, {"h2", c.other.hex()}, {"p2", {12, 3}}, {"d1", 1}, {"d2", 1}};
         },
         5},
        {"offset line", "offset",
         [](const Scene& c) { return Json{{"handle", c.line.hex()}, {"distance", 1}, {"side", {5, 5}}}; }, 5},
        {"offset arc", "offset",
         [](const Scene& c) { return Json{{"handle", c.arc.hex()}, {"distance", 1}, {"side", {5, 5}}}; }, 2},
        {"offset polyline", "offset",
         [](const Scene& c) { return Json{{"handle", c.poly.hex()}, {"distance", 1}, {"side", {5, 25}}}; }, 4},
        {"lengthen line", "lengthen",
         [](const Scene& c) { return Json{{"handle", c.line.hex()}, {"pick", {0, 0}}, {"delta", 2}}; }, 5},
        {"explode polyline", "explode", [](const Scene& c) { return Json{{"handles", {c.poly.hex()}}}; }, 4},
        {"explode block reference", "explode", [](const Scene& c) { return Json{{"handles", {c.ref.hex()}}}; }, 5},
        {"explode multiline text", "explode", [](const Scene& c) { return Json{{"handles", {c.note.hex()}}}; }, 6},
        {"explode multiline", "explode", [](const Scene& c) { return Json{{"handles", {c.wall.hex()}}}; }, 7},
        {"multiline tee", "mledit",
         [](const Scene& c) {
             return Json{{"tool", "ot"}, {"first", c.stem.hex()}, {"p1", {10, 71}}, {"second", c.wall.hex()}, {"p2", {5, 80}}};
         },
         7},
        {"multiline corner", "mledit",
         [](const Scene& c) {
             return Json{{"tool", "cj"}, {"first", c.wall.hex()}, {"p1", {2, 80}}, {"second", c.stem.hex()}, {"p2", {10, 71}}};
         },
         7},
        {"nested copy out of a block reference", "ncopy", [](const Scene& c) { return Json{{"handle", c.ref.hex()}}; }, 5},
        {"divide line", "divide", [](const Scene& c) { return Json{{"handle", c.line.hex()}, {"segments", 3}}; }, 5},
        {"divide line with a block", "divide",
         [](const Scene& c) { return Json{{"handle", c.line.hex()}, {"segments", 3}, {"block", "M"}}; }, 5},
        {"measure polyline", "measure",
         [](const Scene& c) { return Json{{"handle", c.poly.hex()}, {"length", 4}}; }, 4},
        {"join lines", "join", [](const Scene& c) { return Json{{"handles", {c.line.hex(), c.next.hex()}}}; }, 5},
        {"join polylines", "join", [](const Scene& c) { return Json{{"handles", {c.poly.hex(), c.poly2.hex()}}}; }, 4},
        {"arc's end grip", "grip.stretch",
         [](const Scene& c) { return Json{{"handle", c.arc.hex()}, {"index", 0}, {"to", {6, 6}}}; }, 2},
        {"centre mark", "centermark", [](const Scene& c) { return Json{{"handles", {c.circle.hex()}}}; }, 2},
        {"hatch of a circle", "hatch", [](const Scene& c) { return Json{{"handles", {c.circle.hex()}}}; }, 2},
        {"boundary in a circle", "boundary", [](const Scene&) { return Json{{"points", {{40, 5}}}}; }, 2},
        {"revision cloud of a circle", "revcloud", [](const Scene& c) { return Json{{"handle", c.circle.hex()}}; }, 2},
        {"line made a polyline", "pedit",
         [](const Scene& c) { return Json{{"handle", c.line.hex()}, {"option", "close"}, {"convert", true}}; }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene sc = scene();
        std::map<Handle, ent::EntityKind> before;
        for (const ent::Entity& e : model(sc.s)) before.emplace(e.handle, e.kind);
        auto r = sc.s.execute(c.id, c.params(sc));
        ASSERT_TRUE(r) << r.error().text();
        int touched = 0;
        for (const ent::Entity& e : model(sc.s)) {
            const auto was = before.find(e.handle);
            if (was != before.end() && was->second == e.kind) continue;
            ++touched;
            for (double z : heights(e.kind)) EXPECT_EQ(z, c.height) << e.handle.hex();
            if (const auto* p = e.kind.get_if<Type::LwPolyline>(); p && c.height == 4) {
                EXPECT_EQ(p->const_width, 0.5);
                EXPECT_TRUE(p->plinegen);
            }
        }
        EXPECT_GT(touched, 0);
        // One step, and undone the drawing is as it was.
        ASSERT_TRUE(sc.s.execute("undo", Json::object()));
        for (const ent::Entity& e : model(sc.s)) EXPECT_EQ(before.at(e.handle), e.kind);
    }
}

TEST(PlanEdits, PolylinePiecesKeepTheirWidths) {
    // A piece cut inside takes the width running evenly between its ends there.
    for (const char* id : {"trim", "break"}) {
        SCOPED_TRACE(id);
        Session s = session();
        ent::LwPolyline p;
        p.vertices = {{{0, 0}, 0, 1, 3}, {{10, 0}, 0, 2, 2}, {{10, 10}}};
        const Handle h = add(s, p);
        add_line(s, {5, -1}, {5, 1});
        const Json params = std::string_view(id) == "trim"
                                ? Json{{"handle", h.hex()}, {"pick", {2, 0}}}
                                : Json{{"handle", h.hex()}, {"p1", {5, 0}}, {"p2", {0, 0}}};
        auto r = s.execute(id, params);
        ASSERT_TRUE(r) << r.error().text();
        const auto made = answer_handles(*r);
        ASSERT_EQ(made.size(), 1u);
        const auto v = vertices(s, made[0]);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_DOUBLE_EQ(v[0].start_width, 2.0);
        EXPECT_DOUBLE_EQ(v[0].end_width, 3.0);
        EXPECT_EQ(v[1].start_width, 2.0);
        EXPECT_EQ(v[1].end_width, 2.0);
    }
}

TEST(PlanEdits, JoinedPolylinesKeepTheirWidths) {
    Session s = session();
    ent::LwPolyline a;
    a.vertices = {{{0, 0}, 0, 1, 3}, {{10, 0}}};
    ent::LwPolyline b;
    b.vertices = {{{20, 0}, 0, 2, 4}, {{10, 0}}};  // joined the other way round
    const Handle ha = add(s, a);
    const Handle hb = add(s, b);
    auto r = s.execute("join", Json{{"handles", {ha.hex(), hb.hex()}}});
    ASSERT_TRUE(r) << r.error().text();
    const auto v = vertices(s, *Handle::parse_hex(r->at("handle").get<std::string>()));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].start_width, 1);
    EXPECT_EQ(v[0].end_width, 3);
    EXPECT_EQ(v[1].start_width, 4);
    EXPECT_EQ(v[1].end_width, 2);
}

TEST(PlanEdits, JoinedConstantWidthStaysWithItsPieces) {
    // A polyline of constant width 2 joined with a line, given first or second: its piece keeps
    // width 2 and the line's stays thin.
    for (const bool line_first : {true, false}) {
        SCOPED_TRACE(line_first);
        Session s = session();
        const Handle line = add_line(s, {-10, 0}, {0, 0});
        ent::LwPolyline wide;
        wide.vertices = {{{0, 0}}, {{10, 0}}};
        wide.const_width = 2;
        const Handle poly = add(s, wide);
        const Json handles = line_first ? Json{line.hex(), poly.hex()} : Json{poly.hex(), line.hex()};
        auto r = s.execute("join", Json{{"handles", handles}});
        ASSERT_TRUE(r) << r.error().text();
        const ent::Entity e = entity(s, *Handle::parse_hex(r->at("handle").get<std::string>()));
        const auto& p = *e.kind.get_if<Type::LwPolyline>();
        EXPECT_EQ(p.const_width, 0);
        ASSERT_EQ(p.vertices.size(), 3u);
        EXPECT_EQ(p.vertices[0].start_width, 0);
        EXPECT_EQ(p.vertices[0].end_width, 0);
        EXPECT_EQ(p.vertices[1].start_width, 2);
        EXPECT_EQ(p.vertices[1].end_width, 2);
    }
}

TEST(PlanEdits, TypedTrimKeepsTheHeight) {
    Scene sc = scene();
    type(sc.s, {"TRIM", "2,0", ""});
    bool found = false;
    for (const ent::Entity& e : model(sc.s)) {
        const auto* l = e.kind.get_if<Type::Line>();
        if (l == nullptr || l->a.xy().dist({5, 0}) > 1e-9) continue;
        found = true;
        EXPECT_EQ(l->a.z, 5);
        EXPECT_EQ(l->b.z, 5);
    }
    EXPECT_TRUE(found);
}

TEST(PlanEdits, JoinLeavesWhatLiesAtAnotherHeight) {
    Session s = session();
    const Handle a = add(s, ent::Line{p3(0, 0, 5), p3(10, 0, 5)});
    const Handle b = add(s, ent::Line{p3(10, 0, 5), p3(20, 0, 5)});
    const Handle low = add(s, ent::Line{p3(20, 0, 0), p3(30, 0, 0)});
    auto r = s.execute("join", Json{{"handles", {a.hex(), b.hex(), low.hex()}}});
    ASSERT_TRUE(r) << r.error().text();
    const Handle joined = *Handle::parse_hex(r->at("handle").get<std::string>());
    EXPECT_EQ(vertices(s, joined).size(), 3u);
    EXPECT_EQ(entity(s, joined).kind.get_if<Type::LwPolyline>()->elevation, 5);
    EXPECT_EQ(entity(s, low).kind, ent::EntityKind(ent::Line{p3(20, 0, 0), p3(30, 0, 0)}));
    // A sloped line is no polyline's piece.
    Session t = session();
    const Handle up = add(t, ent::Line{p3(0, 0, 0), p3(10, 0, 5)});
    const Handle on = add(t, ent::Line{p3(10, 0, 0), p3(20, 0, 0)});
    EXPECT_FALSE(t.execute("join", Json{{"handles", {up.hex(), on.hex()}}}));
    EXPECT_TRUE((*t.doc())->entity(up));
}
