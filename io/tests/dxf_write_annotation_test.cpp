// Dimensions with their generated blocks, arrowhead and table blocks, hatches and the other
// entity kinds written whole-file, where the plans made before the sections decide what is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <map>
#include <set>

#include "doc/dim_style.hpp"
#include "doc/gdt_frame.hpp"
#include "doc/json.hpp"
#include "doc/tables/block.hpp"
#include "dxf/tag_writer.hpp"
#include "io/dxf_read/read.hpp"
#include "io/dxf_write/plan.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/tests/dxf_write_support.hpp"

namespace brivok_io::test {
namespace {

using namespace brivok_doc::entity;
using brivok_color::Color;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_geom::Vec3;
using Strings = std::vector<std::string>;
using T = EntityKind::Type;

// The BLOCK record of a block name in the BLOCKS section and the entities up to its ENDBLK.
std::vector<Rec> block_section_records(const TagList& t, std::string_view name) {
    std::vector<Rec> out;
    bool in = false;
    for (const Rec& r : test::records(section(t, "BLOCKS"))) {
        if (r.type() == "BLOCK") in = r.get(2) == std::string(name);
        if (r.type() == "ENDBLK") in = false;
        if (in) out.push_back(r);
    }
    return out;
}

std::size_t count_blocks(const TagList& t, std::string_view name) {
    std::size_t n = 0;
    for (const Rec& r : records_of(section(t, "BLOCKS"), "BLOCK")) n += r.get(2) == std::string(name) ? 1 : 0;
    return n;
}

std::optional<std::string> record_handle(const TagList& t, std::string_view block) {
    for (const Rec& r : table(t, "BLOCK_RECORD"))
        if (r.get(2) == std::string(block)) return r.get(5);
    return std::nullopt;
}

Dimension linear_dim() {
    Dimension d;
    d.kind = DimKind::linear(0.0);
    d.defpt = {10, 3, 0};
    d.p13 = {0, 0, 0};
    d.p14 = {10, 0, 0};
    d.style = "Standard";
    return d;
}

TEST(DxfWriteDimBlocks, NewDimensionsGetConsecutiveBlocksOfTheirGeometry) {
    Drawing d;
    Common dim_layer;
    dim_layer.layer = "DIM";
    add_model(d, make(0x300, linear_dim(), dim_layer));
    Dimension second = linear_dim();
    second.defpt = {10, -3, 0};
    add_model(d, make(0x301, second));
    TagList t = write_tags(d);
    const auto d1 = record_handle(t, "*D1"), d2 = record_handle(t, "*D2");
    ASSERT_TRUE(d1 && d2);
    EXPECT_EQ(hex_value(*d2), hex_value(*d1) + 1);
    auto dims = records_of(section(t, "ENTITIES"), "DIMENSION");
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[0].get(2), "*D1");
    EXPECT_EQ(dims[1].get(2), "*D2");
    Strings types;
    for (const Rec& r : block_section_records(t, "*D1")) {
        if (r.type() == "BLOCK") continue;
        types.push_back(r.type());
        EXPECT_EQ(r.get(8), "DIM");
        EXPECT_EQ(r.get(62), "0");
    }
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "LINE");
    EXPECT_EQ(types.back(), "MTEXT");
    EXPECT_NE(std::find(types.begin(), types.end(), "SOLID"), types.end());
}

// The block's parts carry the colours, linetypes and lineweights the style gives them, since a
// reader draws the dimension from its block: ByBlock parts would lose them on the way.
TEST(DxfWriteDimBlocks, PartsTakeTheirStylesProperties) {
    Drawing d;
    brivok_doc::tables::DimStyle style;
    style.name = "Standard";
    style.dimLineColor = Color::index(1);
    style.extLineColor = Color::index(3);
    style.textColor = Color::index(5);
    style.dimLineweight = 50;
    style.extLinetype2 = "HIDDEN";
    d.dim_styles.push_back(style);
    add_model(d, make(0x300, linear_dim()));
    const TagList t = write_tags(d);
    std::map<std::string, std::set<std::string>> colors;  // by record type
    std::set<std::string> linetypes, weights;
    for (const Rec& r : block_section_records(t, "*D1")) {
        if (r.type() == "BLOCK") continue;
        colors[r.type()].insert(r.get(62).value_or("?"));
        linetypes.insert(r.get(6).value_or("ByLayer"));
        if (r.type() == "SOLID") weights.insert(r.get(370).value_or("?"));
    }
    EXPECT_EQ(colors["SOLID"], std::set<std::string>{"1"});
    EXPECT_EQ(colors["MTEXT"], std::set<std::string>{"5"});
    EXPECT_EQ(colors["LINE"], (std::set<std::string>{"1", "3"}));
    EXPECT_TRUE(linetypes.contains("HIDDEN"));
    EXPECT_EQ(weights, std::set<std::string>{"50"});
}

