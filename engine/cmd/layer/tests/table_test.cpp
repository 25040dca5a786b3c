// The layer listing, the layer table commands, the layer-name and lineweight rules, renaming with
// everything that follows it, and the previous layer state.
#include "doc/tables/layer_json.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layer;
namespace layer_cmd = brivok_engine::cmd::layer;
using brivok_color::Color;
using brivok_doc::entity::Lineweight;

// Fixes what `layer` reports for each layer. The setup gives `used` two sources, an object outside
// any block and an object inside a block, and reaches both layers through names in another letter
// case. Rows come in table order: a new drawing already holds 0 and Defpoints, so Walls is row 2,
// Inner is row 3 and the size is 4.
TEST(LayerListing, RecordsCurrentAndUsed) {
    Session s = Session::create();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Walls","color":1})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Inner"})"));
    // Written straight into the document because the layer commands refuse a ByLayer colour. The
    // listing must still give such a layer a `colorRgb`, and the check on row 3 expects #ffffff.
    writable(s).layers.back().color = Color::by_layer();
    line_on(s, "WALLS");
    line_in_block(s, "B", "inner");
    writable(s).header.set_str("CLAYER", "walls");
    writable(s).layer_states.push_back({"S", {}});

    // The listing takes no filter: a `name` parameter has no effect and all four layers still come
    // back.
    const Json list = *run(s, "layer", R"({"name":"ignored"})");
    EXPECT_EQ(list.at("states"), parse(R"(["S"])"));
    const Json& layers = list.at("layers");
    ASSERT_EQ(layers.size(), 4u);
    // Compares the whole dumped text, so an added, dropped or renamed key in a layer row fails
    // here. Layer 0 is neither current nor used at this point, because CLAYER names Walls and both
    // lines lie on other layers.
    EXPECT_EQ(layers[0].dump(),
              R"({"color":"White","colorRgb":"#ffffff","current":false,"description":"","frozen":false,)"
              R"("linetype":"Continuous","lineweight":"Default","locked":false,"name":"0","newVpFreeze":false,)"
              R"("on":true,"plot":true,"plotStyle":"Normal","transparency":0,"used":false})");
    EXPECT_EQ(layers[2].at("name"), "Walls");
    EXPECT_EQ(layers[2].at("colorRgb"), "#ff0000");
    EXPECT_EQ(layers[2].at("current"), true);  // CLAYER in other letter case
    EXPECT_EQ(layers[2].at("used"), true);     // an object on WALLS
    EXPECT_EQ(layers[3].at("used"), true);     // only inside a block nothing inserts
    EXPECT_EQ(layers[3].at("colorRgb"), "#ffffff");

    // A CLAYER that holds no text stands for layer 0.
    writable(s).header.set_i64("CLAYER", 3);
    EXPECT_EQ((*run(s, "layer")).at("layers")[0].at("current"), true);
}

TEST(LayerRules, NameRule) {
    // The length limit is tried on both sides, 255 accepted and 256 refused. Spaces around a name
    // are allowed and kept as part of it, but a name of nothing but white space is refused. Each
    // of the other refused rows holds one reserved character.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"Walls", true},      {" spaced ", true},          {"Ä-1 (new)", true}, {std::string(255, 'a'), true},
        {std::string(256, 'a'), false}, {"", false},        {" \t", false},      {"a<b", false},
        {"x|y", false},       {"a,b", false},              {"back`q", false},   {"q\"", false},
        {"a=b", false},       {"semi;", false},            {"c:d", false},      {"p/q", false},
    };
    // The name is streamed into the failure message, since the rows share one EXPECT line and
    // could not be told apart otherwise.
    for (const auto& c : cases) EXPECT_EQ(layer_cmd::valid_name(c.name), c.valid) << c.name;
}

