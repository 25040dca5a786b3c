// BLOCK_RECORD, the BLOCKS and ENTITIES sections, and the marking of external-reference blocks.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/parallel.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_writer.hpp"

#include "io/dxf_write/plan.hpp"
#include "io/dxf_write/walk.hpp"

namespace brivok_io::dxf_write {

namespace gc = brivok_dxf::gc;

namespace {

void block_record(W& w, std::string_view table, std::string_view handle, std::string_view name,
                  std::string_view layout, const brivok_doc::tables::Block* block) {
    w.s(gc::kType, "BLOCK_RECORD");
    w.s(gc::kHandle, handle);
    w.s(gc::kOwner, table);
    w.s(gc::kSubclass, "AcDbSymbolTableRecord");
    w.s(gc::kSubclass, "AcDbBlockTableRecord");
    w.s(2, name);
    w.s(340, layout.empty() ? std::string_view("0") : layout);
    if (block == nullptr) return;
    w.i(70, block->units);
    w.i(280, block->explodable ? 1 : 0);
    if (block->uniformScale) w.i(281, 1);
    // Releases 2000 and 2004 read the units only from this list; it is written from the block
    // alone (a copy kept from the file never is), so a block without units has none.
    if (block->units != 0) {
        w.s(gc::kXdataApp, "ACAD");
        w.s(gc::kXdataString, "DesignCenter Data");
        w.s(gc::kXdataControl, "{");
        w.i(gc::kXdataInt16, 1);
        w.i(gc::kXdataInt16, block->units);
        w.s(gc::kXdataControl, "}");
    }
    if (block->annotative) annotative_xdata(w);
    if (block->array) {
        TagList xdata = array_xdata(*block->array);
        if (!xdata.empty()) {
            w.s(gc::kXdataApp, "BRIVOK");
            for (Tag& t : xdata) w.tags.push_back(std::move(t));
        }
    }
}

void block_head(W& w, std::string_view type, std::string_view record, bool paper, std::string_view marker) {
    w.s(gc::kType, type);
    w.handle(gc::kHandle, w.h_value());
    w.s(gc::kOwner, record);
    w.s(gc::kSubclass, "AcDbEntity");
    if (paper) w.i(67, 1);
    w.s(8, "0");
    w.s(gc::kSubclass, marker);
}

// BLOCK, the entities (`each` calls its argument with every entity in order), ENDBLK. Entities
// inside a definition never carry the paper-space mark, also in a layout's block.
template <class Each>
void block_def(W& w, const Drawing& d, const Ctx& ctx, std::string_view name, std::string_view description,
               std::string_view record, const brivok_geom::Vec3& base, std::int64_t flags, bool paper, Each each) {
    block_head(w, "BLOCK", record, paper, "AcDbBlockBegin");
    w.s(2, name);
    w.i(70, flags);
    w.p(10, base);
    w.s(3, name);
    w.s(1, "");
    if (!description.empty()) w.caret_text(4, description);
    each([&](const Entity& e) { entity(w, d, e, record, false, ctx); });
    block_head(w, "ENDBLK", record, paper, "AcDbBlockEnd");
}

constexpr auto kNoEntities = [](auto&&) {};

auto store_entities(const brivok_doc::store::EntityStore& s) {
    return [&s](auto&& put) { walk(s, put); };
}

auto list_entities(const std::vector<Entity>& list) {
    return [&list](auto&& put) {
        for (const Entity& e : list) put(e);
    };
}

// Stores from this many entities on are written in parts side by side.
constexpr std::uint64_t kPartsFrom = 1u << 15;
// Where the new handles of part k are numbered from while it is written: far above every real
// handle (a part never takes 2^56 of them).
constexpr std::uint64_t kLocalHandles = std::uint64_t{1} << 62;
constexpr std::uint64_t local_base(std::size_t k) { return kLocalHandles + (static_cast<std::uint64_t>(k) << 56); }
// Parts at most: the local handles of the last stay below 2^63, where holds_local_handle looks.
constexpr std::size_t kMostParts = 64;
// Parts for each core: the entities of a stretch of a drawing cost unlike amounts to write (a
// run of dimensions or hatches against one of lines), and the cores take the parts as they get
// free, so that none waits long for the last.
constexpr std::size_t kPartsPerCore = 4;
std::size_t parts_for_cores(std::size_t most) { return std::min({brivok_base::hardware_threads() * kPartsPerCore, most, kMostParts}); }

// A group left holding a local handle that was not noted: a text of 16 hexadecimal digits in
// the local range.
bool holds_local_handle(const Tag& t) {
    if (!t.value.is_text()) return false;
    const std::string_view v = t.text();
    if (v.size() != 16 || v[0] < '4' || v[0] > '7') return false;
    return std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Whether a group of `part` from `from` on holds a local handle at a place not noted among its
// local groups from `noted` on, the groups after `from` being the last written: the check of
// number_parts, made on groups while they are still in the cache. Numbering overwrites every
// noted place, so a local handle found at one is no stray.
bool strays_since(const W& part, std::size_t from, std::size_t noted) {
    std::size_t g = noted;
    const auto& groups = part.local_groups;
    for (std::size_t i = from; i < part.tags.size(); ++i) {
        if (!holds_local_handle(part.tags[i])) continue;
        while (g < groups.size() && groups[g].first < i) ++g;
        if (g == groups.size() || groups[g].first != i) return true;
    }
    return false;
}

// With text made as the parts are written: this many chunks are written as groups, then turned
// into text, before the next.
constexpr std::size_t kTextChunks = 4;

// Turns what `part` holds into text at the end of `text`, unless the part holds handles still to
// be numbered: it keeps its groups from then on, numbered once the parts are counted.
void part_to_text(W& part, bool& held, std::string& text, std::size_t done, std::size_t all) {
    if (held || part.tags.empty()) return;
    if (!part.local_groups.empty() || std::any_of(part.tags.begin(), part.tags.end(), holds_local_handle)) {
        held = true;
        return;
    }
    const bool first = text.empty();
    brivok_dxf::append_ascii(text, part.tags, *part.text_unicode);
    // Room for the rest at the rate so far, so that the text is not copied as it grows.
    if (first && done > 0 && done < all) text.reserve(text.size() / done * all / 4 * 5 + (std::size_t{1} << 16));
    part.tags.clear();
}

// `n` writers for parts of a write made side by side, each numbering its new handles locally.
std::vector<W> make_parts(const W& w, std::size_t n) {
    std::vector<W> parts;
    parts.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        parts.emplace_back(local_base(k));
        parts.back().local_from = local_base(k);
        parts.back().plot_style_handles = w.plot_style_handles;
        parts.back().followers = w.followers;
        parts.back().text_unicode = w.text_unicode;
    }
    return parts;
}

// Gives the new handles of the parts their real numbers, in part order from `w`'s counter as it
// stands, and raises the counter past them; `then(k)` runs on each part once it is numbered.
// False, the counter as it was, when the numbers would run too high or a part holds a local
// handle it did not note: the caller then writes the parts' contents again by one thread.
// `strays`, when given, tells for each part whether it holds such a handle, found as it was
// written (see strays_since); else the parts are read for them here.
template <class Then>
bool number_parts(W& w, std::vector<W>& parts, Then then, const std::vector<char>* strays = nullptr) {
    const std::size_t n = parts.size();
    std::vector<std::uint64_t> first(n);
    std::uint64_t next = w.next_handle;
    for (std::size_t k = 0; k < n; ++k) {
        first[k] = next;
        const std::uint64_t used = parts[k].next_handle - local_base(k);
        if (next >= kLocalHandles || used >= kLocalHandles - next) return false;
        next += used;
    }
    std::vector<char> stray(n, 0);
    brivok_base::parallel_each(n, [&](std::size_t k) {
        W& part = parts[k];
        const std::uint64_t from = local_base(k), to = part.next_handle;
        char buf[16];
        for (const auto& [at, v] : part.local_groups)
            part.tags[at].value.set_text(std::string_view(buf, hex_to(buf, v - from + first[k])));
        for (std::uint64_t& v : part.record_handles)
            if (v >= from && v < to) v = v - from + first[k];
        stray[k] = strays != nullptr ? (*strays)[k] : std::any_of(part.tags.begin(), part.tags.end(), holds_local_handle) ? 1 : 0;
        if (stray[k] == 0) then(k);
    });
    if (std::find(stray.begin(), stray.end(), 1) != stray.end()) return false;
    w.next_handle = next;
    return true;
}

// Writes the entities of a store in store order with `put(W&, entity)`, as walking the store
// into `w` does: a large store in parts on several threads, each into a writer of its own whose
// new handles then take their real numbers in order, and the parts joined into `w`. Should the
// real numbers run too high, or a local handle be found that the part did not note, the store is
// written again by one thread.
template <class Put>
void walk_in_parts(W& w, const brivok_doc::store::EntityStore& store, Put put) {
    const auto chunks = store.chunk_slices();
    const std::size_t n = store.len() < kPartsFrom ? 1 : parts_for_cores(chunks.size());
    if (n < 2) {
        walk(store, [&](const Entity& e) { put(w, e); });
        return;
    }
    std::vector<W> parts = make_parts(w, n);
    const bool as_text = w.text_unicode.has_value();
    std::vector<std::string> texts(as_text ? n : 0);
    std::vector<char> strays(n, 0);
    brivok_base::parallel_each(n, [&](std::size_t k) {
        W& part = parts[k];
        const std::size_t from = chunks.size() * k / n, to = chunks.size() * (k + 1) / n;
        if (!as_text) {
            part.tags.reserve(static_cast<std::size_t>(store.len()) / n * 24);
            for (std::size_t c = from; c < to; ++c) {
                const std::size_t mark = part.tags.size(), noted = part.local_groups.size();
                for (const auto& e : chunks[c]->entities) put(part, *e);
                if (strays[k] == 0 && strays_since(part, mark, noted)) strays[k] = 1;
            }
            return;
        }
        part.tags.reserve(kTextChunks * brivok_doc::store::EntityStore::kChunkFill * 24);
        bool keep = false;
        for (std::size_t c = from; c < to; ++c) {
            for (const auto& e : chunks[c]->entities) put(part, *e);
            if ((c - from + 1) % kTextChunks == 0) part_to_text(part, keep, texts[k], c - from + 1, to - from);
        }
    });
    const bool numbered = number_parts(
        w, parts,
        [&](std::size_t k) {
            if (!as_text) return;
            brivok_dxf::append_ascii(texts[k], parts[k].tags, *parts[k].text_unicode);
            TagList().swap(parts[k].tags);
        },
        as_text ? nullptr : &strays);
    if (!numbered) {
        parts.clear();
        walk(store, [&](const Entity& e) { put(w, e); });
        return;
    }
    // The parts wait outside the list until a step needs it whole (see W::merge_deferred); text
    // goes between the list's groups before and after it, so nothing else may wait then.
    if (as_text) {
        w.merge_deferred();
        w.deferred_at = w.tags.size();
    }
    for (W& part : parts) {
        w.defer_handles(std::move(part.record_handles));
        if (!as_text) w.defer(std::move(part.tags));
    }
    w.deferred_text = std::move(texts);
}

// From this many dimension blocks on they are written in parts side by side.
constexpr std::size_t kBlockPartsFrom = 1024;

// The definitions of the dimension blocks, in order: many of them in parts on several threads,
// numbered and joined as the parts of a store are (see walk_in_parts).
void dim_block_defs(W& w, const Drawing& d, const Ctx& ctx, const std::vector<GeneratedBlock>& list) {
    const brivok_geom::Vec3 origin{0.0, 0.0, 0.0};
    auto def = [&](W& out, const GeneratedBlock& b) {
        block_def(out, d, ctx, b.name, "", b.record_handle, origin, 1, false, list_entities(b.entities));
    };
    const std::size_t n = list.size() < kBlockPartsFrom ? 1 : parts_for_cores(list.size());
    if (n < 2) {
        for (const GeneratedBlock& b : list) def(w, b);
        return;
    }
    std::vector<W> parts = make_parts(w, n);
    std::vector<char> strays(n, 0);
    brivok_base::parallel_each(n, [&](std::size_t k) {
        W& part = parts[k];
        const std::size_t from = list.size() * k / n, to = list.size() * (k + 1) / n;
        std::size_t count = 0;
        for (std::size_t i = from; i < to; ++i) count += list[i].entities.size() + 2;
        part.tags.reserve(count * 24);
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t mark = part.tags.size(), noted = part.local_groups.size();
            def(part, list[i]);
            if (strays[k] == 0 && strays_since(part, mark, noted)) strays[k] = 1;
        }
    });
    if (!number_parts(w, parts, [](std::size_t) {}, &strays)) {
        parts.clear();
        for (const GeneratedBlock& b : list) def(w, b);
        return;
    }
    // The parts wait outside the list, as the model space's do.
    for (W& part : parts) {
        w.defer_handles(std::move(part.record_handles));
        w.defer(std::move(part.tags));
    }
}

// Gives the entities of generated blocks that have no handle yet the next handles of `w`, in
// order. Many blocks are numbered in parts side by side, each part's share counted first.
void number_generated(W& w, std::vector<GeneratedBlock>& list) {
    const std::size_t n = list.size() < kBlockPartsFrom ? 1 : brivok_base::hardware_threads();
    std::vector<std::uint64_t> count(n + 1, 0);
    auto run = [&](std::size_t k) { return std::pair{list.size() * k / n, list.size() * (k + 1) / n}; };
    brivok_base::parallel_tasks(n, [&](std::size_t k) {
        std::uint64_t c = 0;
        for (auto [i, to] = run(k); i < to; ++i)
            for (const Entity& e : list[i].entities) c += e.handle.value() == 0 ? 1 : 0;
        count[k + 1] = c;
    });
    for (std::size_t k = 0; k < n; ++k) count[k + 1] += count[k];
    brivok_base::parallel_tasks(n, [&](std::size_t k) {
        std::uint64_t at = count[k];
        for (auto [i, to] = run(k); i < to; ++i)
            for (Entity& e : list[i].entities)
                if (e.handle.value() == 0) e.handle = brivok_doc::Handle(w.h_ahead(at++));
    });
    w.skip_handles(count[n]);
}

}  // namespace