// An annotative dimension's block holds it as it is drawn: at the current annotation scale when
// it carries that one, else at its first scale; its text point (group 11) is that block's. One
// without scales keeps the style's size.
TEST(DxfWriteDimBlocks, AnAnnotativeDimensionsBlockIsAtTheScaleItIsDrawnAt) {
    struct Case {
        const char* current;
        std::vector<const char*> carried;
        double factor;
    };
    const std::vector<Case> cases = {
        {"1:50", {"1:20", "1:50"}, 50.0}, {"1:1", {"1:20", "1:50"}, 20.0}, {"1:50", {}, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current + std::string(" ") + std::to_string(c.carried.size()));
        Drawing d;
        d.anno_scales = {{"1:1", 1, 1}, {"1:20", 1, 20}, {"1:50", 1, 50}};
        d.header.set("CANNOSCALE", brivok_doc::header::HVal::text(c.current));
        Common common;
        for (const char* n : c.carried) common.annoScales.push_back(*d.anno_scale(n));
        add_model(d, make(0x300, linear_dim(), common));
        const TagList t = write_tags(d);
        std::vector<Rec> texts;
        for (const Rec& r : block_section_records(t, "*D1"))
            if (r.type() == "MTEXT") texts.push_back(r);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(std::stod(*texts[0].get(40)), 0.18 * c.factor, 1e-9);
        const auto dims = records_of(section(t, "ENTITIES"), "DIMENSION");
        ASSERT_EQ(dims.size(), 1u);
        EXPECT_EQ(dims[0].get(21), texts[0].get(20));
    }
}

// Obliques on isometric dimensions are written as the whole degrees they differ from the
// dimension's direction by, not as 299.99999999999994.
TEST(DxfWriteDimBlocks, IsometricObliquesAreWholeDegrees) {
    constexpr double deg = 0.017453292519943295;
    const double c = 86.60254037844386;
    const struct {
        bool aligned;
        double rotation;  // of a linear dimension, degrees
        Vec3 p14;
        double oblique;  // degrees
        const char* written;
    } cases[] = {{true, 0, {c, 50, 0}, -30, "300.0"},  {true, 0, {c, -50, 0}, 30, "60.0"},
                 {true, 0, {-c, 50, 0}, 90, "300.0"}, {false, 90, {0, 50, 0}, 30, "300.0"},
                 {true, 0, {0, 50, 0}, 150, "60.0"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.written);
        Drawing d;
        Dimension dim = linear_dim();
        dim.kind = k.aligned ? DimKind::of(DimKind::Tag::Aligned) : DimKind::linear(k.rotation * deg);
        dim.p13 = {0, 0, 0};
        dim.p14 = k.p14;
        dim.marks.oblique = k.oblique * deg;
        add_model(d, make(0x300, dim));
        const TagList t = write_tags(d);  // the records below look into it
        const auto dims = records_of(section(t, "ENTITIES"), "DIMENSION");
        ASSERT_EQ(dims.size(), 1u);
        ASSERT_TRUE(dims[0].get(52));
        EXPECT_EQ(*dims[0].get(52), k.written);
    }
}

TEST(DxfWriteDimBlocks, AnAngularDimensionKeepsItsArcAsAnArc) {
    // Lines from the origin at 0 and 39 degrees, the dimension arc of radius 5 between them.
    Drawing d;
    Dimension a;
    a.kind = DimKind::of(DimKind::Tag::Angular3P);
    a.p15 = {0, 0, 0};
    a.p13 = {10, 0, 0};
    a.p14 = {10 * std::cos(0.680678), 10 * std::sin(0.680678), 0};
    a.defpt = {5 * std::cos(0.34), 5 * std::sin(0.34), 0};
    a.style = "Standard";
    add_model(d, make(0x300, a));
    const TagList tags = write_tags(d);  // the records below look into it
    std::vector<Rec> arcs;
    for (const Rec& r : block_section_records(tags, "*D1")) {
        if (r.type() == "ARC") arcs.push_back(r);
    }
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(std::stod(*arcs[0].get(40)), 5.0, 1e-9);
    EXPECT_NEAR(std::stod(*arcs[0].get(10)), 0.0, 1e-9);
    const double sweep = std::stod(*arcs[0].get(51)) - std::stod(*arcs[0].get(50));
    EXPECT_GT(sweep, 20.0);  // degrees: the arc between the arrowheads, less any gap at the text
    EXPECT_LE(sweep, 39.0 + 1e-6);
}

