// The inquiry commands (position 26): measuring, listing and status reports, then drawing.inspect
// and entities; the counting and region commands follow them. Their code is in
// engine/cmd/inquiry/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::inquiry {

std::vector<CommandSpec> specs() {
    // The region commands come last.
    return kit::rows({"dist", "id", "list", "area", "time", "status", "drawing.inspect", "entities", "countlist",
                      "counttable", "count", "union", "subtract", "intersect", "massprop"});
}

}  // namespace brivok_engine::cmd::inquiry
