// The object layer tools, layer isolation and layer states.
#include "doc/tables/layer_json.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layer;
namespace layer_cmd = brivok_engine::cmd::layer;
using brivok_color::Color;

namespace {

std::string handles(std::initializer_list<Handle> list) {
    std::string out = R"({"handles":[)";
    for (Handle h : list) out += (out.back() == '[' ? "\"" : ",\"") + h.hex() + "\"";
    return out + "]";
}


}  // namespace

TEST(LayerTools, FlagToolsSpareTheCurrentLayerFromFreezing) {
    Session s = with_layers({"Walls", "Doors"});
    const Handle on0 = line_on(s, "0");
    const Handle walls = line_on(s, "Walls");
    const Handle upper = line_on(s, "WALLS");
    s.set_selection({on0});
    EXPECT_EQ(answer(s, "layfrz", handles({on0, walls, upper}) + "}"), R"({"layers":["0","WALLS","Walls"]})");
    EXPECT_FALSE(layer(s, "0")->frozen);
    EXPECT_TRUE(layer(s, "Walls")->frozen);
    EXPECT_TRUE(s.selection().empty());
    EXPECT_TRUE(run(s, "layerp"));  // the record predates the freezing
    EXPECT_FALSE(layer(s, "Walls")->frozen);

    // A tool that changes no layer keeps the record of the change before it, and leaves no undo
    // step: no targets, only the current layer to freeze, a layer unlocked already, all layers on.
    ASSERT_TRUE(run(s, "layfrz", handles({walls}) + "}"));
    const std::string record = drawing(s).header.str(layer_cmd::kPreviousVar, "");
    const auto depth = s.document(0).undo_depth();
    const struct {
        const char* id;
        std::string params;
    } idle[] = {{"layoff", "{}"}, {"layfrz", handles({on0}) + "}"}, {"layulk", handles({on0}) + "}"}, {"layon", "{}"}};
    for (const auto& t : idle) {
        ASSERT_TRUE(run(s, t.id, t.params)) << t.id;
        EXPECT_EQ(drawing(s).header.str(layer_cmd::kPreviousVar, ""), record) << t.id;
        EXPECT_EQ(s.document(0).undo_depth(), depth) << t.id;
    }
    EXPECT_EQ(answer(s, "layoff"), R"({"layers":[]})");
    EXPECT_TRUE(run(s, "layerp"));
    EXPECT_FALSE(layer(s, "Walls")->frozen);

    const struct {
        const char* id;
        bool on, locked;
    } tools[] = {{"layoff", false, false}, {"laylck", false, true}, {"layulk", false, false}};
    for (const auto& t : tools) {
        EXPECT_EQ(answer(s, t.id, handles({on0}) + "}"), R"({"layers":["0"]})") << t.id;
        EXPECT_EQ(layer(s, "0")->on, t.on) << t.id;  // the current layer may go off
        EXPECT_EQ(layer(s, "0")->locked, t.locked) << t.id;
    }
    ASSERT_TRUE(run(s, "layfrz", handles({walls}) + "}"));
    EXPECT_EQ(answer(s, "layon"), "null");
    EXPECT_EQ(answer(s, "laythw"), "null");
    for (const auto& l : drawing(s).layers) EXPECT_TRUE(l.on && !l.frozen) << l.name;
}