TEST(LayerRules, LineweightReader) {
    // Widths are read as millimetres and held in hundredths, so 0.25 becomes 25. Values outside
    // the range go to its ends: 5 mm would be 500 and becomes 211, and -1 becomes 0. For the tie,
    // 0.225 is 22.5, halfway between 20 and 25, and gives 20; 0.27 is 27, nearer to 25 than to 30.
    const struct {
        const char* json;
        // An empty optional means the reader refuses the value. Spaces around a number are
        // accepted, but the words ByLayer, ByBlock and Default must match exactly apart from
        // letter case, so " ByLayer" is refused.
        std::optional<Lineweight> expected;
    } cases[] = {
        {"0.25", Lineweight::mm100(25)},          {R"("0.25mm")", Lineweight::mm100(25)},
        {R"("0.25 MM")", Lineweight::mm100(25)},  {R"(" 0.25 ")", Lineweight::mm100(25)},
        {R"("0.25mmmm")", Lineweight::mm100(25)}, {"0.3", Lineweight::mm100(30)},
        {"5", Lineweight::mm100(211)},            {"-1", Lineweight::mm100(0)},
        {"0.005", Lineweight::mm100(0)},          {R"("inf")", Lineweight::mm100(211)},
        // Between the standard weights: the nearest, the thinner on a tie, as files keep them.
        {"0.27", Lineweight::mm100(25)},          {R"("0.225")", Lineweight::mm100(20)},
        {"1.1", Lineweight::mm100(106)},          {"0.55", Lineweight::mm100(53)},
        {R"("nan")", Lineweight::mm100(0)},       {R"("ByLayer")", Lineweight::by_layer()},
        {R"("byblock")", Lineweight::by_block()}, {R"("DEFAULT")", Lineweight::default_weight()},
        {R"(" ByLayer")", std::nullopt},          {R"("thin")", std::nullopt},
        {R"("")", std::nullopt},                  {"true", std::nullopt},
        {"null", std::nullopt},                   {R"("+0.5")", Lineweight::mm100(50)},
    };
    // Each row is JSON text and is parsed first, so a bare 0.25 reaches the reader as a number and
    // a quoted one as a string.
    for (const auto& c : cases) EXPECT_EQ(layer_cmd::parse_lw(parse(c.json)), c.expected) << c.json;
}

TEST(LayerNew, PropertiesAndRefusals) {
    Session s = Session::create();
    // `answer` gives the dumped result on success and the failure text otherwise, so "null" here
    // means the command succeeded and had nothing to return.
    EXPECT_EQ(answer(s, "layer.new", R"({"name":"Walls","color":"#ff8800","lineweight":"0.25 MM"})"), "null");
    const auto* walls = layer(s, "walls");
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->color, Color::true_color({0xff, 0x88, 0}));
    EXPECT_EQ(walls->lineweight, Lineweight::mm100(25));

    // The command named in a failure differs by check: bad property values are reported under
    // `layer`, while name, linetype and freeze refusals are reported under `layer.new`. Callers
    // see these texts, so moving a check from one place to the other changes the answer. The
    // number 0 fails as a bad colour, but the text "0" is read as a colour and then refused
    // because a layer cannot hold it.
    const struct {
        const char* params;
        const char* failure;
    } refused[] = {
        {R"({})", "invalid parameters for `layer.new`: `name` is required"},
        {R"({"name":"a<b"})", "invalid parameters for `layer.new`: invalid layer name"},
        {R"({"name":"WALLS"})", "invalid parameters for `layer.new`: layer `WALLS` already exists"},
        {R"({"name":"x","color":0})", "invalid parameters for `layer`: bad colour"},
        {R"({"name":"x","color":1.0})", "invalid parameters for `layer`: bad colour"},
        {R"({"name":"x","color":"0"})", "invalid parameters for `layer`: a layer colour must be an index or true colour"},
        {R"({"name":"x","color":"mauve"})", "invalid parameters for `layer`: bad colour"},
        {R"({"name":"x","lineweight":"thin"})", "invalid parameters for `layer`: bad lineweight"},
        {R"({"name":"x","lineweight":"ByLayer"})",
         "invalid parameters for `layer`: a layer lineweight must be Default or a width"},
        {R"({"name":"x","lineweight":"byblock"})",
         "invalid parameters for `layer`: a layer lineweight must be Default or a width"},
        {R"({"name":"x","linetype":"DASHED"})",
         "invalid parameters for `layer.new`: linetype `DASHED` is not loaded (load it with LINETYPE)"},
        {R"({"name":"x","linetype":"bylayer"})",
         "invalid parameters for `layer.new`: a layer linetype cannot be ByLayer or ByBlock"},
        {R"({"name":"x","plotStyle":" byblock "})",
         "invalid parameters for `layer`: a layer's plot style is a style name (such as Normal)"},
        // The current layer is never frozen, however it became current.
        {R"({"name":"x","frozen":true,"current":true})", "invalid parameters for `layer.new`: cannot freeze the current layer"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "layer.new", c.params), c.failure) << c.params;
    // No refused call left a half-made layer behind, and none added an undo step: the depth of 1
    // is the creation of Walls alone.
    EXPECT_EQ(layer(s, "x"), nullptr);
    EXPECT_EQ(s.document(0).undo_depth(), 1u);

    // One call that shows which values are stored as given and which are adjusted. The name keeps
    // its spaces while the plot style is trimmed, the linetype takes the spelling of the loaded
    // one, and a transparency of 95 is brought down to 90. An explicit `frozen` of false does not
    // clash with `current`.
    ASSERT_TRUE(run(s, "layer.new",
                    R"({"name":" Spaced ","linetype":"continuous","transparency":95,"plotStyle":"  Thin  ","current":true,
                        "frozen":false,"description":"d","newVpFreeze":true})"));
    // A new layer is appended to the table, so the last row is the one just made.
    const auto& spaced = drawing(s).layers.back();
    EXPECT_EQ(spaced.name, " Spaced ");
    EXPECT_EQ(spaced.linetype, "Continuous");
    EXPECT_EQ(spaced.transparency, 90);
    EXPECT_EQ(spaced.plotStyle, "Thin");
    EXPECT_TRUE(!spaced.frozen && spaced.vpFreezeNew);
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), " Spaced ");
    // The duplicate check compares the whole text.
    EXPECT_TRUE(run(s, "layer.new", R"({"name":"SPACED","transparency":5})"));
    // A value of the wrong type or sign is refused, not passed over.
    for (const char* bad : {R"({"name":"t","transparency":-5})", R"({"name":"t","transparency":"50"})",
                            R"({"name":"t","locked":"yes"})", R"({"name":"t","current":1})"}) {
        // Adds the parameters to the failure message, as the loop shares one EXPECT line between
        // four inputs.
        SCOPED_TRACE(bad);
        EXPECT_FALSE(run(s, "layer.new", bad));
    }
    // A failed result alone would not show that the layer was left out of the table, so this looks
    // for it by name.
    EXPECT_EQ(layer(s, "t"), nullptr);
}

