// The table commands (position 30): the table module's own rows, then those of its cell module
// and of its break module. Their code, rows with it, is in engine/cmd/table/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::tables {

std::vector<CommandSpec> specs() {
    return kit::rows({"table", "table.set", "table.insertrow", "table.deleterow", "table.insertcol", "table.deletecol",
                      "table.merge", "table.unmerge", "tablestyle.cellstyle", "table.cellstyle", "table.formula",
                      "table.recalc", "tabledit", "tableexport", "table.break", "datalink", "datalinkupdate"});
}

}  // namespace brivok_engine::cmd::tables