TEST(LayerTools, MovingObjectsAndMakingTheirLayerCurrent) {
    Session s = with_layers({"Walls", "Doors"});
    const Handle a = line_on(s, "Walls");
    const Handle b = line_on(s, "Doors");
    EXPECT_EQ(answer(s, "laymcur", handles({a, b}) + "}"), R"({"message":"Doors is now the current layer."})");
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "Doors");
    EXPECT_EQ(answer(s, "laymcur"), "invalid parameters for `laymcur`: select an object");
    EXPECT_EQ(answer(s, "laymcur", R"({"handles":["FFFFF"]})"), "invalid parameters for `laymcur`: select an object");

    EXPECT_EQ(answer(s, "laymch", handles({a}) + R"(,"layer":"NEW"})"), R"({"changed":1})");
    EXPECT_NE(layer(s, "NEW"), nullptr);
    EXPECT_EQ(answer(s, "laymch", handles({b}) + R"(,"layer":"walls"})"), R"({"changed":1})");
    EXPECT_EQ(layer_of(s, b), "walls");  // the text as given; the layer keeps its spelling
    EXPECT_EQ(layer(s, "walls")->name, "Walls");
    EXPECT_EQ(answer(s, "laymch", R"({"handles":[],"layer":"Empty"})"), R"({"changed":0})");
    EXPECT_NE(layer(s, "Empty"), nullptr);
    EXPECT_EQ(answer(s, "laymch", handles({a}) + "}"), "invalid parameters for `laymch`: `layer` is required");
    EXPECT_EQ(answer(s, "laymch", handles({a}) + R"(,"layer":"x|y"})"), "invalid parameters for `laymch`: invalid layer name");

    EXPECT_EQ(answer(s, "laycur", handles({a, b}) + "}"), R"({"changed":2})");
    EXPECT_EQ(layer_of(s, a), "Doors");
    // Objects already on the layer are not counted, and nothing is recorded to undo.
    const std::size_t depth = (*s.state())->undo_depth();
    EXPECT_EQ(answer(s, "laycur", handles({a, b}) + "}"), R"({"changed":0})");
    EXPECT_EQ(answer(s, "laymch", handles({a, b}) + R"(,"layer":"Doors"})"), R"({"changed":0})");
    EXPECT_EQ((*s.state())->undo_depth(), depth);
    // An unknown handle fails the command, and what it moved before goes back.
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"0"})"));
    const auto before = s.doc().value();
    EXPECT_EQ(answer(s, "laycur", R"({"handles":[")" + a.hex() + R"(","FFFFF"]})"), "no such entity Handle(1048575)");
    EXPECT_EQ(s.doc().value(), before);
    EXPECT_EQ(answer(s, "laymch", R"({"handles":[")" + a.hex() + R"(","FFFFF"],"layer":"Late"})"),
              "no such entity Handle(1048575)");
    EXPECT_EQ(layer(s, "Late"), nullptr);
}

// A dimension drawn from a block whose pieces lie on its layer: moved to another layer, every
// command that moves it makes its picture again, so that its old layer no longer turns it off,
// freezes it or deletes it. Pieces on layer 0 follow the dimension anyway and stay.
TEST(LayerTools, AMovedDimensionIsDrawnOnItsNewLayer) {
    const struct {
        const char* id;
        const char* params;  // {} stands for the dimensions' handles
    } cases[] = {
        {"laymch", R"({"handles":[{}],"layer":"A"})"},
        {"laycur", R"({"handles":[{}]})"},
        {"properties.set", R"({"handles":[{}],"layer":"A"})"},
        {"matchprop", R"({"source":"{src}","targets":[{}],"properties":["layer"]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Session s = with_layers({"A", "C"});
        const Handle source = line_on(s, "A");
        line_in_block(s, "*D1", "C");
        line_in_block(s, "*D2", "0");
        const auto dim_on_c = [&](const char* block) {
            ent::Dimension d;
            d.block = block;
            ent::Common common;
            common.layer = "C";
            return *writable(s).add_as_is(Space::model(), common, ent::EntityKind(std::move(d)));
        };
        const Handle own = dim_on_c("*D1");
        const Handle inherits = dim_on_c("*D2");
        ASSERT_TRUE(run(s, "layer.current", R"({"name":"A"})"));
        std::string params = c.params;
        params.replace(params.find("{}"), 2, "\"" + own.hex() + "\",\"" + inherits.hex() + "\"");
        if (const auto at = params.find("{src}"); at != std::string::npos) params.replace(at, 5, source.hex());
        ASSERT_TRUE(run(s, c.id, params));
        const auto block_of = [&](Handle h) {
            EXPECT_EQ(layer_of(s, h), "A");
            return drawing(s).entity(h)->kind.get_if<ent::EntityKind::Type::Dimension>()->block;
        };
        EXPECT_EQ(block_of(own), std::nullopt);
        EXPECT_EQ(block_of(inherits), std::optional<std::string>("*D2"));
    }
}

TEST(LayerTools, TypedFreezeAsksForOneObject) {
    Session s = with_layers({"Walls"});
    const Handle w = line_on(s, "Walls");
    ASSERT_TRUE(s.cmdline("LAYFRZ"));
    EXPECT_EQ(s.prompt_text(), "Select an object on the layer to be frozen");
    ASSERT_TRUE(s.input(Input::handles({w})));
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_TRUE(layer(s, "Walls")->frozen);
}

// Objects given by handle may lie on frozen layers; the one made current is thawed, the others
// stay as they are.
TEST(LayerTools, TheLayerMadeCurrentIsThawed) {
    for (const char* id : {"laymcur", "layiso"}) {
        Session s = with_layers({"Doors", "Walls"});
        const Handle door = line_on(s, "Doors");
        const Handle wall = line_on(s, "Walls");
        ASSERT_TRUE(run(s, "layer.set", R"({"name":"Doors","frozen":true})"));
        ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","frozen":true})"));
        ASSERT_TRUE(run(s, id, handles({door, wall}) + "}")) << id;
        EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "Doors") << id;
        EXPECT_FALSE(layer(s, "Doors")->frozen) << id;
        EXPECT_TRUE(layer(s, "Walls")->frozen) << id;
    }
}

