#include "doc/entity/common.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "doc/entity/attrib_props.hpp"
#include "doc/entity/lineweight_json.hpp"
#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace dj = brivok_doc::json;
using brivok_color::Color;
using brivok_doc::AnnoScale;
using brivok_doc::entity::AttribProps;
using brivok_doc::entity::Common;
using brivok_doc::entity::Lineweight;
using brivok_doc::entity::Transparency;

TEST(Common, DefaultJsonText) {
    EXPECT_EQ(dj::to_text(Common{}),
              R"({"layer":"0","color":{"kind":"byLayer"},"linetype":"ByLayer","lineweight":"byLayer","ltscale":1.0,)"
              R"("transparency":"byLayer","visible":true,"thickness":0.0,"extrusion":{"x":0.0,"y":0.0,"z":1.0},)"
              R"("plotStyle":"ByLayer"})");
}

TEST(Common, BothWritersAgreeAndAnnoScalesAppearWhenSet) {
    Common c;
    c.layer = "Walls";
    c.color = Color::true_color({1, 2, 3});
    c.lineweight = Lineweight::mm100(25);
    c.transparency = Transparency::percent(50);
    c.ltscale = 0.5;
    c.annoScales = {{"1:50", 1.0, 50.0}};
    const std::string text = dj::to_text(c);
    EXPECT_NE(text.find(R"("lineweight":{"mm100":25},"ltscale":0.5,"transparency":{"percent":50})"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("plotStyle":"ByLayer","annoScales":[{"name":"1:50","paperUnits":1.0,"drawingUnits":50.0}]})"),
              std::string::npos)
        << text;
    // The value writer holds the same members, printed in key order.
    auto ordered = dj::parse_ordered(text);
    ASSERT_TRUE(ordered);
    EXPECT_EQ(dj::to_value(c), dj::Value(*ordered));
    EXPECT_EQ(dj::dump(dj::to_value(c)).substr(0, 15), R"({"annoScales":[)");
}

TEST(Common, NonFiniteCheckWalksItsNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(brivok_geom::finite::is_finite(Common{}));
    Common a;
    a.ltscale = nan;
    Common b;
    b.extrusion.z = INFINITY;
    Common c;
    c.annoScales = {{"x", 1.0, nan}};
    for (const Common* bad : {&a, &b, &c}) EXPECT_FALSE(brivok_geom::finite::is_finite(*bad));
    EXPECT_EQ(dj::to_text(a).find(R"("ltscale":null)") != std::string::npos, true);
}

TEST(Common, SupportsScaleAndFactor) {
    Common c;
    EXPECT_FALSE(c.supports_scale(""));
    EXPECT_FALSE(c.supports_factor(1.0));
    c.annoScales = {{"Scale A", 1.0, 50.0}, {"broken", 0.0, 7.0}};
    EXPECT_TRUE(c.supports_scale("SCALE a"));
    EXPECT_FALSE(c.supports_scale("Scale A "));
    EXPECT_FALSE(c.supports_scale("Scale"));
    EXPECT_TRUE(c.supports_factor(50.0));
    EXPECT_TRUE(c.supports_factor(50.00000002));
    EXPECT_FALSE(c.supports_factor(50.001));
    EXPECT_TRUE(c.supports_factor(1.0));  // paper units 0 count as factor 1
    EXPECT_FALSE(c.supports_factor(std::numeric_limits<double>::quiet_NaN()));
    // Non-ASCII bytes compare exactly.
    c.annoScales = {{"\xC3\x84", 1.0, 1.0}};
    EXPECT_FALSE(c.supports_scale("\xC3\xA4"));
}

TEST(AnnoScale, Factor) {
    EXPECT_EQ((AnnoScale{"", 2.0, 100.0}).factor(), 50.0);
    EXPECT_EQ((AnnoScale{"", 0.0, 100.0}).factor(), 1.0);
    EXPECT_EQ((AnnoScale{"", -1.0, 100.0}).factor(), 1.0);
    EXPECT_EQ((AnnoScale{"", 1.0, INFINITY}).factor(), 1.0);
    EXPECT_EQ((AnnoScale{"", 1e-300, 1e300}).factor(), 1.0);  // quotient overflows
}

