// A whole DXF save of a drawing through the file front door, timed in bytes written.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "doc/drawing.hpp"
#include "io/front_door.hpp"

namespace brivok_bench {

inline void save_dxf(benchmark::State& state, const brivok_doc::Drawing& d, bool binary) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = brivok_io::write_with(d, "plan.dxf", brivok_io::WriteOptions{binary, 5});
        if (!out) state.SkipWithError(out.error().display().c_str());
        bytes = out ? out->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

}  // namespace brivok_bench
