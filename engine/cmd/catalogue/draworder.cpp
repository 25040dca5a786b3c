// The draw order commands (position 16): DRAWORDER with its four fixed directions, TEXTTOFRONT
// with its four menu variants, and HATCHTOBACK. Their code is in engine/cmd/draworder/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/draworder/draworder.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::draworder {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("draworder", "Draw Order")
        .aliases({"dr"})
        .params("{handles?, order?: \"front\"|\"back\"|\"above\"|\"under\" (default back), reference?: [hex] "
                "(above/under)} → {moved}")
        .machine(&draworder_machine)
        .run(&run_draworder);
    rows.add("draworder.front", "Bring to Front")
        .menu({"Tools", "Draw Order", "Bring to Front"})
        .params("{handles?}")
        .machine(&front_machine)
        .run(&run_front);
    rows.add("draworder.back", "Send to Back")
        .menu({"Tools", "Draw Order", "Send to Back"})
        .params("{handles?}")
        .machine(&back_machine)
        .run(&run_back);
    rows.add("draworder.above", "Bring Above Objects")
        .menu({"Tools", "Draw Order", "Bring Above Objects"})
        .params("{handles?, reference: [hex]}")
        .machine(&above_machine)
        .run(&run_above);
    rows.add("draworder.under", "Send Under Objects")
        .menu({"Tools", "Draw Order", "Send Under Objects"})
        .params("{handles?, reference: [hex]}")
        .machine(&under_machine)
        .run(&run_under);
    rows.add("texttofront", "Bring Annotations to Front")
        .params("{objects?: \"text\"|\"dimensions\"|\"leaders\"|\"all\" (default all)} → {moved}")
        .machine(&texttofront_machine)
        .run(&run_texttofront);
    rows.add("texttofront.text", "Text Objects Only")
        .menu({"Tools", "Draw Order", "Bring Annotations to Front", "Text Objects Only"})
        .params("{} → {moved}")
        .run(&run_texts_to_front);
    rows.add("texttofront.dimensions", "Dimension Objects Only")
        .menu({"Tools", "Draw Order", "Bring Annotations to Front", "Dimension Objects Only"})
        .params("{} → {moved}")
        .run(&run_dimensions_to_front);
    rows.add("texttofront.leaders", "Leaders Only")
        .menu({"Tools", "Draw Order", "Bring Annotations to Front", "Leaders Only"})
        .params("{} → {moved}")
        .run(&run_leaders_to_front);
    rows.add("texttofront.all", "All Annotation Objects")
        .menu({"Tools", "Draw Order", "Bring Annotations to Front", "All Annotation Objects"})
        .params("{} → {moved}")
        .run(&run_all_to_front);
    rows.add("hatchtoback", "Send Hatches to Back")
        .menu({"Tools", "Draw Order", "Send Hatches to Back"})
        .params("{} → {moved}")
        .run(&run_hatchtoback);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::draworder