TEST(LayerSet, RenameFollowsEveryReference) {
    Session s = Session::create();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Walls"})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Doors"})"));
    // The lines and viewport lists name the layer in differing letter case on purpose. A rename
    // that compared names exactly would leave these references pointing at a layer that no longer
    // exists.
    const Handle model = line_on(s, "WALLS");
    const Handle paper = line_on(s, "walls", Space::paper("Layout1"));
    line_in_block(s, "Holds", "Walls");
    line_in_block(s, "Other", "Doors");
    // Both lists also name Doors, and in a different position, so the checks below can tell that
    // other entries and the order of the list survive the rename.
    const Handle vp = viewport(s, {"Walls", "Doors"}, {{"doors", Color::index(2)}, {"WALLS", Color::index(1)}});
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"walls"})"));
    layer_cmd::prev_push(writable(s));  // the table recorded for LAYERP
    writable(s).layer_states.push_back({"T", {brivok_doc::tables::Layer("walls")}});
    // Blocks are held through pointers, so keeping this one lets the later comparison tell the
    // same block from an equal copy.
    const auto other_before = drawing(s).blocks.at("Other");
    // Read after all the setup so that only the rename counts. The new name, the colour and every
    // changed reference must together make one undo step.
    const auto undo_before = s.document(0).undo_depth();

    ASSERT_EQ(answer(s, "layer.set", R"({"name":"WALLS","newName":"Partitions","color":3})"), "null");
    const auto& d = drawing(s);
    EXPECT_EQ(layer_names(s), (std::vector<std::string>{"0", "Defpoints", "Partitions", "Doors"}));
    EXPECT_EQ(d.layer("Partitions")->color, Color::index(3));
    EXPECT_EQ(layer_of(s, model), "Partitions");
    EXPECT_EQ(layer_of(s, paper), "Partitions");
    EXPECT_EQ(d.blocks.at("Holds")->entities.begin()->get()->common.layer, "Partitions");
    EXPECT_EQ(d.blocks.at("Other"), other_before);  // a block without the layer is not copied
    EXPECT_EQ(d.header.str("CLAYER", ""), "Partitions");
    EXPECT_EQ(viewport_of(s, vp).frozenLayers, (std::vector<std::string>{"Partitions", "Doors"}));
    // The entry for the renamed layer was second in the list and stays there; only its name
    // changes.
    EXPECT_EQ(viewport_of(s, vp).layerColors[1].first, "Partitions");
    EXPECT_EQ(d.layer_states.back().layers[0].name, "Partitions");
    // The record for LAYERP is kept as text in a header variable and has to be decoded before it
    // can be checked. Row 2 is the renamed layer, after 0 and Defpoints.
    auto previous = layer_cmd::read_record(d, layer_cmd::kPreviousVar);
    ASSERT_TRUE(previous);
    EXPECT_EQ((*previous)[2].name, "Partitions");
    EXPECT_EQ(s.document(0).undo_depth(), undo_before + 1);

    // A change of letter case only is a rename too.
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"partitions","newName":"PARTITIONS"})"));
    // The stored spelling reaches the objects as well. A rename that stopped early because old and
    // new names are equal when case is ignored would fail here.
    EXPECT_EQ(layer_of(s, model), "PARTITIONS");
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "PARTITIONS");
}

