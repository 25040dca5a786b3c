// EXPLODE: the pieces of each kind, where they land, and what stays.
#include "engine/cmd/modify/explode.hpp"

#include <cmath>

#include "doc/extents.hpp"
#include "fonts/mtext.hpp"
#include "fonts/shaped.hpp"
#include "render/text_draw.hpp"

#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_doc::Space;
using Type = ent::EntityKind::Type;

namespace {

std::vector<ent::Entity> explode(Session& s, Handle h) {
    auto r = s.execute("explode", Json{{"handles", Json::array({h.hex()})}});
    EXPECT_TRUE(r) << (r ? "" : r.error().text());
    std::vector<ent::Entity> out;
    if (!r) return out;
    for (Handle p : answer_handles(*r)) out.push_back(entity(s, p));
    return out;
}

std::vector<Type> types(const std::vector<ent::Entity>& pieces) {
    std::vector<Type> out;
    for (const auto& p : pieces) out.push_back(p.kind.type());
    return out;
}

// A horizontal dimension of 10 with its line 5 above the measured points.
ent::Dimension horizontal_dim() {
    ent::Dimension dim;
    dim.kind = ent::DimKind::linear(0);
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 5, 0};
    dim.textMid = {5, 5, 0};
    return dim;
}

ent::Common on(std::string layer, brivok_color::Color color = {}) {
    ent::Common c;
    c.layer = std::move(layer);
    c.color = color;
    return c;
}

void expect_near(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.z, want.z, 1e-9);
}

}  // namespace

TEST(Explode, ClosedPolylineGivesItsSegmentsClosingLast) {
    Session s = session();
    ent::LwPolyline p;
    p.vertices = {{{0, 0}, 0}, {{4, 0}, 1}, {{4, 2}, 0}, {{0, 2}, 0}};
    p.closed = true;
    p.elevation = 7;
    p.const_width = 0.5;
    const Handle h = add(s, p, on("Walls", brivok_color::Color::index(3)));
    s.set_selection({h});
    const auto pieces = explode(s, h);
    ASSERT_EQ(types(pieces), (std::vector<Type>{Type::Line, Type::Arc, Type::Line, Type::Line}));
    const auto& closing = *pieces[3].kind.get_if<Type::Line>();
    // The pieces lie at the polyline's elevation.
    expect_near(closing.a, {0, 2, 7});
    expect_near(closing.b, {0, 0, 7});
    const auto& arc = *pieces[1].kind.get_if<Type::Arc>();
    expect_near(arc.center, {4, 1, 7});
    EXPECT_NEAR(arc.radius, 1, 1e-12);
    for (const auto& piece : pieces) {
        EXPECT_EQ(piece.common.layer, "Walls");
        EXPECT_EQ(piece.common.color, brivok_color::Color::index(3));
    }
    EXPECT_FALSE((*s.doc())->entity(h));
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Explode");
}

TEST(Explode, Closed3dPolylineKeepsItsClosingLine) {
    Session s = session();
    ent::Polyline3d p;
    p.points = {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}};
    p.closed = true;
    const auto pieces = explode(s, add(s, p));
    ASSERT_EQ(pieces.size(), 4u);
    const auto& last = *pieces[3].kind.get_if<Type::Line>();
    expect_near(last.a, {0, 1, 4});
    expect_near(last.b, {0, 0, 1});
}

TEST(Explode, MultilineTextGivesOneTextPerLine) {
    Session s = session();
    ent::MText m;
    m.contents = "A\\PB";
    m.height = 2.5;
    m.style = "Notes";
    m.attach = 7;  // bottom left: the last baseline at the insertion point
    const auto pieces = explode(s, add(s, m));
    ASSERT_EQ(pieces.size(), 2u);
    const auto& a = *pieces[0].kind.get_if<Type::Text>();
    const auto& b = *pieces[1].kind.get_if<Type::Text>();
    EXPECT_EQ(a.value, "A");
    EXPECT_EQ(b.value, "B");
    expect_near(a.insert, {0, 2.5 * 5.0 / 3.0, 0});
    expect_near(b.insert, {0, 0, 0});
    EXPECT_EQ(a.height, 2.5);
    EXPECT_EQ(a.style, "Notes");
    EXPECT_EQ(a.halign, ent::HAlign::Left);
    EXPECT_EQ(a.valign, ent::VAlign::Baseline);
}

