// Clipping an existing viewport: the view stays in place on the sheet, old boundaries go, the
// refusals, and the typed face.
#include "engine/cmd/layout/tests/layout_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;

namespace {

struct ViewportToClip {
    Session s = session();
    Handle vp;
    Handle circle;

    explicit ViewportToClip(double twist = 0) {
        EXPECT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
        ent::Viewport v;
        v.twist = twist;
        v.center = {10, 10, 0};
        v.width = 20;
        v.height = 10;
        v.viewCenter = {0, 0};
        v.viewHeight = 100;
        v.id = 2;
        vp = add_to(s, "Layout1", v);
        circle = add_to(s, "Layout1", ent::Circle{{12, 11, 0}, 2});
    }
    std::string params(const std::string& rest) const { return R"({"handle":")" + vp.hex() + "\"" + rest + "}"; }
    bool exists(Handle h) const { return drawing(s).entity(h) != nullptr; }
};

}  // namespace

TEST(Vpclip, ObjectKeepsTheViewInPlaceAndReplacingOrDeletingErasesTheOldBoundary) {
    ViewportToClip f;
    auto r = run(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + "\""));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, parse(R"({"viewport":")" + f.vp.hex() + R"(","clip":")" + f.circle.hex() + "\"}"));
    ent::Viewport v = viewport(f.s, f.vp);
    EXPECT_NEAR(v.center.x, 12, 1e-9);
    EXPECT_NEAR(v.center.y, 11, 1e-9);
    EXPECT_NEAR(v.width, 4, 1e-9);
    EXPECT_NEAR(v.height, 4, 1e-9);
    EXPECT_NEAR(v.viewCenter.x, 20, 1e-9);
    EXPECT_NEAR(v.viewCenter.y, 10, 1e-9);
    EXPECT_NEAR(v.viewHeight, 40, 1e-9);
    EXPECT_EQ(fails(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + "\"")),
              "invalid parameters for `vpclip`: the object already clips a viewport");

    // A polygon replaces the circle, which goes; deleting erases the polygon and keeps the box.
    r = run(f.s, "vpclip", f.params(R"(,"points":[[10,10],[13,10],[13,13]])"));
    ASSERT_TRUE(r) << r.error().text();
    const Handle polygon = hex(r->at("clip"));
    EXPECT_FALSE(f.exists(f.circle));
    v = viewport(f.s, f.vp);
    EXPECT_NEAR(v.center.x, 11.5, 1e-9);
    EXPECT_NEAR(v.viewCenter.x, 15, 1e-9);  // 20 + 10 * (11.5 - 12)
    EXPECT_NEAR(v.viewHeight, 30, 1e-9);
    r = run(f.s, "vpclip", f.params(R"(,"delete":true)"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->at("clip").is_null());
    EXPECT_FALSE(f.exists(polygon));
    const ent::Viewport after = viewport(f.s, f.vp);
    EXPECT_FALSE(after.clip);
    EXPECT_EQ(after.width, v.width);
    EXPECT_EQ(after.viewCenter, v.viewCenter);
}

// Editing the boundary by any command keeps the viewport's rectangle on the boundary's box, the
// model staying where it was on the sheet, within the command's one undo step; erasing the
// boundary leaves the viewport as it was.
// Through a view turned a quarter the sheet offset to the new centre turns back too: model
// (10, -20) stays under sheet point (12, 11).
TEST(Vpclip, ATwistedViewKeepsItsPlaceOnTheSheet) {
    ViewportToClip f(brivok_geom::kPi / 2);
    auto r = run(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + "\""));
    ASSERT_TRUE(r) << r.error().text();
    const ent::Viewport v = viewport(f.s, f.vp);
    EXPECT_NEAR(v.viewCenter.x, 10, 1e-9);
    EXPECT_NEAR(v.viewCenter.y, -20, 1e-9);
    EXPECT_NEAR(v.viewHeight, 40, 1e-9);
    EXPECT_EQ(v.twist, brivok_geom::kPi / 2);
}

