// Damaged file structure: a file that ends early, repeated sections, stray and missing ENDSECs.
// What can be read is read, and every repair is reported as a warning.
#include "io/dxf_read/read.hpp"

#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"
#include "dxf/well_formed.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_read_support.hpp"
#include "io/tests/kit.hpp"

namespace {

using namespace dxf_test;
namespace dr = brivok_io::dxf_read;
using brivok_doc::entity::EntityKind;

Groups line(std::string handle) {
    return {{0, "LINE"}, {5, std::move(handle)}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
}

Groups text(std::string handle) { return {{0, "TEXT"}, {5, std::move(handle)}, {1, "note"}, {40, "1"}}; }

const Groups kHeader = section("HEADER", {{9, "$ACADVER"}, {1, "AC1027"}});
const Groups kTables = section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {5, "10"}, {2, "Walls"},
                                          {70, "0"}, {62, "1"}, {6, "Continuous"}, {0, "ENDTAB"}});

struct ReadOutcome {
    brivok_doc::Drawing drawing = brivok_doc::Drawing::bare();
    std::vector<std::string> warnings;
};

ReadOutcome read_warned(std::string_view bytes) {
    dr::Warnings w;
    auto d = dr::read(bytes, w);
    EXPECT_TRUE(d) << (d ? "" : d.error().message());
    return ReadOutcome{d ? std::move(*d) : brivok_doc::Drawing::bare(), w.take()};
}

std::size_t count_of(const brivok_doc::Drawing& d, EntityKind::Type type) {
    std::size_t n = 0;
    for (const auto& e : d.model) n += e->kind.type() == type ? 1 : 0;
    return n;
}

TEST(DxfReadStructure, WholeFilesGiveNoWarning) {
    auto r = read_warned(file({kHeader, kTables, section("ENTITIES", line("20"))}));
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.drawing.model.len(), 1u);
}

// A file cut short opens with what it holds and says where it ends, in both serialisations.
TEST(DxfReadStructure, FileThatEndsEarlyIsReported) {
    const std::string whole = file({kHeader, kTables, section("ENTITIES", concat({line("20"), line("21")}))});
    struct Case {
        std::string bytes;
        std::string warning;
        std::size_t entities;
    };
    const std::string cut_in_tables = whole.substr(0, whole.find("Walls") + 6);
    const std::string no_eof = whole.substr(0, whole.rfind("0\nEOF"));
    const std::string cut_in_entities = whole.substr(0, whole.rfind("0\nLINE"));
    auto tags = brivok_dxf::parse(cut_in_entities);
    ASSERT_TRUE(tags);
    const std::string binary = brivok_dxf::write_binary(*tags, true);
    const Case cases[] = {
        {cut_in_tables, "the file ends early, inside the TABLES section: only HEADER and part of TABLES could be read", 0},
        {no_eof, "the file ends early, after the ENTITIES section: only HEADER, TABLES and ENTITIES could be read", 2},
        {cut_in_entities,
         "the file ends early, inside the ENTITIES section: only HEADER, TABLES and part of ENTITIES could be read", 1},
        {binary,
         "the file ends early, inside the ENTITIES section: only HEADER, TABLES and part of ENTITIES could be read", 1},
    };
    for (const Case& c : cases) {
        auto r = read_warned(c.bytes);
        EXPECT_EQ(r.warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(r.drawing.model.len(), c.entities) << c.warning;
    }
    EXPECT_NE(read_warned(cut_in_tables).drawing.layer("Walls"), nullptr);

    // A cut between a group code and its value is still no readable file.
    auto broken = dr::read(whole.substr(0, whole.find("Walls") - 1));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message(), "unexpected end of file");
}

