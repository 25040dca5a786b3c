// REVERSE, FLATTEN and CHSPACE: what each does to each kind, what they pass over, and their shared
// typed face.
#include <cmath>

#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/doc_state.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/edit_support.hpp"
#include "geom/spline.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_doc::Space;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

TEST(Reverse, TurnsCurvesAndPassesOverTheRest) {
    Session s = session();
    const Handle line = add(s, ent::Line{{0, 0, 1}, {5, 0, 2}});
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 2, 0, 1});
    const ent::LwPolyline closed{{{.p = {0, 0}, .bulge = 0.5, .start_width = 1}, {.p = {4, 0}}, {.p = {4, 3}, .bulge = -0.2}},
                                 true};
    const Handle poly = add(s, closed);
    const Handle poly3 = add(s, ent::Polyline3d{{{0, 0, 0}, {1, 0, 5}, {1, 1, 9}}, false});
    const auto spline = brivok_geom::Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);
    const Handle spl = add(s, spline);
    const Handle locked = add_on(s, "Fixed", ent::Line{{0, 0, 0}, {1, 0, 0}});
    lock(s, "Fixed");

    const Json r = run(s, "reverse",
                       "{\"handles\":[" + quoted(line) + "," + quoted(arc) + "," + quoted(poly) + "," + quoted(poly3) +
                           "," + quoted(spl) + "," + quoted(locked) + ",\"FFFF\"]}");
    EXPECT_EQ(r, Json::parse(R"({"reversed":4})"));
    EXPECT_EQ(line_of(s, line).a, (Vec3{5, 0, 2}));
    EXPECT_EQ(line_of(s, line).b, (Vec3{0, 0, 1}));
    EXPECT_EQ(entity(s, arc).kind, ent::EntityKind(ent::Arc{{0, 0, 0}, 2, 0, 1}));
    const auto poly_now = entity(s, poly);
    const auto& p = *poly_now.kind.get_if<Type::LwPolyline>();
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(p.vertices, brivok_engine::cmd::curves::reverse_vertices(closed.vertices, true));
    EXPECT_EQ(entity(s, poly3).kind.get_if<Type::Polyline3d>()->points.front(), (Vec3{1, 1, 9}));
    EXPECT_EQ(*entity(s, spl).kind.get_if<Type::Spline>(), spline.reversed());
    EXPECT_EQ(line_of(s, locked).a, (Vec3{0, 0, 0}));
}

// What an open polyline keeps for its closing piece (its last vertex's bulge and widths) turns
// with it: reversed twice, by either command, it is as it was.
TEST(Reverse, OpenPolylineKeepsItsClosingPiece) {
    const ent::LwPolyline open{{{.p = {0, 0}, .bulge = 0.5, .start_width = 1, .end_width = 2},
                                {.p = {4, 0}},
                                {.p = {4, 3}, .bulge = 0.3, .start_width = 0.5, .end_width = 0.25}},
                               false};
    for (const char* how : {R"({"handles":["100"]})", R"({"handle":"100","option":"reverse"})"}) {
        SCOPED_TRACE(how);
        Session s = session();
        const Handle poly = add(s, open);
        ASSERT_EQ(poly, Handle(0x100));
        const char* id = std::string_view(how).find("option") != std::string_view::npos ? "pedit" : "reverse";
        run(s, id, how);
        const auto once = *entity(s, poly).kind.get_if<Type::LwPolyline>();
        EXPECT_EQ(once.vertices.back(), (PolyVertex{{0, 0}, -0.3, 0.25, 0.5}));
        run(s, id, how);
        EXPECT_EQ(*entity(s, poly).kind.get_if<Type::LwPolyline>(), open);
    }
}

