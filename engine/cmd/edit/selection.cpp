// The selection commands on the current selection: SELECTALL, deselect and the Edit menu's
// Clear, which erases the selection.
#include <memory>

#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_access.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::edit {

namespace {

std::expected<kit::Answer, EngineError> run_selectall(Session& session, const kit::Params&) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Drawing& drawing = **d;
    std::vector<Handle> taken;
    if (const auto* store = drawing.space(session.space())) {
        // Chunk by chunk, in runs side by side on a large space, joined in store order.
        const auto chunks = store->chunk_slices();
        std::vector<std::vector<Handle>> parts(chunks.size());
        // Drawing::is_visible and the lock test, the layers found through one shared index; none
        // is looked up when no layer is off, frozen or locked.
        const kit::LayerIndex layers(drawing);
        const bool ask = layers.any_locked() || layers.any_off_or_frozen();
        brivok_base::parallel_runs(chunks.size(), 16, [&](std::size_t from, std::size_t to) {
            for (std::size_t c = from; c < to; ++c) {
                for (const auto& e : chunks[c]->entities) {
                    if (!e->common.visible) continue;
                    const brivok_doc::tables::Layer* layer = ask ? layers.find(e->common.layer) : nullptr;
                    if (layer != nullptr && (!layer->on || layer->frozen || layer->locked)) continue;
                    if (drawing.is_hidden_object(e->handle)) continue;
                    parts[c].push_back(e->handle);
                }
            }
        });
        std::size_t total = 0;
        for (const auto& p : parts) total += p.size();
        taken.reserve(total);
        for (const auto& p : parts) taken.insert(taken.end(), p.begin(), p.end());
    }
    session.set_selection(taken);
    kit::Answer a = kit::Answer::object();
    a.set("selected", taken.size());
    return a;
}

std::expected<kit::Answer, EngineError> run_ai_deselect(Session& session, const kit::Params&) {
    if (session.has_document()) session.set_selection({});
    kit::Answer a = kit::Answer::object();
    a.set("selected", 0);
    return a;
}

std::expected<kit::Answer, EngineError> run_erase_selection(Session& session, const kit::Params&) {
    // Objects gone and objects on locked layers stay, and so do those that no longer show; a
    // Clear of nothing records no step.
    auto n = kit::erase(session, session.shown_selection());
    if (!n) return std::unexpected(n.error());
    kit::Answer a = kit::Answer::object();
    a.set("erased", *n);
    return a;
}


}  // namespace

const kit::Register selection_commands{
    kit::Command("erase.selection", "Clear", {.enabled = &has_selection})
        .shortcut("Delete")
        .menu({"Edit", "Clear"})
        .params("{}")
        .run(&run_erase_selection)
        .undo(),
    kit::Command("selectall", "Select All", {.enabled = &has_doc})
        .shortcut("Cmd+A")
        .menu({"Edit", "Select All"})
        .aliases({"ai_selall"})
        .run(&run_selectall),
    kit::Command("ai_deselect", "Deselect All", {.enabled = &has_doc}).params("{}").run(&run_ai_deselect),
};

}  // namespace brivok_engine::cmd::edit
