// The layer module (position 22): the layer listing and table, the previous layer state, the
// object layer tools, isolation, layer states, and merging and deleting layers with their
// objects. Their code is in engine/cmd/layer/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::layer {

// Defined with their commands.
std::expected<Json, EngineError> run_list(Session& session, const Json& params);
std::expected<Json, EngineError> run_new(Session& session, const Json& params);
std::expected<Json, EngineError> run_set(Session& session, const Json& params);
std::expected<Json, EngineError> run_current(Session& session, const Json& params);
std::expected<Json, EngineError> run_delete(Session& session, const Json& params);
std::expected<Json, EngineError> run_layerp(Session& session, const Json& params);

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    auto tools = [](std::string_view item) { return std::vector<std::string_view>{"Format", "Layer Tools", item}; };
    rows.add("layer", "Layers")
        .menu({"Format", "Layers"})
        .aliases({"la", "layers", "-layer"})
        .params("{} → layers, states (typed -LAYER: option prompts)")
        .machine(&kit::refuse_machine<"layer">)
        .run(&run_list);
    rows.add("layer.new", "New Layer")
        .params("{name, color?, linetype?, lineweight? (mm), current?: bool}")
        .run(&run_new);
    rows.add("layer.set", "Set Layer Properties")
        .params(
            "{name, on?, frozen?, locked?, plot?, color?, linetype?, lineweight?, transparency?, description?, "
            "newVpFreeze?, plotStyle? (named plot style), newName?}")
        .run(&run_set);
    rows.add("layer.current", "Make Current")
        .menu(tools("Make Current"))
        .aliases({"clayer"})
        .params("{name}")
        .run(&run_current);
    rows.add("layer.delete", "Delete Layer").params("{name}").run(&run_delete);
    rows.pending<"laymcur">("Make Object's Layer Current").params("{handles?}").machine(nullptr);
    rows.pending<"laymch">("Layer Match").menu(tools("Layer Match")).params("{handles?, layer}").machine(nullptr);
    rows.pending<"laycur">("Change to Current Layer").menu(tools("Change to Current Layer")).params("{handles?}");
    rows.pending<"layiso">("Isolate Layer").menu(tools("Isolate Layer")).params("{handles?}").machine(nullptr);
    rows.pending<"layuniso">("Unisolate Layer").menu(tools("Unisolate Layer")).params("").machine(nullptr);
    rows.pending<"layfrz">("Freeze Layer").menu(tools("Freeze Layer")).params("{handles?}");
    rows.pending<"layoff">("Layer Off").menu(tools("Layer Off")).params("{handles?}");
    rows.pending<"laylck">("Lock Layer").menu(tools("Lock Layer")).params("{handles?}");
    rows.pending<"layulk">("Unlock Layer").menu(tools("Unlock Layer")).params("{handles?}");
    rows.pending<"layon">("Turn All Layers On").params("").machine(nullptr);
    rows.pending<"laythw">("Thaw All Layers").params("").machine(nullptr);
    rows.add("layerp", "Previous Layer").menu(tools("Previous Layer")).params("").run(&run_layerp);
    rows.pending<"layerstate.save">("Save Layer State")
        .menu({"Format", "Layer States Manager..."})
        .params("{name}")
        .machine(nullptr);
    rows.pending<"layerstate.restore">("Restore Layer State").params("{name}").machine(nullptr);
    rows.pending<"layerstate.list">("List Layer States").params("{} → states").machine(nullptr).undo(false);
    rows.pending<"layerstate.delete">("Delete Layer State").params("{name}").machine(nullptr);
    rows.pending<"layerstate.rename">("Rename Layer State").params("{from, to}").machine(nullptr);
    rows.pending<"laymrg">("Layer Merge")
        .menu(tools("Layer Merge"))
        .params("{from: [names], to} (the from layers' objects move to `to`, then the from layers are deleted)");
    rows.pending<"laydel">("Layer Delete")
        .menu(tools("Layer Delete"))
        .params("{names: [...]} (deletes the layers and every object on them)");
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::layer
