#include "render/context.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "render/vars.hpp"

namespace br = brivok_render;
using brivok_color::Color;

TEST(Ink, DecidingColour) {
    const Color red = Color::index(1);
    const Color blue = Color::true_color({0, 0, 255});
    struct Case {
        const char* name;
        Color entity, layer, block;
        br::Ink want;
    } cases[] = {
        {"index", Color::index(3), red, red, {false, 0, 255, 0, 3}},
        {"index 7 is the contrast colour", Color::index(7), red, red, {true, 255, 255, 255, 7}},
        {"true colour", Color::true_color({1, 2, 3}), red, red, {false, 1, 2, 3, 0}},
        {"by layer", Color::by_layer(), blue, red, {false, 0, 0, 255, 0}},
        {"by block", Color::by_block(), blue, red, {false, 255, 0, 0, 1}},
        {"by block at the top", Color::by_block(), blue, Color::index(7), {true, 255, 255, 255, 7}},
        {"unresolved by layer", Color::by_layer(), Color::by_block(), red, {true, 255, 255, 255, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(br::ink(c.entity, c.layer, c.block), c.want);
    }
}

TEST(Ctx, ScaleOfTransform) {
    br::Ctx c;
    EXPECT_EQ(c.scale(), 1.0);
    c.transform = brivok_geom::Mat3{0, 2, -2, 0, 5, 5};
    EXPECT_DOUBLE_EQ(c.scale(), 2.0);
    c.transform = brivok_geom::Mat3{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(c.scale(), 1e-12);
    c.transform.a = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(c.scale(), 1e-12);
}

namespace {

using brivok_doc::entity::Common;
using brivok_doc::entity::Entity;
using brivok_doc::entity::Lineweight;

brivok_doc::Drawing walls_drawing() {
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    brivok_doc::tables::Layer walls("Walls");
    walls.color = Color::index(1);
    walls.lineweight = Lineweight::mm100(50);
    walls.linetype = "Dashed";
    d.layers.push_back(walls);
    brivok_doc::tables::Layer off("Off");
    off.on = false;
    d.layers.push_back(off);
    brivok_doc::tables::Layer frozen("Frozen");
    frozen.frozen = true;
    d.layers.push_back(frozen);
    brivok_doc::tables::Layer noplot("NoPlot");
    noplot.plot = false;
    d.layers.push_back(noplot);
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Dashed", "", {0.5, -0.25}));
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Empty", "", {}));
    return d;
}

Entity reference_on(std::string layer) {
    Entity e{brivok_doc::Handle(0x50), Common{}, brivok_doc::entity::Insert{}};
    e.common.layer = std::move(layer);
    return e;
}

}  // namespace

TEST(ResolveCommon, LayerZeroInsideABlockTakesTheBlocksLayer) {
    const brivok_doc::Drawing d = walls_drawing();
    const br::Ctx top = br::top_ctx(d, brivok_geom::Mat3::identity(), 1, {}, {});
    Common c;  // layer "0", everything ByLayer
    br::Resolved r = br::resolve_common(top, c, false);
    EXPECT_EQ(r.ink.aci, 7);
    EXPECT_EQ(r.linetype, nullptr);

    const br::Ctx inner = br::sub_ctx(top, reference_on("Walls"), brivok_geom::Mat3::translation(5, 0));
    r = br::resolve_common(inner, c, false);
    EXPECT_EQ(r.ink, (br::Ink{false, 255, 0, 0, 1}));
    EXPECT_FLOAT_EQ(r.lineweight, 0.5f);
    ASSERT_NE(r.linetype, nullptr);
    EXPECT_EQ(r.linetype->name, "Dashed");
    EXPECT_EQ(inner.depth, 1u);
    EXPECT_EQ(inner.transform.apply({0, 0}), brivok_geom::Vec2(5, 0));

    // A reference on "0" inside one on Walls passes Walls on.
    const br::Ctx deeper = br::sub_ctx(inner, reference_on("0"), brivok_geom::Mat3::translation(0, 1));
    EXPECT_EQ(br::resolve_common(deeper, c, false).ink.aci, 1);
    EXPECT_EQ(deeper.transform.apply({0, 0}), brivok_geom::Vec2(5, 1));
    // ByBlock properties come from the reference.
    c.color = Color::by_block();
    c.lineweight = Lineweight::by_block();
    c.linetype = "byblock";
    r = br::resolve_common(inner, c, false);
    EXPECT_EQ(r.ink.aci, 1);
    EXPECT_FLOAT_EQ(r.lineweight, 0.5f);
    ASSERT_NE(r.linetype, nullptr);
    // At the top level ByBlock is ACI 7, the contrast colour.
    EXPECT_TRUE(br::resolve_common(top, c, false).ink.contrast);
}

TEST(ResolveCommon, MissingLayerAndVisibility) {
    const brivok_doc::Drawing d = walls_drawing();
    const br::Ctx top = br::top_ctx(d, brivok_geom::Mat3::identity(), 1, {}, {});
    Common c;
    c.layer = "Nowhere";
    br::Resolved r = br::resolve_common(top, c, false);
    EXPECT_TRUE(r.visible);
    EXPECT_TRUE(r.ink.contrast);
    EXPECT_FLOAT_EQ(r.lineweight, 0.25f);
    EXPECT_EQ(r.linetype, nullptr);

    struct Case {
        const char* layer;
        bool plot;
        bool visible;
    } cases[] = {{"Off", false, false}, {"Frozen", false, false}, {"NoPlot", false, true}, {"NoPlot", true, false}, {"walls", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.layer);
        c.layer = k.layer;
        EXPECT_EQ(br::resolve_common(top, c, k.plot).visible, k.visible);
    }
    c.layer = "Walls";
    c.visible = false;
    EXPECT_FALSE(br::resolve_common(top, c, false).visible);
}

TEST(ResolveCommon, ViewportFrozenAndColours) {
    const brivok_doc::Drawing d = walls_drawing();
    const std::vector<std::string> frozen{"WALLS"};
    const brivok_color::LayerColors colors{{"walls", Color::index(3)}};
    Common c;
    c.layer = "Walls";
    const br::Ctx vp_frozen = br::top_ctx(d, brivok_geom::Mat3::identity(), 0, frozen, {});
    EXPECT_FALSE(br::resolve_common(vp_frozen, c, false).visible);
    const br::Ctx vp = br::top_ctx(d, brivok_geom::Mat3::identity(), 0, {}, colors);
    EXPECT_EQ(br::resolve_common(vp, c, false).ink.aci, 3);
}

TEST(ResolveCommon, HeaderVariables) {
    brivok_doc::Drawing d = walls_drawing();
    struct Case {
        brivok_doc::header::HVal value;
        float want;
    } lwdefault[] = {{brivok_doc::header::HVal::integer(212), 0.25f},
                     {brivok_doc::header::HVal::integer(-1), 0.25f},
                     {brivok_doc::header::HVal::integer(0), 0.0f},
                     {brivok_doc::header::HVal::integer(35), 0.35f}};
    for (const Case& k : lwdefault) {
        d.header.set("LWDEFAULT", k.value);
        EXPECT_FLOAT_EQ(br::default_lineweight(d), k.want);
        EXPECT_FLOAT_EQ(br::DrawingVars::read(d.header).lwdefault_mm, k.want);
    }
    const br::Ctx top = br::top_ctx(d, brivok_geom::Mat3::identity(), 1, {}, {});
    Common c;
    c.ltscale = 2;
    d.header.set_str("LTSCALE", " 2.5 ");
    EXPECT_DOUBLE_EQ(br::resolve_common(top, c, false).ltscale, 5.0);
    d.header.set_str("LTSCALE", "abc");
    EXPECT_DOUBLE_EQ(br::resolve_common(top, c, false).ltscale, 2.0);
    // A linetype record without elements draws continuous.
    c.linetype = "EMPTY";
    EXPECT_EQ(br::resolve_common(top, c, false).linetype, nullptr);
}

TEST(SubCtx, ReferenceProperties) {
    const brivok_doc::Drawing d = walls_drawing();
    const br::Ctx top = br::top_ctx(d, brivok_geom::Mat3::identity(), 9, {}, {});
    Entity ref = reference_on("Missing");
    ref.common.linetype = "ByLayer";
    br::Ctx c = br::sub_ctx(top, ref, brivok_geom::Mat3::identity());
    EXPECT_EQ(c.block_layer, "Missing");
    EXPECT_EQ(c.block_color, Color::index(7));
    EXPECT_EQ(c.block_lineweight, Lineweight::default_weight());
    EXPECT_EQ(c.block_linetype, "Continuous");
    EXPECT_EQ(c.tag, 9u);
    ref.common.color = Color::true_color({1, 2, 3});
    ref.common.lineweight = Lineweight::mm100(70);
    ref.common.linetype = "Hidden";
    c = br::sub_ctx(top, ref, brivok_geom::Mat3::identity());
    EXPECT_EQ(c.block_color, Color::true_color({1, 2, 3}));
    EXPECT_EQ(c.block_lineweight, Lineweight::mm100(70));
    EXPECT_EQ(c.block_linetype, "Hidden");
}

TEST(LayerMemo, FindsWhatTheDrawingFinds) {
    // Two drawings with the same layer names, many names sharing the memo's slots, names that
    // differ only in case (the first in table order wins) and a name with no layer.
    brivok_doc::Drawing a = brivok_doc::Drawing::bare();
    brivok_doc::Drawing b = brivok_doc::Drawing::bare();
    const auto numbered = [](int i) { return std::string("L").append(std::to_string(i)); };
    for (int i = 0; i < 200; ++i) {
        a.layers.emplace_back(numbered(i));
        b.layers.emplace_back(numbered(i));
    }
    a.layers.emplace_back("walls");
    a.layers.emplace_back("Walls");
    std::vector<std::string> names{"walls", "WALLS", "Walls", "nothing", ""};
    for (int i = 0; i < 200; ++i) names.push_back(numbered((i * 37) % 200));
    br::LayerMemo memo;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(memo.find(a, name), a.layer(name));
            EXPECT_EQ(memo.find(b, name), b.layer(name));
        }
    }
    EXPECT_EQ(memo.find(a, "WALLS")->name, "walls");
}
