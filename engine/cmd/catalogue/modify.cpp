// The modify commands (position 15): erase, move, copy, rotate, scale, mirror, stretch, offset,
// trim, extend, fillet, chamfer, explode, break, breakatpoint and join. Their code is in
// engine/cmd/modify/, one file per command.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::modify {

// Defined with their commands (rows not yet declared beside their code).
std::expected<Json, EngineError> run_stretch(Session& session, const Json& params);
MachineResult stretch_machine(Session& session);

}  // namespace brivok_engine::cmd::modify

namespace brivok_engine::cmd::trimextend {
std::expected<Json, EngineError> run_extend(Session& session, const Json& params);
MachineResult extend_machine(Session& session);
}  // namespace brivok_engine::cmd::trimextend

namespace brivok_engine::cmd::modify {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"erase", "move", "copy", "rotate", "scale", "mirror"}));
    rows.add("stretch", "Stretch")
        .menu({"Modify", "Stretch"})
        .aliases({"s"})
        .params("{window: [[x,y],[x,y]], delta: [dx,dy]}")
        .machine(&stretch_machine)
        .run(&run_stretch);
    rows.append(kit::rows({"offset", "trim"}));
    rows.add("extend", "Extend")
        .menu({"Modify", "Extend"})
        .aliases({"ex"})
        .params(
            "{handle, pick: [x,y] | fence: [[x,y],...] | crossing: [[x,y],[x,y]], edges?: [hex], edgeMode?: "
            "\"extend\"|\"none\"}")
        .machine(&trimextend::extend_machine)
        .run(&trimextend::run_extend);
    rows.append(kit::rows({"fillet", "chamfer", "explode", "break", "breakatpoint", "join"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::modify
