// The TABLES section: layers, linetypes, text styles, block records, views, UCSs and viewport
// configurations.
#include "io/dxf_read/tables.hpp"

#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/dim_style.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
namespace dr = brivok_io::dxf_read;
using brivok_color::Color;
using brivok_doc::Drawing;
using brivok_doc::entity::Lineweight;
using brivok_doc::header::HVal;

struct Tables {
    Drawing d = Drawing::new_imperial();
    dr::Rx rx;
    explicit Tables(const Groups& records) {
        const brivok_dxf::TagList tags = tags_of(records);
        dr::tables(tags, d, rx);
    }
};

Groups layer(std::string name, Groups extra) {
    Groups g{{0, "LAYER"}, {2, std::move(name)}};
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
}

TEST(DxfReadTables, Layers) {
    struct Case {
        const char* name;
        Groups extra;
        bool on;
        Color color;
    } colors[] = {
        {"off", {{62, "-5"}}, false, Color::index(5)},   {"zero", {{62, "0"}}, true, Color::index(1)},
        {"big", {{62, "300"}}, true, Color::index(255)}, {"none", {}, true, Color::index(7)},
        {"true", {{62, "7"}, {420, "16711680"}}, true, Color::true_color({255, 0, 0})},
    };
    for (const Case& c : colors) {
        SCOPED_TRACE(c.name);
        Tables t(layer("L", c.extra));
        EXPECT_EQ(t.d.layer("L")->on, c.on);
        EXPECT_EQ(t.d.layer("L")->color, c.color);
    }
    struct Weight {
        const char* v;
        Lineweight want;
    } weights[] = {{"-1", Lineweight::by_layer()}, {"-2", Lineweight::by_block()}, {"-3", Lineweight::default_weight()},
                   {"25", Lineweight::mm100(25)}, {"300", Lineweight::by_layer()}};
    for (const Weight& w : weights) EXPECT_EQ(Tables(layer("L", {{370, w.v}})).d.layer("L")->lineweight, w.want) << w.v;
    EXPECT_EQ(Tables(layer("L", {})).d.layer("L")->lineweight, Lineweight::default_weight());

    const Tables flags(layer("L", {{70, "5"}}));
    const auto& fl = *flags.d.layer("L");
    EXPECT_TRUE(fl.frozen);
    EXPECT_TRUE(fl.locked);
    EXPECT_TRUE(Tables(layer("L", {{70, "2"}})).d.layer("L")->vpFreezeNew);
    EXPECT_FALSE(Tables(layer("L", {{290, "0"}})).d.layer("L")->plot);

    auto transparency = [](const char* v) {
        return Tables(layer("L", {{1001, "AcCmTransparency"}, {1071, v}})).d.layer("L")->transparency;
    };
    EXPECT_EQ(transparency("33554559"), 50);  // 0x0200007F
    EXPECT_EQ(transparency("33554432"), 90);
    EXPECT_EQ(transparency("16777343"), 0);  // type 1: unchanged
    EXPECT_EQ(Tables(layer("L", {{1001, "AcAecLayerStandard"}, {1000, ""}, {1000, "Walls of rooms"}})).d.layer("L")->description,
              "Walls of rooms");

    // The file's layer 0 replaces the default in place; a later record of a name replaces it.
    Tables r(concat({layer("0", {{62, "3"}}), layer("Walls", {{62, "1"}}), layer("WALLS", {{62, "2"}})}));
    EXPECT_EQ(r.d.layers[0].color, Color::index(3));
    EXPECT_EQ(r.d.layers.size(), 3u);  // 0, Defpoints, WALLS
    EXPECT_EQ(r.d.layers[2].name, "WALLS");
    EXPECT_EQ(r.d.layers[2].color, Color::index(2));

    // Plot style names by handle.
    Drawing d = Drawing::new_imperial();
    dr::Rx rx;
    rx.plot_styles_by_handle["2F"] = "Thin";
    dr::tables(tags_of(layer("L", {{390, "2f"}})), d, rx);
    EXPECT_EQ(d.layer("L")->plotStyle, "Thin");
}

