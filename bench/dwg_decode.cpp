// The first stage of a DWG open: the container's pages decompressed into the object data, that
// data's pages made present, the CRC every object is checked with, and the objects decoded into
// records. On a written drawing of 300,000 entities (AC1018); the figures that matter are bytes
// per second.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/container.hpp"
#include "dwg/internal/crc.hpp"
#include "dwg/internal/lz77.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/writer.hpp"
#include "dwg/release.hpp"

namespace dwg_decode_bench {

namespace {

namespace bi = brivok_dwg::internal;

// Lines, circles and texts in turn, written by the codec.
const std::vector<std::uint8_t>& drawing() {
    static const std::vector<std::uint8_t> dwg = [] {
        std::string s = "  0\nSECTION\n  2\nENTITIES\n";
        for (int i = 0; i < 300'000; ++i) {
            const double x = i % 1000, y = i / 1000;
            switch (i % 3) {
                case 0: s += fmt::format("  0\nLINE\n  8\nA\n 10\n{}\n 20\n{}\n 11\n{}\n 21\n{}\n", x, y, x + 0.5, y); break;
                case 1: s += fmt::format("  0\nCIRCLE\n  8\nB\n 10\n{}\n 20\n{}\n 40\n0.4\n", x, y); break;
                default: s += fmt::format("  0\nTEXT\n  8\nB\n 10\n{}\n 20\n{}\n 40\n0.2\n  1\nT{}\n", x, y, i); break;
            }
        }
        s += "  0\nENDSEC\n  0\nEOF\n";
        auto out = brivok_dwg::native::dxf_to_dwg_as(std::vector<std::uint8_t>(s.begin(), s.end()), "AC1018");
        return out ? std::move(*out) : std::vector<std::uint8_t>();
    }();
    return dwg;
}

// The file BRIVOK_BENCH_DWG names where it is set (a large real drawing shows the mix of kinds
// that matters), else the written drawing; empty where neither is to be had.
const std::vector<std::uint8_t>& named_or_written(benchmark::State& state) {
    static const std::vector<std::uint8_t> named = [] {
        const char* path = std::getenv("BRIVOK_BENCH_DWG");
        std::ifstream in(path ? path : "", std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    if (named.empty()) return drawing();
    state.SetLabel(std::getenv("BRIVOK_BENCH_DWG"));
    return named;
}

// The container of `dwg`, of the release its first bytes name; none where it names none.
std::optional<std::expected<bi::Container, std::string>> container_of(const std::vector<std::uint8_t>& dwg) {
    if (dwg.size() < 6) return std::nullopt;
    const auto release = brivok_dwg::release_from_code(std::string(dwg.begin(), dwg.begin() + 6));
    if (!release) return std::nullopt;
    return bi::read_container(dwg, *release, UINT64_MAX);
}

// The container read whole: its sections' pages decompressed side by side into buffers made
// present first, the object map decoded beside them. Of the written drawing or the named file.
void BM_DwgContainer(benchmark::State& state) {
    const auto& dwg = named_or_written(state);
    if (dwg.empty()) return state.SkipWithError("no drawing");
    const auto release = brivok_dwg::release_from_code(std::string(dwg.begin(), dwg.begin() + 6));
    if (!release) return state.SkipWithError("not a DWG file");
    std::uint64_t objects = 0;
    for (auto _ : state) {
        auto c = bi::read_container(dwg, *release, UINT64_MAX);
        if (!c) return state.SkipWithError(c.error().c_str());
        objects = c->objects->size();
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * objects));
}

// The object data (of the written drawing or the named file) as the writer packs it, page by
// page, decompressed on one thread.
void BM_DwgDecompressPages(benchmark::State& state) {
    auto c = container_of(named_or_written(state));
    if (!c || !*c) return state.SkipWithError("no drawing that reads");
    constexpr std::size_t page = 0x7400;
    const auto& data = *(*c)->objects;
    std::vector<std::vector<std::uint8_t>> packed;
    for (std::size_t at = 0; at + 4 <= data.size(); at += page) {
        packed.emplace_back();
        bi::compress_r18(std::span(data).subspan(at, std::min(page, data.size() - at)), packed.back());
    }
    std::vector<std::uint8_t> out(packed.size() * page);
    for (auto _ : state) {
        for (std::size_t k = 0; k < packed.size(); ++k)
            benchmark::DoNotOptimize(bi::decompress_r18(packed[k], std::span(out).subspan(k * page, page)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// Every object's CRC, in the lengths the object data's objects have, on one thread.
void BM_DwgObjectCrc(benchmark::State& state) {
    auto c = container_of(named_or_written(state));
    if (!c || !*c) return state.SkipWithError("no drawing that reads");
    auto map = bi::decode_map((*c)->handles, (*c)->objects->size());
    if (!map) return state.SkipWithError(map.error().c_str());
    std::vector<std::uint64_t> at;
    for (const auto& e : *map) at.push_back(e.offset);
    std::sort(at.begin(), at.end());
    at.push_back((*c)->objects->size());
    const std::uint8_t* data = (*c)->objects->data();
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k + 1 < at.size(); ++k) sum += bi::crc16(bi::crc16_seed, data + at[k], at[k + 1] - at[k]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (at.back() - at.front())));
}

// The whole read into records, side by side on the process's cores.
void BM_DwgDecodeObjects(benchmark::State& state) {
    const auto& dwg = named_or_written(state);
    if (dwg.empty()) return state.SkipWithError("no drawing");
    for (auto _ : state) {
        std::optional doc = bi::read_dwg(dwg);
        if (!*doc) return state.SkipWithError(doc->error().c_str());
        benchmark::DoNotOptimize(doc);
        // Letting the records go is not the read's.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dwg.size()));
}

}  // namespace

BENCHMARK(BM_DwgDecodeObjects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DwgContainer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DwgDecompressPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwgObjectCrc)->Unit(benchmark::kMillisecond);

}  // namespace dwg_decode_bench
