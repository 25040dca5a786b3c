// The round trip's merge on writing: kept objects under the handles they were read with (fresh
// ones where a written record holds them), unknown entities in their space and place,
// application ids, the handle seed; and files read, written and read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#if defined(__linux__)
#endif

#include "doc/entity/curves.hpp"
#include "doc/foreign.hpp"
#include "doc/tables/group.hpp"
#include "doc/tables/view.hpp"
#include "dxf/version.hpp"
#include "io/dxf_raw/merge.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_read_support.hpp"
#include "io/tests/kit.hpp"

namespace {

using namespace dxf_test;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_doc::entity::RawTag;
using brivok_doc::entity::Unknown;
using brivok_dxf::Tag;
using brivok_dxf::TagList;
namespace raw = brivok_io::dxf_raw;
using brivok_io::test::with_one_core;

// Writes the drawing as AC1015 tags, the list the tests look into. A failed write is recorded as a
// test failure with its message, but the test goes on with an empty list, in which no record is
// found.
TagList written(const Drawing& d) {
    auto t = brivok_io::dxf_write::tags(d, brivok_dxf::Version::AC1015);
    EXPECT_TRUE(t) << (t ? "" : t.error().display());
    return t ? std::move(*t) : TagList{};
}

// A record without a handle gives an empty string, so a caller that counts or parses handles has
// to rule that out first.
std::string handle_of(const TagList& t, const raw::Rec& r) {
    return raw::head_handle(raw::body_of(t, r)).value_or("");
}

// The written record with this handle, if any.
std::optional<raw::Rec> by_handle(const TagList& t, std::string_view h) {
    // The records are listed anew on each call, which costs a pass over the whole list; the first
    // record with the handle wins.
    for (const raw::Rec& r : raw::written_records(t))
        if (handle_of(t, r) == h) return r;
    return std::nullopt;
}

// The handle of the written block record of that name.
std::string block_record_handle(const TagList& t, std::string_view name) {
    for (const raw::Rec& r : raw::written_records(t))
        if (r.type == "BLOCK_RECORD" && raw::val(raw::body_of(t, r), 2) == name) return handle_of(t, r);
    // An empty string stands for a name that was not written. The caller that parses the result as
    // a handle asserts first that it is not empty.
    return "";
}

// Builds the groups of a LINE from (0,0,0) to (1,1,0) owned by record 1F. The extra groups go to
// the very end, behind the AcDbLine data, which is where extended data (1001 and what follows it)
// has to stand in a DXF entity.
Groups owned_line(std::string h, Groups extra = {}) {
    Groups g{{0, "LINE"}, {5, std::move(h)}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"},
             {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}};
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
}

TEST(DxfRawMerge, NothingForeignWritesTheWritersList) {
    // A lone line holds nothing the model cannot express, so reading it leaves the foreign pointer
    // null, and the merge has nothing to add.
    Drawing d = read_ok(file({section("ENTITIES", owned_line("2A"))}));
    ASSERT_FALSE(d.foreign);
    TagList t = written(d);
    // finish changes the list it is given in place, so it works on a copy and the copy is compared
    // with the list as written. The result alone would not show whether a tag had been touched.
    TagList copy = t;
    EXPECT_FALSE(raw::finish(copy, d));
    EXPECT_EQ(copy, t);
}

// A kept object whose handle a written record holds (a drawing that never was read, given kept
// data by hand) gets a fresh handle above everything written; another keeps its own.
TEST(DxfRawMerge, KeptObjectsGiveWayToWrittenRecords) {
    Drawing d = Drawing::new_metric();
    // A first write, before any kept data is attached, shows which handle the writer gives the
    // model space block record. That handle is then given to a kept object to force the clash.
    const std::string model = block_record_handle(written(d), "*Model_Space");
    ASSERT_FALSE(model.empty());
    auto f = std::make_shared<brivok_doc::Foreign>();
    const Handle taken = *Handle::parse_hex(model), free(0x77);
    // Marks each object with the handle it started from, 77 giving "x77", so that it can be found
    // again after its handle has changed.
    auto payload = [](std::string_view h) {
        std::string s = "x";
        s += h;
        return s;
    };
    // Both objects name AB as their owner and are listed in the root dictionary under their
    // payload. They differ in their handles alone, so a different outcome can come from nothing
    // but the clash.
    for (Handle h : {taken, free}) {
        f->objects.push_back(brivok_doc::ForeignObject{
            "XRECORD", {{5, h.hex()}, {330, "AB"}, {100, "AcDbXrecord"}, {1, payload(h.hex())}}, h});
        f->root_entries.emplace_back(payload(h.hex()), h);
    }
    // Says what the handle AB stood for in the kept data: the root dictionary. The owner of both
    // objects can be resolved by this although no record here has the handle AB.
    f->refs.emplace(Handle(0xAB), brivok_doc::Identity{"NOD", ""});
    d.foreign = f;
    const TagList t = written(d);
    std::map<std::string, std::string> handles;  // payload -> handle
    // Records are picked by their payload and not by their handle, since the handle is what is
    // being tested. XRECORDs without a leading "x" in group 1 are passed over.
    for (const raw::Rec& r : raw::written_records(t))
        if (r.type == "XRECORD")
            if (auto v = raw::val(raw::body_of(t, r), 1); v && v->starts_with("x")) handles[*v] = handle_of(t, r);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles["x77"], "77");
    // The lookup works because hex() spells the handle as the written file does; the payload was
    // built from hex() and is looked up here from the written text.
    EXPECT_NE(handles[payload(model)], model);
    EXPECT_GT(Handle::parse_hex(handles[payload(model)])->value(), taken.value());
}

