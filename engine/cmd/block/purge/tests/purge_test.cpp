// PURGE: which items are unused, what one purge of All frees for later kinds, the report, the
// bounds beyond which a kind is left alone, and the typed dialogue.
#include "doc/dim_style.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/foreign.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/leader.hpp"
#include "doc/entity/mline/style.hpp"
#include "doc/entity/table.hpp"
#include "doc/entity/text.hpp"
#include "doc/entity/unknown.hpp"
#include "doc/entity/viewport.hpp"
#include "doc/gdt.hpp"
#include "doc/json.hpp"
#include "engine/cmd/block/purge/purge.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;
namespace purge = brivok_engine::cmd::purge;
using Kind = purge::Kind;

namespace {

// Block B1 (unused) holds the only object on layer L1; block B2 is used from model space and
// holds a reference to B3; B4 is used only inside B1.
Session fixture() {
    Session s = session();
    auto d = s.doc_mut();
    auto block = [&](const char* name, std::vector<std::pair<ent::EntityKind, std::string>> contents) {
        auto b = std::make_shared<brivok_doc::tables::Block>(name);
        for (auto& [k, layer] : contents) {
            ent::Common c;
            c.layer = layer;
            (void)b->entities.push(ent::Entity{*(*d)->next_handle.take(), c, std::move(k)});
        }
        (*d)->blocks[name] = std::move(b);
    };
    (*d)->ensure_layer("L1");
    block("B1", {{ent::Line{{0, 0, 0}, {1, 0, 0}}, "L1"}, {block_ref("b4"), "0"}});
    block("B2", {{block_ref("B3"), "0"}});
    block("B3", {});
    block("B4", {});
    add(s, block_ref("B2"));
    return s;
}

}  // namespace

TEST(Purge, KindOfIgnoresCaseBlanksAndPunctuation) {
    struct Case {
        const char* text;
        std::optional<Kind> kind;
    } cases[] = {
        {"Dim-Styles", Kind::Dimstyles}, {"dim styles", Kind::Dimstyles}, {"Zero Length", Kind::ZeroLength},
        {"zero_length", Kind::ZeroLength}, {"style", Kind::Textstyles}, {"LT", std::nullopt},
        {"ltypes", Kind::Linetypes}, {"mleaderstyle", Kind::Mleaderstyles}, {"MAterials", Kind::Other},
        {"*", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = purge::kind_of(c.text);
        EXPECT_EQ(got ? std::optional(got->second) : std::nullopt, c.kind) << c.text;
    }
}

TEST(Purge, AllFreesLayersOfDeletedBlocks) {
    Session s = fixture();
    const Json r = run(s, "purge", "{}");
    EXPECT_EQ(r.at("purged"), Json::parse(R"({"blocks":["B1","B4"],"layers":["L1"]})"));
    EXPECT_EQ(r.at("blocks"), 2);
    EXPECT_EQ(r.at("layers"), 1);
    const std::string msg = r.at("message");
    EXPECT_TRUE(msg.starts_with("Deleting block \"B1\".\nDeleting block \"B4\".\n2 blocks deleted.\n")) << msg;
    EXPECT_TRUE(msg.ends_with("No unreferenced text styles found.")) << msg;
    EXPECT_TRUE((*s.doc())->blocks.contains("B3"));
    EXPECT_EQ(undo_depth(s), 1u);

    // Blocks alone leave the layer for a later purge.
    Session t = fixture();
    EXPECT_EQ(run(t, "purge", R"({"type":"blocks"})").at("purged"), Json::parse(R"({"blocks":["B1","B4"]})"));
    EXPECT_NE((*t.doc())->layer("L1"), nullptr);
}

TEST(Purge, FreshDrawingAndTypeErrors) {
    Session s = session();
    // A type or name pattern of the wrong type is refused: read as absent it would purge all.
    EXPECT_EQ(s.execute("purge", *brivok_doc::json::parse(R"({"type":5})")).error().text(),
              "invalid parameters for `purge`: `type` (text) is required");
    EXPECT_EQ(s.execute("purge", *brivok_doc::json::parse(R"({"names":7})")).error().text(),
              "invalid parameters for `purge`: `names` (text) is required");
    const Json r = run(s, "purge", R"({"type":null,"names":null})");
    EXPECT_EQ(r.at("purged"), Json::object());
    EXPECT_EQ(r.at("message"),
              "No unreferenced blocks found.\nNo unreferenced groups found.\nNo unreferenced dimension styles found.\n"
              "No unreferenced multileader styles found.\nNo unreferenced table styles found.\nNo unreferenced layers "
              "found.\nNo unreferenced linetypes found.\nNo unreferenced text styles found.");
    EXPECT_EQ(run(s, "purge", R"({"type":"materials"})").at("message"), "No unreferenced objects of this type found.");
    auto bad = s.execute("purge", Json::parse(R"({"type":"bogus"})"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "invalid parameters for `purge`: unknown type `bogus`");
}

TEST(Purge, ProtectedCurrentAndInUseNamesStay) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (const char* n : {"Cur", "Spare", "Dashed"}) (*d)->ensure_layer(n);
        (*d)->header.set("CLAYER", brivok_doc::header::HVal::text("cur"));
        (*d)->layer("Dashed")->linetype = "HIDDEN";
        for (const char* n : {"HIDDEN", "UNUSED"}) {
            brivok_doc::tables::Linetype lt;
            lt.name = n;
            (*d)->linetypes.push_back(lt);
        }
    }
    add(s, ent::Line{{0, 0, 0}, {1, 0, 0}}, "Dashed");
    const Json r = run(s, "purge", R"({"names":" sp*, UN* ,"})");
    EXPECT_EQ(r.at("purged"), Json::parse(R"({"layers":["Spare"],"linetypes":["UNUSED"]})"));
}

