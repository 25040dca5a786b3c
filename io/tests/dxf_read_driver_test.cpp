// The reader's driver: failures, sections, where entities go, handles, header variables.
#include "io/dxf_read/read.hpp"

#include <set>

#include <gtest/gtest.h>

#include "doc/anno_scale.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
using brivok_doc::Handle;
using brivok_doc::header::HVal;
namespace dr = brivok_io::dxf_read;

// An empty handle leaves group 5 out, so the reader has to make one up. The extra groups, such as
// 67 or an owner in 330, go between the handle and the layer. The geometry is the same in each
// record; the tests tell entities apart by layer name.
Groups line_on(std::string handle, std::string layer = "0", Groups extra = {}) {
    Groups g{{0, "LINE"}};
    if (!handle.empty()) g.push_back({5, handle});
    for (auto& e : extra) g.push_back(e);
    g.push_back({8, layer});
    g.push_back({10, "0"});
    g.push_back({20, "0"});
    g.push_back({11, "1"});
    g.push_back({21, "1"});
    return g;
}

Groups block_record(std::string handle, std::string name) {
    return {{0, "BLOCK_RECORD"}, {5, handle}, {100, "AcDbSymbolTableRecord"}, {2, name}};
}

TEST(DxfRead, Failures) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty", "", "not a DXF file"},
        {"no section", text_of({{0, "LINE"}, {8, "0"}, {0, "EOF"}}), "no sections found"},
        {"bad code", "0\nSECTION\n2\nHEADER\nX1\n0\n", "line 5: bad group code `X1`"},
        {"truncated", "0\nSECTION\n2\n", "unexpected end of file"},
        {"release 12", file({section("HEADER", {{9, "$ACADVER"}, {1, "AC1009"}})}),
         "DXF release `AC1009` is not supported: Brivok reads AC1015 (2000) to AC1032 (2018)"},
        {"newer release", file({section("HEADER", {{9, "$ACADVER"}, {1, " ac1033 "}})}),
         "DXF release `ac1033` is not supported: Brivok reads AC1015 (2000) to AC1032 (2018)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = dr::read(c.bytes);
        // The error may be asked for only once the read is known to have failed, so this check
        // ends the test instead of letting it go on.
        ASSERT_FALSE(d);
        EXPECT_EQ(d.error().message(), c.message);
    }
    // Releases in range, and values that are no release code, are read.
    for (const char* v : {"AC1015", "AC1018", "AC1032", "ac1024", "R2000", "AC"}) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(dr::read(file({section("HEADER", {{9, "$ACADVER"}, {1, v}})})));
    }
}

// An empty HEADER section is enough to count as a section, so the read succeeds and the rest comes
// from defaults, with a handle counter that starts at 256 (hex 100).
TEST(DxfRead, MinimalFileHasDefaults) {
    brivok_doc::Drawing d = read_ok(file({section("HEADER", {})}));
    ASSERT_EQ(d.layouts.size(), 1u);
    EXPECT_EQ(d.layouts[0].name, "Layout1");
    EXPECT_EQ(d.layouts[0].tabOrder, 1u);
    ASSERT_FALSE(d.layers.empty());
    EXPECT_EQ(d.layers[0].name, "0");
    EXPECT_EQ(d.header, brivok_doc::Drawing::new_imperial().header);
    EXPECT_EQ(d.anno_scales, brivok_doc::anno::imperial_scales());
    EXPECT_EQ(d.next_handle.next(), 256u);
}

