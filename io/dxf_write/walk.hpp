// Walking an entity store in store order with the entities a few steps ahead already on their way
// into the cache. Entities are separate heap records, so a plain walk over a large drawing waits
// on memory at every entity; asking early overlaps those waits.
#pragma once

#include "doc/entity/entity.hpp"
#include "doc/store.hpp"

namespace brivok_io::dxf_write {

// How many entities ahead of the one read the walks ask for.
constexpr std::size_t kEntitiesAhead = 12;

// Asks for the whole of an entity record: it spans several cache lines (its properties, then its
// kind).
inline void prefetch_entity(const brivok_doc::entity::Entity* e) {
    const char* p = reinterpret_cast<const char*>(e);
    for (std::size_t off = 0; off < sizeof(brivok_doc::entity::Entity); off += 64) __builtin_prefetch(p + off);
}

template <class F>
void walk(const brivok_doc::store::EntityStore& store, F&& f) {
    for (const auto& chunk : store.chunk_slices()) {
        const auto& es = chunk->entities;
        const std::size_t n = es.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kEntitiesAhead < n) prefetch_entity(es[i + kEntitiesAhead].get());
            f(*es[i]);
        }
    }
}

}  // namespace brivok_io::dxf_write
