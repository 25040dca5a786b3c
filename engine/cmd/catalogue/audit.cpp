// The drawing-health commands (position 3): audit, recover and drawingrecovery, under File >
// Drawing Utilities, and the module's table-backed variables SAVETIME and SAVEFILEPATH (kept with
// drawingrecovery). Their code is in engine/cmd/health/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/health/health.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::audit {

// Defined with drawingrecovery.
std::vector<sysvars::TableVar> autosave_variables();

std::vector<CommandSpec> specs() {
    kit::Rows rows;
    rows.add("audit", "Audit")
        .menu({"File", "Drawing Utilities", "Audit"})
        .params("{fix?: bool} → {errors, fixed, issues: [{kind, location, handle?, message, fix}], message}")
        .machine(&audit_machine)
        .enabled(&has_doc)
        .undo()
        .run(&run_audit);
    rows.add("recover", "Recover...")
        .menu({"File", "Drawing Utilities", "Recover..."})
        .params(
            "{path, copy?: bool (an unsaved copy without a file name), title?} | {data: base64, name} → {index, "
            "uid, errors, fixed, issues, message}")
        .machine(&recover_machine)
        .run(&run_recover);
    rows.add("drawingrecovery", "Drawing Recovery Manager...")
        .menu({"File", "Drawing Utilities", "Drawing Recovery Manager..."})
        .params(
            "{action?: list|open|discard (default list), path? (one of the listed files)} → {files: [{path, "
            "drawing, modified, bytes}]} | (open: as RECOVER)")
        .run(&run_drawingrecovery);
    return std::move(rows).take();
}

std::vector<sysvars::TableVar> variables() { return autosave_variables(); }

}  // namespace brivok_engine::cmd::audit