TEST(DxfRead, SectionsAndSpaces) {
    // Lower-case section names are not sections of the reader.
    brivok_doc::Drawing lower = read_ok(file({section("entities", line_on("A0"))}));
    EXPECT_EQ(lower.model.len(), 0u);

    // Two ENTITIES sections: both count, in file order; a handle the first one used gets a
    // fresh one in the second.
    brivok_doc::Drawing two = read_ok(file({section("ENTITIES", concat({line_on("A0"), line_on("A1")})),
                                            section("ENTITIES", line_on("A0", "Second"))}));
    ASSERT_EQ(two.model.len(), 3u);
    auto twos = all(two.model);
    EXPECT_EQ(twos[0]->handle, Handle(0xA0));
    EXPECT_EQ(twos[1]->handle, Handle(0xA1));
    EXPECT_EQ(twos[2]->common.layer, "Second");
    EXPECT_NE(twos[2]->handle, Handle(0xA0));

    // Paper space by flag, by owner, and the layouts that owners name.
    const Groups tables = section("TABLES", concat({{{0, "TABLE"}, {2, "BLOCK_RECORD"}},
                                                    block_record("1F", "*Model_Space"),
                                                    block_record("20", "*Paper_Space"),
                                                    block_record("30", "*Paper_Space0"),
                                                    block_record("40", "Door"),
                                                    {{0, "ENDTAB"}}}));
    // Group 71 puts Sheet before Other, while group 330 ties Sheet to record 30 and Other to
    // record 20. The tie is by handle: pairing layouts with paper space records by their order in
    // the table would swap the two.
    const Groups objects = section("OBJECTS", {{0, "LAYOUT"}, {5, "50"}, {100, "AcDbLayout"}, {1, "Sheet"},
                                              {71, "1"}, {330, "30"}, {0, "LAYOUT"}, {5, "51"}, {100, "AcDbLayout"},
                                              {1, "Other"}, {71, "2"}, {330, "20"}});
    // Flag has group 67 and no owner, so it goes to the first layout, Sheet. Owners 30 and 20 lead
    // to Sheet and Other. Record 40 is an ordinary block and 99 names no record, and both of those
    // lines fall back to model space instead of being dropped.
    const Groups ents = concat({line_on("100", "Flag", {{67, "1"}}), line_on("101", "Ps0", {{330, "30"}}),
                                line_on("102", "Ps", {{330, "20"}}), line_on("103", "Door", {{330, "40"}}),
                                line_on("104", "Unknown", {{330, "99"}})});
    brivok_doc::Drawing d = read_ok(file({tables, section("ENTITIES", ents), objects}));
    ASSERT_EQ(d.layouts.size(), 2u);
    EXPECT_EQ(d.layouts[0].name, "Sheet");
    std::vector<std::string> model, sheet, other;
    for (const auto& e : d.model) model.push_back(e->common.layer);
    for (const auto& e : d.layouts[0].entities) sheet.push_back(e->common.layer);
    for (const auto& e : d.layouts[1].entities) other.push_back(e->common.layer);
    EXPECT_EQ(model, (std::vector<std::string>{"Door", "Unknown"}));
    EXPECT_EQ(sheet, (std::vector<std::string>{"Flag", "Ps0"}));
    EXPECT_EQ(other, (std::vector<std::string>{"Ps"}));
    // Every layer an entity names exists, in order of first use after the defaults.
    for (const char* l : {"Flag", "Ps0", "Ps", "Door", "Unknown"}) EXPECT_NE(d.layer(l), nullptr) << l;
}

// A model space long enough to be looked at in parts side by side: the layers its entities name
// and the table lacks are added in order of first use across the parts, each once.
TEST(DxfRead, LayersOfALongModelSpaceInOrderOfFirstUse) {
    constexpr int kLines = 150'000;
    Groups ents;
    // Without a handle a line takes six groups, so room for seven per line means the list does not
    // have to grow while it is filled.
    ents.reserve(kLines * 7);
    std::vector<std::string> expected;
    std::set<std::string> seen;
    // Traced from the start, i = 0, 1, 2 and 5 give N0, M7, R1 and R9. N rises and M falls as i
    // grows, so M6 first comes at i = 9925 and N1 at i = 9975. The 13 R names are all met within
    // the first 39 lines, so later parts find them again and must not add them twice.
    for (int i = 0; i < kLines; ++i) {
        // New layers come now and then all along the list, of two runs that interleave; between
        // them, layers met all along but first in the first part.
        const std::string layer = i % 3 == 0   ? "N" + std::to_string(i / 9973)
                                  : i % 3 == 1 ? "M" + std::to_string((kLines - i) / 20011)
                                               : "R" + std::to_string(i * 7 % 13);
        if (seen.insert(layer).second) expected.push_back(layer);
        for (auto& g : line_on("", layer)) ents.push_back(std::move(g));
    }
    const brivok_doc::Drawing d = read_ok(file({section("ENTITIES", ents)}));
    ASSERT_EQ(d.model.len(), static_cast<std::uint64_t>(kLines));
    // The generated names start with N, M or R, so leaving out these two cannot hide a layer that
    // an entity brought in.
    std::vector<std::string> added;
    for (const auto& l : d.layers)
        if (l.name != "0" && l.name != "Defpoints") added.push_back(l.name);
    EXPECT_EQ(added, expected);
}