TEST(Lineweight, NamesAndDxfCodes) {
    EXPECT_EQ(Lineweight::by_layer().name(), "ByLayer");
    EXPECT_EQ(Lineweight::by_block().name(), "ByBlock");
    EXPECT_EQ(Lineweight::default_weight().name(), "Default");
    EXPECT_EQ(Lineweight::mm100(0).name(), "0.00 mm");
    EXPECT_EQ(Lineweight::mm100(9).name(), "0.09 mm");
    EXPECT_EQ(Lineweight::mm100(25).name(), "0.25 mm");
    EXPECT_EQ(Lineweight::mm100(211).name(), "2.11 mm");
    EXPECT_EQ(Lineweight::mm100(65535).name(), "655.35 mm");

    struct Case {
        Lineweight lw;
        int dxf;
    } cases[] = {
        {Lineweight::by_layer(), -1}, {Lineweight::by_block(), -2}, {Lineweight::default_weight(), -3},
        {Lineweight::mm100(0), 0},    {Lineweight::mm100(300), 211}, {Lineweight::mm100(211), 211},
        {Lineweight::mm100(25), 25},  {Lineweight::mm100(26), 25},   {Lineweight::mm100(28), 30},
        {Lineweight::mm100(7), 5},    // a tie goes to the thinner width
        {Lineweight::mm100(205), 200}, {Lineweight::mm100(206), 211},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lw.name());
        EXPECT_EQ(c.lw.to_dxf(), c.dxf);
    }
    EXPECT_EQ(Transparency::by_layer().name(), "ByLayer");
    EXPECT_EQ(Transparency::by_block().name(), "ByBlock");
    EXPECT_EQ(Transparency::percent(0).name(), "0");
    EXPECT_EQ(Transparency::percent(100).name(), "100");
}

TEST(Lineweight, JsonWritersAndReader) {
    const Lineweight all[] = {Lineweight::by_layer(), Lineweight::by_block(), Lineweight::default_weight(),
                              Lineweight::mm100(0), Lineweight::mm100(65535)};
    for (const auto& lw : all) {
        const std::string text = dj::to_text(lw);
        EXPECT_EQ(dj::dump(dj::to_value(lw)), text);
        EXPECT_EQ(dj::read_lineweight_text(text), lw) << text;
    }
    EXPECT_EQ(dj::to_text(Lineweight::mm100(25)), R"({"mm100":25})");
    EXPECT_EQ(dj::read_lineweight_text(R"(  {"default":null})"), Lineweight::default_weight());
    EXPECT_EQ(dj::read_lineweight_text(R"({"byLayer":null})"), Lineweight::by_layer());
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"mm100":70000})", "invalid value: integer `70000`, expected u16 at line 1 column 14"},
        {R"({"mm100":65536})", "invalid value: integer `65536`, expected u16 at line 1 column 14"},
        {R"("mm100")", "invalid type: unit variant, expected newtype variant at line 1 column 7"},
        {R"("ByLayer")",
         "unknown variant `ByLayer`, expected one of `byLayer`, `byBlock`, `default`, `mm100` at line 1 column 9"},
        {R"({"thin":1})", "unknown variant `thin`, expected one of `byLayer`, `byBlock`, `default`, `mm100` at line 1 column 7"},
        {R"({"byLayer":0})", "invalid type: integer `0`, expected unit at line 1 column 12"},
        {R"({"mm100":2.5})", "invalid type: floating point `2.5`, expected u16 at line 1 column 12"},
        {R"({"mm100":25,"default":null})", "invalid length 2, expected map with a single key at line 1 column 27"},
        {R"({})", "invalid length 0, expected map with a single key at line 1 column 2"},
        {"25", "invalid type: integer `25`, expected enum Lineweight at line 1 column 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto lw = dj::read_lineweight_text(c.text);
        ASSERT_FALSE(lw);
        EXPECT_EQ(lw.error(), c.error);
    }
}

TEST(AttribProps, OverAndJson) {
    Common base;
    base.layer = "L";
    base.linetype = "Dashed";
    base.lineweight = Lineweight::mm100(50);
    base.ltscale = 2.0;
    AttribProps p;
    EXPECT_TRUE(p.is_empty());
    EXPECT_EQ(p.over(base), base);
    EXPECT_EQ(dj::to_text(p), "{}");
    p.color = Color::index(1);
    EXPECT_FALSE(p.is_empty());
    Common expect = base;
    expect.color = Color::index(1);
    EXPECT_EQ(p.over(base), expect);
    EXPECT_EQ(dj::to_text(p), R"({"color":{"kind":"index","value":1}})");
    p.layer = "A";
    p.linetype = "Center";
    p.lineweight = Lineweight::by_block();
    EXPECT_EQ(dj::to_text(p), R"({"layer":"A","color":{"kind":"index","value":1},"linetype":"Center","lineweight":"byBlock"})");
    const Common over = p.over(base);
    EXPECT_EQ(over.layer, "A");
    EXPECT_EQ(over.linetype, "Center");
    EXPECT_EQ(over.lineweight, Lineweight::by_block());
    EXPECT_EQ(over.ltscale, 2.0);
    EXPECT_EQ(dj::dump(dj::to_value(p)), R"({"color":{"kind":"index","value":1},"layer":"A","linetype":"Center","lineweight":"byBlock"})");
}
