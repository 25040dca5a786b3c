// XOPEN: the file of an xref, named or found through a selected reference, opened as a document.
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/forward.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

namespace {

constexpr kit::Param kXopenParams[] = {kit::text("name"), kit::handles()};

std::expected<kit::Answer, EngineError> run_xopen(Session& session, const kit::Params& p) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const brivok_doc::Drawing& d = *(*state)->current;
    auto given = p.opt_text("name");
    if (!given) return std::unexpected(given.error());
    std::optional<std::string> name = *given;
    if (!name) {
        auto handles = p.handles();
        if (!handles) return std::unexpected(handles.error());
        for (Handle h : *handles) {
            const auto e = d.entity(h);
            if (!e) continue;
            const auto* ins = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Insert>();
            if (ins == nullptr) continue;
            if (auto b = d.block(ins->block); b && b->xrefPath) {
                name = ins->block;
                break;
            }
        }
        if (!name) return std::unexpected(p.bad(msg::kNotXrefSelected));
    }
    const auto block = d.block(*name);
    if (!block) return std::unexpected(p.bad(msg::no_xref(*name)));
    if (!block->xrefPath) return std::unexpected(p.bad(msg::is_not_xref(*name)));
    // The folder the loading engine searches: the file opened is the file the xref shows.
    auto found = load::find(*block->xrefPath, load::folder_of((*state)->path));
    if (!found) return std::unexpected(p.bad(msg::file_not_found(*block->xrefPath)));
    return kit::forward_text(session, "open", "path", load::path_text(*found));
}

MachineResult xopen_machine(Session&) { return std::make_unique<kit::SelectRun>("xopen", "XOPEN", "Select xref"); }

}  // namespace

const kit::Register xopen_commands{
    kit::Command("xopen", "Open Xref", {.enabled = &has_doc, .undo = false})
        .menu({"Tools", "Open Xref"})
        .params("{name} | {handles: [xref reference]}")
        .machine(&xopen_machine)
        .schema(kXopenParams)
        .run(&run_xopen),
};

}  // namespace brivok_engine::cmd::xref