// The pieces draw the text where it was drawn: wrapped at its width, placed by its attachment,
// turned and spaced, in the height and width its codes give a line.
TEST(Explode, MultilineTextPiecesDrawWhereItDrew) {
    struct Case {
        const char* contents;
        double width;
        std::uint8_t attach;
        double rotation;
        double spacing;
        std::size_t lines;
    };
    const Case cases[] = {
        {"This multiline text wraps at its width", 12.0, 1, 0.0, 1.0, 6},
        {"centred\\Pin the middle", 0.0, 5, 0.0, 1.0, 2},
        {"right and low\\P\\Pturned, a line left empty", 0.0, 9, 0.7, 1.5, 3},
        {"\\H2x;{\\W0.8;tall and narrow}", 60.0, 4, 0.0, 1.0, 1},
    };
    auto add_ink = [](brivok_geom::Bounds2& b, const brivok_fonts::Shaped& shaped) {
        for (const auto& stroke : shaped.strokes)
            for (Vec2 p : stroke) b = b.union_with(brivok_geom::Bounds2::from_points(std::vector<Vec2>{p}));
        for (const auto& glyph : shaped.outlines)
            for (const auto& contour : glyph) b = b.union_with(brivok_geom::Bounds2::from_points(contour));
    };
    for (const Case& c : cases) {
        Session s = session();
        ent::MText m;
        m.contents = c.contents;
        m.insert = {3, 4, 0};
        m.height = 1.5;
        m.width = c.width;
        m.attach = c.attach;
        m.rotation = c.rotation;
        m.lineSpacing = c.spacing;
        const Handle h = add(s, m);
        brivok_geom::Bounds2 was;
        for (const auto& piece : brivok_render::layout_mtext_entity(**s.doc(), m).pieces) add_ink(was, piece.shaped);
        const auto pieces = explode(s, h);
        EXPECT_EQ(pieces.size(), c.lines) << c.contents;
        brivok_geom::Bounds2 now;
        for (const auto& p : pieces) {
            const auto& t = *p.kind.get_if<Type::Text>();
            add_ink(now, brivok_render::place_text_entity(**s.doc(), t, t.value));
        }
        const double size = was.width() + was.height();
        EXPECT_LT((now.min - was.min).len(), 1e-9 * size) << c.contents;
        EXPECT_LT((now.max - was.max).len(), 1e-9 * size) << c.contents;
    }
}

TEST(Explode, BlockReferenceTakesItsLayerAndColourForLayerZeroAndByBlock) {
    Session s = session();
    ent::Insert nested;
    nested.block = "Inner";
    define_block(s, "Inner", {});
    define_block(s, "B",
                 {ent::Entity{Handle(0x9001), on("0", brivok_color::Color::by_block()), ent::Line{{0, 0, 0}, {1, 0, 0}}},
                  ent::Entity{Handle(0x9002), on("B"), ent::Circle{{0, 0, 0}, 1}},
                  ent::Entity{Handle(0x9003), on("0"), nested}},
                 {1, 0, 0});
    ent::Insert ref;
    ref.block = "b";  // case ignored when no exact match
    ref.insert = {10, 10, 0};
    ref.scale = {2, 2, 1};
    ref.rotation = brivok_geom::kPi / 2;
    const auto pieces = explode(s, add(s, ref, on("A", brivok_color::Color::index(1))));
    ASSERT_EQ(types(pieces), (std::vector<Type>{Type::Line, Type::Circle, Type::Insert}));
    EXPECT_EQ(pieces[0].common.layer, "A");
    EXPECT_EQ(pieces[0].common.color, brivok_color::Color::index(1));
    EXPECT_EQ(pieces[1].common.layer, "B");
    EXPECT_EQ(pieces[1].common.color, brivok_color::Color::by_layer());
    const auto& l = *pieces[0].kind.get_if<Type::Line>();
    expect_near(l.a, {10, 8, 0});
    expect_near(l.b, {10, 10, 0});
    EXPECT_NEAR(pieces[1].kind.get_if<Type::Circle>()->radius, 2, 1e-12);
    EXPECT_EQ(pieces[2].kind.get_if<Type::Insert>()->block, "Inner");
}