TEST(DxfRawMerge, KeptDataComesBackRemapped) {
    const std::string bytes = file(
        {section("ENTITIES",
                 concat({owned_line("2A", {{1001, "OTHERAPP"}, {1000, "first"}, {1005, "2C"}}),
                         {{0, "MYENT"}, {5, "2B"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "Walls"}, {67, "0"},
                          {100, "AcDbMyEnt"}, {340, "40"}, {1001, "otherApp"}, {1000, "second"}},
                         owned_line("2C")})),
         section("OBJECTS", concat({{{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "MY_APP_DATA"},
                                     {350, "40"}, {3, "ACAD_GROUP"}, {350, "D"}},
                                    {{0, "DICTIONARY"}, {5, "D"}, {330, "C"}, {100, "AcDbDictionary"}},
                                    {{0, "XRECORD"}, {5, "40"}, {330, "C"}, {100, "AcDbXrecord"}, {340, "2A"}, {340, "99"},
                                     {1, "payload"}}}))});
    Drawing d = read_ok(bytes);
    ASSERT_TRUE(d.foreign);
    TagList t = written(d);
    auto recs = raw::written_records(t);

    // The unknown entity stands right before the line that followed it, with its own handle,
    // the model space record as owner and the model's layer.
    auto ent = by_handle(t, "2B");
    auto next = by_handle(t, "2C");
    ASSERT_TRUE(ent && next);
    EXPECT_EQ(ent->type, "MYENT");
    // One record's end is the next one's start, so equality means that nothing at all stands
    // between the two.
    EXPECT_EQ(ent->end, next->start);
    auto body = raw::body_of(t, *ent);
    // The file gave 1F as the owner. The written block record has the handle the writer chose for
    // it, and the owner has to follow that one.
    EXPECT_EQ(raw::val(body, 330), block_record_handle(t, "*Model_Space"));
    EXPECT_EQ(raw::val(body, 8), "Walls");
    // A group 67 of 0 only restates that the entity is in model space, and it is not written back.
    EXPECT_FALSE(raw::val(body, 67));
    // Its kept xdata comes back after its groups.
    EXPECT_EQ(raw::val(std::span<const Tag>(body).subspan(body.size() - 2), 1000), std::nullopt);
    EXPECT_TRUE(std::any_of(body.begin(), body.end(), [](const Tag& g) { return g.code == 1001; }));

    // The kept record keeps the handle it was read with, is listed in the root, and its
    // references follow the written file.
    std::optional<raw::Rec> xr;
    for (const raw::Rec& r : recs)
        if (r.type == "XRECORD" && raw::val(raw::body_of(t, r), 1) == "payload") xr = r;
    // The record was searched by its payload, so the check of its handle below says something that
    // the search did not already take for granted.
    ASSERT_TRUE(xr);
    auto xb = raw::body_of(t, *xr);
    const std::string xh = handle_of(t, *xr);
    EXPECT_EQ(xh, "40");
    std::vector<std::string> refs;
    for (const Tag& g : xb)
        if (g.code == 340) refs.push_back(std::string(g.text()));
    EXPECT_EQ(refs, (std::vector<std::string>{"2A", "0"}));
    // In a DXF file the first dictionary of the OBJECTS section is the root that names all the
    // others.
    const raw::Rec root = *std::find_if(recs.begin(), recs.end(), [](const raw::Rec& r) { return r.section == "OBJECTS" && r.type == "DICTIONARY"; });
    auto entries = raw::entries(raw::body_of(t, root));
    // The entry has to lead to the handle the object is written with, and it has to be there once,
    // not once from the file and once from the merge.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [&](auto& e) { return e.first == "MY_APP_DATA" && e.second == xh; }), 1);
    // The file read listed ACAD_GROUP in its root as well. The names are compared in upper case,
    // so an entry doubled with another spelling would be counted too.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [&](auto& e) { return raw::up(e.first) == "ACAD_GROUP"; }), 1);
    // The owner is remapped as well: C in the file read, the written root's handle here.
    EXPECT_EQ(raw::val(xb, 330), handle_of(t, root));

    // One APPID record for the application, spelled as its last use, before ENDTAB; the count grows.
    std::vector<std::string> apps;
    // The names are collected in upper case because the file spells the application in two ways,
    // "OTHERAPP" on the line and "otherApp" on the unknown entity. Both have to end in one record.
    for (const raw::Rec& r : recs)
        if (r.type == "APPID") apps.push_back(raw::up(raw::val(raw::body_of(t, r), 2).value_or("")));
    EXPECT_EQ(std::count(apps.begin(), apps.end(), "OTHERAPP"), 1);
    for (const raw::Rec& r : recs) {
        if (r.type == "APPID" && raw::up(raw::val(raw::body_of(t, r), 2).value_or("")) == "OTHERAPP") {
            EXPECT_EQ(raw::val(raw::body_of(t, r), 2), "otherApp");
        }
        if (r.type == "TABLE" && raw::val(raw::body_of(t, r), 2) == "APPID") {
            // Group 70 of the table head holds the number of its records, so a record added
            // without raising it would leave the head wrong.
            EXPECT_EQ(std::stoll(raw::val(raw::body_of(t, r), 70).value_or("0")), static_cast<long long>(apps.size()));
        }
    }

    // The handle seed lies above every handle, the new ones included.
    EXPECT_GT(raw::seed(t), raw::max_handle(t));
    EXPECT_GT(Handle::parse_hex(xh)->value(), 0x2Cu);
}

