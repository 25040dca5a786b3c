#include "engine/finite.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/parallel.hpp"

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/bounds.hpp"
#include "engine/range.hpp"
#include "geom/finite.hpp"

namespace brivok_engine::finite {

using brivok_doc::store::EntityStore;

namespace {

bool box_finite(const brivok_geom::Bounds2& b) {
    return b.is_empty() ||
           (std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y));
}

bool box_in_range(const brivok_geom::Bounds2& b) {
    return b.is_empty() || (range::within(b.min) && range::within(b.max));
}

// The fault of a new or changed entity; `was` is its former state, if any. An entity that
// already reached beyond the range (a file's stray far-off object) may still be edited.
std::optional<Fault> fault_of(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e,
                              const brivok_doc::entity::Entity* was) {
    if (!numbers_finite(e)) return Fault{e.handle};
    // A box surely inside the range is finite and within it: the exact measure, costly for
    // curves, is then left out.
    static const brivok_geom::Bounds2 kRange = brivok_geom::Bounds2::of({-range::kMaxCoordinate, -range::kMaxCoordinate},
                                                                        {range::kMaxCoordinate, range::kMaxCoordinate});
    if (bounds::surely_inside(e, kRange)) return std::nullopt;
    const brivok_geom::Bounds2 b = bounds::entity(drawing, e);
    if (!box_finite(b)) return Fault{e.handle};
    if (box_in_range(b) || (was != nullptr && !box_in_range(bounds::entity(drawing, *was)))) return std::nullopt;
    return Fault{e.handle, true};
}

}  // namespace

bool numbers_finite(const brivok_doc::entity::Entity& e) {
    brivok_geom::finite::Check check;
    serialize(check, e.common);
    if (!check.ok()) return false;
    serialize(check, e.kind);
    return check.ok();
}

bool entity_is_finite(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e) {
    return numbers_finite(e) && box_finite(bounds::entity(drawing, e));
}

std::optional<Fault> changed_fault(const brivok_doc::Drawing& drawing, const EntityStore* before,
                                   const EntityStore& after) {
    if (before != nullptr && before->same_as(after)) return std::nullopt;
    const auto old = before != nullptr ? before->chunk_slices() : std::span<const brivok_doc::store::ChunkPtr>{};
    const auto chunks = after.chunk_slices();
    // The chunks changed, each with its former self (null: none of its id). A chunk keeps its id
    // when it is copied or moved, so the former chunk of the same id is found in constant time;
    // the same serial means the very same chunk object (serials, unlike addresses, are never
    // reused), shared unchanged.
    std::vector<std::pair<const brivok_doc::store::Chunk*, const brivok_doc::store::Chunk*>> changed;
    for (const auto& chunk : chunks) {
        const brivok_doc::store::Chunk* was = nullptr;
        if (before != nullptr) {
            if (auto pos = before->chunk_pos(chunk->id); pos && *pos < old.size()) was = old[*pos].get();
        }
        if (was != nullptr && was->serial() == chunk->serial()) continue;
        changed.emplace_back(chunk.get(), was);
    }
    // The first fault of the changed chunks [from, to).
    auto scan = [&](std::size_t from, std::size_t to) -> std::optional<Fault> {
        for (std::size_t c = from; c < to; ++c) {
            const auto& [chunk, was] = changed[c];
            // Within a changed chunk most entities sit where they sat and are compared there; an
            // entity is skipped only when it is the very same shared record as before.
            // The former record is compared by address only: taking a share of it would write to
            // its counts, memory the command need not touch otherwise.
            constexpr std::size_t kAhead = 8;
            const std::size_t n = chunk->entities.size();
            for (std::size_t j = 0; j < n; ++j) {
                const auto& e = chunk->entities[j];
                if (j + kAhead < n) __builtin_prefetch(chunk->entities[j + kAhead].get());
                const brivok_doc::entity::Entity* former = nullptr;
                brivok_doc::store::EntityPtr looked_up;
                if (was != nullptr && j < was->handles.size() && was->handles[j] == chunk->handles[j]) {
                    former = was->entities[j].get();
                } else if (before != nullptr) {
                    looked_up = before->get(e->handle);
                    former = looked_up.get();
                }
                if (former == e.get()) continue;
                if (auto f = fault_of(drawing, *e, former)) return f;
            }
        }
        return std::nullopt;
    };
    // A command that changed many chunks: they are scanned in runs, each core taking the next
    // run as it gets free (runs differ much in cost: curves, texts), the first fault of the first
    // run that has one being the first of all.
    constexpr std::size_t kChunksPerRun = 8;
    if (changed.size() < 2 * kChunksPerRun) return scan(0, changed.size());
    const std::size_t runs = (changed.size() + kChunksPerRun - 1) / kChunksPerRun;
    std::vector<std::optional<Fault>> found(runs);
    brivok_base::parallel_each(runs, [&](std::size_t r) {
        found[r] = scan(r * kChunksPerRun, std::min(changed.size(), (r + 1) * kChunksPerRun));
    });
    for (const auto& f : found) {
        if (f) return f;
    }
    return std::nullopt;
}

std::optional<Fault> first_fault(const brivok_doc::Drawing& before, const brivok_doc::Drawing& after) {
    if (auto h = changed_fault(after, &before.model, after.model)) return h;
    for (const auto& layout : after.layouts) {
        const EntityStore* old = nullptr;
        for (const auto& l : before.layouts) {
            if (brivok_doc::tables::same_name(l.name, layout.name)) {
                old = &l.entities;
                break;
            }
        }
        if (auto h = changed_fault(after, old, layout.entities)) return h;
    }
    for (const auto& [name, block] : after.blocks) {
        auto it = before.blocks.find(name);
        if (it != before.blocks.end() && it->second == block) continue;
        const EntityStore* old = it != before.blocks.end() ? &it->second->entities : nullptr;
        if (auto h = changed_fault(after, old, block->entities)) return h;
    }
    return std::nullopt;
}

}  // namespace brivok_engine::finite