TEST(Flatten, PutsObjectsIntoThePlane) {
    Session s = session();
    const Handle poly3 = add(s, ent::Polyline3d{{{0, 0, 0}, {1, 0, 5}, {1, 1, 9}}, true});
    const Handle circle = add(s, ent::Circle{{1, 2, 2}, 3});
    (void)(*s.doc_mut())->modify_entity(circle, [](ent::Entity& e) { e.common.thickness = 3; });
    const Handle spline = add(s, brivok_geom::Spline::from_control({{0, 0}, {1, 2}, {3, 0}}, 2));
    (void)(*s.doc_mut())->modify_entity(spline, [](ent::Entity& e) { e.common.thickness = 3; });
    const Handle ray = add(s, ent::EntityKind::of<Type::Ray>(ent::RayLine{{1, 1, 4}, {3, 4, 12}}));
    const Handle upright = add(s, ent::EntityKind::of<Type::XLine>(ent::RayLine{{1, 1, 4}, {0, 0, 1}}));
    const Handle locked = add_on(s, "Fixed", ent::Line{{0, 0, 3}, {1, 0, 3}});
    lock(s, "Fixed");
    const auto spline_before = entity(s, spline).kind;

    const Json r = run(s, "flatten",
                       "{\"handles\":[" + quoted(poly3) + "," + quoted(circle) + "," + quoted(spline) + "," + quoted(ray) +
                           "," + quoted(upright) + "," + quoted(locked) + "]}");
    EXPECT_EQ(r, Json::parse(R"({"flattened":4})"));
    const auto poly3_now = entity(s, poly3);
    const auto* lw = poly3_now.kind.get_if<Type::LwPolyline>();
    ASSERT_NE(lw, nullptr);
    EXPECT_TRUE(lw->closed);
    EXPECT_EQ(lw->vertices, (std::vector<PolyVertex>{{.p = {0, 0}}, {.p = {1, 0}}, {.p = {1, 1}}}));
    EXPECT_EQ(entity(s, circle).kind.get_if<Type::Circle>()->center, (Vec3{1, 2, 0}));
    EXPECT_EQ(entity(s, circle).common.thickness, 0);
    EXPECT_EQ(entity(s, spline).kind, spline_before);
    EXPECT_EQ(entity(s, spline).common.thickness, 0);
    const auto ray_now = entity(s, ray);
    const auto& flat_ray = *ray_now.kind.get_if<Type::Ray>();
    EXPECT_EQ(flat_ray.base, (Vec3{1, 1, 0}));
    EXPECT_NEAR(flat_ray.dir.x, 0.6, 1e-12);
    EXPECT_NEAR(flat_ray.dir.y, 0.8, 1e-12);
    EXPECT_EQ(flat_ray.dir.z, 0);
    // A construction line along z keeps its direction rather than losing it.
    EXPECT_EQ(entity(s, upright).kind.get_if<Type::XLine>()->dir, (Vec3{0, 0, 1}));
    EXPECT_EQ(line_of(s, locked).a.z, 3);

    s.set_selection({});
    EXPECT_EQ(run(s, "flatten", "{}"), Json::parse(R"({"flattened":0})"));
}

TEST(Flatten, KindsWithSeveralPoints) {
    ent::Insert ref;
    ref.insert = {1, 2, 3};
    ent::Attrib tag;
    tag.text.insert = {1, 1, 4};
    tag.text.alignPt = Vec3{2, 1, 4};
    ref.attribs.push_back(tag);
    ent::EntityKind insert(ref);
    ASSERT_TRUE(cmd::modify2::flatten_kind(insert));
    const auto& flat_ref = *insert.get_if<Type::Insert>();
    EXPECT_EQ(flat_ref.insert.z, 0);
    EXPECT_EQ(flat_ref.attribs[0].text.insert.z, 0);
    EXPECT_EQ(flat_ref.attribs[0].text.alignPt->z, 0);

    ent::Dimension dim;
    dim.p13 = {1, 1, 2};
    dim.textMid = {0, 0, 5};
    dim.block = "*D7";
    dim.marks.jogLine = Vec3{1, 1, 2};
    dim.marks.jogged = ent::JoggedRadius{{0, 0, 2}, {1, 0, 2}};
    dim.marks.breaks.push_back(ent::DimBreak{{1, 1, 2}, 0.5});
    ent::EntityKind dimension(dim);
    ASSERT_TRUE(cmd::modify2::flatten_kind(dimension));
    const auto& flat_dim = *dimension.get_if<Type::Dimension>();
    EXPECT_EQ(flat_dim.p13, (Vec3{1, 1, 0}));
    EXPECT_EQ(flat_dim.textMid.z, 0);
    // Its marks go down with it.
    EXPECT_EQ(flat_dim.marks.jogLine->z, 0);
    EXPECT_EQ(flat_dim.marks.jogged->center.z, 0);
    EXPECT_EQ(flat_dim.marks.jogged->jog.z, 0);
    EXPECT_EQ(flat_dim.marks.breaks[0].at.z, 0);
    EXPECT_FALSE(flat_dim.block.has_value());
    // One flat already keeps the block it is drawn with.
    ent::Dimension level;
    level.block = "*D8";
    ent::EntityKind flat_already(level);
    ASSERT_TRUE(cmd::modify2::flatten_kind(flat_already));
    EXPECT_EQ(flat_already.get_if<Type::Dimension>()->block, "*D8");

    ent::MLeader ml;
    ml.leaders = {{{0, 0, 1}, {1, 1, 2}}};
    ml.landing = {2, 2, 3};
    ml.block = ent::Insert{};
    ml.block->insert = {5, 5, 5};
    ml.text = ent::MText{};
    ml.text->insert = {2, 2, 3};
    ent::EntityKind mleader(ml);
    ASSERT_TRUE(cmd::modify2::flatten_kind(mleader));
    const auto& flat_ml = *mleader.get_if<Type::MLeader>();
    EXPECT_EQ(flat_ml.leaders[0][1], (Vec3{1, 1, 0}));
    EXPECT_EQ(flat_ml.landing.z, 0);
    EXPECT_EQ(flat_ml.block->insert.z, 0);
    EXPECT_EQ(flat_ml.text->insert.z, 0);

    ent::Image img;
    img.insert = {0, 0, 1};
    img.u = {1, 0, 0.5};
    ent::EntityKind image(img);
    ASSERT_TRUE(cmd::modify2::flatten_kind(image));
    EXPECT_EQ(image.get_if<Type::Image>()->u, (Vec3{1, 0, 0}));

    ent::EntityKind helix(ent::Helix{});
    ASSERT_TRUE(cmd::modify2::flatten_kind(helix));
    EXPECT_EQ(helix.type(), Type::Spline);
}

