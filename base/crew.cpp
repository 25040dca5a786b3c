#include "base/crew.hpp"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

namespace brivok_base {

void Crew::each(std::size_t n, const std::function<void(std::size_t)>& task) {
    const std::size_t threads = std::min(n, threads_);
    if (threads < 2) {
        for (std::size_t k = 0; k < n; ++k) task(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex guard;
    std::exception_ptr failed;
    std::size_t failed_at = SIZE_MAX;
    auto work = [&](std::size_t) {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
            try {
                task(k);
            } catch (...) {
                const std::scoped_lock lock(guard);
                if (k < failed_at) {
                    failed_at = k;
                    failed = std::current_exception();
                }
                return;
            }
        }
    };
    detail::on_threads(threads, work);
    if (failed) std::rethrow_exception(failed);
}

}  // namespace brivok_base
