// The object-edit commands (position 18): polyline and spline editing, lengthen, align, blend,
// reverse, nested copy, change space, flatten, path array and text editing. Their code is in
// engine/cmd/modify/ (the routines they share: object_edit.hpp), the path array's with the other
// arrays in engine/cmd/array/.
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::modify2 {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"pedit", "splinedit", "lengthen", "align", "blend", "reverse", "ncopy", "chspace", "flatten"}));
    rows.add("arraypath", "Path Array")
        .menu({"Modify", "Array", "Path Array"})
        .params("{handles?, path (handle), count? (default 6) | spacing?, align?: bool (default true)}")
        .machine(&array::path_machine)
        .run(&array::run_arraypath);
    rows.append(kit::rows({"textedit"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::modify2
