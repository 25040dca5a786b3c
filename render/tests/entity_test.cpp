#include "render/entity.hpp"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "doc/plot_style.hpp"
#include "render/builder.hpp"
#include "render/plotstyle.hpp"
#include "render/tests/composite_scene.hpp"

namespace br = brivok_render;
namespace be = brivok_doc::entity;
using br::PrimKind;
using brivok_color::Color;
using brivok_doc::Handle;
using brivok_doc::header::HVal;
using brivok_geom::Bounds2;
using brivok_geom::Mat3;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using brivok_render::test::make;
using brivok_render::test::verts;

namespace {

be::Entity red_line(Vec2 a, Vec2 b) {
    be::Entity e = make(be::Line{{a.x, a.y, 0}, {b.x, b.y, 0}});
    e.common.color = Color::true_color({255, 0, 0});
    return e;
}

struct EntityScene {
    brivok_doc::Drawing drawing = brivok_doc::Drawing::bare();
    br::RenderOptions options;
    bool plot = false;
    Mat3 transform;

    EntityScene() {
        brivok_doc::tables::Layer off("Off");
        off.on = false;
        drawing.layers.push_back(off);
        drawing.linetypes.push_back(brivok_doc::tables::Linetype::simple("Dash", "", {0.5, -0.25}));
        drawing.linetypes.push_back(brivok_doc::tables::Linetype::simple("DashDot", "", {0.5, -0.25, 0, -0.25}));
    }

    const br::Styler* styler = nullptr;

    br::DisplayList draw(const std::vector<be::Entity>& entities) {
        br::Builder b(drawing, options, styler, plot);
        for (const be::Entity& e : entities) {
            br::Ctx ctx = br::top_ctx(drawing, transform, e.handle.value(), {}, {});
            br::entity(b, ctx, e);
        }
        return b.take();
    }
    br::DisplayList draw(const be::Entity& e) { return draw(std::vector<be::Entity>{e}); }
};

}  // namespace

TEST(EntityParts, RedLine) {
    EntityScene s;
    const br::DisplayList l = s.draw(red_line({0, 0}, {10, 0}));
    ASSERT_EQ(l.prims.size(), 1u);
    const br::DPrim& p = l.prims[0];
    EXPECT_EQ(p.kind, PrimKind::Polyline);
    EXPECT_EQ(p.tag, 0x100u);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.contrast, 0);
    EXPECT_EQ(p.width, 0.0f);  // the lineweight switch is off
    EXPECT_EQ(verts(l, 0), (std::vector<Vec2>{{0, 0}, {10, 0}}));
    EXPECT_EQ(l.extents, Bounds2::of({0, 0}, {10, 0}));
    EXPECT_EQ(l.segment_count(), 1u);
}

TEST(EntityParts, LayersAndHiddenObjects) {
    EntityScene s;
    be::Entity off = red_line({0, 0}, {1, 0});
    off.common.layer = "off";
    be::Entity missing = make(be::Line{{0, 0, 0}, {1, 0, 0}}, 0x101);
    missing.common.layer = "Nowhere";
    be::Entity hidden = red_line({0, 0}, {1, 0});
    hidden.handle = Handle(0x102);
    s.drawing.hidden_objects.insert(Handle(0x102));
    const br::DisplayList l = s.draw({off, missing, hidden});
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(l.prims[0].tag, 0x101u);
    EXPECT_EQ(l.prims[0].contrast, 1);
}

TEST(EntityParts, LineweightSwitch) {
    EntityScene s;
    be::Entity e = red_line({0, 0}, {1, 0});
    e.common.lineweight = be::Lineweight::mm100(50);
    s.options.lineweights = true;
    EXPECT_EQ(s.draw(e).prims[0].width, 0.5f);
    e.common.lineweight = be::Lineweight::default_weight();
    s.drawing.header.set_i64("LWDEFAULT", 35);
    EXPECT_EQ(s.draw(e).prims[0].width, 0.35f);
}