TEST(DxfReadTables, Linetypes) {
    Tables t(concat({{{0, "LTYPE"}, {2, "continuous"}, {49, "1"}},
                     {{0, "LTYPE"}, {2, "DASHED"}, {3, "first"}, {44, "9"}, {49, "0.5"}, {49, "-0.25"}},
                     {{0, "LTYPE"}, {2, "DASHED"}, {3, "second"}},
                     {{0, "STYLE"}, {5, "1A"}, {2, ""}, {3, "romans.shx"}},
                     {{0, "LTYPE"}, {2, "TEXT"}, {49, "0.5"}, {74, "2"}, {9, "ABC"}, {46, "0.1"}, {340, "1a"},
                      {49, "-0.2"}, {9, "no"}, {46, "5"}, {49, "0"}, {74, "4"}, {75, "70000"}, {49, "0"}, {74, "5"},
                      {75, "130"}, {50, "15"}}}));
    EXPECT_EQ(t.d.linetypes.size(), 5u);
    const auto* c = t.d.linetype("Continuous");
    EXPECT_TRUE(c->elements.empty());
    const auto* dashed = t.d.linetype("dashed");
    EXPECT_EQ(dashed->description, "first");
    ASSERT_EQ(dashed->elements.size(), 2u);
    EXPECT_EQ(dashed->elements[0].length, 0.5);
    const auto* text = t.d.linetype("TEXT");
    ASSERT_EQ(text->elements.size(), 4u);
    EXPECT_EQ(text->elements[0].text, "ABC");
    EXPECT_EQ(text->elements[0].scale, 0.1);
    EXPECT_EQ(text->elements[0].style, "romans.shx");
    EXPECT_FALSE(text->elements[1].text);
    EXPECT_EQ(text->elements[1].scale, 1.0);
    EXPECT_EQ(text->elements[2].shape, 0);
    EXPECT_EQ(text->elements[3].shape, 130);
    EXPECT_TRUE(text->elements[3].absolute);
    EXPECT_EQ(text->elements[3].rotation, 15.0);
    EXPECT_EQ(t.rx.text_styles_by_handle.at("1A"), "");  // the handle map keeps the name as written
}

TEST(DxfReadTables, TextStyles) {
    auto style = [](Groups g) {
        g.insert(g.begin(), {{0, "STYLE"}, {2, "S"}});
        return *Tables(g).d.text_style("S");
    };
    const Groups brivok_font{{1001, "BRIVOK"}, {1000, "FONT"}, {1000, "DejaVu Sans"}};
    EXPECT_EQ(style(concat({{{3, "TXT.SHX"}}, brivok_font})).font, "DejaVu Sans");
    EXPECT_EQ(style(concat({{{3, "shapes.shx"}}, brivok_font})).font, "shapes.shx");
    EXPECT_EQ(style({{3, "txt"}, {1001, "BRIVOK"}, {1000, "FONT"}, {1000, "  "}}).font, "txt");
    const auto s = style({{50, "15"}, {71, "6"}, {70, "4"}, {41, "0.8"}});
    EXPECT_NEAR(s.oblique, 15 * brivok_geom::kPi / 180, 1e-15);
    EXPECT_TRUE(s.backwards);
    EXPECT_TRUE(s.upsideDown);
    EXPECT_TRUE(s.vertical);
    EXPECT_EQ(s.widthFactor, 0.8);
    EXPECT_TRUE(style({{1001, "AcadAnnotative"}, {1000, "AnnotativeData"}, {1002, "{"}, {1070, "1"}, {1070, "1"}, {1002, "}"}}).annotative);
    EXPECT_FALSE(style({{1001, "AcadAnnotative"}, {1000, "AnnotativeData"}, {1002, "{"}, {1070, "1"}, {1002, "}"}}).annotative);
    // The file's Standard replaces the default in place.
    Tables t({{0, "STYLE"}, {2, "STANDARD"}, {3, "arial.ttf"}});
    EXPECT_EQ(t.d.text_styles.size(), 1u);
    EXPECT_EQ(t.d.text_styles[0].font, "arial.ttf");
}

TEST(DxfReadTables, DimensionStyles) {
    Tables t({{0, "DIMSTYLE"}, {105, "40"}, {2, "STANDARD"}, {1001, "AcadAnnotative"}, {1000, "AnnotativeData"},
              {1002, "{"}, {1070, "1"}, {1070, "1"}, {1002, "}"},
              {0, "DIMSTYLE"}, {105, "41"}, {2, "Arch"}, {0, "DIMSTYLE"}, {105, "42"}});
    ASSERT_EQ(t.d.dim_styles.size(), 2u);
    EXPECT_EQ(t.d.dim_styles[0].name, "STANDARD");
    EXPECT_TRUE(t.d.dim_styles[0].annotative);
    EXPECT_EQ(t.d.dim_styles[1].name, "Arch");
    EXPECT_FALSE(t.d.dim_styles[1].annotative);
    EXPECT_EQ(t.d.dim_styles[1].arrowSize, brivok_doc::tables::DimStyle{}.arrowSize);
}

