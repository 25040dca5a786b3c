// The entities of a store that a step after reading changes, found without a walk on one thread.
#pragma once

#include <algorithm>
#include <vector>

#include "base/parallel.hpp"
#include "doc/entity/entity.hpp"
#include "doc/store.hpp"

namespace brivok_io::dxf_ext {

// The handles of the entities of `store` that `pick(entity)` takes, in store order. The chunks
// are looked at side by side: the entities of a large drawing lie all over memory, and looking at
// each costs a cache miss.
template <class Pick>
std::vector<brivok_doc::Handle> handles_where(const brivok_doc::store::EntityStore& store, Pick pick) {
    const auto chunks = store.chunk_slices();
    const std::size_t parts = std::clamp<std::size_t>(chunks.size() / 64, 1, brivok_base::hardware_threads());
    std::vector<std::vector<brivok_doc::Handle>> found(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        for (std::size_t c = chunks.size() * k / parts; c < chunks.size() * (k + 1) / parts; ++c)
            for (const auto& e : chunks[c]->entities)
                if (pick(*e)) found[k].push_back(e->handle);
    });
    std::vector<brivok_doc::Handle> all;
    for (auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace brivok_io::dxf_ext
