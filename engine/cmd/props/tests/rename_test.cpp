// RENAME: every table word, the references that follow a linetype, block and style rename, and
// the typed face.
#include "doc/foreign.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/props/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::props;
using Type = ent::EntityKind::Type;

namespace {

ent::Common with_linetype(std::string name) {
    ent::Common c;
    c.linetype = std::move(name);
    return c;
}

ent::EntityKind line() { return ent::EntityKind(ent::Line{{0, 0, 0}, {1, 0, 0}}); }

ent::EntityKind insert_of(std::string block) {
    ent::Insert i;
    i.block = std::move(block);
    return ent::EntityKind(std::move(i));
}

}  // namespace

TEST(Rename, TableWordsAndRefusals) {
    Session s = session();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Walls"})"));
    EXPECT_EQ(answer(s, "rename", R"({"from":"walls","to":"W2"})"), "null");
    EXPECT_NE(drawing(s).layer("W2"), nullptr);
    ASSERT_TRUE(run(s, "style", R"({"name":"Notes"})"));
    EXPECT_EQ(answer(s, "rename", R"({"table":"TextStyle","from":"notes","to":"N2"})"), "null");
    EXPECT_EQ(drawing(s).header.str("TEXTSTYLE", ""), "N2");

    const struct {
        const char* params;
        const char* refusal;
    } refused[] = {
        {R"({"table":"material","from":"a","to":"b"})", "invalid parameters for `rename`: unsupported table"},
        {R"({"table":5,"from":"a","to":"b"})", "invalid parameters for `rename`: `table` (text) is required"},
        {R"({"table":"block","to":"b"})", "invalid parameters for `rename`: `from` is required"},
        {R"({"table":"block","from":"a"})", "invalid parameters for `rename`: `to` is required"},
        {R"({"table":"Layer","from":"0","to":"b"})", "invalid parameters for `layer.set`: cannot rename layer 0 or Defpoints"},
        {R"({"table":"style","from":"Standard","to":"b"})",
         "invalid parameters for `style.rename`: the Standard style cannot be renamed"},
        {R"({"table":"ltype","from":"continuous","to":"x"})",
         "invalid parameters for `rename`: the continuous linetype cannot be renamed"},
        {R"({"table":"linetype","from":"nope","to":"x"})", "invalid parameters for `rename`: no such linetype"},
        {R"({"table":"block","from":"nope","to":"x"})", "invalid parameters for `rename`: no such block"},
        {R"({"table":"tablestyle","from":"standard","to":"x"})",
         "invalid parameters for `rename`: the Standard style cannot be renamed"},
        {R"({"table":"view","from":"Front","to":"x"})", "invalid parameters for `rename`: no view `Front`"},
        {R"({"table":"ucs","from":"u","to":"*x"})", "invalid parameters for `rename`: invalid name"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "rename", c.params), c.refusal) << c.params;
}

