// The session clipboard: which definitions a copy takes along, and pasting them into the same or
// another drawing (renamed anonymous blocks, references following, paste as block).
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "doc/dim_style.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/mline/mline.hpp"
#include "doc/entity/table.hpp"
#include "doc/entity/text.hpp"
#include "doc/entity/viewport.hpp"
#include "doc/foreign.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/edit/clipboard_store.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;
namespace clipboard = brivok_engine::cmd::clipboard;
namespace fs = std::filesystem;
using Type = ent::EntityKind::Type;

namespace {

std::shared_ptr<brivok_doc::tables::Block> block_of(std::string name, std::vector<ent::Entity> contents) {
    auto b = std::make_shared<brivok_doc::tables::Block>(std::move(name));
    for (auto& e : contents) (void)b->entities.push(std::move(e));
    return b;
}

ent::Entity ref_to(std::string block, std::uint64_t handle, std::string layer = "0") {
    ent::Common c;
    c.layer = std::move(layer);
    return ent::Entity{Handle(handle), c, block_ref(std::move(block))};
}

std::string block_of_ref(const Session& s, Handle h) { return entity(s, h).kind.get_if<Type::Insert>()->block; }

}  // namespace

TEST(Clipboard, DefinitionsFollowNestingAndNames) {
    auto d = brivok_doc::Drawing::new_imperial();
    d.layers.emplace_back("WALLS");
    d.layers.back().linetype = "Marked";
    d.layers.emplace_back("Unused");
    brivok_doc::tables::Linetype marked;
    marked.name = "MARKED";
    brivok_doc::tables::DashElement mark;
    mark.length = 1.0;
    mark.text = "X";
    mark.style = "Mark";
    marked.elements.push_back(mark);
    d.linetypes.push_back(marked);
    d.text_styles.push_back(d.text_styles.front());
    d.text_styles.back().name = "mark";
    d.text_styles.push_back(d.text_styles.front());
    d.text_styles.back().name = "Other";
    // A reference cycle A -> B -> A, B's contents on a layer of their own.
    d.blocks["A"] = block_of("A", {ref_to("b", 1, "inner")});
    d.blocks["B"] = block_of("B", {ref_to("A", 2)});
    d.blocks["C"] = block_of("C", {});
    d.layers.emplace_back("INNER");

    const auto defs = clipboard::defs_for(d, {ref_to("a", 10, "walls")});
    auto names = [](const auto& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(r.name);
        return out;
    };
    EXPECT_EQ(names(defs.layers), (std::vector<std::string>{"0", "WALLS", "INNER"}));
    // The objects' own linetype and their layers' linetypes.
    EXPECT_EQ(names(defs.linetypes), (std::vector<std::string>{"ByLayer", "Continuous", "MARKED"}));
    EXPECT_EQ(names(defs.text_styles), (std::vector<std::string>{"mark"}));
    ASSERT_EQ(defs.blocks.size(), 2u);
    // Shared with the source, not copied.
    EXPECT_EQ(defs.blocks.at("A"), d.blocks.at("A"));
    EXPECT_EQ(defs.blocks.at("B"), d.blocks.at("B"));
    EXPECT_TRUE(defs.layouts.empty());
}

// A dimension's overrides name a text style, a linetype and an arrowhead block: pasted into
// another drawing, the dimension finds them there.
TEST(Clipboard, DimensionOverridesTakeTheirRecordsAlong) {
    Session s = session();
    {
        auto d = s.doc_mut();
        (*d)->text_styles.push_back((*d)->text_styles.front());
        (*d)->text_styles.back().name = "Notes";
        brivok_doc::tables::Linetype dots;
        dots.name = "DOTS";
        (*d)->linetypes.push_back(dots);
        (*d)->blocks["TICK"] = block_of("TICK", {});
    }
    ent::Dimension dim;
    dim.overrides = brivok_doc::json::Object(Json::parse(R"({"DIMTXSTY":"notes","DIMLTEX1":"Dots","DIMBLK1":"Tick"})"));
    const Handle h = add(s, std::move(dim));
    run(s, "copyclip", "{\"handles\":[" + quoted(h) + "]}");
    s.new_drawing(false);
    run(s, "pasteclip", "{}");
    const auto& d = **s.doc();
    EXPECT_NE(d.text_style("notes"), nullptr);
    EXPECT_NE(d.linetype("dots"), nullptr);
    EXPECT_NE(d.block("tick"), nullptr);
}

