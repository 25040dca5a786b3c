#include "render/insert.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "render/context.hpp"
#include "render/tests/composite_scene.hpp"

namespace br = brivok_render;
using namespace brivok_render::test;
using br::PrimKind;
using brivok_doc::header::HVal;

namespace {

be::Attrib attrib(std::string tag, std::string value, Vec2 at, bool invisible = false) {
    be::Attrib a;
    a.tag = std::move(tag);
    a.text.value = std::move(value);
    a.text.insert = {at.x, at.y, 0};
    a.text.height = 1;
    a.invisible = invisible;
    return a;
}

// Primitives with a vertex at or right of x (attributes are placed far to the right of content).
std::size_t right_of(const br::DisplayList& l, double x) {
    std::size_t n = 0;
    for (const br::DPrim& p : l.prims) {
        const auto v = l.vertices_of(p);
        n += !v.empty() && v[0].x >= x ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(Insert, ArrayCells) {
    Scene s;
    s.block("B", {line({0, 0}, {1, 0})});
    struct Case {
        std::uint32_t cols, rows;
        std::size_t want;
    };
    for (const Case c : {Case{3, 3, 9}, Case{0, 0, 1}, Case{1, 1, 1}, Case{2, 0, 2}, Case{20'000, 1, 10'000}}) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        be::Insert i = ref("B");
        i.cols = c.cols;
        i.rows = c.rows;
        i.colSpacing = 2;
        i.rowSpacing = 2;
        const br::DisplayList l = s.draw(make(i));
        EXPECT_EQ(count_kind(l, PrimKind::Polyline), c.want);
        EXPECT_EQ(l.inserts, c.want * 2);  // each cell and each entity in it
        EXPECT_EQ(l.inserts_cut, c.cols > br::kMaxArrayCount);
    }
}

TEST(Insert, CellPlacement) {
    Scene s;
    s.block("B", {line({0, 0}, {1, 0})});
    // Rotated 90 degrees and scaled by 2: the second column lies 10 along the rotated x axis.
    be::Insert i = ref("B");
    i.rotation = brivok_geom::kPi / 2;
    i.scale = {2, 2, 1};
    i.cols = 2;
    i.colSpacing = 10;
    br::DisplayList l = s.draw(make(i));
    ASSERT_EQ(l.prims.size(), 2u);
    const auto second = verts(l, 1);
    EXPECT_NEAR(second[0].x, 0, 1e-12);
    EXPECT_NEAR(second[0].y, 10, 1e-12);
    EXPECT_NEAR(second[1].y, 12, 1e-12);
    EXPECT_NEAR(second[1].x, 0, 1e-12);
    EXPECT_NEAR(verts(l, 0)[1].y, 2, 1e-12);  // the content itself is scaled

    // A base point of (5, 5) inserted at (5, 5) draws the block where it is defined.
    s.block("Based", {line({5, 5}, {6, 7})}, {5, 5});
    l = s.draw(make(ref("Based", {5, 5})));
    EXPECT_EQ(verts(l, 0), (std::vector<Vec2>{{5, 5}, {6, 7}}));
}

TEST(Insert, ContentTakesTheReferenceProperties) {
    Scene s;
    be::Entity by_layer = line({0, 0}, {1, 0});  // on "0", ByLayer
    be::Entity by_block = line({0, 1}, {1, 1});
    by_block.common.color = Color::by_block();
    by_block.common.lineweight = be::Lineweight::by_block();
    s.block("B", {by_layer, by_block});
    s.options.lineweights = true;
    be::Entity e = make(ref("B"));
    e.common.layer = "Walls";
    e.common.color = Color::index(1);
    e.common.lineweight = be::Lineweight::mm100(50);
    const br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(std::tuple(l.prims[0].r, l.prims[0].g, l.prims[0].b), std::tuple(0, 255, 0));  // Walls
    EXPECT_EQ(std::tuple(l.prims[1].r, l.prims[1].g, l.prims[1].b), std::tuple(255, 0, 0));  // the reference
    EXPECT_FLOAT_EQ(l.prims[1].width, 0.5f);
}

// A constant definition gives the reference no attribute: its value is drawn through the
// reference as an attribute's would be, under ATTMODE, and the tag never shows.
TEST(Insert, ConstantDefinitionsShowTheirValue) {
    Scene s;
    be::Attrib fixed = attrib("FIXED", "l", {100, 0});
    fixed.constant = true;
    be::Attrib hidden = attrib("HIDDEN", "l", {200, 0}, true);
    hidden.constant = true;
    s.block("B", {line({0, 0}, {1, 0}), make(be::EntityKind::of<be::EntityKind::Type::AttDef>(fixed)),
                  make(be::EntityKind::of<be::EntityKind::Type::AttDef>(hidden))});
    struct Case {
        std::int64_t attmode;
        std::size_t want;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.attmode);
        Scene t = s;
        t.drawing.header.set_i64("ATTMODE", c.attmode);
        be::Insert i = ref("B");
        i.insert = {0, 5, 0};
        const br::DisplayList l = t.draw(make(i));
        EXPECT_EQ(right_of(l, 50), c.want);
        EXPECT_EQ(l.prims.size() - right_of(l, 50), 1u);
    }
    Scene off = s;
    off.options.text = false;
    EXPECT_EQ(right_of(off.draw(make(ref("B"))), 50), 0u);
}

TEST(Insert, Attributes) {
    Scene s;
    be::Attrib def = attrib("TAG", "default", {0, 0});
    be::Entity def_entity = make(be::EntityKind::of<be::EntityKind::Type::AttDef>(def));
    def_entity.common.color = Color::index(1);
    s.block("B", {line({0, 0}, {1, 0}), def_entity});

    be::Insert i = ref("B");
    i.attribs = {attrib("tag", "l", {100, 0}), attrib("OTHER", "l", {200, 0}, true)};
    const std::size_t one = 1;  // "l" in the stroke font is one stroke

    struct Case {
        const char* name;
        std::optional<std::int64_t> attmode;
        std::size_t want;
    };
    for (const Case c : {Case{"missing", std::nullopt, one}, Case{"0", 0, 0}, Case{"1", 1, one},
                         Case{"2 shows invisible ones", 2, 2 * one}}) {
        SCOPED_TRACE(c.name);
        Scene t = s;
        if (c.attmode) t.drawing.header.set_i64("ATTMODE", *c.attmode);
        const br::DisplayList l = t.draw(make(i));
        EXPECT_EQ(right_of(l, 50), c.want);
        EXPECT_EQ(l.prims.size() - right_of(l, 50), 1u);  // the definition itself is never drawn
    }

    // Once for a whole array; not at all with the text switch off.
    be::Insert array = i;
    array.cols = array.rows = 3;
    array.colSpacing = array.rowSpacing = 2;
    EXPECT_EQ(right_of(s.draw(make(array)), 50), one);
    Scene off = s;
    off.options.text = false;
    br::DisplayList l = off.draw(make(array));
    EXPECT_EQ(right_of(l, 50), 0u);
    EXPECT_EQ(l.prims.size(), 9u);

    // The definition matched as "tag" gives its colour; an attribute without definition and
    // overrides takes the reference's ink and width.
    s.options.lineweights = true;
    be::Insert plain = ref("B");
    plain.attribs = {attrib("tag", "l", {100, 0}), attrib("NONE", "l", {200, 0})};
    be::Entity e = make(plain);
    e.common.color = Color::index(5);
    e.common.lineweight = be::Lineweight::mm100(35);
    l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 3u);
    EXPECT_EQ(std::tuple(l.prims[1].r, l.prims[1].b), std::tuple(255, 0));
    EXPECT_FLOAT_EQ(l.prims[1].width, 0.25f);  // the definition's ByLayer lineweight: the default
    EXPECT_EQ(std::tuple(l.prims[2].r, l.prims[2].b), std::tuple(0, 255));
    EXPECT_FLOAT_EQ(l.prims[2].width, 0.35f);