TEST(Rename, LinetypeFollowsEverywhere) {
    Session s = session();
    ASSERT_TRUE(run(s, "linetype", R"({"load":"DASHED"})"));
    ASSERT_TRUE(run(s, "linetype", R"({"load":"HIDDEN"})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"L","linetype":"dashed"})"));
    brivok_doc::Drawing& d = writable(s);
    d.header.set_str("CELTYPE", "Dashed");
    d.dim_styles[0].dimLinetype = "DASHED";
    auto& elements = d.mline_styles.emplace_back().elements;
    elements.resize(2);
    elements[0].linetype = "dashed";
    const Handle model = add(s, line(), with_linetype("dashed"));
    const Handle other = add(s, line(), with_linetype("HIDDEN"));
    const Handle paper = *writable(s).add_as_is(brivok_doc::Space::paper("Layout1"), with_linetype("DASHED"), line());
    const Handle inner = in_block(s, "B", line(), with_linetype("Dashed"));
    ent::Dimension dim;
    dim.overrides = brivok_doc::json::Object(Json{{"DIMLTEX1", "dashed"}, {"DIMLTYPE", "HIDDEN"}});
    const Handle overridden = add(s, ent::EntityKind(dim));
    // A multiline draws from its own copy of the style.
    ent::mline::MLine wall;
    wall.def.elements[0].linetype = "DASHED";
    const Handle multiline = add(s, ent::EntityKind(wall));

    EXPECT_EQ(answer(s, "rename", R"({"table":"ltype","from":"dashed","to":"hidden"})"),
              "invalid parameters for `rename`: a linetype `hidden` already exists");
    EXPECT_EQ(answer(s, "rename", R"({"table":"ltype","from":"dashed","to":"a|b"})"),
              "invalid parameters for `rename`: invalid linetype name");
    ASSERT_EQ(answer(s, "rename", R"({"table":"ltype","from":"dashed","to":" MYDASH"})"), "null");
    const auto& r = drawing(s);
    EXPECT_NE(r.linetype(" MYDASH"), nullptr);
    EXPECT_EQ(r.layer("L")->linetype, " MYDASH");
    EXPECT_EQ(r.header.str("CELTYPE", ""), " MYDASH");
    EXPECT_EQ(r.dim_styles[0].dimLinetype, " MYDASH");
    EXPECT_EQ(r.mline_styles.back().elements[0].linetype, " MYDASH");
    EXPECT_EQ(r.mline_styles.back().elements[1].linetype, "ByLayer");
    EXPECT_EQ(entity(s, model).common.linetype, " MYDASH");
    EXPECT_EQ(entity(s, paper).common.linetype, " MYDASH");
    EXPECT_EQ(entity(s, other).common.linetype, "HIDDEN");
    EXPECT_EQ(block_entity(s, "B", inner).common.linetype, " MYDASH");
    EXPECT_EQ(kind_of<Type::Dimension>(s, overridden).overrides.value().dump(),
              R"({"DIMLTEX1":" MYDASH","DIMLTYPE":"HIDDEN"})");
    EXPECT_EQ(kind_of<Type::MLine>(s, multiline).def.elements[0].linetype, " MYDASH");
    EXPECT_EQ(kind_of<Type::MLine>(s, multiline).def.elements[1].linetype, "ByLayer");
    // A case-only rename is allowed.
    EXPECT_EQ(answer(s, "rename", R"({"table":"linetype","from":"hidden","to":"Hidden"})"), "null");
}

TEST(Rename, BlockFollowsReferencesAndStyles) {
    Session s = session();
    in_block(s, "DOOR", line());
    in_block(s, "WINDOW", line());
    const Handle ref = add(s, insert_of("door"));
    const Handle nested = in_block(s, "WALL", insert_of("Door"));
    ent::MLeader with_block;
    with_block.block = ent::Insert{};
    with_block.block->block = "DOOR";
    const Handle ml = add(s, ent::EntityKind(std::move(with_block)));
    const Handle plain_ml = add(s, ent::EntityKind(ent::MLeader{}));
    ent::Dimension dim;
    dim.overrides = brivok_doc::json::Object(Json{{"arrowBlock2", "Door"}, {"post", "door"}});
    const Handle overridden = add(s, ent::EntityKind(dim));
    brivok_doc::Drawing& d = writable(s);
    d.header.set_str("INSNAME", "door");
    d.dim_styles[0].arrowBlock1 = "DOOR";
    d.dim_styles[0].leaderArrowBlock = "Door";
    d.blocks.emplace("*U1", std::make_shared<brivok_doc::tables::Block>("*U1"));

    const struct {
        const char* params;
        const char* refusal;
    } refused[] = {
        {R"({"table":"block","from":"door","to":"window"})", "invalid parameters for `rename`: a block `window` already exists"},
        {R"({"table":"block","from":"door","to":"*D"})", "invalid parameters for `rename`: invalid block name"},
        {R"({"table":"block","from":"door","to":"a|b"})", "invalid parameters for `rename`: invalid block name"},
        {R"({"table":"block","from":"*u1","to":"x"})", "invalid parameters for `rename`: an anonymous block cannot be renamed"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "rename", c.params), c.refusal) << c.params;
    EXPECT_EQ(answer(s, "rename", R"({"table":"block","from":"door","to":")" + std::string(256, 'd') + "\"}"),
              "invalid parameters for `rename`: invalid block name");

    ASSERT_EQ(answer(s, "rename", R"({"table":"block","from":"DOOR","to":" DOOR2 "})"), "null");
    const auto& r = drawing(s);
    EXPECT_FALSE(r.blocks.contains("DOOR"));
    ASSERT_TRUE(r.blocks.contains("DOOR2"));
    EXPECT_EQ(r.blocks.at("DOOR2")->name, "DOOR2");
    EXPECT_EQ(kind_of<Type::Insert>(s, ref).block, "DOOR2");
    EXPECT_EQ(block_entity(s, "WALL", nested).kind.get_if<Type::Insert>()->block, "DOOR2");
    EXPECT_EQ(kind_of<Type::MLeader>(s, ml).block->block, "DOOR2");
    EXPECT_FALSE(kind_of<Type::MLeader>(s, plain_ml).block.has_value());
    EXPECT_EQ(r.header.str("INSNAME", ""), "DOOR2");
    EXPECT_EQ(r.dim_styles[0].arrowBlock1, "DOOR2");
    EXPECT_EQ(r.dim_styles[0].leaderArrowBlock, "DOOR2");
    EXPECT_EQ(kind_of<Type::Dimension>(s, overridden).overrides.value().dump(), R"({"arrowBlock2":"DOOR2","post":"door"})");
}

