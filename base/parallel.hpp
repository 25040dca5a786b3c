// Work spread over the machine's cores, for loops whose steps depend on nothing but their index.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace brivok_base {

// Cuts [0, n) into contiguous runs of at least `min_run` indexes (one run per hardware thread at
// most, and one run when n is small) and calls `run(from, to)` for each, every run but the first
// on a thread of its own, the first on the caller's. Returns when all runs are done. Where no
// thread can be started the caller does that run itself. `run` must not throw; runs share
// nothing unless the caller makes them.
template <class Run>
void parallel_runs(std::size_t n, std::size_t min_run, Run&& run) {
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t pieces = std::max<std::size_t>(1, std::min(hardware, n / std::max<std::size_t>(1, min_run)));
    if (pieces == 1) {
        if (n > 0) run(std::size_t{0}, n);
        return;
    }
    auto piece = [&](std::size_t k) { run(n * k / pieces, n * (k + 1) / pieces); };
    std::vector<std::jthread> threads;
    threads.reserve(pieces - 1);
    for (std::size_t k = 1; k < pieces; ++k) {
        try {
            threads.emplace_back(piece, k);
        } catch (const std::system_error&) {
            piece(k);
        }
    }
    piece(0);
}

}  // namespace brivok_base
