// The block commands (position 14): definition, insertion, attribute definitions, writing,
// purging, the block list, attribute display and extraction, then the external-reference rows.
// Their code is in engine/cmd/block/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::blocks {

// Defined with their commands.
std::expected<Json, EngineError> run_dash_block(Session& session, const Json& params);
std::expected<Json, EngineError> run_insert(Session& session, const Json& params);
MachineResult dash_block_machine(Session& session);
MachineResult insert_machine(Session& session);
}  // namespace brivok_engine::cmd::blocks

namespace brivok_engine::cmd::attedit {
std::expected<Json, EngineError> run(Session& session, const Json& params);
MachineResult attedit_machine(Session& session);
}  // namespace brivok_engine::cmd::attedit

namespace brivok_engine::cmd::extract {
std::expected<Json, EngineError> run(Session& session, const Json& params);
MachineResult extract_machine(Session& session);
}  // namespace brivok_engine::cmd::extract

namespace brivok_engine::cmd::blocks {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"block"}));
    rows.add("-block", "Create Block")
        .aliases({"-b"})
        .params("{name, base: [x,y], handles?, keep?: \"delete\"|\"retain\"|\"convert\" (default \"delete\"), description?}")
        .machine(&dash_block_machine)
        .run(&run_dash_block);
    rows.add("insert", "Block...")
        .menu({"Insert", "Block..."})
        .aliases({"i", "-insert", "ddinsert"})
        .params(
            "{name (\"*NAME\": exploded), file?: DXF/DWG path (defines or redefines block `name`, default the file "
            "name, from its model space; base point $INSBASE), at: [x,y], scale?: number | [x, y], rotation? "
            "(degrees), basePoint?: [x,y] (block coordinates), attribs?: {TAG: value}, explode?: bool}")
        .machine(&insert_machine)
        .run(&run_insert);
    rows.append(kit::rows({"attdef"}));
    rows.add("attedit", "Single...")
        .menu({"Modify", "Object", "Attribute", "Single..."})
        .aliases({"ate", "eattedit"})
        .params("{handle, values: {TAG: value} (tags in any case)} \u2192 {changed, unknownTags?}")
        .machine(&attedit::attedit_machine)
        .run(&attedit::run);
    rows.append(kit::rows({"-attedit"}));
    rows.append(kit::rows({"wblock"}));
    rows.append(kit::rows({"base"}));
    rows.append(kit::rows({"purge"}));
    rows.append(kit::rows({"blocks.list"}));
    rows.append(kit::rows({"battman"}));
    rows.append(kit::rows({"attdisp"}));
    rows.append(kit::rows({"attsync"}));
    constexpr std::string_view kExtractParams =
        "{blocks?: \"A*,B\" (block names, wildcards, default *), tags?: attribute tags to include (wildcards, "
        "default *), handles? (default: the block references in model space and every layout), combine?: bool "
        "(default true: identical rows once, with a Count column; false: one row per reference with handle, "
        "layer, position and rotation), file?: path (.csv; .txt is tab-separated), at?: [x,y] (insert a table "
        "there), title?: table title} \u2192 {columns, rows, file?, table?}";
    rows.add("dataextraction", "Data Extraction...")
        .menu({"Tools", "Data Extraction..."})
        .aliases({"dx"})
        .params(kExtractParams)
        .machine(&extract::extract_machine)
        .run(&extract::run);
    rows.add("eattext", "Data Extraction...").params(kExtractParams).machine(&extract::extract_machine).run(&extract::run);
    // The external-reference rows; their code is in engine/cmd/xref/.
    rows.append(kit::rows({"xattach"}));
    rows.append(kit::rows({"xref"}));
    rows.append(kit::rows({"-xref"}));
    rows.append(kit::rows({"xbind"}));
    rows.append(kit::rows({"xopen"}));
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::blocks