TEST(EntityParts, Linetypes) {
    EntityScene s;
    be::Entity e = red_line({0, 0}, {1.8, 0});
    e.common.linetype = "DASH";
    br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 3u);
    EXPECT_EQ(verts(l, 1), (std::vector<Vec2>{{0.75, 0}, {1.25, 0}}));
    // Dots become points.
    e = red_line({0, 0}, {2, 0});
    e.common.linetype = "DashDot";
    l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 4u);
    EXPECT_EQ(l.prims[1].kind, PrimKind::Point);
    EXPECT_EQ(verts(l, 3), (std::vector<Vec2>{{1.75, 0}}));
    // LTSCALE and the entity's scale multiply.
    s.drawing.header.set_f64("LTSCALE", 2);
    e.common.ltscale = 0.5;
    e.common.linetype = "Dash";
    EXPECT_EQ(s.draw(e).prims.size(), 3u);
    // A path more than 50,000 patterns long is one solid polyline.
    s.drawing.header.set_f64("LTSCALE", 1);
    e = red_line({0, 0}, {37501, 0});
    e.common.linetype = "Dash";
    EXPECT_EQ(s.draw(e).prims.size(), 1u);
}

TEST(EntityParts, Solids) {
    EntityScene s;
    const be::Solid solid{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 1, 0}}};
    const be::Entity e = make(be::EntityKind::of<be::EntityKind::Type::Solid>(solid));
    br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::Triangles);
    EXPECT_EQ(l.prims[0].count, 6u);
    s.drawing.header.set_i64("FILLMODE", 0);
    l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(verts(l, 0), (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    s.drawing.header.set_i64("FILLMODE", 1);
    s.options.fill = false;
    EXPECT_EQ(s.draw(e).prims[0].kind, PrimKind::Polyline);
}

TEST(EntityParts, WidePolylines) {
    EntityScene s;
    be::LwPolyline pl;
    pl.vertices = {{{0, 0}}, {{10, 0}}};
    pl.const_width = 2;
    br::DisplayList l = s.draw(make(pl));
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::Triangles);
    EXPECT_EQ(l.prims[0].count, 6u);
    EXPECT_EQ(l.extents, Bounds2::of({0, -1}, {10, 1}));

    // FILLMODE 0: the thin centre line as one path, whatever plinegen says.
    s.drawing.header.set_i64("FILLMODE", 0);
    pl.const_width = 0.5;
    pl.vertices.push_back({{10, 10}});
    for (bool gen : {false, true}) {
        pl.plinegen = gen;
        be::Entity e = make(pl);
        e.common.linetype = "Continuous";
        l = s.draw(e);
        ASSERT_EQ(l.prims.size(), 1u);
        EXPECT_EQ(l.prims[0].count, 3u);
    }

    // Wide with a linetype, filled: dash pieces as triangles.
    s.drawing.header.set_i64("FILLMODE", 1);
    be::LwPolyline dashed;
    dashed.vertices = {{{0, 0}}, {{1.8, 0}}};
    dashed.const_width = 2;
    be::Entity e = make(dashed);
    e.common.linetype = "Dash";
    l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(l.prims[0].count, 18u);
}

// Widths on some pieces only: the wide pieces fill, the pieces without width are lines, as on a
// polyline without widths (as triangles they would have no area and leave the outline open).
TEST(EntityParts, MixedWidthPolylineDrawsItsThinPiecesAsLines) {
    EntityScene s;
    be::LwPolyline pl;
    pl.vertices = {{{0, 10}, 0, 0.5, 0.5}, {{5, 10}}, {{5, 15}}};
    pl.closed = true;
    br::DisplayList l = s.draw(make(pl));
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::Triangles);
    EXPECT_EQ(l.prims[0].count, 6u);
    EXPECT_EQ(l.prims[1].kind, PrimKind::Polyline);
    EXPECT_EQ(verts(l, 1), (std::vector<Vec2>{{5, 10}, {5, 15}, {0, 10}}));
    EXPECT_EQ(l.extents, Bounds2::of({0, 9.75}, {5, 15}));

    // With a linetype the thin pieces are dashed as lines too.
    be::Entity e = make(pl);
    e.common.linetype = "Dash";
    l = s.draw(e);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < l.prims.size(); ++i) lines += l.prims[i].kind == PrimKind::Polyline ? 1 : 0;
    EXPECT_GT(lines, 2u);
}