// Many dimension blocks are written in parts side by side, beside a model space written so too;
// the file is the one a single pass writes: the blocks in the dimensions' order, their BLOCK and
// ENDBLK records numbered on from one counter in file order, every handle once, and the text
// made from the parts where they wait the text of the joined list, also written again after
// being read.
TEST(DxfWriteDimBlocks, ManyBlocksWrittenAsOnePass) {
    Drawing d;
    constexpr std::uint64_t kDims = 1'500;
    for (std::uint64_t i = 0; i < kDims; ++i) {
        Dimension dim = linear_dim();
        dim.defpt = {10, 3 + static_cast<double>(i), 0};
        add_model(d, make(0x1000 + i, dim));
    }
    for (std::uint64_t i = 0; i < 40'000; ++i) add_model(d, make(0x10000 + i, Line{{0, 0, 0}, {1, 2, 0}}));
    const TagList t = write_tags(d);
    Strings names;
    std::vector<std::uint64_t> ends;  // BLOCK and ENDBLK handles of the dimension blocks
    bool in_dim = false;
    for (const Rec& r : test::records(section(t, "BLOCKS"))) {
        if (r.type() == "BLOCK") {
            in_dim = r.get(2)->starts_with("*D");
            if (in_dim) names.push_back(*r.get(2));
        }
        if (in_dim && (r.type() == "BLOCK" || r.type() == "ENDBLK")) ends.push_back(hex_value(*r.get(5)));
    }
    ASSERT_EQ(names.size(), kDims);
    for (std::uint64_t i = 0; i < kDims; ++i) ASSERT_EQ(names[i], "*D" + std::to_string(i + 1));
    ASSERT_EQ(ends.size(), 2 * kDims);
    for (std::size_t i = 1; i < ends.size(); ++i) ASSERT_EQ(ends[i], ends[i - 1] + 1) << i;
    std::vector<std::uint64_t> hs;
    for (const Rec& r : test::records(t))
        if (auto h = r.get(5); h && r.type() != "SECTION") hs.push_back(hex_value(*h));
    EXPECT_EQ(std::set<std::uint64_t>(hs.begin(), hs.end()).size(), hs.size());

    auto text = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(text);
    EXPECT_TRUE(*text == brivok_dxf::write_ascii_as(t, true));
    auto read = brivok_io::dxf_read::read(*text);
    ASSERT_TRUE(read);
    auto again = brivok_io::dxf_write::ascii(*read, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again == brivok_dxf::write_ascii_as(write_tags(*read), true));
}

// A drawing as read from a file: a dimension naming *D3, whose entities have handles, its text
// where the file put it.
Drawing with_old_block(bool also_inserted) {
    Drawing d;
    auto old = std::make_shared<brivok_doc::tables::Block>("*D3");
    for (std::uint64_t h : {0x400, 0x401, 0x402, 0x403, 0x404, 0x405, 0x406, 0x407, 0x408, 0x409})
        (void)old->entities.push(make(h, Line{{0, 0, 0}, {1, 0, 0}}));
    d.blocks.emplace("*D3", old);
    Dimension dim = linear_dim();
    dim.block = "*D3";
    dim.textMid = {4, 7, 0};
    dim.measurement = 10.0;
    add_model(d, make(0x300, dim));
    if (also_inserted) {
        Insert ins;
        ins.block = "*D3";
        add_model(d, make(0x301, ins));
    }
    d.next_handle.raise_to(0x500);
    return d;
}

// A dimension no command changed keeps its block, its text point and its measurement as read;
// one that a command changed (its block name cleared) gets a block of its geometry and a text
// point measured from it, with the measurement it stores, and the old block, which nothing names
// any more, is not written.
TEST(DxfWriteDimBlocks, OnlyAChangedDimensionGetsANewBlock) {
    for (const bool inserted : {false, true}) {
        SCOPED_TRACE(inserted ? "also inserted" : "named by the dimension only");
        TagList t = write_tags(with_old_block(inserted));
        EXPECT_EQ(count_blocks(t, "*D3"), 1u);
        EXPECT_EQ(count_blocks(t, "*D1"), 0u);
        const Rec dim = records_of(section(t, "ENTITIES"), "DIMENSION").at(0);
        EXPECT_EQ(dim.get(2), "*D3");
        EXPECT_EQ(dim.get(11), "4.0");
        EXPECT_EQ(dim.get(21), "7.0");
        EXPECT_EQ(dim.get(42), "10.0");
        auto recs = block_section_records(t, "*D3");
        ASSERT_EQ(recs.size(), 11u);
        std::uint64_t want = 0x400;
        for (std::size_t i = 1; i < recs.size(); ++i) {
            EXPECT_EQ(recs[i].type(), "LINE");
            EXPECT_EQ(hex_value(*recs[i].get(5)), want++);
        }
    }

    Drawing changed = with_old_block(false);
    ASSERT_TRUE(changed.modify_entity(Handle(0x300), [](Entity& e) { e.kind.get_if<T::Dimension>()->block.reset(); }));
    TagList t = write_tags(changed);
    EXPECT_EQ(count_blocks(t, "*D3"), 0u);
    EXPECT_EQ(count_blocks(t, "*D1"), 1u);
    const Rec dim = records_of(section(t, "ENTITIES"), "DIMENSION").at(0);
    EXPECT_EQ(dim.get(2), "*D1");
    EXPECT_NE(dim.get(21), "7.0");
    EXPECT_EQ(dim.get(42), "10.0");
    auto recs = block_section_records(t, "*D1");
    ASSERT_GT(recs.size(), 2u);
    EXPECT_EQ(recs.back().type(), "MTEXT");
}

// A new block's name passes over every name a block of the drawing holds, in any case, also
// the names of old blocks that are not written again.
TEST(DxfWriteDimBlocks, NewBlockNamesPassOverTheNamesTheDrawingHolds) {
    Drawing d;
    for (const char* name : {"*d1", "*D2", "*D4"}) d.blocks.emplace(name, std::make_shared<brivok_doc::tables::Block>(name));
    add_model(d, make(0x300, linear_dim()));
    Dimension second = linear_dim();
    second.defpt = {10, -3, 0};
    add_model(d, make(0x301, second));
    TagList t = write_tags(d);
    const auto dims = records_of(section(t, "ENTITIES"), "DIMENSION");
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[0].get(2), "*D3");
    EXPECT_EQ(dims[1].get(2), "*D5");
    for (const char* gone : {"*D1", "*d1", "*D2", "*D4"}) EXPECT_EQ(count_blocks(t, gone), 0u) << gone;
}

