// Records kept as read go back into a written file while what they belong to is unchanged, and
// give way to what the model holds once a command changed it: a dimension's association object,
// an entity's annotation scale data, a draw-order table, a table's block; and the records the
// model has no form of (text styles of shape files, the active layout).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doc/foreign.hpp"
#include "dxf/version.hpp"
#include "io/dxf_raw/merge.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace dxf_raw_as_read_test {
namespace {

using namespace dxf_test;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_dxf::TagList;
using Type = EntityKind::Type;
using Strings = std::vector<std::string>;
namespace raw = brivok_io::dxf_raw;

TagList written(const Drawing& d) {
    auto t = brivok_io::dxf_write::tags(d, brivok_dxf::Version::AC1015);
    EXPECT_TRUE(t) << (t ? "" : t.error().display());
    return t ? std::move(*t) : TagList{};
}

std::vector<raw::Rec> of_type(const TagList& t, std::string_view type) {
    std::vector<raw::Rec> out;
    for (const raw::Rec& r : raw::written_records(t))
        if (r.type == type) out.push_back(r);
    return out;
}

std::string handle_of(const TagList& t, const raw::Rec& r) { return raw::head_handle(raw::body_of(t, r)).value_or(""); }

std::optional<raw::Rec> by_handle(const TagList& t, std::string_view h) {
    for (const raw::Rec& r : raw::written_records(t))
        if (handle_of(t, r) == h) return r;
    return std::nullopt;
}

Strings all_of(const TagList& t, const raw::Rec& r, std::int32_t code) {
    Strings out;
    for (const auto& g : raw::body_of(t, r))
        if (g.code == code) out.push_back(raw::text_of(g));
    return out;
}

Groups dictionary(std::string h, std::string owner, std::vector<std::pair<std::string, std::string>> entries) {
    Groups g{{0, "DICTIONARY"}, {5, std::move(h)}, {330, std::move(owner)}, {100, "AcDbDictionary"}, {281, "1"}};
    for (auto& [name, target] : entries) {
        g.push_back({3, std::move(name)});
        g.push_back({350, std::move(target)});
    }
    return g;
}

// ---- A dimension and its association object ----

// A line from (0, 0) to (10, 0), a linear dimension of it with its block *D1 and its text where
// the file put it, and the dimension's association with the line's two ends.
std::string associated_dimension() {
    const Groups blocks = concat({{{0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "*D1"}, {70, "1"}, {10, "0"}, {20, "0"}, {30, "0"}},
                                  {{0, "LINE"}, {5, "21"}, {8, "0"}, {10, "0"}, {20, "3"}, {11, "10"}, {21, "3"}},
                                  {{0, "POINT"}, {5, "22"}, {8, "Defpoints"}, {10, "0"}, {20, "0"}},
                                  {{0, "ENDBLK"}, {5, "23"}, {8, "0"}}});
    const Groups entities = concat(
        {{{0, "LINE"}, {5, "40"}, {102, "{ACAD_REACTORS"}, {330, "50"}, {102, "}"}, {100, "AcDbEntity"}, {8, "0"},
          {100, "AcDbLine"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "10"}, {21, "0"}, {31, "0"}},
         {{0, "DIMENSION"}, {5, "41"}, {102, "{ACAD_XDICTIONARY"}, {360, "45"}, {102, "}"}, {102, "{ACAD_REACTORS"},
          {330, "50"}, {102, "}"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbDimension"}, {2, "*D1"}, {10, "10"},
          {20, "3"}, {30, "0"}, {11, "4"}, {21, "7"}, {31, "0"}, {70, "32"}, {42, "10"}, {3, "Standard"},
          {100, "AcDbAlignedDimension"}, {13, "0"}, {23, "0"}, {33, "0"}, {14, "10"}, {24, "0"}, {34, "0"}, {50, "0"},
          {100, "AcDbRotatedDimension"}}});
    const Groups objects = concat(
        {dictionary("C", "0", {}), dictionary("45", "41", {{"ACAD_DIMASSOC", "50"}}),
         {{0, "DIMASSOC"}, {5, "50"}, {102, "{ACAD_REACTORS"}, {330, "45"}, {102, "}"}, {330, "45"}, {100, "AcDbDimAssoc"},
          {330, "41"}, {90, "3"}, {70, "0"}, {71, "0"}, {1, "AcDbOsnapPointRef"}, {72, "1"}, {331, "40"}, {73, "0"},
          {91, "0"}, {40, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {75, "0"}, {1, "AcDbOsnapPointRef"}, {72, "1"},
          {331, "40"}, {73, "0"}, {91, "0"}, {40, "1"}, {10, "10"}, {20, "0"}, {30, "0"}, {75, "0"}}});
    return file({section("BLOCKS", blocks), section("ENTITIES", entities), section("OBJECTS", objects)});
}

TEST(DxfRawAsRead, AnUnchangedDimensionKeepsItsAssociationObject) {
    Drawing d = read_ok(associated_dimension());
    const auto* dim = d.entity(Handle(0x41))->kind.get_if<Type::Dimension>();
    ASSERT_NE(dim, nullptr);
    ASSERT_EQ(dim->assoc.size(), 2u);
    const TagList t = written(d);
    const auto assocs = of_type(t, "DIMASSOC");
    ASSERT_EQ(assocs.size(), 1u);
    EXPECT_EQ(handle_of(t, assocs[0]), "50");
    EXPECT_EQ(all_of(t, assocs[0], 331), (Strings{"40", "40"}));
    const auto written_dim = by_handle(t, "41");
    ASSERT_TRUE(written_dim);
    EXPECT_EQ(raw::head(raw::body_of(t, *written_dim)).xdict, "45");
    EXPECT_EQ(raw::head(raw::body_of(t, *written_dim)).reactors, (Strings{"50"}));
    EXPECT_EQ(raw::head(raw::body_of(t, *by_handle(t, "40"))).reactors, (Strings{"50"}));
    EXPECT_EQ(raw::entries(raw::body_of(t, *by_handle(t, "45"))).size(), 1u);
}

// A line kept with its reactor to the association object, and now a boundary of an associative
// hatch too: both stand in its one reactor group.
TEST(DxfRawAsRead, KeptReactorsJoinTheHatchesThatFollow) {
    Drawing d = read_ok(associated_dimension());
    brivok_doc::entity::Hatch h;
    h.pattern = "SOLID";
    h.solid = true;
    h.associative = true;
    h.loops = {brivok_doc::entity::HatchLoop{{{{0, 0}, 0, 0, 0}, {{10, 0}, 0, 0, 0}, {{5, 5}, 0, 0, 0}}, true, {Handle(0x40)}}};
    (void)d.model.push(Entity{Handle(0x70), {}, EntityKind::of<Type::Hatch>(h)});
    d.next_handle.raise_to(0x400);
    const TagList t = written(d);
    EXPECT_EQ(raw::head(raw::body_of(t, *by_handle(t, "40"))).reactors, (Strings{"70", "50"}));
}

// Freed from the line (its associations changed without moving it), the dimension goes without
// its old association object, its extension dictionary, which would be left empty, and the
// line's reactor to it; moved (its block cleared), it gets the writer's own association object
// in its place.
TEST(DxfRawAsRead, AChangedDimensionLeavesItsOldAssociationObjectOut) {
    Drawing freed = read_ok(associated_dimension());
    ASSERT_TRUE(freed.modify_entity(Handle(0x41), [](Entity& e) { e.kind.get_if<Type::Dimension>()->assoc.clear(); }));
    TagList t = written(freed);
    EXPECT_TRUE(of_type(t, "DIMASSOC").empty());
    EXPECT_FALSE(raw::head(raw::body_of(t, *by_handle(t, "41"))).xdict);
    EXPECT_FALSE(by_handle(t, "45"));
    EXPECT_TRUE(raw::head(raw::body_of(t, *by_handle(t, "40"))).reactors.empty());

    Drawing moved = read_ok(associated_dimension());
    ASSERT_TRUE(moved.modify_entity(Handle(0x41), [](Entity& e) { e.kind.get_if<Type::Dimension>()->block.reset(); }));
    t = written(moved);
    const auto assocs = of_type(t, "DIMASSOC");
    ASSERT_EQ(assocs.size(), 1u);
    EXPECT_NE(handle_of(t, assocs[0]), "50");
    EXPECT_EQ(all_of(t, assocs[0], 331), (Strings{"40", "40"}));
    const auto xd = raw::head(raw::body_of(t, *by_handle(t, "41"))).xdict;
    ASSERT_TRUE(xd);
    EXPECT_NE(*xd, "45");
}

// ---- Annotation scale data ----

// The annotative mark that an entity with scale data carries in files written elsewhere.
const Groups kAnnotativeMark = {{1001, "AcadAnnotative"}, {1000, "AnnotativeData"}, {1002, "{"},
                                {1070, "1"}, {1070, "1"}, {1002, "}"}};

bool marked_annotative(const TagList& t, std::string_view handle) {
    const auto r = by_handle(t, handle);
    if (!r) return false;
    const Strings apps = all_of(t, *r, 1001);
    return std::count(apps.begin(), apps.end(), "AcadAnnotative") == 1;
}

// An annotative multiline text with its scale data for the scale 1:1 of the scale list.
std::string annotative_text() {
    const Groups entities = concat({{{0, "MTEXT"}, {5, "60"}, {102, "{ACAD_XDICTIONARY"}, {360, "61"}, {102, "}"},
                                     {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMText"}, {10, "1"}, {20, "2"}, {30, "0"},
                                     {40, "2.5"}, {1, "note"}},
                                    kAnnotativeMark});
    const Groups objects = concat(
        {dictionary("C", "0", {{"ACAD_SCALELIST", "70"}}), dictionary("61", "60", {{"AcDbContextDataManager", "62"}}),
         dictionary("62", "61", {{"ACDB_ANNOTATIONSCALES", "63"}}), dictionary("63", "62", {{"*A1", "64"}}),
         {{0, "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS"}, {5, "64"}, {330, "63"}, {100, "AcDbObjectContextData"}, {70, "4"},
          {290, "1"}, {100, "AcDbAnnotScaleObjectContextData"}, {340, "72"}, {10, "1"}, {20, "2"}, {30, "0"}},
         dictionary("70", "C", {{"A0", "71"}, {"A1", "72"}}),
         {{0, "SCALE"}, {5, "71"}, {330, "70"}, {100, "AcDbScale"}, {70, "0"}, {300, "1:2"}, {140, "1"}, {141, "2"}, {290, "0"}},
         {{0, "SCALE"}, {5, "72"}, {330, "70"}, {100, "AcDbScale"}, {70, "0"}, {300, "1:1"}, {140, "1"}, {141, "1"}, {290, "1"}}});
    return file({section("ENTITIES", entities), section("OBJECTS", objects)});
}

// The scale data of an unchanged entity goes back with its annotative mark, still pointing at
// the scale of its name (which keeps its handle, under whatever entry the written list gives
// it); once a command changed the entity, the data (which holds its old place), the dictionaries
// holding it and the mark go.
TEST(DxfRawAsRead, AnnotationScaleDataGoesBackWithAnUnchangedEntity) {
    Drawing d = read_ok(annotative_text());
    TagList t = written(d);
    const auto data = of_type(t, "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(all_of(t, data[0], 340), (Strings{"72"}));
    const auto scale = by_handle(t, "72");
    ASSERT_TRUE(scale);
    EXPECT_EQ(raw::val(raw::body_of(t, *scale), 300), "1:1");
    EXPECT_EQ(raw::head(raw::body_of(t, *by_handle(t, "60"))).xdict, "61");
    EXPECT_TRUE(marked_annotative(t, "60"));

    ASSERT_TRUE(d.modify_entity(Handle(0x60), [](Entity& e) { e.kind.get_if<Type::MText>()->contents = "changed"; }));
    t = written(d);
    EXPECT_TRUE(of_type(t, "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS").empty());
    for (const char* h : {"61", "62", "63", "64"}) EXPECT_FALSE(by_handle(t, h)) << h;
    EXPECT_FALSE(raw::head(raw::body_of(t, *by_handle(t, "60"))).xdict);
    EXPECT_FALSE(marked_annotative(t, "60"));
}

// An attribute of a block reference (which the model holds inside the reference) keeps its
// scale data while the reference is unchanged, and loses it once the reference moved.
TEST(DxfRawAsRead, AnAttributeKeepsItsScaleDataWithItsReference) {
    const Groups blocks = {{0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "Tag"}, {70, "2"}, {10, "0"}, {20, "0"}, {30, "0"},
                           {0, "ENDBLK"}, {5, "21"}, {8, "0"}};
    const Groups entities = {{0, "INSERT"}, {5, "30"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"},
                             {66, "1"}, {2, "Tag"}, {10, "5"}, {20, "5"}, {30, "0"},
                             {0, "ATTRIB"}, {5, "31"}, {102, "{ACAD_XDICTIONARY"}, {360, "61"}, {102, "}"}, {330, "30"},
                             {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "5"}, {20, "5"}, {30, "0"},
                             {40, "1"}, {1, "A-1"}, {100, "AcDbAttribute"}, {2, "NO"}, {70, "0"},
                             kAnnotativeMark[0], kAnnotativeMark[1], kAnnotativeMark[2], kAnnotativeMark[3],
                             kAnnotativeMark[4], kAnnotativeMark[5],
                             {0, "SEQEND"}, {5, "32"}, {330, "30"}, {100, "AcDbEntity"}, {8, "0"}};
    const Groups objects = concat(
        {dictionary("C", "0", {}), dictionary("61", "31", {{"AcDbContextDataManager", "62"}}),
         dictionary("62", "61", {{"ACDB_ANNOTATIONSCALES", "63"}}), dictionary("63", "62", {{"*A1", "64"}}),
         {{0, "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS"}, {5, "64"}, {330, "63"}, {100, "AcDbObjectContextData"},
          {70, "4"}, {290, "1"}, {100, "AcDbAnnotScaleObjectContextData"}, {10, "5"}, {20, "5"}, {30, "0"}}});
    Drawing d = read_ok(file({section("BLOCKS", blocks), section("ENTITIES", entities), section("OBJECTS", objects)}));
    TagList t = written(d);
    ASSERT_EQ(of_type(t, "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS").size(), 1u);
    const auto attrib = of_type(t, "ATTRIB");
    ASSERT_EQ(attrib.size(), 1u);
    EXPECT_EQ(handle_of(t, attrib[0]), "31");
    EXPECT_EQ(raw::head(raw::body_of(t, attrib[0])).xdict, "61");
    EXPECT_TRUE(marked_annotative(t, "31"));

    ASSERT_TRUE(d.modify_entity(Handle(0x30), [](Entity& e) { e.kind.get_if<Type::Insert>()->insert.x = 9; }));
    t = written(d);
    EXPECT_TRUE(of_type(t, "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS").empty());
    for (const raw::Rec& r : of_type(t, "ATTRIB")) {
        EXPECT_FALSE(raw::head(raw::body_of(t, r)).xdict);
        EXPECT_FALSE(marked_annotative(t, handle_of(t, r)));
    }
}

// An attribute takes back its own handle, and with it what the file held for it (here a field in
// its extension dictionary), when the reference's attributes come in another order: they were
// given back by place, so the field went to the other attribute.
TEST(DxfRawAsRead, AnAttributeKeepsItsHandleByItsTag) {
    const Groups blocks = {{0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "Tag"}, {70, "2"}, {10, "0"}, {20, "0"}, {30, "0"},
                           {0, "ENDBLK"}, {5, "21"}, {8, "0"}};
    auto attrib = [](std::string h, std::string tag, bool field) {
        Groups g{{0, "ATTRIB"}, {5, std::move(h)}};
        if (field) g.insert(g.end(), {{102, "{ACAD_XDICTIONARY"}, {360, "61"}, {102, "}"}});
        g.insert(g.end(), {{330, "30"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "5"}, {20, "5"},
                           {30, "0"}, {40, "1"}, {1, tag + "-1"}, {100, "AcDbAttribute"}, {2, tag}, {70, "0"}});
        return g;
    };
    const Groups entities = concat({{{0, "INSERT"}, {5, "30"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"},
                                     {66, "1"}, {2, "Tag"}, {10, "5"}, {20, "5"}, {30, "0"}},
                                    attrib("31", "A", true), attrib("32", "B", false),
                                    {{0, "SEQEND"}, {5, "33"}, {330, "30"}, {100, "AcDbEntity"}, {8, "0"}}});
    const Groups objects = concat(
        {dictionary("C", "0", {}), dictionary("61", "31", {{"ACAD_FIELD", "62"}}),
         {{0, "FIELD"}, {5, "62"}, {330, "61"}, {100, "AcDbField"}, {1, "_text"}, {2, "%<\\AcVar Filename>%"}}});
    Drawing d = read_ok(file({section("BLOCKS", blocks), section("ENTITIES", entities), section("OBJECTS", objects)}));
    ASSERT_TRUE(d.modify_entity(Handle(0x30), [](Entity& e) {
        auto& list = e.kind.get_if<Type::Insert>()->attribs;
        std::reverse(list.begin(), list.end());
    }));
    const TagList t = written(d);
    const auto attribs = of_type(t, "ATTRIB");
    ASSERT_EQ(attribs.size(), 2u);
    EXPECT_EQ(all_of(t, attribs[0], 2), Strings{"B"});
    EXPECT_EQ(handle_of(t, attribs[0]), "32");
    EXPECT_FALSE(raw::head(raw::body_of(t, attribs[0])).xdict);
    EXPECT_EQ(handle_of(t, attribs[1]), "31");
    EXPECT_EQ(raw::head(raw::body_of(t, attribs[1])).xdict, "61");
    EXPECT_EQ(of_type(t, "FIELD").size(), 1u);
}

// A field goes back with its text while that text is as read, also when the entity moved; once a
// command gave the text or an attribute another value, the field is left out, or the program
// reading the file would put the field's old result back over it.
TEST(DxfRawAsRead, AFieldGoesBackWhileItsTextIsAsRead) {
    const Groups blocks = {{0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "Tag"}, {70, "2"}, {10, "0"}, {20, "0"}, {30, "0"},
                           {0, "ENDBLK"}, {5, "21"}, {8, "0"}};
    const Groups entities = {{0, "TEXT"}, {5, "40"}, {102, "{ACAD_XDICTIONARY"}, {360, "71"}, {102, "}"}, {330, "1F"},
                             {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"},
                             {40, "1"}, {1, "a.dwg"}, {100, "AcDbText"},
                             {0, "INSERT"}, {5, "30"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"},
                             {66, "1"}, {2, "Tag"}, {10, "5"}, {20, "5"}, {30, "0"},
                             {0, "ATTRIB"}, {5, "31"}, {102, "{ACAD_XDICTIONARY"}, {360, "61"}, {102, "}"}, {330, "30"},
                             {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "5"}, {20, "5"}, {30, "0"},
                             {40, "1"}, {1, "a.dwg"}, {100, "AcDbAttribute"}, {2, "NAME"}, {70, "0"},
                             {0, "SEQEND"}, {5, "32"}, {330, "30"}, {100, "AcDbEntity"}, {8, "0"}};
    auto field = [](std::string dict, std::string h, std::string owner) {
        return concat({dictionary(dict, std::move(owner), {{"ACAD_FIELD", h}}),
                       {{0, "FIELD"}, {5, h}, {330, dict}, {100, "AcDbField"}, {1, "_text"}, {2, "%<\\AcVar Filename>%"}}});
    };
    const Groups objects = concat({dictionary("C", "0", {}), field("61", "62", "31"), field("71", "72", "40")});
    Drawing d = read_ok(file({section("BLOCKS", blocks), section("ENTITIES", entities), section("OBJECTS", objects)}));
    auto fields = [&] {
        const TagList t = written(d);
        Strings out;
        for (const raw::Rec& r : of_type(t, "FIELD")) out.push_back(handle_of(t, r));
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_TRUE(d.modify_entity(Handle(0x30), [](Entity& e) { e.kind.get_if<Type::Insert>()->insert.x = 9; }));
    ASSERT_TRUE(d.modify_entity(Handle(0x40), [](Entity& e) { e.kind.get_if<Type::Text>()->insert.x = 9; }));
    EXPECT_EQ(fields(), (Strings{"62", "72"})) << "moved, with their texts as read";

    ASSERT_TRUE(d.modify_entity(Handle(0x30), [](Entity& e) {
        e.kind.get_if<Type::Insert>()->attribs[0].text.value = "typed";
    }));
    EXPECT_EQ(fields(), Strings{"72"});
    ASSERT_TRUE(d.modify_entity(Handle(0x40), [](Entity& e) { e.kind.get_if<Type::Text>()->value = "typed"; }));
    EXPECT_EQ(fields(), Strings{});
    const TagList t = written(d);
    for (const raw::Rec& r : of_type(t, "ATTRIB")) EXPECT_FALSE(raw::head(raw::body_of(t, r)).xdict);
    for (const raw::Rec& r : of_type(t, "TEXT")) EXPECT_FALSE(raw::head(raw::body_of(t, r)).xdict);
}

// ---- Draw order ----

// Three lines of model space, the last drawn first through the model space's sort table.
std::string sorted_lines() {
    auto line = [](std::string h) {
        return Groups{{0, "LINE"}, {5, std::move(h)}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"},
                      {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}};
    };
    const Groups tables = {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"}, {70, "1"}, {0, "BLOCK_RECORD"}, {5, "1F"},
                           {102, "{ACAD_XDICTIONARY"}, {360, "80"}, {102, "}"}, {330, "1"},
                           {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"}, {2, "*Model_Space"}, {0, "ENDTAB"}};
    const Groups objects =
        concat({dictionary("C", "0", {}), dictionary("80", "1F", {{"ACAD_SORTENTS", "81"}}),
                {{0, "SORTENTSTABLE"}, {5, "81"}, {330, "80"}, {100, "AcDbSortentsTable"}, {330, "1F"}, {331, "92"}, {5, "10"}}});
    return file({section("TABLES", tables), section("ENTITIES", concat({line("90"), line("91"), line("92")})),
                 section("OBJECTS", objects)});
}

Strings model_order(const TagList& t) {
    Strings out;
    bool entities = false;
    for (const raw::Rec& r : raw::written_records(t)) {
        entities = r.section == "ENTITIES";
        if (entities && r.type == "LINE") out.push_back(handle_of(t, r));
    }
    return out;
}

// The table goes back while the written order is the one it gives, new entities drawn over the
// rest included; a draw order changed since makes the file's order the one to keep, without it.
TEST(DxfRawAsRead, ADrawOrderTableGoesBackWhileTheOrderIsItsOwn) {
    Drawing d = read_ok(sorted_lines());
    TagList t = written(d);
    EXPECT_EQ(model_order(t), (Strings{"92", "90", "91"}));
    auto tables = of_type(t, "SORTENTSTABLE");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(handle_of(t, tables[0]), "81");
    EXPECT_EQ(all_of(t, tables[0], 331), (Strings{"92"}));
    EXPECT_EQ(all_of(t, tables[0], 5), (Strings{"81", "10"}));

    Drawing added = d;
    ASSERT_TRUE(added.add(brivok_doc::Space::model(), {}, EntityKind(brivok_doc::entity::Line{})));
    EXPECT_EQ(of_type(written(added), "SORTENTSTABLE").size(), 1u);

    ASSERT_TRUE(d.model.bring_to_front(Handle(0x92)));
    t = written(d);
    EXPECT_EQ(model_order(t), (Strings{"90", "91", "92"}));
    EXPECT_TRUE(of_type(t, "SORTENTSTABLE").empty());
    EXPECT_FALSE(by_handle(t, "80"));
}

// ---- Tables, shape files and the active layout ----

// A table with its block *T1 of one line.
std::string table_with_block() {
    const Groups blocks = {{0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "*T1"}, {70, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                           {0, "LINE"}, {5, "21"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "0"},
                           {0, "ENDBLK"}, {5, "22"}, {8, "0"}};
    const Groups entities = {{0, "ACAD_TABLE"}, {5, "30"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"},
                             {2, "*T1"}, {10, "0"}, {20, "0"}, {30, "0"}, {100, "AcDbTable"}, {91, "1"}, {92, "1"},
                             {141, "1"}, {142, "5"}, {171, "1"}, {1, "cell"}};
    return file({section("BLOCKS", blocks), section("ENTITIES", entities)});
}

Strings block_records(const TagList& t, std::string_view name) {
    Strings out;
    bool in = false;
    for (const raw::Rec& r : raw::written_records(t)) {
        if (r.section != "BLOCKS") continue;
        if (r.type == "BLOCK") in = raw::val(raw::body_of(t, r), 2) == name;
        else if (r.type == "ENDBLK") in = false;
        else if (in) out.push_back(r.type + " " + handle_of(t, r));
    }
    return out;
}

std::size_t blocks_named(const TagList& t, std::string_view name) {
    std::size_t n = 0;
    for (const raw::Rec& r : of_type(t, "BLOCK")) n += raw::val(raw::body_of(t, r), 2) == name ? 1 : 0;
    return n;
}

// An unchanged table is written with the block it was read with; a changed one gets a block of
// its geometry, and the old one, which nothing names any more, is not written.
TEST(DxfRawAsRead, ATableKeepsItsBlockUntilItChanges) {
    Drawing d = read_ok(table_with_block());
    TagList t = written(d);
    ASSERT_EQ(of_type(t, "ACAD_TABLE").size(), 1u);
    EXPECT_EQ(raw::val(raw::body_of(t, of_type(t, "ACAD_TABLE")[0]), 2), "*T1");
    EXPECT_EQ(blocks_named(t, "*T1"), 1u);
    EXPECT_EQ(block_records(t, "*T1"), (Strings{"LINE 21"}));

    ASSERT_TRUE(d.modify_entity(Handle(0x30), [](Entity& e) { e.kind.get_if<Type::Table>()->cells[0][0].text = "new"; }));
    t = written(d);
    const auto name = raw::val(raw::body_of(t, of_type(t, "ACAD_TABLE")[0]), 2);
    ASSERT_TRUE(name);
    EXPECT_NE(*name, "*T1");
    EXPECT_EQ(blocks_named(t, "*T1"), 0u);
    EXPECT_EQ(blocks_named(t, *name), 1u);
}

// So does one drawn with a text or table style that changed, and it keeps its block again once
// the style is as it was.
TEST(DxfRawAsRead, ATableIsDrawnAnewWhenAStyleChanges) {
    Drawing d = read_ok(table_with_block());
    ASSERT_FALSE(d.text_styles.empty());
    ASSERT_FALSE(d.table_styles.empty());
    auto block_of = [](const Drawing& drawing) {
        TagList t = written(drawing);
        return raw::val(raw::body_of(t, of_type(t, "ACAD_TABLE")[0]), 2).value_or("");
    };
    Drawing text = d;
    text.text_styles[0].height = 7;
    EXPECT_NE(block_of(text), "*T1");
    Drawing table = d;
    table.table_styles[0].margin *= 2;
    EXPECT_NE(block_of(table), "*T1");
    table.table_styles[0] = d.table_styles[0];
    EXPECT_EQ(block_of(table), "*T1");
}

// Text styles without a name (shape files) come back in their order, with their groups and
// handles, a linetype's shape pointing at the kept one of its file; the layout that was active
// stays the first paper space, though another comes first in tab order.
TEST(DxfRawAsRead, ShapeFilesAndTheActiveLayoutComeBack) {
    auto style = [](std::string h, std::string name, std::string font, std::string flags) {
        return Groups{{0, "STYLE"}, {5, std::move(h)}, {330, "3"}, {100, "AcDbSymbolTableRecord"},
                      {100, "AcDbTextStyleTableRecord"}, {2, std::move(name)}, {70, std::move(flags)}, {40, "0"},
                      {41, "1"}, {50, "0"}, {71, "0"}, {42, "0.2"}, {3, std::move(font)}, {4, ""}};
    };
    const Groups tables = concat(
        {{{0, "TABLE"}, {2, "STYLE"}, {5, "3"}, {70, "3"}}, style("11", "Standard", "txt", "0"), style("40", "", "es.shx", "1"),
         style("41", "", "ltypeshp.shx", "1"), {{0, "ENDTAB"}},
         {{0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {70, "1"}, {0, "LTYPE"}, {5, "50"}, {330, "5"}, {100, "AcDbSymbolTableRecord"},
          {100, "AcDbLinetypeTableRecord"}, {2, "BORDER_SHAPE"}, {70, "0"}, {3, "with shapes"}, {72, "65"}, {73, "2"},
          {40, "2"}, {49, "1"}, {74, "0"}, {49, "-1"}, {74, "4"}, {75, "132"}, {340, "41"}, {46, "0.1"}, {50, "0"},
          {44, "0"}, {45, "0"}, {0, "ENDTAB"}},
         {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"}, {70, "3"}},
         {{0, "BLOCK_RECORD"}, {5, "1F"}, {330, "1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"}, {2, "*Model_Space"}},
         {{0, "BLOCK_RECORD"}, {5, "1E"}, {330, "1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"}, {2, "*Paper_Space"}},
         {{0, "BLOCK_RECORD"}, {5, "2E"}, {330, "1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"}, {2, "*Paper_Space0"}},
         {{0, "ENDTAB"}}});
    auto layout = [](std::string h, std::string name, std::string tab, std::string record) {
        return Groups{{0, "LAYOUT"}, {5, std::move(h)}, {330, "1A"}, {100, "AcDbPlotSettings"}, {100, "AcDbLayout"},
                      {1, std::move(name)}, {70, "1"}, {71, std::move(tab)}, {330, std::move(record)}};
    };
    const Groups objects = concat({dictionary("C", "0", {{"ACAD_LAYOUT", "1A"}}),
                                   dictionary("1A", "C", {{"Front", "60"}, {"Back", "61"}}), layout("60", "Front", "1", "2E"),
                                   layout("61", "Back", "2", "1E")});
    Drawing d = read_ok(file({section("TABLES", tables), section("OBJECTS", objects)}));
    ASSERT_TRUE(d.foreign);
    EXPECT_EQ(d.foreign->active_layout, "Back");
    const TagList t = written(d);

    Strings shapes;
    for (const raw::Rec& r : of_type(t, "STYLE")) {
        const auto body = raw::body_of(t, r);
        if (raw::val(body, 2).value_or("x").empty())
            shapes.push_back(handle_of(t, r) + " " + raw::val(body, 3).value_or("") + " " + raw::val(body, 70).value_or(""));
    }
    EXPECT_EQ(shapes, (Strings{"40 es.shx 1", "41 ltypeshp.shx 1"}));
    const auto lt = of_type(t, "LTYPE");
    const auto border = std::find_if(lt.begin(), lt.end(), [&](const raw::Rec& r) {
        return raw::val(raw::body_of(t, r), 2) == "BORDER_SHAPE";
    });
    ASSERT_NE(border, lt.end());
    EXPECT_EQ(all_of(t, *border, 340), (Strings{"41"}));

    std::string active;
    for (const raw::Rec& r : of_type(t, "BLOCK_RECORD"))
        if (raw::val(raw::body_of(t, r), 2) == "*Paper_Space") active = handle_of(t, r);
    ASSERT_FALSE(active.empty());
    std::size_t active_layouts = 0;
    for (const raw::Rec& r : of_type(t, "LAYOUT")) {
        const Strings owners = all_of(t, r, 330), names = all_of(t, r, 1);  // the plot settings' name, then the layout's
        if (owners.empty() || owners.back() != active) continue;
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "Back");
        ++active_layouts;
    }
    EXPECT_EQ(active_layouts, 1u);
}

// The current annotation scale that a file keeps among the drawing's variables is the drawing's
// on reading, and the variable goes back holding the scale current when saved: it was left at
// 1:1, and the kept variable kept its old value after SETVAR chose another scale.
TEST(DxfRawAsRead, TheCurrentAnnotationScaleVariableFollowsTheDrawing) {
    auto objects = [](std::string current) {
        return concat(
            {dictionary("C", "0", {{"ACAD_SCALELIST", "70"}, {"AcDbVariableDictionary", "80"}}),
             dictionary("70", "C", {{"A0", "71"}, {"A1", "72"}}),
             {{0, "SCALE"}, {5, "71"}, {330, "70"}, {100, "AcDbScale"}, {70, "0"}, {300, "1:1"}, {140, "1"}, {141, "1"}, {290, "1"}},
             {{0, "SCALE"}, {5, "72"}, {330, "70"}, {100, "AcDbScale"}, {70, "0"}, {300, "1:50"}, {140, "1"}, {141, "50"}, {290, "0"}},
             dictionary("80", "C", {{"CANNOSCALE", "81"}}),
             {{0, "DICTIONARYVAR"}, {5, "81"}, {330, "80"}, {100, "DictionaryVariables"}, {280, "0"}, {1, std::move(current)}}});
    };
    Drawing d = read_ok(file({section("OBJECTS", objects("1:50"))}));
    EXPECT_EQ(d.current_anno_scale().name, "1:50");
    EXPECT_EQ(raw::val(raw::body_of(written(d), *by_handle(written(d), "81")), 1), "1:50");

    d.header.set("CANNOSCALE", brivok_doc::header::HVal::text("1:1"));
    const TagList t = written(d);
    const auto var = by_handle(t, "81");
    ASSERT_TRUE(var);
    EXPECT_EQ(raw::val(raw::body_of(t, *var), 1), "1:1");
    EXPECT_EQ(read_ok(file({section("OBJECTS", objects("  "))})).current_anno_scale().name, "1:1");
}

// ---- A leader and its annotation ----

// A note and a leader to it, tied both ways; and a leader that names no annotation.
std::string tied_leader() {
    const Groups entities = concat(
        {{{0, "MTEXT"}, {5, "31"}, {102, "{ACAD_REACTORS"}, {330, "30"}, {102, "}"}, {100, "AcDbEntity"}, {8, "0"},
          {100, "AcDbMText"}, {10, "10"}, {20, "5"}, {30, "0"}, {40, "0.18"}, {1, "NOTE"}},
         {{0, "LEADER"}, {5, "30"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLeader"}, {3, "Standard"}, {71, "1"},
          {72, "0"}, {73, "0"}, {74, "1"}, {40, "0.18"}, {41, "0.5"}, {76, "2"}, {10, "0"}, {20, "0"}, {30, "0"},
          {10, "9.9"}, {20, "5"}, {30, "0"}, {340, "31"}, {211, "1"}, {221, "0"}, {231, "0"}, {213, "0"}, {223, "-0.09"},
          {233, "0"}},
         {{0, "LEADER"}, {5, "32"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLeader"}, {3, "Standard"}, {73, "3"},
          {76, "2"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"}, {30, "0"}}});
    return file({section("ENTITIES", entities)});
}

// The leader's groups from its style on, and the note's reactors.
Strings leader_groups(const TagList& t, std::string_view h) {
    Strings out;
    bool on = false;
    for (const auto& g : raw::body_of(t, *by_handle(t, h))) {
        on = on || g.code == 3;
        if (on && g.code < 1000) out.push_back(std::to_string(g.code) + "=" + raw::text_of(g));
    }
    return out;
}

// An unchanged leader keeps its tie to its note where the file had its groups, and the note its
// reactor to the leader; once the leader is moved, or its note erased, neither is written (a tie
// to a note the leader no longer ends at, or to none), nor does a copy of the leader take it. A
// leader that named no annotation writes what the model holds.
TEST(DxfRawAsRead, ALeaderKeepsItsTieToItsAnnotationWhileAsRead) {
    const Strings path{"3=Standard", "71=1", "72=0"};
    const Strings vertices{"76=2", "10=0.0", "20=0.0", "30=0.0", "10=9.9", "20=5.0", "30=0.0"};
    Strings tie = path;
    for (const char* g : {"73=0", "74=1", "40=0.18", "41=0.5"}) tie.push_back(g);
    tie.insert(tie.end(), vertices.begin(), vertices.end());
    for (const char* g : {"340=31", "211=1.0", "221=0.0", "231=0.0", "213=0.0", "223=-0.09", "233=0.0"}) tie.push_back(g);
    Strings untied = path;
    untied.insert(untied.end(), vertices.begin(), vertices.end());

    Drawing d = read_ok(tied_leader());
    TagList t = written(d);
    EXPECT_EQ(leader_groups(t, "30"), tie);
    EXPECT_EQ(raw::head(raw::body_of(t, *by_handle(t, "31"))).reactors, (Strings{"30"}));
    EXPECT_EQ(leader_groups(t, "32"), (Strings{"3=Standard", "71=1", "72=0", "76=2", "10=0.0", "20=0.0", "30=0.0", "10=1.0",
                                               "20=1.0", "30=0.0"}));

    Drawing moved = read_ok(tied_leader());
    ASSERT_TRUE(moved.modify_entity(Handle(0x30), [](Entity& e) {
        for (auto& v : e.kind.get_if<Type::Leader>()->vertices) v.x += 1;
    }));
    t = written(moved);
    Strings shifted = untied;
    shifted[4] = "10=1.0";
    shifted[7] = "10=10.9";
    EXPECT_EQ(leader_groups(t, "30"), shifted);
    EXPECT_TRUE(raw::head(raw::body_of(t, *by_handle(t, "31"))).reactors.empty());

    Drawing erased = read_ok(tied_leader());
    ASSERT_TRUE(erased.remove_entity(Handle(0x31)));
    EXPECT_EQ(leader_groups(written(erased), "30"), untied);

    Drawing copied = read_ok(tied_leader());
    Entity copy = *copied.entity(Handle(0x30));
    copy.handle = Handle(0x70);
    (void)copied.model.push(std::move(copy));
    copied.next_handle.raise_to(0x400);
    t = written(copied);
    EXPECT_EQ(leader_groups(t, "70"), untied);
    EXPECT_EQ(leader_groups(t, "30"), tie);
    EXPECT_EQ(raw::head(raw::body_of(t, *by_handle(t, "31"))).reactors, (Strings{"30"}));
}

}  // namespace
}  // namespace dxf_raw_as_read_test