// The header's DIM* variables mirror the current dimension style and are what new dimensions
// take: the names they hold follow a rename as the style's do, or every new dimension would carry
// an override naming a record that is gone.
TEST(Rename, HeaderDimensionVariablesFollow) {
    Session s = session();
    ASSERT_TRUE(run(s, "style", R"({"name":"Notes","current":false})"));
    ASSERT_TRUE(run(s, "linetype", R"({"load":"DASHED"})"));
    in_block(s, "ARR", line());
    in_block(s, "OTHER", line());
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"Standard","DIMTXSTY":"Notes","DIMBLK":"ARR","DIMBLK1":"ARR",)"
                                   R"("DIMBLK2":"OTHER","DIMLDRBLK":"ARR","DIMLTYPE":"DASHED","DIMLTEX2":"DASHED"})"));
    brivok_doc::Drawing& d = writable(s);
    for (const char* var : {"DIMBLK", "DIMBLK1", "DIMLDRBLK"}) d.header.set_str(var, "arr");
    d.header.set_str("DIMBLK2", "OTHER");
    d.header.set_str("DIMTXSTY", "NOTES");
    d.header.set_str("DIMLTYPE", "dashed");
    d.header.set_str("DIMLTEX2", "Dashed");
    ASSERT_EQ(drawing(s).dim_overrides().value().dump(), "{}");

    const struct {
        const char* params;
        std::vector<std::pair<const char*, const char*>> vars;
    } cases[] = {
        {R"({"table":"style","from":"Notes","to":"Tag Text"})", {{"DIMTXSTY", "Tag Text"}}},
        {R"({"table":"block","from":"ARR","to":"ARR2"})",
         {{"DIMBLK", "ARR2"}, {"DIMBLK1", "ARR2"}, {"DIMLDRBLK", "ARR2"}, {"DIMBLK2", "OTHER"}}},
        {R"({"table":"linetype","from":"DASHED","to":"DASH2"})", {{"DIMLTYPE", "DASH2"}, {"DIMLTEX2", "DASH2"}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(answer(s, "rename", c.params), "null") << c.params;
        for (const auto& [var, name] : c.vars) EXPECT_EQ(drawing(s).header.str(var, ""), name) << c.params << var;
    }
    EXPECT_EQ(drawing(s).dim_overrides().value().dump(), "{}");
}

TEST(Rename, SimpleTables) {
    Session s = session();
    brivok_doc::Drawing& d = writable(s);
    brivok_doc::tables::TableStyle grid;
    grid.name = "Grid";
    d.table_styles.push_back(grid);
    d.header.set_str("CTABLESTYLE", "grid");
    d.views.push_back({});
    d.views.back().name = "Front";
    d.views.push_back({});
    d.views.back().name = "Back";
    d.ucss.push_back({});
    d.ucss.back().name = "Site";
    ent::Table t;
    t.style = "GRID";
    const Handle table = add(s, ent::EntityKind(std::move(t)));

    ASSERT_EQ(answer(s, "rename", R"({"table":"tablestyle","from":"grid","to":" Lines "})"), "null");
    EXPECT_EQ(drawing(s).table_styles.back().name, "Lines");
    EXPECT_EQ(drawing(s).header.str("CTABLESTYLE", ""), "Lines");
    EXPECT_EQ(kind_of<Type::Table>(s, table).style, "Lines");
    EXPECT_EQ(answer(s, "rename", R"({"table":"view","from":"front","to":"BACK"})"),
              "invalid parameters for `rename`: `BACK` already exists");
    EXPECT_EQ(answer(s, "rename", R"({"table":"view","from":"front","to":"Side"})"), "null");
    EXPECT_EQ(drawing(s).views[0].name, "Side");
    EXPECT_EQ(answer(s, "rename", R"({"table":"ucs","from":"site","to":"Plot"})"), "null");
    EXPECT_EQ(drawing(s).ucss[0].name, "Plot");
    ASSERT_TRUE(run(s, "rename", R"({"table":"multileaderstyle","from":"Standard","to":"x"})").error().text().ends_with(
        "the Standard style cannot be renamed"));
}

std::vector<std::string> state_names(const Session& s) {
    std::vector<std::string> out;
    for (const auto& st : drawing(s).layer_states) out.push_back(st.name);
    return out;
}

// A view's layer snapshot goes with the view: renamed with it (undone and redone with it), so a
// view saved later under the old name gets a snapshot of its own and deleting the view deletes it.
TEST(Rename, AViewTakesItsLayerSnapshotAlong) {
    Session s = session();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"X"})"));
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"A","layerSnapshot":true})"));
    ASSERT_EQ(answer(s, "rename", R"({"table":"view","from":"a","to":" B "})"), "null");
    EXPECT_EQ(drawing(s).views.back().layerState, "*VIEW B");
    EXPECT_EQ(state_names(s), Lines{"*VIEW B"});
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(drawing(s).views.back().layerState, "*VIEW A");
    EXPECT_EQ(state_names(s), Lines{"*VIEW A"});
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(state_names(s), Lines{"*VIEW B"});

    ASSERT_TRUE(run(s, "layer.set", R"({"name":"X","frozen":true})"));
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"A","layerSnapshot":true})"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"X","frozen":false})"));
    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"B"})"));
    EXPECT_FALSE(drawing(s).layer("X")->frozen);
    EXPECT_EQ(state_names(s), (Lines{"*VIEW B", "*VIEW A"}));

    // A state already under the new name would pass for the view's snapshot; one that changes
    // only letter case keeps the view's own.
    writable(s).layer_states.push_back({"*view c", {}});
    ASSERT_EQ(answer(s, "rename", R"({"table":"view","from":"B","to":"C"})"), "null");
    ASSERT_EQ(answer(s, "rename", R"({"table":"view","from":"c","to":"c"})"), "null");
    EXPECT_EQ(state_names(s), (Lines{"*VIEW c", "*VIEW A"}));
    EXPECT_EQ(drawing(s).layer_states.front().layers, drawing(s).layers);
    EXPECT_EQ(drawing(s).views.front().layerState, "*VIEW c");

    // A view without a snapshot owns none: a state of its old name stays as it is.
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"N","layerSnapshot":false})"));
    writable(s).layer_states.push_back({"*VIEW N", {}});
    ASSERT_EQ(answer(s, "rename", R"({"table":"view","from":"N","to":"M"})"), "null");
    EXPECT_EQ(state_names(s), (Lines{"*VIEW c", "*VIEW A", "*VIEW N"}));

    ASSERT_TRUE(run(s, "view", R"({"option":"delete","names":"C"})"));
    EXPECT_EQ(state_names(s), (Lines{"*VIEW A", "*VIEW N"}));
}