// A layer that a layout viewport freezes or colours for itself is no purge candidate: purging
// it silently lost that setting of the viewport. A layer no viewport names still goes.
TEST(Purge, LayersAViewportFreezesOrColoursStay) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (const char* n : {"Frozen", "Tinted", "Spare"}) (*d)->ensure_layer(n);
        ent::Viewport vp;
        vp.width = 4;
        vp.height = 3;
        vp.viewHeight = 3;
        vp.frozenLayers = {"FROZEN"};
        vp.layerColors = {{"tinted", brivok_color::Color::index(1)}};
        ASSERT_TRUE((*d)->add(brivok_doc::Space::paper("Layout1"), {}, vp));
    }
    EXPECT_EQ(run(s, "purge", R"({"type":"layers"})").at("purged"), Json::parse(R"({"layers":["Spare"]})"));
    EXPECT_EQ(*purge::candidates(**s.doc(), Kind::Layers), std::vector<std::string>{});
    const auto& d = **s.doc();
    EXPECT_NE(d.layer("Frozen"), nullptr);
    EXPECT_NE(d.layer("Tinted"), nullptr);
}

// A linetype that only a style, an attribute, a dimension's override or a saved layer state names
// is in use: deleting it would leave them naming a linetype the drawing no longer has.
TEST(Purge, LinetypesNamedByStylesAndAttributesStay) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (const char* n : {"DIM", "EXT1", "EXT2", "BAND", "TAG", "OVER", "STATE", "HEAD", "UNUSED"}) {
            brivok_doc::tables::Linetype lt;
            lt.name = n;
            (*d)->linetypes.push_back(lt);
        }
        brivok_doc::tables::DimStyle st;
        st.name = "D1";
        st.dimLinetype = "dim";
        st.extLinetype1 = "EXT1";
        st.extLinetype2 = "Ext2";
        (*d)->dim_styles.push_back(st);
        brivok_doc::entity::mline::MLineStyle band;
        band.name = "M1";
        band.elements[0].linetype = "BAND";
        (*d)->mline_styles.push_back(band);
        brivok_doc::tables::Layer saved("Walls");
        saved.linetype = "state";
        (*d)->layer_states.push_back({"Before", {saved}});
        (*d)->header.set_str("DIMLTEX1", "head");
    }
    ent::Insert tagged = block_ref("B");
    tagged.attribs.emplace_back().props.linetype = "TAG";
    add(s, std::move(tagged));
    ent::Dimension dim;
    dim.overrides = brivok_doc::json::Object(Json::parse(R"({"DIMLTEX2":"over"})"));
    add(s, std::move(dim));
    const Json r = run(s, "purge", R"({"type":"linetypes"})");
    EXPECT_EQ(r.at("purged"), Json::parse(R"({"linetypes":["UNUSED"]})"));
}

