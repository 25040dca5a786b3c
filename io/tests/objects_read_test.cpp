// The OBJECTS section read into the drawing: dictionary entries naming groups, scales, table and
// multileader styles and payload records; plot style names; draw order; dimension associations.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "doc/anno_scale.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/objects.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::entity::AssocSnap;
using brivok_doc::entity::DimAssoc;
using brivok_doc::entity::EntityKind;
namespace rd = brivok_io::dxf_read;

Groups dictionary(std::string handle, std::initializer_list<std::pair<std::string, std::string>> entries) {
    Groups g{{0, "DICTIONARY"}, {5, std::move(handle)}, {100, "AcDbDictionary"}};
    for (const auto& [name, h] : entries) {
        g.push_back({3, name});
        g.push_back({350, h});
    }
    return g;
}

Groups line_between(std::string handle, double x0, double y0, double x1, double y1) {
    return {{0, "LINE"},           {5, std::move(handle)},   {8, "0"},
            {10, std::to_string(x0)}, {20, std::to_string(y0)}, {11, std::to_string(x1)},
            {21, std::to_string(y1)}};
}

Groups block_records(std::initializer_list<std::pair<std::string, std::string>> records) {
    Groups g{{0, "TABLE"}, {2, "BLOCK_RECORD"}};
    for (const auto& [h, name] : records) {
        g.insert(g.end(), {{0, "BLOCK_RECORD"}, {5, h}, {100, "AcDbSymbolTableRecord"}, {2, name}});
    }
    g.push_back({0, "ENDTAB"});
    return section("TABLES", g);
}

std::vector<std::uint64_t> order(const brivok_doc::store::EntityStore& s) {
    std::vector<std::uint64_t> out;
    for (const auto& e : s) out.push_back(e->handle.value());
    return out;
}

TEST(ObjectsRead, Groups) {
    const Groups ents = concat({line_between("2A", 0, 0, 1, 0), line_between("2B", 0, 0, 2, 0)});
    const Groups blocks = {{0, "BLOCK"}, {2, "B"}, {0, "LINE"}, {5, "3A"}, {0, "ENDBLK"}};
    const Groups objects =
        concat({dictionary("C", {{"ACAD_GROUP", "D"}}), dictionary("D", {{"Walls", "E"}, {"Lost", "F"}, {"Plain", "11"}}),
                {{0, "GROUP"}, {5, "e"}, {300, "outer walls"}, {71, "0"}, {340, "2A"}, {340, "99"}, {340, "3A"}, {340, "zz"}},
                {{0, "GROUP"}, {5, "11"}, {340, "2B"}, {340, "2A"}},
                {{0, "GROUP"}, {5, "12"}, {340, "2B"}}});  // no entry names it
    Drawing d = read_ok(file({section("BLOCKS", blocks), section("ENTITIES", ents), section("OBJECTS", objects)}));
    ASSERT_EQ(d.groups.size(), 2u);
    EXPECT_EQ(d.groups[0].name, "Walls");
    EXPECT_EQ(d.groups[0].description, "outer walls");
    EXPECT_EQ(d.groups[0].members, std::vector<Handle>{Handle(0x2A)});
    EXPECT_FALSE(d.groups[0].selectable);
    EXPECT_EQ(d.groups[1].name, "Plain");
    EXPECT_EQ(d.groups[1].members, (std::vector<Handle>{Handle(0x2B), Handle(0x2A)}));
    EXPECT_TRUE(d.groups[1].selectable);

    // A group of an existing name replaces it in place; with no dictionary at all nothing applies.
    Drawing again = read_ok(file({section("ENTITIES", ents),
                                  section("OBJECTS", concat({dictionary("C", {{"g", "E"}, {"G", "F"}}),
                                                             {{0, "GROUP"}, {5, "E"}, {340, "2A"}},
                                                             {{0, "GROUP"}, {5, "F"}, {340, "2B"}}}))}));
    ASSERT_EQ(again.groups.size(), 1u);
    EXPECT_EQ(again.groups[0].name, "G");
    EXPECT_EQ(again.groups[0].members, std::vector<Handle>{Handle(0x2B)});
    EXPECT_TRUE(read_ok(file({section("ENTITIES", ents), section("OBJECTS", {{0, "GROUP"}, {5, "E"}, {340, "2A"}})}))
                    .groups.empty());
}