// Many new blocks are named, given their records and numbered in parts side by side: the names
// still pass over the held ones in order across the parts' borders (a canonical number only),
// the records and definitions follow the dimensions' order, and the new handles run on from one
// counter without a gap.
TEST(DxfWriteDimBlocks, ManyNewBlocksAreNamedAndNumberedAsOneByOne) {
    Drawing d;
    const std::vector<std::string> held = {"*d1", "*D2", "*D4", "*D4502", "*D4503", "*d4504", "*D05", "*Dx", "*D8999"};
    for (const std::string& name : held) d.blocks.emplace(name, std::make_shared<brivok_doc::tables::Block>(name));
    constexpr std::size_t kDims = 9000;
    for (std::size_t i = 0; i < kDims; ++i) {
        Dimension dim = linear_dim();
        dim.defpt = {10, 3.0 + static_cast<double>(i % 7), 0};
        add_model(d, make(0x1000 + i, dim));
    }
    std::vector<std::string> want;
    const std::set<std::string> skip = {"*D1", "*D2", "*D4", "*D4502", "*D4503", "*D4504", "*D8999"};
    for (std::uint64_t n = 1; want.size() < kDims; ++n)
        if (std::string name = "*D" + std::to_string(n); !skip.contains(name)) want.push_back(std::move(name));

    TagList t = write_tags(d);
    const auto dims = records_of(section(t, "ENTITIES"), "DIMENSION");
    ASSERT_EQ(dims.size(), kDims);
    Strings named;
    for (const Rec& r : dims) named.push_back(r.get(2).value_or(""));
    EXPECT_TRUE(named == want);

    // The block records and the definitions, in the dimensions' order, with handles one after
    // another: the records' first, then the definitions' entities.
    Strings records, defined;
    std::vector<std::uint64_t> record_handles, entity_handles;
    for (const Rec& r : table(t, "BLOCK_RECORD"))
        if (r.type() == "BLOCK_RECORD" && r.get(2)->starts_with("*D")) {
            records.push_back(*r.get(2));
            record_handles.push_back(hex_value(*r.get(5)));
        }
    std::string block;
    for (const Rec& r : test::records(section(t, "BLOCKS"))) {
        if (r.type() == "BLOCK") {
            block = r.get(2).value_or("");
            if (block.starts_with("*D")) defined.push_back(block);
        } else if (r.type() != "ENDBLK" && block.starts_with("*D")) {
            entity_handles.push_back(hex_value(*r.get(5)));
        }
    }
    EXPECT_TRUE(records == want);
    EXPECT_TRUE(defined == want);
    ASSERT_EQ(record_handles.size(), kDims);
    ASSERT_GT(entity_handles.size(), kDims);
    for (std::size_t i = 1; i < record_handles.size(); ++i) ASSERT_EQ(record_handles[i], record_handles[i - 1] + 1) << i;
    for (std::size_t i = 1; i < entity_handles.size(); ++i) ASSERT_EQ(entity_handles[i], entity_handles[i - 1] + 1) << i;
    EXPECT_GT(entity_handles.front(), record_handles.back());
}

// A kept entity record names the block in its group 2; it is written back as it was, so the
// block stays.
TEST(DxfWriteDimBlocks, AnOldBlockNamedByAKeptEntityIsWritten) {
    Drawing d;
    auto old = std::make_shared<brivok_doc::tables::Block>("*D5");
    (void)old->entities.push(make(0x400, Line{}));
    d.blocks.emplace("*D5", old);
    add_model(d, make(0x300, Unknown{"ARC_DIMENSION", {{8, "0"}, {2, "*D5"}}}));
    TagList t = write_tags(d);
    EXPECT_EQ(count_blocks(t, "*D5"), 1u);
}

TEST(DxfWriteDimBlocks, ADimensionInABlockWithoutItsOwnBlockGetsOne) {
    Drawing d;
    auto part = std::make_shared<brivok_doc::tables::Block>("Part");
    (void)part->entities.push(make(0x300, linear_dim()));
    d.blocks.emplace("Part", part);
    d.next_handle.raise_to(0x400);
    TagList t = write_tags(d);
    std::optional<std::string> name;
    for (const Rec& r : block_section_records(t, "Part"))
        if (r.type() == "DIMENSION") name = r.get(2);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "*D1");
    EXPECT_EQ(count_blocks(t, "*D1"), 1u);
}

