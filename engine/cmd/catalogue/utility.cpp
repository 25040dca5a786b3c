// The utility commands (position 29): the calculator, FIND and the measuring commands. Their code
// is in engine/cmd/utility/; the rows of FIND, radius.measure and angle.measure are beside it.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/row_again.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::utility {

// Defined with their commands, which still run on JSON (engine/cmd/utility/utility.hpp says why).
std::expected<Json, EngineError> run_cal(Session& session, const Json& params);
std::expected<Json, EngineError> run_quickcalc_pick(Session& session, const Json& params);
std::expected<Json, EngineError> run_measuregeom(Session& session, const Json& params);
MachineResult cal_machine(Session& session);
MachineResult pick_machine(Session& session);

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc});
    rows.add("cal", "Quick Calculator")
        .menu({"Tools", "Inquiry", "Quick"})
        .aliases({"quickcalc", "qc"})
        .params("{expr: \"(3+4)*2^2\" | \"dist([0,0],[3,4])\", vars?: {x: 1, p: [x, y]}} \xE2\x86\x92 {value} | "
                "{point} | {convert: {type?: length|area|volume|angle, from, to, value}} \xE2\x86\x92 {value} | "
                "{units: true} \xE2\x86\x92 unit lists | {pick: point|distance|angle|intersection, points}")
        .machine(&cal_machine)
        .enabled(&always)
        .transparent()
        .run(&run_cal);
    rows.add("quickcalc.pick", "Calc Pick")
        .params("{mode: point|distance|angle|intersection, points: [[x,y],...]} \xE2\x86\x92 {value} | {point}")
        .machine(&pick_machine)
        .run(&run_quickcalc_pick);
    rows.append(kit::rows({"find"}));
    // The id resolves to the inquiry module's record, which comes first in the table; this row
    // only shows in the catalogue.
    rows.append(kit::row_again("massprop", "{handles?}"));
    rows.add("measuregeom", "Measure Geometry").params("{mode: distance|radius|angle|area, ...}").run(&run_measuregeom);
    rows.append(kit::rows({"radius.measure", "angle.measure"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::utility
