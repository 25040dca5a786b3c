// The edit commands (position 4): u, undo, redo, mredo, then the clipboard and selection
// commands. Their code is in engine/cmd/edit/ and engine/cmd/clipboard/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/clipboard/clipboard.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::edit {

// Defined with their commands.
std::expected<Json, EngineError> run_u(Session& session, const Json& params);
std::expected<Json, EngineError> run_undo(Session& session, const Json& params);
MachineResult undo_machine(Session& session);
std::expected<Json, EngineError> run_redo(Session& session, const Json& params);
std::expected<Json, EngineError> run_mredo(Session& session, const Json& params);
MachineResult mredo_machine(Session& session);
std::expected<Json, EngineError> run_cut(Session& session, const Json& params);
std::expected<Json, EngineError> run_copyclip(Session& session, const Json& params);
std::expected<Json, EngineError> run_copybase(Session& session, const Json& params);
std::expected<Json, EngineError> run_paste(Session& session, const Json& params);
std::expected<Json, EngineError> run_pasteblock(Session& session, const Json& params);
std::expected<Json, EngineError> run_pasteorig(Session& session, const Json& params);
MachineResult cutclip_machine(Session& session);
MachineResult copyclip_machine(Session& session);
MachineResult copybase_machine(Session& session);
MachineResult pasteclip_machine(Session& session);
MachineResult pasteblock_machine(Session& session);
MachineResult pasteorig_machine(Session& session);
std::expected<Json, EngineError> run_clear(Session& session, const Json& params);
std::expected<Json, EngineError> run_selectall(Session& session, const Json& params);
std::expected<Json, EngineError> run_deselect(Session& session, const Json& params);
std::expected<Json, EngineError> run_select(Session& session, const Json& params);
MachineResult select_machine(Session& session);

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc});
    rows.add("u", "Undo").shortcut("Cmd+Z").menu({"Edit", "Undo"}).params("{}").run(&run_u);
    rows.add("undo", "Undo")
        .params(
            "{count?: n} | {mode: mark|begin|end} | {mode: back, confirm?: bool (no mark: undo "
            "everything; default true)} | {mode: auto, on: bool} | {mode: control, control: "
            "all|none|one|combine|layer, on?: bool (combine/layer)}")
        .machine(&undo_machine)
        .run(&run_undo);
    rows.add("redo", "Redo").shortcut("Cmd+Shift+Z").menu({"Edit", "Redo"}).params("{count?: n}").run(&run_redo);
    rows.add("mredo", "Redo").params("{count?: n} | {all: true}").machine(&mredo_machine).run(&run_mredo);
    rows.add("cutclip", "Cut")
        .shortcut("Cmd+X")
        .menu({"Edit", "Cut"})
        .params("{handles?}")
        .machine(&cutclip_machine)
        .run(&run_cut)
        .undo();
    rows.add("copyclip", "Copy")
        .shortcut("Cmd+C")
        .menu({"Edit", "Copy"})
        .params("{handles?}")
        .machine(&copyclip_machine)
        .run(&run_copyclip);
    rows.add("copybase", "Copy with Base Point")
        .shortcut("Cmd+Shift+C")
        .menu({"Edit", "Copy with Base Point"})
        .params("{handles?, base: [x,y]}")
        .machine(&copybase_machine)
        .run(&run_copybase);
    rows.add("pasteclip", "Paste")
        .shortcut("Cmd+V")
        .menu({"Edit", "Paste"})
        .params("{at?: [x,y]} (where the base point lands; default: the original coordinates)")
        .machine(&pasteclip_machine)
        .enabled(&clipboard::has_clip)
        .run(&run_paste)
        .undo();
    rows.add("pasteblock", "Paste as Block")
        .shortcut("Cmd+Shift+V")
        .menu({"Edit", "Paste as Block"})
        .params("{at?: [x,y]} (insertion point; default: the original coordinates)")
        .machine(&pasteblock_machine)
        .enabled(&clipboard::has_clip)
        .run(&run_pasteblock)
        .undo();
    rows.add("pasteorig", "Paste to Original Coordinates")
        .menu({"Edit", "Paste to Original Coordinates"})
        .params("{} (only into a drawing other than the one copied from)")
        .machine(&pasteorig_machine)
        .enabled(&clipboard::can_paste_orig)
        .run(&run_pasteorig)
        .undo();
    rows.add("erase.selection", "Clear")
        .shortcut("Delete")
        .menu({"Edit", "Clear"})
        .params("{}")
        .enabled(&has_selection)
        .run(&run_clear)
        .undo();
    rows.add("selectall", "Select All")
        .shortcut("Cmd+A")
        .menu({"Edit", "Select All"})
        .aliases({"ai_selall"})
        .run(&run_selectall);
    rows.add("ai_deselect", "Deselect All").params("{}").run(&run_deselect);
    rows.add("select", "Select")
        .params(
            "{handles: [hex]} | {window: [[x,y],[x,y]], crossing?: bool} | {at: [x,y]} | {clear: true} | "
            "{add?: bool}")
        .machine(&select_machine)
        .run(&run_select);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::edit
