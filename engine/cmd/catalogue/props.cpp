// The property module (position 25): object properties, colours, linetypes, lineweights, units,
// text, dimension, table and multileader styles, and renaming. Its code is in
// engine/cmd/props/; the pattern-loading row runs the hatch commands' pattern store.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd {

namespace hatch::patfile {
// Defined with the pattern store.
std::expected<Json, EngineError> run_patterns(Session& session, const Json& params);
}  // namespace hatch::patfile

namespace props {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"properties", "properties.set", "matchprop", "color", "linetype"}));
    rows.add("hatch.patterns", "Hatch Patterns")
        .params(
            "{file?: path to a .pat file | text?: its contents, clear?: bool} → {standard, user, added, warnings} "
            "(HATCH also takes patternFile | patternText)")
        .enabled(&always)
        .undo(false)
        .run(&hatch::patfile::run_patterns);
    rows.append(kit::rows({"-linetype", "lweight", "ltscale", "units", "limits", "style", "style.list",
                           "style.rename", "style.delete", "style.current", "dimstyle", "dimstyle.dimension",
                           "dimstyle.list", "dimstyle.rename", "dimstyle.delete", "dimstyle.current",
                           "dimstyle.override", "tablestyle", "mleaderstyle", "ddptype", "rename"}));
    return std::move(rows).take();
}

}  // namespace props

}  // namespace brivok_engine::cmd
