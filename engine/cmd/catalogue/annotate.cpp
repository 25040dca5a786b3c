// The dimension commands (position 10): placement, continued and quick dimensions, leaders, the
// style update, override, association and text edits, then the rows of the dimension edit
// module. Their code, rows with it, is in engine/cmd/dim/; the leaders' rows and code are in
// engine/cmd/leader/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::annotate {

namespace dimedit {

std::vector<CommandSpec> specs() {
    return kit::rows({"dimedit", "dimedit.oblique", "dimjogged", "dimjogline", "dimbreak", "diminspect"});
}

}  // namespace dimedit

std::vector<CommandSpec> specs() {
    std::vector<CommandSpec> rows =
        kit::rows({"dimlinear", "dimaligned", "dimradius", "dimdiameter", "dimangular", "dimarc", "dimordinate",
                   "dimcontinue", "dimbaseline", "qdim", "dim", "mleader", "leader", "dimstyle.update", "dimoverride",
                   "dimreassociate", "dimdisassociate", "dimtedit.home", "dimtedit.angle", "dimtedit.left",
                   "dimtedit.center", "dimtedit.right", "dimtedit", "dimspace"});
    for (auto& r : dimedit::specs()) rows.push_back(std::move(r));
    return rows;
}

}  // namespace brivok_engine::cmd::annotate