// A clip boundary removed by ERASE, by deleting its layer or typed, leaves its viewport unclipped
// with the rectangle and view it had, in the same undo step.
TEST(Vpclip, ABoundaryRemovedLeavesItsViewportUnclippedInTheSameStep) {
    for (const char* how : {"erase", "laydel", "typed"}) {
        SCOPED_TRACE(how);
        ViewportToClip f;
        (*f.s.doc_mut())->ensure_layer("B");
        ASSERT_TRUE((*f.s.doc_mut())->modify_entity(f.circle, [](ent::Entity& e) { e.common.layer = "B"; }));
        ASSERT_TRUE(run(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + "\"")));
        const ent::Viewport clipped = viewport(f.s, f.vp);
        ASSERT_EQ(clipped.clip, f.circle);
        if (std::string_view(how) == "erase") {
            ASSERT_TRUE(run(f.s, "erase", R"({"handles":[")" + f.circle.hex() + "\"]}"));
        } else if (std::string_view(how) == "laydel") {
            ASSERT_TRUE(run(f.s, "laydel", R"({"names":["B"]})"));
        } else {
            ASSERT_TRUE(f.s.execute("select", parse(R"({"handles":[")" + f.circle.hex() + "\"]}")));
            type(f.s, {"erase", ""});
        }
        EXPECT_FALSE(f.exists(f.circle));
        ent::Viewport now = viewport(f.s, f.vp);
        EXPECT_FALSE(now.clip);
        now.clip = clipped.clip;
        EXPECT_EQ(now, clipped);
        ASSERT_TRUE(f.s.execute("undo", Json::object()));
        EXPECT_TRUE(f.exists(f.circle));
        EXPECT_EQ(viewport(f.s, f.vp).clip, f.circle);
    }
}

