// What a parallel call costs beyond its tasks: a read of a large drawing makes a few hundred
// calls of one task per core, each task short. Tasks that do almost nothing, on as many threads
// as the benchmark's cores (run it under taskset to pick them), wall time per call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

#include "base/parallel.hpp"

namespace base_parallel_bench {

namespace {

void BM_ParallelCallOfOneTaskPerCore(benchmark::State& state) {
    const std::size_t tasks = brivok_base::hardware_threads();
    std::atomic<std::size_t> ran{0};
    for (auto _ : state) brivok_base::parallel_tasks(tasks, [&](std::size_t) { ran.fetch_add(1, std::memory_order_relaxed); });
    state.counters["tasks"] = static_cast<double>(tasks);
    benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_ParallelCallOfOneTaskPerCore)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace base_parallel_bench