// Proxies name their class by its place among the CLASS records; the written file numbers its
// classes anew, so the classes they name are kept and their numbers follow.
TEST(DxfRawMerge, ProxiesKeepTheClassesTheyName) {
    // Builds one CLASS record. Group 281 tells whether the class is an entity (1) or an object
    // (0), so WALL_CLASS fits the proxy entity and THING_CLASS the proxy object.
    auto klass = [](std::string name, std::string entity) {
        return Groups{{0, "CLASS"}, {1, name}, {2, "Db" + name}, {3, "App"}, {90, "1"}, {280, "0"}, {281, entity}};
    };
    // Class numbers start at 500 and follow the order of the CLASS records, so FIRST_CLASS is 500,
    // WALL_CLASS 501 and THING_CLASS 502. The proxy entity's group 91 names 501 and the proxy
    // object's names 502.
    const std::string bytes = file(
        {section("CLASSES", concat({klass("FIRST_CLASS", "0"), klass("WALL_CLASS", "1"), klass("THING_CLASS", "0")})),
         section("ENTITIES", {{0, "ACAD_PROXY_ENTITY"}, {5, "2B"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"},
                              {100, "AcDbProxyEntity"}, {90, "498"}, {91, "501"}, {95, "31"}, {70, "0"},
                              {93, "8"}, {310, "AB"}, {94, "0"}}),
         section("OBJECTS", concat({{{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "MY_THINGS"},
                                     {350, "40"}},
                                    {{0, "ACAD_PROXY_OBJECT"}, {5, "40"}, {330, "C"}, {100, "AcDbProxyObject"},
                                     {90, "499"}, {91, "502"}, {95, "31"}, {70, "0"}, {93, "8"}, {310, "CD"}, {94, "0"}}}))});
    Drawing d = read_ok(bytes);
    ASSERT_TRUE(d.foreign);
    TagList t = written(d);
    std::vector<std::string> classes;
    std::map<std::string, std::int64_t> proxy_class;
    // One pass collects the class names in written order, which fixes their numbers, and the class
    // number each proxy now carries in group 91.
    for (const raw::Rec& r : raw::written_records(t)) {
        auto body = raw::body_of(t, r);
        if (r.type == "CLASS") classes.push_back(raw::val(body, 1).value_or(""));
        if (r.type == "ACAD_PROXY_ENTITY" || r.type == "ACAD_PROXY_OBJECT")
            proxy_class[r.type] = std::stoll(raw::val(body, 91).value_or("0"));
    }
    // Both proxies have to be there before the lookups below, as a map's operator[] would quietly
    // add a 0 for a missing one.
    ASSERT_EQ(proxy_class.size(), 2u);
    for (auto [type, name] : {std::pair{"ACAD_PROXY_ENTITY", "WALL_CLASS"}, std::pair{"ACAD_PROXY_OBJECT", "THING_CLASS"}}) {
        SCOPED_TRACE(type);
        // Turns the number back into a place among the written classes: 501 would mean the second
        // one, classes[1]. The two range checks after it stop the test before a number outside the
        // list is used as an index.
        std::int64_t n = proxy_class[type] - 500;
        ASSERT_GE(n, 0);
        ASSERT_LT(static_cast<std::size_t>(n), classes.size());
        EXPECT_EQ(classes[static_cast<std::size_t>(n)], name);
    }
    // A class no proxy names is not kept.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "FIRST_CLASS"), 0);
}

// Two kinds of kept data that belong to records the model does understand: a colour book name on a
// line, and an extension dictionary on a layer. Layer 30 names dictionary 41, which lists XRECORDs
// 50 and 52.
TEST(DxfRawMerge, ColourBookAndLayerDictionary) {
    const std::string bytes = file(
        {section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "1"}, {0, "LAYER"}, {5, "30"},
                            {102, "{ACAD_XDICTIONARY"}, {360, "41"}, {102, "}"}, {330, "2"}, {100, "AcDbSymbolTableRecord"},
                            {100, "AcDbLayerTableRecord"}, {2, "Walls"}, {70, "0"}, {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"}}),
         section("ENTITIES", owned_line("2A", {})),
         section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
                             {0, "DICTIONARY"}, {5, "41"}, {330, "30"}, {100, "AcDbDictionary"}, {3, "ACAD_SORTENTS"},
                             {350, "50"}, {3, "MY_DATA"}, {350, "52"},
                             {0, "XRECORD"}, {5, "50"}, {330, "41"}, {100, "AcDbXrecord"},
                             {0, "XRECORD"}, {5, "52"}, {330, "41"}, {100, "AcDbXrecord"}, {1, "mine"}})});
    // The line carries a colour-book name beside its true colour.
    std::string with_book = bytes;
    // This text stands once in the file, in the line's record, since the layer's records use other
    // subclass markers. The groups 420 and 430 are put right behind the line's layer; 16711680 is
    // 0xFF0000, pure red.
    const std::string marker = "AcDbEntity\n8\n0\n";
    with_book.replace(with_book.find(marker), marker.size(), marker + "420\n16711680\n430\nBOOK$RED\n");
    Drawing d = read_ok(with_book);
    TagList t = written(d);
    auto ln = by_handle(t, "2A");
    ASSERT_TRUE(ln);
    EXPECT_EQ(raw::val(raw::body_of(t, *ln), 430), "BOOK$RED");

    // The layer points at its kept dictionary, with what it listed.
    std::optional<raw::Rec> layer;
    for (const raw::Rec& r : raw::written_records(t))
        if (r.type == "LAYER" && raw::val(raw::body_of(t, r), 2) == "Walls") layer = r;
    ASSERT_TRUE(layer);
    // The dictionary's handle is taken from the head of the written layer and then followed, so
    // the test holds whatever handle the dictionary is given.
    auto xd = raw::head(raw::body_of(t, *layer)).xdict;
    ASSERT_TRUE(xd);
    auto dict = by_handle(t, *xd);
    ASSERT_TRUE(dict);
    auto entries = raw::entries(raw::body_of(t, *dict));
    // Both entries come back in the order of the file, the standard ACAD_SORTENTS name as well as
    // the application's own.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "ACAD_SORTENTS");
    EXPECT_EQ(entries[1].first, "MY_DATA");
    EXPECT_EQ(raw::val(raw::body_of(t, *by_handle(t, entries[1].second)), 1), "mine");
    // The link has to hold both ways: the layer names the dictionary, and the dictionary names the
    // layer as its owner.
    EXPECT_EQ(raw::val(raw::body_of(t, *dict), 330), handle_of(t, *layer));

    // After a colour change the name is not written.
    const auto h = d.model.begin()->get()->handle;
    // The book name describes the colour that was read. Left beside a new index colour 3, it would
    // name a colour the line no longer has.
    ASSERT_TRUE(d.modify_entity(h, [](Entity& e) { e.common.color = brivok_color::Color::index(3); }));
    TagList t2 = written(d);
    EXPECT_FALSE(raw::val(raw::body_of(t2, *by_handle(t2, "2A")), 430));
}

// A layer renamed keeps what was kept of it: the handle it was read with, its extension
// dictionary and what that lists, other applications' data. Renamed back, it writes as before.
TEST(DxfRawMerge, RenamedRecordKeepsWhatWasKeptOfIt) {
    // Layer 30 carries all three sorts of kept data: its handle, an extension dictionary 41 with
    // XRECORD 52 in it, and extended data of another application.
    const std::string bytes = file(
        {section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "1"}, {0, "LAYER"}, {5, "30"},
                            {102, "{ACAD_XDICTIONARY"}, {360, "41"}, {102, "}"}, {330, "2"}, {100, "AcDbSymbolTableRecord"},
                            {100, "AcDbLayerTableRecord"}, {2, "Walls"}, {70, "0"}, {62, "7"}, {6, "Continuous"},
                            {1001, "OTHERAPP"}, {1000, "kept"}, {0, "ENDTAB"}}),
         section("ENTITIES", owned_line("2A", {})),
         section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
                             {0, "DICTIONARY"}, {5, "41"}, {330, "30"}, {100, "AcDbDictionary"}, {3, "MY_DATA"},
                             {350, "52"}, {0, "XRECORD"}, {5, "52"}, {330, "41"}, {100, "AcDbXrecord"}, {1, "mine"}})});
    Drawing d = read_ok(bytes);
    // Written before the rename, as the measure for the last check of the test.
    const TagList before = written(d);
    auto layer_named = [](const TagList& t, std::string_view name) {
        std::optional<raw::Rec> found;
        for (const raw::Rec& r : raw::written_records(t))
            if (r.type == "LAYER" && raw::val(raw::body_of(t, r), 2) == name) found = r;
        return found;
    };
    // Copies of a drawing share their kept data through this pointer. Holding it here shows
    // whether the rename made new data or changed the shared data under the other copies.
    const auto shared = d.foreign;
    d.layer("Walls")->name = "Outer Walls";
    // Kept data of a named record is found by its name, so changing the layer's name alone would
    // part the two. This second step moves the data to the new name.
    d.rename_kept(Drawing::Named::Layer, "Walls", "Outer Walls");
    EXPECT_NE(d.foreign, shared) << "the kept data of the drawing before is left as it was";
    const TagList t = written(d);
    auto layer = layer_named(t, "Outer Walls");
    ASSERT_TRUE(layer);
    auto body = raw::body_of(t, *layer);
    EXPECT_EQ(handle_of(t, *layer), "30");
    // The tag is searched for directly because it belongs to the extended data at the record's
    // end.
    EXPECT_TRUE(std::any_of(body.begin(), body.end(), [](const Tag& g) { return g.code == 1000 && raw::text_of(g) == "kept"; }));
    auto xd = raw::head(body).xdict;
    ASSERT_TRUE(xd);
    auto entries = raw::entries(raw::body_of(t, *by_handle(t, *xd)));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(raw::val(raw::body_of(t, *by_handle(t, entries[0].second)), 1), "mine");

    d.layer("Outer Walls")->name = "Walls";
    // The old name is given in lower case although the layer was called "Outer Walls": record
    // names in a drawing are matched without regard to case.
    d.rename_kept(Drawing::Named::Layer, "outer walls", "Walls");
    // Whole lists are compared, so handles, order and kept data all have to come back, not just
    // the layer's name.
    EXPECT_EQ(written(d), before);
}