// A reference nested in a block scaled unevenly comes out as the scaled block drew it: exploding
// it in turn gives the lines the outer reference showed.
TEST(Explode, NestedReferenceOfAnUnevenlyScaledBlockKeepsItsShape) {
    Session s = session();
    define_block(s, "Inner", {ent::Entity{Handle(0x9001), {}, ent::Line{{0, 0, 0}, {1, 0, 0}}}});
    ent::Insert nested;
    nested.block = "Inner";
    nested.rotation = brivok_geom::kPi / 2;
    define_block(s, "Outer", {ent::Entity{Handle(0x9002), {}, nested}});
    ent::Insert ref;
    ref.block = "Outer";
    ref.insert = {4500000, 5600000, 0};
    ref.scale = {2, 3, 1};
    const auto once = explode(s, add(s, ref));
    ASSERT_EQ(types(once), std::vector<Type>{Type::Insert});
    const auto twice = explode(s, once[0].handle);
    ASSERT_EQ(types(twice), std::vector<Type>{Type::Line});
    const auto& l = *twice[0].kind.get_if<Type::Line>();
    expect_near(l.a, {4500000, 5600000, 0});
    expect_near(l.b, {4500000, 5600003, 0});
}

// Points along a block's curve from its start to its end: a circle, an arc, an ellipse, or the
// pieces of a polyline.
std::vector<Vec2> curve_points(const ent::EntityKind& k) {
    constexpr int kSteps = 4000;
    std::vector<Vec2> out;
    const auto on_ellipse = [&](const brivok_geom::curve::Ellipse& e, double sweep) {
        for (int i = 0; i <= kSteps; ++i) out.push_back(e.point_at(e.start + sweep * i / kSteps));
    };
    if (const auto* c = k.get_if<Type::Circle>()) on_ellipse({c->center.xy(), {c->radius, 0}, 1, 0, 0}, brivok_geom::kTau);
    if (const auto* a = k.get_if<Type::Arc>()) {
        on_ellipse({a->center.xy(), {a->radius, 0}, 1, a->start, a->end}, brivok_geom::norm_angle(a->end - a->start));
    }
    if (const auto* e = k.get_if<Type::Ellipse>()) {
        const double sweep = brivok_geom::norm_angle(e->end - e->start);
        on_ellipse({e->center.xy(), e->major.xy(), e->ratio, e->start, e->end}, sweep > 1e-9 ? sweep : brivok_geom::kTau);
    }
    if (const auto* p = k.get_if<Type::LwPolyline>()) {
        for (const brivok_geom::Segment& seg : p->polyline().segments()) {
            for (int i = 0; i <= kSteps; ++i) out.push_back(seg.at(static_cast<double>(i) / kSteps));
        }
    }
    if (const auto* sp = k.get_if<Type::Spline>()) {
        // Span by span, so that every corner at a knot is met.
        for (std::size_t j = sp->degree; j + 1 < sp->knots.size() - sp->degree; ++j) {
            const double a = sp->knots[j];
            const double b = sp->knots[j + 1];
            if (b <= a) continue;
            for (int i = 0; i <= kSteps; ++i) out.push_back(sp->eval(a + (b - a) * i / kSteps));
        }
    }
    return out;
}

double distance_to_chain(Vec2 p, const std::vector<Vec2>& chain) {
    double best = std::hypot(p.x - chain.front().x, p.y - chain.front().y);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        best = std::min(best, brivok_geom::Segment::line(chain[i - 1], chain[i]).closest(p).dist(p));
    }
    return best;
}

