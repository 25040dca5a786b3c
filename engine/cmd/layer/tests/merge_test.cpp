// Merging layers into another and deleting layers with their objects: the JSON commands and the
// typed machine they share.
#include "doc/foreign.hpp"
#include "engine/cmd/layer/merge/merge.hpp"
#include "engine/cmd/layer/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layer;
namespace merge = brivok_engine::cmd::layer::merge;
using brivok_color::Color;


TEST(LayerRemoval, SharedRules) {
    EXPECT_EQ(merge::lower_set({"Walls", "WALLS", "doors"}).size(), 2u);
    EXPECT_EQ(merge::quoted({"A"}), "layer \"A\"");
    EXPECT_EQ(merge::quoted({"A", "B"}), "layers \"A\", \"B\"");
    EXPECT_EQ(merge::plural(1), "1 object");
    EXPECT_EQ(merge::plural(0), "0 objects");
    EXPECT_EQ(merge::names_param(parse(R"({"n":["a",1,"b"]})"), "n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(merge::names_param(parse(R"({"n":" a "})"), "n"), (std::vector<std::string>{" a "}));

    // A viewport that names none of the layers stays shared.
    Session s = with_layers({"Walls", "Doors"});
    const Handle hit = viewport(s, {"Walls", "Doors"}, {{"a", Color::index(1)}, {"WALLS", Color::index(2)}});
    const Handle miss = viewport(s, {"Doors"});
    const auto before = drawing(s).entity(miss);
    merge::forget_in_viewports(writable(s), merge::lower_set({"walls"}));
    EXPECT_EQ(viewport_of(s, hit).frozenLayers, (std::vector<std::string>{"Doors"}));
    EXPECT_EQ(viewport_of(s, hit).layerColors, (brivok_color::LayerColors{{"a", Color::index(1)}}));
    EXPECT_EQ(drawing(s).entity(miss), before);
}

TEST(LayerMerge, MovesObjectsEverywhereButExternalReferences) {
    Session s = with_layers({"A", "B", "C"});
    const Handle a1 = line_on(s, "A");
    line_on(s, "a");
    line_on(s, "A", Space::paper("Layout1"));
    line_in_block(s, "Blk", "A");
    line_in_block(s, "Xr", "A");
    writable(s).block_mut("Xr")->xrefPath = "x.dxf";
    const Handle vp = viewport(s, {"A", "C"}, {{"a", Color::index(1)}});
    EXPECT_EQ(answer(s, "laymrg", R"({"from":["a","A"],"to":"B"})"),
              R"({"into":"B","merged":["A"],"message":"Merged layer \"A\" into \"B\": 4 objects moved.","moved":4})");
    EXPECT_EQ(layer(s, "A"), nullptr);
    EXPECT_EQ(layer_of(s, a1), "B");
    EXPECT_EQ(drawing(s).blocks.at("Blk")->entities.begin()->get()->common.layer, "B");
    EXPECT_EQ(drawing(s).blocks.at("Xr")->entities.begin()->get()->common.layer, "A");
    EXPECT_EQ(viewport_of(s, vp).frozenLayers, (std::vector<std::string>{"C"}));
    EXPECT_TRUE(viewport_of(s, vp).layerColors.empty());

    // Merging the current layer makes the target current and thaws it; nothing moved is fine.
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"C"})"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Defpoints","frozen":true})"));
    EXPECT_EQ((*run(s, "laymrg", R"({"from":"C","to":" defpoints "})")).at("message"),
              "Merged layer \"C\" into \"Defpoints\": 0 objects moved.\nLayer \"Defpoints\" is now current.");
    EXPECT_FALSE(layer(s, "Defpoints")->frozen);
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "Defpoints");

    const struct {
        const char* params;
        const char* failure;
    } refused[] = {
        {R"({"from":["B"]})", "invalid parameters for `laymrg`: `to` is required"},
        {R"({"from":["B"],"to":"Q"})", "invalid parameters for `laymrg`: no layer `Q`"},
        {R"({"from":[],"to":"B"})", "invalid parameters for `laymrg`: `from` is required"},
        {R"({"from":["0"],"to":"B"})",
         "invalid parameters for `laymrg`: Cannot merge layer \"0\" (layer 0 and Defpoints always stay)."},
        {R"({"from":["B"],"to":"b"})", "invalid parameters for `laymrg`: cannot merge layer \"B\" into itself"},
        {R"({"from":["nope"],"to":"B"})", "invalid parameters for `laymrg`: no layer `nope`"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "laymrg", c.params), c.failure) << c.params;
}

