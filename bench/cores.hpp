// A benchmark's body run on the first few cores the process may run on: threads started from it
// keep its mask, and the code under test counts its threads by that mask.
#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>

namespace brivok_bench {

// The process held to its first `cores` cores while `body` runs; false (the benchmark skipped)
// when it has fewer.
template <class Body>
bool on_cores(benchmark::State& state, int cores, Body body) {
    cpu_set_t all;
    CPU_ZERO(&all);
    if (::sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < cores) {
        state.SkipWithError("fewer cores than asked for");
        return false;
    }
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &some);
            ++taken;
        }
    if (::sched_setaffinity(0, sizeof some, &some) != 0) {
        state.SkipWithError("the cores could not be set");
        return false;
    }
    body();
    (void)::sched_setaffinity(0, sizeof all, &all);
    return true;
}

}  // namespace brivok_bench