TEST(ObjectsRead, Scales) {
    auto scale = [](std::string h, std::string name, std::string paper, std::string drawing) {
        return Groups{{0, "SCALE"}, {5, std::move(h)}, {100, "AcDbScale"}, {70, "0"}, {300, std::move(name)},
                      {140, std::move(paper)}, {141, std::move(drawing)}, {290, "0"}};
    };
    const Groups metric = section("HEADER", {{9, "$MEASUREMENT"}, {70, "1"}});
    Drawing d = read_ok(file({metric, section("OBJECTS", concat({scale("A", "1:2", "1", "2"), scale("B", "1:2", "1", "4"),
                                                                  scale("C", " 1:5 ", " 2.5 ", "12.5"),
                                                                  scale("D", "bad", "1", "0"), scale("E", " ", "1", "1")}))}));
    ASSERT_EQ(d.anno_scales.size(), 2u);
    EXPECT_EQ(d.anno_scales[0].name, "1:2");
    EXPECT_EQ(d.anno_scales[0].drawingUnits, 2.0);
    EXPECT_EQ(d.anno_scales[1].name, "1:5");
    EXPECT_EQ(d.anno_scales[1].paperUnits, 2.5);

    EXPECT_EQ(read_ok(file({metric})).anno_scales.size(), 17u);
    EXPECT_EQ(read_ok(file({metric})).anno_scales, brivok_doc::anno::metric_scales());
    EXPECT_EQ(read_ok(file({section("HEADER", {{9, "$MEASUREMENT"}, {70, "0"}})})).anno_scales,
              Drawing::new_imperial().anno_scales);

    // A SCALE object: every group where it stands, the name trimmed and under 256 bytes.
    const auto s = rd::read_scale(tags_of({{141, "3"}, {300, "x"}, {140, "1"}}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->drawingUnits, 3.0);
    EXPECT_FALSE(rd::read_scale(tags_of({{300, "x"}, {140, "1"}})));
    EXPECT_FALSE(rd::read_scale(tags_of({{300, std::string(256, 'x')}, {140, "1"}, {141, "1"}})));
    EXPECT_TRUE(rd::read_scale(tags_of({{300, std::string(255, 'x')}, {140, "1"}, {141, "1"}})));
    EXPECT_FALSE(rd::read_scale(tags_of({{300, "x"}, {140, "1e308"}, {141, "1e-308"}})));  // ratio 0
}

TEST(ObjectsRead, MultileaderAndTableStyles) {
    const Groups tables = section("TABLES", {{0, "TABLE"}, {2, "STYLE"}, {0, "STYLE"}, {5, "11"}, {2, "Notes"}, {0, "ENDTAB"}});
    auto style = [](std::string h, Groups fields) {
        Groups g{{0, "MLEADERSTYLE"}, {5, std::move(h)}, {100, "AcDbMLeaderStyle"}};
        g.insert(g.end(), fields.begin(), fields.end());
        return g;
    };
    const Groups objects = concat({dictionary("C", {{"ACAD_MLEADERSTYLE", "D"}, {"ACAD_TABLESTYLE", "E"}}),
                                   dictionary("D", {{"standard", "20"}, {"Call", "21"}}),
                                   dictionary("E", {{"Grid", "30"}}),
                                   style("20", {{44, "-1"}, {45, "0"}, {342, "99"}}),
                                   style("21", {{44, "0"}, {42, "0.5"}, {43, "2"}, {45, "0.25"}, {342, " 11 "}, {296, "1"}}),
                                   {{0, "TABLESTYLE"}, {5, "30"}, {100, "AcDbTableStyle"}},
                                   {{0, "TABLESTYLE"}, {5, "31"}, {100, "AcDbTableStyle"}}});
    Drawing d = read_ok(file({tables, section("OBJECTS", objects)}));
    ASSERT_EQ(d.mleader_styles.size(), 2u);
    const auto& standard = d.mleader_styles[0];
    EXPECT_EQ(standard.name, "standard");  // replaces the default in place
    EXPECT_EQ(standard.arrowSize, 0.18);
    EXPECT_EQ(standard.textHeight, 0.18);
    EXPECT_EQ(standard.textStyle, "Standard");
    EXPECT_FALSE(standard.annotative);
    const auto& call = d.mleader_styles[1];
    EXPECT_EQ(call.arrowSize, 0.0);
    EXPECT_EQ(call.landingGap, 0.5);
    EXPECT_EQ(call.dogleg, 2.0);
    EXPECT_EQ(call.textHeight, 0.25);
    EXPECT_EQ(call.textStyle, "Notes");
    EXPECT_TRUE(call.annotative);

    // Table styles by their entry names; one no entry names is left out.
    ASSERT_EQ(d.table_styles.size(), 2u);
    EXPECT_EQ(d.table_styles[1].name, "Grid");
}

TEST(ObjectsRead, TableStyleReferences) {
    const Groups table = {{0, "ACAD_TABLE"}, {5, "40"}, {100, "AcDbBlockReference"}, {100, "AcDbTable"}, {342, "30"},
                          {91, "1"}, {92, "1"}, {141, "1"}, {142, "1"}};
    const Groups objects = concat({dictionary("C", {{"ACAD_TABLESTYLE", "E"}}), dictionary("E", {{"Grid", "30"}})});
    Drawing d = read_ok(file({section("ENTITIES", table), section("OBJECTS", objects)}));
    auto e = d.entity(Handle(0x40));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind.get_if<EntityKind::Type::Table>()->style, "Grid");
}