TEST(LayerDelete, ErasesObjectsAndRefusesKeptLayers) {
    Session s = with_layers({"A", "B"});
    writable(s).layers.emplace_back("X|Y");  // as binding an external reference leaves it
    line_on(s, "A");
    line_on(s, "b");
    line_in_block(s, "Blk", "B");
    s.set_selection({line_on(s, "0")});
    EXPECT_EQ(answer(s, "laydel", R"({"names":["A"],"name":"b"})"),
              R"({"deleted":["A","B"],"erased":3,"message":"Deleted layers \"A\", \"B\" and 3 objects."})");
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ(drawing(s).model.len(), 1u);
    EXPECT_TRUE(drawing(s).blocks.at("Blk")->entities.empty());
    const struct {
        const char* params;
        const char* failure;
    } refused[] = {
        {R"({"names":["0"]})", "invalid parameters for `laydel`: Cannot delete layer \"0\" (layer 0 and Defpoints always stay)."},
        {R"({"names":["x|y"]})", "invalid parameters for `laydel`: Cannot delete xref-dependent layer \"X|Y\"."},
        {R"({"name":[]})", "invalid parameters for `laydel`: `names` is required"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "laydel", c.params), c.failure) << c.params;
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Cur","current":true})"));
    EXPECT_EQ(answer(s, "laydel", R"({"names":"cur"})"), "invalid parameters for `laydel`: Cannot delete the current layer \"Cur\".");
}

// A dimension on a kept layer whose picture has pieces on the deleted one is drawn from its own
// geometry afterwards, wherever it lies; merging moves the pieces along and keeps the picture.
TEST(LayerDelete, DimensionsKeepTheirPicturesWhole) {
    using Type = ent::EntityKind::Type;
    for (const char* command : {"laydel", "laymrg"}) {
        SCOPED_TRACE(command);
        Session s = with_layers({"A", "C"});
        line_in_block(s, "*D1", "C");
        line_in_block(s, "*D1", "A");
        ent::Dimension d;
        d.block = "*D1";
        ent::Common on_a;
        on_a.layer = "A";
        const Handle model = *writable(s).add_as_is(Space::model(), on_a, ent::EntityKind(d));
        const Handle paper = *writable(s).add_as_is(Space::paper("Layout1"), on_a, ent::EntityKind(d));
        line_in_block(s, "Frame", "A");
        const Handle nested = *writable(s).next_handle.take();
        (void)writable(s).block_mut("Frame")->entities.push(ent::Entity{nested, on_a, ent::EntityKind(d)});
        const bool del = std::string_view(command) == "laydel";
        ASSERT_TRUE(run(s, command, del ? R"({"names":"C"})" : R"({"from":"C","to":"A"})"));
        const std::optional<std::string> kept = del ? std::nullopt : std::optional<std::string>("*D1");
        for (const Handle h : {model, paper}) {
            EXPECT_EQ(drawing(s).entity(h)->kind.get_if<Type::Dimension>()->block, kept) << h.hex();
        }
        EXPECT_EQ(drawing(s).blocks.at("Frame")->entities.get(nested)->kind.get_if<Type::Dimension>()->block, kept);
    }
}

TEST(LayerRemoveMachine, TypedMergeAndDelete) {
    Session s = with_layers({"A", "B", "C"});
    line_on(s, "A");
    EXPECT_EQ(typed(s, {"LAYMRG", "N", "A", "", "N", "B", "Y"}),
              (Lines{"Selected layers: A.", "******** WARNING ********", "You are about to merge layer \"A\" into layer \"B\".",
                     "Do you wish to continue?", "Merged layer \"A\" into \"B\": 1 object moved."}));
    EXPECT_EQ(layer(s, "A"), nullptr);

    const Handle on_c = line_on(s, "C");
    EXPECT_EQ(typed(s, {"LAYDEL", "N", "nope, ,0,C,c"}),
              (Lines{"Layer \"nope\" not found.",
                     "Cannot delete layer \"0\" (layer 0 and Defpoints always stay).", "Selected layers: C.",
                     "Selected layers: C."}));
    EXPECT_EQ(s.prompt_text(), "Select object on layer to delete [Name/Undo]");
    EXPECT_EQ(typed(s, {"Undo", ""}), Lines{"Selected layers: ."});
    EXPECT_EQ(s.running_command(), nullptr);  // Enter with nothing chosen ends without change

    ASSERT_TRUE(s.cmdline("LAYDEL"));
    ASSERT_TRUE(s.input(Input::handles({on_c})));
    EXPECT_EQ(typed(s, {"", "maybe", "No"}),
              (Lines{"******** WARNING ********",
                     "You are about to delete layer \"C\" and every object on it from this drawing.",
                     "Do you wish to continue?", "Enter Yes or No."}));
    EXPECT_NE(layer(s, "C"), nullptr);
    EXPECT_EQ(s.running_command(), nullptr);
}