// A block scaled more one way than the other draws its circles, arcs, ellipses and a polyline's
// arc pieces squashed: each piece lies on what the reference drew, from end to end.
TEST(Explode, UnevenlyScaledBlockGivesTheCurvesItDraws) {
    Session s = session();
    ent::LwPolyline bent;
    bent.vertices = {{{3, 3}}, {{6, 3}, 0.5}, {{6, 6}, -0.4}, {{4, 7}}};
    define_block(s, "Curves",
                 {ent::Entity{Handle(0x9001), {}, ent::Circle{{0, 5, 0}, 1}},
                  ent::Entity{Handle(0x9002), {}, ent::Arc{{2, 0, 0}, 1, 0.3, 2.0}},
                  ent::Entity{Handle(0x9003), {}, ent::Ellipse{{0, -3, 0}, {2, 1, 0}, 0.5, 0.5, 4.0}},
                  ent::Entity{Handle(0x9004), {}, bent}},
                 {1, 1, 0});
    struct Case {
        Vec3 scale;
        double rotation;
    };
    for (const Case& c : {Case{{-1.5, 1, 1}, 30}, Case{{2, 0.5, 1}, 0}, Case{{3, -1, 1}, 200}}) {
        SCOPED_TRACE(testing::Message() << c.scale.x << " x " << c.scale.y << " at " << c.rotation);
        ent::Insert ref;
        ref.block = "Curves";
        ref.insert = {10, 10, 0};
        ref.scale = c.scale;
        ref.rotation = c.rotation * brivok_geom::kPi / 180;
        const brivok_geom::Mat3 place = ref.transform({1, 1});
        const auto pieces = explode(s, add(s, ref));
        ASSERT_EQ(types(pieces), (std::vector<Type>{Type::Ellipse, Type::Ellipse, Type::Ellipse, Type::Spline}));
        const auto block = (*s.doc())->block("Curves");
        std::size_t i = 0;
        for (const auto& inner : block->entities) {
            std::vector<Vec2> want = curve_points(inner->kind);
            for (Vec2& p : want) p = place.apply(p);
            const std::vector<Vec2> got = curve_points(pieces[i++].kind);
            for (std::size_t k = 0; k < want.size(); k += 10) ASSERT_LT(distance_to_chain(want[k], got), 1e-5) << "piece " << i - 1 << " point " << k;
            // The same ends, run either way (a mirror turns the piece round).
            const bool same = got.front().dist(want.front()) < 1e-9;
            EXPECT_LT((same ? got.front() : got.back()).dist(want.front()), 1e-9);
            EXPECT_LT((same ? got.back() : got.front()).dist(want.back()), 1e-9);
        }
    }
}

