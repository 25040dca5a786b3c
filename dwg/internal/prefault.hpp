// Faulting in fresh memory on every core ahead of its first use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

#include "base/parallel.hpp"

namespace brivok_dwg::internal {

// The whole pages of [from, from + bytes), faulted in side by side: the first touch of fresh
// memory costs a fault and the zeroing of a page, one page after another on the thread that
// touches it. Advice only: where the system does not take it, the pages fault in on use as
// before. Ranges of a few megabytes are left to that.
inline void prefault(void* from, std::size_t bytes) {
    constexpr std::uintptr_t page = 4096;
    const auto a = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const auto b = (reinterpret_cast<std::uintptr_t>(from) + bytes) & ~(page - 1);
    if (b <= a || b - a < (std::uintptr_t{8} << 20)) return;
    const std::size_t pages = (b - a) / page;
    const std::size_t parts = std::min<std::size_t>(brivok_base::hardware_threads(), pages / 512);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        const std::uintptr_t x = a + pages * k / parts * page, y = a + pages * (k + 1) / parts * page;
        (void)::madvise(reinterpret_cast<void*>(x), y - x, MADV_POPULATE_WRITE);
    });
}

}  // namespace brivok_dwg::internal
