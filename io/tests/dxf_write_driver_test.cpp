// The driver's order and handle plan, the block records, blocks and entities sections.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#if defined(__linux__)
#endif

#include "base/parallel.hpp"
#include "doc/foreign.hpp"
#include "dxf/tag_writer.hpp"
#include "doc/json.hpp"
#include "io/dxf_read/read.hpp"
#include "io/dxf_write/plan.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/tests/dxf_write_sample.hpp"
#include "io/tests/dxf_write_support.hpp"
#include "io/tests/kit.hpp"

namespace brivok_io::test {
namespace {

using namespace brivok_doc;
using namespace brivok_doc::entity;
using Strings = std::vector<std::string>;

// Every handle of a record (groups 5 and 105, the $HANDSEED value left out).
std::vector<std::uint64_t> handles(const TagList& tags) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        bool seed = i > 0 && tags[i - 1].is(9, "$HANDSEED");
        if ((tags[i].code == 5 || tags[i].code == 105) && !seed) out.push_back(hex_value(tags[i].value.as_str()));
    }
    return out;
}

std::string seed(const TagList& tags) {
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        if (tags[i].is(9, "$HANDSEED")) return tags[i + 1].value.as_str();
    }
    return {};
}

std::vector<Rec> block_records(const TagList& t) {
    auto recs = table(t, "BLOCK_RECORD");
    recs.erase(recs.begin());
    return recs;
}

TEST(DxfWriteDriver, WriterHandlesStartAboveTheDrawingsOwn) {
    Drawing d;  // next handle 256
    EXPECT_EQ(block_records(write_tags(d)).front().get(5), "1100");
    d.next_handle = HandleCounter(0x5000);
    EXPECT_EQ(block_records(write_tags(d)).front().get(5), "6000");
}

TEST(DxfWriteDriver, HandlesAreUniqueAndTheSeedFollowsThem) {
    Drawing d = sample_drawing();
    TagList t = write_tags(d);
    ASSERT_FALSE(t.empty());
    EXPECT_TRUE(t.back().is(0, "EOF"));
    auto hs = handles(t);
    EXPECT_EQ(std::set<std::uint64_t>(hs.begin(), hs.end()).size(), hs.size());
    EXPECT_EQ(hex_value(seed(t)), *std::max_element(hs.begin(), hs.end()) + 1);
}

