#include "base/parallel.hpp"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every index is visited once, whatever the count and the smallest run, including none.
TEST(ParallelRuns, VisitsEachIndexOnce) {
    for (std::size_t n : {0, 1, 7, 100, 100'003}) {
        for (std::size_t min_run : {0, 1, 64, 1'000'000}) {
            std::vector<std::atomic<int>> seen(n);
            brivok_base::parallel_runs(n, min_run, [&](std::size_t from, std::size_t to) {
                for (std::size_t i = from; i < to; ++i) seen[i].fetch_add(1);
            });
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i].load(), 1) << n << " " << min_run << " " << i;
        }
    }
}

}  // namespace
