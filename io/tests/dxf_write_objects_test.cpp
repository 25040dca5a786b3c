// The OBJECTS section as written: the root dictionary, groups, styles, payload records, scales,
// plot style names and dimension associations.
#include <gtest/gtest.h>

#include <cstdio>

#include "doc/tables/block.hpp"
#include "io/dxf_ext/payloads.hpp"
#include "io/tests/dxf_write_support.hpp"

namespace brivok_io::test {
namespace {

using namespace brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using Strings = std::vector<std::string>;

std::vector<Rec> objects_of(const TagList& t, std::string_view type) { return records_of(section(t, "OBJECTS"), type); }

// The object with a handle.
std::optional<Rec> object(const TagList& t, const std::string& handle) {
    for (const Rec& r : test::records(section(t, "OBJECTS")))
        if (r.get(5) == handle) return r;
    return std::nullopt;
}

TEST(DxfWriteObjects, RootDictionaryAndDefaults) {
    Drawing d = Drawing::bare();
    d.anno_scales.clear();
    TagList t = write_tags(d);
    auto objs = test::records(section(t, "OBJECTS"));
    ASSERT_FALSE(objs.empty());
    EXPECT_EQ(objs[0].all(3), (Strings{"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MLEADERSTYLE", "ACAD_MLINESTYLE",
                                       "ACAD_PLOTSTYLENAME", "ACAD_TABLESTYLE", "BRIVOK_HANDSEED", "ACAD_SCALELIST"}));
    // Every entry names an object of the section.
    for (const std::string& h : objs[0].all(350)) EXPECT_TRUE(object(t, h)) << h;

    auto ml = objects_of(t, "MLEADERSTYLE");
    ASSERT_EQ(ml.size(), 1u);
    EXPECT_EQ(ml[0].get(44), "0.18");
    EXPECT_EQ(ml[0].get(45), "0.18");
    EXPECT_EQ(ml[0].get(42), "0.09");
    EXPECT_EQ(ml[0].get(43), "0.36");
    std::optional<std::string> byblock;
    for (const Rec& r : table(t, "LTYPE"))
        if (r.get(2) == "ByBlock") byblock = r.get(5);
    ASSERT_TRUE(byblock);
    EXPECT_EQ(ml[0].get(340), byblock);
    auto ts = objects_of(t, "TABLESTYLE");
    ASSERT_EQ(ts.size(), 1u);
    EXPECT_EQ(ts[0].get(40), "0.06");
    EXPECT_EQ(ts[0].get(41), "0.06");
    EXPECT_EQ(ts[0].get(280), "0");
    EXPECT_EQ(ts[0].get(1001), std::nullopt);

    auto xr = objects_of(t, "XRECORD");
    ASSERT_EQ(xr.size(), 1u);
    // The file's handle seed, as the header gives it.
    std::string header_seed;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].code == 9 && t[i].text() == "$HANDSEED") header_seed = std::string(t[i + 1].text());
    EXPECT_EQ(xr[0].all(1), (Strings{header_seed}));
    auto wd = objects_of(t, "ACDBDICTIONARYWDFLT");
    ASSERT_EQ(wd.size(), 1u);
    EXPECT_EQ(wd[0].all(3), (Strings{"Normal"}));
    EXPECT_EQ(wd[0].get(340), wd[0].all(350).at(0));
    EXPECT_EQ(objects_of(t, "SCALE").size(), 0u);
    EXPECT_EQ(objects_of(t, "GROUP").size(), 0u);
    EXPECT_EQ(objects_of(t, "DIMASSOC").size(), 0u);
    for (const Rec& c : records_of(section(t, "CLASSES"), "CLASS")) EXPECT_NE(c.get(1), "DIMASSOC");
}

