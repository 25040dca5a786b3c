// The parametric constraint commands (position 32, the last module). Their rows and code are in
// engine/cmd/constraint/; the rows still on JSON are kept here or built there.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::constraints {

// Defined with its command in engine/cmd/constraint/: the inspection report, which answers the
// solver's reports as JSON.
std::expected<Json, EngineError> run_inspect(Session& session, const Json& params);

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"geomconstraint", "gccoincident", "gcperpendicular", "gcparallel", "gctangent",
                           "gchorizontal", "gcvertical", "gccollinear", "gcconcentric", "gcsmooth", "gcsymmetric",
                           "gcequal", "gcfix"}));
    rows.append(kit::rows({"autoconstrain"}));
    rows.append(kit::rows({"constraintbar", "constraintbar.showall", "constraintbar.hideall"}));
    rows.append(kit::rows({"dimconstraint", "dcaligned", "dchorizontal", "dcvertical", "dcangular", "dcradius",
                           "dcdiameter", "dclinear"}));
    rows.append(kit::rows({"dcdisplay", "dcdisplay.showall", "dcdisplay.hideall"}));
    rows.append(kit::rows({"delconstraint"}));
    rows.append(kit::rows({"parameters", "constraintsettings", "constraintinfer"}));
    rows.add("constraints.inspect", "Inspect Constraints")
        .params("{} \u2192 constraints, glyph anchors, parameters, settings, dof")
        .undo(false)
        .machine(nullptr)
        .run(&run_inspect);
    rows.append(kit::rows({"constraints.dof"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::constraints
