// The annotation-scale commands (position 11): the scale list, the scales of annotative objects,
// the current scale and the display of annotative objects; and the module's table-backed
// variable CANNOSCALE. Their code is in engine/cmd/annoscale/.
#include "engine/cmd/annoscale/annoscale.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::annoscale {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("scalelistedit", "Scale List...")
        .menu({"Format", "Scale List..."})
        .aliases({"-scalelistedit"})
        .params("{add?: {name, ratio: \"paper:drawing\" (e.g. \"1:50\") | paperUnits + drawingUnits}, delete?: name | "
                "[names], reset?: true | \"metric\" | \"imperial\"} → scales, current (no parameters: list only)")
        .machine(&scalelist_machine)
        .run(&run_scalelistedit);
    rows.add("objectscale", "Add/Delete Scales...")
        .menu({"Modify", "Annotative Object Scale", "Add/Delete Scales..."})
        .aliases({"-objectscale"})
        .params("{handles?, add?: name | [names], delete?: name | [names]} (scales of the drawing's list; an object "
                "keeps at least one) → changed, objects")
        .machine(&objectscale_machine)
        .run(&run_objectscale);
    rows.add("aiobjectscaleadd", "Add Current Scale")
        .menu({"Modify", "Annotative Object Scale", "Add Current Scale"})
        .params("{handles?} (adds the current annotation scale to the annotative objects)")
        .machine(&add_current_machine)
        .run(&run_add_current);
    rows.add("aiobjectscaleremove", "Delete Current Scale")
        .menu({"Modify", "Annotative Object Scale", "Delete Current Scale"})
        .params("{handles?} (removes the current annotation scale from the annotative objects; an object keeps at "
                "least one)")
        .machine(&remove_current_machine)
        .run(&run_remove_current);
    rows.add("annoreset", "Synchronize Multiple-scale Positions")
        .menu({"Modify", "Annotative Object Scale", "Synchronize Multiple-scale Positions"})
        .params("{handles?} (every scale of an annotative object shares one position)")
        .machine(&annoreset_machine)
        .run(&run_annoreset);
    rows.add("annoupdate", "Annotative Update")
        .params("{handles?} (makes text, dimensions, multileaders and block references annotative or not as their "
                "style or block is)")
        .machine(&annoupdate_machine)
        .run(&run_annoupdate);
    rows.add("annovisible.current", "Current Scale Only")
        .menu({"View", "Show Annotative Objects", "Current Scale Only"})
        .params("{} (ANNOALLVISIBLE 0: annotative objects show only at scales they support)")
        .run(&run_visible_current);
    rows.add("annovisible.all", "All Scales")
        .menu({"View", "Show Annotative Objects", "All Scales"})
        .params("{} (ANNOALLVISIBLE 1: every annotative object shows)")
        .run(&run_visible_all);
    rows.add("annovisible.toggle", "Annotation Visibility")
        .params("{} (toggles ANNOALLVISIBLE)")
        .run(&run_visible_toggle);
    return std::move(rows).take();
}

std::vector<sysvars::TableVar> variables() { return {cannoscale_variable()}; }

}  // namespace brivok_engine::cmd::annoscale