// A large model space is written in parts side by side; the file is the one a single pass
// writes: every entity in store order with its own handle, and the records the writer makes
// (vertices, attributes, the ends of their runs, the parts of a record without a handle)
// numbered on from one counter in file order, without gaps, each pointing at its own owner.
TEST(DxfWriteDriver, LargeModelSpaceWrittenAsOnePass) {
    Drawing d;
    std::vector<std::uint64_t> own;
    for (std::uint64_t i = 0; i < 40'000; ++i) {
        const std::uint64_t h = 0x100 + 3 * i;
        own.push_back(h);
        if (i % 5 == 0) {
            add_model(d, make(h, Polyline3d{{{0, 0, 0}, {1, 2, 3}, {static_cast<double>(i), 0, 0}}, false}));
        } else if (i % 5 == 1) {
            Insert ins;
            ins.block = "B";
            Attrib a;
            a.tag = "A";
            ins.attribs.push_back(a);
            add_model(d, make(h, std::move(ins)));
        } else {
            add_model(d, make(h, Line{{0, 0, 0}, {static_cast<double>(i), 1, 0}}));
        }
    }
    const TagList t = write_tags(d);
    ASSERT_FALSE(t.empty());
    std::vector<std::uint64_t> entities, made;
    std::string owner;
    for (const Rec& r : test::records(section(t, "ENTITIES"))) {
        const std::string type = r.type();
        const std::uint64_t h = hex_value(*r.get(5));
        if (type == "VERTEX" || type == "ATTRIB" || type == "SEQEND") {
            made.push_back(h);
            EXPECT_EQ(r.get(330), owner) << type;
        } else {
            entities.push_back(h);
            owner = *r.get(5);
        }
    }
    EXPECT_EQ(entities, own);
    ASSERT_EQ(made.size(), 8'000u * 4 + 8'000u * 2);
    for (std::size_t i = 1; i < made.size(); ++i) ASSERT_EQ(made[i], made[i - 1] + 1) << i;
    auto hs = handles(t);
    EXPECT_EQ(std::set<std::uint64_t>(hs.begin(), hs.end()).size(), hs.size());
    EXPECT_EQ(hex_value(seed(t)), *std::max_element(hs.begin(), hs.end()) + 1);

    // The text made without joining the parts into one list is the list's text; so it is for a
    // drawing read from a file, whose kept handles and records take the list whole.
    auto text = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(text);
    EXPECT_TRUE(*text == brivok_dxf::write_ascii_as(t, true));
    Drawing sample = sample_drawing();
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(sample, make(0x100000 + i, Line{{0, 0, 0}, {1, 2, 0}}));
    auto sample_text = brivok_io::dxf_write::ascii(sample, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(sample_text);
    EXPECT_TRUE(*sample_text == brivok_dxf::write_ascii_as(write_tags(sample), true));
    auto read = brivok_io::dxf_read::read(*sample_text);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->foreign);
    for (std::uint64_t i = 0; i < 100; ++i) add_model(*read, make(0x200000 + i, Line{{0, 0, 0}, {1, 1, 0}}));
    auto again = brivok_io::dxf_write::ascii(*read, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(again);
    const TagList again_tags = write_tags(*read);
    EXPECT_TRUE(*again == brivok_dxf::write_ascii_as(again_tags, true));
    // The seed's own record (the first XRECORD) holds the header's seed, and no other group does.
    const auto xrecords = records_of(section(again_tags, "OBJECTS"), "XRECORD");
    ASSERT_FALSE(xrecords.empty());
    EXPECT_EQ(xrecords.front().get(1), seed(again_tags));
    std::size_t seeds = 0;
    for (const Tag& g : again_tags) seeds += g.is(1, seed(again_tags)) ? 1 : 0;
    EXPECT_EQ(seeds, 1u);
}

// The groups in the lists the write made them in are, joined, the whole list: for a large model
// space, for many dimensions as well (their blocks made in parts too, so that a stretch of the
// list falls between parts), and for a read drawing whose list the merge joins.
TEST(DxfWriteDriver, PartsJoinedAreTheList) {
    Drawing lines;
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(lines, make(0x100 + i, Line{{0, 0, 0}, {1, 2, 0}}));
    Drawing dims = lines;
    for (std::uint64_t i = 0; i < 1'100; ++i) {
        Dimension dim;
        dim.kind = DimKind::linear(0.0);
        dim.defpt = {static_cast<double>(i), 3, 0};
        dim.p14 = {static_cast<double>(i), 0, 0};
        add_model(dims, make(0x20000 + i, dim));
    }
    auto read = brivok_io::dxf_read::read(brivok_dxf::write_ascii_as(write_tags(sample_drawing()), true));
    ASSERT_TRUE(read);
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(*read, make(0x200000 + i, Line{{0, 0, 0}, {1, 1, 0}}));
    const std::pair<const Drawing*, std::size_t> cases[] = {{&lines, 3}, {&dims, 4}, {&*read, 1}};
    for (const auto& [d, fewest] : cases) {
        SCOPED_TRACE(fewest);
        auto parts = brivok_io::dxf_write::tag_parts(*d, brivok_dxf::Version::AC1032);
        ASSERT_TRUE(parts);
        // One thread writes the list whole.
        if (brivok_base::hardware_threads() > 1) {
            EXPECT_GE(parts->size(), fewest);
        }
        TagList joined;
        for (const TagList& part : *parts) joined.insert(joined.end(), part.begin(), part.end());
        EXPECT_TRUE(joined == write_tags(*d));
    }
}

// A drawing that keeps read handles and nothing to merge: its large model space stays in parts
// beside the list to the end, and its text is still the whole list's.
TEST(DxfWriteDriver, KeptHandlesWithNothingToMergeWriteTheWholeModelSpace) {
    Drawing d;
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(d, make(0x100 + i, Line{{0, 0, 0}, {1, 2, 0}}));
    d.foreign = std::make_shared<Foreign>();
    d.foreign->handles.emplace_back(std::string("N\x1f") + "LAYER\x1f" + "0", Handle(0x10));
    ASSERT_TRUE(d.foreign->nothing_to_merge());
    auto text = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(text);
    EXPECT_TRUE(*text == brivok_dxf::write_ascii_as(write_tags(d), true));
}

// A new drawing's large model space becomes text as its parts are written, batch by batch; a part
// that meets records numbered by the writer keeps its groups from there on. Either way the text
// is the whole list's.
TEST(DxfWriteDriver, ModelSpaceTextMadeInBatchesIsTheListsText) {
    for (const std::uint64_t numbered_from : {std::uint64_t{70'000}, std::uint64_t{45'000}, std::uint64_t{0}}) {
        Drawing d;
        for (std::uint64_t i = 0; i < 70'000; ++i) {
            const double x = static_cast<double>(i);
            if (i >= numbered_from && i % 97 == 0)
                add_model(d, make(0x100 + i, Polyline3d{{{0, 0, 0}, {x, 2, 3}}, false}));
            else
                add_model(d, make(0x100 + i, Line{{x, 0, 0}, {x, 1, 0}}));
        }
        for (const bool unicode : {false, true}) {
            auto text = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, unicode);
            ASSERT_TRUE(text);
            EXPECT_TRUE(*text == brivok_dxf::write_ascii_as(write_tags(d), unicode)) << numbered_from << " " << unicode;
            // Binary: the parts stay groups beside the list, and the bytes are the whole list's.
            auto bytes = brivok_io::dxf_write::binary(d, brivok_dxf::Version::AC1032, unicode);
            ASSERT_TRUE(bytes);
            EXPECT_TRUE(*bytes == brivok_dxf::write_binary(write_tags(d), unicode)) << numbered_from << " " << unicode;
        }
    }
}

