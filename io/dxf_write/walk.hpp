// Walking an entity store in store order with the entities a few steps ahead already on their way
// into the cache. Entities are separate heap records, so a plain walk over a large drawing waits
// on memory at every entity; asking early overlaps those waits.
#pragma once

#include "doc/entity/entity.hpp"
#include "doc/store.hpp"

namespace brivok_io::dxf_write {

template <class F>
void walk(const brivok_doc::store::EntityStore& store, F&& f) {
    // An entity record spans several cache lines (its properties, then its kind): ask for all.
    constexpr std::size_t kAhead = 12;
    constexpr std::size_t kBytes = sizeof(brivok_doc::entity::Entity);
    for (const auto& chunk : store.chunk_slices()) {
        const auto& es = chunk->entities;
        const std::size_t n = es.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                const char* p = reinterpret_cast<const char*>(es[i + kAhead].get());
                for (std::size_t off = 0; off < kBytes; off += 64) __builtin_prefetch(p + off);
            }
            f(*es[i]);
        }
    }
}

}  // namespace brivok_io::dxf_write