TEST(ObjectsRead, PlotStyleNames) {
    auto names = [](const Groups& objects) {
        rd::Rx rx;
        const brivok_dxf::TagList t = tags_of(objects);
        rd::ext::plot_style_names(t, rx);
        std::map<std::string, std::string> out(rx.plot_styles_by_handle.begin(), rx.plot_styles_by_handle.end());
        return out;
    };
    const std::string long_name(300, 'n');
    const Groups wdflt = {{0, "ACDBDICTIONARYWDFLT"}, {5, " e "}, {100, "AcDbDictionary"}, {3, "Normal"},  {350, "f"},
                          {3, "  "},                  {350, "10"},  {3, long_name},         {350, "11"}, {350, "12"},
                          {3, "A"},                   {3, "B"},     {360, "13"}};
    EXPECT_EQ(names(concat({dictionary("C", {{"acad_plotstylename", "E"}}), wdflt})),
              (std::map<std::string, std::string>{{"F", "Normal"}, {"11", long_name.substr(0, 255)}, {"13", "B"}}));
    EXPECT_TRUE(names(concat({dictionary("C", {{"OTHER", "E"}}), wdflt})).empty());
    // The plot style dictionary's own entries are no dictionary entries of the objects.
    const brivok_dxf::TagList t = tags_of(wdflt);
    rd::Objects o;
    for (const auto& r : brivok_dxf::records(t)) rd::ext::collect_object(r.type, r.tags, o);
    EXPECT_TRUE(o.dictionary_entries.empty());
    // Dictionary entries: a second name replaces the pending one; a handle without a name is none.
    EXPECT_EQ(rd::dictionary_pairs(tags_of({{3, "A"}, {3, "B"}, {350, "1f"}, {350, "20"}})),
              (std::vector<std::pair<std::string, std::string>>{{"B", "1F"}}));
}

rd::Objects collect(const Groups& objects) {
    static std::vector<brivok_dxf::TagList> keep;  // the objects view into their tags
    keep.push_back(tags_of(objects));
    rd::Objects o;
    for (const auto& r : brivok_dxf::records(keep.back())) rd::ext::collect_object(r.type, r.tags, o);
    return o;
}

Groups xrecord(std::string handle, Groups body) {
    Groups g{{0, "XRECORD"}, {5, std::move(handle)}, {100, "AcDbXrecord"}, {280, "1"}};
    g.insert(g.end(), body.begin(), body.end());
    return g;
}

