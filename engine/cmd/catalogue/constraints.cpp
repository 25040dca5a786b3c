// The parametric constraint commands (position 32, the last module). Their rows and code are in
// engine/cmd/constraint/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::constraints {

std::vector<CommandSpec> specs() {
    return kit::rows({"geomconstraint", "gccoincident", "gcperpendicular", "gcparallel", "gctangent", "gchorizontal",
                      "gcvertical", "gccollinear", "gcconcentric", "gcsmooth", "gcsymmetric", "gcequal", "gcfix",
                      "autoconstrain", "constraintbar", "constraintbar.showall", "constraintbar.hideall",
                      "dimconstraint", "dcaligned", "dchorizontal", "dcvertical", "dcangular", "dcradius", "dcdiameter",
                      "dclinear", "dcdisplay", "dcdisplay.showall", "dcdisplay.hideall", "delconstraint", "parameters",
                      "constraintsettings", "constraintinfer", "constraints.inspect", "constraints.dof"});
}

}  // namespace brivok_engine::cmd::constraints