TEST(SelOp, TypedFaces) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {5, 0});
    const Handle b = add_line(s, {0, 1}, {5, 1});
    s.set_selection({a, b});
    (void)s.take_output();
    type(s, {"reverse"});
    EXPECT_EQ(s.take_output().back(), "2 object(s) direction has been reversed.");
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ(line_of(s, a).a, (Vec3{5, 0, 0}));

    type(s, {"flatten"});
    EXPECT_EQ(s.prompt_text(), "Select objects");
    type(s, {""});
    EXPECT_EQ(s.take_output().back(), "*Cancel*");
    EXPECT_EQ(s.running_machine(), nullptr);

    type(s, {"chspace", "all", ""});
    EXPECT_EQ(s.take_output().back(), "2 object(s) changed from MODEL space to PAPER space.");
    EXPECT_EQ((*s.doc())->space_of(a), Space::paper("Layout1"));
}

TEST(Chspace, ScalesAcrossTheViewportBothWays) {
    Session s = session();
    ent::Viewport port;
    port.center = {5, 4, 0};
    port.height = 2;
    port.viewCenter = {100, 50};
    port.viewHeight = 10;
    port.id = 2;
    (void)add(s, port, {}, Space::paper("Layout1"));
    const Handle p = add(s, ent::Point{{110, 60, 0}});
    const Handle q = add(s, ent::Point{{100, 50, 0}});
    // An object kept as read cannot be scaled across: it stays in model space, not counted.
    const Handle mesh = add(s, ent::Unknown{"MESH", {{10, "0.0"}, {20, "0.0"}}});

    EXPECT_EQ(run(s, "chspace", "{\"handles\":[" + quoted(p) + "," + quoted(mesh) + "]}"),
              Json::parse(R"({"moved":1,"to":"Layout1"})"));
    EXPECT_EQ((*s.doc())->space_of(mesh), Space::model());
    const auto paper_now = entity(s, p);
    const auto& on_paper = *paper_now.kind.get_if<Type::Point>();
    EXPECT_NEAR(on_paper.p.x, 7, 1e-12);
    EXPECT_NEAR(on_paper.p.y, 6, 1e-12);
    EXPECT_EQ((*s.doc())->space_of(p), Space::paper("Layout1"));

    // From the layout any "to" is ignored, and the point comes back where it was.
    (**s.state()).layout = "Layout1";
    EXPECT_EQ(run(s, "chspace", "{\"handles\":[" + quoted(p) + "," + quoted(q) + "],\"to\":\"Layout2\"}"),
              Json::parse(R"({"moved":1,"to":"model"})"));
    const auto back_now = entity(s, p);
    const auto& back = *back_now.kind.get_if<Type::Point>();
    EXPECT_NEAR(back.p.x, 110, 1e-9);
    EXPECT_NEAR(back.p.y, 60, 1e-9);
    EXPECT_EQ((*s.doc())->model.handles().back(), p);
}