TEST(ObjectsRead, PayloadTexts) {
    rd::Objects o = collect(concat({dictionary("C", {{"BRIVOK_LAYERSTATES", "20"}, {"brivok_handseed", "21"}, {"BRIVOK_PLOTSTYLES", "C"}}),
                                    xrecord("20", {{3, "ab"}, {1, "cd"}, {70, "9"}, {3, "ef"}}),
                                    xrecord("21", {{1, "2A0"}}),
                                    xrecord("20", {{1, "second"}})}));
    EXPECT_EQ(rd::xrecord_text(o, "BRIVOK_LAYERSTATES"), "second");  // the later record of a handle
    EXPECT_FALSE(rd::xrecord_text(o, "BRIVOK_HANDSEED"));             // names match exactly
    EXPECT_FALSE(rd::xrecord_text(o, "BRIVOK_PLOTSTYLES"));           // the handle is no XRECORD
    EXPECT_FALSE(rd::ext::handle_seed(o));

    o = collect(concat({dictionary("C", {{"ACAD_GROUP", "D"}}), xrecord("20", {{3, "ab"}, {1, "cd"}, {70, "9"}, {3, "ef"}})}));
    EXPECT_FALSE(rd::xrecord_text(o, "BRIVOK_X"));
    o = collect(concat({dictionary("C", {{"BRIVOK_X", "20"}}), xrecord("20", {{3, "ab"}, {1, "cd"}, {70, "9"}, {3, "ef"}})}));
    EXPECT_EQ(rd::xrecord_text(o, "BRIVOK_X"), "abcdef");
    // Only this program's payload names are looked up.
    o = collect(concat({dictionary("C", {{"X", "20"}}), xrecord("20", {{1, "cd"}})}));
    EXPECT_FALSE(rd::xrecord_text(o, "X"));

    // Several entries of a payload name: the root dictionary's wins, else the first in file order.
    o = collect(concat({dictionary("C", {{"ACAD_GROUP", "D"}, {"BRIVOK_HANDSEED", "22"}}),
                        dictionary("D", {{"BRIVOK_HANDSEED", "21"}}), xrecord("21", {{1, "111"}}),
                        xrecord("22", {{1, " 2a0 "}})}));
    EXPECT_EQ(rd::ext::handle_seed(o), 0x2A0u);
    o = collect(concat({dictionary("C", {{"ACAD_GROUP", "D"}}), dictionary("D", {{"BRIVOK_HANDSEED", "21"}}),
                        dictionary("E", {{"BRIVOK_HANDSEED", "22"}}), xrecord("21", {{1, "111"}}), xrecord("22", {{1, "222"}})}));
    EXPECT_EQ(rd::ext::handle_seed(o), 0x111u);
    o = collect(concat({dictionary("C", {{"BRIVOK_HANDSEED", "21"}, {"BRIVOK_HANDSEED", "22"}}),
                        xrecord("21", {{1, "111"}}), xrecord("22", {{1, "222"}})}));
    EXPECT_EQ(rd::ext::handle_seed(o), 0x111u);
}

TEST(ObjectsRead, PayloadJoiningStopsPastTheLimit) {
    const std::string chunk(1 << 20, 'x');
    Groups body;
    for (int i = 0; i < 66; ++i) body.push_back({1, chunk});
    rd::Objects o = collect(concat({dictionary("C", {{"BRIVOK_P", "20"}}), xrecord("20", body)}));
    const auto text = rd::xrecord_text(o, "BRIVOK_P");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 65u * chunk.size());  // the group that crosses the limit is the last
}

TEST(ObjectsRead, HandleSeed) {
    const Groups header = section("HEADER", {{9, "$HANDSEED"}, {5, "100"}});
    const Groups seeded = section("OBJECTS", concat({dictionary("C", {{"BRIVOK_HANDSEED", "20"}}), xrecord("20", {{1, "2A0"}})}));
    EXPECT_EQ(read_ok(file({header, seeded})).next_handle.next(), 0x2A0u);
    EXPECT_EQ(read_ok(file({section("HEADER", {{9, "$HANDSEED"}, {5, "2A0"}})})).next_handle.next(), 0x2A0u);
    // A seed below the counter leaves it.
    const Groups low = section("OBJECTS", concat({dictionary("C", {{"BRIVOK_HANDSEED", "20"}}), xrecord("20", {{1, "10"}})}));
    EXPECT_EQ(read_ok(file({section("ENTITIES", line_between("500", 0, 0, 1, 1)), low})).next_handle.next(), 0x501u);
    // A seed past the file handle ceiling is no seed.
    const Groups huge = section("OBJECTS", concat({dictionary("C", {{"BRIVOK_HANDSEED", "20"}}),
                                                   xrecord("20", {{1, "FFFFFFFFFFFFFFFF"}})}));
    EXPECT_LT(read_ok(file({huge})).next_handle.next(), 0x10000u);
}