// Repeated ENTITIES sections and a stray ENDSEC inside one: every entity of every section is
// read, in file order, and both repairs are reported.
TEST(DxfReadStructure, RepeatedSectionsAndStrayEndsecLoseNothing) {
    const Groups first = section("ENTITIES", concat({line("20"), line("21"), {{0, "ENDSEC"}}, text("22"), line("23")}));
    const Groups second = section("ENTITIES", concat({line("30"), text("31")}));
    const Groups blocks_a = section("BLOCKS", {{0, "BLOCK"}, {2, "A"}, {0, "CIRCLE"}, {40, "1"}, {0, "ENDBLK"}});
    const Groups blocks_b = section("BLOCKS", {{0, "BLOCK"}, {2, "B"}, {0, "CIRCLE"}, {40, "2"}, {0, "ENDBLK"}});
    auto r = read_warned(file({kHeader, blocks_a, first, blocks_b, second}));
    EXPECT_EQ(count_of(r.drawing, EntityKind::Type::Line), 4u);
    EXPECT_EQ(count_of(r.drawing, EntityKind::Type::Text), 2u);
    std::vector<std::string> handles;
    for (const auto& e : r.drawing.model) handles.push_back(e->handle.hex());
    EXPECT_EQ(handles, (std::vector<std::string>{"20", "21", "22", "23", "30", "31"}));
    EXPECT_NE(r.drawing.block("A"), nullptr);
    EXPECT_NE(r.drawing.block("B"), nullptr);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "a stray ENDSEC inside the ENTITIES section was passed over: what follows it was read "
                              "as part of the section",
                              "the file has 2 BLOCKS sections: all of them were read, in order",
                              "the file has 2 ENTITIES sections: all of them were read, in order",
                          }));
}

// A section without its ENDSEC ends where the next section begins, or at the end-of-file marker.
TEST(DxfReadStructure, MissingEndsecEndsAtTheNextSection) {
    Groups tables = kTables;
    tables.pop_back();  // its ENDSEC
    Groups ents = section("ENTITIES", line("20"));
    ents.pop_back();
    auto r = read_warned(text_of(concat({kHeader, tables, ents, {{0, "EOF"}}})));
    EXPECT_NE(r.drawing.layer("Walls"), nullptr);
    EXPECT_EQ(r.drawing.model.len(), 1u);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "the TABLES section has no ENDSEC: it was read up to the next section",
                              "the ENTITIES section has no ENDSEC: it was read up to the end-of-file marker",
                          }));
}

