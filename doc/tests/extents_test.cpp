#include "doc/extents.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"

namespace be = brivok_doc::entity;
namespace ex = brivok_doc::extents;
using brivok_doc::AnnoScale;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::Space;
using brivok_doc::tables::Block;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;
using brivok_geom::Vec3;

namespace {

void expect_box(const Bounds2& b, Vec2 lo, Vec2 hi, double tol = 1e-9) {
    EXPECT_NEAR(b.min.x, lo.x, tol);
    EXPECT_NEAR(b.min.y, lo.y, tol);
    EXPECT_NEAR(b.max.x, hi.x, tol);
    EXPECT_NEAR(b.max.y, hi.y, tol);
}

be::Entity entity_on(be::EntityKind kind, std::string layer = "0") {
    be::Common c;
    c.layer = std::move(layer);
    return be::Entity{Handle(), std::move(c), std::move(kind)};
}

// The box of a kind measured alone in a drawing.
Bounds2 box(const Drawing& d, be::EntityKind kind) { return ex::entity_bounds(d, entity_on(std::move(kind)), 0); }

be::Text text(std::string value, be::HAlign h = be::HAlign::Left, be::VAlign v = be::VAlign::Baseline) {
    be::Text t;
    t.insert = {10, 20, 0};
    t.height = 2;
    t.value = std::move(value);
    t.halign = h;
    t.valign = v;
    return t;
}

be::LwPolyline pline(std::vector<brivok_geom::PolyVertex> vertices, double width = 0.0) {
    be::LwPolyline p;
    p.vertices = std::move(vertices);
    p.const_width = width;
    return p;
}

// A block of a unit square (four lines) at the origin.
std::shared_ptr<Block> square_block(const std::string& name) {
    auto b = std::make_shared<Block>(name);
    const Vec3 c[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(b->entities.push(be::Entity{Handle(1000 + i), {}, be::Line{c[i], c[(i + 1) % 4]}}));
    }
    return b;
}

std::string level(int i) {
    std::string name = "L";
    name += std::to_string(i);
    return name;
}

// The box one measurer gives walking the model in store order, with or without the dimensions.
Bounds2 one_measurer(const Drawing& d, bool dimensions = true) {
    Bounds2 want;
    ex::Measurer measure(d);
    for (const auto& e : d.model) {
        if (!d.is_visible(*e)) continue;
        const Bounds2 b = measure.entity_bounds(*e);
        if (!dimensions && e->kind.type() == be::EntityKind::Type::Dimension) continue;
        if (b.min.x <= b.max.x && b.min.y <= b.max.y) want = want.union_with(b);
    }
    return want;
}

// The model's box and its box less the dimensions, from one measure.
std::pair<Bounds2, std::optional<Bounds2>> model_boxes(const Drawing& d) {
    std::optional<Bounds2> rest;
    const Bounds2 all = ex::store_extents(d, d.model, {}, &rest);
    return {all, rest};
}

}  // namespace