TEST(ObjectsRead, SortTables) {
    const Groups tables = block_records({{"1F", "*Model_Space"}, {"40", "Door"}, {"50", "*Paper_Space"}});
    const Groups ents = concat({line_between("30", 0, 0, 1, 1), line_between("2A", 0, 0, 1, 1), line_between("10", 0, 0, 1, 1), line_between("20", 0, 0, 1, 1)});
    const Groups blocks = concat({{{0, "BLOCK"}, {2, "Door"}, {330, "40"}},
                                  line_between("60", 0, 0, 1, 1), line_between("61", 0, 0, 1, 1), {{0, "ENDBLK"}}});
    auto sortents = [](std::string owner, Groups pairs, bool marker = true) {
        Groups g{{0, "SORTENTSTABLE"}, {5, "90"}};
        if (marker) g.push_back({100, "AcDbSortentsTable"});
        g.push_back({330, std::move(owner)});
        g.insert(g.end(), pairs.begin(), pairs.end());
        return g;
    };
    Drawing d = read_ok(file({tables, section("BLOCKS", blocks), section("ENTITIES", ents),
                              section("OBJECTS", concat({sortents("1f", {{331, "2A"}, {5, "1"}}),
                                                         sortents("40", {{331, "60"}, {331, "61"}, {5, "5"}, {5, "70"}})}))}));
    EXPECT_EQ(order(d.model), (std::vector<std::uint64_t>{0x2A, 0x10, 0x20, 0x30}));
    EXPECT_EQ(order(d.blocks.at("Door")->entities), (std::vector<std::uint64_t>{0x61, 0x60}));

    // No marker, or an owner that is no block record: nothing moves.
    for (const Groups& objs : {sortents("1F", {{331, "2A"}, {5, "1"}}, false), sortents("77", {{331, "2A"}, {5, "1"}})}) {
        Drawing same = read_ok(file({tables, section("ENTITIES", ents), section("OBJECTS", objs)}));
        EXPECT_EQ(order(same.model), (std::vector<std::uint64_t>{0x30, 0x2A, 0x10, 0x20}));
    }
    // A 5 without a pending entity maps nothing; the paper-space table orders its layout.
    const Groups paper = concat({line_between("31", 0, 0, 1, 1), {{67, "1"}}, line_between("32", 0, 0, 1, 1), {{67, "1"}}});
    Drawing p = read_ok(file({tables, section("ENTITIES", paper),
                              section("OBJECTS", sortents("50", {{5, "1"}, {331, "32"}, {5, "2"}}))}));
    EXPECT_EQ(order(p.layouts[0].entities), (std::vector<std::uint64_t>{0x32, 0x31}));
}

// The draw order survives a DWG save. A sort table the drawing keeps with its space's own
// dictionary is written as read, so its sort handles, keys that most often name no record, must
// stay as they are.
TEST(ObjectsRead, SortTablesSurviveADwgSave) {
    const Groups tables = section("TABLES", {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"},
                                             {102, "{ACAD_XDICTIONARY"}, {360, "22"}, {102, "}"},
                                             {100, "AcDbSymbolTableRecord"}, {2, "*Model_Space"}, {0, "ENDTAB"}});
    const Groups ents = concat({line_between("30", 0, 0, 1, 1), line_between("2A", 0, 0, 1, 1), line_between("10", 0, 0, 1, 1)});
    const Groups objs = concat({dictionary("22", {{"ACAD_SORTENTS", "90"}}),
                                {{0, "SORTENTSTABLE"}, {5, "90"}, {330, "22"}, {100, "AcDbSortentsTable"}, {330, "1F"},
                                 {331, "30"}, {5, "B0"}, {331, "2A"}, {5, "B1"}}});
    const Drawing d = read_ok(file({tables, section("ENTITIES", ents), section("OBJECTS", objs)}));
    ASSERT_EQ(order(d.model), (std::vector<std::uint64_t>{0x10, 0x30, 0x2A}));
    auto dwg = brivok_io::write(d, "a.dwg");
    ASSERT_TRUE(dwg) << dwg.error().text();
    auto back = brivok_io::read(*dwg, "a.dwg");
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(order(back->model), order(d.model));
}