// An annotative object, stored at paper size and seen through a 1:10 viewport at its 1:10 scale,
// lands on the sheet at the size it was seen at and goes back to model space as it was; a plain
// one is scaled with the view.
TEST(Chspace, AnnotativeObjectsKeepTheSizeTheyShowAt) {
    Session s = session();
    ent::Viewport port;
    port.center = {5, 4, 0};
    port.height = 2;
    port.viewCenter = {100, 50};
    port.viewHeight = 20;
    port.id = 2;
    (void)add(s, port, {}, Space::paper("Layout1"));
    ent::Common annotative;
    annotative.annoScales = {brivok_doc::AnnoScale{"1:10", 1, 10}};
    ent::Text text;
    text.insert = {100, 50, 0};
    text.height = 2.5;
    text.value = "A";
    const Handle anno_text = add(s, text, annotative);
    const Handle plain_text = add(s, text);
    ent::Dimension dim;
    dim.p13 = {100, 40, 0};
    dim.p14 = {110, 40, 0};
    dim.defpt = {110, 35, 0};
    const Handle anno_dim = add(s, dim, annotative);
    const std::string all = "{\"handles\":[" + quoted(anno_text) + "," + quoted(plain_text) + "," + quoted(anno_dim) + "]}";

    EXPECT_EQ(run(s, "chspace", all), Json::parse(R"({"moved":3,"to":"Layout1"})"));
    EXPECT_DOUBLE_EQ(entity(s, anno_text).kind.get_if<Type::Text>()->height, 2.5);
    EXPECT_DOUBLE_EQ(entity(s, plain_text).kind.get_if<Type::Text>()->height, 0.25);
    // On the sheet it is drawn as it stands: at the size of the 1:10 view, its scale 1.
    EXPECT_EQ(brivok_doc::json::dump(entity(s, anno_dim).kind.get_if<Type::Dimension>()->overrides.value()),
              R"({"scale":1.0})");
    EXPECT_NEAR(entity(s, anno_dim).kind.get_if<Type::Dimension>()->p14.x, 6, 1e-12);

    (**s.state()).layout = "Layout1";
    EXPECT_EQ(run(s, "chspace", all), Json::parse(R"({"moved":3,"to":"model"})"));
    const auto back = entity(s, anno_text);
    EXPECT_DOUBLE_EQ(back.kind.get_if<Type::Text>()->height, 2.5);
    EXPECT_NEAR(back.kind.get_if<Type::Text>()->insert.x, 100, 1e-9);
    EXPECT_DOUBLE_EQ(entity(s, plain_text).kind.get_if<Type::Text>()->height, 2.5);
    EXPECT_EQ(back.common.annoScales.size(), 1u);
}

// Objects given in another order than they are drawn cover one another on the other side as they
// did: a hatch under its outline stays under it.
TEST(Chspace, KeepsTheDrawOrder) {
    Session s = session();
    const Handle under = add_line(s, {0, 0}, {5, 0});
    const Handle middle = add_line(s, {0, 1}, {5, 1});
    const Handle top = add_line(s, {0, 2}, {5, 2});
    (void)add_line(s, {0, 3}, {5, 3});
    const std::string list = "{\"handles\":[" + quoted(top) + "," + quoted(under) + "," + quoted(middle) + "]}";
    ASSERT_EQ(run(s, "chspace", list), Json::parse(R"({"moved":3,"to":"Layout1"})"));
    EXPECT_EQ((*s.doc())->space(Space::paper("Layout1"))->handles(), (std::vector<Handle>{under, middle, top}));

    (**s.state()).layout = "Layout1";
    ASSERT_EQ(run(s, "chspace", list), Json::parse(R"({"moved":3,"to":"model"})"));
    const auto model = (*s.doc())->model.handles();
    EXPECT_EQ(std::vector<Handle>(model.end() - 3, model.end()), (std::vector<Handle>{under, middle, top}));
}

