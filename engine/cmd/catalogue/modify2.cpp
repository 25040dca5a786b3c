// The object-edit commands (position 18): polyline and spline editing, lengthen, align, blend,
// reverse, nested copy, change space, flatten, path array and text editing. Their code is in
// engine/cmd/modify/ (the routines they share: object_edit.hpp), the path array's with the other
// arrays in engine/cmd/array/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/pedit/pedit.hpp"
#include "engine/cmd/modify/splinedit/splinedit.hpp"

namespace brivok_engine::cmd::modify2 {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("pedit", "Polyline")
        .menu({"Modify", "Object", "Polyline"})
        .aliases({"pe"})
        .params(
            "{handle | handles, option: close|open|join|width|fit|spline|decurve|reverse|ltypegen|vertex, width?, "
            "handles2? (join), fuzz?, action?: move|insert|straighten|break|width|regen, index?, index2? "
            "(straighten, break), to?, startWidth?, endWidth?, tangents?: [{index, angle (deg) | direction}] "
            "(fit), convert?: bool}")
        .machine(&pedit_machine)
        .run(&run_pedit);
    rows.add("splinedit", "Spline")
        .menu({"Modify", "Object", "Spline"})
        .aliases({"spe"})
        .params(
            "{handle, option: close|open|join|reverse|refit|purge|polyline|move|fitmove|fitadd|fitdelete|kink|"
            "tangents|tolerance|vertexadd|vertexmove|vertexdelete|weight|elevate, handles2? (join), fit?, index?, "
            "to?, before?: bool (fitadd), at? (kink, vertexadd), start?, end? (tangent directions; null = "
            "default), tolerance?, weight?, order? (elevate), precision?}")
        .machine(&splinedit::splinedit_machine)
        .run(&splinedit::run_splinedit);
    rows.add("lengthen", "Lengthen")
        .menu({"Modify", "Lengthen"})
        .aliases({"len"})
        .params(
            "{handle, pick?: [x,y] (end), delta? | deltaAngle? (deg) | percent? | total? | totalAngle? (deg) | "
            "to?: [x,y]} ({handle} alone measures)")
        .machine(&lengthen_machine)
        .run(&run_lengthen);
    rows.add("align", "Align")
        .menu({"Modify", "3D Operations", "Align"})
        .aliases({"al"})
        .params("{handles?, s1, d1, s2?, d2?, scale?: bool}")
        .machine(&align_machine)
        .run(&run_align);
    rows.add("blend", "Blend")
        .menu({"Modify", "Blend"})
        .aliases({"blendcurves"})
        .params("{h1, p1, h2, p2, continuity?: tangent|smooth}")
        .machine(&blend_machine)
        .run(&run_blend);
    rows.add("reverse", "Reverse")
        .params("{handles?} (lines, polylines, 3D polylines, splines)")
        .machine(&reverse_machine)
        .run(&run_reverse);
    rows.add("ncopy", "Copy Nested Objects")
        .menu({"Modify", "Copy Nested Objects"})
        .params("{handle (block reference), pick?: [x,y] (nearest nested object; default all), delta? | from,to}")
        .machine(&ncopy_machine)
        .run(&run_ncopy);
    rows.add("chspace", "Change Space")
        .menu({"Modify", "Change Space"})
        .params("{handles?, to?: \"model\" | layout name, viewport?: handle}")
        .machine(&chspace_machine)
        .run(&run_chspace);
    rows.add("flatten", "Flatten Objects")
        .menu({"Modify", "Flatten Objects"})
        .params("{handles?} (z = 0, 3D polylines become polylines)")
        .machine(&flatten_machine)
        .run(&run_flatten);
    rows.append(kit::rows({"arraypath"}));
    rows.add("textedit", "Edit Text...")
        .menu({"Modify", "Object", "Edit Text..."})
        .aliases({"ed", "ddedit"})
        .params("{handle, text} (text, mtext, attribute definitions, dimension text override)")
        .machine(&textedit_machine)
        .run(&run_textedit);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::modify2