void block_record_table(W& w, const Plan& plan) {
    std::int64_t count = static_cast<std::int64_t>(1 + plan.layouts.size() + plan.user_blocks.size() +
                                                   plan.dim_blocks.size() + plan.arrow_blocks.size() +
                                                   plan.table_blocks.size());
    std::string table = table_head(w, "BLOCK_RECORD", count);
    block_record(w, table, plan.model_record, "*Model_Space", plan.objects.model_layout, nullptr);
    for (const LayoutEntry& l : plan.layouts) {
        block_record(w, table, l.record_handle, l.record_name, l.object_handle, nullptr);
    }
    for (const UserBlock& b : plan.user_blocks) block_record(w, table, b.record_handle, b.name, "", b.block);
    // The records of many dimension blocks are written in parts side by side, which wait outside
    // the list as the blocks' definitions do (they take no new handles).
    const std::vector<GeneratedBlock>& dims = plan.dim_blocks;
    const std::size_t n = dims.size() < kBlockPartsFrom ? 1 : parts_for_cores(dims.size());
    if (n < 2) {
        for (const GeneratedBlock& b : dims) block_record(w, table, b.record_handle, b.name, "", nullptr);
    } else {
        std::vector<W> parts = make_parts(w, n);
        brivok_base::parallel_each(n, [&](std::size_t k) {
            W& part = parts[k];
            const std::size_t from = dims.size() * k / n, to = dims.size() * (k + 1) / n;
            part.tags.reserve((to - from) * 8);
            part.record_handles.reserve(to - from);
            for (std::size_t i = from; i < to; ++i) block_record(part, table, dims[i].record_handle, dims[i].name, "", nullptr);
        });
        for (W& part : parts) {
            w.defer_handles(std::move(part.record_handles));
            w.defer(std::move(part.tags));
        }
    }
    for (const auto* list : {&plan.arrow_blocks, &plan.table_blocks}) {
        for (const GeneratedBlock& b : *list) block_record(w, table, b.record_handle, b.name, "", nullptr);
    }
    w.s(gc::kType, "ENDTAB");
    w.s(gc::kType, "ENDSEC");
}