// Across a view turned a quarter, objects turn with it both ways, and the active viewport maps
// points between the sheet and model space the same way.
TEST(Chspace, TurnsAcrossATwistedViewport) {
    Session s = session();
    ent::Viewport port;
    port.center = {5, 4, 0};
    port.width = 4;
    port.height = 2;
    port.viewCenter = {100, 50};
    port.viewHeight = 10;
    port.id = 2;
    port.twist = brivok_geom::kPi / 2;
    const Handle vp = add(s, port, {}, Space::paper("Layout1"));
    const Handle l = add(s, ent::Line{{110, 60, 0}, {120, 60, 0}});
    EXPECT_EQ(run(s, "chspace", "{\"handle\":" + quoted(l) + "}"), Json::parse(R"({"moved":1,"to":"Layout1"})"));
    const auto on_paper = entity(s, l);
    const auto& line = *on_paper.kind.get_if<Type::Line>();
    EXPECT_NEAR(line.a.x, 3, 1e-12);
    EXPECT_NEAR(line.a.y, 6, 1e-12);
    EXPECT_NEAR(line.b.x, 3, 1e-12);
    EXPECT_NEAR(line.b.y, 8, 1e-12);

    (**s.state()).layout = "Layout1";
    (**s.state()).viewport = vp;
    const auto active = (**s.state()).active_viewport();
    ASSERT_TRUE(active);
    const brivok_geom::Vec2 at = active->to_paper(View{{110, 60}, 1}).center;
    EXPECT_NEAR(at.x, 3, 1e-12);
    EXPECT_NEAR(at.y, 6, 1e-12);
    const brivok_geom::Vec2 back = active->to_model(View{{3, 8}, 1}).center;
    EXPECT_NEAR(back.x, 120, 1e-9);
    EXPECT_NEAR(back.y, 60, 1e-9);

    (**s.state()).viewport.reset();
    EXPECT_EQ(run(s, "chspace", "{\"handle\":" + quoted(l) + "}"), Json::parse(R"({"moved":1,"to":"model"})"));
    const auto in_model = entity(s, l);
    EXPECT_NEAR(in_model.kind.get_if<Type::Line>()->b.x, 120, 1e-9);
    EXPECT_NEAR(in_model.kind.get_if<Type::Line>()->b.y, 60, 1e-9);
}

// Model space edited through a viewport of a later layout: the objects go to that layout's paper
// through that viewport, not to the first layout (nor through its first viewport), typed too.
TEST(Chspace, ThroughTheActiveViewport) {
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "json");
        Session s = session();
        ent::Viewport first;
        first.center = {0, 0, 0};
        first.height = 10;
        first.viewCenter = {0, 0};
        first.viewHeight = 10;
        first.id = 2;
        (void)add(s, first, {}, Space::paper("Layout1"));
        (void)add(s, first, {}, Space::paper("Layout2"));
        ent::Viewport half = first;
        half.center = {5, 4, 0};
        half.height = 2;
        half.viewCenter = {100, 50};
        half.id = 3;
        const Handle port = add(s, half, {}, Space::paper("Layout2"));
        const Handle p = add(s, ent::Point{{110, 60, 0}});
        (**s.state()).layout = "Layout2";
        (**s.state()).viewport = port;
        ASSERT_EQ(s.space(), Space::model());
        if (typed) {
            type(s, {"chspace", "all", ""});
        } else {
            EXPECT_EQ(run(s, "chspace", "{\"handle\":" + quoted(p) + "}"), Json::parse(R"({"moved":1,"to":"Layout2"})"));
        }
        EXPECT_EQ((*s.doc())->space_of(p), Space::paper("Layout2"));
        const auto now = entity(s, p);
        EXPECT_NEAR(now.kind.get_if<Type::Point>()->p.x, 7, 1e-12);
        EXPECT_NEAR(now.kind.get_if<Type::Point>()->p.y, 6, 1e-12);
    }
}

