// REVCLOUD: arcs along rectangles, polygons, freehand paths and converted objects.
#include <cmath>

#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

namespace {

// Looks the cloud up by the handle in the command's answer, so it works with several clouds in one
// session. An object of another kind gives a polyline without vertices, which the count checks
// then catch.
ent::LwPolyline cloud(const Session& s, const Json& answer) {
    const ent::Entity e = entity(s, *Handle::parse_hex(answer.at("handle").get<std::string>()));
    ent::LwPolyline out;
    if (const auto* p = e.kind.get_if<Type::LwPolyline>()) out = *p;
    return out;
}

}  // namespace

TEST(Revcloud, Boundaries) {
    Session s = session();
    auto rect = s.execute("revcloud", Json::parse(R"({"p1":[0,0],"p2":[4,2],"arcLength":1})"));
    ASSERT_TRUE(rect) << rect.error().text();
    const auto r = cloud(s, *rect);
    // The sides 4, 2, 4 and 2 at arc length 1 give 12 arcs. Arcs end at the corners, so vertex 4
    // is the corner (4, 0).
    ASSERT_EQ(r.vertices.size(), 12u);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.vertices[0].p, (Vec2{0, 0}));
    EXPECT_EQ(r.vertices[4].p, (Vec2{4, 0}));
    // A positive bulge lies to the right of the direction of travel, which is outward on a
    // counter-clockwise boundary.
    for (const PolyVertex& v : r.vertices) EXPECT_EQ(v.bulge, 0.5);

    // Clockwise points are turned round, and still bulge outward; reverse bulges inward.
    auto cw = s.execute("revcloud.polygonal",
                        Json::parse(R"({"points":[[0,0],[0,2],[4,2],[4,0],[0,0]],"arcLength":1,"reverse":true})"));
    ASSERT_TRUE(cw) << cw.error().text();
    const auto c = cloud(s, *cw);
    // The repeated last point is dropped, or it would add a side of no length. Turned round, the
    // list then starts at its former last corner, (4, 0).
    ASSERT_EQ(c.vertices.size(), 12u);
    EXPECT_EQ(c.vertices[0].p, (Vec2{4, 0}));
    EXPECT_EQ(c.vertices[0].bulge, -0.5);

    // The spacing floor keeps a cloud at 20,000 arcs; calligraphy widens each arc.
    auto fine = s.execute("revcloud.freehand",
                          Json::parse(R"({"freehand":[[0,0],[50,0],[0,1e-6]],"arcLength":1e-9})"));
    ASSERT_TRUE(fine) << fine.error().text();
    // The boundary is about 100 long, so arcs of 1e-9 would number about 1e11. With the cap the
    // spacing is near 100 / 20000 = 0.005.
    EXPECT_EQ(cloud(s, *fine).vertices.size(), 20000u);
    auto tiny = s.execute("revcloud", Json::parse(R"({"freehand":[[0,0],[0.1,0],[0,0.1]],"arcLength":2,"style":"CALLIGRAPHY"})"));
    ASSERT_TRUE(tiny);
    const auto t = cloud(s, *tiny);
    // Each side is shorter than the arc length of 2 and still gets one arc. The end width follows
    // the requested length, 0.15 × 2 = 0.3, not the 0.1 of the side.
    ASSERT_EQ(t.vertices.size(), 3u);
    EXPECT_EQ(t.vertices[0].start_width, 0.0);
    EXPECT_EQ(t.vertices[0].end_width, 0.15 * 2);

    // The three points on one line enclose nothing, and one entry that is not a point spoils the
    // whole list. Only a part of each message is compared.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"points":[[0,0],[1,1],[2,2]]})", "the boundary needs an area"},
        {R"({"points":[[0,0],[1,1],"x"]})", "give {p1, p2}, {points}, {freehand} or {handle}"},
        {R"({"handle":"FFFF0"})", "no such object"},
    };
    for (const auto& [params, text] : refusals) {
        auto e = s.execute("revcloud.freehand", Json::parse(params));
        ASSERT_FALSE(e);
        EXPECT_NE(e.error().text().find(text), std::string::npos) << e.error().text();
    }
}