// A group dissolved takes what was kept of it along: a later group given its name (an unnamed
// one takes the lowest free number again) has none of the old one's handle or other applications'
// data, while a rename still carries them.
TEST(DxfRawMerge, RemovedRecordLeavesNothingToItsNamesake) {
    const std::string bytes = file(
        {section("ENTITIES", concat({owned_line("2A", {}), owned_line("2B", {})})),
         section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "ACAD_GROUP"},
                             {350, "D"}, {0, "DICTIONARY"}, {5, "D"}, {330, "C"}, {100, "AcDbDictionary"}, {3, "*A1"},
                             {350, "E0"}, {0, "GROUP"}, {5, "E0"}, {330, "D"}, {100, "AcDbGroup"}, {300, "old"},
                             {70, "1"}, {71, "1"}, {340, "2A"}, {1001, "OTHERAPP"}, {1000, "about 2A"}})});
    Drawing d = read_ok(bytes);
    ASSERT_EQ(d.groups.size(), 1u);
    // A GROUP record does not carry its own name; the dictionary entry that lists it does. So the
    // entries of all dictionaries are searched, and the handle found is followed to the record.
    auto group_named = [](const TagList& t, std::string_view name) {
        std::optional<raw::Rec> found;
        for (const raw::Rec& r : raw::written_records(t))
            if (r.type == "DICTIONARY")
                for (const auto& [entry, h] : raw::entries(raw::body_of(t, r)))
                    if (entry == name) found = by_handle(t, h);
        return found;
    };
    auto holds = [](const TagList& t, const raw::Rec& r, std::string_view text) {
        auto body = raw::body_of(t, r);
        return std::any_of(body.begin(), body.end(), [&](const Tag& g) { return g.code == 1000 && raw::text_of(g) == text; });
    };
    {
        // The rename is tried on a copy, which leaves d as it was read for the second half of the
        // test.
        Drawing renamed = d;
        renamed.groups[0].name = "Kept";
        renamed.rename_kept(Drawing::Named::Group, "*A1", "Kept");
        const TagList t = written(renamed);
        auto g = group_named(t, "Kept");
        ASSERT_TRUE(g);
        EXPECT_EQ(handle_of(t, *g), "E0");
        EXPECT_TRUE(holds(t, *g, "about 2A"));
    }
    const auto shared = d.foreign;
    d.groups.clear();
    // The name is given in lower case and still has to match "*A1". The forgetting comes before
    // the new group is written, as the new one has the same name and would otherwise be taken for
    // the old.
    d.forget_kept(Drawing::Named::Group, "*a1");
    EXPECT_NE(d.foreign, shared) << "the kept data of the drawing before is left as it was";
    // The new group has the old name but another description and another member, 2B, so a note
    // about 2A would be false on it.
    d.groups.push_back(brivok_doc::tables::Group{"*A1", "new", {Handle(0x2B)}, true});
    const TagList t = written(d);
    auto g = group_named(t, "*A1");
    ASSERT_TRUE(g);
    EXPECT_NE(handle_of(t, *g), "E0");
    EXPECT_FALSE(holds(t, *g, "about 2A"));
}