TEST(Extents, Texts) {
    const Drawing d = Drawing::bare();
    struct Case {
        const char* name;
        be::Text t;
        Vec2 lo, hi;
    };
    be::Text wide = text("ABCD");
    wide.widthFactor = 0.0;  // counts as 0.01
    be::Text turned = text("AB");
    turned.rotation = brivok_geom::kPi / 2;
    be::Text aligned = text("ABCD", be::HAlign::Right);
    aligned.alignPt = Vec3{0, 0, 0};  // measured from the alignment point
    // Aligned and fit texts run from their first point to their second.
    be::Text fit = text("AB", be::HAlign::Fit);
    fit.alignPt = Vec3{30, 20, 0};
    be::Text stretched = text("ABCD", be::HAlign::Aligned);
    stretched.alignPt = Vec3{24.4, 20, 0};  // twice its width: twice its height
    be::Text upright = text("ABCD", be::HAlign::Aligned);
    upright.alignPt = Vec3{10, 30, 0};
    be::Text one_point = text("AB", be::HAlign::Fit);
    one_point.alignPt = Vec3{10, 20, 0};
    // Drawn backwards or upside down, a text turns over about its point (as a mirrored text is).
    be::Text backwards = text("ABCD");
    backwards.backwards = true;
    be::Text upside_down = text("ABCD", be::HAlign::Right);
    upside_down.alignPt = Vec3{10, 20, 0};
    upside_down.upsideDown = true;
    be::Text fit_over = fit;
    fit_over.upsideDown = true;
    fit_over.backwards = true;
    const Case cases[] = {
        {"backwards", backwards, {2.8, 20}, {10, 22}},
        {"upside down", upside_down, {2.8, 18}, {10, 20}},
        {"fit upside down and backwards", fit_over, {10, 18}, {30, 20}},
        {"fit", fit, {10, 20}, {30, 22}},
        {"aligned", stretched, {10, 20}, {24.4, 24}},
        {"aligned upwards", upright, {10 - 2.0 * 10 / 7.2, 20}, {10, 30}},
        {"fit on one point", one_point, {10, 20}, {13.6, 22}},
        {"left baseline", text("ABCD"), {10, 20}, {17.2, 22}},
        {"right", text("ABCD", be::HAlign::Right), {2.8, 20}, {10, 22}},
        {"bottom", text("ABCD", be::HAlign::Left, be::VAlign::Bottom), {10, 20 + 2.0 / 3}, {17.2, 22 + 2.0 / 3}},
        {"middle top", text("ABCD", be::HAlign::Middle, be::VAlign::Top), {6.4, 19}, {13.6, 21}},
        {"center top", text("ABCD", be::HAlign::Center, be::VAlign::Top), {6.4, 18}, {13.6, 20}},
        {"width factor 0", wide, {10, 20}, {10.072, 22}},
        {"turned", turned, {8, 20}, {10, 23.6}},
        {"alignment point", aligned, {-7.2, 0}, {0, 2}},
        {"characters, not bytes", text("\u00e9\u00e9"), {10, 20}, {13.6, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_box(box(d, c.t), c.lo, c.hi);
    }
    for (const char* blank : {"", "   ", "\\~", " \\~\t\u3000"}) EXPECT_TRUE(box(d, text(blank)).is_empty()) << blank;
    EXPECT_FALSE(ex::blank("\\~x"));
    EXPECT_FALSE(ex::blank("\\"));
    // An attribute definition is measured by its tag, at least one character, blank or not.
    be::Attrib def;
    def.text = text("value");
    expect_box(box(d, be::EntityKind(def)), {10, 20}, {11.8, 22});
    def.tag = "TAG";
    expect_box(box(d, be::EntityKind(def)), {10, 20}, {15.4, 22});
}

TEST(Extents, MText) {
    const Drawing d = Drawing::bare();
    be::MText m;
    m.height = 1;
    m.contents = "ab\\Pabcd";
    expect_box(box(d, m), {0, -3.32}, {3.2, 0});
    m.width = 5;
    expect_box(box(d, m), {0, -3.32}, {5, 0});
    m.attach = 5;
    expect_box(box(d, m), {-2.5, -1.66}, {2.5, 1.66});
    m.attach = 9;
    m.insert = {1, 1, 0};
    expect_box(box(d, m), {-4, 1}, {1, 4.32});
    m.attach = 1;
    m.insert = {};
    m.contents = "abc\\P";  // a trailing break adds an empty line
    expect_box(box(d, m), {0, -3.32}, {5, 0});
    m.columns = be::MTextColumns{};
    m.columns->count = 2;
    m.columns->gutter = 1;
    m.columns->height = 4;
    expect_box(box(d, m), {0, -4}, {11, 0});
    m.contents = "\\~";
    EXPECT_TRUE(box(d, m).is_empty());
}

// A reference width wraps the paragraphs at their blanks as the stroke font fills it (0.9 x height
// per character shown), so a note is as tall as its wrapped lines, spaced by its factor.
TEST(Extents, MTextWrapsWithinItsWidth) {
    const Drawing d = Drawing::bare();
    be::MText m;
    m.height = 1;
    m.width = 10;  // room for 11.1 characters
    struct Case {
        const char* contents;
        double lines;
    };
    const Case cases[] = {
        {"aaaa bbbb", 1},
        {"aaaa bbbb cccc", 2},
        {R"(aaaa bbbb cccc\Pdd)", 3},
        // Codes show nothing, a stack its longer part, escapes and percent codes one character.
        {R"({\C1;aaaa} \S1/2; \U+00E9%%d\\b)", 1},
        {R"({\C1;aaaa} \S1/23; \U+00E9%%d\\b)", 2},
        // A word longer than the room keeps a line of its own; blanks in a row start none.
        {"aaaaaaaaaaaaaaa b", 2},
        {"a     b", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        m.contents = c.contents;
        expect_box(box(d, m), {0, -1.66 * c.lines}, {10, 0});
    }
    m.contents = "aaaa bbbb cccc";
    m.lineSpacing = 2;
    m.attach = 7;
    expect_box(box(d, m), {0, 0}, {10, 6.64});
}

TEST(Extents, PolylinesWithWidth) {
    const Drawing d = Drawing::bare();
    expect_box(box(d, pline({{{0, 0}}, {{10, 0}}}, 2)), {0, -1}, {10, 1});
    expect_box(box(d, pline({{{0, 0}, 0, 4, 0}, {{10, 0}}})), {0, -2}, {10, 2});
    expect_box(box(d, pline({{{0, 0}, 0, 4, 0}, {{10, 0}}}, INFINITY)), {0, 0}, {10, 0});
    // A half circle through the bottom, constant width 0.2.
    expect_box(box(d, pline({{{0, 0}, 1}, {{2, 0}}}, 0.2)), {-0.1, -1.1}, {2.1, 0}, 1e-12);
    // A donut of diameters 1 and 2: its outer edge reaches 1 at the quarter turns.
    be::LwPolyline donut = pline({{{-0.75, 0}, 1}, {{0.75, 0}, 1}}, 0.5);
    donut.closed = true;
    expect_box(box(d, donut), {-1, -1}, {1, 1}, 1e-12);
    // Widening from 0 to 0.4 along a half circle through the top: the end is wide, the start not
    // (the outer edge leaves the centre line only slowly there).
    const Bounds2 b = box(d, pline({{{0, 0}, -1, 0, 0.4}, {{2, 0}}}));
    EXPECT_NEAR(b.max.x, 2.2, 1e-9);
    EXPECT_GT(b.min.x, -0.01);
    EXPECT_NEAR(b.min.y, 0.0, 1e-9);
    EXPECT_GT(b.max.y, 1.1);
    EXPECT_LT(b.max.y, 1.11);
    // Closed: the last vertex's piece runs back to the first.
    be::LwPolyline closed = pline({{{0, 0}}, {{10, 0}}, {{10, 10}, 0, 2, 2}});
    closed.closed = true;
    const Bounds2 c = box(d, closed);
    EXPECT_LT(c.min.x, 0.0);
    EXPECT_GT(c.max.x, 10.0);
}

TEST(Extents, Primitives) {
    const Drawing d = Drawing::bare();
    expect_box(box(d, be::Line{{0, 0, 5}, {10, 5, -3}}), {0, 0}, {10, 5});
    expect_box(box(d, be::Circle{{1, 2, 0}, 3}), {-2, -1}, {4, 5});
    expect_box(box(d, be::Point{{1, 2, 0}, 0}), {1, 2}, {1, 2});
    EXPECT_TRUE(box(d, be::Point{{NAN, 2, 0}, 0}).is_empty());
    EXPECT_TRUE(box(d, be::EntityKind::of<be::EntityKind::Type::Ray>(be::RayLine{})).is_empty());
    EXPECT_TRUE(box(d, be::EntityKind::of<be::EntityKind::Type::XLine>(be::RayLine{})).is_empty());
    EXPECT_TRUE(box(d, be::Unknown{"X", {}}).is_empty());

    be::Image im;
    im.insert = {1, 1, 0};
    im.u = {0.5, 0, 0};
    im.v = {0, -1, 0};
    im.size = {4, 3};
    expect_box(box(d, im), {1, -2}, {3, 1});

    be::Table t;
    t.colWidths = {2, 3};
    t.rowHeights = {1, 1};
    expect_box(box(d, t), {0, -2}, {5, 0});
    t.colWidths = {-2, NAN};
    expect_box(box(d, t), {0, -2}, {0, 0});
    be::Table broken;
    broken.colWidths = {2};
    broken.rowHeights = {1, 1, 1, 1};
    broken.breaks = brivok_doc::tables::tablebreak::TableBreak{};
    broken.breaks->enabled = true;
    broken.breaks->height = 2;
    expect_box(box(d, broken), broken.bounds().min, broken.bounds().max);

    // A tolerance frame: an empty one is its insertion point.
    expect_box(box(d, brivok_doc::gdt::Tolerance{{3, 4, 0}, {1, 0, 0}, "", ""}), {3, 4}, {3, 4});
    // "AB" at h 0.18, gap 0.09: 2 x 0.162 + 0.18 wide, 0.36 high.
    expect_box(box(d, brivok_doc::gdt::Tolerance{{0, 0, 0}, {1, 0, 0}, "Standard", "AB"}), {0, -0.18},
               {0.504, 0.18});
}

TEST(Extents, BlockReferences) {
    Drawing d = Drawing::bare();
    auto sq = square_block("SQ");
    // Of these only the entity on a layer the table lacks counts.
    be::Attrib def;
    def.text = text("");
    def.tag = "T";
    ASSERT_TRUE(sq->entities.push(be::Entity{Handle(2000), {}, be::EntityKind(def)}));
    be::Entity hidden{Handle(2001), {}, be::Line{{0, 0, 0}, {50, 50, 0}}};
    hidden.common.visible = false;
    ASSERT_TRUE(sq->entities.push(std::move(hidden)));
    d.layers.emplace_back("Frozen");
    d.layers.back().frozen = true;
    d.layers.emplace_back("Off");
    d.layers.back().on = false;
    const std::pair<const char*, Vec3> lines[] = {{"FROZEN", {-40, 0, 0}}, {"Off", {-40, 0, 0}}, {"missing", {0, 3, 0}}};
    for (int i = 0; i < 3; ++i) {
        be::Entity e = entity_on(be::Line{{0, 0, 0}, lines[i].second}, lines[i].first);
        e.handle = Handle(2002 + i);
        ASSERT_TRUE(sq->entities.push(std::move(e)));
    }
    d.blocks.emplace("SQ", sq);

    be::Insert ref;
    ref.block = "sq";
    ref.insert = {5, 5, 0};
    ref.scale = {2, 2, 1};
    expect_box(box(d, ref), {5, 5}, {7, 11});  // the square and the line of layer "missing"
    sq->entities.remove(Handle(2004));
    expect_box(box(d, ref), {5, 5}, {7, 7});
    ref.cols = 3;
    ref.colSpacing = 10;
    expect_box(box(d, ref), {5, 5}, {27, 7});
    ref.rows = 2;
    ref.rowSpacing = -4;
    ref.rotation = brivok_geom::kPi / 2;  // the array turns with the reference
    expect_box(box(d, ref), {3, 5}, {9, 27});
    // Turned by another angle, the cells of the first row and of the first column stick out
    // past the first and the last cell.
    ref.cols = 2;
    ref.rows = 2;
    ref.colSpacing = 10;
    ref.rowSpacing = 10;
    ref.rotation = brivok_geom::kPi / 6;
    {
        const double c = std::cos(ref.rotation), s = std::sin(ref.rotation);
        Bounds2 want;
        for (Vec2 cell : {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10), Vec2(10, 10)}) {
            for (Vec2 k : {Vec2(0, 0), Vec2(2, 0), Vec2(0, 2), Vec2(2, 2)}) {
                const Vec2 p = cell + k;
                want.add(Vec2(5 + p.x * c - p.y * s, 5 + p.x * s + p.y * c));
            }
        }
        expect_box(box(d, ref), want.min, want.max);
    }

    // Attributes are measured where they stand, unless invisible.
    be::Insert one;
    one.block = "SQ";
    be::Attrib shown, invisible;
    shown.text = text("AB");
    invisible.text = text("ABCDEFGHIJ");
    invisible.invisible = true;
    one.attribs = {shown, invisible};
    expect_box(box(d, one), {0, 0}, {13.6, 22});
    // Measured as ATTMODE draws them: all, or none.
    d.header.set_i64("ATTMODE", 2);
    expect_box(box(d, one), {0, 0}, {28, 22});
    d.header.set_i64("ATTMODE", 0);
    expect_box(box(d, one), {0, 0}, {1, 1});
    d.header.set_i64("ATTMODE", 1);
    // A missing block measures nothing, its attributes included.
    one.block = "none";
    EXPECT_TRUE(box(d, one).is_empty());
}

// A constant definition shows its value through the reference, and is measured so; the other
// definitions, and a constant one that ATTMODE does not show, are not.
TEST(Extents, ConstantDefinitionsCountForTheirReference) {
    for (const auto& [constant, invisible, attmode, far] :
         {std::tuple{true, false, 1, true}, std::tuple{true, true, 1, false}, std::tuple{true, true, 2, true},
          std::tuple{true, false, 0, false}, std::tuple{false, false, 2, false}}) {
        Drawing d = Drawing::bare();
        d.header.set_i64("ATTMODE", attmode);
        auto sq = square_block("SQ");
        be::Attrib def;
        def.text = text("AB");
        def.tag = "T";
        def.constant = constant;
        def.invisible = invisible;
        ASSERT_TRUE(sq->entities.push(be::Entity{Handle(2000), {}, be::EntityKind::of<be::EntityKind::Type::AttDef>(def)}));
        d.blocks.emplace("SQ", sq);
        be::Insert ref;
        ref.block = "SQ";
        expect_box(box(d, ref), {0, 0}, far ? Vec2{13.6, 22} : Vec2{1, 1});
    }
}

TEST(Extents, Dimensions) {
    Drawing d = Drawing::bare();
    be::Dimension dim;
    dim.kind = be::DimKind::linear(0);
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 5, 0};
    dim.p15 = {100, 100, 0};  // not a point of a linear dimension
    dim.textMid = {50, 50, 0};
    dim.style = "missing";
    expect_box(box(d, dim), {-0.45, -0.45}, {10.45, 5.45});
    dim.userTextPos = true;
    expect_box(box(d, dim), {-0.45, -0.45}, {50.45, 50.45});
    dim.userTextPos = false;
    d.header.set_f64("DIMSCALE", 2.0);
    expect_box(box(d, dim), {-0.9, -0.9}, {10.9, 5.9});
    // With its style: the style's text height at its own scale, DIMSCALE only as a fallback.
    dim.style = "standard";
    expect_box(box(d, dim), {-0.45, -0.45}, {10.45, 5.45});
    dim.overrides.edit()["DIMSCALE"] = 0;
    dim.overrides.edit()["textHeight"] = 1;
    expect_box(box(d, dim), {-5, -5}, {15, 10});

    // The dimension's block is in drawing coordinates.
    dim.overrides = {};
    dim.block = "*D1";
    auto block = std::make_shared<Block>("*D1");
    ASSERT_TRUE(block->entities.push(be::Entity{Handle(3000), {}, be::Line{{0, 0, 0}, {-20, 30, 0}}}));
    d.blocks.emplace("*D1", block);
    expect_box(box(d, dim), {-20, -0.45}, {10.45, 30});

    be::Dimension radius;
    radius.kind = be::DimKind::of(be::DimKind::Tag::Radius);
    radius.defpt = {1, 1, 0};
    radius.p15 = {3, 1, 0};
    radius.p13 = {-50, 0, 0};
    radius.style = "Standard";
    expect_box(box(d, radius), {0.55, 0.55}, {3.45, 1.45});
}

// A dimension measured without the block it names gives the box of a copy without it, at any
// annotation scale, and leaves the measurer measuring blocks as before; other kinds measure as
// they always do.
TEST(Extents, DimensionWithoutItsBlock) {
    Drawing d = Drawing::new_metric();
    auto block = std::make_shared<Block>("*D1");
    ASSERT_TRUE(block->entities.push(be::Entity{Handle(3000), {}, be::Line{{0, 0, 0}, {-20, 30, 0}}}));
    d.blocks.emplace("*D1", block);
    d.blocks.emplace("SQ", square_block("SQ"));
    be::Dimension dim;
    dim.kind = be::DimKind::linear(0);
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 5, 0};
    dim.style = "Standard";
    dim.block = "*D1";
    be::Entity plain = entity_on(dim);
    be::Entity scaled = plain;
    scaled.common.annoScales = {AnnoScale{"1:2", 1, 2}};
    d.header.set_str("CANNOSCALE", "1:2");
    be::Insert ref;
    ref.block = "SQ";
    ref.insert = {40, 40, 0};
    for (const be::Entity& e : {plain, scaled, entity_on(ref)}) {
        be::Entity bare = e;
        if (auto* k = bare.kind.get_if<be::EntityKind::Type::Dimension>()) k->block.reset();
        ex::Measurer m(d);
        const Bounds2 without = m.entity_bounds_without_block(e);
        EXPECT_EQ(without, ex::Measurer(d).entity_bounds(bare));
        EXPECT_EQ(m.entity_bounds(e), ex::Measurer(d).entity_bounds(e));
        EXPECT_FALSE(m.cut());
    }
    expect_box(ex::Measurer(d).entity_bounds_without_block(plain), {-0.45, -0.45}, {10.45, 5.45});
    expect_box(ex::Measurer(d).entity_bounds(plain), {-20, -0.45}, {10.45, 30});
}