// A layer's name may keep blanks around it: the layer picked or named so is the one that goes,
// not the one the trimmed name finds; a name no layer has as given is still found trimmed.
TEST(LayerRemoval, ANameWithBlanksAroundItIsThatLayer) {
    Session s = with_layers({"Walls", " Walls ", "Doors"});
    const Handle padded = line_on(s, " Walls ");
    const Handle plain = line_on(s, "Walls");
    ASSERT_TRUE(s.cmdline("LAYMRG"));
    ASSERT_TRUE(s.input(Input::handles({padded})));
    EXPECT_EQ(typed(s, {"", "N", "Doors", "Y"}).back(), "Merged layer \" Walls \" into \"Doors\": 1 object moved.");
    EXPECT_EQ(layer_names(s), (std::vector<std::string>{"0", "Defpoints", "Walls", "Doors"}));
    EXPECT_EQ(layer_of(s, padded), "Doors");
    EXPECT_EQ(layer_of(s, plain), "Walls");

    ASSERT_TRUE(run(s, "layer.new", R"({"name":" Doors "})"));
    EXPECT_EQ(answer(s, "laydel", R"({"names":" Doors "})"),
              R"({"deleted":[" Doors "],"erased":0,"message":"Deleted layer \" Doors \" and 0 objects."})");
    EXPECT_EQ(answer(s, "laymrg", R"({"from":"Walls ","to":" doors"})"),
              R"({"into":"Doors","merged":["Walls"],"message":"Merged layer \"Walls\" into \"Doors\": 1 object moved.","moved":1})");
    EXPECT_EQ(layer_names(s), (std::vector<std::string>{"0", "Defpoints", "Doors"}));
}

// An attribute read from a file may sit on a layer of its own while its block reference lies on
// another: it counts as an object on that layer wherever layers are used, moved or removed.
TEST(LayerRemoval, AttributesOnLayersOfTheirOwn) {
    const auto with_attribute = [](Session& s) {
        ent::Insert ins;
        ins.block = "Tag";
        for (const char* layer : {"A", "0"}) {
            ent::Attrib a;
            a.tag = layer;
            if (layer[0] != '0') a.props.layer = layer;
            ins.attribs.push_back(a);
        }
        return *writable(s).add_as_is(Space::model(), ent::Common{}, ent::EntityKind(std::move(ins)));
    };
    const auto attribs_of = [](const Session& s, Handle h) {
        return drawing(s).entity(h)->kind.get_if<ent::EntityKind::Type::Insert>()->attribs;
    };

    Session s = with_layers({"A"});
    const Handle ins = with_attribute(s);
    EXPECT_EQ(answer(s, "layer.delete", R"({"name":"A"})"), "invalid parameters for `layer.delete`: layer has objects on it");
    EXPECT_EQ(answer(s, "purge", R"({"type":"layers"})").find("\"A\""), std::string::npos);
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"a","newName":"C"})"));
    EXPECT_EQ(attribs_of(s, ins)[0].props.layer, "C");
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"B"})"));
    EXPECT_EQ((*run(s, "laymrg", R"({"from":"C","to":"B"})")).at("moved"), 1);
    EXPECT_EQ(attribs_of(s, ins)[0].props.layer, "B");
    EXPECT_EQ(layer_of(s, ins), "0");

    // Deleting the layer takes the attribute off its reference, which stays.
    EXPECT_EQ((*run(s, "laydel", R"({"names":"B"})")).at("erased"), 1);
    ASSERT_EQ(attribs_of(s, ins).size(), 1u);
    EXPECT_EQ(attribs_of(s, ins)[0].tag, "0");
}