TEST(DxfWriteDriver, ReleasesDifferOnlyInAcadver) {
    Drawing d = sample_drawing();
    TagList older = write_tags(d, brivok_dxf::Version::AC1015);
    TagList newer = write_tags(d, brivok_dxf::Version::AC1032);
    ASSERT_EQ(older.size(), newer.size());
    std::vector<std::size_t> differ;
    for (std::size_t i = 0; i < older.size(); ++i) {
        if (!(older[i] == newer[i])) differ.push_back(i);
    }
    ASSERT_EQ(differ.size(), 1u);
    EXPECT_EQ(show(older[differ[0]]), "1 AC1015");
    EXPECT_EQ(show(newer[differ[0]]), "1 AC1032");
}

TEST(DxfWriteDriver, LayoutsInTabOrder) {
    Drawing d;
    d.layouts.emplace_back("C", 3);
    d.layouts.emplace_back("A", 1);
    d.layouts.emplace_back("B", 2);
    for (auto& l : d.layouts) ASSERT_TRUE(l.entities.push(make(0x100 + l.tabOrder, Circle{{0, 0, 0}, 1})));
    d.next_handle = HandleCounter(0x200);
    TagList t = write_tags(d);
    auto recs = block_records(t);
    ASSERT_EQ(recs.size(), 4u);
    Strings names, hs;
    for (const Rec& r : recs) names.push_back(*r.get(2)), hs.push_back(*r.get(5));
    EXPECT_EQ(names, (Strings{"*Model_Space", "*Paper_Space", "*Paper_Space0", "*Paper_Space1"}));
    EXPECT_EQ(hs, (Strings{"1200", "1201", "1202", "1203"}));

    // The first layout's entity sits in ENTITIES marked for paper space; the others in their blocks.
    auto ents = test::records(section(t, "ENTITIES"));
    ASSERT_EQ(ents.size(), 1u);
    EXPECT_EQ(ents[0].get(5), "101");
    EXPECT_EQ(ents[0].get(67), "1");
    EXPECT_EQ(ents[0].get(330), "1201");
    auto blocks = test::records(section(t, "BLOCKS"));
    Strings shape;
    for (const Rec& r : blocks) shape.push_back(r.type() + (r.get(67) ? "+67" : "") + " " + *r.get(330));
    EXPECT_EQ(shape, (Strings{"BLOCK 1200", "ENDBLK 1200", "BLOCK+67 1201", "ENDBLK+67 1201", "BLOCK+67 1202",
                              "CIRCLE 1202", "ENDBLK+67 1202", "BLOCK+67 1203", "CIRCLE 1203", "ENDBLK+67 1203"}));
}