// The styles a copy takes along name records of their own: a dimension style its arrowheads and
// linetypes, a table style its cells' text styles, a multiline style its elements' linetypes.
// Pasted into another drawing, the styles find them there, and so does what the arrowhead block
// holds.
TEST(Clipboard, StylesTakeWhatTheyNameAlong) {
    Session s = session();
    {
        auto d = s.doc_mut();
        (*d)->text_styles.push_back((*d)->text_styles.front());
        (*d)->text_styles.back().name = "Cells";
        for (const char* name : {"DASHES", "EDGE", "RAIL", "SLEEPER"}) {
            brivok_doc::tables::Linetype lt;
            lt.name = name;
            (*d)->linetypes.push_back(lt);
        }
        (*d)->layers.emplace_back("Marks");
        (*d)->blocks["TICK"] = block_of("TICK", {ref_to("Dot", 1, "marks")});
        (*d)->blocks["DOT"] = block_of("DOT", {});
        brivok_doc::tables::DimStyle ds;
        ds.name = "Arch";
        ds.arrowBlock = "tick";
        ds.dimLinetype = "Dashes";
        ds.extLinetype2 = "edge";
        (*d)->dim_styles.push_back(ds);
        brivok_doc::tables::TableStyle ts;
        ts.name = "Parts";
        ts.cellStyles.emplace_back().textStyle = "cells";
        (*d)->table_styles.push_back(ts);
        ent::mline::MLineStyle track;
        track.name = "Track";
        track.elements = {{0.5, {}, "rail"}, {-0.5, {}, "ByLayer"}};
        (*d)->mline_styles.push_back(track);
    }
    ent::Dimension dim;
    dim.style = "Arch";
    ent::Table table;
    table.style = "Parts";
    // The multiline's own copy of its style may name another linetype than the style does.
    ent::mline::MLine ml;
    ml.style = "Track";
    ml.def = *(*s.doc())->mline_style("Track");
    ml.def.elements.back().linetype = "Sleeper";
    const Handle a = add(s, std::move(dim));
    const Handle b = add(s, std::move(table));
    const Handle c = add(s, std::move(ml));
    run(s, "copyclip", "{\"handles\":[" + quoted(a) + "," + quoted(b) + "," + quoted(c) + "]}");
    s.new_drawing(false);
    run(s, "pasteclip", "{}");
    const auto& d = **s.doc();
    EXPECT_NE(d.block("TICK"), nullptr);
    EXPECT_NE(d.block("DOT"), nullptr);
    EXPECT_NE(d.layer("Marks"), nullptr);
    EXPECT_NE(d.linetype("DASHES"), nullptr);
    EXPECT_NE(d.linetype("EDGE"), nullptr);
    EXPECT_NE(d.text_style("Cells"), nullptr);
    EXPECT_NE(d.linetype("RAIL"), nullptr);
    EXPECT_NE(d.linetype("SLEEPER"), nullptr);
}

TEST(Clipboard, CopyPasteOffsetsAndAvailability) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {10, 0});
    const Handle b = add_line(s, {2, 5}, {4, 5});
    EXPECT_EQ(run(s, "copyclip", "{\"handles\":[" + quoted(a) + "," + quoted(b) + ",\"FFFF\"]}"), Json::parse(R"({"copied":2})"));
    EXPECT_EQ(s.selection().size(), 0u);

    // Base point: the lower-left corner of what was copied.
    auto pasted = answer_handles(run(s, "pasteclip", R"({"at":[100,100]})"));
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(line_of(s, pasted[0]).a, (Vec3{100, 100, 0}));
    EXPECT_EQ(line_of(s, pasted[1]).a, (Vec3{102, 105, 0}));
    EXPECT_EQ(s.selection(), pasted);
    EXPECT_EQ(undo_depth(s), 1u);
    // Without `at` the copies land where the objects were.
    auto again = answer_handles(run(s, "pasteclip", "{}"));
    EXPECT_EQ(line_of(s, again[0]).a, (Vec3{0, 0, 0}));

    auto orig = s.execute("pasteorig", Json::object());
    ASSERT_FALSE(orig);
    EXPECT_EQ(orig.error().text(),
              "command `pasteorig` is not available right now: the clipboard holds objects from this drawing; Paste to "
              "Original Coordinates pastes into another drawing");

    s.new_drawing(false);
    auto there = answer_handles(run(s, "pasteorig", "{}"));
    ASSERT_EQ(there.size(), 2u);
    EXPECT_EQ(line_of(s, there[1]).b, (Vec3{4, 5, 0}));

    // COPYBASE without a base point takes the same corner; a base that is no point is refused.
    EXPECT_EQ(run(s, "copybase", "{\"handles\":[" + quoted(there[1]) + "]}"), Json::parse(R"({"copied":1})"));
    EXPECT_EQ(line_of(s, answer_handles(run(s, "pasteclip", R"({"at":[0,0]})"))[0]).a, (Vec3{0, 0, 0}));
    EXPECT_FALSE(s.execute("copybase", Json::parse(R"({"base":"x"})")));

    // An empty copy empties the clipboard: the pastes become unavailable.
    EXPECT_EQ(run(s, "copyclip", R"({"handles":[]})"), Json::parse(R"({"copied":0})"));
    auto empty = s.execute("pasteclip", Json::object());
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().text().find("the clipboard is empty"), std::string::npos);
}

// An object of a kind kept as read cannot follow a paste point: it is left out and said so, as
// COPY leaves it; pasted where it was copied from, it comes along.
TEST(Clipboard, PasteElsewhereLeavesOutWhatCannotBeMoved) {
    Session s = session();
    const Handle line = add_line(s, {0, 0}, {10, 0});
    auto mesh = (*s.doc_mut())->add(brivok_doc::Space::model(), {}, ent::Unknown{"MESH", {{10, "0.0"}, {20, "0.0"}}});
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(s.execute("copyclip", Json::parse("{\"handles\":[" + quoted(line) + "," + quoted(*mesh) + "]}")));
    (void)s.take_output();

    auto pasted = answer_handles(run(s, "pasteclip", R"({"at":[100,100]})"));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(line_of(s, pasted[0]).a, (Vec3{100, 100, 0}));
    EXPECT_EQ(s.take_output(),
              std::vector<std::string>{"1 object(s) of a kind kept as read left out: such objects cannot be moved or scaled"});
    EXPECT_EQ(answer_handles(run(s, "pasteclip", "{}")).size(), 2u);
    EXPECT_TRUE(s.take_output().empty());
}