// A record that shares its handle with an earlier one gets a fresh handle, with a warning: here
// another application's XRECORD shares one with the model space's SORTENTSTABLE. The drawing
// then saves, and the XRECORD comes along.
TEST(DxfReadStructure, SharedRecordHandlesAreMadeUniqueAndTheDrawingSaves) {
    const Groups tables = section(
        "TABLES", {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"}, {102, "{ACAD_XDICTIONARY"},
                   {360, "A0"}, {102, "}"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"},
                   {2, "*Model_Space"}, {0, "ENDTAB"}});
    const Groups ents = section("ENTITIES", concat({line("20"), {{330, "1F"}}, line("21"), {{330, "1F"}}}));
    const Groups objects = section(
        "OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
                    {0, "DICTIONARY"}, {5, "A0"}, {330, "1F"}, {100, "AcDbDictionary"}, {3, "ACAD_SORTENTS"},
                    {360, "A1"}, {3, "MYAPP_DATA"}, {360, "A2"},
                    {0, "SORTENTSTABLE"}, {5, "A2"}, {330, "A0"}, {100, "AcDbSortentsTable"}, {330, "1F"},
                    {331, "20"}, {5, "21"}, {331, "21"}, {5, "20"},
                    {0, "XRECORD"}, {5, "A2"}, {330, "A0"}, {100, "AcDbXrecord"}, {1, "kept by another program"}});
    auto r = read_warned(file({kHeader, tables, ents, objects}));
    EXPECT_EQ(r.warnings, std::vector<std::string>{"1 record of the OBJECTS section shared a handle with an earlier "
                                                   "record and was given a new handle"});
    std::vector<std::string> order;
    for (const auto& e : r.drawing.model) order.push_back(e->handle.hex());
    EXPECT_EQ(order, (std::vector<std::string>{"21", "20"}));  // the sort table still applies

    auto saved = brivok_io::write_with(r.drawing, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(saved) << saved.error().display();
    EXPECT_NE(saved->find("kept by another program"), std::string::npos);
    auto again = read_warned(*saved);
    EXPECT_TRUE(again.warnings.empty());
    EXPECT_EQ(again.drawing.model.len(), 2u);
}

// A root dictionary entry under a key where the writers put a dictionary of their own, naming
// another program's record: the record is kept under the first free key, with a warning, and the
// drawing saves as DXF and as DWG of every release with the record in it.
TEST(DxfReadStructure, MisplacedRootEntriesAreKeptUnderAFreeKey) {
    for (const std::string key : {"ACAD_GROUP", "ACAD_MATERIAL", "AcDbVariableDictionary", "acad_layout"}) {
        SCOPED_TRACE(key);
        const Groups objects = section(
            "OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, key}, {350, "40"},
                        {3, key + "-1"}, {350, "41"},
                        {0, "XRECORD"}, {5, "41"}, {330, "C"}, {100, "AcDbXrecord"}, {1, "a neighbour"},
                        {0, "FOOBAR"}, {5, "40"}, {330, "C"}, {100, "AcDbFoo"}, {1, "kept by another program"}});
        auto r = read_warned(file({kHeader, objects}));
        EXPECT_EQ(r.warnings, std::vector<std::string>{"the root dictionary entry `" + key +
                                                       "` named a FOOBAR record, where a dictionary belongs: the "
                                                       "record is kept under `" + key + "-2`"});
        auto dxf = brivok_io::write_with(r.drawing, "x.dxf", brivok_io::WriteOptions{});
        ASSERT_TRUE(dxf) << dxf.error().display();
        EXPECT_NE(dxf->find("\r\n" + key + "-2\r\n"), std::string::npos);
        EXPECT_NE(dxf->find("kept by another program"), std::string::npos);
        EXPECT_TRUE(read_warned(*dxf).warnings.empty());
        for (std::uint8_t v : {0, 2, 5}) {
            SCOPED_TRACE(int(v));
            auto dwg = brivok_io::write_with(r.drawing, "x.dwg", brivok_io::WriteOptions{false, v});
            ASSERT_TRUE(dwg) << dwg.error().display();
            auto back = brivok_io::read(*dwg, "x.dwg");
            ASSERT_TRUE(back) << back.error().display();
            auto again = brivok_io::write_with(*back, "x.dxf", brivok_io::WriteOptions{});
            ASSERT_TRUE(again);
            EXPECT_NE(again->find("kept by another program"), std::string::npos);
        }
    }
}

// A layout without a name of its own is named anew, with a warning; the drawing then saves with
// every layout under a name of its own.
TEST(DxfReadStructure, LayoutsWithoutANameOfTheirOwnAreNamed) {
    const Groups tables = section(
        "TABLES", {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Paper_Space"},
                   {0, "BLOCK_RECORD"}, {5, "1E"}, {2, "*Paper_Space0"}, {0, "ENDTAB"}});
    auto layout = [](std::string handle, std::string block, Groups own) {
        Groups g{{0, "LAYOUT"}, {5, std::move(handle)}, {100, "AcDbPlotSettings"}, {1, ""}};
        g.insert(g.end(), own.begin(), own.end());
        g.push_back({330, std::move(block)});
        return g;
    };
    struct Case {
        const char* name;
        Groups second;
        std::string warning;
    };
    const Case cases[] = {
        {"no layout part", {}, "a layout had no name: it is named `Layout1`"},
        {"an empty name", {{100, "AcDbLayout"}, {1, " "}, {71, "2"}}, "a layout had no name: it is named `Layout1`"},
        {"no name group", {{100, "AcDbLayout"}, {71, "2"}}, "a layout had no name: it is named `Layout1`"},
        {"another layout's name", {{100, "AcDbLayout"}, {1, "SHEET"}, {71, "2"}},
         "a layout had the name of an earlier layout (`SHEET`): it is named `Layout1`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Groups objects = section(
            "OBJECTS", concat({layout("40", "1F", {{100, "AcDbLayout"}, {1, "Sheet"}, {71, "1"}}), layout("41", "1E", c.second)}));
        auto r = read_warned(file({kHeader, tables, objects}));
        EXPECT_EQ(r.warnings, std::vector<std::string>{c.warning});
        std::set<std::string> names;
        for (const auto& l : r.drawing.layouts) names.insert(l.name);
        EXPECT_EQ(names, (std::set<std::string>{"Sheet", "Layout1"}));
        auto saved = brivok_io::write_with(r.drawing, "x.dxf", brivok_io::WriteOptions{});
        ASSERT_TRUE(saved) << saved.error().display();
        EXPECT_TRUE(read_warned(*saved).warnings.empty());
    }
}

// Damage in what the reading keeps as it was (an unknown entity, another program's objects, their
// extended data) is told once, and the file written from the drawing is well formed.
TEST(DxfReadStructure, KeptDamageIsToldAndWrittenMended) {
    const Groups ents = section(
        "ENTITIES", {{0, "FOOENT"}, {5, "30"}, {8, "0"}, {10, "5"}, {11, "3"}, {21, "4"}, {1001, "ACAD"}, {1002, "{"}, {1000, "x"}});
    const Groups objects = section(
        "OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "MINE"}, {350, "40"},
                    {3, "STYLES"}, {350, "41"},
                    {0, "FOOBAR"}, {5, "40"}, {102, "{ACAD_REACTORS"}, {330, "C"}, {102, "}"}, {330, "C"}, {102, "{MORE"},
                    {1, "kept"}, {100, "AcDbFoo"}, {20, "2"}, {102, "DATA"},
                    {0, "DICTIONARY"}, {5, "41"}, {330, "C"}, {100, "AcDbDictionary"}, {3, "Mine"}, {350, "42"},
                    {0, "VISUALSTYLE"}, {5, "42"}, {330, "41"}, {100, "AcDbVisualStyle"}, {2, "Mine"}, {70, "4"},
                    {177, "3"}, {70, "58"}, {90, "0"}, {176, "1"}});
    auto r = read_warned(file({kHeader, ents, objects}));
    EXPECT_EQ(r.warnings, std::vector<std::string>{"3 records kept as they were read hold broken groups (an application "
                                                   "group left open, a point without its Y, unpaired braces, a visual style without its flag): they are "
                                                   "written mended"});
    auto saved = brivok_io::write_with(r.drawing, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(saved) << saved.error().display();
    auto tags = brivok_dxf::parse(*saved);
    ASSERT_TRUE(tags);
    std::size_t mended = 0;
    EXPECT_FALSE(brivok_dxf::well_formed::mend(*tags, mended));
    EXPECT_NE(saved->find("{MORE\r\n  1\r\nkept\r\n102\r\n}\r\n100\r\nAcDbFoo\r\n102\r\nDATA\r\n"), std::string::npos);
    EXPECT_NE(saved->find("177\r\n3\r\n291\r\n0\r\n 70\r\n58\r\n"), std::string::npos);
    const auto again = read_warned(*saved);
    EXPECT_TRUE(again.warnings.empty());
    EXPECT_EQ(again.drawing.model.len(), 1u);
}

// Damaged entities of unknown kinds are counted wherever they lie: in model space, in paper
// space and in a block.
TEST(DxfReadStructure, KeptDamageOfUnknownEntitiesIsCountedInEverySpace) {
    const Groups broken = {{1001, "ACAD"}, {1002, "{"}, {1000, "x"}};
    const Groups blocks = section("BLOCKS", concat({{{0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}},
                                                    {{0, "FOOENT"}, {5, "21"}, {8, "0"}}, broken,
                                                    {{0, "ENDBLK"}, {5, "22"}, {8, "0"}}}));
    const Groups ents = section("ENTITIES", concat({{{0, "FOOENT"}, {5, "30"}, {8, "0"}}, broken,
                                                    {{0, "FOOENT"}, {5, "31"}, {67, "1"}, {8, "0"}}, broken,
                                                    {{0, "FOOENT"}, {5, "32"}, {8, "0"}}}));
    auto r = read_warned(file({kHeader, blocks, ents}));
    EXPECT_EQ(r.warnings, std::vector<std::string>{"3 records kept as they were read hold broken groups (an application "
                                                   "group left open, a point without its Y, unpaired braces, a visual style without its flag): they are "
                                                   "written mended"});
}

// With every entity in model space, its store is built in one piece and the capture is told
// whether the read met an entity of an unknown kind there: a damaged one among plain ones is
// still counted.
TEST(DxfReadStructure, KeptDamageOfAnUnknownEntityInModelSpaceAloneIsCounted) {
    const Groups broken = {{1001, "ACAD"}, {1002, "{"}, {1000, "x"}};
    const Groups ents = section("ENTITIES", concat({{{0, "LINE"}, {5, "30"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
                                                    {{0, "FOOENT"}, {5, "31"}, {8, "0"}}, broken,
                                                    {{0, "POINT"}, {5, "32"}, {8, "0"}, {10, "2"}, {20, "2"}}}));
    auto r = read_warned(file({kHeader, ents}));
    EXPECT_EQ(r.drawing.model.len(), 3u);
    EXPECT_EQ(r.warnings, std::vector<std::string>{"1 record kept as it was read holds broken groups (an application "
                                                   "group left open, a point without its Y, unpaired braces, a visual style without its flag): it is "
                                                   "written mended"});
}

// A record of every kind a real file holds, given the handle of a table record, of an entity and
// of an object in turn: the drawing reads with the repair told, and saves as DXF and as DWG.
TEST(DxfReadStructure, EveryRecordKindSharingAHandleIsRepaired) {
    const auto path = brivok_io::test::real_dir() / "2018" / "Leader.dxf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    auto parsed = brivok_dxf::parse(brivok_io::test::read_file(path));
    ASSERT_TRUE(parsed);
    const brivok_dxf::TagList& tags = *parsed;
    // The handle group of the first record of each kind, and of the three the others take.
    std::map<std::string, std::size_t> first;
    std::size_t table = 0, entity = 0, object = 0;
    std::string section;
    for (std::size_t i = 0; i + 2 < tags.size(); ++i) {
        if (tags[i].code != 0) continue;
        const std::string type(tags[i].value.text());
        if (type == "SECTION") section = tags[i + 1].value.text();
        if (tags[i + 1].code != 5 && tags[i + 1].code != 105) continue;
        first.try_emplace(section + "/" + type, i + 1);
        if (section == "TABLES" && type == "LAYER" && table == 0) table = i + 1;
        if (section == "ENTITIES" && entity == 0) entity = i + 1;
        if (section == "OBJECTS" && type == "XRECORD" && object == 0) object = i + 1;
    }
    ASSERT_TRUE(table && entity && object);
    EXPECT_GT(first.size(), 20u);
    for (const auto& [kind, at] : first) {
        for (std::size_t victim : {table, entity, object}) {
            if (victim == at) continue;
            SCOPED_TRACE(kind + " takes the handle " + std::string(tags[victim].value.text()));
            brivok_dxf::TagList damaged = tags;
            damaged[at] = brivok_dxf::Tag::text(damaged[at].code, tags[victim].value.text());
            dr::Warnings w;
            auto d = dr::read_tags(damaged, w);
            ASSERT_TRUE(d) << d.error().message();
            ASSERT_FALSE(w.texts().empty());
            EXPECT_TRUE(w.texts().front().find("shared a handle with an earlier record") != std::string::npos) << w.texts().front();
            for (std::string_view target : {"x.dxf", "x.dwg"}) {
                auto saved = brivok_io::write_with(*d, target, brivok_io::WriteOptions{});
                EXPECT_TRUE(saved) << target << ": " << saved.error().display();
            }
        }
    }
}

// A record whose handle is 0, the null handle, is kept under a fresh handle, with a warning: an
// entity, and a block's entity alike.
TEST(DxfReadStructure, RecordsWithTheNullHandleAreKeptUnderNewHandles) {
    const Groups blocks = section("BLOCKS", concat({{{0, "BLOCK"}, {5, "30"}, {8, "0"}, {2, "B"}, {70, "0"},
                                                     {10, "0"}, {20, "0"}, {3, "B"}},
                                                    text("0"),
                                                    {{0, "ENDBLK"}, {5, "31"}, {8, "0"}}}));
    auto r = read_warned(file({kHeader, kTables, blocks, section("ENTITIES", concat({line("0"), line("20"), line("0")}))}));
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "1 record of the BLOCKS section had no handle (0) and was given a new handle",
                              "2 records of the ENTITIES section had no handle (0) and were given new handles"}));
    ASSERT_EQ(r.drawing.model.len(), 3u);
    std::set<std::uint64_t> handles;
    for (const auto& e : r.drawing.model) handles.insert(e->handle.value());
    ASSERT_TRUE(r.drawing.blocks.contains("B"));
    for (const auto& e : r.drawing.blocks.at("B")->entities) handles.insert(e->handle.value());
    EXPECT_EQ(handles.size(), 4u);
    EXPECT_FALSE(handles.contains(0));
    EXPECT_TRUE(handles.contains(0x20));
    EXPECT_GT(r.drawing.next_handle.next(), *handles.rbegin());
}

