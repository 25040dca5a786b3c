// Layouts with their page setups and saved views, and block definitions with their entities.
#include "io/dxf_read/layouts.hpp"

#include <algorithm>
#include <array>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "io/dxf_read/blocks.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
using brivok_doc::Drawing;
using brivok_doc::tables::PageSetup;

Groups layout(std::string name, std::string tab, Groups plot = {}, Groups tail = {}) {
    Groups g{{0, "LAYOUT"}, {5, "A0"}};
    if (!plot.empty()) {
        g.push_back({100, "AcDbPlotSettings"});
        g.insert(g.end(), plot.begin(), plot.end());
    }
    g.push_back({100, "AcDbLayout"});
    g.push_back({1, std::move(name)});
    g.push_back({71, std::move(tab)});
    g.insert(g.end(), tail.begin(), tail.end());
    return g;
}

std::vector<std::string> names(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& l : d.layouts) out.push_back(l.name);
    return out;
}

TEST(DxfReadLayouts, OrderAndModel) {
    Drawing d = read_ok(file({section("OBJECTS", concat({layout("Model", "0"), layout("Sheet B", "2"),
                                                         layout("Sheet A", "1"), layout("Sheet C", "1")}))}));
    EXPECT_EQ(names(d), (std::vector<std::string>{"Sheet A", "Sheet C", "Sheet B"}));
    EXPECT_EQ(names(read_ok(file({section("OBJECTS", layout("MODEL", "0"))}))), (std::vector<std::string>{"Layout1"}));
    EXPECT_EQ(read_ok(file({section("OBJECTS", layout("Big", "-1"))})).layouts[0].tabOrder, 4294967295u);
}

PageSetup page(Groups plot) {
    Drawing d = read_ok(file({section("OBJECTS", layout("L", "1", std::move(plot)))}));
    return d.layouts.at(0).pageSetup;
}

TEST(DxfReadLayouts, PageSetups) {
    const PageSetup a = page({{44, "279.4"}, {45, "215.9"}, {73, "0"}});
    EXPECT_EQ(a.widthMm, 215.9);
    EXPECT_EQ(a.heightMm, 279.4);
    EXPECT_TRUE(a.landscape);
    EXPECT_FALSE(page({{44, "279.4"}, {45, "215.9"}, {73, "1"}}).landscape);
    EXPECT_TRUE(page({{44, "215.9"}, {45, "279.4"}, {73, "1"}}).landscape);
    EXPECT_EQ(page({{44, "-5"}, {45, "100"}}).widthMm, PageSetup{}.widthMm);
    EXPECT_EQ(page({{44, "200000"}, {45, "100"}}).heightMm, PageSetup{}.heightMm);
    EXPECT_EQ(page({{40, "-1"}}).marginsMm[0], 6.35);
    EXPECT_EQ(page({{40, "abc"}}).marginsMm[0], 0.0);
    EXPECT_EQ(page({{2, "none_Device"}}).device, "None");
    EXPECT_EQ(page({{2, "   "}}).device, "None");
    EXPECT_EQ(page({{2, " Office Plotter.cfg "}}).device, "Office Plotter.cfg");
    EXPECT_EQ(page({{4, "ISO_A4_(210.00_x_297.00_MM)"}}).paper, "ISO A4 (210.00 x 297.00 MM)");
    EXPECT_TRUE(page({{70, "16"}, {75, "0"}}).scaleToFit);
    EXPECT_FALSE(page({{70, "16"}, {75, "16"}}).scaleToFit);
    EXPECT_FALSE(page({{70, "16"}}).scaleToFit);
    const PageSetup flags = page({{70, "134"}});
    EXPECT_TRUE(flags.showPlotStyles && flags.center && flags.lineweights);
    EXPECT_FALSE(page({{70, "0"}}).lineweights);
    EXPECT_EQ(page({{142, "1"}, {143, "50"}}).scale, 0.02);
    EXPECT_EQ(page({{142, "1"}, {143, "0"}, {147, "2.5"}}).scale, 2.5);
    EXPECT_EQ(page({{142, "-1"}, {143, "1"}}).scale, 1.0);
    EXPECT_EQ(page({{74, "5"}}).plotArea, "layout");
    EXPECT_EQ(page({{74, "-1"}}).plotArea, "layout");
    EXPECT_EQ(page({{74, "1"}}).plotArea, "extents");
    EXPECT_EQ(page({{7, "mono.ctb"}}).plotStyleTable, "mono.ctb");
    // Without the layout marker the page setup is the default one.
    Drawing d = read_ok(file({section("OBJECTS", {{0, "LAYOUT"}, {1, "Bare"}, {44, "100"}, {45, "50"}})}));
    EXPECT_EQ(d.layouts.at(0).name, "Bare");
    EXPECT_EQ(d.layouts.at(0).pageSetup, PageSetup{});
}

