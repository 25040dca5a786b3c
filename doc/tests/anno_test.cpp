#include "doc/anno.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/entity/entity.hpp"
#include "doc/json.hpp"

namespace be = brivok_doc::entity;
namespace an = brivok_doc::anno;
namespace dj = brivok_doc::json;
using an::AnnoDraw;
using brivok_doc::AnnoScale;
using brivok_doc::Handle;
using brivok_geom::Vec3;

namespace {

be::Entity entity(be::EntityKind kind, std::vector<AnnoScale> scales = {}) {
    be::Entity e{Handle(0x2A), be::Common{}, std::move(kind)};
    e.common.annoScales = std::move(scales);
    return e;
}

be::Text text(double height) {
    be::Text t;
    t.insert = {3, 4, 0};
    t.height = height;
    return t;
}

}  // namespace

TEST(AnnoDraw, Decision) {
    const AnnoScale s50{"1:50", 1, 50};
    EXPECT_EQ(an::anno_draw(entity(be::Line{}, {s50}), 50, false), AnnoDraw::plain());
    EXPECT_EQ(an::anno_draw(entity(text(1)), 50, false), AnnoDraw::plain());
    const auto t = entity(text(1), {s50});
    EXPECT_EQ(an::anno_draw(t, 50, false), AnnoDraw::scaled(50));
    EXPECT_EQ(an::anno_draw(t, 20, false), AnnoDraw::hidden());
    EXPECT_EQ(an::anno_draw(t, 20, true), AnnoDraw::scaled(50));
    EXPECT_EQ(an::anno_draw(t, NAN, false), AnnoDraw::hidden());
    EXPECT_EQ(an::anno_draw(t, -3, true), AnnoDraw::scaled(50));
    // A scale of unusable units has factor 1 and matches a factor of 1 only.
    const auto odd = entity(text(1), {{"bad", 0, 0}});
    EXPECT_EQ(an::anno_draw(odd, 1, false), AnnoDraw::scaled(1));
    EXPECT_EQ(an::anno_draw(odd, 7, true), AnnoDraw::scaled(1));
    // The matched factor is the one given, not the scale's own.
    EXPECT_EQ(an::anno_draw(t, 50.00000004, false), AnnoDraw::scaled(50.00000004));
}

TEST(AnnoDraw, SetAnnotative) {
    auto t = entity(text(1));
    an::set_annotative(t, true, {"1:2", 1, 2});
    an::set_annotative(t, true, {"1:4", 1, 4});
    ASSERT_EQ(t.common.annoScales.size(), 1u);
    EXPECT_EQ(t.common.annoScales[0].name, "1:2");
    EXPECT_TRUE(an::is_annotative(t));

    auto line = entity(be::Line{});
    an::set_annotative(line, true, AnnoScale::unit());
    EXPECT_TRUE(line.common.annoScales.empty());
    line.common.annoScales = {AnnoScale::unit()};
    EXPECT_FALSE(an::is_annotative(line));
    an::set_annotative(line, false, AnnoScale::unit());
    EXPECT_TRUE(line.common.annoScales.empty());
    an::set_annotative(t, false, AnnoScale::unit());
    EXPECT_TRUE(t.common.annoScales.empty());

    for (const be::EntityKind& k : {be::EntityKind(be::Text{}), be::EntityKind(be::MText{}), be::EntityKind(be::Insert{}),
                                    be::EntityKind(be::Dimension{}), be::EntityKind(be::MLeader{}),
                                    be::EntityKind(be::Hatch{})}) {
        EXPECT_TRUE(an::is_annotation_capable(k)) << k.tag();
    }
    for (const be::EntityKind& k : {be::EntityKind(be::Attrib{}), be::EntityKind(be::Leader{}), be::EntityKind(be::Table{}),
                                    be::EntityKind(be::Line{}), be::EntityKind(brivok_doc::gdt::Tolerance{})}) {
        EXPECT_FALSE(an::is_annotation_capable(k)) << k.tag();
    }
}

TEST(AnnoScaled, TextAndUnusableFactors) {
    const auto t = entity(text(2.5), {{"1:50", 1, 50}});
    const auto big = an::anno_scaled(t, 50);
    EXPECT_EQ(big.kind.as<be::Text>()->height, 125.0);
    EXPECT_EQ(big.kind.as<be::Text>()->insert, (Vec3{3, 4, 0}));
    EXPECT_EQ(big.handle, t.handle);
    EXPECT_EQ(big.common, t.common);
    EXPECT_EQ(t.kind.as<be::Text>()->height, 2.5);  // the argument is not changed
    for (double f : {0.0, -2.0, double(NAN), double(INFINITY)}) EXPECT_EQ(an::anno_scaled(t, f), t) << f;

    be::Dimension d;
    d.block = "*D1";
    EXPECT_EQ(an::anno_scaled(entity(d), NAN), entity(d));

    be::MText m;
    m.height = 1;
    m.width = 4;
    const auto scaled_m = an::anno_scaled(entity(m), 3);
    const auto* mm = scaled_m.kind.as<be::MText>();
    EXPECT_EQ(mm->height, 3.0);
    EXPECT_EQ(mm->width, 12.0);
    EXPECT_FALSE(mm->columns);
    // Every size of the columns goes with the width, in a text of its own or a leader's.
    be::MTextColumns cols;
    cols.count = 3;
    cols.gutter = 0.5;
    cols.height = 6;
    cols.heights = {6, 2};
    m.columns = cols;
    be::MLeader ml;
    ml.text = m;
    be::MTextColumns want = cols;
    want.gutter = 1.5;
    want.height = 18;
    want.heights = {18, 6};
    EXPECT_EQ(an::anno_scaled(entity(m), 3).kind.as<be::MText>()->columns, want);
    EXPECT_EQ(an::anno_scaled(entity(ml), 3).kind.as<be::MLeader>()->text->columns, want);
}

