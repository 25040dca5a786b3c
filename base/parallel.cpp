#include "base/parallel.hpp"

#include <array>
#include <cstdint>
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

// One call's tasks handed to other threads; on the caller's stack until they are done.
struct Step {
    void (*one)(void*, std::size_t) noexcept;
    void* context;
    std::atomic<std::uint32_t> left;  // handed out and not yet done
#if defined(__linux__)
    const cpu_set_t* cores;  // the caller's, where the system tells them
#endif
};

// A thread kept for parallel steps: it runs the task it is handed, then parks until the next.
struct alignas(64) Worker {
    enum : std::uint32_t { kParked, kTask, kStop };
    std::atomic<std::uint32_t> state{kParked};
    Step* step = nullptr;
    std::size_t k = 0;
    std::size_t rank = 0;  // the workers before it when it started
#if defined(__linux__)
    cpu_set_t cores{};  // those it may run on now
#endif
    std::thread thread;
};

// The threads of the parallel steps, kept for the process; the end joins them.
struct Pool {
    std::mutex guard;
    // Room for every worker, so that parking never allocates; the lowest ranks last, taken
    // first: the fewest workers take the most tasks, and so the fewest of the allocator's heaps
    // (one a thread) hold the blocks they make.
    std::vector<Worker*> parked;
    std::vector<Worker*> all;
    bool ended = false;
};
Pool& pool();

#if defined(__linux__)
// The parent's lists of workers, as a forked child found them: left as they are (a thread of the
// parent may have been changing them), and held here so that the leak checker finds them held.
[[gnu::used]] void* volatile g_parents_lists[2] = {};

// A child made by fork() has none of its parent's threads: it starts with none parked.
void forget_pool_in_child() noexcept {
    Pool& p = pool();
    g_parents_lists[0] = p.parked.data();
    g_parents_lists[1] = p.all.data();
    new (&p.guard) std::mutex();
    new (&p.parked) std::vector<Worker*>();
    new (&p.all) std::vector<Worker*>();
}
#endif

Pool& pool() {
    // Never destroyed: a step may come as statics go, and a parked thread touches nothing of it.
    static Pool* const p = [] {
        auto* made = new Pool();
#if defined(__linux__)
        (void)::pthread_atfork(nullptr, nullptr, forget_pool_in_child);
#endif
        return made;
    }();
    return *p;
}

void done(Step& step) noexcept {
    if (step.left.fetch_sub(1, std::memory_order_acq_rel) == 1) step.left.notify_one();
}

void run(Step& step, std::size_t k) noexcept {
    step.one(step.context, k);
    done(step);
}

void serve(Pool& p, Worker* w) noexcept {
    for (;;) {
        std::uint32_t state;
        while ((state = w->state.load(std::memory_order_acquire)) == Worker::kParked)
            w->state.wait(Worker::kParked, std::memory_order_acquire);
        if (state == Worker::kStop) return;
        Step& step = *w->step;
#if defined(__linux__)
        // Taken by a caller held to other cores than the last: its tasks run on its cores.
        if (step.cores && !CPU_EQUAL(step.cores, &w->cores) &&
            ::sched_setaffinity(0, sizeof(cpu_set_t), step.cores) == 0)
            w->cores = *step.cores;
#endif
        step.one(step.context, w->k);
        bool stop;
        {
            // Parked before the step hears it is done, so that the caller's next step finds it.
            const std::scoped_lock lock(p.guard);
            stop = p.ended;
            w->state.store(Worker::kParked, std::memory_order_relaxed);
            if (!stop)
                p.parked.insert(std::upper_bound(p.parked.begin(), p.parked.end(), w,
                                                 [](const Worker* a, const Worker* b) { return a->rank > b->rank; }),
                                w);
        }
        done(step);
        if (stop) return;
    }
}

void hand(Worker* w, Step& step, std::size_t k) noexcept {
    w->step = &step;
    w->k = k;
    w->state.store(Worker::kTask, std::memory_order_release);
    w->state.notify_one();
}

// The workers kept: one for each hardware thread beside the caller's. Each keeps the allocator's
// heap it took for as long as it lives, with the blocks freed in it; a thread that ends hands its
// heap on to the next one started. Kept past that many, heaps of workers seldom taken held tens
// of megabytes the others could not reuse, so tasks beyond them go to threads that end.
std::size_t kept_most() noexcept { return std::max<std::size_t>(hardware_threads(), 2) - 1; }