TEST(DxfWriteDriver, WithoutLayoutsOnlyModelSpace) {
    Drawing d;
    add_model(d, make(0x30, Line{}));
    TagList t = write_tags(d);
    EXPECT_EQ(block_records(t).size(), 1u);
    // No paper-space marks (67 also names a table style's cell alignment in OBJECTS).
    for (const char* name : {"ENTITIES", "BLOCKS"}) {
        for (const Rec& r : test::records(section(t, name))) EXPECT_FALSE(r.get(67)) << name << " " << r.type();
    }
    EXPECT_EQ(test::records(section(t, "ENTITIES")).size(), 1u);
}

TEST(DxfWriteDriver, UserBlocks) {
    Drawing d;
    auto empty = std::make_shared<tables::Block>("Empty");
    empty->annotative = true;
    auto anon = std::make_shared<tables::Block>("*U7");
    anon->description = "generated";
    anon->base = {1, 2, 3};
    anon->units = 4;
    anon->explodable = false;
    ASSERT_TRUE(anon->entities.push(make(0x40, Line{})));
    d.blocks.emplace("Empty", empty);
    d.blocks.emplace("*U7", anon);
    d.next_handle = HandleCounter(0x41);
    TagList t = write_tags(d);

    auto recs = block_records(t);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(table(t, "BLOCK_RECORD").front().get(70), "3");
    EXPECT_EQ(recs[1].shown(), (Strings{"0 BLOCK_RECORD", "5 1101", "330 " + *table(t, "BLOCK_RECORD")[0].get(5),
                                        "100 AcDbSymbolTableRecord", "100 AcDbBlockTableRecord", "2 *U7", "340 0",
                                        "70 4", "280 0", "1001 ACAD", "1000 DesignCenter Data", "1002 {",
                                        "1070 1", "1070 4", "1002 }"}));
    // An annotative block is marked on its record, as its references are read elsewhere.
    const Strings annotative = recs[2].shown();
    EXPECT_EQ(Strings(annotative.end() - 6, annotative.end()),
              (Strings{"1001 AcadAnnotative", "1000 AnnotativeData", "1002 {", "1070 1", "1070 1", "1002 }"}));
    auto blocks = test::records(section(t, "BLOCKS"));
    ASSERT_EQ(blocks.size(), 7u);
    Strings anon_head = blocks[2].shown();
    EXPECT_EQ(Strings(anon_head.begin() + 4, anon_head.end()),
              (Strings{"8 0", "100 AcDbBlockBegin", "2 *U7", "70 1", "10 1.0", "20 2.0", "30 3.0", "3 *U7", "1 ",
                       "4 generated"}));
    EXPECT_EQ(blocks[3].type(), "LINE");
    EXPECT_EQ(blocks[3].get(330), "1101");
    EXPECT_EQ(blocks[5].type(), "BLOCK");
    EXPECT_EQ(blocks[5].get(70), "0");
    EXPECT_EQ(blocks[5].get(4), std::nullopt);
    EXPECT_EQ(blocks[6].type(), "ENDBLK");
}

TEST(DxfWriteDriver, ExternalReferenceBlocksAreMarked) {
    Drawing d;
    auto site = std::make_shared<tables::Block>("Site");
    site->xrefPath = "site.dxf";
    auto over = std::make_shared<tables::Block>("over");
    over->xrefPath = "o.dxf";
    over->overlay = true;
    d.blocks.emplace("Site", site);
    d.blocks.emplace("over", over);
    TagList t = write_tags(d);
    auto begins = records_of(section(t, "BLOCKS"), "BLOCK");
    ASSERT_EQ(begins.size(), 3u);
    EXPECT_EQ(begins[1].get(2), "Site");
    EXPECT_EQ(begins[1].get(70), "4");
    EXPECT_EQ(begins[1].get(1), "site.dxf");
    EXPECT_EQ(begins[2].get(70), "12");
    EXPECT_EQ(begins[2].get(1), "o.dxf");
    EXPECT_EQ(begins[0].get(1), "");
    EXPECT_EQ(block_records(t)[1].get(1), std::nullopt);
}