TEST(Revcloud, ConvertsAnObjectInItsPlace) {
    Session s = session();
    (*s.doc_mut())->header.set_str("CLAYER", "walls");
    // The circle is added while "walls" is current and the layer is switched back before the
    // command, so a cloud that took the current layer would show up as "0".
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 10});
    (*s.doc_mut())->header.set_str("CLAYER", "0");
    auto r = s.execute("revcloud", Json{{"handle", circle.hex()}});
    ASSERT_TRUE(r) << r.error().text();
    const auto all = model(s);
    // One entity left means the circle was replaced, not copied.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].common.layer, "walls");
    ASSERT_NE(all[0].kind.get_if<Type::LwPolyline>(), nullptr);

    // A paper-space object becomes a paper-space cloud, whatever space is current.
    Session p = session();
    DocState& doc = **p.state();
    // `layout` selects the space `add_current` writes to; resetting it makes model space current
    // again before the conversion.
    doc.layout = "Layout1";
    const Handle sheet = add_current(p, ent::Circle{{0, 0, 0}, 1});
    doc.layout.reset();
    auto moved = p.execute("revcloud", Json{{"handle", sheet.hex()}});
    ASSERT_TRUE(moved) << moved.error().text();
    const Handle made = *Handle::parse_hex(moved->at("handle").get<std::string>());
    EXPECT_EQ((*p.doc())->space_of(made), brivok_doc::Space::paper("Layout1"));
    EXPECT_TRUE(model(p).empty());

    ent::LwPolyline path;
    path.vertices = {PolyVertex{{0, 0}}, PolyVertex{{1, 0}}, PolyVertex{{1, 1}}};
    // `closed` was left at its default, so the path counts as open although its three points
    // enclose an area.
    const Handle open = add_current(p, path);
    EXPECT_EQ(p.execute("revcloud", Json{{"handle", open.hex()}}).error().text(),
              "Select a closed polyline, circle, ellipse or closed spline.");

    // An object on a locked layer is refused and stays.
    Session l = session();
    // Added before the layer is locked; the count below shows that the refusal kept it.
    const Handle locked = add_current(l, ent::Circle{{0, 0, 0}, 1});
    (*l.doc_mut())->layer("0")->locked = true;
    EXPECT_EQ(l.execute("revcloud", Json{{"handle", locked.hex()}}).error().text(),
              "The object is on a locked layer.");
    EXPECT_EQ(model(l).size(), 1u);
}

TEST(Revcloud, Typed) {
    Session s = session();
    type(s, {"revcloud"});
    EXPECT_EQ(s.output().back(),
              "Minimum arc length: 0.5000   Maximum arc length: 0.5000   Style: Normal   Type: Rectangular");
    EXPECT_EQ(s.prompt_text(),
              "Specify first corner point or [Arc length/Object/Rectangular/Polygonal/Freehand/Style] <Object>");
    // The refused -1 leaves the arc length question open, so the 1 typed next answers it.
    type(s, {"a", "-1"});
    EXPECT_EQ(s.output().back(), "Requires a positive value.");
    type(s, {"1", "0,0"});
    // The length is stored as soon as it is answered, before the cloud is finished, and later runs
    // in this session use it.
    EXPECT_EQ((*s.doc())->header.f64("REVCLOUDARCLEN", 0), 1.0);
    type(s, {"4,2"});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(s.output().back(), "Revision cloud finished.");
    ASSERT_EQ(model(s).size(), 1u);
    EXPECT_EQ(model(s)[0].kind.get_if<Type::LwPolyline>()->vertices.size(), 12u);

    type(s, {"revcloud.polygonal", "10,10", "11,11", ""});
    EXPECT_EQ(s.output().back(), "The revision cloud needs at least three points enclosing an area.");
    // The refused Enter kept the first two points, so this third one completes a triangle.
    type(s, {"12,10", ""});
    EXPECT_FALSE(s.running_machine());

    // An opposite corner in line with the first is refused and not kept: the next one is taken.
    type(s, {"revcloud", "20,0", "20,5"});
    EXPECT_EQ(s.output().back(), "The revision cloud needs at least three points enclosing an area.");
    EXPECT_EQ(s.prompt_text(), "Specify opposite corner");
    type(s, {"24,2"});
    EXPECT_FALSE(s.running_machine());
    const std::vector<ent::Entity> clouds = model(s);
    ASSERT_EQ(clouds.size(), 3u);
    const auto* r = clouds[2].kind.get_if<Type::LwPolyline>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vertices.front().p, (Vec2{20, 0}));
    // Again 4 × 2 at the remembered length of 1; the initial 0.5 would give 24 arcs.
    EXPECT_EQ(r->vertices.size(), 12u);

    Session t = session();
    // The first Enter takes the default, Object; the second ends the selection with nothing
    // picked.
    type(t, {"revcloud", "", ""});
    EXPECT_FALSE(t.running_machine());
    EXPECT_TRUE(model(t).empty());
}
