#include <gtest/gtest.h>

#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"

namespace be = brivok_doc::entity;
using brivok_doc::AnnoScale;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::Space;
using brivok_doc::anno::AnnoDraw;

namespace {

be::Common scaled_common(std::vector<AnnoScale> scales) {
    be::Common c;
    c.annoScales = std::move(scales);
    return c;
}

const AnnoScale k11{"1:1", 1, 1};
const AnnoScale k12{"1:2", 1, 2};

}  // namespace

TEST(DrawingAnno, CurrentScale) {
    Drawing d = Drawing::new_metric();
    EXPECT_EQ(d.current_anno_scale(), AnnoScale::unit());
    d.header.set_str("CANNOSCALE", " 1:2\t");
    EXPECT_EQ(d.current_anno_scale().name, "1:2");
    EXPECT_EQ(d.current_anno_scale().factor(), 2.0);
    d.anno_scales.insert(d.anno_scales.begin(), AnnoScale{"Half", 2, 1});
    d.header.set_str("CANNOSCALE", "HALF");
    EXPECT_EQ(d.current_anno_scale(), (AnnoScale{"Half", 2, 1}));
    EXPECT_EQ(d.anno_scale(" half "), &d.anno_scales[0]);
    EXPECT_EQ(d.anno_scale("Hal"), nullptr);

    // Only the first entry of a name counts; an unusable one gives 1:1.
    d.anno_scales.insert(d.anno_scales.begin(), AnnoScale{"half", 0, 1});
    EXPECT_EQ(d.current_anno_scale(), AnnoScale::unit());
    d.header.set_i64("CANNOSCALE", 2);
    EXPECT_EQ(d.current_anno_scale(), AnnoScale::unit());
    d.header.set_str("CANNOSCALE", "1:3000");
    EXPECT_EQ(d.current_anno_scale(), AnnoScale::unit());
}

TEST(DrawingAnno, AllVisible) {
    Drawing d = Drawing::bare();
    EXPECT_TRUE(d.anno_all_visible());
    d.header.set_i64("ANNOALLVISIBLE", 0);
    EXPECT_FALSE(d.anno_all_visible());
    d.header.set_str("ANNOALLVISIBLE", " 0 ");
    EXPECT_FALSE(d.anno_all_visible());
    d.header.set_str("ANNOALLVISIBLE", "no");
    EXPECT_TRUE(d.anno_all_visible());
    d.header.set_i64("ANNOALLVISIBLE", 2);
    EXPECT_TRUE(d.anno_all_visible());
}

TEST(DrawingAnno, Draw) {
    Drawing d = Drawing::new_metric();
    const Handle model = d.add(Space::model(), scaled_common({k11, k12}), be::Text{}).value();
    const Handle paper = d.add(Space::paper("Layout1"), scaled_common({k11, k12}), be::Text{}).value();
    const Handle line = d.add(Space::model(), scaled_common({k11, k12}), be::Line{}).value();
    const Handle plain = d.add(Space::model(), be::Common{}, be::Text{}).value();
    auto draw = [&](Handle h) { return d.anno_draw(*d.entity(h)); };

    EXPECT_EQ(draw(model), AnnoDraw::scaled(1.0));
    d.header.set_str("CANNOSCALE", "1:2");
    EXPECT_EQ(draw(model), AnnoDraw::scaled(2.0));
    EXPECT_EQ(draw(paper), AnnoDraw::scaled(1.0));
    d.header.set_str("CANNOSCALE", "1:4");
    EXPECT_EQ(draw(model), AnnoDraw::scaled(1.0));  // its first scale
    d.header.set_i64("ANNOALLVISIBLE", 0);
    EXPECT_EQ(draw(model), AnnoDraw::hidden());
    EXPECT_EQ(draw(paper), AnnoDraw::scaled(1.0));
    EXPECT_EQ(draw(line), AnnoDraw::plain());
    EXPECT_EQ(draw(plain), AnnoDraw::plain());
    // Inside a block, or not stored at all: as in model space.
    be::Entity loose{Handle(0xFFFF), scaled_common({k12}), be::Text{}};
    EXPECT_EQ(d.anno_draw(loose), AnnoDraw::hidden());
    loose.common.annoScales = {AnnoScale{"1:4", 1, 4}};
    EXPECT_EQ(d.anno_draw(loose), AnnoDraw::scaled(4.0));
}

TEST(DrawingAnno, AnnotativeByStyle) {
    Drawing d = Drawing::new_metric();
    be::Text t;
    t.style = "standard";
    EXPECT_FALSE(d.annotative_by_style(t));
    d.text_styles[0].annotative = true;
    EXPECT_TRUE(d.annotative_by_style(t));
    be::MText m;
    m.style = "STANDARD";
    EXPECT_TRUE(d.annotative_by_style(m));
    m.style = "other";
    EXPECT_FALSE(d.annotative_by_style(m));

    be::Dimension dim;
    dim.style = "iso-25";
    EXPECT_FALSE(d.annotative_by_style(dim));
    d.dim_styles[1].annotative = true;
    EXPECT_TRUE(d.annotative_by_style(dim));

    be::MLeader ml;
    ml.style = "Standard";
    d.mleader_styles[0].annotative = true;
    EXPECT_TRUE(d.annotative_by_style(ml));

    be::Insert ref;
    ref.block = "B";
    EXPECT_FALSE(d.annotative_by_style(ref));  // no such block
    auto block = std::make_shared<brivok_doc::tables::Block>("b");
    block->annotative = true;
    d.blocks.emplace("b", block);
    EXPECT_TRUE(d.annotative_by_style(ref));

    const be::EntityKind hatch{be::Hatch{}};
    EXPECT_FALSE(d.annotative_by_style(hatch));
    d.header.set_str("HPANNOTATIVE", "1");
    EXPECT_TRUE(d.annotative_by_style(hatch));
    d.header.set_i64("HPANNOTATIVE", 0);
    EXPECT_FALSE(d.annotative_by_style(hatch));

    // Attribute definitions, multilines and leaders never are.
    EXPECT_FALSE(d.annotative_by_style(be::EntityKind(be::Attrib{})));
    EXPECT_FALSE(d.annotative_by_style(be::Leader{}));
}