// A dimension's text point (group 11) is where its geometry puts the text with the style as
// named and the stroke font; its block's text is placed with the text style too. The point is
// read off the block's geometry only where the two are built alike: a text style's height or
// width moves the block's text off the point, and the overrides move both alike.
TEST(DxfWriteDimension, TextPointIsTheOneOfTheNamedStyleWhereTheBlockDiffers) {
    struct Case {
        const char* what;
        void (*change)(Drawing&, Dimension&);
        bool block_moves;
    };
    const Case cases[] = {
        {"alike", [](Drawing&, Dimension&) {}, false},
        {"overrides",
         [](Drawing&, Dimension& dim) {
             nlohmann::json over = nlohmann::json::object();
             over["textHeight"] = 6.0;
             dim.overrides = brivok_doc::json::Object(over);
         },
         false},
        {"text style height",
         [](Drawing& d, Dimension&) {
             brivok_doc::tables::TextStyle ts;
             ts.height = 6.0;
             d.text_styles.push_back(ts);
         },
         true},
        {"text style width",
         [](Drawing& d, Dimension&) {
             brivok_doc::tables::TextStyle ts;
             ts.widthFactor = 20.0;
             d.text_styles.push_back(ts);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        Dimension dim = linear_dim();
        c.change(d, dim);
        // Enough dimensions that the blocks' geometry is made in batches side by side.
        for (std::uint64_t i = 0; i < 200; ++i) add_model(d, make(0x300 + i, dim));
        const Vec3 want = dxf_write::dim_text_point(d, dim);
        const TagList t = write_tags(d);
        const auto dims = records_of(section(t, "ENTITIES"), "DIMENSION");
        ASSERT_EQ(dims.size(), 200u);
        for (const Rec& r : dims) {
            EXPECT_EQ(std::stod(*r.get(11)), want.x);
            EXPECT_EQ(std::stod(*r.get(21)), want.y);
        }
        std::optional<Vec3> block_text;
        for (const Rec& r : block_section_records(t, "*D1"))
            if (r.type() == "MTEXT") block_text = Vec3(std::stod(*r.get(10)), std::stod(*r.get(20)), 0.0);
        ASSERT_TRUE(block_text);
        EXPECT_EQ(block_text->x != want.x || block_text->y != want.y, c.block_moves);
    }
}

TEST(DxfWriteDimension, GroupsOverridesAndType) {
    Drawing d;
    auto user = std::make_shared<brivok_doc::tables::Block>("Tick");
    d.blocks.emplace("Tick", user);
    Dimension dim = linear_dim();
    nlohmann::json over = nlohmann::json::object();
    over["DIMCLRD"] = 1;
    over["arrowBlock1"] = "tick";
    dim.overrides = brivok_doc::json::Object(over);
    add_model(d, make(0x300, dim));
    Dimension ord;
    ord.kind = DimKind::ordinate(true);
    ord.userTextPos = true;
    ord.textMid = {1, 2, 0};
    add_model(d, make(0x301, ord));
    TagList t = write_tags(d);
    auto dims = records_of(section(t, "ENTITIES"), "DIMENSION");
    ASSERT_EQ(dims.size(), 2u);
    Strings s = dims[0].shown();
    auto at = std::find(s.begin(), s.end(), "1001 ACAD");
    ASSERT_NE(at, s.end());
    EXPECT_EQ(Strings(at, s.end()), (Strings{"1001 ACAD", "1000 DSTYLE", "1002 {", "1070 176", "1070 1", "1070 343",
                                             "1005 " + *record_handle(t, "Tick"), "1070 173", "1070 1", "1002 }"}));
    EXPECT_EQ(dims[0].get(50), "0.0");
    EXPECT_EQ(dims[0].get(52), std::nullopt);
    EXPECT_EQ(dims[1].get(70), "230");
    EXPECT_EQ(dims[1].get(11), "1.0");
    EXPECT_EQ(dims[1].get(1001), std::nullopt);
}

// An override back to no linetype, over a style that names one, is kept as the null handle:
// left out, the dimension read back is drawn with its style's linetype again.
TEST(DxfWriteDimension, AnOverrideToNoLinetypeIsKept) {
    Drawing d;
    Dimension dim = linear_dim();
    dim.overrides = brivok_doc::json::Object(nlohmann::json{{"dimLinetype", ""}, {"extLinetype2", " "}});
    add_model(d, make(0x300, dim));
    TagList t = write_tags(d);
    auto dims = records_of(section(t, "ENTITIES"), "DIMENSION");
    ASSERT_EQ(dims.size(), 1u);
    Strings s = dims[0].shown();
    auto at = std::find(s.begin(), s.end(), "1001 ACAD");
    ASSERT_NE(at, s.end());
    EXPECT_EQ(Strings(at, s.end()),
              (Strings{"1001 ACAD", "1000 DSTYLE", "1002 {", "1070 345", "1005 0", "1070 347", "1005 0", "1002 }"}));
}

TEST(DxfWriteArrowBlocks, ANamedArrowheadGetsOneSharedBlockAndAUserBlockIsUsedAsItIs) {
    Drawing d;
    brivok_doc::tables::DimStyle a;
    a.name = "A";
    a.arrowBlock = "_Dot";
    brivok_doc::tables::DimStyle b = a;
    b.name = "B";
    b.arrowBlock1 = "_DOT";
    b.arrowBlock2 = "Flag";
    d.dim_styles = {a, b};
    auto flag = std::make_shared<brivok_doc::tables::Block>("FLAG");
    d.blocks.emplace("FLAG", flag);
    TagList t = write_tags(d);
    EXPECT_EQ(count_blocks(t, "_Dot"), 1u);
    const std::string dot = *record_handle(t, "_Dot");
    auto styles = table(t, "DIMSTYLE");
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[1].get(342), dot);
    EXPECT_EQ(styles[2].get(343), dot);
    EXPECT_EQ(styles[2].get(344), record_handle(t, "FLAG"));
    // The arrowhead's block draws it with entities of colour ByBlock on layer 0.
    auto recs = block_section_records(t, "_Dot");
    ASSERT_GT(recs.size(), 1u);
    EXPECT_EQ(recs[1].get(8), "0");
    EXPECT_EQ(recs[1].get(62), "0");
}

TEST(DxfWriteHatch, SolidPatternAndGradient) {
    Drawing d;
    add_model(d, make(0x2F0, Line{{0, 0, 0}, {1, 0, 0}}));
    HatchLoop loop{{{{0, 0}, 0, 0, 0}, {{4, 0}, 0, 0, 0}, {{4, 3}, 0, 0, 0}}, true, {Handle(0x2F0), Handle(0x2F5)}};
    Hatch solid;
    solid.pattern = "SOLID";
    solid.solid = true;
    solid.loops = {loop};
    add_model(d, make(0x300, solid));
    Hatch assoc = solid;
    assoc.associative = true;
    add_model(d, make(0x301, assoc));
    Hatch ansi;
    ansi.pattern = "ANSI31";
    ansi.loops = {loop};
    ansi.loops[0].vertices[1].bulge = 0.5;
    add_model(d, make(0x302, ansi));
    Hatch grad = solid;
    grad.gradient = Gradient{std::string(300, 'g'), Color::index(1), Color::true_color({255, 0, 0}), 0.5, false};
    add_model(d, make(0x303, grad));
    TagList t = write_tags(d);
    auto h = records_of(section(t, "ENTITIES"), "HATCH");
    ASSERT_EQ(h.size(), 4u);
    // Solid: 76 then straight to 98; a loop without bulges has no 42; sources only when associative
    // and only those that still exist.
    Strings s = h[0].shown();
    auto at76 = std::find(s.begin(), s.end(), "76 1");
    ASSERT_NE(at76, s.end());
    EXPECT_EQ(*(at76 + 1), "98 0");
    EXPECT_EQ(h[0].get(70), "1");
    EXPECT_EQ(h[0].get(42), std::nullopt);
    EXPECT_EQ(h[0].get(97), "0");
    EXPECT_EQ(h[1].all(330).back(), "2F0");
    EXPECT_EQ(h[1].get(97), "1");
    // A built-in pattern writes its own lines; one bulge makes every vertex carry a 42.
    EXPECT_EQ(h[2].get(78), "1");
    EXPECT_EQ(h[2].get(53), "45.0");
    EXPECT_EQ(h[2].all(42).size(), 3u);
    // Gradient: the whole name in 470, 255 bytes of it in the xdata; colours by index and true colour.
    EXPECT_EQ(h[3].get(470), std::string(300, 'g'));
    EXPECT_EQ(h[3].all(1000).at(1), std::string(255, 'g'));
    EXPECT_EQ(h[3].all(63), (Strings{"1", "1"}));
    EXPECT_EQ(h[3].get(421), "16711680");
    EXPECT_EQ(h[3].get(461), "1.0");
}

// A hatch inside a block keeps its ties to the boundary objects of the same block; a tie to an
// object elsewhere in no space is left out as before.
TEST(DxfWriteHatch, TiesWithinABlockAreWritten) {
    Drawing d;
    auto block = std::make_shared<brivok_doc::tables::Block>("*U1");
    (void)block->entities.push(make(0x2F0, Circle{{0, 0, 0}, 1}));
    Hatch h;
    h.pattern = "SOLID";
    h.solid = true;
    h.associative = true;
    h.loops = {HatchLoop{{{{-1, 0}, 1, 0, 0}, {{1, 0}, 1, 0, 0}}, true, {Handle(0x2F0), Handle(0x2F5)}}};
    (void)block->entities.push(make(0x2F1, h));
    d.blocks.emplace("*U1", block);
    d.next_handle.raise_to(0x400);
    TagList t = write_tags(d);
    std::vector<Rec> hatches;
    for (const Rec& r : block_section_records(t, "*U1")) {
        if (r.type() == "HATCH") hatches.push_back(r);
    }
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_EQ(hatches[0].get(97), "1");
    EXPECT_EQ(hatches[0].all(330).back(), "2F0");
}

TEST(DxfWriteOther, TableWipeoutAndViewports) {
    Drawing d;
    auto taken = std::make_shared<brivok_doc::tables::Block>("*T1");
    d.blocks.emplace("*T1", taken);
    Table table;
    table.colWidths = {2};
    table.rowHeights.assign(20'000, 1.0);
    table.cells.assign(2, {TableCell{}});
    table.cells[0][0].text = std::string(600, 'x');
    add_model(d, make(0x300, table));
    add_model(d, make(0x301, Wipeout{{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}));
    d.layouts.emplace_back("Sheet", 1);
    Viewport off;
    off.id = 2;
    off.on = false;
    off.width = off.height = 1;
    (void)d.layouts[0].entities.push(make(0x302, off));
    d.next_handle.raise_to(0x400);
    TagList t = write_tags(d);

    auto tables = records_of(section(t, "ENTITIES"), "ACAD_TABLE");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].get(2), "*T2");
    EXPECT_EQ(tables[0].get(343), record_handle(t, "*T2"));
    EXPECT_EQ(tables[0].get(91), "10000");
    EXPECT_EQ(tables[0].all(171).size(), 10'000u);
    Strings cell = tables[0].shown();
    auto first = std::find_if(cell.begin(), cell.end(), [](const std::string& g) { return g.starts_with("2 x"); });
    ASSERT_NE(first, cell.end());
    EXPECT_EQ(first->size(), 2u + 250u);
    EXPECT_EQ((first + 1)->size(), 2u + 250u);
    EXPECT_EQ(*(first + 2), "1 " + std::string(100, 'x'));

    Rec w = records_of(section(t, "ENTITIES"), "WIPEOUT").at(0);
    EXPECT_EQ(w.all(11), (Strings{"2.0"}));
    EXPECT_EQ(w.get(22), "1.0");
    EXPECT_EQ(w.get(91), "5");
    EXPECT_EQ(w.all(14).front(), "-0.5");
    EXPECT_EQ(w.all(24).front(), "0.5");

    // The layout has no viewport of id 1: its sheet viewport is written first.
    auto vps = records_of(section(t, "ENTITIES"), "VIEWPORT");
    ASSERT_EQ(vps.size(), 2u);
    EXPECT_EQ(vps[0].get(1000), "PAPERVIEW");
    EXPECT_EQ(vps[1].get(68), "0");
    EXPECT_EQ(vps[1].get(90), std::to_string(32768 + 131072));
}

// A table record refers to its block at the table's insertion point: the block draws the table
// from that point, its top-left corner at the block's origin.
TEST(DxfWriteOther, TableBlockDrawsFromTheInsertionPoint) {
    Drawing d;
    Table table;
    table.insert = {10, 20, 0};
    table.colWidths = {2};
    table.rowHeights = {1};
    table.cells = {{TableCell{}}};
    table.cells[0][0].text = "a";
    add_model(d, make(0x300, table));
    d.next_handle.raise_to(0x400);
    TagList t = write_tags(d);

    auto tables = records_of(section(t, "ENTITIES"), "ACAD_TABLE");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(std::stod(*tables[0].get(10)), 10.0);
    EXPECT_EQ(std::stod(*tables[0].get(20)), 20.0);
    const std::string name = *tables[0].get(2);
    bool in = false;
    int lines = 0, texts = 0;
    for (const Rec& r : test::records(section(t, "BLOCKS"))) {
        if (r.type() == "BLOCK") in = r.get(2) == name;
        if (!in) continue;
        if (r.type() == "LINE") {
            ++lines;
            for (std::int32_t code : {10, 11}) {
                const double x = std::stod(*r.get(code)), y = std::stod(*r.get(code + 10));
                EXPECT_TRUE((x == 0.0 || x == 2.0) && (y == 0.0 || y == -1.0)) << x << " " << y;
            }
        }
        if (r.type() == "MTEXT") {
            ++texts;
            EXPECT_DOUBLE_EQ(std::stod(*r.get(10)), 0.06);  // the cell margin from the left edge
            EXPECT_DOUBLE_EQ(std::stod(*r.get(20)), -0.5);  // the middle of the row
        }
    }
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(texts, 1);
}

// Layers frozen in a viewport are named by their layer records (331), where every reader looks;
// only a name with no record stays in the extended data. Reading takes both, the records' first,
// and still reads the extended data alone as files written before hold it.
// A viewport is written clipped by a boundary on its own sheet, and unclipped by one that lies in
// model space (as it is drawn).
TEST(DxfWriteOther, ViewportClippedByItsOwnSheetOnly) {
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own);
        Drawing d = Drawing::new_imperial();
        ASSERT_FALSE(d.layouts.empty());
        const brivok_doc::entity::Circle ring{{0, 0, 0}, 1};
        if (own) {
            (void)d.layouts[0].entities.push(make(0x301, ring));
        } else {
            (void)d.model.push(make(0x301, ring));
        }
        Viewport vp;
        vp.id = 2;
        vp.width = vp.height = 1;
        vp.clip = Handle(0x301);
        (void)d.layouts[0].entities.push(make(0x302, vp));
        d.next_handle.raise_to(0x400);
        const TagList t = write_tags(d);
        const auto vps = records_of(section(t, "ENTITIES"), "VIEWPORT");
        ASSERT_FALSE(vps.empty());
        const Rec& written = vps.back();
        EXPECT_EQ(written.all(340), own ? Strings{"301"} : Strings{});
        ASSERT_TRUE(written.get(90));
        EXPECT_EQ((std::stoll(*written.get(90)) & 65536) != 0, own);
    }
}

