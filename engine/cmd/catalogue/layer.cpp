// The layer module (position 22): the layer listing and table, the previous layer state, the
// object layer tools, isolation, layer states, and merging and deleting layers with their
// objects. Their code is in engine/cmd/layer/; layer, layer.current, layer.delete, the object layer
// tools, isolation, the previous layer state and the layer states declare their rows there too.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::layer {

// Defined with their commands.
std::expected<Json, EngineError> run_new(Session& session, const Json& params);
std::expected<Json, EngineError> run_set(Session& session, const Json& params);
namespace merge {
std::expected<Json, EngineError> run_laymrg(Session& session, const Json& params);
std::expected<Json, EngineError> run_laydel(Session& session, const Json& params);
MachineResult laymrg_machine(Session& session);
MachineResult laydel_machine(Session& session);
}  // namespace merge

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    auto tools = [](std::string_view item) { return std::vector<std::string_view>{"Format", "Layer Tools", item}; };
    rows.append(kit::rows({"layer"}));
    rows.add("layer.new", "New Layer")
        .params("{name, color?, linetype?, lineweight? (mm), current?: bool}")
        .run(&run_new);
    rows.add("layer.set", "Set Layer Properties")
        .params(
            "{name, on?, frozen?, locked?, plot?, color?, linetype?, lineweight?, transparency?, description?, "
            "newVpFreeze?, plotStyle? (named plot style), newName?}")
        .run(&run_set);
    rows.append(kit::rows({"layer.current", "layer.delete"}));
    rows.append(kit::rows({"laymcur", "laymch", "laycur", "layiso", "layuniso", "layfrz", "layoff", "laylck", "layulk",
                           "layon", "laythw", "layerp"}));
    rows.append(kit::rows({"layerstate.save", "layerstate.restore", "layerstate.list", "layerstate.delete",
                           "layerstate.rename"}));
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
