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
std::expected<Json, EngineError> run_laymcur(Session& session, const Json& params);
std::expected<Json, EngineError> run_laymch(Session& session, const Json& params);
std::expected<Json, EngineError> run_laycur(Session& session, const Json& params);
std::expected<Json, EngineError> run_layiso(Session& session, const Json& params);
std::expected<Json, EngineError> run_layuniso(Session& session, const Json& params);
std::expected<Json, EngineError> run_layfrz(Session& session, const Json& params);
std::expected<Json, EngineError> run_layoff(Session& session, const Json& params);
std::expected<Json, EngineError> run_laylck(Session& session, const Json& params);
std::expected<Json, EngineError> run_layulk(Session& session, const Json& params);
std::expected<Json, EngineError> run_layon(Session& session, const Json& params);
std::expected<Json, EngineError> run_laythw(Session& session, const Json& params);
std::expected<Json, EngineError> run_state_save(Session& session, const Json& params);
std::expected<Json, EngineError> run_state_restore(Session& session, const Json& params);
std::expected<Json, EngineError> run_state_list(Session& session, const Json& params);
std::expected<Json, EngineError> run_state_delete(Session& session, const Json& params);
std::expected<Json, EngineError> run_state_rename(Session& session, const Json& params);
MachineResult laycur_machine(Session& session);
MachineResult layfrz_machine(Session& session);
MachineResult layoff_machine(Session& session);
MachineResult laylck_machine(Session& session);
MachineResult layulk_machine(Session& session);
namespace prompts {
MachineResult layer_machine(Session& session);
}
namespace merge {
std::expected<Json, EngineError> run_laymrg(Session& session, const Json& params);
std::expected<Json, EngineError> run_laydel(Session& session, const Json& params);
MachineResult laymrg_machine(Session& session);
MachineResult laydel_machine(Session& session);
}  // namespace merge

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    auto tools = [](std::string_view item) { return std::vector<std::string_view>{"Format", "Layer Tools", item}; };
    rows.add("layer", "Layers")
        .menu({"Format", "Layers"})
        .aliases({"la", "layers", "-layer"})
        .params("{} → layers, states (typed -LAYER: option prompts)")
        .machine(&prompts::layer_machine)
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
    rows.add("laymcur", "Make Object's Layer Current").params("{handles?}").run(&run_laymcur);
    rows.add("laymch", "Layer Match").menu(tools("Layer Match")).params("{handles?, layer}").run(&run_laymch);
    rows.add("laycur", "Change to Current Layer")
        .menu(tools("Change to Current Layer"))
        .params("{handles?}")
        .machine(&laycur_machine)
        .run(&run_laycur);
    rows.add("layiso", "Isolate Layer").menu(tools("Isolate Layer")).params("{handles?}").run(&run_layiso);
    rows.add("layuniso", "Unisolate Layer").menu(tools("Unisolate Layer")).params("").run(&run_layuniso);
    rows.add("layfrz", "Freeze Layer").menu(tools("Freeze Layer")).params("{handles?}").machine(&layfrz_machine).run(&run_layfrz);
    rows.add("layoff", "Layer Off").menu(tools("Layer Off")).params("{handles?}").machine(&layoff_machine).run(&run_layoff);
    rows.add("laylck", "Lock Layer").menu(tools("Lock Layer")).params("{handles?}").machine(&laylck_machine).run(&run_laylck);
    rows.add("layulk", "Unlock Layer").menu(tools("Unlock Layer")).params("{handles?}").machine(&layulk_machine).run(&run_layulk);
    rows.add("layon", "Turn All Layers On").params("").run(&run_layon);
    rows.add("laythw", "Thaw All Layers").params("").run(&run_laythw);
    rows.add("layerp", "Previous Layer").menu(tools("Previous Layer")).params("").run(&run_layerp);
    rows.add("layerstate.save", "Save Layer State")
        .menu({"Format", "Layer States Manager..."})
        .params("{name}")
        .run(&run_state_save);
    rows.add("layerstate.restore", "Restore Layer State").params("{name}").run(&run_state_restore);
    rows.add("layerstate.list", "List Layer States").params("{} → states").run(&run_state_list).undo(false);
    rows.add("layerstate.delete", "Delete Layer State").params("{name}").run(&run_state_delete);
    rows.add("layerstate.rename", "Rename Layer State").params("{from, to}").run(&run_state_rename);
    rows.add("laymrg", "Layer Merge")
        .menu(tools("Layer Merge"))
        .params("{from: [names], to} (the from layers' objects move to `to`, then the from layers are deleted)")
        .machine(&merge::laymrg_machine)
        .run(&merge::run_laymrg);
    rows.add("laydel", "Layer Delete")
        .menu(tools("Layer Delete"))
        .params("{names: [...]} (deletes the layers and every object on them)")
        .machine(&merge::laydel_machine)
        .run(&merge::run_laydel);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::layer