TEST(DxfWriteOther, ViewportFrozenLayersByLayerRecord) {
    Drawing d = Drawing::new_imperial();
    d.ensure_layer("Wall");
    d.ensure_layer("Door");
    Viewport vp;
    vp.id = 2;
    vp.width = vp.height = 1;
    vp.frozenLayers = {"door", "Ghost", "WALL", "Door"};
    ASSERT_FALSE(d.layouts.empty());
    (void)d.layouts[0].entities.push(make(0x302, vp));
    d.next_handle.raise_to(0x400);
    TagList t = write_tags(d);

    std::map<std::string, std::string> layer_handles;
    for (const Rec& r : table(t, "LAYER"))
        if (r.type() == "LAYER") layer_handles[*r.get(2)] = *r.get(5);
    const auto vps = records_of(section(t, "ENTITIES"), "VIEWPORT");
    ASSERT_FALSE(vps.empty());
    const Rec& written = vps.back();
    EXPECT_EQ(written.all(331), (Strings{layer_handles.at("Door"), layer_handles.at("Wall")}));
    EXPECT_EQ(written.all(1000), (Strings{"VPFROZEN", "Ghost"}));

    auto text = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(text);
    auto read = brivok_io::dxf_read::read(*text);
    ASSERT_TRUE(read);
    const auto back = read->layouts[0].entities.get(Handle(0x302));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind.get_if<T::Viewport>()->frozenLayers, (Strings{"Door", "Wall", "Ghost"}));

    // Only the extended data, as written before: the names it lists.
    vp.frozenLayers = {"Ghost", "Wall"};
    d.layouts[0].entities = {};
    (void)d.layouts[0].entities.push(make(0x302, vp));
    d.layers.erase(std::remove_if(d.layers.begin(), d.layers.end(), [](const auto& l) { return l.name == "Wall"; }),
                   d.layers.end());
    text = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(text);
    read = brivok_io::dxf_read::read(*text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layouts[0].entities.get(Handle(0x302))->kind.get_if<T::Viewport>()->frozenLayers,
              (Strings{"Ghost", "Wall"}));
}