// Making a layer current that is already thawed changes no layer, so the change LAYERP is to
// undo stays recorded, by JSON and through -LAYER Set and Make alike.
TEST(LayerCurrent, AThawedLayerMadeCurrentKeepsTheRecordLayerpUndoes) {
    const std::vector<std::vector<std::string>> typed_faces = {{}, {"-layer", "Set", "B", ""}, {"-layer", "Make", "B", ""}};
    for (const auto& face : typed_faces) {
        Session s = Session::create();
        ASSERT_TRUE(run(s, "layer.new", R"({"name":"A"})"));
        ASSERT_TRUE(run(s, "layer.new", R"({"name":"B"})"));
        ASSERT_TRUE(run(s, "layer.current", R"({"name":"A"})"));
        ASSERT_TRUE(run(s, "layer.set", R"({"name":"B","color":5})"));
        ASSERT_TRUE(run(s, "layfrz", handles({line_on(s, "B")}) + "}"));
        if (face.empty()) {
            ASSERT_TRUE(run(s, "layer.current", R"({"name":"0"})"));
        } else {
            ASSERT_TRUE(run(s, "layer.set", R"({"name":"B","frozen":false})"));
            ASSERT_TRUE(run(s, "layoff", handles({line_on(s, "A")}) + "}"));
            for (const auto& entry : face) ASSERT_TRUE(s.cmdline(entry));
            ASSERT_EQ(drawing(s).header.str("CLAYER", ""), "B");
        }
        EXPECT_EQ(answer(s, "layerp"), R"({"message":"Restored previous layer states."})");
        EXPECT_FALSE(layer(s, "B")->frozen);
        EXPECT_TRUE(layer(s, "A")->on);
        EXPECT_EQ(layer(s, "B")->color, Color::index(5));
    }
}

TEST(LayerIsolation, IsolateAndPutBack) {
    Session s = with_layers({"A", "B", "C"});
    const Handle a = line_on(s, "B");
    const Handle b = line_on(s, "A");
    EXPECT_EQ(answer(s, "layuniso"), "invalid parameters for `layuniso`: No isolated layers.");
    EXPECT_EQ(answer(s, "layiso"), "invalid parameters for `layiso`: select objects on the layers to isolate");
    writable(s).layers[3].on = false;  // B stays off: isolation changes only the other layers
    EXPECT_EQ(answer(s, "layiso", handles({a, b}) + "}"), R"({"message":"Layer(s) A, B have been isolated."})");
    for (const char* off : {"0", "Defpoints", "C", "B"}) EXPECT_FALSE(layer(s, off)->on) << off;
    EXPECT_TRUE(layer(s, "A")->on);
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "A");

    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Later","color":2})"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Later","on":false})"));
    EXPECT_EQ(answer(s, "layuniso"), "null");
    for (const char* on : {"0", "Defpoints", "A", "C"}) EXPECT_TRUE(layer(s, on)->on) << on;
    EXPECT_FALSE(layer(s, "B")->on);
    EXPECT_FALSE(layer(s, "Later")->on);  // made since: kept as it is
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "A");
    EXPECT_TRUE(run(s, "layerp"));  // isolation recorded the table for LAYERP too
    EXPECT_TRUE(layer(s, "C")->on);
}