// Header variables outside the values they may hold are read as what the drawing shows for them,
// each with a warning, and the drawing saves with values that read back without one.
TEST(DxfReadStructure, HeaderValuesOutOfRangeAreMendedWithAWarning) {
    const Groups header = section("HEADER", {{9, "$ACADVER"}, {1, "AC1027"}, {9, "$LUPREC"}, {70, "99"},
                                             {9, "$LUNITS"}, {70, "-5"}, {9, "$AUNITS"}, {70, "9"},
                                             {9, "$AUPREC"}, {70, "3"}, {9, "$PDMODE"}, {70, "37"}});
    auto r = read_warned(file({header, kTables}));
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "$AUNITS 9 is out of range (a whole number from 0 to 4): it was read as 0",
                              "$LUNITS -5 is out of range (a whole number from 1 to 5): it was read as 2",
                              "$LUPREC 99 is out of range (a whole number from 0 to 8): it was read as 8",
                              "$PDMODE 37 is out of range (0 to 4, plus 32 and/or 64): it was read as 32"}));
    EXPECT_EQ(r.drawing.header.i64("LUPREC", -1), 8);
    EXPECT_EQ(r.drawing.header.i64("AUPREC", -1), 3);
    auto saved = brivok_io::write_with(r.drawing, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(saved) << saved.error().display();
    auto again = read_warned(*saved);
    EXPECT_TRUE(again.warnings.empty());
    EXPECT_EQ(again.drawing.header.i64("LUNITS", -1), 2);
}

