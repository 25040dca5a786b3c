// The settings commands (position 27): the drafting toggles, object snaps, drafting settings,
// isometric drafting and the system variable commands. Their code is in engine/cmd/settings/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/settings.hpp"

namespace brivok_engine::cmd::settings {

// Defined with their commands.
std::expected<Json, EngineError> toggle(Session& session, const Json& params, bool Settings::*field,
                                        std::string_view name);
std::expected<Json, EngineError> run_osnap(Session& session, const Json& params);
std::expected<Json, EngineError> run_dsettings(Session& session, const Json& params);
std::expected<Json, EngineError> run_getvar(Session& session, const Json& params);
std::expected<Json, EngineError> run_setvar(Session& session, const Json& params);
std::expected<Json, EngineError> run_sysvars(Session& session, const Json& params);
MachineResult setvar_machine(Session& session);
namespace iso {
std::expected<Json, EngineError> run_isodraft(Session& session, const Json& params);
std::expected<Json, EngineError> run_isoplane(Session& session, const Json& params);
MachineResult isodraft_machine(Session& session);
MachineResult isoplane_machine(Session& session);
}  // namespace iso

namespace {

// A toggle's run function: its field and the name its message shows.
template <bool Settings::*Field, kit::Id Name>
std::expected<Json, EngineError> run_toggle(Session& session, const Json& params) {
    return toggle(session, params, Field, Name.view());
}

constexpr std::string_view kToggle = "{on?: bool}";

}  // namespace

std::vector<CommandSpec> specs() {
    kit::Rows rows(kit::Defaults{.transparent = true});
    rows.add("ortho", "Ortho Mode").shortcut("F8").params(kToggle).run(&run_toggle<&Settings::orthomode, "Ortho">);
    rows.add("grid", "Grid Display").shortcut("F7").params(kToggle).run(&run_toggle<&Settings::gridmode, "Grid">);
    rows.add("snap", "Snap Mode").shortcut("F9").params(kToggle).run(&run_toggle<&Settings::snapmode, "Snap">);
    rows.add("polar", "Polar Tracking").shortcut("F10").params(kToggle).run(&run_toggle<&Settings::polarmode, "Polar">);
    rows.add("otrack", "Object Snap Tracking")
        .shortcut("F11")
        .params(kToggle)
        .run(&run_toggle<&Settings::otrack, "Object Snap Tracking">);
    rows.add("dynmode", "Dynamic Input")
        .shortcut("F12")
        .params(kToggle)
        .run(&run_toggle<&Settings::dynmode, "Dynamic Input">);
    rows.add("lwdisplay", "Show/Hide Lineweight").params(kToggle).run(&run_toggle<&Settings::lwdisplay, "Lineweight">);
    rows.add("isodraft", "Isometric Drafting")
        .params("{on?: bool, plane?: \"left\"|\"top\"|\"right\"|\"orthographic\"} (neither: toggle)")
        .machine(&iso::isodraft_machine)
        .run(&iso::run_isodraft);
    rows.add("isoplane", "Isometric Plane")
        .shortcut("F5")
        .params("{plane?: \"left\"|\"top\"|\"right\"} (none: the next plane)")
        .machine(&iso::isoplane_machine)
        .run(&iso::run_isoplane);
    rows.add("transparencydisplay", "Show/Hide Transparency")
        .params(kToggle)
        .transparent(false)
        .run(&run_toggle<&Settings::transparency_display, "Transparency">);
    rows.add("qpmode", "Quick Properties").params(kToggle).run(&run_toggle<&Settings::qpmode, "Quick Properties">);
    rows.add("selectioncycling", "Selection Cycling")
        .params(kToggle)
        .transparent(false)
        .run(&run_toggle<&Settings::selection_cycling, "Selection Cycling">);
    rows.add("osnap", "Object Snap")
        .shortcut("F3")
        .aliases({"os", "ddosnap"})
        .params("{on?: bool, modes?: [\"end\",\"mid\",...] | osmode?: n}")
        .run(&run_osnap);
    rows.add("dsettings", "Drafting Settings...")
        .menu({"Tools", "Drafting Settings..."})
        .aliases({"ds", "se"})
        .params("{snapunit?: [x,y], gridunit?: [x,y], polarang? (degrees), gridmajor?}")
        .undo()
        .transparent(false)
        .run(&run_dsettings);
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