TEST(DxfReadTables, BlockRecordsAndHandleMaps) {
    Tables t({{0, "BLOCK_RECORD"}, {5, " 1f "}, {2, "Door"}, {70, "300"}, {280, "0"},
              {0, "BLOCK_RECORD"}, {5, "20"}, {2, "Win"}, {70, "4"}, {1001, "AcadAnnotative"},
              {1000, "AnnotativeData"}, {1002, "{"}, {1070, "1"}, {1070, "1"}, {1002, "}"},
              {0, "BLOCK_RECORD"}, {2, "NoHandle"},
              {0, "STYLE"}, {5, "30"}, {2, "S"}, {0, "LTYPE"}, {5, "31"}, {2, "L"}});
    EXPECT_EQ(t.rx.block_records_by_handle.at("1F"), "Door");
    EXPECT_EQ(t.rx.block_record_props.at("DOOR").units, 0);
    EXPECT_FALSE(t.rx.block_record_props.at("DOOR").explodable);
    EXPECT_EQ(t.rx.block_record_props.at("WIN").units, 4);
    EXPECT_TRUE(t.rx.block_record_props.at("WIN").explodable);
    // References to a block marked annotative on its record are annotative.
    EXPECT_TRUE(t.rx.block_record_props.at("WIN").annotative);
    EXPECT_FALSE(t.rx.block_record_props.at("DOOR").annotative);
    EXPECT_FALSE(t.rx.block_record_props.contains("NOHANDLE"));
    EXPECT_EQ(t.rx.text_styles_by_handle.at("30"), "S");
    EXPECT_EQ(t.rx.linetypes_by_handle.at("31"), "L");
}

// Enough block records to be read side by side: each map keeps what the last record of a key or
// handle gives, as reading them one after another does.
TEST(DxfReadTables, ManyBlockRecordsKeepTheLastOfEachName) {
    Groups g;
    constexpr int kRecords = 5000;
    for (int k = 0; k < kRecords; ++k) {
        const std::string h = fmt::format("{:X}", 0x100 + k), name = fmt::format("{}{}", k % 3 == 0 ? 'B' : 'b', k % 2000);
        g.insert(g.end(), {{0, "BLOCK_RECORD"}, {5, h}, {2, name}, {70, std::to_string(k % 20)}});
        if (k % 7 == 0) g.insert(g.end(), {{0, "STYLE"}, {5, "S" + h}, {2, "St" + std::to_string(k)}});
        if (k % 11 == 0) g.insert(g.end(), {{0, "LTYPE"}, {5, "L" + h}, {2, "Lt" + std::to_string(k)}});
    }
    // A repeated handle: the later record's name.
    g.insert(g.end(), {{0, "BLOCK_RECORD"}, {5, "100"}, {2, "Last"}, {70, "1"}});
    Tables t(g);
    for (int k = 0; k < 2000; ++k) {
        const int last = k + 2000 * ((kRecords - 1 - k) / 2000);  // the last record of name B<k>
        ASSERT_EQ(t.rx.block_record_props.at(fmt::format("B{}", k)).units, last % 20) << k;
    }
    for (int k = 1; k < kRecords; ++k) {
        const std::string name = fmt::format("{}{}", k % 3 == 0 ? 'B' : 'b', k % 2000);
        ASSERT_EQ(t.rx.block_records_by_handle.at(fmt::format("{:X}", 0x100 + k)), name) << k;
        if (k % 7 == 0) {
            ASSERT_EQ(t.rx.text_styles_by_handle.at(fmt::format("S{:X}", 0x100 + k)), "St" + std::to_string(k)) << k;
        }
        if (k % 11 == 0) {
            ASSERT_EQ(t.rx.linetypes_by_handle.at(fmt::format("L{:X}", 0x100 + k)), "Lt" + std::to_string(k)) << k;
        }
    }
    EXPECT_EQ(t.rx.block_records_by_handle.at("100"), "Last");
    EXPECT_EQ(t.rx.block_record_changes, static_cast<std::uint64_t>(kRecords + 1));
}