void blocks_section(W& w, const Drawing& d, const Ctx& ctx, Plan& plan) {
    const brivok_geom::Vec3 origin{0.0, 0.0, 0.0};
    w.s(gc::kType, "SECTION");
    w.s(gc::kName, "BLOCKS");
    block_def(w, d, ctx, "*Model_Space", "", plan.model_record, origin, 0, false, kNoEntities);
    for (std::size_t i = 0; i < plan.layouts.size(); ++i) {
        const LayoutEntry& l = plan.layouts[i];
        // The first layout's entities are written in the ENTITIES section.
        if (i == 0) {
            block_def(w, d, ctx, l.record_name, "", l.record_handle, origin, 0, true, kNoEntities);
        } else {
            block_def(w, d, ctx, l.record_name, "", l.record_handle, origin, 0, true, store_entities(l.layout->entities));
        }
    }
    for (const UserBlock& b : plan.user_blocks) {
        w.block_store = &b.block->entities;
        block_def(w, d, ctx, b.name, b.block->description, b.record_handle, b.block->base, b.block->anonymous ? 1 : 0,
                  false, store_entities(b.block->entities));
        w.block_store = nullptr;
    }
    number_generated(w, plan.dim_blocks);
    for (auto* list : {&plan.arrow_blocks, &plan.table_blocks}) {
        for (GeneratedBlock& b : *list) {
            for (Entity& e : b.entities) {
                if (e.handle.value() == 0) e.handle = brivok_doc::Handle(w.h_value());
            }
        }
    }
    dim_block_defs(w, d, ctx, plan.dim_blocks);
    for (const GeneratedBlock& b : plan.arrow_blocks) {
        block_def(w, d, ctx, b.name, "", b.record_handle, origin, 0, false, list_entities(b.entities));
    }
    for (const GeneratedBlock& b : plan.table_blocks) {
        block_def(w, d, ctx, b.name, "", b.record_handle, origin, 1, false, list_entities(b.entities));
    }
    w.s(gc::kType, "ENDSEC");
}