// A new worker for task k, kept once done. False where none can be started, as many are kept
// as may be, or the end came.
bool start(Pool& p, Step& step, std::size_t k) noexcept {
    try {
        const std::size_t most = kept_most();
        {
            const std::scoped_lock lock(p.guard);
            if (p.ended || p.all.size() >= most) return false;
        }
        auto w = std::make_unique<Worker>();
        w->step = &step;
        w->k = k;
        w->state.store(Worker::kTask, std::memory_order_relaxed);
#if defined(__linux__)
        if (step.cores) w->cores = *step.cores;  // a thread runs where its maker may
#endif
        const std::scoped_lock lock(p.guard);
        if (p.ended || p.all.size() >= most) return false;
        p.all.reserve(p.all.size() + 1);
        p.parked.reserve(p.all.size() + 1);
        w->rank = p.all.size();
        w->thread = std::thread(serve, std::ref(p), w.get());
        p.all.push_back(w.release());
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

namespace detail {

void on_threads(std::size_t n, void (*one)(void*, std::size_t) noexcept, void* context) noexcept {
    if (n == 0) return;
    if (n > 1) {
#if defined(__linux__)
        cpu_set_t cores;
        const cpu_set_t* mine = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? &cores : nullptr;
        Step step{one, context, {static_cast<std::uint32_t>(n - 1)}, mine};
#else
        Step step{one, context, {static_cast<std::uint32_t>(n - 1)}};
#endif
        Pool& p = pool();
        // The threads of this step that are not kept, joined as it returns.
        std::vector<std::jthread> own;
        constexpr std::size_t kBatch = 32;
        Worker* taken[kBatch];
        for (std::size_t k = 1; k < n;) {
            std::size_t got = 0;
            bool ended = false;
            {
                const std::scoped_lock lock(p.guard);
                ended = p.ended;
                for (; got < kBatch && got < n - k && !p.parked.empty(); ++got) {
                    taken[got] = p.parked.back();
                    p.parked.pop_back();
                }
            }
            for (std::size_t i = 0; i < got; ++i) hand(taken[i], step, k++);
            if (got > 0) continue;
            // None parked: one more worker, or past those kept (or after the end) a thread that
            // ends with this step; here and now where none can be had.
            if (!ended && start(p, step, k)) {
                ++k;
                continue;
            }
            try {
                own.emplace_back([&step, k] { run(step, k); });
                ++k;
                continue;
            } catch (...) {
            }
            run(step, k++);
        }
        one(context, 0);
        for (std::uint32_t left; (left = step.left.load(std::memory_order_acquire)) != 0;)
            step.left.wait(left, std::memory_order_acquire);
        return;
    }
    one(context, 0);
}

}  // namespace detail

namespace {

// Ends the parked workers and waits for those still on a task.
void end_pool() noexcept {
    Pool& p = pool();
    std::vector<Worker*> all;
    {
        const std::scoped_lock lock(p.guard);
        if (p.ended) return;
        p.ended = true;
        all.swap(p.all);
        for (Worker* w : p.parked) {
            w->state.store(Worker::kStop, std::memory_order_release);
            w->state.notify_one();
        }
        p.parked.clear();
    }
    for (Worker* w : all) {
        try {
            // An end called from a task goes on on that thread: it is the caller's own.
            if (w->thread.get_id() == std::this_thread::get_id()) {
                w->thread.detach();
                continue;
            }
            w->thread.join();
        } catch (const std::system_error&) {
            continue;
        }
        delete w;
    }
}

}  // namespace

namespace {

// Nobody else joins them: an object of its own, joined at the usual exit as statics go.
struct LeftRunning {
    // A few at once: one read lets go of several large structures one after another, and each
    // would otherwise wait for the one before.
    static constexpr std::size_t kMost = 8;
    std::mutex guard;
    std::array<std::jthread, kMost> threads;
    std::size_t next = 0;  // the oldest once all are taken
    bool ended = false;
    void join_all() {
        for (std::jthread& t : threads)
            if (t.joinable()) t.join();
    }
};
LeftRunning& left_running();

#if defined(__linux__)
// A child made by fork() has none of its parent's threads: nothing of it to wait for.
void forget_left_running_in_child() noexcept {
    LeftRunning& l = left_running();
    new (&l.guard) std::mutex();
    for (std::jthread& t : l.threads) new (&t) std::jthread();
    l.next = 0;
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
        std::jthread& slot = l.threads[l.next];
        if (slot.joinable()) slot.join();
        if (!l.ended) {
            slot = let_go_beside(std::move(held));
            l.next = (l.next + 1) % LeftRunning::kMost;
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
        l.join_all();
    } catch (const std::system_error&) {
    }
    end_pool();
}

}  // namespace brivok_base
