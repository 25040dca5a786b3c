// The object-edit commands (position 18): polyline and spline editing, lengthen, align, blend,
// reverse, nested copy, change space, flatten, path array and text editing. Their code is in
// engine/cmd/modify/ (the routines they share: kit/object_edit.hpp), the path array's with the
// other arrays in engine/cmd/array/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::modify2 {

std::vector<CommandSpec> specs() {
    return kit::rows({"pedit", "splinedit", "lengthen", "align", "blend", "reverse", "ncopy", "chspace", "flatten",
                      "arraypath", "textedit"});
}

}  // namespace brivok_engine::cmd::modify2