// A dimension style that only a leader or a tolerance frame names is in use, as for the
// style's own delete.
TEST(Purge, DimensionStylesNamedByLeadersAndTolerancesStay) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (const char* n : {"LEADERS", "FRAMES", "UNUSED"}) {
            (*d)->dim_styles.push_back((*d)->dim_styles.front());
            (*d)->dim_styles.back().name = n;
        }
    }
    ent::Leader leader;
    leader.style = "leaders";
    add(s, leader);
    brivok_doc::gdt::Tolerance frame;
    frame.style = "Frames";
    add(s, frame);
    EXPECT_EQ(run(s, "purge", R"({"type":"dimstyles"})").at("purged"), Json::parse(R"({"dimstyles":["UNUSED"]})"));
}

TEST(Purge, TextStylesFreedByDeletedBlocksGoInTheSamePurge) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (const char* n : {"Notes", "Labels", "Spare", "Dims"}) {
            (*d)->text_styles.push_back((*d)->text_styles.front());
            (*d)->text_styles.back().name = n;
        }
        (*d)->dim_styles.front().textStyle = "dims";
        // Notes is used only inside the unused block B1.
        auto b = std::make_shared<brivok_doc::tables::Block>("B1");
        ent::Text inside;
        inside.style = "NOTES";
        (void)b->entities.push(ent::Entity{*(*d)->next_handle.take(), {}, inside});
        (*d)->blocks["B1"] = std::move(b);
    }
    ent::Text label;
    label.style = "labels";
    add(s, label);
    const Json r = run(s, "purge", "{}");
    EXPECT_EQ(r.at("purged"), Json::parse(R"({"blocks":["B1"],"textstyles":["Notes","Spare"]})"));
    const auto& styles = (*s.doc())->text_styles;
    EXPECT_EQ(styles.size(), 3u);  // Standard, Labels, Dims
}

TEST(Purge, DegenerateObjects) {
    Session s = session();
    const Handle zero = add(s, ent::Line{{1, 2, 0}, {1, 2, 0}});
    add(s, ent::Line{{1, 2, 0}, {1, 2, 5}});
    add(s, ent::Circle{{0, 0, 0}, 1e-300});
    ent::Text blank;
    blank.value = "   ";
    const Handle empty = add(s, blank);
    const Json r = run(s, "purge", R"({"type":"zerolength","names":"A*"})");
    EXPECT_EQ(r.at("purged"), (Json{{"zeroLength", Json::array({zero.hex()})}}));
    EXPECT_EQ(r.at("message"), "Deleting zero-length object \"" + zero.hex() + "\".\n1 zero-length object deleted.");
    EXPECT_EQ(run(s, "purge", R"({"type":"Empty text"})").at("purged"), (Json{{"emptyText", Json::array({empty.hex()})}}));
    EXPECT_EQ(model(s).size(), 2u);
}

