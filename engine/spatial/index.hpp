// The spatial index of an entity store: one record per store chunk (the chunk's entities with
// their boxes) and an R-tree of the boxes, so that selection and object snaps find the entities
// near a rectangle without looking at the others.
//
// Entity ids: the records of an index are numbered in store order; an entity's id is the first
// id of its chunk's record (the sum of the entity counts before it, saturating at 2^32 - 1) plus
// its position in the chunk. Ids ascend in store order.
//
// Indexes are cached process-wide by the identity of the chunks they were built from (chunk
// serials, never addresses): asking again for a store whose chunks are unchanged gives the same
// index, and a store changed by a few copy-on-write edits gets a new index that reuses the
// records of every unchanged chunk and updates the previous R-tree by the changed ones only.
// Entity boxes also depend on the drawing around the entity (dimension and annotation scales,
// block definitions, layers, dimension styles): a record is reused only while that context is
// unchanged, and a change of block definitions renews only the records whose entities are
// measured through blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "geom/bounds.hpp"

namespace brivok_doc::store {
class Chunk;
}
namespace brivok_doc::extents {
class Measurer;
}
namespace brivok_engine::snap {
class OutlyingBoxes;
}

namespace brivok_engine::spatial {

using EntityPtr = std::shared_ptr<const brivok_doc::entity::Entity>;

// The record of one store chunk; never changed once built, shared by successive indexes. It
// holds the chunk it was built from, so the chunk's entities stay reachable and its identity
// can't be taken by another chunk while the record lives.
struct ChunkIx {
    std::shared_ptr<const brivok_doc::store::Chunk> chunk;  // the entities, in store order
    std::vector<brivok_geom::Bounds2> bounds;     // one per entity
    std::vector<std::uint32_t> unbounded;         // positions of rays and construction lines
    // Positions whose outlying snap points (engine/snap/reach.hpp) leave their box, with the
    // box of those points.
    std::vector<std::pair<std::uint32_t, brivok_geom::Bounds2>> reach;
    std::uint64_t source = 0;                     // the serial of the chunk it was built from
    std::uint32_t key = 0;                        // unique in the process, from 1
    bool uses_blocks = false;                     // holds kinds measured through blocks or styles

    std::size_t size() const { return bounds.size(); }

    // Measures every entity of the chunk in the drawing (through the measurer and the outlying
    // snap boxes when given, so that a pass over many chunks measures each block once).
    static std::shared_ptr<const ChunkIx> build(const brivok_doc::Drawing& drawing,
                                                std::shared_ptr<const brivok_doc::store::Chunk> chunk,
                                                brivok_doc::extents::Measurer* measurer = nullptr,
                                                snap::OutlyingBoxes* outlying = nullptr);
};

class SpatialIndex {
public:
    ~SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // A new index of the store. With a previous index of the same store built in the same
    // context, every chunk whose record it holds reuses that record; the previous R-tree is
    // updated when at least half of the records were kept (taken over when nothing else holds
    // the previous index, copied otherwise), else the tree is bulk-loaded.
    static std::shared_ptr<const SpatialIndex> build_from(const brivok_doc::Drawing& drawing,
                                                          const brivok_doc::store::EntityStore& store,
                                                          std::shared_ptr<const SpatialIndex> previous);

    // The ids whose boxes meet the rectangle (borders included, widened slightly against
    // rounding), and with the flag every ray and construction line; with `reaching` also those
    // whose outlying snap points' box meets it. Ascending, without repeats. None when a
    // coordinate of the rectangle is not finite; only the unbounded ids (when asked) for an
    // empty rectangle.
    std::optional<std::vector<std::uint32_t>> query(const brivok_geom::Bounds2& rect, bool include_unbounded,
                                                    bool reaching = false) const;

    // The entity and its box of an id; none for an id past the records.
    const EntityPtr* entity(std::uint32_t id) const;
    brivok_geom::Bounds2 bounds(std::uint32_t id) const;

    // The records in store order with their first ids.
    std::span<const std::pair<std::uint32_t, std::shared_ptr<const ChunkIx>>> chunks() const;
    std::span<const std::uint32_t> unbounded_ids() const;
    // The number of records this index built afresh (the others came from the previous index).
    std::size_t built_records() const;
    // Whether the index was built from exactly these chunks in this drawing's context.
    bool serves(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& store) const;

private:
    struct Impl;
    SpatialIndex();
    std::unique_ptr<Impl> impl_;
};

// The shared index of a store of the drawing from the process-wide cache, built or updated
// when the store's chunks or the drawing's context changed since it was last asked for.
std::shared_ptr<const SpatialIndex> index_store(const brivok_doc::Drawing& drawing,
                                                const brivok_doc::store::EntityStore& store);

// Empties the cache (tests and benchmarks measure cold starts with it).
void clear_cache();

}  // namespace brivok_engine::spatial
