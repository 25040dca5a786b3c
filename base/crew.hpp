// A set number of threads for many short jobs, each spread over them as `parallel_each` does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>

#include "base/parallel.hpp"

namespace brivok_base {

// Many short rounds of work side by side on a set number of threads, those the parallel steps
// keep parked: a round costs a wake-up a thread, not a thread's start, which takes about a
// quarter of a millisecond of the caller's and is too much for rounds of a millisecond or two.
class Crew {
public:
    // `threads` in all, the caller's among them.
    explicit Crew(std::size_t threads) : threads_(std::max<std::size_t>(threads, 1)) {}

    // Calls `task(k)` for every k in [0, n) on the crew and the caller, each thread taking the
    // next k when free; returns when all are done. A thread whose task threw takes no more, and
    // the exception of the lowest-numbered task that threw is thrown again here.
    void each(std::size_t n, const std::function<void(std::size_t)>& task);

private:
    std::size_t threads_;
};

// Steps side by side, on a crew of a set number of threads when the work is long enough to
// make more than one worth it, else as `parallel_each` and its kin spread them.
class Steps {
public:
    // A crew of every hardware thread where `long_work` holds and there are two or more.
    static Steps when(bool long_work) { return Steps(long_work ? hardware_threads() : 1); }
    // A crew of `threads`, the caller's among them; none for one.
    explicit Steps(std::size_t threads) {
        if (threads > 1) crew_.emplace(threads);
    }
    // As `parallel_each`.
    template <class Task>
    void each(std::size_t n, const Task& task) {
        if (crew_) crew_->each(n, std::cref(task));
        else parallel_each(n, task);
    }
    // As `parallel_tasks`, for tasks that wait on no other.
    template <class Task>
    void tasks(std::size_t n, const Task& task) {
        if (crew_) crew_->each(n, std::cref(task));
        else parallel_tasks(n, task);
    }
    // As `parallel_runs`.
    template <class Run>
    void runs(std::size_t n, std::size_t min_run, const Run& run) {
        if (!crew_) return parallel_runs(n, min_run, run);
        const std::size_t most = n / std::max<std::size_t>(1, min_run);
        const std::size_t pieces = most < 2 ? 1 : std::min(hardware_threads(), most);
        if (n > 0) crew_->each(pieces, [&](std::size_t k) { run(n * k / pieces, n * (k + 1) / pieces); });
    }

private:
    std::optional<Crew> crew_;
};

}  // namespace brivok_base
