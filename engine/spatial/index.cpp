#include "engine/spatial/index.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/iterator/function_output_iterator.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/extents_context.hpp"
#include "engine/bounds.hpp"
#include "engine/snap/reach.hpp"

namespace brivok_engine::spatial {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using brivok_doc::entity::EntityKind;
using brivok_geom::Bounds2;

namespace {

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
// The data of an entry: the record's key in the high half, the position in the low half.
using Item = std::pair<BBox, std::uint64_t>;
using Tree = bgi::rtree<Item, bgi::quadratic<16>>;

constexpr std::uint32_t kMaxId = 0xFFFFFFFFu;

std::uint32_t next_key() {
    static std::atomic<std::uint32_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t sat32(std::uint64_t v) { return v > kMaxId ? kMaxId : static_cast<std::uint32_t>(v); }

bool finite_box(const Bounds2& b) {
    return !b.is_empty() && std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y);
}

// Marks the entry of an outlying snap box; positions stay below it (a chunk holds 1024 entities).
constexpr std::uint32_t kReachItem = 0x80000000u;

void items_of(const ChunkIx& r, std::vector<Item>& out) {
    for (std::size_t i = 0; i < r.bounds.size(); ++i) {
        const Bounds2& b = r.bounds[i];
        if (!finite_box(b)) continue;
        out.emplace_back(BBox(BPoint(b.min.x, b.min.y), BPoint(b.max.x, b.max.y)),
                         (std::uint64_t{r.key} << 32) | sat32(i));
    }
    for (const auto& [pos, b] : r.reach) {
        out.emplace_back(BBox(BPoint(b.min.x, b.min.y), BPoint(b.max.x, b.max.y)),
                         (std::uint64_t{r.key} << 32) | pos | kReachItem);
    }
}

bool box_holds(const Bounds2& outer, const Bounds2& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

// Kinds whose box depends on the drawing's tables: blocks, or (a tolerance frame, sized by its
// dimension style and that style's text style) the styles.
bool measured_through_tables(EntityKind::Type t) {
    return t == EntityKind::Type::Insert || t == EntityKind::Type::Dimension || t == EntityKind::Type::MLeader ||
           t == EntityKind::Type::Tolerance;
}

}  // namespace

// ---- records ----

std::shared_ptr<const ChunkIx> ChunkIx::build(const brivok_doc::Drawing& drawing,
                                              std::shared_ptr<const brivok_doc::store::Chunk> chunk,
                                              brivok_doc::extents::Measurer* measurer,
                                              snap::OutlyingBoxes* outlying) {
    auto r = std::make_shared<ChunkIx>();
    const auto& entities = chunk->entities;
    r->bounds.reserve(entities.size());
    r->source = chunk->serial();
    r->key = next_key();
    r->chunk = std::move(chunk);
    std::optional<snap::OutlyingBoxes> own;
    if (outlying == nullptr) outlying = &own.emplace(drawing);
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const auto& e = *entities[i];
        const auto t = e.kind.type();
        const Bounds2 b = measurer != nullptr ? measurer->entity_bounds(e) : bounds::entity(drawing, e);
        r->bounds.push_back(b);
        if (const Bounds2 o = finite_box(b) ? outlying->of(e) : Bounds2::empty();
            finite_box(o) && !box_holds(b, o) && i < kReachItem) {
            r->reach.emplace_back(static_cast<std::uint32_t>(i), o);
        }
        // Rays and construction lines have no box; an entity whose box reaches infinity can't
        // stand in the tree either, so both are found through the unbounded list.
        const bool infinite_kind = t == EntityKind::Type::Ray || t == EntityKind::Type::XLine;
        if (infinite_kind || (!b.is_empty() && !finite_box(b))) r->unbounded.push_back(sat32(i));
        if (measured_through_tables(t)) r->uses_blocks = true;
    }
    return r;
}

// ---- the index ----

struct SpatialIndex::Impl {
    brivok_doc::extents::Context context;
    // The chunks indexed, in store order. The records hold them, so comparing these addresses
    // with a store's chunks is an identity test no freed chunk can fool.
    std::vector<const brivok_doc::store::Chunk*> chunks;
    std::vector<std::pair<std::uint32_t, std::shared_ptr<const ChunkIx>>> records;
    std::unordered_map<std::uint32_t, std::uint32_t> base_of_key;
    std::vector<std::uint32_t> unbounded;
    std::shared_ptr<Tree> tree;
    std::size_t built = 0;
};

SpatialIndex::SpatialIndex() : impl_(std::make_unique<Impl>()) {}
SpatialIndex::~SpatialIndex() = default;

std::shared_ptr<const SpatialIndex> SpatialIndex::build_from(const brivok_doc::Drawing& drawing,
                                                             const brivok_doc::store::EntityStore& store,
                                                             std::shared_ptr<const SpatialIndex> previous) {
    std::shared_ptr<SpatialIndex> index(new SpatialIndex());
    Impl& im = *index->impl_;
    im.context = brivok_doc::extents::Context::of(drawing);

    // Records of the previous index that still measure right, by the serial of their chunk.
    std::unordered_map<std::uint64_t, std::shared_ptr<const ChunkIx>> reuse;
    if (previous && previous->impl_->context.same_scales(drawing)) {
        const bool same_tables = previous->impl_->context.same_tables(drawing);
        for (const auto& [base, r] : previous->impl_->records) {
            if (same_tables || !r->uses_blocks) reuse[r->source] = r;
        }
    }

    const auto chunks = store.chunk_slices();
    brivok_doc::extents::Measurer measurer(drawing);
    snap::OutlyingBoxes outlying(drawing);
    im.chunks.reserve(chunks.size());
    im.records.reserve(chunks.size());
    std::size_t kept = 0;
    std::uint64_t base = 0;
    for (const auto& c : chunks) {
        im.chunks.push_back(c.get());
        std::shared_ptr<const ChunkIx> r;
        if (auto it = reuse.find(c->serial()); it != reuse.end()) {
            r = it->second;
            ++kept;
        } else {
            r = ChunkIx::build(drawing, c, &measurer, &outlying);
            ++im.built;
        }
        const std::uint32_t b = sat32(base);
        im.base_of_key[r->key] = b;
        for (std::uint32_t pos : r->unbounded) im.unbounded.push_back(b + pos);
        base += r->size();
        im.records.emplace_back(b, std::move(r));
    }

    const std::size_t count = std::max<std::size_t>(im.records.size(), 1);
    if (previous && kept * 2 >= count && previous->impl_->tree) {
        // Update the previous tree: take it over when nothing else holds the previous index (the
        // cache let go of it), else work on a copy so that its holders keep a consistent index.
        if (previous.use_count() == 1) {
            im.tree = std::move(const_cast<SpatialIndex&>(*previous).impl_->tree);
        } else {
            im.tree = std::make_shared<Tree>(*previous->impl_->tree);
        }
        std::vector<Item> items;
        for (const auto& [b, r] : previous->impl_->records) {
            if (im.base_of_key.contains(r->key)) continue;
            items.clear();
            items_of(*r, items);
            for (const Item& it : items) im.tree->remove(it);
        }
        std::unordered_set<std::uint32_t> old_keys;
        for (const auto& [b, r] : previous->impl_->records) old_keys.insert(r->key);
        for (const auto& [b, r] : im.records) {
            if (old_keys.contains(r->key)) continue;
            items.clear();
            items_of(*r, items);
            for (const Item& it : items) im.tree->insert(it);
        }
    } else {
        std::vector<Item> items;
        for (const auto& [b, r] : im.records) items_of(*r, items);
        im.tree = std::make_shared<Tree>(items.begin(), items.end());
    }
    return index;
}

std::optional<std::vector<std::uint32_t>> SpatialIndex::query(const Bounds2& rect, bool include_unbounded,
                                                              bool reaching) const {
    const double x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
    std::vector<std::uint32_t> ids;
    if (include_unbounded) ids = impl_->unbounded;
    if (rect.is_empty()) return ids;
    const double grow = (std::fabs(x0) + std::fabs(y0) + std::fabs(x1) + std::fabs(y1)) * 1e-12 +
                        ((x1 - x0) + (y1 - y0)) * 1e-9 + 1e-300;
    const BBox box(BPoint(x0 - grow, y0 - grow), BPoint(x1 + grow, y1 + grow));
    impl_->tree->query(bgi::intersects(box), boost::make_function_output_iterator([&](const Item& it) {
                           // An updated tree may still hold entries of records dropped since.
                           auto base = impl_->base_of_key.find(static_cast<std::uint32_t>(it.second >> 32));
                           if (base == impl_->base_of_key.end()) return;
                           const auto pos = static_cast<std::uint32_t>(it.second);
                           if ((pos & kReachItem) != 0 && !reaching) return;
                           ids.push_back(base->second + (pos & ~kReachItem));
                       }));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

const EntityPtr* SpatialIndex::entity(std::uint32_t id) const {
    const auto& recs = impl_->records;
    auto it = std::upper_bound(recs.begin(), recs.end(), id,
                               [](std::uint32_t v, const auto& rec) { return v < rec.first; });
    if (it == recs.begin()) return nullptr;
    --it;
    const std::uint32_t pos = id - it->first;
    if (pos >= it->second->size()) return nullptr;
    return &it->second->chunk->entities[pos];
}

Bounds2 SpatialIndex::bounds(std::uint32_t id) const {
    const auto& recs = impl_->records;
    auto it = std::upper_bound(recs.begin(), recs.end(), id,
                               [](std::uint32_t v, const auto& rec) { return v < rec.first; });
    if (it == recs.begin()) return Bounds2::empty();
    --it;
    const std::uint32_t pos = id - it->first;
    if (pos >= it->second->bounds.size()) return Bounds2::empty();
    return it->second->bounds[pos];
}

std::span<const std::pair<std::uint32_t, std::shared_ptr<const ChunkIx>>> SpatialIndex::chunks() const {
    return impl_->records;
}

std::span<const std::uint32_t> SpatialIndex::unbounded_ids() const { return impl_->unbounded; }

std::size_t SpatialIndex::built_records() const { return impl_->built; }

bool SpatialIndex::serves(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& store) const {
    const auto chunks = store.chunk_slices();
    const auto& mine = impl_->chunks;
    if (chunks.size() != mine.size()) return false;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].get() != mine[i]) return false;
    }
    return impl_->context.same_scales(drawing) && impl_->context.same_tables(drawing);
}

