#include "io/dxf_read/blocks.hpp"

#include <algorithm>
#include <deque>
#include <mutex>

#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/caret.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_read/sequence.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::Entity;

namespace {

// Pushes the entities of one span into its entry's store, noting the layers of model-space
// content in order of first use.
class BlockSink final : public ItemSink {
public:
    BlockSink(BlockEntry& entry, bool model, brivok_doc::Drawing& d, Rx& rx) : e_(entry), model_(model), d_(d), rx_(rx) {}
    void add(std::optional<std::string_view>, bool, std::shared_ptr<Entity> e) override {
        const std::string& layer = e->common.layer;
        if (model_ && (e_.layers.empty() || e_.layers.back() != layer) && seen_.insert(layer).second) e_.layers.push_back(layer);
        if (e_.entities.push_shared(e)) return;
        // Handles are given distinct, so a fresh store takes every entity; should one not, the
        // fresh handle comes from the counter the sinks share.
        const std::lock_guard lock(fallback_);
        push_entity(e_.entities, std::move(e), d_, rx_);
    }

private:
    BlockEntry& e_;
    bool model_;
    brivok_doc::Drawing& d_;
    Rx& rx_;
    StrSet seen_;
    static inline std::mutex fallback_;
};

}  // namespace

bool is_paper_block(std::string_view u) { return u.size() >= 12 && u.substr(0, 12) == "*PAPER_SPACE"; }

bool paper_owner(const Rx& rx, std::string_view owner_text) {
    auto it = rx.block_records_by_handle.find(handle_key(owner_text));
    return it != rx.block_records_by_handle.end() && is_paper_block(upper(it->second));
}

void push_entity(brivok_doc::store::EntityStore& dst, std::shared_ptr<Entity> e, brivok_doc::Drawing& d, Rx& rx) {
    if (dst.push_shared(e)) return;
    // Handles are kept distinct as they are read; should a store still hold this one, the entity
    // takes a fresh handle rather than be lost.
    if (auto h = rx.handles.fresh(d.next_handle)) {
        e->handle = *h;
        (void)dst.push_shared(std::move(e));
    }
}

void append_entities(brivok_doc::store::EntityStore& dst, brivok_doc::store::EntityStore&& src, brivok_doc::Drawing& d,
                     Rx& rx) {
    if (dst.empty()) {
        dst = std::move(src);
        return;
    }
    for (const brivok_doc::store::EntityPtr& p : src) push_entity(dst, std::make_shared<Entity>(*p), d, rx);
    src = brivok_doc::store::EntityStore();
}

namespace {

// A BLOCK or ENDBLK record of a section: where its group 0 stands, and for a BLOCK where the
// record ends and whether it marks an external reference.
struct BlockMark {
    std::size_t at = 0;
    std::size_t end = 0;
    bool block = false;
    bool xref = false;
};

// The BLOCK and ENDBLK records of `tags` in order; a long section is looked through in parts
// side by side.
std::vector<BlockMark> block_marks(Tags tags) {
    const std::size_t parts = std::clamp<std::size_t>(tags.size() >> 16, 1, brivok_base::hardware_threads());
    std::vector<std::vector<BlockMark>> found(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        for (std::size_t i = tags.size() * k / parts; i < tags.size() * (k + 1) / parts; ++i) {
            const Tag& t = tags[i];
            // As a record's type is told: only a text (or binary) group 0 can read BLOCK or ENDBLK.
            if (t.code != gc::kType || !(t.value.is_text() || t.value.is_binary())) continue;
            const std::string_view type = t.value.text();
            if (type == "ENDBLK") {
                found[k].push_back(BlockMark{i, i, false, false});
            } else if (type == "BLOCK") {
                std::size_t end = i + 1;
                while (end < tags.size() && tags[end].code != gc::kType) ++end;
                const T g(tags.subspan(i + 1, end - i - 1));
                found[k].push_back(BlockMark{i, end, true, (g.i(70).value_or(0) & 4) != 0});
            }
        }
    });
    if (parts == 1) return std::move(found[0]);
    std::vector<BlockMark> out;
    for (const auto& part : found) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

void blocks_section(Tags tags, brivok_doc::Drawing& d, Rx& rx, std::vector<BlockEntry>& out, std::size_t many_blocks) {
    // One pass: the spans of the blocks, and the paths of external references from every BLOCK
    // record in file order (those inside a span too), all known before any span is read. Only
    // the BLOCK and ENDBLK records take part, found first.
    auto xref_path = [&rx](const T& g) {
        if ((g.i(70).value_or(0) & 4) != 0) rx.xref_paths[upper(g.s(2).value_or(""))] = g.s(1).value_or("");
    };
    const std::vector<BlockMark> marks = block_marks(tags);
    // Every BLOCK record notes its path, in file order, whether it opens a span or lies inside one.
    for (const BlockMark& m : marks)
        if (m.xref) xref_path(T(tags.subspan(m.at + 1, m.end - m.at - 1)));
    struct Head {
        const BlockMark* mark;
        Tags span;
    };
    std::vector<Head> heads;
    for (std::size_t m = 0; m < marks.size();) {
        if (!marks[m].block) {
            ++m;
            continue;
        }
        // The span runs from the next record to the first ENDBLK (another BLOCK inside it is one
        // of its records), or to the end of the section.
        const BlockMark& head = marks[m++];
        while (m < marks.size() && marks[m].block) ++m;
        const std::size_t end = m < marks.size() ? marks[m].at : tags.size();
        heads.push_back(Head{&head, tags.subspan(head.end, end - head.end)});
        if (m < marks.size()) ++m;  // past the ENDBLK
    }
    // Sized once: an entry is large, and many blocks would move it at every growth. Its pages
    // come on every core: a dimension's block each, they are tens of megabytes.
    std::vector<BlockEntry> entries;
    brivok_base::resize_populated(entries, heads.size());
    std::vector<Tags> spans(heads.size());
    const std::size_t parts = std::clamp<std::size_t>(heads.size() >> 10, 1, brivok_base::hardware_threads());
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        for (std::size_t i = heads.size() * k / parts; i < heads.size() * (k + 1) / parts; ++i) {
            const BlockMark& m = *heads[i].mark;
            const T g(tags.subspan(m.at + 1, m.end - m.at - 1));
            BlockEntry& e = entries[i];
            e.name = g.s(2).value_or("");
            e.description = brivok_dxf::caret_decoded(g.s(4).value_or(""));
            e.base = g.p(10);
            e.xref_flags = g.i(70).value_or(0) & 12;
            spans[i] = heads[i].span;
        }
    });
    std::deque<BlockSink> sinks;
    std::vector<ItemSink*> to;
    for (BlockEntry& e : entries) to.push_back(&sinks.emplace_back(e, upper(e.name) == "*MODEL_SPACE", d, rx));
    // Many blocks (the anonymous ones of dimensions, say) are read side by side.
    if (spans.size() >= many_blocks) {
        parse_entity_spans(spans, to, d, rx);
    } else {
        for (std::size_t k = 0; k < spans.size(); ++k) parse_entities(spans[k], d, rx, *to[k]);
    }
    sinks.clear();
    if (out.empty()) {
        out = std::move(entries);
        return;
    }
    out.reserve(out.size() + entries.size());
    for (BlockEntry& e : entries) out.push_back(std::move(e));
}