// A layout's scale is read in the drawing's paper units (millimetres when metric, else inches)
// whatever units the file plots it in: a metric sheet plotted in inches at 1:50 is 0.508 mm per
// unit, which it kept as 0.02, so a save gave 1 mm to 50 units. A layout never set up (no paper
// size, or one out of range, which the page setup refuses too) keeps the default scale as it is.
TEST(DxfReadLayouts, ScaleInTheDrawingsPaperUnits) {
    struct Case {
        const char* measurement;
        const char* units;
        const char* width;
        double scale;
    };
    for (const Case& c : {Case{"1", "0", "215.9", 25.4 / 50.0}, Case{"1", "1", "210", 0.02},
                          Case{"0", "1", "210", 0.02 / 25.4}, Case{"0", "0", "215.9", 0.02},
                          Case{"1", "2", "210", 0.02}, Case{"1", "0", "0", 0.02}, Case{"1", "0", "200000", 0.02}}) {
        SCOPED_TRACE(fmt::format("MEASUREMENT {} units {} width {}", c.measurement, c.units, c.width));
        const Groups header = section("HEADER", {{9, "$MEASUREMENT"}, {70, c.measurement}});
        const Groups plot{{44, c.width}, {45, "297"}, {142, "1"}, {143, "50"}, {72, c.units}};
        Drawing d = read_ok(file({header, section("OBJECTS", layout("L", "1", plot))}));
        EXPECT_NEAR(d.layouts.at(0).pageSetup.scale, c.scale, 1e-15);
    }
}

// The Layout1 made for a file without layouts is on the paper a new drawing of its units starts on.
TEST(DxfReadLayouts, FallbackLayoutPaperFollowsMeasurement) {
    for (const char* measurement : {"1", "0"}) {
        SCOPED_TRACE(measurement);
        const Groups header = section("HEADER", {{9, "$MEASUREMENT"}, {70, measurement}});
        const PageSetup p = read_ok(file({header})).layouts.at(0).pageSetup;
        const bool metric = measurement[0] == '1';
        EXPECT_EQ(p.paper, metric ? "ISO A4 (210.00 x 297.00 MM)" : PageSetup{}.paper);
        EXPECT_EQ(p.widthMm, metric ? 210.0 : PageSetup{}.widthMm);
        EXPECT_EQ(p.heightMm, metric ? 297.0 : PageSetup{}.heightMm);
    }
}

// A sheet's limits come from its LAYOUT object, a coordinate it does not give keeping the default; a
// file without LAYOUT objects gives them in its header alone.
TEST(DxfReadLayouts, SheetLimits) {
    using brivok_doc::tables::SheetLimits;
    Drawing d = read_ok(file({section("OBJECTS", concat({layout("A", "1", {}, {{10, "-20"}, {20, "-7.5"}, {11, "277"}, {21, "202.5"}}),
                                                         layout("B", "2", {}, {{20, "1"}, {21, "5"}}),
                                                         layout("C", "3")}))}));
    ASSERT_EQ(d.layouts.size(), 3u);
    EXPECT_EQ(d.layouts[0].limits, (SheetLimits{-20, -7.5, 277, 202.5}));
    EXPECT_EQ(d.layouts[1].limits, (SheetLimits{0, 1, 12, 5}));
    EXPECT_EQ(d.layouts[2].limits, SheetLimits{});
    const Groups header = section("HEADER", {{9, "$PLIMMIN"}, {10, "1"}, {20, "2"}, {9, "$PLIMMAX"}, {10, "30"}, {20, "40"}});
    EXPECT_EQ(read_ok(file({header})).layouts.at(0).limits, (SheetLimits{1, 2, 30, 40}));
}

TEST(DxfReadLayouts, SavedViewsAndPaperBlocks) {
    const Groups view{{1001, "BRIVOK"}, {1000, "PSVIEW"}, {1002, "{"}, {1010, "1"}, {1020, "2"}, {1040, "3"}, {1002, "}"}};
    const Groups no_height{{1001, "BRIVOK"}, {1000, "PSVIEW"}, {1002, "{"}, {1010, "1"}, {1020, "2"}, {1002, "}"}};
    const Groups records = section("TABLES", {{0, "BLOCK_RECORD"}, {5, "30"}, {2, "*Paper_Space3"}});
    const Groups blocks = section("BLOCKS", {{0, "BLOCK"}, {2, "*Paper_Space3"}, {0, "LINE"}, {8, "P3"}, {0, "ENDBLK"},
                                            {0, "BLOCK"}, {2, "*Paper_Space9"}, {0, "LINE"}, {8, "P9"}, {0, "ENDBLK"}});
    Drawing d = read_ok(file({records, blocks,
                              section("OBJECTS", concat({layout("First", "1", {}, no_height),
                                                         layout("Third", "2", {}, concat({{{330, "1F"}, {330, "30"}}, view}))}))}));
    ASSERT_EQ(names(d), (std::vector<std::string>{"First", "Third"}));
    EXPECT_FALSE(d.layouts[0].paperView);
    ASSERT_TRUE(d.layouts[1].paperView);
    EXPECT_EQ(d.layouts[1].paperView->height, 3.0);
    ASSERT_EQ(d.layouts[1].entities.len(), 1u);
    EXPECT_EQ((*d.layouts[1].entities.begin())->common.layer, "P3");
    ASSERT_EQ(d.layouts[0].entities.len(), 1u);
    EXPECT_EQ((*d.layouts[0].entities.begin())->common.layer, "P9");
    // Paper-space block content does not create layers.
    EXPECT_EQ(d.layer("P9"), nullptr);
}

