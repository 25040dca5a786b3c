// The array commands (position 17): creation, then the editing of an existing array. Their code
// is in engine/cmd/array/.
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::array {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("array", "Array")
        .aliases({"ar"})
        .params("{type?: \"rectangular\" (default) | \"polar\" | \"path\", ...the parameters of arrayrect, arraypolar "
                "or arraypath}")
        .machine(&array_machine)
        .run(&run_array);
    rows.add("arrayrect", "Rectangular Array")
        .menu({"Modify", "Array", "Rectangular Array"})
        .params(
            "{handles?, rows, cols, rowSpacing, colSpacing, levels? (1), levelSpacing?, rowElevation?, axisAngle? "
            "(degrees), base? ([x, y], default the objects' centre), associative?: bool (default ARRAYASSOCIATIVITY, "
            "on)} \u2192 {handle (the array, when associative), created (copies)}")
        .machine(&rect_machine)
        .run(&run_arrayrect);
    rows.add("arraypolar", "Polar Array")
        .menu({"Modify", "Array", "Polar Array"})
        .params(
            "{handles?, center, count, angle? (degrees, default 360), rotate?: bool, rows? (1), rowSpacing?, "
            "rowElevation?, levels? (1), levelSpacing?, base? ([x, y], default the first object's centre), "
            "associative?: bool (default ARRAYASSOCIATIVITY, on)} \u2192 {handle (the array, when associative), "
            "created (copies)}")
        .machine(&polar_machine)
        .run(&run_arraypolar);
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
    rows.add("arrayclose", "Close Array Editing").params("{save?: bool (default true)}")
        .machine(&edit::close_machine)
        .run(&edit::run_arrayclose);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::array