TEST(EntityParts, ThinPolylinePatternAndPlinegen) {
    EntityScene s;
    be::LwPolyline pl;
    pl.vertices = {{{0, 0}}, {{0.6, 0}}, {{0.6, 0.6}}};
    be::Entity e = make(pl);
    e.common.linetype = "Dash";  // 0.5 on, 0.25 off
    // Restarting at each vertex: 0..0.5 on the first piece, 0..0.5 up the second.
    br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(verts(l, 1).front(), Vec2(0.6, 0));
    // Running through: 0..0.5, then 0.75..1.2 (0.15 up the second piece).
    e.kind.get_if<be::EntityKind::Type::LwPolyline>()->plinegen = true;
    l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_NEAR(verts(l, 1).front().y, 0.15, 1e-12);
}

TEST(EntityParts, PointSizes) {
    struct Case {
        const char* name;
        std::optional<HVal> pdsize;
        double transform_scale;
        double half;  // half the cross's size, in list units
    } cases[] = {
        {"relative", HVal::integer(-10), 1, 10},
        {"default", std::nullopt, 1, 5},
        {"zero", HVal::real(0), 1, 5},
        {"absolute", HVal::real(3), 1, 1.5},
        {"absolute under a scale", HVal::text(" 3 "), 2, 3},
        {"relative under a scale", HVal::integer(-10), 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityScene s;
        s.options.point_reference = 200;
        s.transform = Mat3{c.transform_scale, 0, 0, c.transform_scale, 0, 0};
        s.drawing.header.set_i64("PDMODE", 3);
        if (c.pdsize) s.drawing.header.set("PDSIZE", *c.pdsize);
        const br::DisplayList l = s.draw(make(be::Point{{0, 0, 0}, 0}));
        ASSERT_EQ(l.prims.size(), 2u);
        EXPECT_NEAR(l.extents.max.x, c.half, 1e-9);
        EXPECT_NEAR(l.extents.min.y, -c.half, 1e-9);
    }
    // PDMODE 0: a single point first; PDMODE 1: nothing.
    EntityScene s;
    s.drawing.header.set_i64("PDMODE", 32 + 0);
    s.drawing.header.set_i64("PDSIZE", 2);
    br::DisplayList l = s.draw(make(be::Point{{1, 1, 0}, 0}));
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::Point);
    s.drawing.header.set_i64("PDMODE", 1);
    EXPECT_TRUE(s.draw(make(be::Point{{1, 1, 0}, 0})).prims.empty());
}

TEST(EntityParts, CirclesArcsAndEllipses) {
    EntityScene s;
    br::DisplayList l = s.draw(make(be::Circle{{0, 0, 0}, 0}));
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(verts(l, 0), (std::vector<Vec2>{{0, 0}, {0, 0}}));
    l = s.draw(make(be::Circle{{0, 0, 0}, -5}));
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_NEAR(l.extents.max.x, 5, 1e-12);
    EXPECT_NEAR(l.extents.min.y, -5, 1e-3);  // within the chord tolerance
    const std::uint32_t coarse = l.prims[0].count;
    // The tolerance is in output units: a circle drawn twice as large gets more chords.
    s.transform = Mat3{2, 0, 0, 2, 0, 0};
    EXPECT_GT(s.draw(make(be::Circle{{0, 0, 0}, 5})).prims[0].count, coarse);
    s.transform = Mat3::identity();
    l = s.draw(make(be::Arc{{0, 0, 0}, 1, 0, brivok_geom::kPi / 2}));
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_NEAR(verts(l, 0).front().x, 1, 1e-12);
    EXPECT_NEAR(verts(l, 0).back().y, 1, 1e-12);
    l = s.draw(make(be::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, brivok_geom::kTau}));
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_NEAR(l.extents.max.y, 1, 1e-6);
}