// A record taken while a layer was frozen does not freeze it again once it has become current.
TEST(LayerIsolation, PuttingARecordBackKeepsTheCurrentLayerThawed) {
    Session s = with_layers({"Walls", "Temp", "Doors"});
    line_on(s, "Temp");
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","frozen":true})"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Doors","frozen":true})"));
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"Temp"})"));
    layer_cmd::prev_push(writable(s));  // LAYERP: Walls frozen
    ASSERT_TRUE(run(s, "laymrg", R"({"from":"Temp","to":"Walls"})"));  // Walls thawed and current
    EXPECT_TRUE(run(s, "layerp"));
    EXPECT_FALSE(layer(s, "Walls")->frozen);
    EXPECT_TRUE(layer(s, "Doors")->frozen);  // the others come back as recorded

    const Handle door = line_on(s, "Walls");
    ASSERT_TRUE(run(s, "layiso", handles({door}) + "}"));  // LAYISO: Doors frozen
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"Doors"})"));
    EXPECT_TRUE(run(s, "layuniso"));
    EXPECT_FALSE(layer(s, "Doors")->frozen);
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "Doors");
}

// The previous-state and isolation records put linetypes back on layers: a linetype renamed since
// is followed, and one only they name is not purged.
TEST(LayerIsolation, RecordsKeepTheLinetypesTheyPutBack) {
    Session s = with_layers({"Walls"});
    ASSERT_TRUE(run(s, "linetype", R"({"load":"DASHED"})"));
    ASSERT_TRUE(run(s, "linetype", R"({"load":"HIDDEN"})"));
    const Handle wall = line_on(s, "Walls");
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","linetype":"DASHED"})"));
    ASSERT_TRUE(run(s, "layiso", handles({wall}) + "}"));  // both records: Walls on DASHED
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","linetype":"Continuous"})"));
    ASSERT_TRUE(run(s, "rename", R"({"table":"linetype","from":"dashed","to":"Dash2"})"));
    ASSERT_TRUE(run(s, "layuniso"));
    EXPECT_EQ(layer(s, "Walls")->linetype, "Dash2");
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","linetype":"Continuous"})"));
    ASSERT_TRUE(run(s, "layerp"));
    EXPECT_EQ(layer(s, "Walls")->linetype, "Dash2");

    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","linetype":"HIDDEN"})"));
    ASSERT_TRUE(run(s, "layiso", handles({wall}) + "}"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","linetype":"Continuous"})"));
    ASSERT_TRUE(run(s, "purge", R"({"type":"linetypes"})"));
    EXPECT_NE(drawing(s).linetype("HIDDEN"), nullptr);
    EXPECT_EQ(drawing(s).linetype("Dash2"), nullptr);  // named by nothing any more
    ASSERT_TRUE(run(s, "layuniso"));
    EXPECT_EQ(layer(s, "Walls")->linetype, "HIDDEN");
}

TEST(LayerStates, RestoringKeepsTheCurrentLayerThawed) {
    Session s = with_layers({"Walls", "Doors"});
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","frozen":true,"color":1})"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Doors","frozen":true})"));
    ASSERT_TRUE(run(s, "layerstate.save", R"({"name":"S"})"));
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"walls"})"));
    ASSERT_TRUE(run(s, "laythw"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","color":3})"));
    ASSERT_TRUE(run(s, "layerstate.restore", R"({"name":"S"})"));
    EXPECT_FALSE(layer(s, "Walls")->frozen);  // current since the save
    EXPECT_EQ(layer(s, "Walls")->color, Color::index(1));
    EXPECT_TRUE(layer(s, "Doors")->frozen);
}

