// Damaged and hostile input: truncated files, flipped bytes, binary garbage and counts beyond
// reason give the reader's message or a drawing, quickly, and never a crash.
#include "io/dxf_read/read.hpp"

#include <random>

#include <gtest/gtest.h>

#include "dxf/tag_writer.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
namespace dr = brivok_io::dxf_read;

// A small drawing that touches every reader: header, tables, blocks, entities of many kinds,
// objects.
std::string sample() {
    // Several groups depend on each other, so edit them together. The hatch spline edge has degree
    // 3 (94) and 4 control points (96), which calls for 4 + 3 + 1 = 8 knots (95), and eight 40
    // groups and four 10/20 pairs follow. The layout's 330 names handle 1F, the block record
    // *Paper_Space.
    return file({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1027"}, {9, "$HANDSEED"}, {5, "400"}, {9, "$INSBASE"}, {10, "1"}, {20, "2"}, {30, "3"}}),
        section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {5, "10"}, {2, "Walls"}, {62, "-3"}, {370, "25"},
                           {0, "ENDTAB"}, {0, "TABLE"}, {2, "LTYPE"}, {0, "LTYPE"}, {5, "11"}, {2, "DASH"}, {49, "1"}, {74, "2"},
                           {9, "T"}, {0, "ENDTAB"}, {0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"},
                           {2, "*Paper_Space"}, {0, "VPORT"}, {2, "*Active"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                           {40, "5"}, {0, "ENDTAB"}}),
        section("BLOCKS", {{0, "BLOCK"}, {2, "B"}, {0, "CIRCLE"}, {40, "2"}, {0, "ENDBLK"}}),
        section("ENTITIES",
                {{0, "LINE"}, {5, "20"}, {8, "Walls"}, {10, "1"}, {11, "2"},
                 {0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "1"}, {20, "0"},
                 {0, "POLYLINE"}, {70, "64"}, {0, "VERTEX"}, {10, "0"}, {70, "192"}, {0, "VERTEX"}, {10, "1"}, {70, "192"},
                 {0, "VERTEX"}, {20, "1"}, {70, "192"}, {0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}, {0, "SEQEND"},
                 {0, "INSERT"}, {2, "B"}, {66, "1"}, {0, "ATTRIB"}, {2, "T"}, {1, "v"}, {0, "SEQEND"},
                 {0, "HATCH"}, {2, "U"}, {91, "1"}, {92, "1"}, {93, "2"}, {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"},
                 {51, "360"}, {73, "1"}, {72, "4"}, {94, "3"}, {95, "8"}, {96, "4"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"},
                 {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "0"},
                 {10, "3"}, {20, "1"}, {97, "0"}, {78, "1"}, {53, "45"}, {43, "0"}, {44, "0"}, {45, "0"}, {46, "1"}, {49, "1"},
                 {0, "SPLINE"}, {71, "3"}, {11, "0"}, {21, "0"}, {11, "1"}, {21, "2"}, {11, "3"}, {21, "1"},
                 {0, "MTEXT"}, {1, "a^Jb"}, {75, "2"}, {50, "3"},
                 {0, "ACAD_TABLE"}, {91, "2"}, {92, "2"}, {171, "1"}, {1, "x"},
                 {0, "DIMENSION"}, {70, "1"}, {52, "20"}, {0, "HELIX"}, {100, "AcDbHelix"}, {41, "3"},
                 {0, "VIEWPORT"}, {5, "30"}, {67, "1"}, {90, "65536"}, {340, "20"}}),
        section("OBJECTS", {{0, "LAYOUT"}, {5, "40"}, {100, "AcDbPlotSettings"}, {44, "210"}, {45, "297"},
                            {100, "AcDbLayout"}, {1, "Sheet"}, {71, "1"}, {330, "1F"}}),
    });
}

// Baseline for the damage test below, which starts from the same text: if the undamaged sample
// were refused, failures there would say nothing about the damage.
TEST(DxfReadDamaged, TheSampleReads) {
    brivok_doc::Drawing d = read_ok(sample());
    // VERTEX, ATTRIB and SEQEND records belong to the POLYLINE or INSERT before them and do not
    // count, which leaves ten entities from LINE to HELIX.
    EXPECT_EQ(d.model.len(), 10u);
    // The VIEWPORT carries 67 = 1, so it lands in the paper layout and not in the model.
    EXPECT_EQ(d.layouts.at(0).entities.len(), 1u);
}

// Seeded damage of the ASCII and binary forms: cut, bytes flipped, lines dropped or repeated.
TEST(DxfReadDamaged, SeededDamageNeverCrashes) {
    const std::string ascii = sample();
    auto tags = brivok_dxf::parse(ascii);
    // Has to be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(tags);
    const std::string binary = brivok_dxf::write_binary(*tags, true);
    // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    // Adding or removing a draw anywhere in the loop changes all the rounds after it.
    std::mt19937_64 rng(20240611);
    int read = 0, failed = 0;
    for (const std::string* base : {&ascii, &binary}) {
        for (int round = 0; round < 1500; ++round) {
            std::string s = *base;
            switch (round % 4) {
            // The new length is between 0 and size - 1, so at least one byte goes and an empty
            // input is possible.
            case 0: s.resize(rng() % s.size()); break;
            case 1:
                for (int k = 0; k < 8; ++k) s[rng() % s.size()] = static_cast<char>(rng());
                break;
            case 2: {
                // The cut takes 0 to 63 bytes. Near the end the min keeps the second substr in
                // range, as a start past the size would throw: with size 100, at = 90 and n = 40
                // it starts at 100 and yields an empty tail.
                const std::size_t at = rng() % s.size(), n = rng() % 64;
                s = s.substr(0, at) + s.substr(std::min(s.size(), at + n));
                break;
            }
            default: {
                // Inserts up to 199 bytes copied from a random place in the undamaged base, so
                // whole groups can appear twice or out of order; substr shortens the piece at the
                // end of the base.
                const std::size_t at = rng() % s.size(), n = rng() % 200;
                s = s.substr(0, at) + base->substr(rng() % base->size(), n) + s.substr(at);
                break;
            }
            }
            // Either outcome is accepted for a single round; a refusal must also carry a message.
            auto d = dr::read(s);
            if (d) ++read;
            else {
                ++failed;
                EXPECT_FALSE(d.error().message().empty());
            }
        }
    }
    // Both outcomes must occur, or the damage was too heavy or too mild to exercise both paths.
    // The counters are shared by the ASCII and binary rounds.
    EXPECT_GT(read, 0);
    EXPECT_GT(failed, 0);
    std::string garbage(4096, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    EXPECT_FALSE(dr::read(garbage));
    // The same noise again, now behind the binary signature, so it is no longer refused merely for
    // lacking one. The result is dropped because only returning matters here.
    garbage.replace(0, brivok_dxf::binary_sentinel.size(),
                    std::string(brivok_dxf::binary_sentinel.begin(), brivok_dxf::binary_sentinel.end()));
    (void)dr::read(garbage);
}

// Counts far beyond the data they stand for are capped or refused before anything is reserved.
TEST(DxfReadDamaged, HugeCountsStayCheap) {
    // Too large for 32 bits but not for 64; the product of two such counts, about 1e24, overflows
    // 64 bits as well.
    const std::string huge = "999999999999";
    for (const Groups& g : std::vector<Groups>{
             {{0, "HATCH"}, {91, huge}, {92, "2"}, {93, huge}, {10, "0"}, {20, "0"}},
             {{0, "HATCH"}, {91, "1"}, {92, "1"}, {93, huge}, {72, "4"}, {94, huge}, {95, huge}, {96, huge}, {97, huge}},
             {{0, "HATCH"}, {91, "1"}, {92, "1"}, {93, "1"}, {72, "4"}, {94, "200000"}, {95, "0"}, {96, "4"},
              {10, "0"}, {20, "0"}, {10, "1e300"}, {20, "1"}, {10, "2"}, {20, "0"}, {10, "3"}, {20, "1"}},
             {{0, "LWPOLYLINE"}, {90, huge}, {10, "0"}, {20, "0"}},
             {{0, "INSERT"}, {70, huge}, {71, huge}, {44, "1"}, {45, "1"}},
             {{0, "ACAD_TABLE"}, {91, huge}, {92, huge}},
             {{0, "ACAD_TABLE"}, {91, "1000"}, {92, "1000"}},
             {{0, "POLYLINE"}, {70, "16"}, {71, huge}, {72, huge}, {0, "VERTEX"}, {0, "SEQEND"}},
             {{0, "SPLINE"}, {71, huge}, {72, huge}, {73, huge}, {74, huge}, {40, "1"}},
             {{0, "HELIX"}, {100, "AcDbHelix"}, {41, "1e308"}, {40, "-1e308"}, {42, "1e308"}},
             {{0, "MTEXT"}, {75, "1"}, {76, huge}, {50, "1"}},
         }) {
        brivok_doc::Drawing d = read_ok(file({section("ENTITIES", g)}));
        // Each case holds one top-level entity, which may be kept or dropped but must not turn
        // into several.
        EXPECT_LE(d.model.len(), 1u);
    }
}

// Many named records, each looked up by name: layers, views, viewport configurations, layouts
// with saved views, and entities on layers of their own (all found by index, not by a scan).
TEST(DxfReadDamaged, ManyNamesReadInLinearTime) {
    // Scanning a list for each new name would take about 60000 * 60000 / 2 = 1.8 billion
    // comparisons per kind of record. No time limit is asserted, so such a regression shows only
    // as a slow run.
    constexpr int n = 60000;
    auto numbered = [](const char* prefix, int i) {
        std::string s(prefix);
        s.append(std::to_string(i));
        return s;
    };
    Groups tables, objects, entities;
    for (int i = 0; i < n; ++i) {
        tables.insert(tables.end(), {{0, "LAYER"}, {2, numbered("L", i)}, {0, "VIEW"}, {2, numbered("V", i)}, {40, "1"}, {41, "1"},
                                     {0, "VPORT"}, {2, numbered("C", i)}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {40, "1"}});
        objects.insert(objects.end(), {{0, "LAYOUT"}, {100, "AcDbLayout"}, {1, numbered("S", i)}, {71, "1"}, {1001, "BRIVOK"},
                                       {1000, "PSVIEW"}, {1002, "{"}, {1010, "1"}, {1020, "2"}, {1040, "3"}, {1002, "}"}});
        // The E layers are in no table and exist only through these lines, while the L layers were
        // declared above. The POINT goes to paper space by 67 = 1.
        entities.insert(entities.end(), {{0, "LINE"}, {8, numbered("E", i)}, {0, "POINT"}, {67, "1"}, {8, numbered("L", i)}});
    }
    brivok_doc::Drawing d = read_ok(file({section("TABLES", tables), section("OBJECTS", objects), section("ENTITIES", entities)}));
    // n declared L layers, n E layers created on first use, and two that this input does not name.
    EXPECT_EQ(d.layers.size(), 2u + 2 * n);
    EXPECT_EQ(d.views.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(d.vport_configs.size(), static_cast<std::size_t>(n));
    // Stops here on a mismatch, because front() and back() below need a non-empty list.
    ASSERT_EQ(d.layouts.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(d.layouts.back().paperView);
    EXPECT_EQ(d.model.len(), static_cast<std::size_t>(n));
    // The points name no layout of their own, so all of them gather in the first one.
    EXPECT_EQ(d.layouts.front().entities.len(), static_cast<std::size_t>(n));
}

// Blocks that contain themselves, directly or through others, and deep nesting are kept as data.
TEST(DxfReadDamaged, SelfReferencingBlocksAreData) {
    auto name = [](int i) {
        std::string s(1, 'B');
        s.append(std::to_string(i));
        return s;
    };
    Groups blocks;
    for (int i = 0; i < 200; ++i) {
        // Each block inserts the next as a 10000 by 10000 array and then itself. Expanding would
        // give 1e8 copies per level and never end. The last block, B199, refers to B200, which is
        // not defined.
        blocks = concat({blocks, {{0, "BLOCK"}, {2, name(i)}, {0, "INSERT"}, {2, name(i + 1)}, {70, "10000"}, {71, "10000"},
                                  {0, "INSERT"}, {2, name(i)}, {0, "ENDBLK"}}});
    }
    brivok_doc::Drawing d = read_ok(file({section("BLOCKS", blocks), section("ENTITIES", {{0, "INSERT"}, {2, "B0"}})}));
    // Exactly the defined blocks: the dangling reference to B200 adds none.
    EXPECT_EQ(d.blocks.size(), 200u);
    // The inserts of B8 and B7 stay two entities, with the array counts not multiplied out.
    EXPECT_EQ(d.blocks.at("B7")->entities.len(), 2u);
}

}  // namespace