TEST(DxfReadBlocks, Definitions) {
    const Groups blocks = section(
        "BLOCKS",
        {{0, "BLOCK"}, {2, "*Model_Space"}, {0, "LINE"}, {5, "10"}, {8, "FromBlock"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "Door"}, {70, "4"}, {1, "door.dwg"}, {0, "LINE"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "Over"}, {70, "12"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "Twice"}, {4, "first"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "Twice"}, {4, "second"}, {10, "1"}, {20, "2"}, {0, "CIRCLE"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "TWICE"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "_dot"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "_Open"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "*T7"}, {0, "LINE"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "Outer"}, {0, "BLOCK"}, {2, "Inner"}, {0, "LINE"}, {0, "ENDBLK"}, {0, "LINE"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "Units"}, {0, "ENDBLK"},
         {0, "BLOCK"}, {2, "NoEnd"}, {0, "ARC"}});
    const Groups tables = section("TABLES", {{0, "BLOCK_RECORD"}, {5, "40"}, {2, "Units"}, {70, "4"}, {280, "0"},
                                             {1001, "AcadAnnotative"}, {1000, "AnnotativeData"}, {1002, "{"},
                                             {1070, "1"}, {1070, "1"}, {1002, "}"}});
    const Groups ents = section("ENTITIES", {{0, "LINE"}, {5, "11"}, {8, "FromEntities"}, {0, "INSERT"}, {2, "_OPEN"},
                                             {0, "ACAD_TABLE"}, {2, "*T7"}});
    Drawing d = read_ok(file({tables, blocks, ents}));
    ASSERT_EQ(d.model.len(), 4u);
    EXPECT_EQ((*d.model.begin())->common.layer, "FromBlock");
    EXPECT_NE(d.layer("FromBlock"), nullptr);

    auto door = d.block("Door");
    ASSERT_TRUE(door);
    EXPECT_EQ(door->xrefPath, "door.dwg");
    EXPECT_FALSE(door->overlay);
    EXPECT_EQ(door->entities.len(), 0u);
    auto over = d.block("Over");
    EXPECT_EQ(over->xrefPath, "");
    EXPECT_TRUE(over->overlay);

    EXPECT_EQ(d.blocks.at("Twice")->description, "second");
    EXPECT_EQ(d.blocks.at("Twice")->base, brivok_geom::Vec3(1, 2, 0));
    EXPECT_EQ(d.blocks.at("Twice")->entities.len(), 1u);
    EXPECT_TRUE(d.blocks.contains("TWICE"));

    // Blocks that nothing inserts are kept, arrowhead blocks included.
    EXPECT_TRUE(d.blocks.contains("_dot"));
    EXPECT_TRUE(d.blocks.contains("_Open"));
    // A table's block too: it is written again with the table while no command changes it.
    EXPECT_TRUE(d.blocks.contains("*T7"));
    // A BLOCK inside a span is one of its records.
    EXPECT_EQ(d.blocks.at("Outer")->entities.len(), 2u);
    EXPECT_FALSE(d.blocks.contains("Inner"));
    EXPECT_EQ(d.blocks.at("Units")->units, 4);
    EXPECT_FALSE(d.blocks.at("Units")->explodable);
    EXPECT_TRUE(d.blocks.at("Units")->annotative);
    EXPECT_FALSE(d.blocks.at("Twice")->annotative);
    EXPECT_EQ(d.blocks.at("NoEnd")->entities.len(), 1u);
}

