// The parametric constraint commands (position 32, the last module). Their code is in
// engine/cmd/constraint/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using Tag = ConstraintKind::Tag;


template <DcType T>
std::expected<Json, EngineError> run_dc_of(Session& session, const Json& params) {
    return run_dc(session, params, T);
}
template <DcType T>
MachineResult dc_machine_of(Session& session) {
    return dc_machine(session, T);
}
MachineResult dim_machine(Session& session) { return dc_machine(session, std::nullopt); }

std::expected<Json, EngineError> run_inspect_row(Session& session, const Json&) { return run_inspect(session); }

constexpr std::string_view kDcParams = "{h1, p1?, h2?, p2?, expr? | value?, name?}";

template <DcType T>
void dc_row(kit::Rows& rows, std::string_view id, std::string_view label, bool in_menu) {
    auto row = rows.add(id, label);
    if (in_menu) row.menu({"Tools", "Parametric", "Dimensional Constraints", label});
    row.params(kDcParams).machine(&dc_machine_of<T>).run(&run_dc_of<T>);
}

}  // namespace

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"geomconstraint", "gccoincident", "gcperpendicular", "gcparallel", "gctangent",
                           "gchorizontal", "gcvertical", "gccollinear", "gcconcentric", "gcsmooth", "gcsymmetric",
                           "gcequal", "gcfix"}));
    rows.append(kit::rows({"autoconstrain"}));
    rows.append(kit::rows({"constraintbar", "constraintbar.showall", "constraintbar.hideall"}));
    rows.add("dimconstraint", "Dimensional Constraint")
        .aliases({"dcon"})
        .params(
            "{type: linear|aligned|horizontal|vertical|angular|radius|diameter, h1, p1?, h2?, p2?, expr? | value?, "
            "name?}")
        .machine(&dim_machine)
        .run(&run_dimconstraint);
    dc_row<DcType::Aligned>(rows, "dcaligned", "Aligned", true);
    dc_row<DcType::Horizontal>(rows, "dchorizontal", "Horizontal", true);
    dc_row<DcType::Vertical>(rows, "dcvertical", "Vertical", true);
    dc_row<DcType::Angular>(rows, "dcangular", "Angular", true);
    dc_row<DcType::Radius>(rows, "dcradius", "Radius", true);
    dc_row<DcType::Diameter>(rows, "dcdiameter", "Diameter", true);
    dc_row<DcType::Linear>(rows, "dclinear", "Linear", false);
    rows.append(kit::rows({"dcdisplay", "dcdisplay.showall", "dcdisplay.hideall"}));
    rows.add("delconstraint", "Delete Constraints")
        .menu({"Tools", "Parametric", "Delete Constraints"})
        .params("{handles? | ids?: [n]}")
        .machine(&delconstraint_machine)
        .run(&run_delconstraint);
    rows.add("parameters", "Parameters Manager")
        .menu({"Tools", "Parametric", "Parameters Manager"})
        .aliases({"par", "parametersclose"})
        .params(
            "{} lists; {name, expr | value, description?} sets (new name = user parameter) and re-solves; {delete: "
            "name}")
        .machine(nullptr)
        .run(&run_parameters);
    rows.append(kit::rows({"constraintsettings", "constraintinfer"}));
    rows.add("constraints.inspect", "Inspect Constraints")
        .params("{} \u2192 constraints, glyph anchors, parameters, settings, dof")
        .undo(false)
        .machine(nullptr)
        .run(&run_inspect_row);
    rows.append(kit::rows({"constraints.dof"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::constraints
