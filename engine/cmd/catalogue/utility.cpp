// The utility commands (position 29): the calculator, FIND and the measuring commands. Their code
// is in engine/cmd/utility/, every row but MASSPROP's second beside it.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/row_again.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::utility {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc});
    rows.append(kit::rows({"cal", "quickcalc.pick"}));
    rows.append(kit::rows({"find"}));
    // The id resolves to the inquiry module's record, which comes first in the table; this row
    // only shows in the catalogue.
    rows.append(kit::row_again("massprop", "{handles?}"));
    rows.append(kit::rows({"measuregeom", "radius.measure", "angle.measure"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::utility