Groups dimension(std::string handle, std::string type, Groups extra = {}) {
    Groups g{{0, "DIMENSION"}, {5, std::move(handle)}, {100, "AcDbDimension"}, {70, std::move(type)}};
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
}

Groups dimassoc(std::string dim, std::string flag, std::initializer_list<Groups> refs) {
    Groups g{{0, "DIMASSOC"}, {5, "F0"}, {330, "F1"}, {100, "AcDbDimAssoc"}, {330, std::move(dim)}, {90, std::move(flag)}};
    for (const Groups& r : refs) {
        g.push_back({1, "AcDbOsnapPointRef"});
        g.insert(g.end(), r.begin(), r.end());
    }
    return g;
}

std::vector<DimAssoc> assoc_of(const Drawing& d, std::uint64_t h) {
    auto e = d.entity(Handle(h));
    return e ? e->kind.get_if<EntityKind::Type::Dimension>()->assoc : std::vector<DimAssoc>{};
}

// Which end, vertex or angle a reference means is read from where the dimension's own point lies;
// the reference's last point is left at the origin here, as other programs often leave it.
TEST(ObjectsRead, DimensionAssociations) {
    auto at = [](std::string handle, std::string type, double x13, double y13, double x14 = 0, double y14 = 0) {
        return dimension(std::move(handle), std::move(type),
                         {{13, std::to_string(x13)}, {23, std::to_string(y13)}, {14, std::to_string(x14)}, {24, std::to_string(y14)}});
    };
    const Groups ents = concat({line_between("20", 0, 0, 10, 0),
                                {{0, "CIRCLE"}, {5, "21"}, {10, "5"}, {20, "5"}, {40, "2"}},
                                {{0, "ARC"}, {5, "22"}, {10, "0"}, {20, "0"}, {40, "-1"}, {50, "0"}, {51, "450"}},
                                {{0, "LWPOLYLINE"}, {5, "23"}, {90, "3"}, {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "4"}, {20, "4"}},
                                {{0, "POINT"}, {5, "24"}, {10, "1"}, {20, "1"}},
                                at("30", "32", 0, 0, 9, 0), at("31", "33", 9, 0), dimension("32", "34"), at("33", "38", 5, 8),
                                dimension("34", "32"), dimension("35", "32"), at("36", "32", 0, 1, 3.9, 3), dimension("37", "32"),
                                dimension("38", "32"), at("39", "32", 1, 0), at("3A", "32", 10, 0, 0, 0)});
    auto ref = [](std::string type, std::string obj, Groups more = {}) {
        Groups g{{72, std::move(type)}, {331, std::move(obj)}, {10, "0"}, {20, "0"}, {30, "1e50"}};
        g.insert(g.end(), more.begin(), more.end());
        return g;
    };
    const Groups objects = concat({
        dimassoc("30", "2", {ref("1", "20")}),                             // p14 only, end of the line
        dimassoc("31", "3", {ref("13", "20")}),                            // one reference: p13 only, start
        dimassoc("32", "1", {ref("2", "20")}),                             // angular: none
        dimassoc("33", "3", {ref("10", "21"), ref("10", "21")}),           // ordinate: p13 only, on the circle
        dimassoc("34", "3", {ref("10", "20"), ref("6", "20", {{332, "99"}})}),  // line nearest, missing other: none
        dimassoc("35", "3", {ref("3", "20"), ref("6", "20", {{332, "21"}})}),
        dimassoc("36", "3", {ref("1", "22"), ref("1", "23")}),             // arc end at 90 degrees; nearest vertex
        dimassoc("37", "3", {ref("4", "24"), ref("1", "24")}),
        dimassoc("38", "1", {{{72, "1"}, {331, "zz"}}}),                   // unparsable object
        dimassoc("39", "1", {ref("1", "20")}),
        dimassoc("39", "1", {ref("2", "20")}),                             // the dimension has one already
        dimassoc("3A", "3", {ref("1", "20", {{40, "1.0"}}), ref("13", "20")}),  // the end, then the start
    });
    Drawing d = read_ok(file({section("ENTITIES", ents), section("OBJECTS", objects)}));
    using S = AssocSnap::Tag;
    EXPECT_EQ(assoc_of(d, 0x30), (std::vector<DimAssoc>{{"p14", Handle(0x20), AssocSnap::of(S::End)}}));
    EXPECT_EQ(assoc_of(d, 0x31), (std::vector<DimAssoc>{{"p13", Handle(0x20), AssocSnap::of(S::Start)}}));
    EXPECT_TRUE(assoc_of(d, 0x32).empty());
    const auto ord = assoc_of(d, 0x33);
    ASSERT_EQ(ord.size(), 1u);
    EXPECT_EQ(ord[0].snap.tag, S::OnCircle);
    EXPECT_NEAR(ord[0].snap.angle, std::numbers::pi / 2, 1e-12);
    EXPECT_TRUE(assoc_of(d, 0x34).empty());
    EXPECT_EQ(assoc_of(d, 0x35), (std::vector<DimAssoc>{{"p13", Handle(0x20), AssocSnap::of(S::Center)},
                                                        {"p14", Handle(0x20), AssocSnap::intersection(Handle(0x21))}}));
    EXPECT_EQ(assoc_of(d, 0x36), (std::vector<DimAssoc>{{"p13", Handle(0x22), AssocSnap::of(S::End)},
                                                        {"p14", Handle(0x23), AssocSnap::vertex(2)}}));
    EXPECT_EQ(assoc_of(d, 0x37), (std::vector<DimAssoc>{{"p13", Handle(0x24), AssocSnap::of(S::Center)},
                                                        {"p14", Handle(0x24), AssocSnap::of(S::Start)}}));
    EXPECT_TRUE(assoc_of(d, 0x38).empty());
    EXPECT_EQ(assoc_of(d, 0x39), (std::vector<DimAssoc>{{"p13", Handle(0x20), AssocSnap::of(S::Start)}}));
    EXPECT_EQ(assoc_of(d, 0x3A), (std::vector<DimAssoc>{{"p13", Handle(0x20), AssocSnap::of(S::End)},
                                                        {"p14", Handle(0x20), AssocSnap::of(S::Start)}}));
}

}  // namespace

