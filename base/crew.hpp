// Threads started once and kept for many short jobs, each spread over them as `parallel_each` does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

}  // namespace brivok_base
