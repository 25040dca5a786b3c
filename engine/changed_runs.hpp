// The objects a command changed, read over the cores: a store's changed chunks
// (`EntityStore::changed_chunks`) cut in runs of a few chunks, which the cores take in turn as
// they get free (runs differ much in cost: curves, texts).
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/parallel.hpp"
#include "doc/store.hpp"

namespace brivok_engine::changed {

using Chunks = std::vector<std::pair<const brivok_doc::store::Chunk*, const brivok_doc::store::Chunk*>>;

// visit(entity, chunk, was, j) for each entity of the chunks [from, to), a few entities read
// ahead (the entities lie all over memory); stops at, and answers true for, the first visit that
// answers true.
template <class Visit>
bool each_entity(const Chunks& chunks, std::size_t from, std::size_t to, Visit&& visit) {
    constexpr std::size_t kAhead = 8;
    for (std::size_t c = from; c < to; ++c) {
        const auto& [chunk, was] = chunks[c];
        const std::size_t n = chunk->entities.size();
        for (std::size_t j = 0; j < n; ++j) {
            if (j + kAhead < n) __builtin_prefetch(chunk->entities[j + kAhead].get());
            if (visit(*chunk->entities[j], *chunk, was, j)) return true;
        }
    }
    return false;
}

// scan(from, to, result) for runs of eight chunks, each into a result of its own, in run order;
// over the cores from three runs on.
template <class Result, class Scan>
std::vector<Result> by_runs(const Chunks& chunks, Scan&& scan) {
    constexpr std::size_t kChunksPerRun = 8;
    const std::size_t runs = (chunks.size() + kChunksPerRun - 1) / kChunksPerRun;
    std::vector<Result> out(runs);
    auto run = [&](std::size_t r) { scan(r * kChunksPerRun, std::min(chunks.size(), (r + 1) * kChunksPerRun), out[r]); };
    if (runs < 3) {
        for (std::size_t r = 0; r < runs; ++r) run(r);
    } else {
        brivok_base::parallel_each(runs, run);
    }
    return out;
}

}  // namespace brivok_engine::changed
