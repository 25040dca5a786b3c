// The hatch module (position 12): hatches and gradients, boundaries and regions, hatch editing.
// Their code is in engine/cmd/hatch/; boundary and region declare their rows there too. The
// pattern-loading command stands in the property list.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::hatch {

// Defined with their commands.
std::expected<Json, EngineError> run_hatch(Session& session, const Json& params);
std::expected<Json, EngineError> run_gradient(Session& session, const Json& params);
MachineResult hatch_machine(Session& session);
MachineResult gradient_machine(Session& session);
namespace edit {
std::expected<Json, EngineError> run_hatchedit(Session& session, const Json& params);
MachineResult hatchedit_machine(Session& session);
}  // namespace edit

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("hatch", "Hatch...")
        .menu({"Draw", "Hatch..."})
        .aliases({"h", "bh", "-hatch"})
        .params(
            "{points?: [[x,y]] (internal points) | handles?: [hex] (closed objects), pattern?: \"ANSI31\", scale?, "
            "angle? (degrees), associative? (HPASSOC), separate? (HPSEPARATE: a hatch per point/object), origin?: "
            "[x,y] (HPORIGIN) | originMode?: \"current\"|\"bottomLeft\"|\"bottomRight\"|\"topLeft\"|\"topRight\"|"
            "\"center\" (HPORIGINMODE), style?: \"normal\"|\"outer\"|\"ignore\" (HPISLANDDETECTION)} — gaps up to "
            "HPGAPTOL close")
        .machine(&hatch_machine)
        .run(&run_hatch);
    rows.add("gradient", "Gradient...")
        .menu({"Draw", "Gradient..."})
        .aliases({"gd"})
        .params("{points? | handles?, color1?, color2?, angle?}")
        .machine(&gradient_machine)
        .run(&run_gradient);
    rows.append(kit::rows({"boundary", "region"}));
    rows.add("hatchedit", "Hatch Edit")
        .menu({"Modify", "Object", "Hatch..."})
        .aliases({"he", "-hatchedit"})
        .params(
            "{handles?, pattern?, scale?, angle?, associative?: bool (false unlinks; true links each loop to a closed "
            "object of the same shape, or to `boundary` objects), boundary?: [hex], style?, origin? | originMode?, "
            "separate?: true, recreate?: \"polyline\"|\"region\", associate?: bool (link to the recreated "
            "boundary)}")
        .machine(&edit::hatchedit_machine)
        .run(&edit::run_hatchedit);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::hatch