TEST(DxfWriteDriver, RefusesToWriteAHandleTwice) {
    // The same handle in model space and in a block definition.
    Drawing twice;
    add_model(twice, make(0x50, Line{}));
    auto b = std::make_shared<tables::Block>("B");
    ASSERT_TRUE(b->entities.push(make(0x50, Line{})));
    twice.blocks.emplace("B", b);
    auto r = dxf_write::tags(twice, brivok_dxf::Version::AC1032);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "the drawing was not written: the handle 50 would be given to two records");

    // An entity handle above the drawing's counter, where the writer's own handles run.
    Drawing ahead;
    ASSERT_TRUE(ahead.model.push(make(0x1100, Line{})));
    EXPECT_FALSE(dxf_write::tags(ahead, brivok_dxf::Version::AC1032));

    // A counter at the end of the range would repeat its last handle.
    Drawing full;
    full.next_handle = HandleCounter(~std::uint64_t{0} - 4);
    auto f = dxf_write::tags(full, brivok_dxf::Version::AC1032);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().display(),
              "the drawing was not written: the handle FFFFFFFFFFFFFFFF would be given to two records");
}

// A model space written in parts side by side: a handle given twice is found across the parts
// and the list around them, and the one named is the first met again in file order (not the
// least), on one core and on all.
TEST(DxfWriteDriver, RefusesAHandleTwiceAcrossTheParts) {
    Drawing d;
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(d, make(0x100 + i, Line{{0, 0, 0}, {1, 2, 0}}));
    auto b = std::make_shared<tables::Block>("B");
    ASSERT_TRUE(b->entities.push(make(0x9000, Line{})));  // before the model space
    d.blocks.emplace("B", b);
    d.layouts.emplace_back("Sheet", 1);
    ASSERT_TRUE(d.layouts[0].entities.push(make(0x150, Circle{{0, 0, 0}, 1})));  // after it
    const std::string twice = "the drawing was not written: the handle 9000 would be given to two records";
    auto r1 = with_one_core([&] { return dxf_write::tags(d, brivok_dxf::Version::AC1032); });
    ASSERT_FALSE(r1);
    EXPECT_EQ(r1.error().display(), twice);
    auto all = dxf_write::tags(d, brivok_dxf::Version::AC1032);
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().display(), twice);
    d.blocks.clear();
    auto r = dxf_write::tags(d, brivok_dxf::Version::AC1032);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "the drawing was not written: the handle 150 would be given to two records");
    d.layouts[0].entities = {};
    EXPECT_TRUE(dxf_write::tags(d, brivok_dxf::Version::AC1032));
}

// A drawing read from a file has its handles read back from the whole list; a handle given twice
// is found however far apart its records are.
TEST(DxfWriteDriver, RefusesAHandleTwiceInALargeReadDrawing) {
    Drawing sample = sample_drawing();
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(sample, make(0x100000 + i, Line{{0, 0, 0}, {1, 2, 0}}));
    auto text = brivok_io::dxf_write::ascii(sample, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(text);
    auto read = brivok_io::dxf_read::read(*text);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->foreign);
    auto b = std::make_shared<tables::Block>("Late");
    ASSERT_TRUE(b->entities.push(make(0x109C3F, Line{})));
    read->blocks.emplace("Late", b);
    auto r = brivok_io::dxf_write::ascii(*read, brivok_dxf::Version::AC1032, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "the drawing was not written: the handle 109C3F would be given to two records");

    // The same when the kept handles leave nothing to merge: the handles are then read as they
    // are kept, the header's seed no record's handle.
    Drawing kept;
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(kept, make(0x100 + i, Line{{0, 0, 0}, {1, 2, 0}}));
    kept.foreign = std::make_shared<Foreign>();
    kept.foreign->handles.emplace_back(std::string("N\x1f") + "LAYER\x1f" + "0", Handle(0x10));
    ASSERT_TRUE(kept.foreign->nothing_to_merge());
    ASSERT_TRUE(brivok_io::dxf_write::tag_parts(kept, brivok_dxf::Version::AC1032));
    auto late = std::make_shared<tables::Block>("Late");
    ASSERT_TRUE(late->entities.push(make(0x9C3F, Line{})));
    kept.blocks.emplace("Late", late);
    auto k = brivok_io::dxf_write::tag_parts(kept, brivok_dxf::Version::AC1032);
    ASSERT_FALSE(k);
    EXPECT_EQ(k.error().display(), "the drawing was not written: the handle 9C3F would be given to two records");
}