// A viewport may freeze or colour a name no layer holds yet; a layer renamed to that name keeps
// its own entries, and each list names the layer once.
TEST(LayerSet, RenameOntoANameAViewportAlreadyListsKeepsOneEntry) {
    Session s = Session::create();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Old"})"));
    // "new" is listed although no layer has that name yet. Renaming Old to New would leave the
    // layer in each list twice, so the entry that came from Old stays and the other goes: the
    // frozen list becomes New, Doors, and the colours keep index 1 rather than 2.
    const Handle vp = viewport(s, {"Old", "new", "Doors"}, {{"NEW", Color::index(2)}, {"old", Color::index(1)}});
    const Handle other = viewport(s, {"New"}, {{"new", Color::index(4)}});  // does not name the renamed layer

    ASSERT_EQ(answer(s, "layer.set", R"({"name":"OLD","newName":"New"})"), "null");
    EXPECT_EQ(viewport_of(s, vp).frozenLayers, (std::vector<std::string>{"New", "Doors"}));
    EXPECT_EQ(viewport_of(s, vp).layerColors, (brivok_color::LayerColors{{"New", Color::index(1)}}));
    EXPECT_EQ(viewport_of(s, other).frozenLayers, (std::vector<std::string>{"New"}));
    // The spelling "new" is left alone, because a viewport that does not name the renamed layer is
    // not touched, even where its entry matches the new name.
    EXPECT_EQ(viewport_of(s, other).layerColors, (brivok_color::LayerColors{{"new", Color::index(4)}}));
}

// The same for the rows that layer states and the previous-state record keep: a layer renamed to
// the name of one deleted since keeps its own row, once, and a restore gives it its own
// properties, not those the deleted layer had.
TEST(LayerSet, RenameOntoTheNameOfADeletedLayerKeepsOneRow) {
    Session s = Session::create();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"X","color":1})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Y","color":5})"));
    // Both states are saved while X and Y exist, so each starts with the rows 0, Defpoints, X and
    // Y.
    ASSERT_TRUE(run(s, "layerstate.save", R"({"name":"S"})"));
    ASSERT_TRUE(run(s, "layerstate.save", R"({"name":"Other"})"));
    layer_cmd::prev_push(writable(s));  // the table recorded for LAYERP
    writable(s).layer_states.back().layers.erase(writable(s).layer_states.back().layers.begin() + 2);  // no row of X
    // Y has to be deleted before the rename, which is refused while another layer holds the name.
    // Deleting it leaves its rows in the saved states, and those rows are what the renamed X then
    // meets.
    ASSERT_TRUE(run(s, "layer.delete", R"({"name":"Y"})"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"X","newName":"y","color":2})"));

    const auto names = [](const std::vector<brivok_doc::tables::Layer>& rows) {
        std::vector<std::string> out;
        for (const auto& l : rows) out.push_back(l.name);
        return out;
    };
    const auto& d = drawing(s);
    EXPECT_EQ(names(d.layer_states[0].layers), (std::vector<std::string>{"0", "Defpoints", "y"}));
    EXPECT_EQ(names(d.layer_states[1].layers), (std::vector<std::string>{"0", "Defpoints", "Y"}));  // X not held
    EXPECT_EQ(names(*layer_cmd::read_record(d, layer_cmd::kPreviousVar)), (std::vector<std::string>{"0", "Defpoints", "y"}));
    ASSERT_TRUE(run(s, "layerstate.restore", R"({"name":"S"})"));
    // Three colours are possible here and just one is right: 1 is what X had when the state was
    // saved, 2 is what the rename call set, and 5 belonged to the deleted Y.
    EXPECT_EQ(layer(s, "y")->color, Color::index(1));
}

