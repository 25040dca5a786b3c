// Work split into numbered pieces taken by a few threads in turn. Private to brivok_render.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace brivok_render::internal {

// The threads work should use when asked for `asked` (0: one per core).
inline unsigned threads_for(unsigned asked) {
    return asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
}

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