TEST(Vpclip, TheViewportFollowsItsEditedBoundary) {
    struct Case {
        const char* id;
        std::string params;
        Vec2 center;
        double size;
    };
    auto on = [](Handle h, const std::string& rest) {
        return R"({"handles":[")" + h.hex() + "\"" + (rest.empty() ? "]" : "]," + rest) + "}";
    };
    ViewportToClip probe;
    const Case cases[] = {
        {"move", on(probe.circle, R"("delta":[3,1])"), {15, 12}, 4},
        {"scale", on(probe.circle, R"("base":[12,11],"factor":2)"), {12, 11}, 8},
        {"properties.set", on(probe.circle, R"("radius":1)"), {12, 11}, 2},
        {"erase", on(probe.circle, ""), {12, 11}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ViewportToClip f;
        ASSERT_TRUE(run(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + R"(")")));
        const ent::Viewport clipped = viewport(f.s, f.vp);
        // Where the model point (20, 10) lies on the sheet.
        auto sheet_of = [](const ent::Viewport& v) {
            const double s = v.height / v.viewHeight;
            return Vec2{v.center.x + (20 - v.viewCenter.x) * s, v.center.y + (10 - v.viewCenter.y) * s};
        };
        ASSERT_TRUE(run(f.s, c.id, c.params));
        const ent::Viewport v = viewport(f.s, f.vp);
        EXPECT_NEAR(v.center.x, c.center.x, 1e-9);
        EXPECT_NEAR(v.center.y, c.center.y, 1e-9);
        EXPECT_NEAR(v.width, c.size, 1e-9);
        EXPECT_NEAR(v.height, c.size, 1e-9);
        EXPECT_NEAR(v.height / v.viewHeight, 0.1, 1e-12);
        EXPECT_NEAR(sheet_of(v).x, sheet_of(clipped).x, 1e-9);
        EXPECT_NEAR(sheet_of(v).y, sheet_of(clipped).y, 1e-9);
        // An erased boundary clips nothing any more.
        EXPECT_EQ(v.clip, std::string_view(c.id) == "erase" ? std::nullopt : std::optional<Handle>(f.circle));
        ASSERT_TRUE(f.s.undo());
        EXPECT_EQ(viewport(f.s, f.vp), clipped);
    }
}

// Editing the clipped viewport alone takes its boundary along as the rectangle went, so the
// rectangle stays the boundary's box and the view still shows inside it; one undo step puts both
// back.
TEST(Vpclip, TheBoundaryFollowsItsEditedViewport) {
    struct Case {
        const char* id;
        const char* rest;
        Vec2 center;
        double radius;
    };
    const Case cases[] = {
        {"move", R"("delta":[3,1])", {15, 12}, 2},
        {"scale", R"("base":[0,0],"factor":2)", {24, 22}, 4},
        {"rotate", R"("base":[0,0],"angle":90)", {-11, 12}, 2},
        {"mirror", R"("p1":[0,0],"p2":[0,1],"erase":true)", {-12, 11}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ViewportToClip f;
        ASSERT_TRUE(run(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + R"(")")));
        const ent::Viewport clipped = viewport(f.s, f.vp);
        const auto before = drawing(f.s).entity(f.circle)->kind;
        auto r = run(f.s, c.id, R"({"handles":[")" + f.vp.hex() + R"("],)" + c.rest + "}");
        ASSERT_TRUE(r) << r.error().text();
        // Mirroring with erase leaves a new viewport; it is the one the layout holds.
        const auto& store = layout_of(f.s, "Layout1").entities;
        std::optional<Handle> moved;
        for (const auto& e : store) {
            if (e->kind.get_if<ent::EntityKind::Type::Viewport>() != nullptr) moved = e->handle;
        }
        ASSERT_TRUE(moved);
        const ent::Viewport v = viewport(f.s, *moved);
        ASSERT_TRUE(v.clip);
        const auto* circle = drawing(f.s).entity(*v.clip)->kind.get_if<ent::EntityKind::Type::Circle>();
        ASSERT_NE(circle, nullptr);
        EXPECT_NEAR(circle->center.x, c.center.x, 1e-9);
        EXPECT_NEAR(circle->center.y, c.center.y, 1e-9);
        EXPECT_NEAR(circle->radius, c.radius, 1e-9);
        EXPECT_NEAR(v.center.x, c.center.x, 1e-9);
        EXPECT_NEAR(v.center.y, c.center.y, 1e-9);
        EXPECT_NEAR(v.width, 2 * c.radius, 1e-9);
        EXPECT_NEAR(v.height, 2 * c.radius, 1e-9);
        EXPECT_EQ(v.viewCenter, clipped.viewCenter);
        EXPECT_EQ(v.viewHeight, clipped.viewHeight);
        ASSERT_TRUE(f.s.undo());
        EXPECT_EQ(viewport(f.s, f.vp), clipped);
        EXPECT_EQ(drawing(f.s).entity(f.circle)->kind, before);
    }
}

// A clipped viewport copied alone (COPY, the copying forms of ROTATE, SCALE and MIRROR, a grip
// copy) is clipped by a copy of its boundary made with it, so the copy shows what the original
// shows; the original keeps its own boundary, the command gives both copies, and one undo step
// takes them back.
TEST(Vpclip, AViewportCopiedAloneTakesACopyOfItsBoundary) {
    struct Case {
        const char* id;
        const char* rest;
        Vec2 center;
        double radius;
    };
    const Case cases[] = {
        {"copy", R"("delta":[3,1])", {15, 12}, 2},
        {"rotate", R"("base":[0,0],"angle":90,"copy":true)", {-11, 12}, 2},
        {"scale", R"("base":[0,0],"factor":2,"copy":true)", {24, 22}, 4},
        {"mirror", R"("p1":[0,0],"p2":[0,1])", {-12, 11}, 2},
        {"grip.rotate", R"("base":[0,0],"angle":90,"copy":true)", {-11, 12}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ViewportToClip f;
        ASSERT_TRUE(run(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + R"(")")));
        const auto before = drawing(f.s).entity(f.circle)->kind;
        const std::uint64_t count = layout_of(f.s, "Layout1").entities.len();
        auto r = run(f.s, c.id, R"({"handles":[")" + f.vp.hex() + R"("],)" + c.rest + "}");
        ASSERT_TRUE(r) << r.error().text();
        // The boundary's copy is among what the command made, after the viewport's.
        ASSERT_EQ(r->at("handles").size(), 2u);
        const ent::Viewport copy = viewport(f.s, hex(r->at("handles")[0]));
        ASSERT_TRUE(copy.clip);
        EXPECT_EQ(*copy.clip, hex(r->at("handles")[1]));
        EXPECT_NE(*copy.clip, f.circle);
        const auto* circle = drawing(f.s).entity(*copy.clip)->kind.get_if<ent::EntityKind::Type::Circle>();
        ASSERT_NE(circle, nullptr);
        EXPECT_NEAR(circle->center.x, c.center.x, 1e-9);
        EXPECT_NEAR(circle->center.y, c.center.y, 1e-9);
        EXPECT_NEAR(circle->radius, c.radius, 1e-9);
        EXPECT_NEAR(copy.center.x, c.center.x, 1e-9);
        EXPECT_NEAR(copy.center.y, c.center.y, 1e-9);
        EXPECT_EQ(viewport(f.s, f.vp).clip, f.circle);
        EXPECT_EQ(drawing(f.s).entity(f.circle)->kind, before);
        EXPECT_EQ(layout_of(f.s, "Layout1").entities.len(), count + 2);
        ASSERT_TRUE(f.s.undo());
        EXPECT_EQ(layout_of(f.s, "Layout1").entities.len(), count);
    }
}

// The copies of its boundary count toward what a command may make: a viewport copied alone makes
// two objects for each copy.
TEST(Vpclip, BoundaryCopiesCountTowardTheArrayLimit) {
    const std::pair<const char*, const char*> cases[] = {
        {"copy", R"("delta":[3,1],"count":3)"},
        {"arrayrect", R"("rows":1,"cols":3)"},
        {"arraypath", R"("path":"PATH","count":3)"},
    };
    for (const auto& [id, rest] : cases) {
        SCOPED_TRACE(id);
        ViewportToClip f;
        ASSERT_TRUE(run(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + R"(")")));
        const Handle path = add_to(f.s, "Layout1", ent::Line{{0, 40, 0}, {30, 40, 0}});
        f.s.settings().maxarray = 5;
        std::string params = R"({"handles":[")" + f.vp.hex() + R"("],)" + rest + "}";
        if (const auto at = params.find("PATH"); at != std::string::npos) params.replace(at, 4, path.hex());
        const std::uint64_t count = layout_of(f.s, "Layout1").entities.len();
        auto r = run(f.s, id, params);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().text().find("would create 6 objects; the limit is 5"), std::string::npos) << r.error().text();
        EXPECT_EQ(layout_of(f.s, "Layout1").entities.len(), count);
    }
}

// A clipped viewport's frame is its boundary: picks and crossings on the bare rectangle (here
// its corner, outside the circle) find nothing, the boundary is picked where it is drawn, and
// once the clip is deleted the rectangle is the frame again.
TEST(Vpclip, AClippedViewportIsMetThroughItsBoundaryNotItsRectangle) {
    ViewportToClip f;
    ASSERT_TRUE(run(f.s, "vpclip", f.params(R"(,"object":")" + f.circle.hex() + "\"")));
    auto picked = [&f](const std::string& params) {
        auto r = run(f.s, "select", params);
        EXPECT_TRUE(r) << params;
        return r ? r->at("handles") : Json();
    };
    const std::string corner = R"({"at":[10,9]})";
    const std::string crossing = R"({"window":[[9.8,8.8],[10.2,9.2]],"crossing":true})";
    EXPECT_EQ(picked(corner), parse("[]"));
    EXPECT_EQ(picked(crossing), parse("[]"));
    EXPECT_EQ(picked(R"({"at":[10,11]})"), parse(R"([")" + f.circle.hex() + "\"]"));
    ASSERT_TRUE(run(f.s, "vpclip", f.params(R"(,"delete":true)")));
    EXPECT_EQ(picked(corner), parse(R"([")" + f.vp.hex() + "\"]"));
    EXPECT_EQ(picked(crossing), parse(R"([")" + f.vp.hex() + "\"]"));
}

// A viewport clipped by a triangle, turned or mirrored alone, ends as it does with its boundary
// selected too: the triangle is turned or mirrored (not only shifted), and the rectangle is its
// new box at the same scale.
TEST(Vpclip, ABoundaryTakesTheTurnOrMirrorOfItsViewport) {
    struct Case {
        const char* id;
        const char* rest;
    };
    const Case cases[] = {
        {"rotate", R"("base":[0,0],"angle":90)"},
        {"rotate", R"("base":[4,-2],"angle":30)"},
        {"mirror", R"("p1":[0,0],"p2":[1,2],"erase":true)"},
        {"grip.rotate", R"("base":[0,0],"angle":-90)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.rest);
        std::optional<ent::Viewport> views[2];
        std::optional<ent::EntityKind> outlines[2];
        for (int with_boundary = 0; with_boundary < 2; ++with_boundary) {
            ViewportToClip f;
            auto clip = run(f.s, "vpclip", f.params(R"(,"points":[[10,10],[16,10],[10,13]])"));
            ASSERT_TRUE(clip) << clip.error().text();
            const Handle triangle = hex(clip->at("clip"));
            const std::string handles = with_boundary ? "\"" + f.vp.hex() + "\",\"" + triangle.hex() + "\""
                                                      : "\"" + f.vp.hex() + "\"";
            auto r = run(f.s, c.id, "{\"handles\":[" + handles + "]," + c.rest + "}");
            ASSERT_TRUE(r) << r.error().text();
            views[with_boundary] = viewport(f.s, f.vp);
            ASSERT_EQ(views[with_boundary]->clip, triangle);
            outlines[with_boundary] = drawing(f.s).entity(triangle)->kind;
        }
        const auto* alone = outlines[0]->get_if<ent::EntityKind::Type::LwPolyline>();
        const auto* together = outlines[1]->get_if<ent::EntityKind::Type::LwPolyline>();
        ASSERT_TRUE(alone && together);
        ASSERT_EQ(alone->vertices.size(), together->vertices.size());
        for (std::size_t i = 0; i < alone->vertices.size(); ++i) {
            EXPECT_NEAR(alone->vertices[i].p.x, together->vertices[i].p.x, 1e-9);
            EXPECT_NEAR(alone->vertices[i].p.y, together->vertices[i].p.y, 1e-9);
        }
        const ent::Viewport& a = *views[0];
        const ent::Viewport& b = *views[1];
        EXPECT_NEAR(a.center.x, b.center.x, 1e-9);
        EXPECT_NEAR(a.center.y, b.center.y, 1e-9);
        EXPECT_NEAR(a.width, b.width, 1e-9);
        EXPECT_NEAR(a.height, b.height, 1e-9);
        EXPECT_NEAR(a.viewCenter.x, b.viewCenter.x, 1e-9);
        EXPECT_NEAR(a.viewCenter.y, b.viewCenter.y, 1e-9);
        EXPECT_NEAR(a.viewHeight, b.viewHeight, 1e-9);
    }
}

// STRETCH moving the viewport whole while it stretches the boundary leaves the boundary to the
// stretch alone: only its caught corner moves, once.
TEST(Vpclip, AStretchedBoundaryIsNotAlsoCarriedByItsMovedViewport) {
    ViewportToClip f;
    auto clip = run(f.s, "vpclip", f.params(R"(,"points":[[10,10],[16,10],[10,13]])"));
    ASSERT_TRUE(clip) << clip.error().text();
    const Handle triangle = hex(clip->at("clip"));
    type(f.s, {"STRETCH"});
    ASSERT_TRUE(f.s.input(Input::handles({f.vp})));
    type(f.s, {"c", "15,9", "17,11", "", "0,0", "1,0"});
    EXPECT_FALSE(f.s.running_command());
    const auto* outline = drawing(f.s).entity(triangle)->kind.get_if<ent::EntityKind::Type::LwPolyline>();
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->vertices.size(), 3u);
    EXPECT_EQ(outline->vertices[0].p, Vec2(10, 10));
    EXPECT_EQ(outline->vertices[1].p, Vec2(17, 10));
    EXPECT_EQ(outline->vertices[2].p, Vec2(10, 13));
    const ent::Viewport v = viewport(f.s, f.vp);
    EXPECT_NEAR(v.center.x, 13.5, 1e-9);
    EXPECT_NEAR(v.width, 7, 1e-9);
}

TEST(Vpclip, RefusalsLeaveTheDrawingAlone) {
    ViewportToClip f;
    const Handle line = add_to(f.s, "Layout1", ent::Line{{0, 0, 0}, {1, 1, 0}});
    const Handle other = add_to(f.s, "Layout2", ent::Circle{{1, 1, 0}, 1});
    const auto before = f.s.doc().value();
    const std::string p = "invalid parameters for `vpclip`: ";
    struct Case {
        std::string params;
        std::string error;
    };
    const Case cases[] = {
        {f.params(""), p + "pass `object`, `points` or `delete`"},
        {f.params(R"(,"delete":true)"), p + "the viewport is not clipped"},
        {f.params(R"(,"object":true)"), p + "`object` must be an object handle"},
        {f.params(R"(,"object":")" + line.hex() + "\""), p + "the object must be a closed polyline, circle, ellipse or spline"},
        {f.params(R"(,"object":")" + f.vp.hex() + "\""), p + "a viewport can't be a clip boundary"},
        {f.params(R"(,"object":")" + other.hex() + "\""), p + "object " + other.hex() + " is not in this layout"},
        {f.params(R"(,"points":[[0,0],[5,0],[7,0]])"), p + "the polygon has no area"},
        // The box check comes after the polygon is added; the failure takes it away again.
        {f.params(R"(,"points":[[0,0],[2e7,0],[2e7,1]])"), p + "the viewport is too large"},
        {R"({"handle":")" + line.hex() + "\",\"object\":1}", p + "no viewport given (pass `handle` or select a viewport)"},
        {R"({"object":1})", p + "no viewport given (pass `handle` or select a viewport)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fails(f.s, "vpclip", c.params), c.error) << c.params;
        EXPECT_EQ(f.s.doc().value(), before) << c.params;
    }
    // Without a handle the active viewport is clipped; a locked one too.
    ASSERT_TRUE(run(f.s, "viewport.set", f.params(R"(,"locked":true)")));
    doc_of(f.s).viewport = f.vp;
    EXPECT_TRUE(run(f.s, "vpclip", R"({"handles":[")" + line.hex() + R"("],"object":")" + f.circle.hex() + "\"}"));
    EXPECT_EQ(viewport(f.s, f.vp).clip, f.circle);
}

