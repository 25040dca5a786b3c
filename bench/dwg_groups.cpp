// The middle of a DWG open: the DXF groups made from the decoded records of the generated mixed
// drawing (bench/mixed_dxf.hpp: polylines, hatches, dimensions, block references with attributes
// and the rest), letting the records go as their groups are made, into the bridge's sink, which
// reads each group back as it comes, as the open does. Each run decodes the file first, untimed.
// Wall time and the CPU time of all the process's threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// The sink's side alone: rounds of runs the size of an 8-core writer's (32 runs of 6,000 groups)
// handed over one after another, each into room the pages freed just before are lent to, as
// the records' pages are in the open. Only the puts are timed.
void BM_DwgHandoverRounds(benchmark::State& state) {
    const auto rounds = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t runs_a_round = 32, run = 6000;
    std::vector<brivok_dxf::TagList> runs(runs_a_round);
    for (auto _ : state) {
        brivok_dwg::CappedTags sink(brivok_dwg::max_dxf_output);
        sink.reserve(rounds * runs_a_round * run);
        const brivok_base::LendFreedPages lending;
        sink.take_lent_pages();
        double seconds = 0;
        for (std::size_t r = 0; r < rounds; ++r) {
            for (std::size_t k = 0; k < runs_a_round; ++k)
                for (std::size_t i = 0; i < run; ++i)
                    runs[k].push_back(i % 5 == 0 ? brivok_dxf::Tag::text(8, "LAYER-0")
                                                 : brivok_dxf::Tag::real(10, static_cast<double>(i)));
            const std::size_t freed = runs_a_round * run * sizeof(brivok_dxf::Tag);
            void* block = brivok_base::system_pages(freed);
            brivok_base::populate_pages_here(block, freed);
            brivok_base::free_system_pages(block, freed);
            const auto t0 = std::chrono::steady_clock::now();
            if (auto done = sink.put_runs(runs); !done) {
                state.SkipWithError(done.error().c_str());
                return;
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rounds * runs_a_round * run));
}

}  // namespace

BENCHMARK(BM_DwgHandoverRounds)->Arg(80)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

BENCHMARK(groups_letting_go)
    ->Arg(300'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace dwg_groups_bench
