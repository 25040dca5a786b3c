// Work split into numbered pieces taken by a few threads in turn. Private to brivok_render.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

namespace brivok_render::internal {

// The cores this process may run on: those of its affinity mask (a program started under
// `taskset` gets what it was given), else the machine's.
inline unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The threads work should use when asked for `asked` (0: one per usable core).
inline unsigned threads_for(unsigned asked) { return asked != 0 ? asked : usable_cores(); }

// Runs work(k) for every k in [0, n) on up to `threads` threads, this one among them; false when
// a call threw or returned false (the pieces not yet started are then left undone).
template <class Work>
bool run_pieces(std::size_t n, unsigned threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto run = [&]() noexcept {
        try {
            for (std::size_t k = next.fetch_add(1); k < n && !failed; k = next.fetch_add(1)) {
                if (!work(k)) failed = true;
            }
        } catch (...) {
            failed = true;
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < threads && t < n; ++t) pool.emplace_back(run);
    } catch (const std::system_error&) {
        // Fewer threads than asked: those running (and this one) take the remaining pieces.
    }
    run();
    for (std::thread& t : pool) t.join();
    return !failed;
}

}  // namespace brivok_render::internal
