// The block commands (position 14): definition, insertion, attribute definitions, writing,
// purging, the block list, attribute display and extraction, then the external-reference rows.
// Their code is in engine/cmd/block/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"


namespace brivok_engine::cmd::blocks {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"block", "-block", "insert", "attdef", "attedit", "-attedit", "wblock", "base", "purge",
                           "blocks.list", "battman", "attdisp", "attsync", "dataextraction", "eattext"}));
    // The external-reference rows; their code is in engine/cmd/xref/.
    rows.append(kit::rows({"xattach"}));
    rows.append(kit::rows({"xref"}));
    rows.append(kit::rows({"-xref"}));
    rows.append(kit::rows({"xbind"}));
    rows.append(kit::rows({"xopen"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::blocks
