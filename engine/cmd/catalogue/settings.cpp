// The settings commands (position 27): the drafting toggles, object snaps, drafting settings,
// isometric drafting and the system variable commands. Their code is in engine/cmd/settings/;
// the variable commands, which pass values of any kind through, keep their rows here.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::settings {

// Defined with their commands.
std::expected<Json, EngineError> run_getvar(Session& session, const Json& params);
std::expected<Json, EngineError> run_setvar(Session& session, const Json& params);
std::expected<Json, EngineError> run_sysvars(Session& session, const Json& params);
MachineResult setvar_machine(Session& session);

std::vector<CommandSpec> specs() {
    kit::Rows rows(kit::Defaults{.transparent = true});
    rows.append(kit::rows({"ortho", "grid", "snap", "polar", "otrack", "dynmode", "lwdisplay", "isodraft", "isoplane",
                           "transparencydisplay", "qpmode", "selectioncycling", "osnap", "dsettings"}));
    rows.add("setvar", "Set Variable")
        .menu({"Tools", "Inquiry", "Set Variable"})
        .aliases({"set"})
        .params("{name, value}")
        .machine(&setvar_machine)
        .enabled(&has_doc)
        .undo()
        .run(&run_setvar);
    rows.add("getvar", "Get Variable").params("{name}").transparent(false).run(&run_getvar);
    rows.add("sysvars", "List System Variables").params("").transparent(false).run(&run_sysvars);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::settings