// Records the writer makes itself (a layout, a table head) keep their extension dictionaries and
// what those hold; an empty one is kept too.
TEST(DxfRawMerge, RecordsTheWriterMakesKeepTheirExtensionDictionaries) {
    // Three dictionaries hang on three kinds of record. Layout 22 has 50, which lists XRECORD 51;
    // the head of the LAYER table has 60, whose one entry is the empty dictionary 61; and layer 30
    // has 62, which is empty.
    const std::string bytes = file(
        {section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {102, "{ACAD_XDICTIONARY"}, {360, "60"}, {102, "}"},
                            {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"}, {0, "LAYER"}, {5, "30"},
                            {102, "{ACAD_XDICTIONARY"}, {360, "62"}, {102, "}"}, {330, "2"},
                            {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"}, {2, "Walls"}, {70, "0"},
                            {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"}}),
         section("ENTITIES", owned_line("2A", {})),
         section("OBJECTS",
                 {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "ACAD_LAYOUT"}, {350, "1A"},
                  {0, "DICTIONARY"}, {5, "1A"}, {330, "C"}, {100, "AcDbDictionary"}, {3, "Model"}, {350, "22"},
                  {0, "LAYOUT"}, {5, "22"}, {102, "{ACAD_REACTORS"}, {330, "1A"}, {102, "}"},
                  {102, "{ACAD_XDICTIONARY"}, {360, "50"}, {102, "}"}, {330, "1A"}, {100, "AcDbPlotSettings"},
                  {100, "AcDbLayout"}, {1, "Model"}, {70, "1"}, {71, "0"},
                  {0, "DICTIONARY"}, {5, "50"}, {330, "22"}, {100, "AcDbDictionary"}, {3, "THUMBNAIL"}, {360, "51"},
                  {0, "XRECORD"}, {5, "51"}, {330, "50"}, {100, "AcDbXrecord"}, {1, "picture"},
                  {0, "DICTIONARY"}, {5, "60"}, {330, "2"}, {100, "AcDbDictionary"}, {3, "STATES"}, {360, "61"},
                  {0, "DICTIONARY"}, {5, "61"}, {330, "60"}, {100, "AcDbDictionary"},
                  {0, "DICTIONARY"}, {5, "62"}, {330, "30"}, {100, "AcDbDictionary"}})});
    Drawing d = read_ok(bytes);
    TagList t = written(d);
    // Finds a record by its type and by a name in the given group, and returns the dictionary it
    // points at. The whole body is searched because a layout can carry group 1 more than once, the
    // first for its plot settings. A matching record without a dictionary is passed over.
    auto xdict_of = [&t](std::string_view type, std::string_view name, int code) -> std::optional<raw::Rec> {
        for (const raw::Rec& r : raw::written_records(t)) {
            auto body = raw::body_of(t, r);
            if (r.type != type || std::none_of(body.begin(), body.end(), [&](const Tag& g) {
                    return g.code == code && raw::text_of(g) == name;
                }))
                continue;
            if (auto xd = raw::head(body).xdict) return by_handle(t, *xd);
        }
        return std::nullopt;
    };
    auto layout = xdict_of("LAYOUT", "Model", 1);
    ASSERT_TRUE(layout);
    auto entries = raw::entries(raw::body_of(t, *layout));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(raw::val(raw::body_of(t, *by_handle(t, entries[0].second)), 1), "picture");
    auto table = xdict_of("TABLE", "LAYER", 2);
    ASSERT_TRUE(table);
    EXPECT_EQ(raw::entries(raw::body_of(t, *table)).size(), 1u);
    auto layer = xdict_of("LAYER", "Walls", 2);
    // For the empty dictionary this is the check that counts: it shows that the layer still points
    // at a dictionary and that the dictionary was written.
    ASSERT_TRUE(layer);
    EXPECT_TRUE(raw::entries(raw::body_of(t, *layer)).empty());
}

// Builds an entity the model does not understand from a type name and raw groups. The layer is
// passed apart from the groups because it is written from the model: a group 8 among the tags does
// not decide it.
Entity unknown(std::uint64_t h, std::string type, std::vector<RawTag> tags, std::string layer = "0") {
    Entity e{Handle(h), {}, EntityKind(Unknown{std::move(type), std::move(tags)})};
    e.common.layer = std::move(layer);
    return e;
}
// A known entity with a chosen handle. The tests set it between unknown ones to have a written
// neighbour whose place can be checked.
Entity a_line(std::uint64_t h) {
    return Entity{Handle(h), {}, EntityKind(brivok_doc::entity::Line{{0, 0, 0}, {1, 1, 0}})};
}

// Checks where unknown entities go and which groups frame them, in the model, in the first layout
// and in a second one. The expected places follow from the order of the pushes, so a push moved
// here changes what the checks below must say.
TEST(DxfRawMerge, UnknownEntitiesInEverySpace) {
    Drawing d = Drawing::bare();
    // The entities below get handles picked by hand between 100 and 120. Starting the counter at
    // 0x1000 keeps the handles the drawing gives out itself clear of them.
    d.next_handle = brivok_doc::HandleCounter(0x1000);
    ASSERT_GE(d.layouts.size(), 2u);
    // These groups carry a frame of their own that is out of date: handle 99, reactors, owner 88,
    // the paper space flag and layer "old". None of it may reach the file; AcDbMine and group 40
    // have to.
    std::vector<RawTag> kept = {{5, "99"}, {102, "{ACAD_REACTORS"}, {330, "77"}, {102, "}"}, {330, "88"},
                                {100, "AcDbEntity"}, {67, "1"}, {8, "old"}, {100, "AcDbMine"}, {40, "2.5"}};
    ASSERT_TRUE(d.model.push(unknown(0x100, "MYENT", kept, "Walls")));
    ASSERT_TRUE(d.model.push(unknown(0x101, "VERTEX", kept)));
    ASSERT_TRUE(d.model.push(unknown(0x102, " MYENT", kept)));
    ASSERT_TRUE(d.layouts[0].entities.push(unknown(0x110, "MYENT", kept)));
    // This one has no AcDbEntity marker, which tries the other place for the paper space flag.
    ASSERT_TRUE(d.layouts[1].entities.push(unknown(0x120, "MYENT", {{100, "AcDbMine"}})));
    ASSERT_TRUE(d.layouts[0].entities.push(a_line(0x111)));
    // Written before the first layout's entity 111, after the model's last one.
    ASSERT_TRUE(d.model.push(a_line(0x103)));
    ASSERT_TRUE(d.model.push(unknown(0x104, "MYENT", {})));
    TagList t = written(d);

    auto m = by_handle(t, "100");
    ASSERT_TRUE(m);
    auto b = raw::body_of(t, *m);
    // The handle is the entity's own, 100, and not the 99 among its groups. The owner and the
    // layer likewise come from where the entity now stands.
    EXPECT_EQ(b[0], Tag::text(5, "100"));
    EXPECT_EQ(b[1], Tag::text(330, block_record_handle(t, "*Model_Space")));
    EXPECT_EQ(b[2], Tag::text(100, "AcDbEntity"));
    EXPECT_EQ(b[3], Tag::text(8, "Walls"));
    EXPECT_EQ(b[4], Tag::text(100, "AcDbMine"));
    // The kept text "2.5" is written as a real number, the type that group code 40 has in DXF.
    EXPECT_EQ(b[5], Tag::real(40, 2.5));
    // Six groups in all, so the kept reactors, the old owner and the old 67 were left out and not
    // just moved further back.
    EXPECT_EQ(b.size(), 6u);
    EXPECT_EQ(m->end, by_handle(t, "103")->start);  // placed before the next written entity
    EXPECT_FALSE(by_handle(t, "101"));              // VERTEX
    EXPECT_FALSE(by_handle(t, "102"));              // blank around the type
    auto last = by_handle(t, "104");
    ASSERT_TRUE(last);
    // The model's last one goes where the first layout's written entities begin; that layout's
    // own unknown entity, which precedes its line, follows it.
    EXPECT_EQ(last->end, by_handle(t, "110")->start);
    // Together with the check above this fixes the order 104, 110, 111: the end of the model, then
    // the first layout.
    EXPECT_EQ(by_handle(t, "110")->end, by_handle(t, "111")->start);

    // Paper space: 67 1 right after the entity marker, or after the owner without one.
    auto p = by_handle(t, "110");
    ASSERT_TRUE(p);
    auto pb = raw::body_of(t, *p);
    // The first layout's entities are written under *Paper_Space in the ENTITIES section; the
    // second layout's stand inside its own block in BLOCKS.
    EXPECT_EQ(pb[1], Tag::text(330, block_record_handle(t, "*Paper_Space")));
    EXPECT_EQ(pb[2], Tag::text(100, "AcDbEntity"));
    EXPECT_EQ(pb[3], Tag::integer(67, 1));
    auto q = by_handle(t, "120");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->section, "BLOCKS");
    auto qb = raw::body_of(t, *q);
    EXPECT_EQ(qb[1], Tag::text(330, block_record_handle(t, "*Paper_Space0")));
    EXPECT_EQ(qb[2], Tag::integer(67, 1));
    // The entity came without a layer group, so the model's layer, "0" here, is written for it.
    EXPECT_EQ(qb[3], Tag::text(8, "0"));
    auto after = raw::written_records(t);
    // Looks up the record that begins where the unknown entity ends. The second layout holds
    // nothing else, so its block has to close right there.
    auto it = std::find_if(after.begin(), after.end(), [&](const raw::Rec& r) { return r.start == q->end; });
    ASSERT_NE(it, after.end());
    EXPECT_EQ(it->type, "ENDBLK");
    EXPECT_GT(raw::seed(t), raw::max_handle(t));
}

// The common properties an edit set on an unknown entity are written from the model, in place of
// the groups the file gave; an untouched one keeps its own groups exactly.
TEST(DxfRawMerge, UnknownEntityTakesTheCommonPropertiesEditsSet) {
    using brivok_color::Color;
    // Two groups 62 stand here. The first, before AcDbMine, is the entity's colour; the second
    // belongs to the entity's own data, and no edit of the colour may touch it. The blanks before
    // the first value are padding that the written integer does not keep.
    const std::vector<RawTag> kept = {{100, "AcDbEntity"}, {8, "Walls"},       {62, "     1"}, {430, "BOOK$RED"},
                                      {370, "25"},         {100, "AcDbMine"},  {62, "7"},      {40, "2.5"}};
    // Writes the same kept groups with the given common properties and returns the written body.
    // Each call starts from a new drawing, so no case sees the edits of another.
    auto body = [&](const brivok_doc::entity::Common& props) {
        Drawing d = Drawing::bare();
        Entity e = unknown(0x100, "MYENT", kept, "Walls");
        e.common = props;
        EXPECT_TRUE(d.model.push(std::move(e)));
        TagList t = written(d);
        auto r = by_handle(t, "100");
        EXPECT_TRUE(r);
        auto b = r ? raw::body_of(t, *r) : std::span<const Tag>{};
        return TagList(b.begin() + 2, b.end());  // after the handle and the owner
    };
    brivok_doc::entity::Common as_read;
    // These values have to agree with the kept groups: layer Walls, 62 with 1, 370 with 25. A
    // value that differed would count as an edit, and the group would be written from the model.
    as_read.layer = "Walls";
    as_read.color = Color::index(1);
    as_read.lineweight = brivok_doc::entity::Lineweight::mm100(25);
    // As read: the kept groups as they were (the second 62 belongs to the entity's own data).
    EXPECT_EQ(body(as_read), (TagList{Tag::text(100, "AcDbEntity"), Tag::text(8, "Walls"), Tag::integer(62, 1),
                                      Tag::text(430, "BOOK$RED"), Tag::integer(370, 25), Tag::text(100, "AcDbMine"),
                                      Tag::integer(62, 7), Tag::real(40, 2.5)}));
    // A colour, a linetype and a transparency set since: the model's groups after the layer; the
    // colour book name of the old colour goes.
    brivok_doc::entity::Common edited = as_read;
    edited.color = Color::index(3);
    edited.linetype = "HIDDEN";
    // Group 440 holds the opacity in its lowest byte under the flag 0x2000000. Half of 255 is
    // 127.5, which comes out as 127.
    edited.transparency = brivok_doc::entity::Transparency::percent(50);
    EXPECT_EQ(body(edited), (TagList{Tag::text(100, "AcDbEntity"), Tag::text(8, "Walls"), Tag::text(6, "HIDDEN"),
                                     Tag::integer(62, 3), Tag::integer(370, 25), Tag::integer(440, 0x2000000 + 127),
                                     Tag::text(100, "AcDbMine"), Tag::integer(62, 7), Tag::real(40, 2.5)}));
    // Back to ByLayer: no colour group at all.
    edited = as_read;
    // A default colour means ByLayer, which a DXF entity states by having no group 62. The book
    // name goes with the old colour, while the untouched lineweight stays.
    edited.color = Color();
    EXPECT_EQ(body(edited), (TagList{Tag::text(100, "AcDbEntity"), Tag::text(8, "Walls"), Tag::integer(370, 25),
                                     Tag::text(100, "AcDbMine"), Tag::integer(62, 7), Tag::real(40, 2.5)}));
}

// Runs add_appids alone on a list made by hand, where the names used on the line have to be
// matched with those in the APPID table. ACAD is used and already listed as " acad ", so neither
// case nor blanks around a name may lead to a second record for it.
TEST(DxfRawMerge, ApplicationIds) {
    // The seed in the header, 50, lies below the line's handle 60. New handles therefore have to
    // be counted from the highest handle in the list: 61, 62, 63.
    TagList t = tags_of({{0, "SECTION"}, {2, "HEADER"}, {9, "$HANDSEED"}, {5, "50"}, {0, "ENDSEC"},
                         {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "APPID"}, {5, "9"}, {70, "2"},
                         {0, "APPID"}, {5, "12"}, {2, " acad "}, {0, "XAPPID"}, {5, "13"},
                         {0, "APPID"}, {5, "14"}, {2, "SEP"}, {0, "ENDTAB"}, {0, "ENDSEC"},
                         {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "60"}, {1001, "ACAD"}, {1001, "zeta"},
                         {1001, "Sep"}, {1001, "ZETA"}, {1001, "AcadAnnotative"}, {0, "ENDSEC"}, {0, "EOF"}});
    raw::add_appids(t);
    std::vector<std::pair<std::string, std::string>> added;  // handle, name
    // The table's own records have the handles 12 and 14, so a handle above 14 marks a record as
    // added.
    for (const raw::Rec& r : raw::written_records(t))
        if (r.type == "APPID" && Handle::parse_hex(handle_of(t, r))->value() > 0x14)
            added.emplace_back(handle_of(t, r), *raw::val(raw::body_of(t, r), 2));
    // The new records stand in alphabetical order and not in order of use. "zeta" and "ZETA" make
    // one record, with the spelling used last.
    EXPECT_EQ(added, (std::vector<std::pair<std::string, std::string>>{{"61", "AcadAnnotative"}, {"62", "Sep"}, {"63", "ZETA"}}));
    // Each group 0 begins a record, so SECTION, ENDSEC and SECTION come before the table head,
    // which makes it the fourth.
    auto table = raw::written_records(t)[3];
    // The head said 2, and three records were added.
    EXPECT_EQ(raw::val(raw::body_of(t, table), 70), "5");
    auto recs = raw::written_records(t);
    auto endtab = std::find_if(recs.begin(), recs.end(), [](const raw::Rec& r) { return r.type == "ENDTAB"; });
    EXPECT_EQ(std::prev(endtab)->type, "APPID");
    // A record added to a table names the table's head as its owner, 9 here.
    EXPECT_EQ(raw::val(raw::body_of(t, *std::prev(endtab)), 330), "9");
}

// ---- Real files: read, write, read again.

struct Summary {
    // What a file holds, without handles, as these may change from one writing to the next. Types
    // are kept in multisets, so an entity lost or written twice shows up even if others of its
    // type remain. Applications form a plain set: what matters is whether a name is still there,
    // not how often it is used.
    std::multiset<std::string> entity_types;
    std::multiset<std::string> object_types;
    std::multiset<std::string> classes;
    std::set<std::string> apps;
};

// Collects the contents of a drawing from its model, layouts and blocks, and from its kept data,
// so that a drawing and its reread copy can be compared.
Summary summary(const Drawing& d) {
    Summary s;
    // Dimension and arrowhead blocks are drawn anew on writing: their contents are the writer's.
    std::vector<const Entity*> ents;
    for (const auto& e : d.model) ents.push_back(e.get());
    for (const auto& l : d.layouts)
        for (const auto& e : l.entities) ents.push_back(e.get());
    for (const auto& [name, b] : d.blocks)
        if (!raw::up(name).starts_with("*D") && !name.starts_with("_"))
            for (const auto& e : b->entities) ents.push_back(e.get());
    for (const auto* e : ents) {
        // The question mark keeps unknown types apart from known kinds, which go in by number. An
        // entity understood in one reading and unknown in the other therefore counts as a
        // difference.
        if (const auto* u = e->kind.get_if<EntityKind::Type::Unknown>()) s.entity_types.insert("?" + u->dxf_type);
        else s.entity_types.insert(std::to_string(static_cast<int>(e->kind.type())));
    }
    if (d.foreign) {
        for (const auto& o : d.foreign->objects) s.object_types.insert(o.dxf_type);
        // The first group 1 of a class is its name; the loop stops there so that each class is
        // counted once.
        for (const auto& c : d.foreign->classes)
            for (const RawTag& g : c)
                if (g.code == 1) {
                    s.classes.insert(raw::up(g.value));
                    break;
                }
        // Names go in as upper case because an application's id may be written in the spelling of
        // another use.
        auto apps = [&](const std::vector<RawTag>& x) {
            for (const RawTag& g : x)
                if (g.code == 1001) s.apps.insert(raw::up(g.value));
        };
        for (const auto& [h, x] : d.foreign->by_handle) apps(x.xdata);
        for (const auto& [id, x] : d.foreign->by_name) apps(x.xdata);
    }
    return s;
}

// Tells what each side has beyond the other, for the failure message. set_difference needs sorted
// input, which multisets give, and it minds counts: a type held three times on one side and once
// on the other is named twice.
std::string diff(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
    std::vector<std::string> only_a, only_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
    std::string out = "\n first only:";
    for (const auto& s : only_a) out += " " + s;
    out += "\n second only:";
    for (const auto& s : only_b) out += " " + s;
    return out;
}

// A model large enough to be merged and mended in parts side by side, with what changes spread
// through it: kept xdata, unknown entities, and damaged kept data near the end. The list is the
// one a single thread makes.
TEST(DxfRawMerge, LargeListMergedInPartsAsOnePass) {
    Groups entities;
    const int n = 90'000;
    // Handles run from 0x100 upwards in file order. The last-but-two entity, 89997, is a multiple
    // of neither 997 nor 701, so it does reach the branch for damaged data.
    for (int i = 0; i < n; ++i) {
        std::ostringstream h;
        h << std::hex << std::uppercase << 0x100 + i;
        if (i % 997 == 0) {
            entities.insert(entities.end(), {{0, "MYENT"}, {5, h.str()}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"},
                                             {100, "AcDbMine"}, {40, std::to_string(i)}});
        } else if (i % 701 == 0) {
            const Groups g = owned_line(h.str(), {{1001, "OTHERAPP"}, {1000, std::to_string(i)}});
            entities.insert(entities.end(), g.begin(), g.end());
        } else if (i == n - 3) {
            // A lone X kept as read: dropped as it is written.
            entities.insert(entities.end(), {{0, "MYENT"}, {5, h.str()}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"},
                                             {100, "AcDbMine"}, {10, "1"}, {40, "2"}});
        } else {
            const Groups g = owned_line(h.str());
            entities.insert(entities.end(), g.begin(), g.end());
        }
    }
    // Layers enough that the application ids' table lies far into the list.
    Groups layers{{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "9000"}};
    // The handle is a number's decimal digits, later read as hexadecimal: the first layer gets
    // 0x196608. The entities end at 0x1608F, so the two ranges do not meet.
    for (int i = 0; i < 9'000; ++i)
        layers.insert(layers.end(), {{0, "LAYER"}, {5, std::to_string(0x30000 + i)}, {330, "2"}, {100, "AcDbSymbolTableRecord"},
                                     {100, "AcDbLayerTableRecord"}, {2, "L" + std::to_string(i)}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"}});
    layers.push_back({0, "ENDTAB"});
    Drawing d = read_ok(file({section("TABLES", layers), section("ENTITIES", entities)}));
    ASSERT_TRUE(d.foreign);
    EXPECT_FALSE(d.foreign->by_handle.empty());
    const TagList all = written(d);
    // Writes the same drawing again with one core. Parts merged side by side may differ in time
    // but not in result, so fresh handles and the order of the tags have to agree with this list.
    const TagList one = with_one_core([&] { return written(d); });
    // The sizes are compared first, as a difference there says more than the single true or false
    // of the full comparison. That one is not an EXPECT_EQ, which would try to print both lists.
    ASSERT_EQ(all.size(), one.size());
    EXPECT_TRUE(all == one);

    std::size_t mine = 0, apps = 0;
    const auto recs = raw::written_records(all);
    // The application gets its one record in its table, however far into the list that lies.
    auto table = std::find_if(recs.begin(), recs.end(), [&](const raw::Rec& r) { return r.type == "TABLE" && raw::val(raw::body_of(all, r), 2) == "APPID"; });
    ASSERT_NE(table, recs.end());
    // The layers stand before this table. As read they are 9,000 records of nine groups each,
    // 81,000 tags, which puts the table beyond the first 65,536.
    EXPECT_GT(table->start, std::size_t{1} << 16);
    auto endtab = std::find_if(table, recs.end(), [](const raw::Rec& r) { return r.type == "ENDTAB"; });
    // Counted once between the table's head and its end, and once more over the whole list. Both
    // being 1 means that no record of that name stands outside the table.
    EXPECT_EQ(std::count_if(table, endtab, [&](const raw::Rec& r) { return r.type == "APPID" && raw::val(raw::body_of(all, r), 2) == "OTHERAPP"; }), 1);
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [&](const raw::Rec& r) { return r.type == "APPID" && raw::val(raw::body_of(all, r), 2) == "OTHERAPP"; }), 1);
    for (const raw::Rec& r : recs) {
        mine += r.type == "MYENT" ? 1 : 0;
        const auto body = raw::body_of(all, r);
        // Whole tags are compared, so both the code 1001 and the name have to match.
        apps += std::count(body.begin(), body.end(), Tag::text(1001, "OTHERAPP"));
    }
    // Multiples of 997 from 0 to 89,999 number 91, and the damaged entity is one more, 92 in all.
    EXPECT_EQ(mine, static_cast<std::size_t>((n + 996) / 997 + 1));
    // The division gives 128 multiples of 701 above 0; 0 itself went to the unknown entities.
    // Common multiples of 701 and 997 would also go there, but the first is 698,897, beyond n.
    EXPECT_EQ(apps, static_cast<std::size_t>(n / 701 - n / (701 * 997)));
    std::ostringstream damaged_handle;
    damaged_handle << std::hex << std::uppercase << 0x100 + n - 3;
    auto damaged = by_handle(all, damaged_handle.str());
    ASSERT_TRUE(damaged);
    const auto body = raw::body_of(all, *damaged);
    // The X without a Y is gone, but the group 40 behind it is still there: the repair takes out
    // the broken point and leaves the rest of the entity.
    EXPECT_TRUE(std::none_of(body.begin(), body.end(), [](const Tag& g) { return g.code == 10; }));
    EXPECT_TRUE(std::any_of(body.begin(), body.end(), [](const Tag& g) { return g.code == 40; }));
}

// Reads each .dxf file below the test data, writes it, reads the result and compares the two
// summaries. Without the data directory the test is skipped, not failed.
TEST(DxfRawMerge, RealFilesKeepWhatTheyHold) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(BRIVOK_TESTDATA) / "real";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no test data";
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".dxf") continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        auto first = brivok_io::read(bytes, e.path().string());
        ASSERT_TRUE(first) << e.path();
        auto out = brivok_io::write_with(*first, "x.dxf", brivok_io::WriteOptions{});
        ASSERT_TRUE(out) << e.path() << ": " << out.error().display();
        auto second = brivok_io::read(*out, "x.dxf");
        ASSERT_TRUE(second) << e.path();
        Summary a = summary(*first), b = summary(*second);
        EXPECT_EQ(a.entity_types, b.entity_types) << e.path() << diff(a.entity_types, b.entity_types);
        EXPECT_EQ(a.object_types, b.object_types) << e.path() << diff(a.object_types, b.object_types);
        EXPECT_EQ(a.classes, b.classes) << e.path();
        EXPECT_EQ(a.apps, b.apps) << e.path();
        ++files;
    }
    // Without this, a directory holding no .dxf file would let the test pass with nothing
    // compared.
    EXPECT_GT(files, 0);
}

}  // namespace

