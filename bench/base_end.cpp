// The end of a process that holds a drawing's worth of memory in the heaps of several threads:
// the usual end (the system frees it on one thread) against `end_process` (given back from every
// core first). A child is started per iteration; the time runs from when it holds the memory to
// when it has ended. Wall time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/pages.hpp"

namespace base_end_bench {

namespace {

[[noreturn]] void child(int ready, std::size_t mb, bool quick) {
    // 300-byte records, as entities are, made by four threads.
    constexpr std::size_t kThreads = 4;
    std::vector<std::vector<std::unique_ptr<char[]>>> held(kThreads);
    std::vector<std::thread> threads;
    for (auto& list : held) {
        threads.emplace_back([&list, mb] {
            for (std::size_t made = 0; made < (mb << 20) / kThreads; made += 300) {
                list.emplace_back(new char[300]);
                list.back()[0] = 1;
            }
        });
    }
    for (auto& t : threads) t.join();
    (void)!::write(ready, "r", 1);
    if (quick) brivok_base::end_process(0);
    std::exit(0);
}

void end(benchmark::State& state, bool quick) {
    const auto mb = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) child(fds[1], mb, quick);
        char c = 0;
        const bool ready = ::read(fds[0], &c, 1) == 1;
        state.ResumeTiming();
        int status = 0;
        (void)::waitpid(pid, &status, 0);
        state.PauseTiming();
        ::close(fds[0]);
        ::close(fds[1]);
        if (!ready || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child failed");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_EndUsual(benchmark::State& state) { end(state, false); }
void BM_EndProcess(benchmark::State& state) { end(state, true); }

BENCHMARK(BM_EndUsual)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_EndProcess)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

}  // namespace base_end_bench