TEST(EntityParts, NotedCurvesForNativeWriters) {
    // With curves noted, a large circle stands in as a coarse polygon, the extents are the
    // circle's own, and a polyline's bulge is noted over the vertices that trace it.
    EntityScene s;
    s.options.curves = true;
    s.options.chord_tolerance = 0.001;
    const br::DisplayList circle = s.draw(make(be::Circle{{0, 0, 0}, 100}));
    ASSERT_EQ(circle.curves.size(), 1u);
    EXPECT_TRUE(circle.curves[0].whole());
    EXPECT_LE(circle.prims[0].count, 65u);
    EXPECT_EQ(circle.extents, Bounds2::of({-100, -100}, {100, 100}));

    be::LwPolyline pl;
    pl.vertices = {{{0, 0}, 0.0}, {{4, 0}, 1.0}, {{8, 0}, 0.0}, {{8, 3}, 0.0}};
    const br::DisplayList poly = s.draw(make(pl));
    ASSERT_EQ(poly.prims.size(), 1u);
    ASSERT_EQ(poly.curves.size(), 1u);
    const br::Curve& c = poly.curves[0];
    const auto v = verts(poly, 0);
    EXPECT_EQ(c.first, 1u);
    EXPECT_EQ(c.last, v.size() - 2);
    EXPECT_EQ(v[c.first], Vec2(4, 0));
    EXPECT_LT(v[c.last].dist(Vec2(8, 0)), 1e-12);
    EXPECT_NEAR(c.sweep, brivok_geom::kPi, 1e-12);
    EXPECT_NEAR(poly.extents.min.y, -2.0, 1e-12);  // the bottom of the half circle

    // Dashed, or not asked for: nothing noted, the usual tessellation.
    s.options.curves = false;
    const br::DisplayList plain = s.draw(make(be::Circle{{0, 0, 0}, 100}));
    EXPECT_TRUE(plain.curves.empty());
    EXPECT_GT(plain.prims[0].count, 200u);
}

TEST(EntityParts, RaysAndConstructionLines) {
    EntityScene s;
    s.transform = Mat3{0, 2, -2, 0, 1, 1};
    be::RayLine r;
    r.base = {1, 0, 0};
    r.dir = {3, 0, 0};
    br::DisplayList l = s.draw(make(be::EntityKind::of<be::EntityKind::Type::Ray>(r)));
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::Ray);
    EXPECT_EQ(verts(l, 0)[0], Vec2(1, 3));
    EXPECT_NEAR(verts(l, 0)[1].y, 1, 1e-12);
    EXPECT_TRUE(l.extents.is_empty());
    r.dir = {0, 0, 0};
    l = s.draw(make(be::EntityKind::of<be::EntityKind::Type::XLine>(r)));
    EXPECT_EQ(l.prims[0].kind, PrimKind::ConstructionLine);
    EXPECT_EQ(verts(l, 0)[1], Vec2(0, 0));
}

TEST(EntityParts, ImagesAndWipeouts) {
    EntityScene s;
    be::Image im;
    im.size = {4, 2};
    br::DisplayList l = s.draw(make(im));
    ASSERT_EQ(l.prims.size(), 3u);
    EXPECT_EQ(verts(l, 0), (std::vector<Vec2>{{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}));
    EXPECT_EQ(verts(l, 1), (std::vector<Vec2>{{0, 0}, {4, 2}}));
    EXPECT_EQ(verts(l, 2), (std::vector<Vec2>{{4, 0}, {0, 2}}));

    be::Wipeout w;
    w.boundary = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    l = s.draw(make(w));
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::BackgroundTriangles);
    EXPECT_EQ(l.prims[1].count, 5u);
    s.drawing.header.set_i64("WIPEOUTFRAME", 2);
    EXPECT_EQ(s.draw(make(w)).prims.size(), 2u);
    s.plot = true;
    l = s.draw(make(w));
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::BackgroundTriangles);
    s.plot = false;
    s.drawing.header.set_i64("WIPEOUTFRAME", 0);
    s.options.fill = false;
    EXPECT_TRUE(s.draw(make(w)).prims.empty());
    EXPECT_EQ(s.draw(make(im)).prims.size(), 3u);  // an image is never filled
}

TEST(EntityParts, Face3dHiddenEdgesAndViewports) {
    EntityScene s;
    be::Face3d f;
    f.corners = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}};
    f.hidden_edges = 0b0101;
    br::DisplayList l = s.draw(make(f));
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(verts(l, 0), (std::vector<Vec2>{{1, 0}, {1, 1}}));
    be::Viewport vp;
    vp.center = {5, 5, 0};
    vp.width = 4;
    vp.height = 2;
    l = s.draw(make(vp));
    ASSERT_EQ(l.prims.size(), 4u);
    EXPECT_EQ(l.extents, Bounds2::of({3, 4}, {7, 6}));
}

