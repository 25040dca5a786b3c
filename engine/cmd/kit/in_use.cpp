// The names kept for a scope, checked against the very chunks they were found in.
#include "engine/cmd/kit/in_use.hpp"

#include <optional>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/store.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace {

using brivok_doc::store::ChunkPtr;

// Every chunk of the drawing's stores in order, a null between stores. Holding them keeps each
// one from changing in place: a change now copies the chunk, so equal lists mean equal objects.
std::vector<ChunkPtr> chunks_of(const brivok_doc::Drawing& d) {
    std::vector<ChunkPtr> out;
    auto add = [&](const brivok_doc::store::EntityStore& store) {
        const auto chunks = store.chunk_slices();
        out.insert(out.end(), chunks.begin(), chunks.end());
        out.emplace_back();
    };
    add(d.model);
    for (const auto& layout : d.layouts) add(layout.entities);
    for (const auto& [name, block] : d.blocks) add(block->entities);
    return out;
}

bool same_chunks(const std::vector<ChunkPtr>& kept, const brivok_doc::Drawing& d) {
    std::size_t i = 0;
    bool same = true;
    auto check = [&](const brivok_doc::store::EntityStore& store) {
        if (!same) return;
        for (const ChunkPtr& c : store.chunk_slices()) {
            if (i >= kept.size() || kept[i] != c) {
                same = false;
                return;
            }
            ++i;
        }
        same = i < kept.size() && kept[i] == nullptr;
        ++i;
    };
    check(d.model);
    for (const auto& layout : d.layouts) check(layout.entities);
    for (const auto& [name, block] : d.blocks) check(block->entities);
    return same && i == kept.size();
}

struct Kept {
    int depth = 0;  // open scopes
    std::vector<ChunkPtr> chunks;
    std::shared_ptr<const FoldedNames> names[2];
};

}  // namespace

InUseScope::InUseScope(Session& session) : session_(session) { ++session_.module_state<Kept>().depth; }

InUseScope::~InUseScope() {
    Kept& kept = session_.module_state<Kept>();
    if (--kept.depth > 0) return;
    kept = Kept{};
}

std::shared_ptr<const FoldedNames> kept_names(Session& session, const brivok_doc::Drawing& drawing, UsedNames what,
                                              NameWalk walk) {
    Kept& kept = session.module_state<Kept>();
    if (kept.depth == 0) return nullptr;
    if (!same_chunks(kept.chunks, drawing)) {
        kept.chunks = chunks_of(drawing);
        for (auto& n : kept.names) n.reset();
    }
    auto& slot = kept.names[static_cast<std::size_t>(what)];
    if (!slot) slot = std::make_shared<const FoldedNames>(walk(drawing));
    return slot;
}

}  // namespace brivok_engine::cmd::kit