TEST(Explode, RepeatedBlockReferenceExplodesEveryCopy) {
    Session s = session();
    define_block(s, "P", {ent::Entity{Handle(0x9001), {}, ent::Point{{0, 0, 0}}}});
    ent::Insert ref;
    ref.block = "P";
    ref.cols = 3;
    ref.rows = 2;
    ref.colSpacing = 5;
    ref.rowSpacing = 7;
    ref.scale = {2, 2, 1};
    ref.rotation = brivok_geom::kPi / 2;
    const auto pieces = explode(s, add(s, ref));
    ASSERT_EQ(pieces.size(), 6u);
    // The spacing turns with the reference but is not scaled: the last copy is 10 along the
    // reference's x axis (now up) and 7 along its y axis (now left).
    expect_near(pieces[5].kind.get_if<Type::Point>()->p, {-7, 10, 0});

    // More pieces than MAXARRAY: refused, the reference kept.
    s.settings().maxarray = 5;
    const Handle big = add(s, ref);
    auto r = s.execute("explode", Json{{"handles", Json::array({big.hex()})}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              "The array would create 6 objects; the limit is 5 (MAXARRAY). Use fewer items or select fewer objects.");
    EXPECT_TRUE((*s.doc())->entity(big));
}

TEST(Explode, DimensionGivesItsDrawnGeometry) {
    Session s = session();
    ent::Dimension dim = horizontal_dim();
    dim.style = "standard";
    const auto pieces = explode(s, add(s, dim));
    std::size_t lines = 0;
    std::size_t solids = 0;
    std::size_t texts = 0;
    for (const auto& p : pieces) {
        if (p.kind.type() == Type::Line) ++lines;
        if (const auto* solid = p.kind.as<ent::Solid>()) {
            ++solids;
            EXPECT_EQ(p.kind.type(), Type::Solid);
            EXPECT_EQ(solid->corners[3], solid->corners[2]);
        }
        if (const auto* m = p.kind.get_if<Type::MText>()) {
            ++texts;
            EXPECT_EQ(m->attach, 5);
            EXPECT_EQ(m->style, "Standard");
            EXPECT_NE(m->contents.find("10"), std::string::npos);
        }
    }
    EXPECT_GE(lines, 3u);  // the dimension line and two extension lines
    EXPECT_EQ(solids, 2u);
    EXPECT_EQ(texts, 1u);
}

// Its parts keep the colours and lineweight its style and overrides draw them in; ByBlock ones
// take the dimension's own colour, as the pieces of its written block do.
TEST(Explode, DimensionPartsKeepTheirStyleColours) {
    Session s = session();
    ent::Dimension dim = horizontal_dim();
    const Handle h = add(s, dim, on("Dims", brivok_color::Color::index(2)));
    auto r = s.execute("dimoverride", Json{{"handles", Json::array({h.hex()})}, {"DIMCLRD", 1}, {"DIMCLRT", 5},
                                           {"DIMLWD", 50}});
    ASSERT_TRUE(r) << r.error().text();
    const auto pieces = explode(s, h);
    std::size_t dim_lines = 0;
    std::size_t ext_lines = 0;
    for (const auto& p : pieces) {
        SCOPED_TRACE(static_cast<int>(p.kind.type()));
        EXPECT_EQ(p.common.layer, "Dims");
        if (const auto* l = p.kind.get_if<Type::Line>()) {
            const bool along = std::fabs(l->a.y - l->b.y) < 1e-9;
            (along ? dim_lines : ext_lines) += 1;
            EXPECT_EQ(p.common.color, brivok_color::Color::index(along ? 1 : 2));
            if (along) {
                EXPECT_EQ(p.common.lineweight, ent::Lineweight::from_dxf(50));
            }
        } else if (p.kind.type() == Type::Solid) {
            EXPECT_EQ(p.common.color, brivok_color::Color::index(1));
        } else if (p.kind.type() == Type::MText) {
            EXPECT_EQ(p.common.color, brivok_color::Color::index(5));
        }
    }
    EXPECT_GE(dim_lines, 1u);
    EXPECT_EQ(ext_lines, 2u);
}

// A dimension drawn by its block, as a file gives it, explodes into what the block holds, which
// need not be what it would be drawn as anew (here: no text).
TEST(Explode, DimensionWithItsBlockGivesTheBlock) {
    Session s = session();
    define_block(s, "*D7",
                 {ent::Entity{Handle(0x9001), on("0", brivok_color::Color::by_block()), ent::Line{{0, 5, 0}, {10, 5, 0}}},
                  ent::Entity{Handle(0x9002), on("Defpoints"), ent::Point{{10, 0, 0}}}});
    ent::Dimension dim;
    dim.kind = ent::DimKind::linear(0);
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 5, 0};
    dim.block = "*D7";
    const auto pieces = explode(s, add(s, dim, on("Dims", brivok_color::Color::index(3))));
    ASSERT_EQ(types(pieces), (std::vector<Type>{Type::Line, Type::Point}));
    EXPECT_EQ(pieces[0].kind, (ent::EntityKind(ent::Line{{0, 5, 0}, {10, 5, 0}})));
    EXPECT_EQ(pieces[0].common.layer, "Dims");
    EXPECT_EQ(pieces[0].common.color, brivok_color::Color::index(3));
    EXPECT_EQ(pieces[1].common.layer, "Defpoints");
}

TEST(Explode, ADimensionArcBecomesAPolylineOnTheArc) {
    // A right angle measured at radius 5, and a reflex one (the sweep beyond a half turn).
    for (const bool reflex : {false, true}) {
        Session s = session();
        ent::Dimension dim;
        dim.kind = ent::DimKind::of(ent::DimKind::Tag::Angular3P);
        dim.p15 = {0, 0, 0};
        dim.p13 = {10, 0, 0};
        dim.p14 = {0, 10, 0};
        dim.defpt = reflex ? brivok_geom::Vec3{-3, -4, 0} : brivok_geom::Vec3{3, 4, 0};
        std::size_t arcs = 0;
        for (const auto& p : explode(s, add(s, dim))) {
            const auto* pl = p.kind.get_if<Type::LwPolyline>();
            if (pl == nullptr || pl->vertices.front().bulge == 0.0) continue;
            ++arcs;
            brivok_geom::Polyline path{pl->vertices, false};
            double sweep = 0.0;
            for (const auto& seg : path.segments()) {
                const auto* a = seg.as_arc();
                ASSERT_NE(a, nullptr);
                EXPECT_NEAR(a->arc.center.len(), 0.0, 1e-9);
                EXPECT_NEAR(a->arc.radius, 5.0, 1e-9);
                sweep += a->arc.sweep();
            }
            EXPECT_LE(sweep, (reflex ? 1.5 : 0.5) * brivok_geom::kPi + 1e-9) << reflex;
            EXPECT_GT(sweep, (reflex ? 1.0 : 0.25) * brivok_geom::kPi) << reflex;
        }
        EXPECT_GE(arcs, 1u) << reflex;
    }
}