TEST(DxfWriteObjects, Groups) {
    Drawing d = Drawing::bare();
    add_model(d, make(0x300, Line{}));
    d.groups.push_back({"", "no name", {Handle(0x300)}, true});
    d.groups.push_back({"*A", "", {Handle(0x300), Handle(0x999)}, false});
    d.groups.push_back({"Gone", "erased", {Handle(0x998)}, true});
    TagList t = write_tags(d);
    auto groups = objects_of(t, "GROUP");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].get(70), "1");
    EXPECT_EQ(groups[0].get(71), "0");
    EXPECT_EQ(groups[0].all(340), (Strings{"300"}));
    EXPECT_EQ(groups[1].get(300), "erased");
    EXPECT_EQ(groups[1].all(340), Strings{});
    // The group dictionary names both; the group without a name takes no handle.
    auto root = test::records(section(t, "OBJECTS")).at(0);
    Rec dict = *object(t, root.all(350).at(0));
    EXPECT_EQ(dict.all(3), (Strings{"*A", "Gone"}));
    EXPECT_EQ(std::stoull(*groups[1].get(5), nullptr, 16), std::stoull(*groups[0].get(5), nullptr, 16) + 1);
}

// An entity kept as it was read is written back after this section: a group keeps it.
TEST(DxfWriteObjects, GroupsKeepUnknownEntities) {
    Drawing d = Drawing::bare();
    add_model(d, make(0x300, Unknown{"ARC_DIMENSION", {{8, "0"}}}));
    add_model(d, make(0x301, Unknown{"SEQEND", {}}));
    d.groups.push_back({"Kept", "", {Handle(0x300), Handle(0x301)}, true});
    TagList t = write_tags(d);
    EXPECT_EQ(objects_of(t, "GROUP").at(0).all(340), (Strings{"300"}));
}

