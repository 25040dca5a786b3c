// DWG reading speed on the largest drawings of the test corpus: decoding into the codec's
// document, and the whole conversion to DXF text. The figure that matters is bytes of DWG input
// per second on one core (target: 100 MB/s or more).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/reader.hpp"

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
                             "2000/TS1.dwg"};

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

}  // namespace

BENCHMARK(decode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(to_dxf)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