TEST(DxfReadTables, ViewsAndUcss) {
    Tables t({{0, "VIEW"}, {2, "NoWidth"}, {40, "1"},
              {0, "VIEW"}, {40, "1"}, {41, "1"},
              {0, "VIEW"}, {2, "Paper"}, {40, "2"}, {41, "3"}, {10, "4"}, {20, "5"}, {70, "1"}, {50, "-90"},
              {1001, "BRIVOK"}, {1000, "LAYOUT"}, {1000, "Layout1"}, {1000, "LAYERSTATE"}, {1000, "*VIEW Paper"},
              {0, "VIEW"}, {2, "Model"}, {40, "2"}, {41, "3"}, {70, "0"}, {50, "450"}, {10, "1"}, {20, "-2"},
              {12, "100"}, {22, "200"}, {32, "7"},
              {1001, "BRIVOK"}, {1000, "LAYOUT"}, {1000, "Layout1"},
              {0, "VIEW"}, {2, "Broken"}, {40, "2"}, {41, "3"}, {70, "1"}, {1001, "BRIVOK"}, {1000, "LAYOUT"}, {1040, "1"},
              {0, "UCS"}, {2, "Front"}, {10, "1"}, {0, "UCS"}, {2, "FRONT"}, {10, "2"}, {11, "3"}});
    ASSERT_EQ(t.d.views.size(), 3u);
    const auto& paper = t.d.views[0];
    EXPECT_EQ(paper.layout, "Layout1");
    EXPECT_EQ(paper.layerState, "*VIEW Paper");
    EXPECT_EQ(paper.centerX, 4.0);
    EXPECT_NEAR(paper.twist, 270 * brivok_geom::kPi / 180, 1e-12);
    EXPECT_FALSE(t.d.views[1].layout);
    EXPECT_NEAR(t.d.views[1].twist, brivok_geom::kPi / 2, 1e-12);
    // The centre is kept from the view's target.
    EXPECT_EQ(t.d.views[1].centerX, 101.0);
    EXPECT_EQ(t.d.views[1].centerY, 198.0);
    // A paper-space view naming no layout stays one, of no particular layout.
    EXPECT_EQ(t.d.views[2].layout, "");
    ASSERT_EQ(t.d.ucss.size(), 1u);
    EXPECT_EQ(t.d.ucss[0].name, "FRONT");
    EXPECT_EQ(t.d.ucss[0].origin, brivok_geom::Vec3(2, 0, 0));
    EXPECT_EQ(t.d.ucss[0].xAxis, brivok_geom::Vec3(3, 0, 0));
}

Groups vport(std::string name, double x0, double x1, double h, Groups extra = {}) {
    Groups g{{0, "VPORT"}, {2, std::move(name)}, {10, std::to_string(x0)}, {20, "0"}, {11, std::to_string(x1)},
             {21, "1"}, {40, std::to_string(h)}};
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
}

TEST(DxfReadTables, ViewportConfigurations) {
    EXPECT_TRUE(Tables(vport("*ACTIVE", 0, 1, 10, {{41, "1.5"}})).d.vport_configs.empty());
    Tables two(concat({vport("*ACTIVE", 0, 1, 10), vport("*Active", 0.5, 1, 10)}));
    ASSERT_EQ(two.d.vport_configs.size(), 1u);
    EXPECT_EQ(two.d.vport_configs[0].name, "*Active");
    EXPECT_EQ(two.d.vport_configs[0].tiles.size(), 2u);

    Tables named(concat({{{0, "VPORT"}, {2, "Named"}, {10, "-0.0000000005"}, {20, "0"}, {11, "1"}, {21, "1"}, {40, "1"}},
                         vport("Bad", -0.01, 1, 1), vport("Flat", 0.5, 0.5, 1)}));
    ASSERT_EQ(named.d.vport_configs.size(), 1u);
    EXPECT_EQ(named.d.vport_configs[0].tiles[0].lowerLeft.x, 0.0);
    // A tile's centre is kept from its view's target.
    Tables aimed(vport("Aimed", 0, 0.5, 10, {{12, "-5"}, {22, "3"}, {17, "20"}, {27, "10"}}));
    EXPECT_EQ(aimed.d.vport_configs[0].tiles[0].viewCenter, brivok_geom::Vec2(15, 13));

    Groups many;
    for (int i = 0; i < 65; ++i) many = concat({many, vport("Many", 0, 1, 1)});
    EXPECT_EQ(Tables(many).d.vport_configs[0].tiles.size(), 64u);

    // The first *Active record sets the snap and grid, even when its tile is refused.
    Tables snap(concat({vport("*Active", 0, 1, 0, {{14, "0.5"}, {24, "0.5"}, {15, "0"}, {25, "0"}, {13, "1"}, {23, "2"}, {50, "30"}}),
                        vport("*Active", 0, 1, 1, {{14, "2"}, {24, "2"}})}));
    EXPECT_EQ(*snap.d.header.get("SNAPUNIT"), HVal::point({0.5, 0.5, 0}));
    EXPECT_EQ(*snap.d.header.get("GRIDUNIT"), HVal::point({0, 0, 0}));
    EXPECT_EQ(*snap.d.header.get("SNAPBASE"), HVal::point({1, 2, 0}));
    EXPECT_EQ(*snap.d.header.get("SNAPANG"), HVal::real(30));
    Tables no_snap(vport("*Active", 0, 1, 1, {{14, "0.5"}, {24, "0"}}));
    EXPECT_EQ(*no_snap.d.header.get("SNAPUNIT"), *Drawing::new_imperial().header.get("SNAPUNIT"));
}

}  // namespace