// A file keeps these rows as it keeps its tables: a linetype taken out of the table since (by
// another program) is not put back on the layer, nor a transparency no layer takes.
TEST(LayerStates, KeptRowsPutBackOnlyWhatTheTableHolds) {
    Session s = with_layers({"Walls"});
    ASSERT_TRUE(run(s, "linetype", R"({"load":"HIDDEN"})"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","linetype":"HIDDEN"})"));
    brivok_doc::tables::Layer row("WALLS");
    row.linetype = "GONE";
    row.transparency = 200;
    row.color = Color::index(1);
    brivok_doc::Drawing& d = writable(s);
    d.layer_states.push_back({"S", {row}});
    for (auto var : {layer_cmd::kPreviousVar, layer_cmd::kIsolationVar}) {
        d.header.set_str(var, brivok_doc::tables::layers_to_json({row}));
    }
    const std::pair<const char*, const char*> puts_back[] = {
        {"layerstate.restore", R"({"name":"S"})"}, {"layerp", "{}"}, {"layuniso", "{}"}};
    for (const auto& [id, params] : puts_back) {
        ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","color":3})"));
        ASSERT_TRUE(run(s, id, params)) << id;
        const auto* walls = layer(s, "Walls");
        EXPECT_EQ(walls->color, Color::index(1)) << id;
        EXPECT_EQ(walls->linetype, "HIDDEN") << id;
        EXPECT_EQ(walls->transparency, 90) << id;
    }
}

TEST(LayerStates, SaveRestoreListDeleteRename) {
    Session s = with_layers({"Walls"});
    EXPECT_EQ(answer(s, "layerstate.list"), R"({"message":"No saved layer states.","states":[]})");
    EXPECT_EQ(answer(s, "layerstate.save", R"({"name":"S"})"), "null");
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Walls","color":1,"newName":"WALLS"})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Later","color":3})"));
    EXPECT_EQ(answer(s, "layerstate.restore", R"({"name":"S"})"), "null");
    EXPECT_EQ(layer(s, "walls")->color, Color::index(7));
    EXPECT_EQ(layer(s, "walls")->name, "WALLS");  // the rename carried the state along
    EXPECT_EQ(layer(s, "Later")->color, Color::index(3));

    // A saved spelling comes back with the row.
    writable(s).layer_states.back().layers[2].name = "Walls";
    ASSERT_TRUE(run(s, "layerstate.restore", R"({"name":"S"})"));
    EXPECT_EQ(layer_names(s)[2], "Walls");

    ASSERT_TRUE(run(s, "layerstate.save", R"({"name":"s"})"));
    ASSERT_TRUE(run(s, "layerstate.save", R"({"name":"S"})"));
    EXPECT_EQ(answer(s, "layerstate.list"),
              R"({"message":"s, S","states":[{"layers":4,"name":"s"},{"layers":4,"name":"S"}]})");
    const struct {
        const char* id;
        const char* params;
        const char* failure;
    } refused[] = {
        {"layerstate.save", "{}", "invalid parameters for `layerstate.save`: `name` is required"},
        {"layerstate.restore", R"({"name":"x"})", "invalid parameters for `layerstate.restore`: no such layer state"},
        {"layerstate.delete", R"({"name":"x"})", "invalid parameters for `layerstate.delete`: no such layer state"},
        {"layerstate.rename", R"({"to":"x"})", "invalid parameters for `layerstate.rename`: `from` is required"},
        {"layerstate.rename", R"({"from":"S"})", "invalid parameters for `layerstate.rename`: `to` is required"},
        {"layerstate.rename", R"({"from":"S","to":"a,b"})", "invalid parameters for `layerstate.rename`: invalid name"},
        {"layerstate.rename", R"({"from":"S","to":" S "})",
         "invalid parameters for `layerstate.rename`: layer state `S` already exists"},
        {"layerstate.rename", R"({"from":"x","to":"y"})", "invalid parameters for `layerstate.rename`: no such layer state"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, c.id, c.params), c.failure) << c.id << c.params;
    EXPECT_EQ(answer(s, "layerstate.rename", R"({"from":"s","to":"  Night  "})"), "null");
    EXPECT_EQ(answer(s, "layerstate.delete", R"({"name":"S"})"), "null");
    EXPECT_EQ((*run(s, "layerstate.list")).at("message"), "Night");
    // A name read from a file may hold control bytes: the message shows it safe to print.
    ASSERT_TRUE(run(s, "layerstate.save", R"({"name":"Day\u001b[2J"})"));
    EXPECT_EQ((*run(s, "layerstate.list")).at("message"), "Night, Day\\x1B[2J");
}