namespace {

// The written records called K1: table records and blocks by their name, objects by the
// dictionary entry naming them; each as (type, handle, whether it holds the text "old").
std::vector<std::tuple<std::string, std::string, bool>> k1_records(const TagList& t) {
    // The first pass gathers the handles that dictionaries list as K1, because a listed object may
    // come before or after its dictionary. The second pass can then decide on each record at once.
    std::set<std::string> listed;
    for (const raw::Rec& r : raw::written_records(t))
        if (r.type == "DICTIONARY")
            for (const auto& [entry, h] : raw::entries(raw::body_of(t, r)))
                if (entry == "K1") listed.insert(h);
    std::vector<std::tuple<std::string, std::string, bool>> out;
    for (const raw::Rec& r : raw::written_records(t)) {
        auto body = raw::body_of(t, r);
        const std::string h = handle_of(t, r);
        // A block would otherwise count more than once; its BLOCK_RECORD, which stands in the
        // TABLES section, speaks for it. Dictionaries are left out as they only do the listing.
        const bool named = r.type != "DICTIONARY" && r.type != "BLOCK" && r.type != "ENDBLK" &&
                           (r.section == "TABLES" ? raw::val(body, 2) == "K1" : listed.contains(h));
        if (!named) continue;
        const bool old = std::any_of(body.begin(), body.end(), [](const Tag& g) { return g.code == 1000 && raw::text_of(g) == "old"; });
        out.emplace_back(r.type, h, old);
    }
    return out;
}

// A file whose records called K1, of every kind, carry another application's data.
std::string file_with_kept_k1() {
    Drawing d = Drawing::new_metric();
    d.layers.emplace_back("K1");
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("K1", "", {0.5, -0.25}));
    // Copies the first row, so the new record has valid contents and differs in name alone. The
    // drawing must already hold a row of that kind. The row is copied out before push_back, which
    // may move the rows in memory.
    auto named_copy = [](auto& rows) {
        auto r = rows.front();
        r.name = "K1";
        rows.push_back(std::move(r));
    };
    named_copy(d.text_styles);
    named_copy(d.dim_styles);
    named_copy(d.mleader_styles);
    named_copy(d.table_styles);
    d.blocks["K1"] = std::make_shared<brivok_doc::tables::Block>("K1");
    d.layouts.emplace_back("K1", 3);
    brivok_doc::tables::NamedView view{};
    view.name = "K1";
    view.width = view.height = 1;
    d.views.push_back(view);
    brivok_doc::tables::Ucs ucs{};
    ucs.name = "K1";
    d.ucss.push_back(ucs);
    // The file is made by writing the drawing and adding the other application's data to the
    // written tags, so the reader meets that data as it would in any file.
    const TagList t = written(d);
    std::set<std::size_t> ends;  // where a K1 record ends
    const auto k1 = k1_records(t);
    std::set<std::string> handles;
    for (const auto& [type, h, old] : k1) handles.insert(h);
    // A record ends at the index where the next one begins. Extended data has to be the last thing
    // in a record, so that index is where it is put in.
    for (const raw::Rec& r : raw::written_records(t))
        if (handles.contains(handle_of(t, r)) && r.section != "BLOCKS") ends.insert(r.end);
    Groups g;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The two groups go in before tag i, the first tag of the following record. No K1 record
        // ends the list, as section ends and EOF follow.
        if (ends.contains(i)) g.insert(g.end(), {{1001, "OTHERAPP"}, {1000, "old"}});
        g.emplace_back(t[i].code, t[i].str());
    }
    return text_of(g);
}

}  // namespace