// A read drawing whose blocks make a stretch of the list long enough to be gone through in parts
// side by side, records lying across the parts' bounds: written again, its block records, blocks
// and block ends take back the handles they were read with, and the blocks added since (new
// records among the kept ones) are numbered alike on one core and on all.
TEST(DxfWriteDriver, ALongListReadAgainKeepsEveryReadHandle) {
    Drawing d;
    d.next_handle = HandleCounter(0x8000);
    for (std::uint64_t b = 0; b < 9'000; ++b) {
        auto block = std::make_shared<tables::Block>("B" + std::to_string(b));
        for (std::uint64_t i = 0; i < 3; ++i)
            ASSERT_TRUE(block->entities.push(make(0x100 + 3 * b + i, Line{{0, 0, 0}, {static_cast<double>(i), 1, 0}})));
        d.blocks.emplace(block->name, block);
    }
    auto text = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(text);
    auto read = brivok_io::dxf_read::read(*text);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->foreign);
    read->next_handle = HandleCounter(0x40000);  // the writer's new handles all differ from the read ones
    // Each user block's record, BLOCK and ENDBLK handles, by name.
    auto handles_of = [](const TagList& t) {
        std::map<std::string, Strings> out;
        for (const Rec& r : block_records(t))
            if (r.get(2)->starts_with("B")) out[*r.get(2)].push_back(*r.get(5));
        std::string block;
        for (const Rec& r : test::records(section(t, "BLOCKS"))) {
            if (r.type() == "BLOCK") block = *r.get(2);
            if ((r.type() == "BLOCK" || r.type() == "ENDBLK") && block.starts_with("B")) out[block].push_back(*r.get(5));
        }
        return out;
    };
    const auto before = handles_of(write_tags(d));
    ASSERT_EQ(before.size(), 9'000u);
    EXPECT_EQ(handles_of(write_tags(*read)), before);

    for (std::uint64_t b = 0; b < 3'000; ++b) {
        auto block = std::make_shared<tables::Block>("N" + std::to_string(b));
        ASSERT_TRUE(block->entities.push(make(0x20000 + b, Line{{0, 0, 0}, {1, 1, 0}})));
        read->blocks.emplace(block->name, block);
    }
    const TagList all = write_tags(*read);
    EXPECT_EQ(handles_of(all), before);
    EXPECT_TRUE(with_one_core([&] { return write_tags(*read); }) == all);
}