// A binary file keeps a real's bytes, so infinities and NaN reach the header variables: each is
// read as a text file's number would read (0), with a warning, and none reaches the drawing.
TEST(DxfReadStructure, HeaderValuesThatAreNotFiniteAreReadAsZeroWithAWarning) {
    // Marked reals, whose eight bytes are then overwritten (the writer itself never writes such).
    const Groups header = section("HEADER", {{9, "$ACADVER"}, {1, "AC1027"}, {9, "$DIMSCALE"}, {40, "1001.5"},
                                             {9, "$ELEVATION"}, {40, "1002.5"}, {9, "$TEXTSIZE"}, {40, "1003.5"}});
    auto tags = brivok_dxf::parse(file({header, kTables}));
    ASSERT_TRUE(tags);
    std::string binary = brivok_dxf::write_binary(*tags, true);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> marks[] = {{1001.5, inf}, {1002.5, -inf}, {1003.5, nan}};
    for (const auto& [mark, bad] : marks) {
        const std::string was(reinterpret_cast<const char*>(&mark), sizeof mark);
        const auto at = binary.find(was);
        ASSERT_NE(at, std::string::npos) << mark;
        binary.replace(at, sizeof bad, reinterpret_cast<const char*>(&bad), sizeof bad);
    }
    auto r = read_warned(binary);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "$TEXTSIZE nan is out of range (a number above 0): it was read as 1",
                              "$DIMSCALE inf is out of range (a finite number): it was read as 0",
                              "$ELEVATION -inf is out of range (a finite number): it was read as 0"}));
    EXPECT_EQ(r.drawing.header.f64("DIMSCALE", -1), 0.0);
    EXPECT_EQ(r.drawing.header.f64("ELEVATION", -1), 0.0);
    EXPECT_EQ(r.drawing.header.f64("TEXTSIZE", -1), 1.0);
}