TEST(Purge, ManyReferencesNeverPurgeAReferencedBlock) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (const char* n : {"A", "B", "C"}) (*d)->blocks[n] = std::make_shared<brivok_doc::tables::Block>(n);
        // The first references name A; then 120,000 references of one block.
        (void)(*d)->add(brivok_doc::Space::model(), {}, block_ref("A"));
        for (int i = 0; i < 120'000; ++i) (void)(*d)->add(brivok_doc::Space::model(), {}, block_ref("B"));
    }
    EXPECT_EQ(run(s, "purge", R"({"type":"blocks"})").at("purged"), Json::parse(R"({"blocks":["C"]})"));
}

// A block that a kept block or a dimension style still names stays: deleting it would empty
// the block that holds it, or lose the style's arrowhead. INNER is used only inside the unused
// OUTER, so it goes only after OUTER, in the same purge.
TEST(Purge, BlocksThatKeptBlocksAndStylesNameStay) {
    const auto fixture = [] {
        Session s = session();
        auto d = s.doc_mut();
        auto block = [&](const char* name, std::vector<ent::EntityKind> contents) {
            auto b = std::make_shared<brivok_doc::tables::Block>(name);
            for (auto& k : contents) (void)b->entities.push(ent::Entity{*(*d)->next_handle.take(), {}, std::move(k)});
            (*d)->blocks[name] = std::move(b);
        };
        block("ARROW", {});
        block("TICK", {});
        block("INNER", {ent::Line{{0, 0, 0}, {1, 0, 0}}});
        block("OUTER", {block_ref("inner")});
        brivok_doc::tables::DimStyle st;
        st.name = "D1";
        st.leaderArrowBlock = "arrow";
        (*d)->dim_styles.push_back(st);
        ent::Dimension dim;
        dim.overrides = brivok_doc::json::Object(Json::parse(R"({"DIMBLK1":"Tick"})"));
        (void)(*d)->add(brivok_doc::Space::model(), {}, std::move(dim));
        return s;
    };
    struct Case {
        const char* params;
        const char* purged;
    } cases[] = {
        {R"({"type":"blocks"})", R"({"blocks":["OUTER","INNER"]})"},
        {R"({"type":"blocks","names":"INNER,ARROW,TICK"})", "{}"},
    };
    for (const auto& c : cases) {
        Session s = fixture();
        EXPECT_EQ(run(s, "purge", c.params).at("purged"), Json::parse(c.purged)) << c.params;
        for (const char* kept : {"ARROW", "TICK"}) EXPECT_TRUE((*s.doc())->blocks.contains(kept)) << c.params;
        EXPECT_EQ((*s.doc())->blocks.contains("INNER"), (*s.doc())->blocks.contains("OUTER")) << c.params;
    }

    // Typed: OUTER is asked first; kept, it keeps INNER, which is not asked about.
    Session s = fixture();
    type(s, {"purge", "Blocks", "", ""});
    EXPECT_EQ(s.prompt_text(), "Purge block \"OUTER\"? [Yes/No] <N>");
    type(s, {"n"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.output().back(), "No unreferenced blocks found.");
    EXPECT_TRUE((*s.doc())->blocks.contains("INNER"));
}

// The header's DIMBLK variables give new dimensions their arrowheads: a block one of them names
// stays, or every dimension drawn afterwards would name a block that is gone.
TEST(Purge, BlocksTheHeadersArrowheadsNameStay) {
    for (const char* var : {"DIMBLK", "DIMBLK1", "DIMBLK2", "DIMLDRBLK"}) {
        Session s = session();
        {
            auto d = s.doc_mut();
            for (const char* n : {"MARK", "SPARE"}) (*d)->blocks[n] = std::make_shared<brivok_doc::tables::Block>(n);
            (*d)->header.set_str(var, "mark");
        }
        EXPECT_EQ(run(s, "purge", "{}").at("purged"), Json::parse(R"({"blocks":["SPARE"]})")) << var;
        EXPECT_TRUE((*s.doc())->blocks.contains("MARK")) << var;
    }
}

// A leader read from a file keeps its overrides as application data naming records by handle,
// and a kept object (a section view style) names its linetype and text style: what they name
// stays, or the saved leader and style would lose them. A pointer back to an owner keeps nothing.
TEST(Purge, RecordsThatKeptFileDataNamesStay) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (const char* n : {"_Open30", "Spare"}) (*d)->blocks[n] = std::make_shared<brivok_doc::tables::Block>(n);
        for (const char* n : {"DASHED", "SPARELT", "PHANTOM2"}) (*d)->linetypes.push_back({n, "", {}});
        for (const char* n : {"Views"}) {
            brivok_doc::tables::TextStyle ts;
            ts.name = n;
            (*d)->text_styles.push_back(ts);
        }
        for (const char* n : {"Notes", "SpareTs"}) {
            brivok_doc::tables::TextStyle ts;
            ts.name = n;
            (*d)->text_styles.push_back(ts);
        }
        const Handle leader = add(s, ent::Leader{{{0, 0, 0}, {1, 1, 0}}, true, false, "Standard"});
        auto kept = std::make_shared<brivok_doc::Foreign>();
        kept->by_handle[leader].xdata = {{1001, "ACAD"}, {1000, "DSTYLE"}, {1070, "341"}, {1005, "77A"},
                                         {1070, "345"}, {1005, "77B"}, {1070, "340"}, {1005, "77C"}};
        kept->refs[Handle(0x77A)] = {"BLOCK_RECORD", "_OPEN30"};
        kept->refs[Handle(0x77B)] = {"LTYPE", "DASHED"};
        kept->refs[Handle(0x77C)] = {"STYLE", "NOTES"};
        kept->objects.push_back({"ACDBSECTIONVIEWSTYLE",
                                 {{330, "77F"}, {100, "AcDbSectionViewStyle"}, {340, "77D"}, {340, "77E"}},
                                 Handle(0x780)});
        kept->refs[Handle(0x77D)] = {"LTYPE", "PHANTOM2"};
        kept->refs[Handle(0x77E)] = {"STYLE", "VIEWS"};
        kept->refs[Handle(0x77F)] = {"BLOCK_RECORD", "SPARE"};
        (*d)->foreign = std::move(kept);
    }
    EXPECT_EQ(run(s, "purge", "{}").at("purged"),
              Json::parse(R"({"blocks":["Spare"],"linetypes":["SPARELT"],"textstyles":["SpareTs"]})"));
    EXPECT_TRUE((*s.doc())->blocks.contains("_Open30"));
    EXPECT_NE((*s.doc())->linetype("DASHED"), nullptr);
    EXPECT_NE((*s.doc())->text_style("Notes"), nullptr);
    EXPECT_NE((*s.doc())->linetype("PHANTOM2"), nullptr);
    EXPECT_NE((*s.doc())->text_style("Views"), nullptr);
}

