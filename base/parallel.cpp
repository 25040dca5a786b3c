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

std::jthread let_go_beside(std::shared_ptr<void> held) noexcept {
    try {
        return std::jthread([held = std::move(held)]() mutable { held.reset(); });
    } catch (const std::system_error&) {
        held.reset();
        return {};
    }
}

}  // namespace brivok_base