TEST(DxfRead, TablesAfterEntitiesStillDecideTheSpace) {
    // Line A names owner 20 before the table that explains it has come, so its space can be
    // settled only once the tables are known. B has no owner and stays in the model.
    const Groups ents = concat({line_on("100", "A", {{330, "20"}}), line_on("101", "B")});
    const Groups tables = section("TABLES", concat({{{0, "TABLE"}, {2, "BLOCK_RECORD"}},
                                                    block_record("20", "*Paper_Space"), {{0, "ENDTAB"}}}));
    brivok_doc::Drawing d = read_ok(file({section("ENTITIES", ents), tables}));
    ASSERT_EQ(d.model.len(), 1u);
    EXPECT_EQ((*d.model.begin())->common.layer, "B");
    // The file has no LAYOUT object, so the paper space line lands in the layout that the reader
    // makes by default.
    ASSERT_EQ(d.layouts[0].entities.len(), 1u);
    EXPECT_EQ((*d.layouts[0].entities.begin())->common.layer, "A");
}

TEST(DxfRead, HandlesStayDistinctAndAboveTheFile) {
    // The same handle in a block, in model-space block content and twice in ENTITIES: every
    // entity is kept, the first of each keeps its handle, the others get fresh ones.
    const Groups blocks = section("BLOCKS", concat({{{0, "BLOCK"}, {2, "*Model_Space"}}, line_on("2A", "M"),
                                                    {{0, "ENDBLK"}, {0, "BLOCK"}, {2, "Door"}}, line_on("2B", "D"),
                                                    {{0, "ENDBLK"}}}));
    // 2A is already used by M in the model space block and 2B by D in the block Door, so E1, E2
    // and E3 need fresh handles because of a clash, and E4 because it has none.
    const Groups ents = concat({line_on("2A", "E1"), line_on("2B", "E2"), line_on("2B", "E3"), line_on("", "E4")});
    // Hex 5000 is the highest handle of the file and belongs to a layer, so a counter raised by
    // entity handles alone would stay below it.
    const Groups tables = section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {5, "5000"}, {2, "L"}, {0, "ENDTAB"}});
    brivok_doc::Drawing d = read_ok(file({tables, blocks, section("ENTITIES", ents)}));
    std::set<Handle> seen;
    std::vector<std::string> layers;
    for (const auto& e : d.model) {
        EXPECT_TRUE(seen.insert(e->handle).second) << e->handle.hex();
        layers.push_back(e->common.layer);
    }
    // The same set goes on from the model to the block, since handles must differ across the whole
    // drawing and not just within one list.
    for (const auto& e : d.block("Door")->entities) EXPECT_TRUE(seen.insert(e->handle).second);
    EXPECT_EQ(layers, (std::vector<std::string>{"M", "E1", "E2", "E3", "E4"}));
    EXPECT_EQ((*d.model.begin())->handle, Handle(0x2A));
    EXPECT_EQ((*d.block("Door")->entities.begin())->handle, Handle(0x2B));
    // Fresh handles lie above every handle of the file, the table record's included.
    for (const auto& e : d.model)
        if (e->common.layer != "M") {
            EXPECT_GT(e->handle.value(), 0x5000u);
        }
    EXPECT_GT(d.next_handle.next(), 0x5000u);
    for (Handle h : seen) EXPECT_LT(h.value(), d.next_handle.next());
}

TEST(DxfRead, HandlesAboveTheCeilingAreReplaced) {
    // FFFFFFFFFFFFFFFF is the largest 64-bit value, with no handle after it. The last two lines
    // sit one above the ceiling and right at it, which shows the limit to be inclusive. The seed
    // in the header lies above the ceiling too and must not carry the counter along.
    const Groups ents = concat({line_on("FFFFFFFFFFFFFFFF", "Huge"), line_on("", "A"), line_on("", "B"),
                                line_on("1000000000001", "JustAbove"), line_on("1000000000000", "AtCeiling")});
    brivok_doc::Drawing d = read_ok(file({section("HEADER", {{9, "$HANDSEED"}, {5, "FFFFFFFFFFFFFFF0"}}),
                                          section("ENTITIES", ents)}));
    ASSERT_EQ(d.model.len(), 5u);
    std::set<Handle> seen;
    for (const auto& e : d.model) EXPECT_TRUE(seen.insert(e->handle).second);
    // The one handle at the ceiling is kept; the counter ends just above it, far from the end.
    EXPECT_TRUE(seen.contains(Handle(brivok_doc::Handle::kMaxFromFile)));
    // Four lines need fresh handles here, Huge, A, B and JustAbove, so a margin of 16 has room for
    // them.
    EXPECT_LE(d.next_handle.next(), brivok_doc::Handle::kMaxFromFile + 16);
    EXPECT_FALSE(d.next_handle.exhausted());
}

