// What a parallel call costs beyond its tasks: a read of a large drawing makes a few hundred
// calls of one task per core, each task short. Tasks that do almost nothing, on as many threads
// as the benchmark's cores (run it under taskset to pick them), wall time per call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

#include "base/crew.hpp"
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

// A step of twice as many tasks as cores, as nested or overlapping steps make: the threads past
// those kept are started for it and end with it.
void BM_ParallelCallOfTwoTasksPerCore(benchmark::State& state) {
    const std::size_t tasks = 2 * brivok_base::hardware_threads();
    std::atomic<std::size_t> ran{0};
    for (auto _ : state) brivok_base::parallel_tasks(tasks, [&](std::size_t) { ran.fetch_add(1, std::memory_order_relaxed); });
    benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_ParallelCallOfTwoTasksPerCore)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same round of many small tasks shared by the cores, on the parallel steps' threads and on
// a crew kept for the rounds.
void BM_ParallelEachOfSmallTasks(benchmark::State& state) {
    std::atomic<std::size_t> ran{0};
    for (auto _ : state) brivok_base::parallel_each(64, [&](std::size_t) { ran.fetch_add(1, std::memory_order_relaxed); });
    benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_ParallelEachOfSmallTasks)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CrewEachOfSmallTasks(benchmark::State& state) {
    brivok_base::Crew crew(brivok_base::hardware_threads());
    std::atomic<std::size_t> ran{0};
    for (auto _ : state) crew.each(64, [&](std::size_t) { ran.fetch_add(1, std::memory_order_relaxed); });
    benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_CrewEachOfSmallTasks)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A step whose tasks each make a step of their own, as a read's parts do.
void BM_NestedParallelCalls(benchmark::State& state) {
    const std::size_t tasks = brivok_base::hardware_threads();
    std::atomic<std::size_t> ran{0};
    for (auto _ : state)
        brivok_base::parallel_tasks(tasks, [&](std::size_t) {
            brivok_base::parallel_tasks(tasks, [&](std::size_t) { ran.fetch_add(1, std::memory_order_relaxed); });
        });
    benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_NestedParallelCalls)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace base_parallel_bench
