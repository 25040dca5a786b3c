// Delete Duplicate Objects (position 13): the one row of `overkill`, between the hatch rows and
// the block rows. Its code is in engine/cmd/modify/ (overkill.cpp, duplicates.cpp).
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::overkill {

// Defined with the command.
std::expected<Json, EngineError> run_overkill(Session& session, const Json& params);
MachineResult overkill_machine(Session& session);

std::vector<CommandSpec> specs() {
    kit::Rows rows;
    rows.add("overkill", "Delete Duplicate Objects")
        .menu({"Modify", "Delete Duplicate Objects"})
        .aliases({"-overkill"})
        .params(
            "{handles? (default: the whole current space), tolerance? (0..1e6, default 1e-6), ignore?: "
            "[color|layer|linetype|ltscale|lineweight|thickness|transparency|plotStyle], plines?: bool (default "
            "true), partialOverlap?: bool (default true), endToEnd?: bool (default false), associativity?: bool "
            "(keep associated objects, default true)} → {deleted, duplicates, overlapping, segments}")
        .machine(&overkill_machine)
        .enabled(&has_doc)
        .undo()
        .run(&run_overkill);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::overkill