TEST(DxfRead, HandleSeedFromHeader) {
    // The seed is hex, so 2A0 gives 672. It can raise the counter but not lower it: 20, which is
    // 32, leaves the start at 256.
    brivok_doc::Drawing d = read_ok(file({section("HEADER", {{9, "$HANDSEED"}, {5, "2A0"}})}));
    EXPECT_EQ(d.next_handle.next(), 0x2A0u);
    brivok_doc::Drawing low = read_ok(file({section("HEADER", {{9, "$HANDSEED"}, {5, "20"}})}));
    EXPECT_EQ(low.next_handle.next(), 256u);
}

TEST(DxfRead, MetricFilesGetMetricScales) {
    brivok_doc::Drawing d = read_ok(file({section("HEADER", {{9, "$MEASUREMENT"}, {70, "1"}})}));
    EXPECT_EQ(d.anno_scales, brivok_doc::anno::metric_scales());
}

TEST(DxfRead, HeaderVariables) {
    // Names lose their dollar signs and are matched in upper case, so $$insbase is found as
    // INSBASE. A point needs group 10 first and then 20; a missing 30 counts as 0. DIMDSEP holds a
    // character code: 44 is a comma, and the control code 10 is refused. DIMJOGANG turns from
    // radians into degrees, 0.785398163397448 into 45. A zero spacing is refused for SNAPUNIT but
    // kept for GRIDUNIT.
    struct Case {
        const char* name;
        Groups groups;
        const char* var;
        // Empty means that the value in the file is not taken: the variable keeps the default of a
        // new imperial drawing, or is absent if that has none.
        std::optional<HVal> want;
    } cases[] = {
        {"text", {{9, "$ACADVER"}, {1, "AC1032"}}, "ACADVER", HVal::text("AC1032")},
        {"dollars", {{9, "$$insbase"}, {10, "1"}, {20, "2"}, {30, "3"}}, "INSBASE", HVal::point({1, 2, 3})},
        {"2d point", {{9, "$EXTMIN"}, {10, "1"}, {20, "2"}}, "EXTMIN", HVal::point({1, 2, 0})},
        {"not a point", {{9, "$LIMMIN"}, {20, "2"}, {10, "1"}}, "LIMMIN", std::nullopt},
        {"decimal separator", {{9, "$DIMDSEP"}, {70, "44"}}, "DIMDSEP", HVal::text(",")},
        {"control separator", {{9, "$DIMDSEP"}, {70, "10"}}, "DIMDSEP", std::nullopt},
        {"jog angle", {{9, "$DIMJOGANG"}, {40, "0.785398163397448"}}, "DIMJOGANG", HVal::real(45.0)},
        {"snap zero", {{9, "$SNAPUNIT"}, {10, "0"}, {20, "0.5"}}, "SNAPUNIT", std::nullopt},
        {"grid zero", {{9, "$GRIDUNIT"}, {10, "0"}, {20, "0"}}, "GRIDUNIT", HVal::point({0, 0, 0})},
        {"snap half", {{9, "$SNAPUNIT"}, {10, "0.5"}}, "SNAPUNIT", std::nullopt},
        {"four values", {{9, "$PUCSORG"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "4"}}, "PUCSORG", std::nullopt},
        {"last group", {{9, "$ORTHOMODE"}}, "ORTHOMODE", std::nullopt},
        {"boolean", {{9, "$FLAG"}, {290, "1"}}, "FLAG", HVal::integer(1)},
        {"binary", {{9, "$BLOB"}, {310, "0A0B"}}, "BLOB", HVal::text("0A0B")},
        {"later wins", {{9, "$CLAYER"}, {8, "A"}, {9, "$clayer"}, {8, "B"}}, "CLAYER", HVal::text("B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case comes as a second HEADER section after one that sets ORTHOMODE to 7, so the
        // two must add up. In the last group case the section ends right after the name, with no
        // value to store.
        brivok_doc::Drawing d = read_ok(file({section("HEADER", {{9, "$ORTHOMODE"}, {70, "7"}}), section("HEADER", c.groups)}));
        const HVal* v = d.header.get(c.var);
        if (std::string_view(c.var) == "ORTHOMODE") {
            ASSERT_NE(v, nullptr);  // the earlier value stays
            EXPECT_EQ(*v, HVal::integer(7));
            continue;
        }
        const brivok_doc::Drawing fresh = brivok_doc::Drawing::new_imperial();
        const HVal* def = fresh.header.get(c.var);
        if (!c.want) {
            if (def == nullptr) EXPECT_EQ(v, nullptr);
            else EXPECT_EQ(*v, *def);
            continue;
        }
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, *c.want);
    }
}

}  // namespace
