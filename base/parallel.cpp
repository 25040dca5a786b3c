#include "base/parallel.hpp"

#include <mutex>
#include <new>

#if defined(__linux__)
#include <pthread.h>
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

namespace {

// Nobody else joins it: an object of its own, joined at the usual exit as statics go.
struct LeftRunning {
    std::mutex guard;
    std::jthread thread;
    bool ended = false;
};
LeftRunning& left_running();

#if defined(__linux__)
// A child made by fork() has none of its parent's threads: nothing of it to wait for.
void forget_left_running_in_child() noexcept {
    LeftRunning& l = left_running();
    new (&l.guard) std::mutex();
    new (&l.thread) std::jthread();
}
#endif

LeftRunning& left_running() {
    static LeftRunning l;
#if defined(__linux__)
    static const bool watched = (::pthread_atfork(nullptr, nullptr, forget_left_running_in_child), true);
    (void)watched;
#endif
    return l;
}

}  // namespace

void let_go_left_running(std::shared_ptr<void> held) noexcept {
    LeftRunning& l = left_running();
    try {
        const std::scoped_lock lock(l.guard);
        if (l.thread.joinable()) l.thread.join();
        if (!l.ended) {
            l.thread = let_go_beside(std::move(held));
            return;
        }
    } catch (const std::system_error&) {
    }
    held.reset();
}

void end_left_running() noexcept {
    LeftRunning& l = left_running();
    try {
        const std::scoped_lock lock(l.guard);
        l.ended = true;
        if (l.thread.joinable()) l.thread.join();
    } catch (const std::system_error&) {
    }
}

}  // namespace brivok_base