namespace {

Groups dictionary_var(std::string handle, std::string value) {
    return {{0, "DICTIONARYVAR"}, {5, std::move(handle)}, {100, "DictionaryVariables"}, {280, "0"}, {1, std::move(value)}};
}

}  // namespace

// Files of the releases whose header has no room for them keep the later dimension variables
// among the drawing's variables; a header value of the same name wins.
TEST(ObjectsRead, DimensionVariablesOfTheVariableDictionary) {
    const Groups vars = section(
        "OBJECTS", concat({dictionary("C", {{"AcDbVariableDictionary", "D"}}),
                           dictionary("D", {{"DIMASSOC", "20"}, {"DIMFXL", "21"}, {"DIMLTEX1", "22"}, {"HIDETEXT", "23"},
                                            {"DIMARCSYM", "24"}}),
                           dictionary_var("20", "1"), dictionary_var("21", "2.5"), dictionary_var("22", "DASHED"),
                           dictionary_var("23", "0"), dictionary_var("24", "x")}));
    const Drawing d = read_ok(file({vars}));
    EXPECT_EQ(d.header.i64("DIMASSOC", -1), 1);
    EXPECT_EQ(d.header.f64("DIMFXL", -1), 2.5);
    EXPECT_EQ(d.header.str("DIMLTEX1", "?"), "DASHED");
    EXPECT_EQ(d.header.get("HIDETEXT"), nullptr);   // not a dimension variable
    EXPECT_EQ(d.header.get("DIMARCSYM"), nullptr);  // not a number
    const Drawing held = read_ok(file({section("HEADER", {{9, "$DIMASSOC"}, {280, "2"}}), vars}));
    EXPECT_EQ(held.header.i64("DIMASSOC", -1), 2);
}