// A record removed takes its kept data along: one of its name made later, of any kind, is
// written with a handle of its own and none of the old record's data, and the file holds no
// handle twice. Undone (the drawing before), the old record is written as it was read.
TEST(DxfRawMerge, RecordOfAGoneOnesNameIsWrittenAsNew) {
    const Drawing read = read_ok(file_with_kept_k1());
    const auto as_read = k1_records(written(read));
    // One record for each of the ten cases below. With fewer, a kind would drop out and its case
    // would have nothing to check.
    ASSERT_EQ(as_read.size(), 10u);
    // All have to carry the mark "old" at the start; otherwise its absence later would prove
    // nothing.
    for (const auto& [type, h, old] : as_read) EXPECT_TRUE(old) << type;
    using Named = Drawing::Named;
    struct Case {
        Named kind;
        std::vector<std::string> types;
        std::function<void(Drawing&)> remove;
    };
    // Makes a function that removes the rows called K1 from the given member. It serves the kinds
    // held in lists with a name in each row; blocks are held by name and get their own function.
    auto drop = [](auto member) {
        return [member](Drawing& d) { std::erase_if(d.*member, [](const auto& r) { return r.name == "K1"; }); };
    };
    const std::vector<Case> cases = {
        {Named::Layer, {"LAYER"}, drop(&Drawing::layers)},
        {Named::Linetype, {"LTYPE"}, drop(&Drawing::linetypes)},
        {Named::TextStyle, {"STYLE"}, drop(&Drawing::text_styles)},
        {Named::DimStyle, {"DIMSTYLE"}, drop(&Drawing::dim_styles)},
        {Named::MLeaderStyle, {"MLEADERSTYLE"}, drop(&Drawing::mleader_styles)},
        {Named::TableStyle, {"TABLESTYLE"}, drop(&Drawing::table_styles)},
        {Named::Block, {"BLOCK_RECORD"}, [](Drawing& d) { d.blocks.erase("K1"); }},
        {Named::Layout, {"LAYOUT"}, [](Drawing& d) { std::erase_if(d.layouts, [](const auto& l) { return l.name == "K1"; }); }},
        {Named::View, {"VIEW"}, drop(&Drawing::views)},
        {Named::Ucs, {"UCS"}, drop(&Drawing::ucss)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types.front());
        Drawing d = read;
        d.forget_kept_of_gone(read);
        // Nothing is gone between a drawing and its copy, so the kept data has to stay the very
        // same object and not an equal copy.
        ASSERT_EQ(d.foreign, read.foreign);
        Drawing removed = d;
        c.remove(removed);
        // Compares the drawing after the removal with the one before it, and reports that
        // something was forgotten.
        ASSERT_TRUE(removed.forget_kept_of_gone(d));
        Drawing again = read;  // the same records made anew
        // The records all exist again, K1 of the removed kind included, but with the kept data
        // from after the removal. This is the state in which a new record has a gone one's name.
        again.foreign = removed.foreign;
        const TagList t = written(again);
        std::map<std::string, int> seen;
        for (const raw::Rec& r : raw::written_records(t)) {
            if (auto h = handle_of(t, r); !h.empty()) {
                // Counts each handle as it comes up; a second record with the same one makes the
                // count 2.
                EXPECT_EQ(++seen[h], 1) << r.type << " " << h;
            }
        }
        for (const auto& [type, h, old] : k1_records(t)) {
            // The one kind that was removed has to come out new, without the mark and with another
            // handle. The other nine have to come out as they were read, so that forgetting one K1
            // does not reach the records of other kinds with the same name.
            const bool remade = std::ranges::find(c.types, type) != c.types.end();
            EXPECT_EQ(old, !remade) << type;
            // The type is enough to find the earlier record, as each kind has a single K1.
            const auto was = std::ranges::find_if(as_read, [&](const auto& r) { return std::get<0>(r) == type; });
            ASSERT_NE(was, as_read.end()) << type;
            EXPECT_EQ(h == std::get<1>(*was), !remade) << type;
        }
    }
}
