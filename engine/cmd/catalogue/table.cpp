// The table commands (position 30): the table module's own rows, then those of its cell module
// and of its break module. Their code is in engine/cmd/table/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/cmd/table/breaks/breaks.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/table.hpp"

namespace brivok_engine::cmd::tables {

namespace cells {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.add("tablestyle.cellstyle", "Table Cell Style")
        .params(
            "{style? (table style; default current), name (cell style: Title, Header, Data or your own), "
            "textStyle?, textHeight?, textColor?, fill?: color | \"none\", align?: TL|TC|TR|ML|MC|MR|BL|BC|BR or "
            "1..9, margin?, marginH?, marginV?, borders?: {all|outside|inside|top|insideH|bottom|left|insideV|right: "
            "{visible?, color?, lineweight? (mm or ByBlock)}}, format?: general|decimal|percent|text, precision? "
            "(0..8), merge?: bool, delete?: bool} \u2192 cellStyles")
        .machine(&cellstyle_machine)
        .run(&run_cellstyle_def);
    rows.append(kit::rows({"table.cellstyle", "table.formula", "table.recalc"}));
    rows.append(kit::rows({"tabledit", "tableexport"}));
    return std::move(rows).take();
}

}  // namespace cells

namespace breaks {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"table.break", "datalink", "datalinkupdate"}));
    return std::move(rows).take();
}

}  // namespace breaks

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"table", "table.set", "table.insertrow", "table.deleterow", "table.insertcol",
                           "table.deletecol", "table.merge", "table.unmerge"}));
    rows.append(cells::specs());
    rows.append(breaks::specs());
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::tables