TEST(Clipboard, PasteIntoAnotherDrawingBringsRenamedBlocks) {
    Session s = session();
    {
        auto d = s.doc_mut();
        (*d)->layers.emplace_back("Doors");
        (*d)->layers.back().color = brivok_color::Color::index(1);
        (*d)->blocks["*U3"] = block_of("*U3", {ref_to("*D12", 1)});
        (*d)->blocks["*D12"] = block_of("*D12", {});
        (*d)->blocks["Door"] = block_of("Door", {});
        (*d)->layers.emplace_back("Tags");
        (*d)->layers.back().color = brivok_color::Color::index(2);
    }
    const Handle u = add(s, block_ref("*U3"), "Doors");
    // An attribute on a layer of its own takes that layer along.
    ent::Insert tagged = block_ref("Door");
    tagged.attribs.emplace_back().props.layer = "Tags";
    const Handle door = add(s, std::move(tagged));
    run(s, "copyclip", "{\"handles\":[" + quoted(u) + "," + quoted(door) + "]}");

    s.new_drawing(false);
    {
        auto d = s.doc_mut();
        (*d)->layers.emplace_back("DOORS");  // kept, with its own colour
        for (const char* n : {"*U1", "*U2", "*U3", "*D12"}) (*d)->blocks[n] = block_of(n, {});
        (*d)->blocks["DOOR"] = block_of("DOOR", {});
    }
    const auto blocks_before = (*s.doc())->blocks.size();
    auto pasted = answer_handles(run(s, "pasteclip", "{}"));
    ASSERT_EQ(pasted.size(), 2u);
    const auto& d = **s.doc();
    EXPECT_EQ(block_of_ref(s, pasted[0]), "*U4");
    EXPECT_EQ(block_of_ref(s, pasted[1]), "Door");  // the target's DOOR serves it
    ASSERT_TRUE(d.blocks.contains("*U4"));
    const auto& inner = *d.blocks.at("*U4")->entities.begin();
    // The nested reference follows its block's new name: the first free number after *D.
    EXPECT_EQ(inner->kind.get_if<Type::Insert>()->block, "*D1");
    EXPECT_TRUE(d.blocks.contains("*D1"));
    EXPECT_EQ(d.blocks.size(), blocks_before + 2);
    EXPECT_EQ(d.layer("doors")->color, brivok_color::Color::index(7));
    ASSERT_NE(d.layer("Tags"), nullptr);
    EXPECT_EQ(d.layer("Tags")->color, brivok_color::Color::index(2));
    EXPECT_EQ(std::count_if(d.layers.begin(), d.layers.end(), [](const auto& l) { return l.name == "DOORS" || l.name == "Doors"; }), 1);
    // The clipboard is only read: a second paste copies the anonymous blocks again.
    auto twice = answer_handles(run(s, "pasteclip", "{}"));
    EXPECT_EQ(block_of_ref(s, twice[0]), "*U5");
    EXPECT_EQ((*(*s.doc())->blocks.at("*U5")->entities.begin())->kind.get_if<Type::Insert>()->block, "*D2");
}

// The layers and blocks a paste brings take what the drawing copied from kept of them from its
// file (other applications' data), under the name they get; a record the target has already
// keeps its own.
TEST(Clipboard, PastedRecordsKeepOtherApplicationsData) {
    Session s = session();
    const auto note = [](const char* text) {
        brivok_doc::ForeignExtra x;
        x.xdata = {{1001, "SURVEY"}, {1000, text}};
        return x;
    };
    {
        auto d = s.doc_mut();
        (*d)->layers.emplace_back("Kerb");
        (*d)->blocks["*U1"] = block_of("*U1", {});
        auto kept = std::make_shared<brivok_doc::Foreign>();
        kept->by_name[{"LAYER", "KERB"}] = note("kerb");
        kept->by_name[{"LAYER", "0"}] = note("zero");
        kept->by_name[{"BLOCK_RECORD", "*U1"}] = note("block");
        (*d)->foreign = std::move(kept);
    }
    const Handle u = add(s, block_ref("*U1"), "Kerb");
    run(s, "copyclip", "{\"handles\":[" + quoted(u) + "]}");

    s.new_drawing(false);
    (*s.doc_mut())->blocks["*U1"] = block_of("*U1", {});
    run(s, "pasteclip", "{}");
    const auto written = (*s.doc())->foreign_to_write();
    ASSERT_TRUE(written);
    const std::map<brivok_doc::Identity, brivok_doc::ForeignExtra> expected{
        {{"BLOCK_RECORD", "*U2"}, note("block")},
        {{"LAYER", "KERB"}, note("kerb")},
    };
    EXPECT_EQ(written->by_name, expected);
}

