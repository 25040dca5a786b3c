// The entities of a store that pass a test, found side by side: for the steps after a command
// that look through a whole space for the few entities of one kind.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "base/parallel.hpp"
#include "doc/entity/entity.hpp"
#include "doc/store.hpp"

namespace brivok_engine {

// The entities for which keep(const Entity&) holds, in store order. A large store is looked
// through chunk by chunk side by side, so `keep` must be safe to call on several threads.
template <class Keep>
std::vector<brivok_doc::store::EntityPtr> filter_entities(const brivok_doc::store::EntityStore& store, Keep&& keep) {
    const auto chunks = store.chunk_slices();
    std::vector<std::vector<brivok_doc::store::EntityPtr>> found(chunks.size());
    brivok_base::parallel_runs(chunks.size(), 64, [&](std::size_t from, std::size_t to) {
        for (std::size_t c = from; c < to; ++c)
            for (const brivok_doc::store::EntityPtr& e : chunks[c]->entities)
                if (keep(*e)) found[c].push_back(e);
    });
    std::vector<brivok_doc::store::EntityPtr> out;
    for (auto& part : found) out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    return out;
}

}  // namespace brivok_engine
