// The property module (position 25): object properties, colours, linetypes, lineweights, units,
// text, dimension, table and multileader styles, and renaming. Its code is in
// engine/cmd/props/; the pattern-loading row is declared with the hatch pattern store.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd {

namespace props {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"properties", "properties.set", "matchprop", "color", "linetype", "hatch.patterns",
                           "-linetype", "lweight", "ltscale", "units", "limits", "style", "style.list",
                           "style.rename", "style.delete", "style.current", "dimstyle", "dimstyle.dimension",
                           "dimstyle.list", "dimstyle.rename", "dimstyle.delete", "dimstyle.current",
                           "dimstyle.override", "tablestyle", "mleaderstyle", "ddptype", "rename"}));
    return std::move(rows).take();
}

}  // namespace props

}  // namespace brivok_engine::cmd