TEST(Extents, MultiLeader) {
    Drawing d = Drawing::bare();
    d.blocks.emplace("SQ", square_block("SQ"));
    be::MLeader m;
    m.leaders = {{{0, 0, 0}, {1, -3, 0}}};
    m.landing = {2, 2, 0};
    expect_box(box(d, m), {0, -3}, {2, 2});
    // The landing line runs away from the leader, and counts.
    m.dogleg = 1.5;
    expect_box(box(d, m), {0, -3}, {3.5, 2});
    m.dogleg = 0;
    m.text = be::MText{};
    m.text->insert = {5, 5, 0};
    m.text->height = 1;
    m.text->contents = " ";
    expect_box(box(d, m), {0, -3}, {5, 5});
    m.text->contents = "ab";
    expect_box(box(d, m), {0, -3}, {6.6, 5});
    m.block = be::Insert{};
    m.block->block = "SQ";
    m.block->insert = {-4, -4, 0};
    expect_box(box(d, m), {-4, -4}, {6.6, 5});
}

TEST(Extents, AnnotationRule) {
    Drawing d = Drawing::new_metric();
    be::Entity t = entity_on(text("ABCD"));
    t.common.annoScales = {AnnoScale{"1:1", 1, 1}, AnnoScale{"1:2", 1, 2}};
    expect_box(ex::entity_bounds(d, t, 0), {10, 20}, {17.2, 22});
    d.header.set_str("CANNOSCALE", "1:2");
    expect_box(ex::entity_bounds(d, t, 0), {10, 20}, {24.4, 24});
    d.header.set_str("CANNOSCALE", "1:4");
    d.header.set_i64("ANNOALLVISIBLE", 0);
    EXPECT_TRUE(ex::entity_bounds(d, t, 0).is_empty());
    // Below the top level, and measured directly, the rule does not apply.
    expect_box(ex::entity_bounds(d, t, 1), {10, 20}, {17.2, 22});
    ex::BlockCache cache;
    expect_box(ex::bounds_in(d, t.kind, 1, cache), {10, 20}, {17.2, 22});
    // Inside a block it is measured as stored.
    auto b = std::make_shared<Block>("T");
    t.handle = Handle(0x500);
    ASSERT_TRUE(b->entities.push(be::Entity(t)));
    d.blocks.emplace("T", b);
    be::Insert ref;
    ref.block = "T";
    expect_box(box(d, ref), {10, 20}, {17.2, 22});
}