TEST(EntityParts, PlotModeLayerIndices) {
    EntityScene s;
    s.plot = true;
    be::Entity on_off = red_line({0, 0}, {1, 0});
    on_off.common.layer = "Defpoints";
    be::Entity missing = red_line({0, 0}, {1, 0});
    missing.common.layer = "Nowhere";
    br::Builder b(s.drawing, s.options, nullptr, true);
    br::entity(b, br::top_ctx(s.drawing, Mat3::identity(), 7, {}, {}), red_line({0, 0}, {1, 0}));
    br::entity(b, br::top_ctx(s.drawing, Mat3::identity(), 0, {}, {}), missing);
    const br::DisplayList l = b.take();
    ASSERT_EQ(l.layers.size(), 2u);
    EXPECT_EQ(l.layers[0], 0u);  // layer "0"
    EXPECT_EQ(l.layers[1], br::kNoLayer);
    EXPECT_EQ(l.prims[0].tag, 7u);
    EXPECT_EQ(l.prims[1].tag, br::kNoLayer);  // viewport content carries its layer in the tag
}

TEST(EntityParts, MultileaderLeadersAndDogleg) {
    EntityScene s;
    be::MLeader m;
    m.leaders = {{Vec3{0, 0, 0}}};
    m.landing = {10, 0, 0};
    m.arrowSize = 3;
    m.dogleg = 0;
    be::MText t;
    t.insert = {20, 0, 0};
    m.text = t;
    const br::DisplayList l = s.draw(make(m));
    ASSERT_GE(l.prims.size(), 2u);  // leader, arrowhead, then the text: no landing line of length 0
    EXPECT_EQ(l.prims[1].kind, PrimKind::Triangles);
    EXPECT_EQ(verts(l, 1), (std::vector<Vec2>{{0, 0}, {3, -0.5}, {3, 0.5}}));
    for (std::size_t i = 2; i < l.prims.size(); ++i) EXPECT_NE(verts(l, i), (std::vector<Vec2>{{10, 0}, {10, 0}}));
}

// The landing line runs away from the leader: with no content at all, and with a centred block
// whose insertion point lies on the leader's side of the landing.
TEST(EntityParts, MultileaderLandingLineRunsAwayFromTheLeader) {
    EntityScene s;
    be::MLeader m;
    m.leaders = {{Vec3{20, -5, 0}}};
    m.landing = {10, 0, 0};
    m.arrowSize = 1;
    m.dogleg = 2;
    const br::DisplayList bare = s.draw(make(m));
    ASSERT_EQ(bare.prims.size(), 3u);  // leader, arrowhead, landing line
    EXPECT_EQ(verts(bare, 2), (std::vector<Vec2>{{10, 0}, {8, 0}}));

    m.block = be::Insert{};
    m.block->block = "B";
    m.block->insert = {11, 0, 0};  // a block drawn left of its insertion point
    const br::DisplayList with_block = s.draw(make(m));
    ASSERT_GE(with_block.prims.size(), 3u);
    EXPECT_EQ(verts(with_block, 2), (std::vector<Vec2>{{10, 0}, {8, 0}}));
    // A vertical leader: right, as MLEADER placed the block.
    m.leaders = {{Vec3{10, -5, 0}}};
    m.block->insert = {9, 0, 0};
    const br::DisplayList below = s.draw(make(m));
    ASSERT_GE(below.prims.size(), 3u);
    EXPECT_EQ(verts(below, 2), (std::vector<Vec2>{{10, 0}, {12, 0}}));
}

// A text stays where it was laid out when its leader is dragged to the text's side of the
// landing: the landing line still runs to the text.
TEST(EntityParts, MultileaderLandingLineRunsToItsText) {
    EntityScene s;
    be::MLeader m;
    m.leaders = {{Vec3{5, 0, 0}}};
    m.landing = {2, 1, 0};
    m.arrowSize = 0.18;
    m.dogleg = 0.36;
    be::MText t;
    t.insert = {2.45, 1, 0};
    t.height = 0.18;
    t.attach = 4;
    t.contents = "T";
    m.text = t;
    const br::DisplayList l = s.draw(make(m));
    ASSERT_GE(l.prims.size(), 3u);  // leader, arrowhead, landing line, then the text
    EXPECT_EQ(verts(l, 2), (std::vector<Vec2>{{2, 1}, {2.36, 1}}));
}

TEST(EntityParts, LineMatchesTheGenericPath) {
    EntityScene s;
    be::Polyline3d p3;
    p3.points = {{1, 2, 0}, {7, -3, 0}};
    for (const char* lt : {"Continuous", "DashDot"}) {
        SCOPED_TRACE(lt);
        be::Entity line = make(be::Line{{1, 2, 0}, {7, -3, 0}});
        be::Entity generic = make(p3);
        line.common.linetype = generic.common.linetype = lt;
        const br::DisplayList a = s.draw(line);
        const br::DisplayList b = s.draw(generic);
        EXPECT_EQ(a.prims, b.prims);
        EXPECT_EQ(a.vertices, b.vertices);
    }
}