TEST(DxfWriteOther, FacesAndTolerance) {
    Drawing d;
    Solid s;
    s.corners = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 1, 0}};
    add_model(d, make(0x300, EntityKind::of<T::Trace>(s)));
    Common thick;
    thick.thickness = std::nan("");
    add_model(d, make(0x301, EntityKind::of<T::Solid>(s), thick));
    Face3d f;
    f.hidden_edges = 9;
    add_model(d, make(0x302, f));
    brivok_doc::gdt::Tolerance tol;
    tol.dir = {1, 0, 0};
    tol.text = "%%v0.1";
    add_model(d, make(0x303, tol));
    TagList t = write_tags(d);
    EXPECT_EQ(records_of(section(t, "ENTITIES"), "TRACE").at(0).get(39), std::nullopt);
    EXPECT_EQ(records_of(section(t, "ENTITIES"), "SOLID").at(0).get(39), "0.0");
    EXPECT_EQ(records_of(section(t, "ENTITIES"), "3DFACE").at(0).get(70), "9");
    Rec tr = records_of(section(t, "ENTITIES"), "TOLERANCE").at(0);
    EXPECT_EQ(tr.get(3), "");
    EXPECT_EQ(tr.get(1), "%%v0.1");
    EXPECT_EQ(tr.get(11), "1.0");
}