// Plot style names come in the order they are first named, layers before entities, one per name
// whatever its case, in a drawing large enough to be looked through in runs side by side too.
TEST(DxfWriteObjects, PlotStyleNamesInTheOrderFirstNamed) {
    for (const std::size_t lines : {std::size_t{10}, std::size_t{50'000}}) {
        Drawing d = Drawing::bare();
        brivok_doc::tables::Layer l("Walls");
        l.plotStyle = "Wide";
        d.layers.push_back(l);
        auto line = [&](std::uint64_t h, const char* style) {
            Common c;
            c.plotStyle = style;
            add_model(d, make(h, Line{}, c));
        };
        for (std::size_t i = 0; i < lines; ++i) {
            // Each name first comes late in the list, and again in other cases after.
            const char* style = i == lines - 3 ? "Thin" : i == lines - 2 ? "THIN" : i == lines / 2 ? "Dotted"
                              : i == lines - 1 ? " wide " : i % 7 == 0 ? "ByLayer" : "";
            line(0x300 + i, style);
        }
        TagList t = write_tags(d);
        auto wd = objects_of(t, "ACDBDICTIONARYWDFLT").at(0);
        EXPECT_EQ(wd.all(3), (Strings{"Normal", "Wide", "Dotted", "Thin"})) << lines;
    }
}

TEST(DxfWriteObjects, ScalesAndPlotStyleNames) {
    Drawing d = Drawing::bare();
    d.anno_scales = {{"1:1", 1, 1}, {"1:2", 1, 2}, {"bad", 0, 1}, {"near", 1, 1.0000000005}, {std::string(300, 's'), 2, 1}};
    brivok_doc::tables::Layer l("Walls");
    l.plotStyle = " thick ";
    d.layers.push_back(l);
    Common c;
    c.plotStyle = "THICK";
    add_model(d, make(0x300, Line{}, c));
    TagList t = write_tags(d);
    auto scales = objects_of(t, "SCALE");
    ASSERT_EQ(scales.size(), 4u);
    EXPECT_EQ(scales[0].get(290), "1");
    EXPECT_EQ(scales[1].get(290), "0");
    EXPECT_EQ(scales[2].get(290), "1");
    EXPECT_EQ(scales[3].get(300), std::string(255, 's'));
    auto root = test::records(section(t, "OBJECTS")).at(0);
    Rec list = *object(t, root.all(350).back());
    EXPECT_EQ(list.all(3), (Strings{"S0", "S1", "S2", "S3"}));
    auto wd = objects_of(t, "ACDBDICTIONARYWDFLT").at(0);
    EXPECT_EQ(wd.all(3), (Strings{"Normal", "thick"}));
    EXPECT_EQ(objects_of(t, "ACDBPLACEHOLDER").size(), 2u);
    EXPECT_EQ(records_of(section(t, "ENTITIES"), "LINE").at(0).get(390), wd.all(350).at(1));
}

// What the section needs of every entity is found in runs side by side on a drawing this large:
// the annotation payload lists the entities with scales of model space, the layouts and the
// block definitions as a walk of the whole drawing does, and the plot style names come from all
// of them, block references and dimensions too.
TEST(DxfWriteObjects, EveryEntityLookedAtForScalesAndPlotStyles) {
    Drawing d = Drawing::bare();
    const brivok_doc::AnnoScale half{"1:2", 1, 2};
    auto with = [&](const char* style, bool scaled) {
        Common c;
        c.plotStyle = style;
        if (scaled) c.annoScales = {half};
        return c;
    };
    auto block = std::make_shared<brivok_doc::tables::Block>("B");
    (void)block->entities.push(make(0x10, MText{}, with("InBlock", true)));
    Dimension kept;
    kept.block = "B";
    (void)block->entities.push(make(0x11, kept, with("", true)));
    d.blocks.emplace("B", block);
    d.next_handle.raise_to(0x100);
    for (std::uint64_t i = 0; i < 20'000; ++i) {
        Entity e = make(0x100 + i, Line{}, with("", i == 5));  // a line carries no scales
        if (i == 3) e = make(0x100 + i, Text{}, with("", true));
        if (i == 19'000) e = make(0x100 + i, Insert{"B", {}, {1, 1, 1}, 0, {}}, with("FromInsert", true));
        add_model(d, std::move(e));
    }
    d.layouts.emplace_back("Sheet", 1);
    (void)d.layouts[0].entities.push(make(0x8000, kept, with("fromdim", true)));
    (void)d.layouts[0].entities.push(make(0x8001, Text{}, with("fromINSERT", false)));
    d.next_handle.raise_to(0x8002);

    TagList t = write_tags(d);
    auto root = test::records(section(t, "OBJECTS")).at(0);
    const Strings names = root.all(3), handles = root.all(350);
    const auto at = std::find(names.begin(), names.end(), "BRIVOK_ANNOTATION");
    ASSERT_NE(at, names.end());
    const auto chunks = brivok_io::dxf_ext::anno_chunks(d);
    ASSERT_TRUE(chunks);
    EXPECT_EQ(object(t, handles.at(static_cast<std::size_t>(at - names.begin())))->all(1), *chunks);
    EXPECT_EQ(objects_of(t, "ACDBDICTIONARYWDFLT").at(0).all(3), (Strings{"Normal", "FromInsert", "fromdim", "InBlock"}));
}

TEST(DxfWriteObjects, DimensionAssociation) {
    Drawing d = Drawing::bare();
    add_model(d, make(0x300, Line{{0, 0, 0}, {10, 0, 0}}));
    Dimension dim;
    dim.kind = DimKind::linear(0.0);
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 2, 0};
    dim.assoc = {DimAssoc{"p14", Handle(0x300), AssocSnap::of(AssocSnap::Tag::End)}};
    add_model(d, make(0x301, dim));
    Dimension radius;
    radius.kind = DimKind::of(DimKind::Tag::Radius);
    radius.assoc = {DimAssoc{"p14", Handle(0x300), AssocSnap::of(AssocSnap::Tag::End)}};
    add_model(d, make(0x302, radius));
    TagList t = write_tags(d);
    auto assoc = objects_of(t, "DIMASSOC");
    ASSERT_EQ(assoc.size(), 1u);
    EXPECT_EQ(assoc[0].get(90), "2");
    EXPECT_EQ(assoc[0].all(1), (Strings{"AcDbOsnapPointRef"}));
    EXPECT_EQ(assoc[0].get(331), "300");
    EXPECT_EQ(assoc[0].get(72), "1");
    // Its extension dictionary, owned by the dimension, names it; the dimension points at both.
    Rec xdict = *object(t, *assoc[0].get(330));
    EXPECT_EQ(xdict.get(3), "ACAD_DIMASSOC");
    EXPECT_EQ(xdict.get(360), assoc[0].get(5));
    Rec dimrec = records_of(section(t, "ENTITIES"), "DIMENSION").at(0);
    EXPECT_EQ(dimrec.get(360), xdict.get(5));
    EXPECT_EQ(dimrec.get(330), assoc[0].get(5));  // the reactor comes first
    bool listed = false;
    for (const Rec& c : records_of(section(t, "CLASSES"), "CLASS")) listed = listed || c.get(1) == "DIMASSOC";
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace brivok_io::test