TEST(EntityParts, ArcMatchesTheGenericPath) {
    EntityScene s;
    const be::Arc arc{{1, 2, 0}, -3, 7.5, -1};
    const be::Entity e = make(arc);
    // The generic path: the arc's one primitive tessellated at the same tolerance.
    std::vector<Vec2> want;
    e.kind.prims().at(0).as<be::Prim::Seg>()->seg.tessellate(s.options.chord_tolerance, want);
    const br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_EQ(verts(l, 0), want);
}

TEST(EntityParts, LinetypeTextsFollowTheTextSwitch) {
    EntityScene s;
    brivok_doc::tables::Linetype gas = brivok_doc::tables::Linetype::simple("Gas", "", {1, -1});
    gas.elements[1].text = "G";
    s.drawing.linetypes.push_back(gas);
    be::Entity e = red_line({0, 0}, {4, 0});
    e.common.linetype = "Gas";
    const std::size_t with_text = s.draw(e).prims.size();
    s.options.text = false;
    EXPECT_EQ(s.draw(e).prims.size(), 2u);  // the two dashes only
    EXPECT_GT(with_text, 2u);
}

TEST(EntityParts, PlotStyleLinetypeAndNamedStyle) {
    EntityScene s;
    brivok_doc::plotstyle::PlotStyle solid = brivok_doc::plotstyle::PlotStyle::object("Solidify");
    solid.linetype = "SOLID";
    brivok_doc::plotstyle::PlotStyle blue = brivok_doc::plotstyle::PlotStyle::object("Blue");
    blue.color = brivok_color::Rgb{0, 0, 255};
    const br::Styler styler(s.drawing, std::make_shared<brivok_doc::plotstyle::PlotStyleTable>(
                                           brivok_doc::plotstyle::PlotStyleTable::named("t.stb", "", {solid, blue})));
    s.styler = &styler;
    be::Entity e = red_line({0, 0}, {1.8, 0});
    e.common.linetype = "Dash";
    e.common.plotStyle = "Solidify";
    be::Entity f = red_line({0, 0}, {1, 0});
    f.common.plotStyle = "blue";
    const br::DisplayList l = s.draw({e, f});
    ASSERT_EQ(l.prims.size(), 2u);  // the dashed line drawn solid
    EXPECT_EQ(l.prims[0].r, 255);
    EXPECT_EQ(l.prims[1].b, 255);
    EXPECT_EQ(l.prims[1].r, 0);
}

