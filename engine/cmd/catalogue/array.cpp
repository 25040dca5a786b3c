// The array commands (position 17): creation, then the editing of an existing array. Their code
// is in engine/cmd/array/; ARRAY, which hands its parameters on as they are, and ARRAYEDIT, whose
// options are nested objects, keep their rows here.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::array {

// Defined with their commands.
std::expected<Json, EngineError> run_array(Session& session, const Json& params);
MachineResult array_machine(Session& session);

namespace edit {
std::expected<Json, EngineError> run_arrayedit(Session& session, const Json& params);
MachineResult edit_machine(Session& session);
}  // namespace edit

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("array", "Array")
        .aliases({"ar"})
        .params("{type?: \"rectangular\" (default) | \"polar\" | \"path\", ...the parameters of arrayrect, arraypolar "
                "or arraypath}")
        .machine(&array_machine)
        .run(&run_array);
    rows.append(kit::rows({"arrayrect", "arraypolar"}));
    rows.add("arrayedit", "Edit Array")
        .menu({"Modify", "Object", "Array"})
        .params(
            "{handle, cols?, rows?, colSpacing?, rowSpacing?, axisAngle? (degrees), rowElevation?, levels?, "
            "levelSpacing?, items?, angle? (fill, degrees), angleBetween?, rotate?: bool, center? ([x, y]), base? "
            "([x, y], the new base point), reset?: bool, replace?: {handles, base? ([x, y], default the objects' "
            "centre), items: [[i, j, level]\u2026] | \"source\"}, source?: {item? ([i, j, level], default [0, 0, 0])} "
            "(places the source objects for editing; ARRAYCLOSE ends)}")
        .machine(&edit::edit_machine)
        .run(&edit::run_arrayedit);
    rows.append(kit::rows({"arrayclose"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::array