TEST(Extents, NestingIsBounded) {
    Drawing d = Drawing::bare();
    // A block holding ten references to itself, each shifted, and a unit square: the references
    // met inside it add nothing (without that cut each level would measure ten more).
    auto self = square_block("SELF");
    for (int i = 0; i < 10; ++i) {
        be::Insert r;
        r.block = "SELF";
        r.insert = {static_cast<double>(10 * (i + 1)), 0, 0};
        ASSERT_TRUE(self->entities.push(be::Entity{Handle(4000 + i), {}, r}));
    }
    d.blocks.emplace("SELF", self);
    be::Insert ref;
    ref.block = "SELF";
    expect_box(box(d, ref), {0, 0}, {1, 1});

    // A dimension block holding ten dimensions of that same block.
    auto dims = std::make_shared<Block>("*D9");
    for (int i = 0; i < 10; ++i) {
        be::Dimension dim;
        dim.block = "*D9";
        dim.style = "Standard";
        dim.p14 = {static_cast<double>(i), 1, 0};
        ASSERT_TRUE(dims->entities.push(be::Entity{Handle(5000 + i), {}, dim}));
    }
    d.blocks.emplace("*D9", dims);
    be::Dimension top;
    top.block = "*D9";
    top.style = "Standard";
    expect_box(box(d, top), {-0.45, -0.45}, {9.45, 1.45});

    // A chain deeper than the limit: blocks L0 .. L19, each holding a reference to the next and
    // a point at its own depth; references more than 15 levels down add nothing.
    for (int i = 0; i < 20; ++i) {
        auto b = std::make_shared<Block>(level(i));
        ASSERT_TRUE(b->entities.push(be::Entity{Handle(6000 + 2 * i), {}, be::Point{{0, static_cast<double>(i), 0}, 0}}));
        be::Insert next;
        next.block = level(i + 1);
        ASSERT_TRUE(b->entities.push(be::Entity{Handle(6001 + 2 * i), {}, next}));
        d.blocks.emplace(b->name, b);
    }
    be::Insert chain;
    chain.block = "L0";
    expect_box(box(d, chain), {0, 0}, {0, 15});
}