TEST(LayerSet, RefusalsChangeNothing) {
    Session s = Session::create();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"A"})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"B"})"));
    // Taken after both layers exist, so the comparison after the loop covers the refused calls
    // alone.
    const auto before = s.doc().value();
    // The first row pairs a refused rename with a valid colour: the call must fail as a whole,
    // without applying the colour. Layer 0 cannot be frozen here because it is the current layer
    // of a new drawing.
    const struct {
        const char* params;
        const char* failure;
    } refused[] = {
        {R"({"name":"0","newName":"x","color":1})", "invalid parameters for `layer.set`: cannot rename layer 0 or Defpoints"},
        {R"({"name":"defpoints","newName":"x"})", "invalid parameters for `layer.set`: cannot rename layer 0 or Defpoints"},
        {R"({"name":"0","frozen":true})", "invalid parameters for `layer.set`: cannot freeze the current layer"},
        {R"({"name":"A","newName":"b"})", "invalid parameters for `layer.set`: layer `b` already exists"},
        {R"({"name":"A","newName":"a|b"})", "invalid parameters for `layer.set`: invalid layer name"},
        {R"({"name":"Q"})", "invalid parameters for `layer.set`: no layer `Q`"},
        {R"({"name":"A","color":"bylayer"})", "invalid parameters for `layer`: a layer colour must be an index or true colour"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "layer.set", c.params), c.failure) << c.params;
    EXPECT_EQ(s.doc().value(), before);
    // The current layer may be turned off even though it may not be frozen, and sending `frozen`
    // as false for it is no error.
    EXPECT_EQ(answer(s, "layer.set", R"({"name":"0","frozen":false,"on":false})"), "null");
    EXPECT_FALSE(layer(s, "0")->on);
}

// A description is kept whole by files up to 255 bytes written, where a line break or a caret
// takes two; a longer one is refused, by JSON and typed alike, and the layer keeps its own.
TEST(LayerSet, DescriptionFitsWhatFilesKeep) {
    Session s = with_layers({"A"});
    const std::string a253(253, 'a');
    // The rows sit on both sides of the limit. 253 letters and a line break count 253 + 2 = 255
    // and fit; one letter more makes 256 and is refused. The same sum with a caret is also 256.
    const struct {
        std::string text;
        bool kept;
    } cases[] = {
        {std::string(255, 'a'), true}, {std::string(256, 'a'), false}, {a253 + "\n", true},
        {a253 + "a\n", false},        {a253 + "a^", false},           {std::string(127, '\t'), true},
    };
    const std::string refusal =
        "invalid parameters for `layer`: a layer description holds at most 255 bytes (a line break or ^ takes two)";
    for (const auto& c : cases) {
        // Puts back a known text before each case, so a refused description can be told from one
        // left by the case before.
        ASSERT_TRUE(run(s, "layer.set", R"({"name":"A","description":"old"})"));
        const std::string params = Json{{"name", "A"}, {"description", c.text}}.dump();
        EXPECT_EQ(answer(s, "layer.set", params), c.kept ? "null" : refusal) << c.text.size();
        EXPECT_EQ(layer(s, "A")->description, c.kept ? c.text : "old") << c.text.size();
        // A new layer follows the same limit as an existing one. N is deleted at the end of each
        // round, or the next round would be refused as a duplicate name; after a refused case
        // there is nothing to delete, which is not an error.
        EXPECT_EQ(answer(s, "layer.new", Json{{"name", "N"}, {"description", c.text}}.dump()), c.kept ? "null" : refusal);
        (void)run(s, "layer.delete", R"({"name":"N"})");
    }
    const std::string typed_long(300, 'd');
    // The typed entries are the option, the description, the layer it applies to and an empty line
    // that ends the command. The refusal then names the layer instead of carrying the JSON
    // parameter prefix.
    EXPECT_EQ(typed(s, {"-layer", "Description", typed_long.c_str(), "A", ""}),
              (Lines{"Current layer:  \"0\"", "Layer \"A\": a layer description holds at most 255 bytes (a line break or ^ takes two)"}));
}

