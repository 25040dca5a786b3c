#include "base/parallel.hpp"

#include <cstring>
#include <new>
#include <utility>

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

namespace detail {

namespace {

constexpr std::size_t kMask = 128;
#if defined(__linux__)
static_assert(sizeof(cpu_set_t) <= kMask);
#endif

// A thread kept for parallel calls: free, or running the one task a crew gave it.
struct Kept {
    std::mutex guard;
    std::condition_variable told;
    Crew* crew = nullptr;  // the task's, while it has one
    Handed task{};
    std::size_t k = 0;
    bool stop = false;
    unsigned char mask[kMask] = {};
    bool masked = false;
    std::thread thread;
};

// Every thread kept, and the free ones. Never freed: a kept thread may be between its task's end
// and its wait while the process ends.
struct Keeper {
    std::mutex guard;
    std::vector<Kept*> all, free;
};
Keeper* keeper_now = nullptr;
std::once_flag keeper_once;

void fresh_keeper_after_fork() {
    // The child has none of the parent's threads (and the lock may have been held by one).
    keeper_now = new (std::nothrow) Keeper();
}

Keeper* keeper() {
    std::call_once(keeper_once, [] {
        keeper_now = new (std::nothrow) Keeper();
#if defined(__linux__)
        (void)::pthread_atfork(nullptr, nullptr, fresh_keeper_after_fork);
#endif
    });
    return keeper_now;
}

bool same_mask(const Kept& t, const unsigned char* mask, bool masked) {
    return t.masked == masked && (!masked || std::memcmp(t.mask, mask, kMask) == 0);
}

void kept_loop(Kept* t, Keeper* owner) {
    std::unique_lock lock(t->guard);
    for (;;) {
        t->told.wait(lock, [t] { return t->crew != nullptr || t->stop; });
        if (t->crew == nullptr) return;
        Crew* crew = t->crew;
        const Handed task = t->task;
        const std::size_t k = t->k;
        lock.unlock();
        task.run(task.ctx, k);
        lock.lock();
        t->crew = nullptr;
#if defined(__linux__)
        // A task may have moved its thread to other cores: it is taken again only by callers
        // on the cores it has now.
        cpu_set_t set;
        CPU_ZERO(&set);
        t->masked = ::sched_getaffinity(0, sizeof set, &set) == 0;
        if (t->masked) std::memcpy(t->mask, &set, sizeof set);
#endif
        lock.unlock();
        // Free again before the crew hears of the end: its caller's next call may take it.
        {
            const std::scoped_lock free_lock(owner->guard);
            try {
                owner->free.push_back(t);
            } catch (const std::bad_alloc&) {
                // Room was made when the thread was made.
            }
        }
        crew->task_ended();
        lock.lock();
    }
}

}  // namespace

Crew::Crew() noexcept {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        std::memcpy(mask_, &set, sizeof set);
        masked_ = true;
    }
#endif
}

Crew::~Crew() { wait(); }

bool Crew::start(Handed task, std::size_t k) noexcept {
    Keeper* owner = keeper();
    Kept* t = nullptr;
    if (owner != nullptr) {
        const std::scoped_lock lock(owner->guard);
        // The most recently freed first: its stack and caches are the warmest.
        for (std::size_t i = owner->free.size(); i-- > 0;) {
            if (same_mask(*owner->free[i], mask_, masked_)) {
                t = owner->free[i];
                owner->free.erase(owner->free.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    {
        const std::scoped_lock lock(guard_);
        ++running_;
    }
    if (t != nullptr) {
        {
            const std::scoped_lock lock(t->guard);
            t->crew = this;
            t->task = task;
            t->k = k;
        }
        t->told.notify_one();
        return true;
    }
    // A new thread, kept once its task ends.
    bool started = false;
    if (owner != nullptr) {
        try {
            auto fresh = std::make_unique<Kept>();
            fresh->crew = this;
            fresh->task = task;
            fresh->k = k;
            std::memcpy(fresh->mask, mask_, kMask);
            fresh->masked = masked_;
            const std::scoped_lock lock(owner->guard);
            owner->all.reserve(owner->all.size() + 1);
            owner->free.reserve(owner->all.size() + 1);
            Kept* raw = fresh.get();
            raw->thread = std::thread(kept_loop, raw, owner);
            owner->all.push_back(fresh.release());
            started = true;
        } catch (...) {
        }
    }
    if (!started) {
        const std::scoped_lock lock(guard_);
        --running_;
    }
    return started;
}

void Crew::task_ended() noexcept {
    // Told under the lock: once it is let go, the crew may be gone.
    const std::scoped_lock lock(guard_);
    if (--running_ == 0) ended_.notify_all();
}

void Crew::wait() noexcept {
    std::unique_lock lock(guard_);
    ended_.wait(lock, [this] { return running_ == 0; });
}

void end_kept_threads() noexcept {
    Keeper* owner = keeper_now;
    if (owner == nullptr) return;
    std::vector<Kept*> all;
    {
        const std::scoped_lock lock(owner->guard);
        all.swap(owner->all);
        owner->free.clear();
    }
    for (Kept* t : all) {
        {
            const std::scoped_lock lock(t->guard);
            t->stop = true;
        }
        t->told.notify_one();
    }
    for (Kept* t : all)
        if (t->thread.joinable()) t->thread.join();
}

}  // namespace detail

}  // namespace brivok_base
