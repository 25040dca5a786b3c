// DWG reading speed on the largest drawings of the test corpus: decoding into the codec's
// document, and the whole conversion to DXF text; and on one large drawing written as AC1018 and
// as AC1021, whose containers differ. The figure that matters is bytes of DWG input per second on
// one core (target: 100 MB/s or more; AC1021 at the speed of AC1018).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "base/parallel.hpp"
#include "dwg/bridge.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/reader.hpp"

namespace dwg_read_bench {

namespace fs = std::filesystem;

namespace {

// BRIVOK_TESTDATA names the corpus folder; otherwise it is looked for beside the checkout.
fs::path testdata() {
    if (const char* env = std::getenv("BRIVOK_TESTDATA")) return env;
    fs::path here = fs::path(__FILE__).parent_path();
    for (fs::path up : {here / "../../shared/testdata", here / "../../../shared/testdata"})
        if (fs::is_directory(up)) return up;
    return {};
}

std::vector<std::uint8_t> load(const char* name) {
    std::ifstream in(testdata() / "real" / name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

const char* const files[] = {"2018/Dynblocks.dwg", "2004/material.dwg", "2013/gh44-error.dwg",
                             "2000/TS1.dwg", "2007/ATMOS-DC22S.dwg"};

// Runs `step` over the bytes of the corpus file the benchmark's argument picks.
template <class Step>
void over_file(benchmark::State& state, Step step) {
    auto bytes = load(files[state.range(0)]);
    if (bytes.empty()) {
        state.SkipWithError("corpus file not found; set BRIVOK_TESTDATA");
        return;
    }
    state.SetLabel(files[state.range(0)]);
    for (auto _ : state) {
        auto out = step(bytes);
        if (!out) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void decode(benchmark::State& state) {
    over_file(state, [](const std::vector<std::uint8_t>& b) { return brivok_dwg::internal::read_dwg(b); });
}

void to_dxf(benchmark::State& state) {
    over_file(state, [](const std::vector<std::uint8_t>& b) { return brivok_dwg::native::dwg_to_dxf(b); });
}

// A drawing of `n` lines, circles and texts in turn, written by the codec as `release`.
std::vector<std::uint8_t> written(std::int64_t n, brivok_dwg::Release release) {
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    for (std::int64_t i = 0; i < n; ++i) {
        double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        switch (i % 3) {
            case 0: s += fmt::format("  0\nLINE\n  8\nA\n 10\n{}\n 20\n{}\n 11\n{}\n 21\n{}\n", x, y, x + 0.5, y); break;
            case 1: s += fmt::format("  0\nCIRCLE\n  8\nB\n 10\n{}\n 20\n{}\n 40\n0.4\n", x, y); break;
            default: s += fmt::format("  0\nTEXT\n  8\nB\n 10\n{}\n 20\n{}\n 40\n0.2\n  1\nT{}\n", x, y, i); break;
        }
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    auto dwg = brivok_dwg::native::dxf_to_dwg_as(std::vector<std::uint8_t>(s.begin(), s.end()),
                                                 brivok_dwg::release_code(release));
    return dwg ? std::move(*dwg) : std::vector<std::uint8_t>();
}

// Decoding the written drawing: argument 0 for AC1018, 1 for AC1021.
void decode_written(benchmark::State& state) {
    const brivok_dwg::Release release = state.range(0) ? brivok_dwg::Release::AC1021 : brivok_dwg::Release::AC1018;
    auto bytes = written(300'000, release);
    if (bytes.empty()) {
        state.SkipWithError("the drawing could not be written");
        return;
    }
    state.SetLabel(std::string(brivok_dwg::release_code(release)));
    for (auto _ : state) {
        auto doc = brivok_dwg::internal::read_dwg(bytes);
        if (!doc) state.SkipWithError(doc.error().c_str());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The written drawing of AC1018 to DXF groups, as an opening takes them: its records' groups
// made in long entity lists, the walks over them waiting on memory, record after record.
void to_tags_written(benchmark::State& state) {
    auto bytes = written(300'000, brivok_dwg::Release::AC1018);
    if (bytes.empty()) {
        state.SkipWithError("the drawing could not be written");
        return;
    }
    for (auto _ : state) {
        auto out = brivok_dwg::native::dwg_to_tags_with(bytes, UINT64_MAX, UINT64_MAX);
        if (!out) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The groups' writer made ready over the written drawing as read (AC1018): its table of records
// by handle filled and the records left out looked for, passes over every record, whose lines
// are cold by then.
void group_writer_setup(benchmark::State& state) {
    auto bytes = written(300'000, brivok_dwg::Release::AC1018);
    auto doc = bytes.empty() ? std::nullopt : std::optional(brivok_dwg::internal::read_dwg(bytes));
    if (!doc || !*doc) {
        state.SkipWithError("the drawing could not be written and read");
        return;
    }
    struct Nowhere final : brivok_dwg::TagSink {
        std::expected<void, std::string> put(std::span<brivok_dxf::Tag>) override { return {}; }
    } sink;
    for (auto _ : state) {
        brivok_dwg::internal::DxfOut out(**doc, sink);
        benchmark::DoNotOptimize(&out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ((*doc)->entities.size() + (*doc)->objects.size())));
}

// Records let go side by side in pieces, as the groups' making lets them go, their arenas those
// of the stretches they were read in: the holder counts changed at every record (argument 0) or
// summed over each piece (1).
void let_go_records(benchmark::State& state) {
    namespace bi = brivok_dwg::internal;
    constexpr std::size_t stretches = 256, per_stretch = 3500, piece = 2048;
    const bool later = state.range(0) != 0;
    std::vector<std::shared_ptr<brivok_dwg::Record>> recs(stretches * per_stretch);
    for (auto _ : state) {
        state.PauseTiming();
        brivok_base::parallel_each(stretches, [&](std::size_t k) {
            auto arena = std::make_shared<bi::Arena>();
            for (std::size_t i = k * per_stretch; i < (k + 1) * per_stretch; ++i) {
                recs[i] = std::allocate_shared<brivok_dwg::Record>(bi::ArenaAllocator<brivok_dwg::Record>(arena), &arena->memory);
                recs[i]->fields.resize(8);
            }
        });
        state.ResumeTiming();
        brivok_base::parallel_each((recs.size() + piece - 1) / piece, [&](std::size_t k) {
            std::optional<bi::HoldersLater> waiting;
            if (later) waiting.emplace();
            for (std::size_t i = k * piece; i < std::min(recs.size(), (k + 1) * piece); ++i) recs[i].reset();
        });
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * recs.size()));
}

}  // namespace

BENCHMARK(let_go_records)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(to_dxf)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(decode_written)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(to_tags_written)->Unit(benchmark::kMillisecond);
BENCHMARK(group_writer_setup)->Unit(benchmark::kMillisecond);

}  // namespace dwg_read_bench
