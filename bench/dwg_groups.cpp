// The middle of a DWG open: the DXF groups made from the decoded records of the generated mixed
// drawing (bench/mixed_dxf.hpp: polylines, hatches, dimensions, block references with attributes
// and the rest), letting the records go as their groups are made, into the bridge's sink, which
// reads each group back as it comes, as the open does. Each run decodes the file first, untimed.
// Wall time and the CPU time of all the process's threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "base/pages.hpp"
#include "bench/mixed_drawing.hpp"
#include "dwg/bridge.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/reader.hpp"
#include "io/front_door.hpp"

namespace dwg_groups_bench {

namespace {

// The generated drawing of `n` entities as DWG bytes, made once per size ("" if it failed).
const std::string& dwg_of(std::int64_t n) {
    static std::map<std::int64_t, std::string> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    std::string bytes;
    if (auto d = brivok_bench::read_mixed(static_cast<std::size_t>(n)))
        if (auto dwg = brivok_io::write_with(*d, "mixed.dwg", {})) bytes = std::move(*dwg);
    return made.emplace(n, std::move(bytes)).first->second;
}

void groups_letting_go(benchmark::State& state) {
    const std::string& dwg = dwg_of(state.range(0));
    if (dwg.empty()) {
        state.SkipWithError("the generated drawing could not be written as DWG");
        return;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(dwg.data()), dwg.size());
    std::size_t groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<brivok_dwg::Document> doc;
        if (auto read = brivok_dwg::internal::read_dwg(bytes)) doc.emplace(std::move(*read));
        std::optional<brivok_dwg::CappedTags> sink(std::in_place, brivok_dwg::max_dxf_output);
        sink->read_back_as_put();
        sink->reserve(bytes.size() / 2);
        state.ResumeTiming();
        if (!doc) {
            state.SkipWithError("the generated DWG does not decode");
            return;
        }
        {
            const brivok_base::LendFreedPages lending;
            sink->take_lent_pages();
            if (auto done = brivok_dwg::internal::write_dxf_tags_letting_go(*doc, *sink); !done) {
                state.SkipWithError(done.error().c_str());
                return;
            }
        }
        state.PauseTiming();
        groups = sink->tags().size();
        sink.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["groups"] = static_cast<double>(groups);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * groups));
}

}  // namespace

BENCHMARK(groups_letting_go)
    ->Arg(300'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace dwg_groups_bench
