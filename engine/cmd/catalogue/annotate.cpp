// The dimension commands (position 10): placement, continued and quick dimensions, leaders, the
// style update, override, association and text edits, then the rows of the dimension edit
// module. Their code is in engine/cmd/dim/; the leaders' rows and code are in engine/cmd/leader/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::annotate {

// Defined with their commands in engine/cmd/dim/: DIM, which runs DIMLINEAR's record under its
// own row; DIMOVERRIDE, which takes any style field, still reads JSON.
std::expected<Json, EngineError> run_dim(Session& session, const Json& params);
MachineResult linear_machine(Session& session);
std::expected<Json, EngineError> run_override(Session& session, const Json& params);
MachineResult override_machine(Session& session);

namespace dimedit {

std::vector<CommandSpec> specs() {
    return kit::rows({"dimedit", "dimedit.oblique", "dimjogged", "dimjogline", "dimbreak", "diminspect"});
}

}  // namespace dimedit

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"dimlinear", "dimaligned", "dimradius", "dimdiameter", "dimangular", "dimarc",
                           "dimordinate"}));
    rows.append(kit::rows({"dimcontinue", "dimbaseline"}));
    rows.append(kit::rows({"qdim"}));
    rows.add("dim", "Dimension")
        .menu({"Dimension", "Dimension"})
        .params("{p1, p2, at}")
        .machine(&linear_machine)
        .run(&run_dim);
    rows.append(kit::rows({"mleader", "leader"}));
    rows.append(kit::rows({"dimstyle.update"}));
    rows.add("dimoverride", "Override")
        .menu({"Dimension", "Override"})
        .aliases({"dov", "dimover"})
        .params("{handles?, <DimStyle fields or DIM* variables: values>, clear?: bool, text?: override text}")
        .machine(&override_machine)
        .run(&run_override);
    rows.append(kit::rows({"dimreassociate", "dimdisassociate"}));
    rows.append(kit::rows({"dimtedit.home", "dimtedit.angle", "dimtedit.left", "dimtedit.center", "dimtedit.right",
                           "dimtedit"}));
    rows.append(kit::rows({"dimspace"}));
    rows.append(dimedit::specs());
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::annotate