void entities_section(W& w, const Drawing& d, const Ctx& ctx, const Plan& plan) {
    w.s(gc::kType, "SECTION");
    w.s(gc::kName, "ENTITIES");
    walk_in_parts(w, d.model, [&](W& out, const Entity& e) { entity(out, d, e, plan.model_record, false, ctx); });
    if (!plan.layouts.empty()) {
        const LayoutEntry& first = plan.layouts.front();
        walk(first.layout->entities, [&](const Entity& e) { entity(w, d, e, first.record_handle, true, ctx); });
    }
    w.s(gc::kType, "ENDSEC");
}

void mark_xrefs(std::span<const std::span<Tag>> runs, const Drawing& d) {
    struct Xref {
        std::string path;
        std::int64_t bits;
    };
    std::unordered_map<std::string, Xref> xrefs;
    for (const auto& [name, block] : d.blocks) {
        if (block->xrefPath) xrefs.emplace(upper(name), Xref{*block->xrefPath, 4 + (block->overlay ? 8 : 0)});
    }
    if (xrefs.empty()) return;
    bool in_block = false;
    const Xref* match = nullptr;
    for (const std::span<Tag> tags : runs) {
        for (Tag& t : tags) {
            if (t.code == gc::kType) {
                in_block = t.value.is_text() && t.text() == "BLOCK";
                match = nullptr;
            } else if (!in_block) {
                continue;
            } else if (t.code == gc::kName && match == nullptr) {
                auto it = xrefs.find(upper(t.value.as_str()));
                if (it != xrefs.end()) match = &it->second;
            } else if (t.code == 70 && match != nullptr) {
                t = Tag::integer(70, t.i64() | match->bits);
            } else if (t.code == 1 && match != nullptr) {
                t = Tag::text(1, match->path);
            }
        }
    }
}

}  // namespace brivok_io::dxf_write