// Section names come from the file: the warnings show them quoted safely, whatever they hold.
TEST(DxfReadStructure, WarningsQuoteSectionNamesSafely) {
    const std::string name = "X\x1b[2J" + std::string(80, 'y');
    Groups cut = section(name, line("20"));
    cut.pop_back();  // its ENDSEC, and the file has no EOF
    auto r = read_warned(text_of(concat({kHeader, cut})));
    const std::string shown = "X\\x1B[2J" + std::string(55, 'y') + "\u2026";
    EXPECT_EQ(r.warnings, std::vector<std::string>{"the file ends early, inside the " + shown +
                                                   " section: only HEADER and part of " + shown + " could be read"});
}

TEST(DxfReadStructure, WarningsAreCapped) {
    Groups body;
    for (int i = 0; i < 150; ++i) {
        body.push_back({0, "SECTION"});
        std::string name = std::to_string(i);
        name.insert(0, 1, 'S');
        body.push_back({2, std::move(name)});
    }
    body.push_back({0, "EOF"});
    auto r = read_warned(text_of(body));
    ASSERT_EQ(r.warnings.size(), dr::Warnings::kMax + 1);
    EXPECT_EQ(r.warnings.back(), "more problems not listed");
}

// The frame mode of wipeouts lives in the settings object the root dictionary names: a file
// opens with the mode it holds, and a mode changed since is what the file gets on saving, as
// DXF and as DWG.
TEST(DxfReadStructure, WipeoutFrameModeComesFromTheSettingsObjectAndGoesBack) {
    auto objects = [](std::string mode) {
        return section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
                                   {3, "ACAD_WIPEOUT_VARS"}, {350, "40"},
                                   {0, "WIPEOUTVARIABLES"}, {5, "40"}, {330, "C"},
                                   {100, "AcDbWipeoutVariables"}, {70, std::move(mode)}});
    };
    const struct {
        std::string stored;
        std::int64_t read;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"7", 1}};  // 7 is no mode: the default stays
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto r = read_warned(file({kHeader, objects(c.stored)}));
        EXPECT_EQ(r.drawing.header.i64("WIPEOUTFRAME", 1), c.read);
        if (c.stored == "7") {
            EXPECT_EQ(r.drawing.header.get("WIPEOUTFRAME"), nullptr);
        }
    }
    auto r = read_warned(file({kHeader, objects("0")}));
    r.drawing.header.set_i64("WIPEOUTFRAME", 2);
    auto dxf = brivok_io::write_with(r.drawing, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(dxf) << dxf.error().display();
    EXPECT_EQ(read_warned(*dxf).drawing.header.i64("WIPEOUTFRAME", 1), 2);
    auto dwg = brivok_io::write_with(r.drawing, "x.dwg", brivok_io::WriteOptions{});
    ASSERT_TRUE(dwg) << dwg.error().display();
    auto back = brivok_io::read(*dwg, "x.dwg");
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(back->header.i64("WIPEOUTFRAME", 1), 2);
}