// Enough blocks to be read side by side: each keeps its entities in file order and the handles
// the file gives them where free; the others are numbered on in file order across the blocks.
TEST(DxfReadBlocks, ManyBlocksKeepTheirOrderAndHandles) {
    constexpr int kBlocks = 2 * static_cast<int>(brivok_io::dxf_read::kManyBlocks);
    Groups body;
    auto line = [&](std::string layer, std::string handle) {
        body.push_back({0, "LINE"});
        if (!handle.empty()) body.push_back({5, std::move(handle)});
        body.push_back({8, std::move(layer)});
    };
    for (int k = 0; k < kBlocks; ++k) {
        body.insert(body.end(), {{0, "BLOCK"}, {2, fmt::format("B{}", k)}});
        line("a", fmt::format("{:X}", 0x1000 + 2 * k));
        line("b", "");                                                     // none
        line("c", fmt::format("{:X}", 0x1000 + 2 * std::max(k - 1, 0)));  // one already taken
        line("d", fmt::format("{:X}", 0x1001 + 2 * k));
        body.push_back({0, "ENDBLK"});
    }
    Drawing d = read_ok(file({section("BLOCKS", body)}));
    // Shared handles are made fresh before the read, missing ones during it: each in file order.
    std::array<std::uint64_t, 2> last_fresh{};
    std::set<std::uint64_t> fresh;
    for (int k = 0; k < kBlocks; ++k) {
        auto b = d.block(fmt::format("B{}", k));
        ASSERT_TRUE(b) << k;
        const auto es = all(b->entities);
        ASSERT_EQ(es.size(), 4u) << k;
        std::string layers;
        for (const auto& e : es) layers += e->common.layer;
        EXPECT_EQ(layers, "abcd") << k;
        EXPECT_EQ(es[0]->handle.value(), 0x1000u + 2 * k) << k;
        EXPECT_EQ(es[3]->handle.value(), 0x1001u + 2 * k) << k;
        for (int i : {1, 2}) {
            const std::uint64_t h = es[i]->handle.value();
            EXPECT_GT(h, last_fresh[i - 1]) << k << " " << i;
            EXPECT_GT(h, 0x1001u + 2 * (kBlocks - 1)) << k << " " << i;
            EXPECT_TRUE(fresh.insert(h).second) << k << " " << i;
            last_fresh[i - 1] = h;
        }
    }
}

// A BLOCKS section long enough to be looked through in parts side by side is cut into the spans
// a short one gives: each block keeps its records, BLOCK records inside a span note their paths
// in file order (the later note wins), stray ENDBLKs are passed over, the last block runs to the
// end, and the largest handle of the section, in its last part, still raises the counter.
TEST(DxfReadBlocks, ALongSectionIsCutAsAShortOneIs) {
    auto repeat = [](int k) -> Groups {
        const std::string n = std::to_string(k);
        return {{0, "BLOCK"}, {2, "Door" + n}, {70, "4"}, {1, "door" + n + ".dwg"}, {0, "ENDBLK"},
                {0, "BLOCK"}, {2, "Late" + n}, {70, "4"}, {1, "own" + n}, {0, "ENDBLK"},
                {0, "BLOCK"}, {2, "Outer" + n}, {0, "BLOCK"}, {2, "Late" + n}, {70, "4"}, {1, "inner" + n},
                {0, "LINE"}, {8, "L" + n}, {0, "ENDBLK"}, {0, "ENDBLK"}};
    };
    auto body = [&](int reps) {
        Groups g;
        for (int k = 0; k < reps; ++k) {
            const Groups r = repeat(k);
            g.insert(g.end(), r.begin(), r.end());
        }
        g.insert(g.end(), {{0, "BLOCK"}, {2, "NoEnd"}, {0, "ARC"}, {5, "FFFFF0"}});
        return g;
    };
    const Drawing one = read_ok(file({section("BLOCKS", body(1))}));
    ASSERT_TRUE(one.block("Outer0"));
    const std::uint64_t outer_len = one.block("Outer0")->entities.len();

    constexpr int kReps = 20'000;  // about 400,000 groups
    const Drawing d = read_ok(file({section("BLOCKS", body(kReps))}));
    for (int k = 0; k < kReps; ++k) {
        const std::string n = std::to_string(k);
        auto door = d.block("Door" + n), late = d.block("Late" + n), outer = d.block("Outer" + n);
        ASSERT_TRUE(door && late && outer) << k;
        ASSERT_EQ(door->xrefPath, "door" + n + ".dwg") << k;
        ASSERT_EQ(late->xrefPath, "inner" + n) << k;
        ASSERT_EQ(outer->entities.len(), outer_len) << k;
    }
    auto no_end = d.block("NoEnd");
    ASSERT_TRUE(no_end);
    ASSERT_EQ(no_end->entities.len(), 1u);
    EXPECT_EQ((*no_end->entities.begin())->handle.value(), 0xFFFFF0u);
    // The lines had no handle of their own: each got a fresh one above every handle of the file.
    for (int k : {0, kReps - 1}) {
        for (const auto& e : d.block("Outer" + std::to_string(k))->entities) EXPECT_GT(e->handle.value(), 0xFFFFF0u) << k;
    }
}

}  // namespace
