// A whole DXF save of a drawing through the file front door, timed in bytes written; and the
// tag list alone, timed in groups.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "doc/drawing.hpp"
#include "dxf/version.hpp"
#include "io/dxf_write/tags.hpp"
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

// Makes the tag list of `d` in each iteration; the groups of the last one.
inline std::size_t time_tag_list(benchmark::State& state, const brivok_doc::Drawing& d) {
    std::size_t n = 0;
    for (auto _ : state) {
        auto tags = brivok_io::dxf_write::tags(d, brivok_dxf::Version::AC1032);
        if (!tags) state.SkipWithError(tags.error().display().c_str());
        n = tags ? tags->size() : 0;
        benchmark::DoNotOptimize(tags);
    }
    return n;
}

}  // namespace brivok_bench
