// The property module (position 25): object properties, colours, linetypes, lineweights, units,
// text, dimension, table and multileader styles, and renaming. Its code is in
// engine/cmd/props/; the pattern-loading row is declared with the hatch pattern store.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd {

namespace props {

// Defined with their commands.
std::expected<Json, EngineError> run_get(Session& session, const Json& params);
std::expected<Json, EngineError> run_set(Session& session, const Json& params);
std::expected<Json, EngineError> run_lweight(Session& session, const Json& params);
std::expected<Json, EngineError> run_dimstyle(Session& session, const Json& params);
std::expected<Json, EngineError> run_dimstyle_list(Session& session, const Json& params);
std::expected<Json, EngineError> run_linetype(Session& session, const Json& params);
namespace linfile {
MachineResult dash_linetype_machine(Session& session);
}  // namespace linfile
std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("properties", "Properties")
        .menu({"Modify", "Properties"})
        .aliases({"pr", "props", "ch"})
        .params("{handles?} → properties of the selection")
        .machine(nullptr)
        .undo(false)
        .run(&run_get);
    rows.add("properties.set", "Set Properties")
        .params(
            "{handles?, layer?, color?, linetype?, lineweight?, ltscale?, transparency?: \"ByLayer\" | \"ByBlock\" | "
            "0..90, visible?, <geometry fields: radius, center, start, end, text, height, rotation…>}")
        .machine(nullptr)
        .run(&run_set);
    rows.append(kit::rows({"matchprop"}));
    rows.append(kit::rows({"color"}));
    rows.add("linetype", "Linetype...")
        .menu({"Format", "Linetype..."})
        .aliases({"lt", "ltype"})
        .params(
            "{current?: name, load?: name | \"*\" (with a file: comma-separated names, wildcards), file?: path to a "
            ".lin file | text?: its contents, reload?: bool}")
        .machine(nullptr)
        .run(&run_linetype);
    rows.append(kit::rows({"hatch.patterns"}));
    rows.add("-linetype", "Linetype")
        .params("{current?, load?, file? | text?, reload?} (as LINETYPE)")
        .machine(&linfile::dash_linetype_machine)
        .run(&run_linetype);
    rows.add("lweight", "Lineweight...")
        .menu({"Format", "Lineweight..."})
        .aliases({"lw", "lineweight"})
        .params("{lineweight: mm | ByLayer}")
        .machine(nullptr)
        .run(&run_lweight);
    rows.append(kit::rows({"ltscale", "units", "limits"}));
    rows.append(kit::rows({"style"}));
    rows.append(kit::rows({"style.list"}));
    rows.append(kit::rows({"style.rename"}));
    rows.append(kit::rows({"style.delete"}));
    rows.append(kit::rows({"style.current"}));
    rows.add("dimstyle", "Dimension Style...")
        .menu({"Format", "Dimension Style..."})
        .aliases({"d", "dst", "ddim"})
        .params(
            "{name, current?, <style fields or DIM* variables, e.g. arrowSize / DIMASZ, DIMTSZ, DIMBLK, DIMTAD, "
            "DIMLUNIT…>} → styles")
        .machine(nullptr)
        .run(&run_dimstyle);
    rows.add("dimstyle.dimension", "Dimension Style...")
        .menu({"Dimension", "Dimension Style..."})
        .params("same as `dimstyle`")
        .machine(nullptr)
        .run(&run_dimstyle);
    rows.add("dimstyle.list", "List Dimension Styles")
        .params("{name?} → styles (with all variables for `name`)")
        .machine(nullptr)
        .undo(false)
        .run(&run_dimstyle_list);
    rows.append(kit::rows({"dimstyle.rename"}));
    rows.append(kit::rows({"dimstyle.delete", "dimstyle.current"}));
    rows.add("dimstyle.override", "Dimension Style Override")
        .params("{handles?, <style fields or DIM* variables: values>, clear?: bool} (per-dimension overrides)")
        .machine(nullptr)
        .run(&kit::dim_override);
    rows.append(kit::rows({"tablestyle"}));
    rows.append(kit::rows({"mleaderstyle"}));
    rows.append(kit::rows({"ddptype"}));
    rows.append(kit::rows({"rename"}));
    return std::move(rows).take();
}

}  // namespace props

}  // namespace brivok_engine::cmd