// A large model space read back from its own file is written in parts kept as groups, each let
// go as soon as its text is made: the text and binary saves give the bytes of the whole list
// written at once, on all cores and on one.
TEST(DxfWriteDriver, PartsLetGoAsTheirTextIsMadeWriteTheWholeList) {
    Drawing d;
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(d, make(0x100 + i, Line{{0, 0, 0}, {static_cast<double>(i) / 3.0, 1, 0}}));
    auto first = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(first);
    auto read = brivok_io::dxf_read::read(*first);
    ASSERT_TRUE(read);
    const TagList all = write_tags(*read);
    ASSERT_GT(all.size(), 300'000u);  // long enough to be made in pieces
    const std::string text = brivok_dxf::write_ascii_as(all, true);
    const std::string binary = brivok_dxf::write_binary(all, true);
    for (const bool one_core : {false, true}) {
        auto saved = [&] { return brivok_io::dxf_write::ascii(*read, brivok_dxf::Version::AC1032, true); };
        auto saved_binary = [&] { return brivok_io::dxf_write::binary(*read, brivok_dxf::Version::AC1032, true); };
        auto t = one_core ? with_one_core(saved) : saved();
        auto b = one_core ? with_one_core(saved_binary) : saved_binary();
        ASSERT_TRUE(t && b);
        // Compared whole: a diff of texts this long would not fit in memory.
        EXPECT_TRUE(*t == text) << one_core;
        EXPECT_TRUE(*b == binary) << one_core;
    }
}

// The entities the planning looks for are found by parts of a large drawing side by side; what
// it plans for them (here image definitions, named and numbered in turn) follows the entities'
// order as before.
TEST(DxfWriteDriver, PlansForScatteredEntitiesFollowTheirOrder) {
    Drawing d;
    const std::vector<std::pair<std::size_t, std::string>> images = {{50, "x/1.png"}, {9'000, "x/2.png"}, {19'990, "x/3.png"}};
    std::size_t next = 0;
    for (std::uint64_t i = 0; i < 20'000; ++i) {
        if (next < images.size() && images[next].first == i) {
            Image im;
            im.path = images[next++].second;
            im.name = "logo";
            im.size = {64, 48};
            im.pixelSize = {1, 1};
            add_model(d, make(0x100 + i, EntityKind(std::move(im))));
        } else {
            add_model(d, make(0x100 + i, Line{{0, 0, 0}, {1, 2, 0}}));
        }
    }
    const TagList t = write_tags(d);
    const auto defs = records_of(section(t, "OBJECTS"), "IMAGEDEF");
    ASSERT_EQ(defs.size(), 3u);
    Strings paths;
    for (const Rec& r : defs) paths.push_back(*r.get(1));
    EXPECT_EQ(paths, (Strings{"x/1.png", "x/2.png", "x/3.png"}));
    EXPECT_LT(hex_value(*defs[0].get(5)), hex_value(*defs[1].get(5)));
    EXPECT_LT(hex_value(*defs[1].get(5)), hex_value(*defs[2].get(5)));
}

// A model space of many chunks, some thinned unevenly, is gathered for the planning chunk by chunk
// side by side: the dimension blocks, named in the order the plan finds the dimensions, follow the
// store's order, a block definition's after the model's, on all cores as on one. Each dimension
// is written with its own block and text point, whether the point was read off its block or
// measured apart (those with overrides).
TEST(DxfWriteDriver, DimensionBlocksOfALargeModelSpaceFollowItsOrder) {
    Drawing d;
    auto dimension = [](double x) {
        Dimension dim;
        dim.kind = DimKind::linear(0.0);
        dim.defpt = {x, 3 + x / 1000, 0};
        dim.p13 = {x - 10 - x / 500, 0, 0};
        dim.p14 = {x, 0, 0};
        if (static_cast<std::uint64_t>(x) % 3 == 0) {
            nlohmann::json over = nlohmann::json::object();
            over["textHeight"] = 6.0;
            dim.overrides = brivok_doc::json::Object(over);
        }
        return dim;
    };
    std::vector<std::uint64_t> dims, thinned;
    for (std::uint64_t i = 0; i < 150'000; ++i) {
        const std::uint64_t h = 0x100 + i;
        if (i % 997 == 0 || i == 149'999) {
            dims.push_back(h);
            add_model(d, make(h, dimension(static_cast<double>(i))));
        } else {
            add_model(d, make(h, Line{{0, 0, 0}, {1, 2, 0}}));
            if ((i / 1024) % 7 == 3 && i % 3 != 0) thinned.push_back(h);
        }
    }
    std::vector<Handle> gone;
    for (std::uint64_t h : thinned) gone.emplace_back(h);
    ASSERT_EQ(d.model.remove_many(gone), gone.size());
    ASSERT_GE(d.model.chunk_count(), 140u);
    auto block = std::make_shared<tables::Block>("B");
    ASSERT_TRUE(block->entities.push(make(0x100000, dimension(-1.0))));
    d.blocks.emplace(block->name, block);

    const TagList t = write_tags(d);
    std::vector<std::uint64_t> found;
    Strings names;
    for (const Rec& r : test::records(section(t, "ENTITIES")))
        if (r.type() == "DIMENSION") {
            const std::uint64_t h = hex_value(*r.get(5));
            found.push_back(h);
            names.push_back(*r.get(2));
            const auto e = d.model.get(Handle(h));
            ASSERT_TRUE(e);
            const brivok_geom::Vec3 want = dxf_write::dim_text_point(d, *e->kind.get_if<EntityKind::Type::Dimension>());
            ASSERT_EQ(std::stod(*r.get(11)), want.x) << h;
            ASSERT_EQ(std::stod(*r.get(21)), want.y) << h;
        }
    EXPECT_EQ(found, dims);
    for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(names[i], "*D" + std::to_string(i + 1)) << i;
    std::string in_block;
    std::string block_name;
    for (const Rec& r : test::records(section(t, "BLOCKS"))) {
        if (r.type() == "BLOCK") block_name = *r.get(2);
        if (r.type() == "DIMENSION" && block_name == "B") in_block = *r.get(2);
    }
    EXPECT_EQ(in_block, "*D" + std::to_string(dims.size() + 1));
    EXPECT_TRUE(with_one_core([&] { return write_tags(d); }) == t);
}

TEST(DxfWriteDriver, MinimalObjects) {
    Drawing d;
    d.layouts.emplace_back("Sheet", 0);
    d.layouts[0].paperView = tables::PaperView{5, 4, 9};
    TagList t = write_tags(d);
    auto objs = test::records(section(t, "OBJECTS"));
    ASSERT_GE(objs.size(), 6u);
    EXPECT_EQ(objs[0].all(3), (Strings{"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MLEADERSTYLE", "ACAD_MLINESTYLE",
                                       "ACAD_PLOTSTYLENAME", "ACAD_TABLESTYLE", "BRIVOK_HANDSEED", "ACAD_SCALELIST"}));
    auto xrec = records_of(section(t, "OBJECTS"), "XRECORD");
    ASSERT_EQ(xrec.size(), 1u);
    // The handle seed's record holds the file's seed.
    EXPECT_EQ(xrec[0].all(1), (Strings{seed(t)}));
    auto layouts = records_of(section(t, "OBJECTS"), "LAYOUT");
    ASSERT_EQ(layouts.size(), 2u);
    // The model layout of a new drawing: the default page setup.
    const Rec& model = layouts[0];
    EXPECT_EQ(model.get(2), "none_device");
    EXPECT_EQ(model.get(4), "ANSI_A_(8.50_x_11.00_Inches)");
    EXPECT_EQ(model.all(70), (Strings{"688", "1"}));
    EXPECT_EQ(model.get(72), "0");
    EXPECT_EQ(model.get(73), "1");
    EXPECT_EQ(model.get(74), "5");
    EXPECT_EQ(model.get(75), "16");
    EXPECT_EQ(model.get(142), "1.0");
    EXPECT_EQ(model.get(1001), std::nullopt);
    // A paper layout with tab order 0 is written with 1, and its stored view as xdata.
    EXPECT_EQ(layouts[1].get(71), "1");
    EXPECT_EQ(layouts[1].get(1000), "PSVIEW");
    EXPECT_EQ(layouts[1].get(1040), "9.0");
    // Block records link to their layouts.
    auto recs = block_records(t);
    EXPECT_EQ(recs[0].get(340), model.get(5));
    EXPECT_EQ(recs[1].get(340), layouts[1].get(5));
    EXPECT_EQ(layouts[1].all(330).back(), recs[1].get(5));
}

TEST(DxfWriteDriver, MetricPlotScaleIsInMillimetres) {
    // A 1:50 sheet of a metric drawing is 1 mm to 50 units: written as inches it would plot
    // 25.4 times too large elsewhere.
    Drawing d;
    d.header.set_i64("MEASUREMENT", 1);
    d.layouts.emplace_back("Sheet", 1);
    d.layouts[0].pageSetup.scale = 0.02;
    const auto tags = write_tags(d);
    auto layouts = records_of(section(tags, "OBJECTS"), "LAYOUT");
    ASSERT_EQ(layouts.size(), 2u);
    for (const Rec& l : layouts) EXPECT_EQ(l.get(72), "1");
    EXPECT_EQ(layouts[1].get(142), "0.02");
}

}  // namespace
}  // namespace brivok_io::test
