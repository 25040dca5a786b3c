// The tolerance command (position 31): feature control frames. Its code is in
// engine/cmd/tolerance/, with the frame explosion the module's install gives EXPLODE.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/cmd/tolerance/tolerance.hpp"

namespace brivok_engine::cmd::tolerance {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("tolerance", "Tolerance...")
        .menu({"Dimension", "Tolerance..."})
        .aliases({"tol"})
        .params(
            "{at: [x,y], symbol?: position|concentricity|symmetry|parallelism|perpendicularity|angularity|"
            "cylindricity|flatness|circularity|straightness|surfaceprofile|lineprofile|circularrunout|totalrunout, "
            "tol1?: \"%%c0.1(M)\" | {value, diameter?, material?: M|L|S}, tol2?, datums?: [\"A(M)\", \"B\", {letter, "
            "material?}] (up to 3), line2?: {symbol?, tol1?, tol2?, datums?}, height? (projected zone), projected?, "
            "datumId?, rotation? (degrees), style? (dimension style; default DIMSTYLE), text? (the frame string as in "
            "DXF, instead of the fields)}")
        .machine(&tolerance_machine)
        .run(&run_tolerance);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::tolerance