// Another application's objects, kept as read, name their blocks, styles and layers by handle:
// what one in a space names stays; what one inside an unused block names goes with that block.
TEST(Purge, RecordsThatKeptObjectsNameStay) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (const char* n : {"DOOR", "INNER", "SPARE"}) (*d)->blocks[n] = std::make_shared<brivok_doc::tables::Block>(n);
        (*d)->linetypes.push_back({"RAIL", "", {}});
        brivok_doc::tables::TextStyle ts;
        ts.name = "WIN";
        (*d)->text_styles.push_back(ts);
        (*d)->dim_styles.push_back((*d)->dim_styles.front());
        (*d)->dim_styles.back().name = "ARCH";
        auto kept = std::make_shared<brivok_doc::Foreign>();
        kept->refs[Handle(0x70)] = {"BLOCK_RECORD", "DOOR"};
        kept->refs[Handle(0x71)] = {"STYLE", "WIN"};
        kept->refs[Handle(0x72)] = {"DIMSTYLE", "ARCH"};
        kept->refs[Handle(0x73)] = {"LTYPE", "RAIL"};
        kept->refs[Handle(0x74)] = {"BLOCK_RECORD", "INNER"};
        kept->refs[Handle(0x75)] = {"BLOCK_RECORD", "SPARE"};
        kept->refs[Handle(0x76)] = {"LAYER", "GLASS"};
        (*d)->ensure_layer("Glass");
        (*d)->foreign = std::move(kept);
        ent::Unknown opening{"TCH_OPENING", {{330, "75"}, {340, "70"}, {340, "71"}, {340, "72"}, {340, "73"}, {340, "76"}}};
        (void)(*d)->add(brivok_doc::Space::model(), {}, std::move(opening));
        auto outer = std::make_shared<brivok_doc::tables::Block>("OUTER");
        (void)outer->entities.push(ent::Entity{*(*d)->next_handle.take(), {}, ent::Unknown{"TCH_OPENING", {{340, "74"}}}});
        (*d)->blocks["OUTER"] = std::move(outer);
    }
    EXPECT_EQ(run(s, "purge", "{}").at("purged"), Json::parse(R"({"blocks":["OUTER","INNER","SPARE"]})"));
    EXPECT_TRUE((*s.doc())->blocks.contains("DOOR"));
    EXPECT_NE((*s.doc())->text_style("WIN"), nullptr);
    EXPECT_NE((*s.doc())->dim_style("ARCH"), nullptr);
    EXPECT_NE((*s.doc())->linetype("RAIL"), nullptr);
    EXPECT_NE((*s.doc())->layer("Glass"), nullptr);
    EXPECT_FALSE(s.execute("layer.delete", Json::parse(R"({"name":"Glass"})")));
    EXPECT_NE((*s.doc())->layer("Glass"), nullptr);
}