    // An override of its own: the formed properties are ByBlock, so a colour override decides.
    plain.attribs = {attrib("NONE", "l", {100, 0})};
    plain.attribs[0].props.color = Color::index(3);
    e = make(plain);
    l = s.draw(e);
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(std::tuple(l.prims[1].r, l.prims[1].g), std::tuple(0, 255));
    // A layer override that is off hides the attribute.
    brivok_doc::tables::Layer hidden("Hidden");
    hidden.on = false;
    s.drawing.layers.push_back(hidden);
    plain.attribs[0].props.layer = "Hidden";
    EXPECT_EQ(s.draw(make(plain)).prims.size(), 1u);
}

TEST(Insert, MissingBlockDepthAndBudget) {
    Scene s;
    s.block("B", {line({0, 0}, {1, 0})});
    be::Insert i = ref("B");
    i.attribs = {attrib("T", "l", {100, 0})};
    const be::Entity e = make(i);

    auto draw_at = [&](std::uint64_t depth, std::uint64_t inserts) {
        br::Builder b = s.builder();
        b.list().inserts = inserts;
        br::Ctx ctx = br::top_ctx(s.drawing, {}, 1, {}, {});
        ctx.depth = depth;
        br::insert(b, ctx, e, i, br::Ink{});
        return b.take();
    };
    EXPECT_EQ(draw_at(15, 0).prims.size(), 2u);  // content and attribute
    EXPECT_FALSE(draw_at(15, 0).nesting_cut);
    const br::DisplayList cut = draw_at(16, 0);
    EXPECT_EQ(cut.prims.size(), 0u);  // nothing at all, and the list says so
    EXPECT_TRUE(cut.nesting_cut);
    // A spent budget stops the content; the attributes still come.
    const br::DisplayList spent = draw_at(0, br::kMaxExpansions);
    EXPECT_EQ(spent.prims.size(), 1u);
    EXPECT_EQ(right_of(spent, 50), 1u);

    be::Insert missing = i;
    missing.block = "nowhere";
    br::Builder b = s.builder();
    br::insert(b, br::top_ctx(s.drawing, {}, 1, {}, {}), make(missing), missing, br::Ink{});
    EXPECT_EQ(right_of(b.list(), 50), 1u);
    EXPECT_EQ(b.list().prims.size(), 1u);
}

TEST(Insert, AttdefTag) {
    be::Attrib a;
    a.tag = "Tag\xC3\xA9";
    const be::Entity def = make(be::EntityKind::of<be::EntityKind::Type::AttDef>(a));
    EXPECT_TRUE(br::attdef_tag(def, "tAG\xC3\xA9"));
    EXPECT_FALSE(br::attdef_tag(def, "TAG\xC3\x89"));  // only ASCII letters fold
    EXPECT_FALSE(br::attdef_tag(def, "Tag"));
    EXPECT_FALSE(br::attdef_tag(line({0, 0}, {1, 1}), ""));
}