TEST(Rename, Typed) {
    Session s = session();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Walls"})"));
    in_block(s, "DOOR", line());
    in_block(s, "WINDOW", line());
    typed(s, {"RENAME"});
    EXPECT_EQ(s.prompt_text(),
              "Enter object type to rename [Block/Dimstyle/LAyer/LType/Material/multileadeRstyle/Plotstyle/textStyle/"
              "Tablestyle/Ucs/VIew/VPort]");
    EXPECT_EQ(typed(s, {"bogus"}), Lines{"Invalid option keyword."});
    EXPECT_EQ(typed(s, {"LA", "nope"}), Lines{"No layer named \"nope\"."});
    EXPECT_EQ(s.prompt_text(), "Enter old layer name");
    EXPECT_EQ(typed(s, {"walls", "Walls2"}), Lines{});
    EXPECT_NE(drawing(s).layer("Walls2"), nullptr);
    EXPECT_EQ(s.running_machine(), nullptr);

    EXPECT_EQ(typed(s, {"-rename", "b", "door", "window"}), Lines{"a block `window` already exists"});
    EXPECT_EQ(s.prompt_text(), "Enter new block name");
    EXPECT_EQ(typed(s, {"DOOR2"}), Lines{});
    EXPECT_TRUE(drawing(s).blocks.contains("DOOR2"));
    EXPECT_EQ(typed(s, {"ren", "m", "anything", "other"}), Lines{"Renaming a material is not available yet."});
    EXPECT_EQ(typed(s, {"ren", ""}), Lines{});
    EXPECT_EQ(s.running_machine(), nullptr);
}