TEST(Extents, Drawing) {
    Drawing d = Drawing::bare();
    EXPECT_TRUE(d.extents(Space::model()).is_empty());
    EXPECT_TRUE(d.extents(Space::paper("Nowhere")).is_empty());
    be::Common hidden;
    hidden.visible = false;
    ASSERT_TRUE(d.add(Space::model(), hidden, be::Line{{0, 0, 0}, {99, 99, 0}}));
    be::Common frozen;
    frozen.layer = "F";
    ASSERT_TRUE(d.add(Space::model(), frozen, be::Line{{0, 0, 0}, {-99, 99, 0}}));
    d.layer("F")->frozen = true;
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, be::EntityKind::of<be::EntityKind::Type::Ray>(be::RayLine{})));
    EXPECT_TRUE(d.extents(Space::model()).is_empty());
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, be::Line{{0, 0, 0}, {10, 5, 0}}));
    EXPECT_EQ(d.extents(Space::model()), Bounds2::of({0, 0}, {10, 5}));
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, be::Circle{{20, 0, 0}, 1}));
    EXPECT_EQ(d.extents(Space::model()), Bounds2::of({0, -1}, {21, 5}));
    ASSERT_TRUE(d.add(Space::paper("Layout1"), be::Common{}, be::Point{{-3, -3, 0}, 0}));
    EXPECT_EQ(d.extents(Space::paper("Layout1")), Bounds2::of({-3, -3}, {-3, -3}));

    // The measurer of a pass agrees with measuring one by one.
    d.blocks.emplace("SQ", square_block("SQ"));
    for (int i = 0; i < 5; ++i) {
        be::Insert r;
        r.block = "SQ";
        r.insert = {static_cast<double>(i), 0, 0};
        r.scale = {2, 3, 1};
        ASSERT_TRUE(d.add(Space::model(), be::Common{}, r));
    }
    ex::Measurer measure(d);
    for (const auto& e : d.model) {
        EXPECT_EQ(measure.entity_bounds(*e), ex::entity_bounds(d, *e, 0));
    }
}