// A drawing that never had the settings object gets one for the mode it holds, so a mode set in
// a new drawing is still there when the file is opened again; a file that had one keeps one.
TEST(DxfReadStructure, WipeoutFrameModeOfANewDrawingIsSaved) {
    for (const std::int64_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        brivok_doc::Drawing d = brivok_doc::Drawing::bare();
        d.header.set_i64("WIPEOUTFRAME", mode);
        auto dxf = brivok_io::write_with(d, "x.dxf", brivok_io::WriteOptions{});
        ASSERT_TRUE(dxf) << dxf.error().display();
        const auto read = read_warned(*dxf);
        ASSERT_NE(read.drawing.header.get("WIPEOUTFRAME"), nullptr);
        EXPECT_EQ(read.drawing.header.i64("WIPEOUTFRAME", 1), mode);
        auto dwg = brivok_io::write_with(d, "x.dwg", brivok_io::WriteOptions{});
        ASSERT_TRUE(dwg) << dwg.error().display();
        auto back = brivok_io::read(*dwg, "x.dwg");
        ASSERT_TRUE(back) << back.error().display();
        EXPECT_EQ(back->header.i64("WIPEOUTFRAME", 1), mode);
    }
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    d.header.set_i64("WIPEOUTFRAME", 0);
    auto first = brivok_io::write_with(d, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(first);
    auto again = read_warned(*first).drawing;
    again.header.set_i64("WIPEOUTFRAME", 2);
    auto second = brivok_io::write_with(again, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(second);
    std::size_t entries = 0;
    for (std::size_t at = second->find("ACAD_WIPEOUT_VARS"); at != std::string::npos;
         at = second->find("ACAD_WIPEOUT_VARS", at + 1))
        ++entries;
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(read_warned(*second).drawing.header.i64("WIPEOUTFRAME", 1), 2);

    // Settings read with a file go back as they were read, the class naming its application too.
    std::string theirs = *first;
    const std::string ours = "AcDbWipeoutVariables\r\n  3\r\nObjectDBX Classes";
    const auto at = theirs.find(ours);
    ASSERT_NE(at, std::string::npos);
    theirs.replace(at, ours.size(), "AcDbWipeoutVariables\r\n  3\r\nWipeout Application");
    auto kept = read_warned(theirs).drawing;
    kept.header.set_i64("WIPEOUTFRAME", 1);
    auto third = brivok_io::write_with(kept, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(third);
    EXPECT_NE(third->find("Wipeout Application"), std::string::npos);
    std::size_t records = 0;  // one class and one object
    for (std::size_t k = third->find("\nWIPEOUTVARIABLES\r"); k != std::string::npos;
         k = third->find("\nWIPEOUTVARIABLES\r", k + 1))
        ++records;
    EXPECT_EQ(records, 2u);
    EXPECT_EQ(read_warned(*third).drawing.header.i64("WIPEOUTFRAME", 0), 1);
}

}  // namespace