TEST(LayerMerge, LayerNamesInOtherApplicationsDataFollowTheTarget) {
    using brivok_doc::entity::RawTag;
    Session s = with_layers({"A", "B", "C"});
    const Handle read = line_on(s, "0");
    const Handle copied = line_on(s, "0");
    const std::vector<RawTag> xdata = {{1001, "MYAPP"}, {1003, "a"}, {1003, "C"}, {1000, "A"}};
    auto foreign = std::make_shared<brivok_doc::Foreign>();
    foreign->by_handle[read].xdata = xdata;
    writable(s).foreign = foreign;
    brivok_doc::ForeignExtra extra;
    extra.xdata = xdata;
    writable(s).kept_copies = std::make_shared<brivok_doc::KeptCopies>(
        brivok_doc::KeptCopies{{copied, std::make_shared<const brivok_doc::ForeignExtra>(extra)}});

    ASSERT_TRUE(run(s, "laymrg", R"({"from":["A"],"to":"B"})"));
    const std::vector<RawTag> want = {{1001, "MYAPP"}, {1003, "B"}, {1003, "C"}, {1000, "A"}};
    EXPECT_EQ(drawing(s).foreign->by_handle.at(read).xdata, want);
    EXPECT_EQ(drawing(s).kept_copies->at(copied)->xdata, want);
    EXPECT_EQ(foreign->by_handle.at(read).xdata, xdata) << "the drawing before keeps its own";
    ASSERT_TRUE(run(s, "u"));
    EXPECT_EQ(drawing(s).foreign, foreign);
}

// The pieces of a dimension's picture block and of the block a table was read with belong to
// that dimension or table: LAYDEL and LAYMRG count the objects alone, and a picture no object
// draws any more (the dimension drawn anew, the table changed since it was read) puts no layer in
// use, so such a layer lists as unused and deletes.
TEST(LayerRemoval, PicturePiecesAreNotObjectsOfTheirOwn) {
    const auto picture_drawing = [](bool table_as_read) {
        Session s = with_layers({"D", "T", "OLD"});
        for (int i = 0; i < 3; ++i) line_in_block(s, "*D1", "D");
        line_in_block(s, "*D2", "OLD");  // a dimension's old picture: nothing draws it
        for (int i = 0; i < 3; ++i) line_in_block(s, "*T1", "T");
        line_in_block(s, "*T1", "OLD");
        ent::Dimension dim;
        dim.block = "*D1";
        ent::Common on_d;
        on_d.layer = "D";
        (void)writable(s).add_as_is(Space::model(), on_d, ent::EntityKind(dim));
        ent::Common on_t;
        on_t.layer = "T";
        const Handle table = *writable(s).add_as_is(Space::model(), on_t, ent::EntityKind(ent::Table{}));
        auto kept = std::make_shared<brivok_doc::Foreign>();
        kept->table_blocks.emplace(table, "*T1");
        if (table_as_read) kept->as_read.emplace(table, drawing(s).entity(table));
        kept->text_styles_as_read = drawing(s).text_styles;
        kept->table_styles_as_read = drawing(s).table_styles;
        writable(s).foreign = kept;
        return s;
    };
    const auto used = [](Session& s, std::string_view name) {
        const Json listing = *run(s, "layer");
        for (const Json& l : listing.at("layers")) {
            if (l.at("name").get<std::string>() == name) return l.at("used").get<bool>();
        }
        ADD_FAILURE() << "no layer " << name;
        return false;
    };
    {
        Session s = picture_drawing(false);
        EXPECT_EQ(run(s, "laydel", R"({"names":["D","T"]})")->at("erased"), 2);
        ASSERT_TRUE(run(s, "undo"));
        EXPECT_EQ(run(s, "laymrg", R"({"from":["D","T"],"to":"0"})")->at("moved"), 2);
        EXPECT_EQ((*drawing(s).block("*D1")->entities.begin())->common.layer, "0");  // moved all the same
    }
    {
        // The table changed since it was read: its old picture, like *D2, lies on no layer.
        Session s = picture_drawing(false);
        EXPECT_FALSE(used(s, "OLD"));
        EXPECT_TRUE(run(s, "layer.delete", R"({"name":"OLD"})"));
    }
    {
        // The table as read goes back to a file with its picture, pieces on OLD included.
        Session s = picture_drawing(true);
        EXPECT_TRUE(used(s, "OLD"));
        EXPECT_EQ(answer(s, "layer.delete", R"({"name":"OLD"})"), "invalid parameters for `layer.delete`: layer has objects on it");
    }
}