// Every rename moves what the drawing keeps of the record from the file it was read from (its
// handle, its extension dictionary), and undo brings the old name's back.
TEST(Rename, KeptDataOfTheFileFollowsEveryRename) {
    Session s = session();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"OldLayer"})"));
    ASSERT_TRUE(run(s, "style", R"({"name":"OldStyle"})"));
    ASSERT_TRUE(run(s, "layout.new", R"({"name":"OldLayout"})"));
    ASSERT_TRUE(run(s, "mlstyle", R"({"name":"OldMline","elements":[{"offset":0.5},{"offset":-0.5}],"current":false})"));
    in_block(s, "OldBlock", line());
    const Handle member = add(s, line());
    ASSERT_TRUE(run(s, "-group", fmt::format(R"({{"name":"OldGroup","handles":["{}"]}})", member.hex())));
    brivok_doc::Drawing& d = writable(s);
    d.linetypes.push_back(brivok_doc::tables::Linetype{"OldLinetype", "", {}});
    d.dim_styles.push_back(d.dim_styles.front());
    d.dim_styles.back().name = "OldDim";
    d.ucss.push_back({});
    d.ucss.back().name = "OldUcs";
    d.views.push_back({});
    d.views.back().name = "OldView";
    d.mleader_styles.push_back(d.mleader_styles.front());
    d.mleader_styles.back().name = "OldLeader";
    d.table_styles.push_back(d.table_styles.front());
    d.table_styles.back().name = "OldTable";

    const struct {
        const char* table;  // as the file names it
        const char* old_name;
        const char* command;
        const char* params;
        const char* new_name;
    } cases[] = {
        {"LAYER", "OldLayer", "rename", R"({"table":"layer","from":"oldlayer","to":"New Layer"})", "New Layer"},
        {"LTYPE", "OldLinetype", "rename", R"({"table":"linetype","from":"OldLinetype","to":"NewLt"})", "NewLt"},
        {"STYLE", "OldStyle", "rename", R"({"table":"style","from":"OldStyle","to":"NewStyle"})", "NewStyle"},
        {"DIMSTYLE", "OldDim", "rename", R"({"table":"dimstyle","from":"OldDim","to":"NewDim"})", "NewDim"},
        {"BLOCK_RECORD", "OldBlock", "rename", R"({"table":"block","from":"OldBlock","to":"NewBlock"})", "NewBlock"},
        {"UCS", "OldUcs", "rename", R"({"table":"ucs","from":"OldUcs","to":"NewUcs"})", "NewUcs"},
        {"VIEW", "OldView", "rename", R"({"table":"view","from":"OldView","to":"NewView"})", "NewView"},
        {"NOD/ACAD_MLEADERSTYLE", "OldLeader", "rename", R"({"table":"mleaderstyle","from":"OldLeader","to":"NewLeader"})",
         "NewLeader"},
        {"NOD/ACAD_TABLESTYLE", "OldTable", "rename", R"({"table":"tablestyle","from":"OldTable","to":"NewTable"})",
         "NewTable"},
        {"NOD/ACAD_MLINESTYLE", "OldMline", "mlstyle", R"({"name":"OldMline","rename":"NewMline"})", "NewMline"},
        {"NOD/ACAD_GROUP", "OldGroup", "-group", R"({"option":"rename","name":"OldGroup","newName":"NewGroup"})",
         "NewGroup"},
        {"NOD/ACAD_LAYOUT", "OldLayout", "layout.rename", R"({"from":"OldLayout","to":"NewLayout"})", "NewLayout"},
    };
    auto foreign = std::make_shared<brivok_doc::Foreign>();
    std::uint64_t h = 0x50;
    for (const auto& c : cases) {
        const brivok_doc::Identity id{c.table, brivok_doc::identity_name(c.old_name)};
        foreign->by_name[id].xdict = Handle(h);
        std::string key;
        brivok_doc::put_named_key(key, id);
        foreign->handles.emplace_back(key, Handle(h + 1));
        h += 2;
    }
    std::sort(foreign->handles.begin(), foreign->handles.end());
    d.foreign = foreign;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const brivok_doc::Identity old_id{c.table, brivok_doc::identity_name(c.old_name)};
        const brivok_doc::Identity new_id{c.table, brivok_doc::identity_name(c.new_name)};
        const auto xdict = drawing(s).foreign->by_name.at(old_id).xdict;
        auto done = run(s, c.command, c.params);
        ASSERT_TRUE(done) << done.error().text();
        const auto& kept = *drawing(s).foreign;
        EXPECT_FALSE(kept.by_name.contains(old_id));
        ASSERT_TRUE(kept.by_name.contains(new_id));
        EXPECT_EQ(kept.by_name.at(new_id).xdict, xdict);
        std::string key;
        brivok_doc::put_named_key(key, new_id);
        EXPECT_TRUE(std::any_of(kept.handles.begin(), kept.handles.end(), [&](const auto& e) { return e.first == key; }));
        EXPECT_TRUE(std::is_sorted(kept.handles.begin(), kept.handles.end()));
    }
    EXPECT_EQ(*foreign, brivok_doc::Foreign(*foreign)) << "the drawing before keeps its own";
    for (std::size_t i = 0; i < std::size(cases); ++i) ASSERT_TRUE(run(s, "u", "{}"));
    EXPECT_EQ(drawing(s).foreign, foreign);
}

