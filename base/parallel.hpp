// Work spread over the machine's cores, for loops whose steps depend on nothing but their index.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace brivok_base {

// The hardware threads this process may run on: those of its CPU affinity mask when the system
// tells them (a process started on two cores of a larger machine gets two), else the machine's;
// at least one.
std::size_t hardware_threads() noexcept;

// Lets `held` go on a thread of its own (freeing a large structure is a long pass), which the
// returned thread joins as it goes; here and now where no thread can be had.
std::jthread let_go_beside(std::shared_ptr<void> held) noexcept;

// Lets `held` go on a thread of its own that the caller leaves running as it returns. At most a
// few are under way: past those, the oldest is waited for first; `end_left_running` waits for
// them all.
void let_go_left_running(std::shared_ptr<void> held) noexcept;

// The same for a value the caller gives up; where no room can be had for it, it stays in
// `value`, and goes with it.
template <class T>
    requires(!std::is_lvalue_reference_v<T>)
void let_go_value_left_running(T&& value) noexcept {
    std::shared_ptr<T> held;
    try {
        held = std::make_shared<T>(std::move(value));
    } catch (const std::bad_alloc&) {
        return;
    }
    let_go_left_running(std::move(held));
}

// Waits for what is let go left running, if any, and ends the threads parked for parallel steps
// (those still on a task first finish it); from then on `let_go_left_running` lets go here and
// now, and a parallel step's threads end with it. The process's end calls it before the
// process's memory goes: no thread may be on that memory then.
void end_left_running() noexcept;

namespace detail {
// Calls `one(context, k)` for every k in [1, n), each on a thread of its own for as long as it
// runs (one parked by an earlier call where one is free, else one started, which is parked for
// later calls once done while fewer than the hardware threads are kept, and ends with this call
// past them; the caller's where none can be had), and `one(context, 0)` on the caller's;
// returns when all are done. Each runs on the cores its caller may run on.
void on_threads(std::size_t n, void (*one)(void*, std::size_t) noexcept, void* context) noexcept;

template <class F>
void on_threads(std::size_t n, F& f) {
    on_threads(n, [](void* c, std::size_t k) noexcept { (*static_cast<F*>(c))(k); }, &f);
}

// `task(k)` for every k in [0, n) on `threads` threads, the caller's among them, each taking the
// next k left as it gets free; a thread whose task threw takes no more, and once all have ended
// the exception of the lowest-numbered task that threw is thrown again. Fewer than two threads:
// the tasks in order on the caller's.
template <class Task>
void each_on(std::size_t threads, std::size_t n, Task& task) {
    if (threads < 2) {
        for (std::size_t k = 0; k < n; ++k) task(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    // Each thread's first fault and its task.
    std::vector<std::pair<std::size_t, std::exception_ptr>> failed(threads, {SIZE_MAX, nullptr});
    auto work = [&](std::size_t t) {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
            try {
                task(k);
            } catch (...) {
                failed[t] = {k, std::current_exception()};
                return;
            }
        }
    };
    on_threads(threads, work);
    const auto first = std::min_element(failed.begin(), failed.end(),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    if (first->second) std::rethrow_exception(first->second);
}
}  // namespace detail

// Calls `task(k)` for every k in [0, n), each on a thread of its own but the first, which runs on
// the caller's (where no thread can be had the caller runs that task too), and returns when all
// are done. Up to one thread for each hardware thread beside the caller's is kept, parked, for
// later calls: a call costs a wake-up per thread, not a thread's start and end. Tasks may throw:
// once all have ended, the exception of the lowest-numbered task that threw is thrown again here.
template <class Task>
void parallel_tasks(std::size_t n, Task&& task) {
    std::vector<std::exception_ptr> failed(n);
    auto one = [&](std::size_t k) {
        try {
            task(k);
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    detail::on_threads(n, one);
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

// Cuts [0, n) into contiguous runs of at least `min_run` indexes (one run per hardware thread at
// most, and one run when n is small) and calls `run(from, to)` for each, every run but the first
// on a thread of its own, the first on the caller's, as `parallel_tasks` does. Returns when all
// runs are done. Where no thread can be had the caller does that run itself. Runs share nothing
// unless the caller makes them. A run may throw (an allocation refused): once all have ended,
// the exception of the lowest-numbered run that threw is thrown again here, so that a command
// fails as a value rather than the process.
template <class Run>
void parallel_runs(std::size_t n, std::size_t min_run, Run&& run) {
    // Runs too short for two pieces skip the question of the threads, which asks the system.
    const std::size_t most = n / std::max<std::size_t>(1, min_run);
    const std::size_t pieces = most < 2 ? 1 : std::min(hardware_threads(), most);
    if (pieces == 1) {
        if (n > 0) run(std::size_t{0}, n);
        return;
    }
    parallel_tasks(pieces, [&](std::size_t k) { run(n * k / pieces, n * (k + 1) / pieces); });
}

// Calls `task(k)` for every k in [0, n) on up to one thread for each core, each thread taking the
// next k left as it gets free, so that many small tasks of unequal size share the cores. Tasks
// may throw: a thread whose task threw takes no more, and once all have ended the exception of
// the lowest-numbered task that threw is thrown again here.
template <class Task>
void parallel_each(std::size_t n, Task&& task) {
    detail::each_on(std::min(n, hardware_threads()), n, task);
}

// The indexes k in [0, n) for which `keep(k)` holds, in order: looked at in contiguous parts of
// at least `min_part` indexes (one part per hardware thread at most) side by side. For a sparse
// few among many whose looks are far loads.
template <class Keep>
std::vector<std::size_t> parallel_indexes(std::size_t n, std::size_t min_part, Keep&& keep) {
    const std::size_t parts = std::clamp<std::size_t>(n / std::max<std::size_t>(min_part, 1), 1, hardware_threads());
    std::vector<std::vector<std::size_t>> found(parts);
    parallel_tasks(parts, [&](std::size_t k) {
        // Filled here and handed over once: the parts' lists share cache lines.
        std::vector<std::size_t> mine;
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i)
            if (keep(i)) mine.push_back(i);
        found[k] = std::move(mine);
    });
    if (parts == 1) return std::move(found.front());
    std::vector<std::size_t> out;
    for (const auto& part : found) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Merges the sorted neighbouring parts [bound[k], bound[k + 1]) of the range at `first` into one
// sorted range, pairwise, each round's pairs side by side; equal elements keep their order, as
// one stable sort of the whole does.
template <class It, class Less>
void merge_sorted_parts(It first, std::span<const std::size_t> bound, Less less) {
    if (bound.size() < 3) return;
    const std::size_t parts = bound.size() - 1;
    auto at = [&](std::size_t k) { return first + static_cast<std::ptrdiff_t>(bound[k]); };
    for (std::size_t width = 1; width < parts; width *= 2) {
        parallel_tasks((parts + 2 * width - 1) / (2 * width), [&](std::size_t m) {
            const std::size_t a = 2 * width * m, mid = std::min(a + width, parts), b = std::min(a + 2 * width, parts);
            if (mid < b) std::inplace_merge(at(a), at(mid), at(b), less);
        });
    }
}

}  // namespace brivok_base