// ---- the cache ----

namespace {

// A few recent indexes, each standing for one store as it was last asked for. Stores are told
// apart by their chunks: a store edited since shares most chunks with its former index.
struct Cache {
    static constexpr std::size_t kMaxEntries = 32;
    struct Entry {
        std::shared_ptr<const SpatialIndex> index;
        std::uint64_t used = 0;
    };
    std::mutex lock;
    std::vector<Entry> entries;
    std::uint64_t clock = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

std::shared_ptr<const SpatialIndex> index_store(const brivok_doc::Drawing& drawing,
                                                const brivok_doc::store::EntityStore& store) {
    Cache& c = cache();
    std::shared_ptr<const SpatialIndex> previous;
    {
        std::lock_guard guard(c.lock);
        for (auto& e : c.entries) {
            if (e.index->serves(drawing, store)) {
                e.used = ++c.clock;
                return e.index;
            }
        }
        // The index sharing the most chunks with the store is the one it was edited from.
        std::unordered_set<std::uint64_t> serials;
        serials.reserve(store.chunk_count());
        for (const auto& ch : store.chunk_slices()) serials.insert(ch->serial());
        std::size_t best = 0;
        std::size_t best_at = c.entries.size();
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            std::size_t shared = 0;
            for (const auto& [b, r] : c.entries[i].index->chunks()) shared += serials.contains(r->source) ? 1 : 0;
            if (shared > best) {
                best = shared;
                best_at = i;
            }
        }
        if (best_at < c.entries.size()) {
            previous = std::move(c.entries[best_at].index);
            c.entries.erase(c.entries.begin() + static_cast<std::ptrdiff_t>(best_at));
        }
    }
    // Built outside the lock: other sessions keep their lookups while a large store is indexed.
    auto index = SpatialIndex::build_from(drawing, store, std::move(previous));
    std::lock_guard guard(c.lock);
    if (c.entries.size() >= Cache::kMaxEntries) {
        auto oldest = std::min_element(c.entries.begin(), c.entries.end(),
                                       [](const auto& a, const auto& b) { return a.used < b.used; });
        c.entries.erase(oldest);
    }
    c.entries.push_back(Cache::Entry{index, ++c.clock});
    return index;
}

void clear_cache() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    c.entries.clear();
}

}  // namespace brivok_engine::spatial