// Application data naming objects by handle goes into its own drawing as it is, as with any copy
// there; into another it names the pasted copies, and nothing where an object stayed behind,
// whose number is another object's there.
TEST(Clipboard, PastedDataNamesObjectsByTheirCopies) {
    Session s = session();
    const Handle a = add(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const Handle b = add(s, ent::Line{{0, 1, 0}, {1, 1, 0}});
    const Handle behind = add(s, ent::Line{{0, 2, 0}, {1, 2, 0}});
    brivok_doc::ForeignExtra x;
    x.xdata = {{1001, "LINKS"}, {1005, b.hex()}, {1005, behind.hex()}};
    (*s.doc_mut())->foreign = std::make_shared<brivok_doc::Foreign>();
    (*s.doc_mut())->foreign->by_handle[a] = x;
    run(s, "copyclip", "{\"handles\":[" + quoted(a) + "," + quoted(b) + "]}");
    const auto links_of = [&](Handle h) { return (*s.doc())->foreign_to_write()->by_handle.at(h).xdata; };

    const auto same = run(s, "pasteclip", R"({"at":[0,10]})");
    EXPECT_EQ(links_of(*Handle::parse_hex(same["handles"][0].get<std::string>())), x.xdata);

    s.new_drawing(false);
    for (int i = 0; i < 3; ++i) add(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    ASSERT_TRUE((*s.doc())->space_of(behind)) << "the other drawing holds an object of that number";
    const auto other = run(s, "pasteclip", "{}");
    const Handle a2 = *Handle::parse_hex(other["handles"][0].get<std::string>());
    const Handle b2 = *Handle::parse_hex(other["handles"][1].get<std::string>());
    EXPECT_EQ(links_of(a2), (std::vector<ent::RawTag>{{1001, "LINKS"}, {1005, b2.hex()}, {1005, "0"}}));
}

// A material kept with an object or a layer (347) names, in another drawing, nothing rather than
// whatever object has its number there; within its own drawing it stays as it is.
TEST(Clipboard, PastedMaterialsNameNothingLeftBehind) {
    Session s = session();
    const Handle a = add(s, ent::Line{{0, 0, 0}, {1, 0, 0}}, "Kerb");
    const Handle material = add(s, ent::Line{{0, 2, 0}, {1, 2, 0}});  // a number the other drawing gives out
    brivok_doc::ForeignExtra x;
    x.groups = {{284, "1"}, {347, material.hex()}};
    {
        auto d = s.doc_mut();
        (*d)->layers.emplace_back("Kerb");
        (*d)->foreign = std::make_shared<brivok_doc::Foreign>();
        (*d)->foreign->by_handle[a] = x;
        (*d)->foreign->by_name[{"LAYER", "KERB"}] = x;
    }
    run(s, "copyclip", "{\"handles\":[" + quoted(a) + "]}");
    const auto same = run(s, "pasteclip", R"({"at":[0,10]})");
    const auto written = [&] { return (*s.doc())->foreign_to_write(); };
    EXPECT_EQ(written()->by_handle.at(*Handle::parse_hex(same["handles"][0].get<std::string>())).groups, x.groups);

    s.new_drawing(false);
    for (int i = 0; i < 3; ++i) add(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    ASSERT_TRUE((*s.doc())->space_of(material)) << "the other drawing holds an object of that number";
    const auto other = run(s, "pasteclip", "{}");
    const std::vector<ent::RawTag> none{{284, "1"}, {347, "0"}};
    EXPECT_EQ(written()->by_handle.at(*Handle::parse_hex(other["handles"][0].get<std::string>())).groups, none);
    EXPECT_EQ(written()->by_name.at({"LAYER", "KERB"}).groups, none);
}

// A pasted layer's application data naming an object pasted with it names that object's copy in
// the other drawing, as the object's own data do.
TEST(Clipboard, PastedRecordsNameTheCopiesOfObjectsPastedWithThem) {
    Session s = session();
    const Handle wall = add(s, ent::Line{{0, 0, 0}, {1, 0, 0}}, "WALLS");
    brivok_doc::ForeignExtra anchor;
    anchor.xdata = {{1001, "MYAPP"}, {1000, "anchor"}, {1005, wall.hex()}};
    {
        auto d = s.doc_mut();
        (*d)->layers.emplace_back("WALLS");
        (*d)->foreign = std::make_shared<brivok_doc::Foreign>();
        (*d)->foreign->by_handle[wall] = anchor;
        (*d)->foreign->by_name[{"LAYER", "WALLS"}] = anchor;
    }
    run(s, "copyclip", "{\"handles\":[" + quoted(wall) + "]}");
    s.new_drawing(false);
    const auto pasted = run(s, "pasteclip", "{}");
    const std::string copy = pasted["handles"][0].get<std::string>();
    const auto written = (*s.doc())->foreign_to_write();
    EXPECT_EQ(written->by_name.at({"LAYER", "WALLS"}).xdata.at(2).value, copy);
    EXPECT_EQ(written->by_handle.at(*Handle::parse_hex(copy)).xdata.at(2).value, copy);
}

// An xref pasted into a drawing of another folder names its file from there: its relative path
// is rewritten from the folder of the drawing it was copied from.
TEST(Clipboard, PastedXrefsKeepTheirFileFromAnotherFolder) {
    const fs::path dir = fs::temp_directory_path() / fmt::format("brivok_clip_xref_{}", ::getpid());
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    std::ofstream((dir / "a" / "frame.dxf").string()) << "frame";
    Session s = session();
    (*s.state())->path = (dir / "a" / "plan.dxf").string();
    {
        auto d = s.doc_mut();
        auto xref = block_of("FRAME", {});
        xref->xrefPath = "frame.dxf";
        (*d)->blocks["FRAME"] = xref;
    }
    const Handle r = add(s, block_ref("FRAME"));
    run(s, "copyclip", "{\"handles\":[" + quoted(r) + "]}");
    s.new_drawing(false);
    (*s.state())->path = (dir / "b" / "other.dxf").string();
    run(s, "pasteclip", "{}");
    EXPECT_EQ((*s.doc())->block("FRAME")->xrefPath, "../a/frame.dxf");
    fs::remove_all(dir);
}

// An array whose items all show a replacement takes its source along: pasted into another
// drawing it can still be reset to show the source.
TEST(Clipboard, AnArrayTakesItsSourceAlong) {
    Session s = session();
    const Handle line = add(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const Handle mark = add(s, ent::Line{{5, 5, 0}, {6, 6, 0}});
    const std::string array =
        run(s, "arrayrect", "{\"handles\":[" + quoted(line) + "],\"rows\":1,\"cols\":2}").at("handle").get<std::string>();
    run(s, "arrayedit", "{\"handle\":\"" + array + "\",\"replace\":{\"handles\":[" + quoted(mark) + "],\"items\":[[0],[1]]}}");
    run(s, "copyclip", "{\"handles\":[\"" + array + "\"]}");

    s.new_drawing(false);
    const auto pasted = answer_handles(run(s, "pasteclip", "{}"));
    ASSERT_EQ(pasted.size(), 1u);
    const auto params = (*s.doc())->array_params(entity(s, pasted[0]));
    ASSERT_TRUE(params);
    EXPECT_TRUE((*s.doc())->block(params->source)) << params->source;
    run(s, "arrayedit", "{\"handle\":" + quoted(pasted[0]) + ",\"reset\":true}");
    run(s, "explode", "{\"handles\":[" + quoted(pasted[0]) + "]}");
    EXPECT_EQ(model_lines(s).size(), 2u);
}

// A replaced entry for an item the array does not reach yet takes its block along: the pasted
// array shows it once it grows to that item.
TEST(Clipboard, AnArrayTakesTheBlocksOfItemsBeyondItsCounts) {
    Session s = session();
    const Handle line = add(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const Handle mark = add(s, ent::Line{{5, 5, 0}, {6, 6, 0}});
    const std::string array =
        run(s, "arrayrect", "{\"handles\":[" + quoted(line) + "],\"rows\":1,\"cols\":2}").at("handle").get<std::string>();
    run(s, "arrayedit", "{\"handle\":\"" + array + "\",\"replace\":{\"handles\":[" + quoted(mark) + "],\"items\":[[3]]}}");
    run(s, "copyclip", "{\"handles\":[\"" + array + "\"]}");

    s.new_drawing(false);
    const auto pasted = answer_handles(run(s, "pasteclip", "{}"));
    ASSERT_EQ(pasted.size(), 1u);
    run(s, "arrayedit", "{\"handle\":" + quoted(pasted[0]) + ",\"cols\":4}");
    const auto params = (*s.doc())->array_params(entity(s, pasted[0]));
    ASSERT_TRUE(params);
    ASSERT_EQ(params->replaced.size(), 1u);
    const auto shown = (*s.doc())->block(params->replaced[0].block);
    ASSERT_TRUE(shown) << params->replaced[0].block;
    EXPECT_EQ(shown->entities.len(), 1u);
}

TEST(Clipboard, PasteAsBlock) {
    Session s = session();
    const Handle a = add_line(s, {10, 5}, {20, 5});
    run(s, "copybase", "{\"handles\":[" + quoted(a) + "],\"base\":[10,5]}");
    {
        auto d = s.doc_mut();
        (*d)->next_handle = brivok_doc::HandleCounter(0x2B7);
        (*d)->blocks["a$c000002b7"] = block_of("a$c000002b7", {});
    }
    auto r = run(s, "pasteblock", R"({"at":[110,5]})");
    EXPECT_EQ(r.at("block"), "A$C000002B8");
    const Handle ref = *Handle::parse_hex(r.at("handle").get<std::string>());
    EXPECT_EQ(s.selection(), std::vector<Handle>{ref});
    const auto& d = **s.doc();
    const auto& block = *d.blocks.at("A$C000002B8");
    EXPECT_EQ(block.base, (Vec3{10, 5, 0}));
    EXPECT_EQ((*block.entities.begin())->handle, Handle(0x2B7));
    EXPECT_EQ(entity(s, ref).kind.get_if<Type::Insert>()->insert, (Vec3{110, 5, 0}));
    EXPECT_EQ(undo_depth(s), 1u);
}

TEST(Clipboard, CutSkipsLockedObjectsAndUndoesAsOneStep) {
    Session s = session();
    lock(s, "Fixed");
    const Handle free1 = add_line(s, {0, 0}, {1, 0});
    const Handle held = add_line(s, {0, 1}, {1, 1}, "Fixed");
    const Handle free2 = add_line(s, {0, 2}, {1, 2});
    s.set_selection({free1, held, free2});
    const auto depth = undo_depth(s);
    EXPECT_EQ(run(s, "cutclip", "{}"), Json::parse(R"({"cut":2})"));
    EXPECT_TRUE(s.selection().empty());
    EXPECT_FALSE((*s.doc())->entity(free1));
    EXPECT_TRUE((*s.doc())->entity(held));
    EXPECT_EQ(undo_depth(s), depth + 1);
    EXPECT_EQ(clipboard::find(s)->objects.size(), 2u);

    // All locked: nothing goes, the clipboard is emptied, no undo step.
    s.set_selection({held});
    EXPECT_EQ(run(s, "cutclip", "{}"), Json::parse(R"({"cut":0})"));
    EXPECT_TRUE(clipboard::find(s)->objects.empty());
    EXPECT_EQ(undo_depth(s), depth + 1);
}

TEST(Clipboard, TypedFaces) {
    Session s = session();
    add_line(s, {0, 0}, {10, 0});
    add_line(s, {0, 5}, {10, 5});
    auto refused = s.cmdline("pasteclip");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("the clipboard is empty"), std::string::npos);

    // Without a preselection COPYBASE asks the base point first, then the objects.
    type(s, {"copybase"});
    EXPECT_EQ(s.prompt_text(), "Specify base point");
    type(s, {"5,5"});
    EXPECT_EQ(s.prompt_text(), "Select objects");
    type(s, {"all", ""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(clipboard::find(s)->base, (Vec2{5, 5}));
    EXPECT_EQ(clipboard::find(s)->objects.size(), 2u);

    type(s, {"pasteclip"});
    EXPECT_EQ(s.prompt_text(), "Specify insertion point");
    std::vector<ent::EntityKind> shown;
    s.running_machine()->preview(s, {105, 5}, shown);
    ASSERT_EQ(shown.size(), 2u);
    type(s, {"105,5"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model_lines(s).back().first, (Vec3{100, 5, 0}));

    // Typed PASTEORIG asks nothing.
    s.new_drawing(false);
    type(s, {"pasteorig"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model(s).size(), 2u);
}

// What a copy learns of a block is kept for the next copy; a changed definition must be walked
// and measured afresh, both for the definitions taken along and for the base point.
TEST(Clipboard, CopyAgainAfterTheBlockChanged) {
    auto line_on = [](std::string layer, Vec3 a, Vec3 b, std::uint64_t h) {
        ent::Common c;
        c.layer = std::move(layer);
        return ent::Entity{Handle(h), c, ent::Line{a, b}};
    };
    auto drawing_with = [&](ent::Entity inside) {
        auto d = std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::new_metric());
        d->layers.emplace_back("L1");
        d->layers.emplace_back("L2");
        d->blocks["B"] = block_of("B", {std::move(inside)});
        (void)d->add(brivok_doc::Space::model(), {}, block_ref("B"));
        return d;
    };
    auto copy_first = [](Session& s, const brivok_doc::Drawing& d) {
        const std::string h = d.model.handles().front().hex();
        EXPECT_EQ(run(s, "copyclip", "{\"handles\":[\"" + h + "\"]}"), Json::parse(R"({"copied":1})"));
        const auto* clip = clipboard::find(s);
        std::vector<std::string> layers;
        for (const auto& l : clip->meta->defs->layers) layers.push_back(l.name);
        return std::pair(clip->base, layers);
    };

    Session s = session();
    const auto before = drawing_with(line_on("L1", {1, 2, 0}, {3, 4, 0}, 900));
    s.open_drawing(before, "a", std::nullopt);
    EXPECT_EQ(copy_first(s, *before), (std::pair(Vec2{1, 2}, std::vector<std::string>{"0", "L1"})));
    EXPECT_EQ(copy_first(s, *before), (std::pair(Vec2{1, 2}, std::vector<std::string>{"0", "L1"})));

    const auto after = drawing_with(line_on("L2", {-5, 7, 0}, {0, 9, 0}, 900));
    s.open_drawing(after, "b", std::nullopt);
    EXPECT_EQ(copy_first(s, *after), (std::pair(Vec2{-5, 7}, std::vector<std::string>{"0", "L2"})));
}

// A multiline takes its style along: a drawing without it gains the style, and in one whose
// same-named style differs that style wins, as the file binds it on the next open, also when it
// has fewer elements (the gaps of the others go).
TEST(Clipboard, MultilinesTakeTheirStyleAlong) {
    Session s = session();
    run(s, "mlstyle", R"({"name":"W3","elements":[{"offset":1},{"offset":0.2},{"offset":-1}]})");
    const Json made = run(s, "mline", R"({"points":[[0,0],[10,0]]})");
    ASSERT_TRUE((*s.doc_mut())->modify_entity(*Handle::parse_hex(made.at("handle").get<std::string>()), [](ent::Entity& e) {
        e.kind.get_if<Type::MLine>()->vertices[0].cuts = {{0, 1, 2}, {2, 3, 4}};
    }));
    run(s, "copyclip", "{\"handles\":[" + made.at("handle").dump() + "]}");
    const auto offsets = [](const ent::mline::MLineStyle& style) {
        std::vector<double> out;
        for (const auto& e : style.elements) out.push_back(e.offset);
        return out;
    };
    const std::vector<double> own{1, 0.2, -1};

    s.new_drawing(false);
    const Handle bare = answer_handles(run(s, "pasteclip", "{}"))[0];
    ASSERT_NE((*s.doc())->mline_style("W3"), nullptr);
    EXPECT_EQ(offsets(*(*s.doc())->mline_style("W3")), own);
    EXPECT_EQ(offsets(entity(s, bare).kind.get_if<Type::MLine>()->def), own);

    s.new_drawing(false);
    run(s, "mlstyle", R"({"name":"w3","elements":[{"offset":5},{"offset":0},{"offset":-5}]})");
    const Handle met = answer_handles(run(s, "pasteclip", "{}"))[0];
    const std::vector<double> theirs{5, 0, -5};
    EXPECT_EQ(offsets(*(*s.doc())->mline_style("W3")), theirs);
    EXPECT_EQ(offsets(entity(s, met).kind.get_if<Type::MLine>()->def), theirs);

    s.new_drawing(false);
    run(s, "mlstyle", R"({"name":"W3","elements":[{"offset":2},{"offset":-2}]})");
    const Handle fewer = answer_handles(run(s, "pasteclip", "{}"))[0];
    const ent::Entity pasted = entity(s, fewer);
    const auto& ml = *pasted.kind.get_if<Type::MLine>();
    EXPECT_EQ(offsets(ml.def), (std::vector<double>{2, -2}));
    ASSERT_EQ(ml.vertices[0].cuts.size(), 1u);
    EXPECT_EQ(ml.vertices[0].cuts[0].element, 0u);
}

// A paste that would leave the drawing more multiline styles than a file read keeps is refused
// and changes nothing; into a drawing that has the style already it goes in.
TEST(Clipboard, PasteKeepsTheMultilineStyleLimit) {
    Session s = session();
    run(s, "mlstyle", R"({"name":"W3","elements":[{"offset":1},{"offset":-1}]})");
    const Json made = run(s, "mline", R"({"points":[[0,0],[10,0]]})");
    run(s, "copyclip", "{\"handles\":[" + made.at("handle").dump() + "]}");
    s.new_drawing(false);
    {
        auto& styles = (*s.doc_mut())->mline_styles;
        while (styles.size() < brivok_engine::cmd::kit::kMaxMlineStyles) {
            styles.push_back(styles.front());
            styles.back().name = "S" + std::to_string(styles.size());
        }
    }
    const auto full = *s.doc();
    const std::size_t depth = undo_depth(s);
    for (const char* id : {"pasteclip", "pasteblock"}) {
        const auto r = s.execute(id, Json::object());
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(r.error().text(), "A drawing holds at most 10000 multiline styles.") << id;
    }
    EXPECT_EQ(*s.doc(), full);
    EXPECT_EQ(undo_depth(s), depth);

    (*s.doc_mut())->mline_styles.back().name = "w3";
    EXPECT_EQ(answer_handles(run(s, "pasteclip", "{}")).size(), 1u);
    EXPECT_EQ((*s.doc())->mline_styles.size(), brivok_engine::cmd::kit::kMaxMlineStyles);
}

// A pasted table meets the same-named table style of the drawing it lands in, and its formula
// results take that style's formats, pasted as objects or as a block.
TEST(Clipboard, PastedTablesShowTheirFormulasInTheTargetsFormats) {
    Session s = session();
    run(s, "tablestyle.cellstyle", R"({"style":"Standard","name":"Data","format":"percent","precision":1})");
    const Json made = run(s, "table", R"({"at":[0,0],"cells":[["0.25",""]]})");
    run(s, "table.set", "{\"handle\":" + made.at("handle").dump() + R"(,"row":0,"col":1,"text":"=A1*2"})");
    run(s, "copyclip", "{\"handles\":[" + made.at("handle").dump() + "]}");
    const auto shown = [](const ent::Entity& e) { return e.kind.get_if<Type::Table>()->cells[0][1].text; };
    EXPECT_EQ(shown(entity(s, answer_handles(run(s, "pasteclip", R"({"at":[0,5]})"))[0])), "50.0%");

    s.new_drawing(false);
    EXPECT_EQ(shown(entity(s, answer_handles(run(s, "pasteclip", "{}"))[0])), "0.5");
    const Json pasted = run(s, "pasteblock", R"({"at":[0,9]})");
    const auto def = (*s.doc())->blocks.at(pasted.at("block").get<std::string>());
    ASSERT_NE(def->entities.begin(), def->entities.end());
    EXPECT_EQ(shown(**def->entities.begin()), "0.5");
}

// A pasted viewport takes an id no viewport holds, as a copied one does: the sheets never hold
// two viewports of one id.
TEST(Clipboard, PastedViewportTakesAFreeId) {
    Session s = session();
    run(s, "layout.set", R"({"name":"Layout1"})");
    ent::Viewport vp;
    vp.id = 2;
    vp.width = 4;
    vp.height = 3;
    vp.viewHeight = 3;
    const Handle h = *(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, vp);
    run(s, "copyclip", "{\"handles\":[" + quoted(h) + "]}");
    auto first = answer_handles(run(s, "pasteclip", R"({"at":[10,0]})"));
    auto second = answer_handles(run(s, "pasteclip", R"({"at":[20,0]})"));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    auto id = [&](Handle v) { return entity(s, v).kind.get_if<Type::Viewport>()->id; };
    EXPECT_EQ(id(h), 2u);
    EXPECT_EQ(id(first[0]), 3u);
    EXPECT_EQ(id(second[0]), 4u);
}

// A viewport belongs to a layout's sheet: pasted into model space or gathered into a pasted block
// it is left out and said so, as BLOCK leaves it; on a sheet it comes along.
TEST(Clipboard, ViewportsArePastedOnlyOntoSheets) {
    Session s = session();
    run(s, "layout.set", R"({"name":"Layout1"})");
    ent::Viewport vp;
    vp.id = 2;
    vp.width = 4;
    vp.height = 3;
    vp.viewHeight = 3;
    const Handle port = *(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, vp);
    const Handle line = *(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, ent::Line{{0, 0, 0}, {1, 1, 0}});
    const std::string both = "{\"handles\":[" + quoted(port) + "," + quoted(line) + "]}";
    const std::string left_out = "1 viewport(s) left out: a viewport belongs to a layout's sheet";
    run(s, "copyclip", both);
    (void)s.take_output();

    // Pasted into Layout2 the viewport comes along.
    run(s, "layout.set", R"({"name":"Layout2"})");
    EXPECT_EQ(answer_handles(run(s, "pasteclip", "{}")).size(), 2u);
    EXPECT_TRUE(s.take_output().empty());

    // A block holds only the line, pasted on a sheet too.
    const Json block = run(s, "pasteblock", R"({"at":[5,5]})");
    const auto def = (*s.doc())->block(block.at("block").get<std::string>());
    ASSERT_TRUE(def);
    ASSERT_EQ(def->entities.len(), 1u);
    EXPECT_EQ((*def->entities.begin())->kind.type(), Type::Line);
    EXPECT_EQ(s.take_output(), std::vector<std::string>{left_out});

    run(s, "layout.set", R"({"name":"Model"})");
    for (const char* at : {"{}", R"({"at":[50,0]})"}) {
        SCOPED_TRACE(at);
        const auto pasted = answer_handles(run(s, "pasteclip", at));
        ASSERT_EQ(pasted.size(), 1u);
        EXPECT_EQ(entity(s, pasted[0]).kind.type(), Type::Line);
        EXPECT_EQ(s.take_output(), std::vector<std::string>{left_out});
    }
    for (const auto& e : (*s.doc())->model) EXPECT_NE(e->kind.type(), Type::Viewport);

    // A clipboard of a viewport alone makes no block and changes nothing.
    run(s, "copyclip", "{\"handles\":[" + quoted(port) + "]}");
    const auto before = *s.doc();
    const std::size_t depth = undo_depth(s);
    auto refused = s.execute("pasteblock", Json::object());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "invalid parameters for `pasteblock`: the clipboard holds only viewports, which a block cannot hold");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(undo_depth(s), depth);
}

// A pasted annotative object, loose or inside a copied block, brings the scales it shows at into
// the target's scale list, so that they can be made current there; a scale the target lists
// already (any case) keeps the target's units.
TEST(Clipboard, PastedAnnotativeObjectsListTheirScales) {
    Session s = session();
    const auto annotative_text = [](std::vector<brivok_doc::AnnoScale> scales) {
        ent::Common c;
        c.annoScales = std::move(scales);
        ent::Text t;
        t.value = "Tag";
        t.height = 0.2;
        return std::pair{c, ent::EntityKind(t)};
    };
    const brivok_doc::AnnoScale mine{"MY7", 1.0, 7.0}, inner{"Inner 1:3", 1.0, 3.0}, shared{"1:2", 1.0, 2.0};
    {
        auto d = s.doc_mut();
        auto [bc, bk] = annotative_text({inner});
        (*d)->blocks["Tag"] = block_of("Tag", {ent::Entity{Handle(0x50), bc, bk}});
    }
    auto [c, k] = annotative_text({brivok_doc::AnnoScale::unit(), mine, {"1:2", 1.0, 3.0}});
    const Handle text = *(*s.doc_mut())->add(brivok_doc::Space::model(), c, k);
    const Handle tag = add(s, block_ref("Tag"));
    run(s, "copyclip", "{\"handles\":[" + quoted(text) + "," + quoted(tag) + "]}");

    s.new_drawing(false);
    const auto before = (*s.doc())->anno_scales;
    run(s, "pasteclip", "{}");
    const auto& listed = (*s.doc())->anno_scales;
    ASSERT_EQ(listed.size(), before.size() + 2);
    EXPECT_TRUE(std::ranges::equal(std::span(listed).first(before.size()), before));
    // The copied block's objects come in first.
    EXPECT_EQ(listed[before.size()], inner);
    EXPECT_EQ(listed[before.size() + 1], mine);
    EXPECT_NE(std::ranges::find(listed, shared), listed.end());
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"my7"})");
    run(s, "undo", "{}");
    run(s, "undo", "{}");
    EXPECT_EQ((*s.doc())->anno_scales, before);
}