TEST(AnnoScaled, BlockReferenceWithAttributes) {
    be::Insert ins;
    ins.insert = {10, 10, 0};
    ins.colSpacing = 2;
    ins.rowSpacing = 3;
    be::Attrib a;
    a.text = text(0.2);
    a.text.insert = {12, 10, 0};
    be::Attrib b = a;
    b.text.alignPt = Vec3{11, 11, 1};
    ins.attribs = {a, b};
    const auto out = an::anno_scaled(entity(ins), 10);
    const auto* r = out.kind.as<be::Insert>();
    EXPECT_EQ(r->scale, (Vec3{10, 10, 10}));
    EXPECT_EQ(r->insert, (Vec3{10, 10, 0}));
    EXPECT_EQ(r->colSpacing, 20.0);
    EXPECT_EQ(r->rowSpacing, 30.0);
    EXPECT_EQ(r->attribs[0].text.insert, (Vec3{30, 10, 0}));
    EXPECT_DOUBLE_EQ(r->attribs[0].text.height, 2.0);
    EXPECT_FALSE(r->attribs[0].text.alignPt);
    EXPECT_EQ(r->attribs[1].text.alignPt, (Vec3{20, 20, 10}));
}

TEST(AnnoScaled, DimensionMLeaderHatchAndOthers) {
    be::Dimension d;
    d.block = "*D7";
    d.overrides.edit()["scale"] = 4.0;
    d.overrides.edit()["arrowSize"] = 0.5;
    const auto dd = an::anno_scaled(entity(d), 25);
    EXPECT_EQ(dj::dump(dd.kind.as<be::Dimension>()->overrides.value()), R"({"arrowSize":0.5,"scale":25.0})");
    EXPECT_FALSE(dd.kind.as<be::Dimension>()->block);
    EXPECT_EQ(dj::dump(an::anno_scaled(entity(be::Dimension{}), 2).kind.as<be::Dimension>()->overrides.value()),
              R"({"scale":2.0})");

    be::MLeader ml;
    ml.landing = {1, 1, 0};
    ml.dogleg = 0.5;
    ml.arrowSize = 0.2;
    ml.leaders = {{{0, 0, 0}, {1, 1, 0}}};
    const auto scaled_bare = an::anno_scaled(entity(ml), 4);
    const auto* bare = scaled_bare.kind.as<be::MLeader>();
    EXPECT_EQ(bare->dogleg, 2.0);
    EXPECT_DOUBLE_EQ(bare->arrowSize, 0.8);
    EXPECT_EQ(bare->leaders, ml.leaders);
    EXPECT_EQ(bare->landing, ml.landing);
    be::MText content;
    content.insert = {2, 1, 0};
    content.height = 0.25;
    content.width = 1;
    ml.text = content;
    be::Insert block;
    block.insert = {1, 2, 0};
    ml.block = block;
    const auto scaled_full = an::anno_scaled(entity(ml), 4);
    const auto* full = scaled_full.kind.as<be::MLeader>();
    EXPECT_EQ(full->text->insert, (Vec3{5, 1, 0}));
    EXPECT_EQ(full->text->height, 1.0);
    EXPECT_EQ(full->text->width, 4.0);
    EXPECT_EQ(full->block->insert, (Vec3{1, 5, 0}));
    EXPECT_EQ(full->block->scale, (Vec3{4, 4, 4}));

    be::Hatch h;
    h.scale = 1;
    h.loops = {{{{{0, 0}, 0, 0, 0}, {{1, 0}, 0, 0, 0}}, true, {}}};
    const auto scaled_h = an::anno_scaled(entity(h), 100);
    const auto* hh = scaled_h.kind.as<be::Hatch>();
    EXPECT_EQ(hh->scale, 100.0);
    EXPECT_EQ(hh->loops, h.loops);
    h.solid = true;
    EXPECT_EQ(an::anno_scaled(entity(h), 100), entity(h));

    for (const be::EntityKind& k : {be::EntityKind(be::Attrib{}), be::EntityKind(be::Leader{}), be::EntityKind(be::Table{}),
                                    be::EntityKind(be::Line{{1, 2, 0}, {3, 4, 0}})}) {
        const auto e = entity(k, {AnnoScale::unit()});
        EXPECT_EQ(an::anno_scaled(e, 5), e) << k.tag();
    }
}