TEST(Chspace, TargetsViewportsAndWhatStays) {
    Session s = session();
    {
        auto d = s.doc_mut();
        // Layout2 comes first by tab order; equal tab orders keep stored order.
        for (auto& l : (*d)->layouts) l.tabOrder = l.name == "Layout2" ? 0 : 1;
    }
    ent::Viewport flat;
    flat.height = 0;
    flat.viewHeight = 10;
    flat.id = 3;
    const Handle zero = add(s, flat, {}, Space::paper("Layout2"));
    ent::Viewport own;
    own.height = 5;
    own.viewHeight = 5;
    own.id = 1;
    const Handle overall = add(s, own, {}, Space::paper("Layout2"));
    const Handle model_port = add(s, own);
    const Handle a = add(s, ent::Point{{3, 4, 0}});
    const Handle locked = add_on(s, "Fixed", ent::Point{{1, 1, 0}});
    lock(s, "Fixed");
    const Handle elsewhere = add(s, ent::Point{{0, 0, 0}}, {}, Space::paper("Layout1"));
    s.set_selection({a});

    // A viewport of no size or the layout's own is never chosen: the object moves unscaled.
    const std::string list = "[" + quoted(a) + "," + quoted(locked) + "," + quoted(elsewhere) + "," + quoted(model_port) +
                             "," + quoted(overall) + ",\"FFFF\"]";
    EXPECT_EQ(run(s, "chspace", "{\"handles\":" + list + ",\"to\":\"MODEL\"}"),
              Json::parse(R"({"moved":1,"to":"Layout2"})"));
    EXPECT_EQ(entity(s, a).kind.get_if<Type::Point>()->p, (Vec3{3, 4, 0}));
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ((*s.doc())->space_of(locked), Space::model());
    EXPECT_EQ((*s.doc())->space_of(elsewhere), Space::paper("Layout1"));
    EXPECT_EQ((*s.doc())->space_of(model_port), Space::model());

    const Handle b = add(s, ent::Point{{3, 4, 0}});
    EXPECT_EQ(run(s, "chspace", "{\"handle\":" + quoted(b) + ",\"to\":\"layout1\"}"),
              Json::parse(R"({"moved":1,"to":"Layout1"})"));

    // A viewport named outright must have a size; a handle that is no viewport falls back.
    const Handle c = add(s, ent::Point{{3, 4, 0}});
    const auto before = *s.doc();
    struct Case {
        std::string params;
        const char* error;
    } cases[] = {
        {"{\"handle\":" + quoted(c) + ",\"viewport\":" + quoted(zero) + "}", "The viewport has no height to scale by."},
        {"{\"handle\":" + quoted(c) + ",\"to\":\"nolayout\"}", "Layout \"nolayout\" not found."},
    };
    for (const auto& k : cases) {
        auto r = s.execute("chspace", Json::parse(k.params));
        ASSERT_FALSE(r) << k.params;
        EXPECT_EQ(r.error().text(), k.error);
        EXPECT_EQ(*s.doc(), before);
    }
    EXPECT_EQ(run(s, "chspace", "{\"handle\":" + quoted(c) + ",\"viewport\":" + quoted(c) + "}").at("moved"), 1);

    (*s.doc_mut())->layouts.clear();
    const Handle d = add(s, ent::Point{});
    auto none = s.execute("chspace", Json::parse("{\"handle\":" + quoted(d) + "}"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "No layout to move objects to.");
}

// The object that clips a viewport stays in the layout with it, typed or not: moved away it
// would leave the viewport naming an object of model space, unclipped once saved.
TEST(Chspace, ClipBoundaryStaysWithItsViewport) {
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "json");
        Session s = session();
        ent::LwPolyline edge;
        edge.closed = true;
        for (Vec2 p : {Vec2{0, 0}, Vec2{10, 0}, Vec2{5, 8}}) edge.vertices.push_back(PolyVertex{p});
        const Handle boundary = add(s, edge, {}, Space::paper("Layout1"));
        ent::Viewport port;
        port.center = {5, 4, 0};
        port.height = 8;
        port.width = 10;
        port.viewCenter = {0, 0};
        port.viewHeight = 8;
        port.id = 2;
        port.clip = boundary;
        const Handle vp = add(s, port, {}, Space::paper("Layout1"));
        const Handle p = add(s, ent::Point{{1, 1, 0}}, {}, Space::paper("Layout1"));
        (**s.state()).layout = "Layout1";
        if (typed) {
            type(s, {"chspace", "all", ""});
        } else {
            EXPECT_EQ(run(s, "chspace", "{\"handles\":[" + quoted(boundary) + "," + quoted(p) + "]}"),
                      Json::parse(R"({"moved":1,"to":"model"})"));
        }
        EXPECT_EQ((*s.doc())->space_of(p), Space::model());
        EXPECT_EQ((*s.doc())->space_of(boundary), Space::paper("Layout1"));
        EXPECT_EQ(entity(s, vp).kind.get_if<Type::Viewport>()->clip, boundary);
    }
}