TEST(LayerCurrent, ThawsRecordsAndTakesStoredSpelling) {
    Session s = Session::create();
    // Nothing has been recorded in a new drawing, so there is no state to go back to.
    EXPECT_EQ(answer(s, "layerp"), "invalid parameters for `layerp`: No previous layer state.");
    // Walls starts frozen so that making it current has to thaw it, as the current layer may never
    // be frozen.
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Walls","frozen":true})"));
    EXPECT_EQ(answer(s, "layer.current", R"({"name":"WALLS"})"), "null");
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "Walls");
    EXPECT_FALSE(layer(s, "Walls")->frozen);
    EXPECT_EQ(answer(s, "layer.current", R"({"name":"nope"})"), "invalid parameters for `layer.current`: no layer `nope`");

    // LAYERP puts back the properties of the recorded layers only: one made since stays, one
    // deleted since does not come back.
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Gone"})"));
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"0"})"));
    // The record that `layerp` reads below holds Walls as it stood before this call: thawed,
    // unlocked and with the default colour 7.
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","color":5,"locked":true})"));
    ASSERT_TRUE(run(s, "layer.delete", R"({"name":"Gone"})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Since","color":4})"));
    EXPECT_EQ(answer(s, "layerp"), R"({"message":"Restored previous layer states."})");
    EXPECT_EQ(layer_names(s), (std::vector<std::string>{"0", "Defpoints", "Walls", "Since"}));
    EXPECT_EQ(layer(s, "Walls")->color, Color::index(7));
    EXPECT_FALSE(layer(s, "Walls")->frozen);
    EXPECT_FALSE(layer(s, "Walls")->locked);
    EXPECT_EQ(layer(s, "Since")->color, Color::index(4));
    EXPECT_EQ(answer(s, "layerp"), R"({"message":"Restored previous layer states."})");  // the record stays

    // A record missing a key reads it from the default layer; extra keys are skipped.
    writable(s).header.set_str(layer_cmd::kPreviousVar, R"([{"name":"Since","extra":1,"locked":true}])");
    ASSERT_TRUE(run(s, "layerp"));
    EXPECT_EQ(layer(s, "Since")->color, Color::index(7));
    EXPECT_TRUE(layer(s, "Since")->locked);
    // Valid JSON that is not a list of layers counts as no record, so the answer is the same as in
    // a drawing that never had one.
    writable(s).header.set_str(layer_cmd::kPreviousVar, "{}");
    EXPECT_EQ(answer(s, "layerp"), "invalid parameters for `layerp`: No previous layer state.");
}

TEST(LayerDelete, RefusalsAndViewports) {
    Session s = Session::create();
    for (const char* n : {"Walls", "Inner", "Doors"}) ASSERT_TRUE(run(s, "layer.new", std::string(R"({"name":")") + n + "\"}"));
    // Inner is used only inside a block definition, which is enough to refuse its deletion.
    line_in_block(s, "B", "INNER");
    const Handle vp = viewport(s, {"Doors", "Walls"}, {{"walls", Color::index(1)}, {"0", Color::index(2)}});
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"Doors"})"));
    // The names are given in other letter case to show that protection does not depend on
    // spelling. Doors has no objects on it and is refused only for being current.
    const struct {
        const char* name;
        const char* failure;
    } refused[] = {
        {"DEFPOINTS", "invalid parameters for `layer.delete`: cannot delete layer 0, Defpoints or the current layer"},
        {"0", "invalid parameters for `layer.delete`: cannot delete layer 0, Defpoints or the current layer"},
        {"doors", "invalid parameters for `layer.delete`: cannot delete layer 0, Defpoints or the current layer"},
        {"inner", "invalid parameters for `layer.delete`: layer has objects on it"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(answer(s, "layer.delete", std::string(R"({"name":")") + c.name + "\"}"), c.failure) << c.name;
    }
    // Deleting a layer that does not exist succeeds without doing anything, so it must not leave
    // an empty undo step.
    const auto undo = s.document(0).undo_depth();
    EXPECT_EQ(answer(s, "layer.delete", R"({"name":"nothing"})"), "null");
    EXPECT_EQ(s.document(0).undo_depth(), undo);

    // Being listed in a viewport does not count as use. The layer is deleted and its entries are
    // dropped from both viewport lists, while those of Doors and 0 stay.
    EXPECT_EQ(answer(s, "layer.delete", R"({"name":"WALLS"})"), "null");
    EXPECT_EQ(layer(s, "Walls"), nullptr);
    EXPECT_EQ(viewport_of(s, vp).frozenLayers, (std::vector<std::string>{"Doors"}));
    EXPECT_EQ(viewport_of(s, vp).layerColors, (brivok_color::LayerColors{{"0", Color::index(2)}}));
}