TEST(Rename, LayerNamesInOtherApplicationsDataFollow) {
    using brivok_doc::entity::RawTag;
    Session s = session();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Walls"})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Doors"})"));
    const Handle read = add(s, line());
    const Handle copied = add(s, line());
    const std::vector<RawTag> xdata = {{1001, "MYAPP"}, {1003, "walls"}, {1000, "Walls"}, {1003, "Doors"}};
    brivok_doc::Drawing& d = writable(s);
    auto foreign = std::make_shared<brivok_doc::Foreign>();
    foreign->by_handle[read].xdata = xdata;
    foreign->by_name[{"LAYER", "DOORS"}].xdata = xdata;
    d.foreign = foreign;
    auto copies = std::make_shared<brivok_doc::KeptCopies>();
    brivok_doc::ForeignExtra extra;
    extra.xdata = xdata;
    copies->emplace(copied, std::make_shared<const brivok_doc::ForeignExtra>(extra));
    d.kept_copies = copies;

    auto done = run(s, "rename", R"({"table":"layer","from":"WALLS","to":"Outer"})");
    ASSERT_TRUE(done) << done.error().text();
    // Only the layer names (group 1003) of the renamed layer change; a plain text stays.
    const std::vector<RawTag> want = {{1001, "MYAPP"}, {1003, "Outer"}, {1000, "Walls"}, {1003, "Doors"}};
    const auto& now = drawing(s);
    EXPECT_EQ(now.foreign->by_handle.at(read).xdata, want);
    EXPECT_EQ(now.foreign->by_name.at({"LAYER", "DOORS"}).xdata, want);
    EXPECT_EQ(now.kept_copies->at(copied)->xdata, want);
    EXPECT_EQ(foreign->by_handle.at(read).xdata, xdata) << "the drawing before keeps its own";
    EXPECT_EQ(copies->at(copied)->xdata, xdata);

    ASSERT_TRUE(run(s, "u", "{}"));
    EXPECT_EQ(drawing(s).foreign, foreign);
    EXPECT_EQ(drawing(s).kept_copies, copies);
}