TEST(EntityParts, AnnotativeScaling) {
    be::MLeader m;
    m.leaders = {{Vec3{0, 0, 0}}};
    m.landing = {10, 0, 0};
    m.arrowSize = 1;
    be::Entity e = make(m);
    e.common.annoScales = {brivok_doc::AnnoScale{"1:2", 1, 2}};
    // The arrowhead's length along the leader, in list units.
    auto arrow = [](const br::DisplayList& l) {
        if (l.prims.size() < 2) return 0.0;
        const auto v = l.vertices_of(l.prims[1]);
        return (v[1] - v[0]).x;
    };
    struct Case {
        const char* name;
        double viewport_scale;
        std::optional<std::int64_t> all_visible;
        double want;  // 0: hidden
    } cases[] = {
        {"viewport at the entity's scale", 0.5, 0, 2 * 0.5},
        {"other viewport, all hidden", 1, 0, 0},
        {"other viewport, all visible", 1, 1, 2},
        {"other viewport, default", 1, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityScene s;
        if (c.all_visible) s.drawing.header.set_i64("ANNOALLVISIBLE", *c.all_visible);
        br::Builder b(s.drawing, s.options, nullptr, false);
        const br::Ctx ctx = br::top_ctx(s.drawing, Mat3{c.viewport_scale, 0, 0, c.viewport_scale, 0, 0}, 0, {}, {});
        br::entity(b, ctx, e);
        EXPECT_NEAR(arrow(b.list()), c.want, 1e-12);
    }
    // Drawn in its own space (a tag): the current annotation scale decides.
    EntityScene s;
    s.drawing.anno_scales = {brivok_doc::AnnoScale{"1:1", 1, 1}, brivok_doc::AnnoScale{"1:2", 1, 2}};
    s.drawing.header.set_str("CANNOSCALE", " 1:2 ");
    EXPECT_NEAR(arrow(s.draw(e)), 2, 1e-12);
    s.drawing.header.set_str("CANNOSCALE", "1:1");
    s.drawing.header.set_i64("ANNOALLVISIBLE", 0);
    EXPECT_TRUE(s.draw(e).prims.empty());
    // Nested in a block (depth 1), it is drawn as stored.
    br::Builder b(s.drawing, s.options, nullptr, false);
    br::Ctx nested = br::top_ctx(s.drawing, Mat3::identity(), 1, {}, {});
    nested.depth = 1;
    br::entity(b, nested, e);
    EXPECT_NEAR(arrow(b.list()), 1, 1e-12);
}

// A leader carries no scales, so with an annotative dimension style its arrowhead follows the
// view as an annotative note beside it does; with a plain style its DIMSCALE holds.
TEST(EntityParts, LeaderOfAnAnnotativeStyleFollowsTheView) {
    be::Leader l;
    l.vertices = {{0, 0, 0}, {5, 0, 0}};
    l.arrow = true;
    l.style = "Plan";
    const be::Entity e = make(l);
    auto arrow = [](const br::DisplayList& list) {
        if (list.prims.size() < 2) return 0.0;
        const auto v = list.vertices_of(list.prims[1]);
        return std::fabs(v[1].x - v[0].x);
    };
    struct Case {
        const char* name;
        bool annotative;
        double viewport_scale;  // 0: drawn in its own space
        std::uint64_t depth;
        double want;
    } cases[] = {
        {"model space at 1:50", true, 0, 0, 9},
        {"viewport at 1:20", true, 1.0 / 20, 0, 0.18},
        {"nested in a block", true, 0, 1, 0.18},
        {"plain style at DIMSCALE 50", false, 0, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityScene s;
        brivok_doc::tables::DimStyle plan;
        plan.name = "Plan";
        plan.annotative = c.annotative;
        plan.scale = c.annotative ? 1 : 50;
        s.drawing.dim_styles.push_back(plan);
        s.drawing.anno_scales = {brivok_doc::AnnoScale{"1:1", 1, 1}, brivok_doc::AnnoScale{"1:50", 1, 50}};
        s.drawing.header.set_str("CANNOSCALE", "1:50");
        br::Builder b(s.drawing, s.options, nullptr, false);
        const double k = c.viewport_scale > 0 ? c.viewport_scale : 1;
        br::Ctx ctx = br::top_ctx(s.drawing, Mat3{k, 0, 0, k, 0, 0}, c.viewport_scale > 0 ? 0 : 1, {}, {});
        ctx.depth = c.depth;
        br::entity(b, ctx, e);
        EXPECT_NEAR(arrow(b.list()), c.want, 1e-9);
    }
}

TEST(EntityParts, CirclePointsWhateverCameBefore) {
    // Circles of many sizes, so that step counts come and go: each vertex is the centre plus the
    // radius times the cosine and sine of its step, whatever circles were drawn before it.
    EntityScene s;
    std::vector<be::Entity> circles;
    for (int i = 0; i < 400; ++i) {
        const double r = 0.01 + (i % 2 == 0 ? i : 400 - i) * 0.37;
        circles.push_back(make(be::Circle{{i * 0.5, -i * 0.25, 0}, r}));
    }
    const br::DisplayList l = s.draw(circles);
    ASSERT_EQ(l.prims.size(), circles.size());
    std::set<std::uint32_t> counts;
    for (std::size_t i = 0; i < circles.size(); ++i) {
        const be::Circle& c = *circles[i].kind.get_if<be::EntityKind::Type::Circle>();
        const std::vector<Vec2> v = verts(l, i);
        const std::size_t n = v.size() - 1;
        counts.insert(static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k <= n; ++k) {
            const double a = brivok_geom::kTau * static_cast<double>(k) / static_cast<double>(n);
            ASSERT_EQ(v[k], Vec2(c.center.x, c.center.y) + Vec2(std::cos(a), std::sin(a)) * c.radius) << i << " " << k;
        }
    }
    EXPECT_GT(counts.size(), 100u);
}