TEST(Explode, WhatCannotBeExplodedStays) {
    Session s = session();
    auto d = s.doc_mut();
    (*d)->ensure_layer("Locked");
    (*d)->layer("Locked")->locked = true;
    ent::LwPolyline locked_poly;
    locked_poly.vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}};
    ent::Insert missing;
    missing.block = "Nowhere";
    // An xref shows another file, whose symbols and blocks go with it: its reference stays whole.
    auto plan = std::make_shared<brivok_doc::tables::Block>("PLAN");
    plan->xrefPath = "plan.dxf";
    brivok_engine::test::draw::push_new(**d, plan->entities, ent::Line{{0, 0, 0}, {1, 0, 0}}, "PLAN|WALL");
    (*d)->blocks.insert_or_assign("PLAN", std::move(plan));
    ent::Insert xref;
    xref.block = "PLAN";
    const std::vector<Handle> kept = {
        add(s, ent::Line{{0, 0, 0}, {1, 0, 0}}), add(s, ent::Circle{{0, 0, 0}, 1}),
        add(s, locked_poly, on("LOCKED")), add(s, missing), add(s, xref),
        // A multiline with nothing to draw, and a tolerance frame (its family not installed here).
        add(s, ent::MLine{}), add(s, ent::EntityKind::of<Type::Tolerance>({}))};
    Json handles = Json::array();
    for (Handle h : kept) handles.push_back(h.hex());
    handles.push_back("FFFF");
    const std::size_t depth = (**s.state()).undo_depth();
    auto r = s.execute("explode", Json{{"handles", handles}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Json::parse(R"({"handles":[]})"));
    for (Handle h : kept) EXPECT_TRUE((*s.doc())->entity(h)) << h.hex();
    EXPECT_EQ((**s.state()).undo_depth(), depth);
}

TEST(Explode, PiecesStayInTheirObjectsSpace) {
    Session s = session();
    ent::LwPolyline p;
    p.vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}};
    const Handle h = add(s, p, {}, Space::paper("Layout1"));
    const auto pieces = explode(s, h);
    ASSERT_EQ(pieces.size(), 2u);
    for (const auto& piece : pieces) EXPECT_EQ((*s.doc())->space_of(piece.handle), Space::paper("Layout1"));
    EXPECT_EQ((*s.doc())->model.len(), 0u);
}

TEST(Explode, AnnotativePiecesAreNoLongerAnnotative) {
    Session s = session();
    ent::MText m;
    m.contents = "A";
    m.height = 1;
    ent::Common c;
    c.annoScales = {(*s.doc())->current_anno_scale()};
    const auto pieces = explode(s, add(s, m, c));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0].common.annoScales.empty());
}

// An annotative text inside a plain block or an array is drawn at its stored size; taken out by
// EXPLODE or NCOPY it stays that size, where it kept its scales and grew tenfold at 1:10.
TEST(Explode, AnnotativeObjectOfAPlainBlockKeepsItsDrawnSize) {
    for (const std::string how : {"explode", "ncopy", "array"}) {
        SCOPED_TRACE(how);
        Session s = session();
        run(s, "style", R"({"name":"AN","annotative":true,"current":true})");
        run(s, "setvar", R"({"name":"CANNOSCALE","value":"1:10"})");
        const std::string t = run(s, "text", R"({"at":[0,0],"text":"T","height":2.5})").at("handle").dump();
        run(s, "style", R"({"name":"Standard","current":true})");
        const auto hex = [](const Json& h) { return *Handle::parse_hex(h.get<std::string>()); };
        Handle ref;
        if (how == "array") {
            ref = hex(run(s, "arrayrect", "{\"handles\":[" + t + R"(],"cols":2,"rows":1,"colSpacing":100,"rowSpacing":10})")
                          .at("handle"));
        } else {
            run(s, "block", "{\"name\":\"B\",\"base\":[0,0],\"handles\":[" + t + "],\"keep\":\"delete\"}");
            ref = hex(run(s, "insert", R"({"name":"B","at":[100,100]})").at("handle"));
        }
        const auto drawn = [&](Handle h) {
            return brivok_doc::extents::entity_bounds(**s.doc(), entity(s, h), 0).height();
        };
        const double before = drawn(ref);
        ASSERT_GT(before, 0.0);
        const Json made = how == "ncopy" ? run(s, "ncopy", "{\"handle\":" + quoted(ref) + "}")
                                         : run(s, "explode", "{\"handles\":[" + quoted(ref) + "]}");
        const auto handles = made.at("handles");
        ASSERT_FALSE(handles.empty());
        for (const Json& h : handles) {
            const Handle piece = *Handle::parse_hex(h.get<std::string>());
            EXPECT_NEAR(drawn(piece), before, 1e-9);
            EXPECT_TRUE(entity(s, piece).common.annoScales.empty());
        }
    }
}

