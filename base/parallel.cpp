#include "base/parallel.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace brivok_base {

std::size_t hardware_threads() noexcept {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<std::size_t>(n);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace brivok_base
