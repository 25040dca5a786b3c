#include "engine/cmd/kit/transform.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>

#include "base/parallel.hpp"
#include "base/slab.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/drawing_access.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace ent = brivok_doc::entity;

namespace {

// Lists from this long are looked up, tested and transformed in runs side by side; shorter ones
// one after the other.
constexpr std::size_t kSideBySideFrom = 4096;
constexpr std::size_t kRun = 1024;

// The in-place transform of a long list, side by side: each entity found and not locked is copied
// and transformed on its own, then all are put in place at once. None (nothing changed) when the
// entities are not all in one space or a handle is listed twice; the caller then takes them one
// after the other.
std::optional<std::vector<Handle>> transform_in_place_side_by_side(DrawingAccess& access, std::span<const Handle> handles,
                                                                   const brivok_geom::Mat3& matrix,
                                                                   const ent::TextMirror text) {
    const brivok_doc::Drawing& drawing = access.read();
    const std::size_t n = handles.size();
    // The store of the found entities: 0 for model space, 1 + k for layout k (model space first,
    // then the layouts in order, as Drawing::space_of looks); kMixed when they lie in more than one.
    constexpr std::size_t kNowhere = SIZE_MAX, kMixed = SIZE_MAX - 1;
    const auto unite = [](std::size_t a, std::size_t b) { return a == kNowhere ? b : b == kNowhere || a == b ? a : kMixed; };
    std::vector<brivok_doc::store::EntityPtr> fresh = drawing.model.get_many(handles);
    // Runs of kRun entities, each core taking the next as it gets free (the runs differ in cost:
    // kinds, and the memory the copies take in) and keeping what it learnt of the layers. An
    // entity acted on leaves its copy in `fresh`, any other a null.
    const std::size_t runs = (n + kRun - 1) / kRun;
    const std::size_t threads = std::min(runs, brivok_base::hardware_threads());
    std::vector<std::size_t> stores(threads, kNowhere), acted(threads, 0);
    std::atomic<std::size_t> next_run{0};
    brivok_base::parallel_tasks(threads, [&](std::size_t t) {
        LockTest locks;
        std::size_t store = kNowhere, count = 0;
        // The copies of a thread lie together, their pages made present ahead of them.
        brivok_base::SlabRoom room;
        for (std::size_t run; (run = next_run.fetch_add(1, std::memory_order_relaxed)) < runs;) {
            for (std::size_t i = run * kRun; i < std::min(n, (run + 1) * kRun); ++i) {
                const Handle h = handles[i];
                std::size_t w = 0;
                brivok_doc::store::EntityPtr source = std::move(fresh[i]);
                for (std::size_t k = 0; source == nullptr && k < drawing.layouts.size(); ++k) {
                    source = drawing.layouts[k].entities.get(h);
                    w = k + 1;
                }
                if (source == nullptr || locks.locked(drawing, source->common.layer)) continue;
                auto e = brivok_base::make_shared_in<ent::Entity>(room, *source);
                e->kind.transform(matrix, text);
                e->handle = h;
                fresh[i] = std::move(e);
                store = unite(store, w);
                ++count;
            }
        }
        stores[t] = store;
        acted[t] = count;
    });
    std::size_t store = kNowhere;
    for (std::size_t w : stores) store = unite(store, w);
    if (store == kMixed) return std::nullopt;
    std::vector<Handle> out;
    if (store == kNowhere) return out;
    // Mostly every entity listed is acted on: the list is then copied whole.
    if (const std::size_t total = std::accumulate(acted.begin(), acted.end(), std::size_t{0}); total == n) {
        out.assign(handles.begin(), handles.end());
    } else {
        out.reserve(total);
        for (std::size_t i = 0; i < n; ++i) {
            if (fresh[i] != nullptr) out.push_back(handles[i]);
        }
    }
    brivok_doc::Drawing& written = access.write();
    brivok_doc::store::EntityStore& target = store == 0 ? written.model : written.layouts[store - 1].entities;
    if (!target.replace_many(std::move(fresh))) return std::nullopt;
    return out;
}

}  // namespace

std::expected<std::vector<Handle>, EngineError> transform_entities(Session& session, std::span<const Handle> handles,
                                                                   const brivok_geom::Mat3& matrix, bool copy) {
    auto access = DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    if (!copy && handles.size() >= kSideBySideFrom) {
        if (auto moved = transform_in_place_side_by_side(*access, handles, matrix, ent::text_mirror(access->read().header)))
            return std::move(*moved);
    }
    LockTest locks;
    const ent::TextMirror text = ent::text_mirror(access->read().header);
    std::vector<Handle> out;
    out.reserve(handles.size());
    std::vector<assoc::CopyPair> copies;
    for (Handle h : handles) {
        const brivok_doc::Drawing& drawing = access->read();
        auto space = drawing.space_of(h);
        if (!space) continue;
        // The space's own store: the handle index says which one holds it.
        const auto source = drawing.space(*space)->get(h);
        if (copy) {
            ent::EntityKind kind = source->kind;
            kind.transform(matrix, text);
            auto made = access->write().add_as_is(*space, source->common, std::move(kind));
            if (!made) return std::unexpected(EngineError::from(made.error()));
            out.push_back(*made);
            copies.emplace_back(h, *made);
            continue;
        }
        if (locks.locked(drawing, source->common.layer)) continue;
        auto changed = access->write().modify_entity(h, [&](ent::Entity& e) { e.kind.transform(matrix, text); });
        if (!changed) return std::unexpected(EngineError::from(changed.error()));
        out.push_back(h);
    }
    // A dimension or hatch copied with what it follows follows the copy.
    if (!copies.empty()) assoc::repoint_copies(access->write(), copies);
    return out;
}

std::expected<std::size_t, EngineError> erase(Session& session, std::span<const Handle> handles) {
    auto access = DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    // Which entities go, tested side by side (the entity found, its layer not locked), then all
    // taken out at once; a handle listed twice is taken once.
    const brivok_doc::Drawing& drawing = access->read();
    std::vector<char> goes(handles.size(), 0);
    const std::vector<brivok_doc::store::EntityPtr> in_model = drawing.model.get_many(handles);
    brivok_base::parallel_runs(handles.size(), handles.size() >= kSideBySideFrom ? kRun : handles.size(),
                               [&](std::size_t from, std::size_t to) {
                                   LockTest locks;
                                   for (std::size_t i = from; i < to; ++i) {
                                       const auto e = in_model[i] ? in_model[i] : drawing.entity(handles[i]);
                                       goes[i] = e != nullptr && !locks.locked(drawing, e->common.layer);
                                   }
                               });
    std::vector<Handle> doomed;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (goes[i]) doomed.push_back(handles[i]);
    }
    const std::size_t removed = doomed.empty() ? 0 : access->write().remove_entities(doomed);
    session.set_selection({});
    return removed;
}

}  // namespace brivok_engine::cmd::kit
