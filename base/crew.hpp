// Threads started once and kept for many short jobs, each spread over them as `parallel_each` does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/parallel.hpp"

namespace brivok_base {

// Threads kept for many short rounds of work side by side: starting threads for each round
// takes about a quarter of a millisecond of the caller's every time, too much for rounds of a
// millisecond or two.
class Crew {
public:
    // `threads` in all, the caller's among them.
    explicit Crew(std::size_t threads);
    ~Crew();
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Calls `task(k)` for every k in [0, n) on the crew and the caller, each thread taking the
    // next k when free; returns when all are done. A thread whose task threw takes no more, and
    // the exception of the lowest-numbered task that threw is thrown again here.
    void each(std::size_t n, const std::function<void(std::size_t)>& task);

private:
    void work(const std::function<void(std::size_t)>& task, std::size_t n);
    void serve();

    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t n_ = 0;
    std::atomic<std::size_t> next_{0};
    std::exception_ptr failed_;
    std::size_t failed_at_ = SIZE_MAX;
    std::size_t finished_ = 0;  // helpers done with the current job
    std::uint64_t job_ = 0;
    bool stop_ = false;
    std::vector<std::jthread> helpers_;  // last: they end before what they use
};

// Steps side by side, on a crew kept for all of them when the work is long enough to make one
// worth it, else each on threads started for it (`parallel_each` and its kin): for a dozen steps
// of a millisecond or two, starting threads for each would take more than some steps take.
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