namespace {

// A store large enough to be measured by several threads gives the box of one measurer walking
// it in order: hidden entities, frozen layers and block references included,
// with the extremes held by entities far apart in the store.
TEST(Extents, LargeStoreGivesWhatOneMeasurerGives) {
    Drawing d = Drawing::bare();
    d.blocks.emplace("SQ", square_block("SQ"));
    be::Common frozen;
    frozen.layer = "F";
    ASSERT_TRUE(d.add(Space::model(), frozen, be::Line{{0, 0, 0}, {-1e6, 1e6, 0}}));
    d.layer("F")->frozen = true;
    for (int i = 0; i < 30000; ++i) {
        const double x = i % 997, y = i / 997;
        be::Common c;
        if (i % 11 == 0) c.visible = false;
        switch (i % 4) {
        case 0: ASSERT_TRUE(d.add(Space::model(), c, be::Line{{x, y, 0}, {x + 1, y + 2, 0}})); break;
        case 1: ASSERT_TRUE(d.add(Space::model(), c, be::Circle{{x, y, 0}, i == 29993 ? 5000.0 : 0.5})); break;
        case 2: {
            be::Insert r;
            r.block = "SQ";
            r.insert = {x, y, 0};
            r.scale = {i == 2 ? -900.0 : 2.0, 3, 1};
            ASSERT_TRUE(d.add(Space::model(), c, r));
            break;
        }
        default: ASSERT_TRUE(d.add(Space::model(), c, be::Point{{x, -y, 0}, 0})); break;
        }
    }
    const Bounds2 want = one_measurer(d);
    EXPECT_EQ(d.extents(Space::model()), want);
    EXPECT_LT(want.min.x, -800.0);   // the scaled reference near the start
    EXPECT_GT(want.max.x, 5000.0);   // the big circle near the end
}

// Curves and texts inside the box a thread has measured so far are left unmeasured, and so are
// the arcs of a polyline that lie inside it: the box must still be that of one measurer, bit for
// bit, where only a curve's bulge, a width, a negative weight or an annotation scale takes it past
// its points, and the extremes lie in such entities far into the store.
TEST(Extents, CurvesLeftUnmeasuredChangeNothing) {
    auto poly = [](std::vector<brivok_geom::PolyVertex> v, bool closed = false, double width = 0.0) {
        be::LwPolyline p = pline(std::move(v), width);
        p.closed = closed;
        return p;
    };
    auto hatch = [](std::vector<brivok_geom::PolyVertex> v) {
        be::Hatch h;
        h.loops.push_back(be::HatchLoop{std::move(v), true, {}});
        return h;
    };
    auto spline = [](std::vector<Vec2> points, std::vector<double> weights) {
        brivok_geom::Spline sp = brivok_geom::Spline::from_control(std::move(points), 2);
        sp.weights = std::move(weights);
        return sp;
    };
    // Each curve's points lie inside the frame of lines, each curve itself outside it.
    const be::EntityKind outside[] = {
        poly({{{900, 0}, 1.0}, {{900, 400}, 0.0}}),                          // a half circle to x = 1100
        poly({{{0, -900}, 3.0}, {{100, -900}, 0.0}}),                        // most of a circle, to y = -1050
        hatch({{{-900, 400}, 1.0}, {{-900, 0}, 0.0}, {{-850, 200}, 0.0}}),   // a half circle to x = -1100
        spline({{0, 990}, {50, 900}, {100, 990}}, {1, -0.3, 1}),            // a negative weight, to y = 1028
        // Past the frame by its points, by far more by its last arc; its first arc lies inside.
        poly({{{-1150, 0}, 0.4142}, {{-1140, 10}, 0.0}, {{-1250, 300}, -1.0}, {{-1250, 500}, 0.0}}),  // to x = -1350
        text("ABCD"),                                                        // annotative, to x = 1260
        text("A LONG LABEL OF THE ROOMS"),                                   // turned down, to y = -1075
        [] {
            be::MText m;
            m.insert = {650, 300, 0};
            m.height = 2;
            m.width = 620;
            m.contents = "Notes\\Pon two lines";
            return m;
        }(),                                                                  // to x = 1270
        poly({{{-500, 950}, 0.0}, {{500, 950}, 0.0}}, false, 400.0),        // a width, to y = 1150
    };
    auto build = [&](std::size_t outside_count) {
        Drawing d = Drawing::bare();
        d.anno_scales.push_back(AnnoScale{"1:100", 1, 100});
        d.header.set_str("CANNOSCALE", "1:100");
        for (int i = 0; i < 24000; ++i) {
            const double x = (i % 151) * 10.0 - 750.0, y = (i / 151) * 8.0 - 640.0;
            be::EntityKind k = be::Line{{x, y, 0}, {x + 3, y + 1, 0}};
            switch (i % 6) {
            case 0: if (i % 60 == 0) k = be::Line{{-1000, -1000, 0}, {1000, 1000, 0}}; break;
            case 1: k = poly({{{x, y}, 0.4142}, {{x + 40, y + 5}, -1.0}, {{x + 80, y}, 3.0}, {{x + 90, y - 9}, 0.0}}, i % 2 == 0); break;
            case 2: k = hatch({{{x, y}, 0.0}, {{x + 30, y}, 0.7}, {{x + 30, y + 30}, 0.0}, {{x, y + 30}, -0.2}}); break;
            case 3: k = spline({{x, y}, {x + 20, y + 40}, {x + 40, y}, {x + 60, y + 10}}, i % 2 == 0 ? std::vector<double>{1, 4, 0.5, 1} : std::vector<double>{}); break;
            case 4: {
                be::Text t = text("Room 12");
                t.insert = {x, y, 0};
                t.rotation = 0.7;
                k = t;
                if (i % 4 == 0) {
                    be::MText m;
                    m.insert = {x, y, 0};
                    m.height = 2;
                    m.contents = "Notes\\Pall in mm";
                    m.attach = 5;
                    k = m;
                }
                break;
            }
            default: break;
            }
            be::Common c;
            if (i >= 23000 && (i - 23000) % 101 == 0 && static_cast<std::size_t>((i - 23000) / 101) < outside_count) {
                k = outside[(i - 23000) / 101];
                if (auto* t = k.get_if<be::EntityKind::Type::Text>(); t != nullptr && t->value == "ABCD") {
                    // Small where it stands, a hundred times larger at the drawing's scale.
                    t->insert = {900, 0, 0};
                    t->height = 1;
                    c.annoScales = {AnnoScale{"1:100", 1, 100}};
                } else if (t != nullptr) {
                    // Standing well inside the frame, reaching past it.
                    t->insert = {0, -850, 0};
                    t->height = 10;
                    t->rotation = -brivok_geom::kPi / 2;
                }
            }
            EXPECT_TRUE(d.add(Space::model(), c, std::move(k)));
        }
        return d;
    };
    const Drawing d = build(std::size(outside));
    const Bounds2 want = one_measurer(d);
    EXPECT_EQ(d.extents(Space::model()), want);
    expect_box(want, {-1350, -1075}, {1270, 1150}, 0.5);
    // Without the wide polyline the negative weight's curve holds the top.
    const Drawing narrower = build(std::size(outside) - 1);
    const Bounds2 top = one_measurer(narrower);
    EXPECT_EQ(narrower.extents(Space::model()), top);
    EXPECT_GT(top.max.y, 1020.0);
}

}  // namespace

