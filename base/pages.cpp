#include "base/pages.hpp"

#include <cstdint>

#include "base/parallel.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace brivok_base {

void populate_pages(void* p, std::size_t n) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Below this, first writes fault the pages in about as fast as asking for them.
    constexpr std::size_t kFrom = std::size_t{16} << 20;
    constexpr std::size_t kPiece = std::size_t{8} << 20;
    if (p == nullptr || n < kFrom) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (page == 0) return;
    // Whole pages inside the range only: the pages at its ends may hold other data, which
    // populating would not change either, but the advice needs page-aligned starts.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(p) + n) / page * page;
    if (last <= first) return;
    const std::size_t bytes = last - first;
    const std::size_t pieces = std::min(hardware_threads(), (bytes + kPiece - 1) / kPiece);
    try {
        parallel_tasks(pieces, [&](std::size_t k) {
            const std::uintptr_t from = first + bytes / pieces * k / page * page;
            const std::uintptr_t to = k + 1 == pieces ? last : first + bytes / pieces * (k + 1) / page * page;
            // A system without this advice (older than Linux 5.14) refuses it; the pages then come
            // at first touch as usual.
            if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
        });
    } catch (...) {
        // Without threads the pages come at first touch.
    }
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace brivok_base