// A mirrored reference draws its hatch's pattern mirrored, and the exploded hatch draws it so:
// lines at 30 degrees drawn at 150 stay at 150. A plain mirror of a hatch keeps them running as
// they ran.
TEST(Explode, MirroredBlockHatchDrawsItsPatternAsTheReferenceDid) {
    ent::Hatch h;
    h.pattern = "USER";
    h.angle = brivok_geom::kPi / 12;
    h.scale = 2;
    h.origin = {1, 2};
    h.patternLines = {brivok_doc::PatternLine{15.0, {0.5, 1.0}, {0.25, 3.0}, {1.0, -0.5}}};
    h.loops = {
        ent::HatchLoop{{{{0, 0}, 0, 0, 0}, {{4, 0}, 0, 0, 0}, {{4, 4}, 0, 0, 0}, {{0, 4}, 0, 0, 0}}, true, {}}};
    // Where a family's first line passes, the way it runs and the step to the next, in the world.
    struct Drawn {
        Vec2 origin, along, step;
    };
    const auto drawn = [](const ent::Hatch& x, const brivok_geom::Mat3& m) {
        const brivok_doc::PatternLine& l = x.patternLines.at(0);
        const double a = x.angle + l.angle * brivok_geom::kPi / 180;
        const Vec2 u = Vec2::from_angle(a), v = Vec2::from_angle(a + brivok_geom::kPi / 2);
        const Vec2 q =
            Vec2::from_angle(x.angle) * l.origin.x + Vec2::from_angle(x.angle + brivok_geom::kPi / 2) * l.origin.y;
        return Drawn{m.apply(x.origin + q * x.scale), m.apply_vector(u).normalized(),
                     m.apply_vector((u * l.delta.x + v * l.delta.y) * x.scale)};
    };
    const std::vector<std::pair<Vec3, double>> mirrors{{{-1, 1, 1}, 0.0}, {{1, -1, 1}, 0.5}, {{-2, 2, 1}, 1.0}};
    for (const auto& [scale, turn] : mirrors) {
        Session s = session();
        define_block(s, "H", {ent::Entity{Handle(0x9001), on("0"), ent::EntityKind::of<Type::Hatch>(h)}});
        ent::Insert ref;
        ref.block = "H";
        ref.insert = {10, 0, 0};
        ref.scale = scale;
        ref.rotation = turn;
        const brivok_geom::Mat3 m = ref.transform({0, 0});
        const Drawn want = drawn(h, m);
        const auto pieces = explode(s, add(s, ref));
        ASSERT_EQ(types(pieces), std::vector<Type>{Type::Hatch});
        const Drawn got = drawn(*pieces[0].kind.get_if<Type::Hatch>(), brivok_geom::Mat3::identity());
        EXPECT_NEAR(got.origin.dist(want.origin), 0.0, 1e-9) << scale.x << " " << scale.y;
        EXPECT_NEAR(got.along.dist(want.along), 0.0, 1e-9) << scale.x << " " << scale.y;
        EXPECT_NEAR(got.step.dist(want.step), 0.0, 1e-9) << scale.x << " " << scale.y;
    }

    Session s = session();
    const Handle solo = add(s, ent::EntityKind::of<Type::Hatch>(h));
    ASSERT_TRUE(s.execute("mirror", Json{{"handles", Json::array({solo.hex()})},
                                         {"p1", Json::array({0, 0})},
                                         {"p2", Json::array({0, 1})}}));
    const ent::Hatch mirrored = *entity(s, solo).kind.get_if<Type::Hatch>();
    EXPECT_EQ(mirrored.patternLines, h.patternLines);
    EXPECT_NEAR(std::remainder(mirrored.angle - h.angle, brivok_geom::kPi), 0.0, 1e-12);
}