namespace {

be::Insert reference(std::string block, Vec3 at = {0, 0, 0}) {
    be::Insert r;
    r.block = std::move(block);
    r.insert = at;
    return r;
}

}  // namespace

// Many block references (dimensions with a block each, as a drawing read back gives them) are
// measured side by side; the box is still that of one measurer, also where blocks hold each
// other and so the block measured first decides what the other's box holds.
TEST(Extents, ManyBlockReferencesGiveWhatOneMeasurerGives) {
    Drawing d = Drawing::bare();
    for (int i = 0; i < 9000; ++i) {
        const std::string name = "*D" + std::to_string(i);
        auto b = std::make_shared<Block>(name);
        const double x = i % 300, y = i / 300;
        ASSERT_TRUE(b->entities.push(be::Entity{Handle(100000 + i), {}, be::Line{{x, y, 0}, {x + 2, y - (i == 8999 ? 700 : 1), 0}}}));
        d.blocks.emplace(name, b);
        be::Dimension dim;
        dim.kind = be::DimKind::linear(0);
        dim.p13 = {x, y, 0};
        dim.p14 = {x + 1, y, 0};
        dim.defpt = {x + 1, y + 1, 0};
        dim.style = "Standard";
        dim.block = name;
        ASSERT_TRUE(d.add(Space::model(), be::Common{}, dim));
    }
    const Bounds2 want = one_measurer(d);
    EXPECT_EQ(d.extents(Space::model()), want);
    EXPECT_LT(want.min.y, -600.0);  // the last block's line
    // Less the dimensions, with other references among them: a circle and a block reference.
    d.blocks.emplace("SQ", square_block("SQ"));
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, be::Circle{{5, 5, 0}, 1}));
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, reference("SQ", {40, -3, 0})));
    EXPECT_EQ(model_boxes(d), std::make_pair(one_measurer(d), std::optional(Bounds2::of({4, -3}, {41, 6}))));

    // A and B each hold a square and a reference to the other. Measured from B first (as the
    // store's first reference does), A's box met inside B lacks B; from A first it would hold it.
    auto a = square_block("A");
    ASSERT_TRUE(a->entities.push(be::Entity{Handle(200000), {}, reference("B", {1000, 0, 0})}));
    auto b = square_block("B");
    ASSERT_TRUE(b->entities.push(be::Entity{Handle(200001), {}, reference("A", {0, 1000, 0})}));
    d.blocks.emplace("A", a);
    d.blocks.emplace("B", b);
    Drawing cyclic = Drawing::bare();
    cyclic.blocks = d.blocks;
    ASSERT_TRUE(cyclic.add(Space::model(), be::Common{}, reference("B")));
    for (const auto& e : d.model) ASSERT_TRUE(cyclic.add(Space::model(), be::Common{}, e->kind));
    ASSERT_TRUE(cyclic.add(Space::model(), be::Common{}, reference("A")));
    const Bounds2 cyclic_want = one_measurer(cyclic);
    EXPECT_EQ(cyclic.extents(Space::model()), cyclic_want);
    // A measure cut short gives no box less the dimensions: its boxes follow the order.
    EXPECT_EQ(model_boxes(cyclic), std::make_pair(cyclic_want, std::optional<Bounds2>()));
    EXPECT_GT(cyclic_want.max.y, 1000.0);  // B holds A
    EXPECT_LT(cyclic_want.max.x, 1000.0);  // A met first inside B, where B counts nothing
}