TEST(Vpclip, Typed) {
    {
        Session s = session();
        type(s, {"VPCLIP"});
        EXPECT_EQ(s.take_output().back(), "** Command not allowed in Model Tab ** (switch to a layout first)");
    }
    ViewportToClip f;
    type(f.s, {"VPCLIP"});
    EXPECT_EQ(f.s.active_prompt().display(), "Select viewport to clip:");
    type(f.s, {"50,50"});
    EXPECT_EQ(f.s.take_output().back(), "No viewport found there.");
    type(f.s, {"3,8"});
    EXPECT_EQ(f.s.active_prompt().display(), "Select clipping object or [Polygonal] <Polygonal>:");
    type(f.s, {"x"});
    EXPECT_EQ(f.s.take_output().back(), "Requires a point or option keyword.");
    type(f.s, {"14,11"});  // on the circle
    EXPECT_EQ(viewport(f.s, f.vp).clip, f.circle);
    EXPECT_FALSE(f.s.running_command());

    // The active viewport is taken at once; Enter starts a polygon; "D" deletes.
    doc_of(f.s).viewport = f.vp;
    type(f.s, {"VPCLIP"});
    EXPECT_FALSE(doc_of(f.s).viewport);
    EXPECT_EQ(f.s.active_prompt().display(), "Select clipping object or [Polygonal/Delete] <Polygonal>:");
    // After Undo relative input goes on from the vertex the polygon now ends at.
    type(f.s, {"", "10,10", "@3,0", "@0,5", "u", "@0,3", ""});
    const auto clip = viewport(f.s, f.vp).clip;
    ASSERT_TRUE(clip);
    EXPECT_NE(*clip, f.circle);
    const auto* outline = drawing(f.s).entity(*clip)->kind.get_if<ent::EntityKind::Type::LwPolyline>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->vertices.back().p, (Vec2{13, 13}));
    type(f.s, {"VPCLIP", "12,11", "D"});
    EXPECT_EQ(f.s.take_output().back(), "Clipping boundary deleted.");
    EXPECT_FALSE(viewport(f.s, f.vp).clip);
    EXPECT_EQ(drawing(f.s).entity(*clip), nullptr);
}