// A line feed in a frame's text breaks it into rows as "^J" does; the file keeps the rows.
TEST(DxfWriteOther, ToleranceRowBreakKeepsItsRow) {
    Drawing d;
    brivok_doc::gdt::Tolerance tol;
    tol.dir = {1, 0, 0};
    tol.text = "{\\Fgdt;j}%%v0.1\n{\\Fgdt;c}%%v0.02^JA";
    add_model(d, make(0x300, tol));
    d.next_handle.raise_to(0x400);
    EXPECT_EQ(records_of(section(write_tags(d), "ENTITIES"), "TOLERANCE").at(0).get(1),
              "{\\Fgdt;j}%%v0.1^J{\\Fgdt;c}%%v0.02^JA");

    auto text = brivok_io::dxf_write::ascii(d, brivok_dxf::Version::AC1032, true);
    ASSERT_TRUE(text);
    auto read = brivok_io::dxf_read::read(*text);
    ASSERT_TRUE(read);
    const auto back = read->model.get(Handle(0x300));
    ASSERT_TRUE(back);
    const std::string& kept = back->kind.get_if<T::Tolerance>()->text;
    EXPECT_EQ(brivok_doc::gdt::parse_frame(kept), brivok_doc::gdt::parse_frame(tol.text));
    EXPECT_EQ(brivok_doc::gdt::parse_frame(kept).size(), 3u);
}

}  // namespace
}  // namespace brivok_io::test
