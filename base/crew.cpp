#include "base/crew.hpp"

#include <system_error>
#include <utility>

namespace brivok_base {

Crew::Crew(std::size_t threads) {
    helpers_.reserve(threads > 0 ? threads - 1 : 0);
    for (std::size_t k = 1; k < threads; ++k) {
        try {
            helpers_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;  // the caller takes the tasks of those not started
        }
    }
}

Crew::~Crew() {
    {
        const std::lock_guard lock(m_);
        stop_ = true;
    }
    wake_.notify_all();
    helpers_.clear();
}

void Crew::each(std::size_t n, const std::function<void(std::size_t)>& task) {
    if (n == 0) return;
    if (n == 1 || helpers_.empty()) {
        for (std::size_t k = 0; k < n; ++k) task(k);
        return;
    }
    {
        const std::lock_guard lock(m_);
        task_ = &task;
        n_ = n;
        next_.store(0, std::memory_order_relaxed);
        failed_ = nullptr;
        failed_at_ = SIZE_MAX;
        finished_ = 0;
        ++job_;
    }
    wake_.notify_all();
    work(task, n);
    std::unique_lock lock(m_);
    // Every helper checks in, so that none is still on this job when the next one is set.
    done_.wait(lock, [&] { return finished_ == helpers_.size(); });
    task_ = nullptr;
    if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
}

void Crew::work(const std::function<void(std::size_t)>& task, std::size_t n) {
    for (std::size_t k; (k = next_.fetch_add(1, std::memory_order_relaxed)) < n;) {
        try {
            task(k);
        } catch (...) {
            const std::lock_guard lock(m_);
            if (k < failed_at_) {
                failed_at_ = k;
                failed_ = std::current_exception();
            }
            return;
        }
    }
}

void Crew::serve() {
    std::uint64_t seen = 0;
    std::unique_lock lock(m_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || job_ != seen; });
        if (stop_) return;
        seen = job_;
        const std::function<void(std::size_t)>& task = *task_;
        const std::size_t n = n_;
        lock.unlock();
        work(task, n);
        lock.lock();
        if (++finished_ == helpers_.size()) done_.notify_one();
    }
}

}  // namespace brivok_base