void ensure_layers(const std::vector<std::string>& names, NameIndex<std::vector<brivok_doc::tables::Layer>>& layers) {
    for (const std::string& n : names)
        if (layers.find(n) == nullptr) layers.append(brivok_doc::tables::Layer(n));
}

void place_blocks(std::vector<BlockEntry>& entries, brivok_doc::Drawing& d, Rx& rx, const Placement& place,
                  NameIndex<std::vector<brivok_doc::tables::Layer>>& layers) {
    // The block definitions are made side by side, each from its own entry (the many anonymous
    // blocks of dimensions, say); what follows the file's order (model and paper space, the paths
    // of external references, the drawing's table of blocks) is done after, one entry after another.
    const std::size_t n = entries.size();
    std::vector<std::string> uppers(n);
    std::vector<std::shared_ptr<brivok_doc::tables::Block>> made(n);
    auto make = [&](std::size_t i) {
        BlockEntry& e = entries[i];
        uppers[i] = upper(e.name);
        const std::string& u = uppers[i];
        if (u == "*MODEL_SPACE" || is_paper_block(u)) return;
        auto block = std::make_shared<brivok_doc::tables::Block>(e.name);
        block->base = e.base;
        block->description = std::move(e.description);
        if (auto it = rx.block_record_props.find(u); it != rx.block_record_props.end()) {
            block->units = it->second.units;
            block->explodable = it->second.explodable;
            block->uniformScale = it->second.uniform_scale;
            block->annotative = it->second.annotative;
        }
        if ((e.xref_flags & 4) != 0) {
            block->xrefPath = std::string();
            block->overlay = (e.xref_flags & 8) != 0;
        } else {
            block->entities = std::move(e.entities);
        }
        if (auto it = rx.array_params.find(u); it != rx.array_params.end()) {
            brivok_doc::ArrayParams params = it->second;
            if (params.sync_names(block->entities)) block->array = std::move(params);
        }
        made[i] = std::move(block);
    };
    const std::size_t parts = std::clamp<std::size_t>(n >> 8, 1, brivok_base::hardware_threads());
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) make(i);
    });
    std::vector<std::pair<std::string, std::size_t>> kept;  // name and entry of each block to keep, in file order
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        BlockEntry& e = entries[i];
        const std::string& u = uppers[i];
        if (u == "*MODEL_SPACE") {
            ensure_layers(e.layers, layers);
            append_entities(d.model, std::move(e.entities), d, rx);
            continue;
        }
        if (is_paper_block(u)) {
            if (auto* layout = place.layout_store(d.layouts, place.layout_for(u)))
                append_entities(*layout, std::move(e.entities), d, rx);
            continue;
        }
        if (!made[i]) continue;  // a block not to keep
        if (!rx.xref_paths.empty()) {
            if (auto it = rx.xref_paths.find(u); it != rx.xref_paths.end()) {
                made[i]->xrefPath = std::move(it->second);
                rx.xref_paths.erase(it);
            }
        }
        kept.emplace_back(std::move(e.name), i);
    }
    // Into the table of blocks, of blocks of one name the last: into an empty table (the usual
    // case) in the table's order, each at its end, rather than each looked for in a table of
    // many.
    if (!d.blocks.empty()) {
        for (auto& [name, i] : kept) d.blocks.insert_or_assign(std::move(name), std::move(made[i]));
        return;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (k + 1 < kept.size() && kept[k + 1].first == kept[k].first) continue;
        d.blocks.emplace_hint(d.blocks.end(), std::move(kept[k].first), std::move(made[kept[k].second]));
    }
}

}  // namespace brivok_io::dxf_read