// A table read from a file keeps the block it was drawn with; the block stays while the table
// does, or every save would draw the table anew and the next purge find that block unused.
TEST(Purge, ATablesBlockStaysWhileTheTableDoes) {
    Session s = session();
    Handle table;
    {
        auto d = s.doc_mut();
        for (const char* n : {"*T8", "*T9"}) (*d)->blocks[n] = std::make_shared<brivok_doc::tables::Block>(n);
        table = *(*d)->add(brivok_doc::Space::model(), {}, ent::Table{});
        auto kept = std::make_shared<brivok_doc::Foreign>();
        kept->table_blocks[table] = "*t8";
        kept->table_blocks[Handle(0x7777)] = "*T9";  // a table no longer there
        (*d)->foreign = std::move(kept);
    }
    EXPECT_EQ(run(s, "purge", R"({"type":"blocks"})").at("purged"), Json::parse(R"({"blocks":["*T9"]})"));
    EXPECT_TRUE((*s.doc())->blocks.contains("*T8"));
    run(s, "erase", R"({"handles":[")" + table.hex() + R"("]})");
    EXPECT_EQ(run(s, "purge", R"({"type":"blocks"})").at("purged"), Json::parse(R"({"blocks":["*T8"]})"));
}

// Unused blocks that refer to each other in a ring go together; a ring that a kept block refers
// into stays whole.
TEST(Purge, BlocksInAnUnusedRingGoTogether) {
    const auto fixture = [] {
        Session s = session();
        auto d = s.doc_mut();
        auto block = [&](const char* name, std::vector<ent::EntityKind> contents) {
            auto b = std::make_shared<brivok_doc::tables::Block>(name);
            for (auto& k : contents) (void)b->entities.push(ent::Entity{*(*d)->next_handle.take(), {}, std::move(k)});
            (*d)->blocks[name] = std::move(b);
        };
        block("P", {block_ref("Q")});
        block("Q", {block_ref("P")});
        block("W", {block_ref("Q")});
        return s;
    };
    struct Case {
        const char* params;
        const char* purged;
    } cases[] = {
        {R"({"type":"blocks"})", R"({"blocks":["W","P","Q"]})"},
        {R"({"type":"blocks","names":"P,Q"})", "{}"},
    };
    for (const auto& c : cases) {
        Session s = fixture();
        EXPECT_EQ(run(s, "purge", c.params).at("purged"), Json::parse(c.purged)) << c.params;
    }

    // Typed: W first; kept, it keeps the ring and nothing more is asked.
    Session s = fixture();
    type(s, {"purge", "Blocks", "", ""});
    EXPECT_EQ(s.prompt_text(), "Purge block \"W\"? [Yes/No] <N>");
    type(s, {"n"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ((*s.doc())->blocks.size(), 3u);
    s = fixture();
    type(s, {"purge", "Blocks", "", "", "y", "y"});
    EXPECT_EQ(s.prompt_text(), "Purge block \"Q\"? [Yes/No] <N>");
    type(s, {"y"});
    EXPECT_TRUE((*s.doc())->blocks.empty());
}

// An array keeps its source block while every item shows a replacement; once the array is gone
// its blocks go together.
TEST(Purge, AnArraysSourceStaysWhileTheArrayDoes) {
    Session s = session();
    const Handle line = add(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const Handle mark = add(s, ent::Line{{5, 5, 0}, {6, 6, 0}});
    const std::string array =
        run(s, "arrayrect", R"({"handles":[")" + line.hex() + R"("],"rows":1,"cols":2})").at("handle").get<std::string>();
    run(s, "arrayedit", R"({"handle":")" + array + R"(","replace":{"handles":[")" + mark.hex() + R"("],"items":[[0],[1]]}})");
    const std::string source = (*s.doc())->array_params(*(*s.doc())->entity(*Handle::parse_hex(array)))->source;
    // A replacement for an item beyond the counts shows once the array grows to it.
    const Handle far = add(s, ent::Line{{9, 9, 0}, {9, 8, 0}});
    run(s, "arrayedit", R"({"handle":")" + array + R"(","replace":{"handles":[")" + far.hex() + R"("],"items":[[3]]}})");
    const std::string beyond =
        (*s.doc())->array_params(*(*s.doc())->entity(*Handle::parse_hex(array)))->replaced.back().block;
    EXPECT_EQ(run(s, "purge", R"({"type":"blocks"})").at("purged"), Json::object());
    EXPECT_TRUE((*s.doc())->blocks.contains(source));
    EXPECT_TRUE((*s.doc())->blocks.contains(beyond));
    run(s, "arrayedit", R"({"handle":")" + array + R"(","reset":true})");

    run(s, "erase", R"({"handles":[")" + array + R"("]})");
    EXPECT_EQ(run(s, "purge", R"({"type":"blocks"})").at("purged").at("blocks").size(), 2u);
    EXPECT_TRUE((*s.doc())->blocks.empty());
}

TEST(Purge, TypedDialogue) {
    Session s = fixture();
    type(s, {"purge"});
    EXPECT_EQ(s.running_machine()->name(), "-PURGE");
    type(s, {"linetypes"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {"All", "", ""});
    EXPECT_EQ(s.prompt_text(), "Purge block \"B1\"? [Yes/No] <N>");
    type(s, {"y"});
    EXPECT_EQ(s.output().back(), "Deleting block \"B1\".");
    type(s, {"n"});
    // B4 kept; now the layer L1, freed by B1, comes up.
    EXPECT_EQ(s.prompt_text(), "Purge layer \"L1\"? [Yes/No] <N>");
    type(s, {""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.output().back(), "No unreferenced text styles found.");
    EXPECT_FALSE((*s.doc())->blocks.contains("B1"));
    EXPECT_NE((*s.doc())->layer("L1"), nullptr);

    type(s, {"-purge", "LT", "", "No"});
    EXPECT_EQ(s.running_command(), nullptr);
}