// A small store is measured by one measurer: the box less the dimensions comes from it too, and
// is none where a block holds itself.
TEST(Extents, BoxLessDimensionsOfASmallStore) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(model_boxes(d), std::make_pair(Bounds2(), std::optional(Bounds2())));
    be::Dimension dim;
    dim.kind = be::DimKind::linear(0);
    dim.p13 = {-50, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 5, 0};
    dim.style = "Standard";
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, dim));
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, be::Line{{0, 0, 0}, {10, 5, 0}}));
    d.blocks.emplace("SQ", square_block("SQ"));
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, reference("SQ", {20, 0, 0})));
    be::Common hidden;
    hidden.visible = false;
    ASSERT_TRUE(d.add(Space::model(), hidden, be::Line{{0, 0, 0}, {99, 99, 0}}));
    EXPECT_EQ(model_boxes(d), std::make_pair(one_measurer(d), std::optional(Bounds2::of({0, 0}, {21, 5}))));

    auto self = square_block("SELF");
    ASSERT_TRUE(self->entities.push(be::Entity{Handle(4000), {}, reference("SELF", {5, 0, 0})}));
    d.blocks.emplace("SELF", self);
    ASSERT_TRUE(d.add(Space::model(), be::Common{}, reference("SELF")));
    EXPECT_EQ(model_boxes(d).second, std::nullopt);
}

// Whether references reach past the nesting limit, on a store large enough to be looked through
// in parts side by side: a chain too deep named only far into the store is found, and in a ring
// of blocks the verdict is the one of counting the blocks in the order the store first names
// them (entered from R2 the ring is 16 levels deep, from R1 only 15).
TEST(Extents, NestingPastTheLimitInALargeStore) {
    auto drawing = [](const std::string& early, const std::string& late) {
        Drawing d = Drawing::bare();
        auto block = [&d](const std::string& name, std::vector<std::string> children) {
            auto b = std::make_shared<Block>(name);
            for (std::size_t i = 0; i < children.size(); ++i) {
                be::Insert r;
                r.block = children[i];
                EXPECT_TRUE(b->entities.push(be::Entity{Handle(7000 + i), {}, r}));
            }
            d.blocks.emplace(name, b);
        };
        for (int i = 0; i < 15; ++i) block(level(i), i < 14 ? std::vector{level(i + 1)} : std::vector<std::string>{});
        block("R1", {"R2", level(0)});
        block("R2", {"R1"});
        for (int i = 0; i < 40000; ++i) {
            const double x = i;
            be::Insert r;
            r.block = i == 7 ? early : i == 39001 ? late : "SHALLOW";
            r.insert = {x, 0, 0};
            if (i % 3 == 0) EXPECT_TRUE(d.add(Space::model(), be::Common{}, be::Line{{x, 0, 0}, {x, 1, 0}}));
            else EXPECT_TRUE(d.add(Space::model(), be::Common{}, r));
        }
        block("SHALLOW", {level(10)});
        return d;
    };
    struct Case {
        std::string early, late;
        bool past;
    };
    const Case cases[] = {
        {"SHALLOW", "SHALLOW", false},
        {"L0", "L1", false},  // a chain within the limit
        {"SHALLOW", "R2", true},
        {"R2", "R1", true},
        {"R1", "R2", false},
    };
    for (const Case& c : cases) {
        const Drawing d = drawing(c.early, c.late);
        EXPECT_EQ(ex::nests_past_limit(d, d.model), c.past) << c.early << " then " << c.late;
    }
}

// Blocks many enough to be looked through side by side for a reference (a block for each of
// many dimensions): one holding a chain too deep is found wherever it lies among them, and
// blocks of plain geometry alone nest nothing. The chain's blocks sort after the many.
TEST(Extents, NestingPastTheLimitAmongManyBlocks) {
    auto drawing = [](std::optional<int> deep_at) {
        Drawing d = Drawing::bare();
        for (int i = 0; deep_at && i < 17; ++i) {
            auto b = std::make_shared<Block>(level(i));
            if (i < 16) {
                be::Insert r;
                r.block = level(i + 1);
                EXPECT_TRUE(b->entities.push(be::Entity{Handle(7000), {}, r}));
            }
            d.blocks.emplace(level(i), b);
        }
        for (int i = 0; i < 3000; ++i) {
            const std::string name = "*D" + std::to_string(i);
            auto b = square_block(name);
            if (deep_at == i) {
                be::Insert r;
                r.block = level(0);
                EXPECT_TRUE(b->entities.push(be::Entity{Handle(2000), {}, r}));
            }
            d.blocks.emplace(name, b);
            be::Insert r;
            r.block = name;
            r.insert = {static_cast<double>(i), 0, 0};
            EXPECT_TRUE(d.add(Space::model(), be::Common{}, r));
            for (int k = 0; k < 5; ++k) EXPECT_TRUE(d.add(Space::model(), be::Common{}, be::Line{{0, 0, 0}, {1, 1, 0}}));
        }
        return d;
    };
    const std::optional<int> cases[] = {std::nullopt, 0, 1777, 2999};
    for (const std::optional<int> deep_at : cases) {
        const Drawing d = drawing(deep_at);
        EXPECT_EQ(ex::nests_past_limit(d, d.model), deep_at.has_value()) << deep_at.value_or(-1);
    }
}
