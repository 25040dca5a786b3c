// Reading DXF files into drawings: tokenizing and building the whole model, ASCII and binary.
//
// The input is a generated drawing of about 160 MB of ASCII DXF (about 110 MB as binary DXF):
// the sections a CAD program writes (header, tables with layers and block records, a few block
// definitions, layouts), and in model space lines, arcs, circles, light polylines of 2 to 40
// vertices, texts, multiline texts, block references with attributes, hatches with polyline and
// edge boundaries, and dimensions, each with its handle, owner, layer and subclass markers, and
// coordinates of 6 to 17 significant digits as real files hold them.
//
// The open of a file benchmarks read the ASCII and the binary file from a file as the program does;
// the open on a number of cores reads the ASCII file on the first 2 and 8 of the process's cores,
// so that what more cores gain shows in one run (the goal: 8 at least 3.5 times faster than 2).
// The read and measure benchmarks add the model space's measure an opening fits its first view
// to, taken after the read or by the read beside its last steps.
//
// The open of a file benchmarks also report, per open, the process's page faults ("faults") and
// the times its threads waited to run ("waits": mostly for the memory map, which a thread that
// maps or unmaps memory holds against every other thread's page faults).
//
// The first-read benchmarks also report the peak memory of one read: "peakMB" is the largest
// resident size during the read minus the size before it (the input bytes excluded),
// "peakWithInput" the ratio of that plus the input to the input size. The peak is taken from the
// kernel's high-water mark, reset before the read.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/file.hpp"
#include "bench/cores.hpp"
#include "doc/extents.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"
#include "io/dxf_read/read.hpp"
#include "mixed_dxf.hpp"

namespace dxf_read_bench {

namespace {

using namespace brivok_dxf;

constexpr std::size_t target_bytes = 160u << 20;

struct Files {
    std::string ascii;
    std::string binary;
};

// Made once; the tag list they come from is freed before anything is measured.
const Files& files() {
    static const Files f = [] {
        Files out;
        brivok_bench::Gen g(target_bytes, SIZE_MAX);
        g.build();
        out.ascii = write_ascii_as(g.t, true);
        out.binary = write_binary(g.t, true);
        return out;
    }();
    return f;
}

// Resident size and its high-water mark, in kB, from the kernel.
long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size()));
    return -1;
}

// The process's page faults and waits so far, all its threads counted.
struct Usage {
    double faults = 0, waits = 0;
    static Usage now() {
        rusage u{};
        (void)::getrusage(RUSAGE_SELF, &u);
        return {static_cast<double>(u.ru_minflt + u.ru_majflt), static_cast<double>(u.ru_nvcsw)};
    }
};

// Freed heap pages go back to the system first, so that the resident size before a read holds
// nothing of an earlier one.
void reset_peak() {
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// One timed read of the text: its entity count kept, then, outside the timing, `paused` (while the
// drawing still stands, for a peak) and the drawing freed. False (the benchmark skipped) when the
// read fails.
template <class Paused>
bool timed_read(benchmark::State& state, std::string_view text, std::uint64_t& entities, Paused paused) {
    auto d = brivok_io::dxf_read::read(text);
    if (!d) {
        state.SkipWithError(d.error().message().c_str());
        return false;
    }
    entities = d->entity_count();
    benchmark::DoNotOptimize(d);
    state.PauseTiming();
    paused();
    d = std::unexpected(brivok_io::dxf_read::ReadError::no_sections());
    state.ResumeTiming();
    return true;
}

// `first`: every read starts from memory the process has given back (a program's first open
// of a drawing: the pages of the tag list and the model are faulted in), and the read's peak
// memory is measured. Otherwise reads reuse the heap of earlier ones (a session that has opened
// drawings before).
void run(benchmark::State& state, const std::string& bytes, bool first) {
    std::uint64_t entities = 0;
    double peak_mb = 0.0;
    if (!first) (void)brivok_io::dxf_read::read(bytes);  // the heap grown once, as in a session
    for (auto _ : state) {
        long before = 0;
        if (first) {
            state.PauseTiming();
            reset_peak();
            before = status_kb("VmRSS");
            state.ResumeTiming();
        }
        const bool read = timed_read(state, bytes, entities, [&] {
            if (first) peak_mb = std::max(peak_mb, static_cast<double>(status_kb("VmHWM") - before) / 1024.0);
        });
        if (!read) break;
    }
    const double mb = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["MB"] = mb;
    if (first) {
        state.counters["peakMB"] = peak_mb;
        state.counters["peakWithInput"] = (peak_mb + mb) / mb;
    }
}

// The whole open of a file as the program does it: the file read (mapped) and read into a
// drawing, from memory the process has given back; the text and the binary file of the same
// drawing side by side. "peakWithFile" is the read's peak resident size over the file's size,
// the file's pages counted in the peak (those the reader has let go of are not).
void open_file(benchmark::State& state, const std::string& file) {
    const std::string path = (std::filesystem::temp_directory_path() / "brivok_bench_open.dxf").string();
    if (auto w = brivok_base::write_file_atomic(path, std::string_view(file)); !w) {
        state.SkipWithError(w.error().reason.c_str());
        return;
    }
    double peak_mb = 0.0, faults = 0.0, waits = 0.0;
    std::uint64_t entities = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_peak();
        const long before = status_kb("VmRSS");
        const Usage start = Usage::now();
        state.ResumeTiming();
        auto bytes = brivok_base::read_file_bytes(path);
        if (!bytes) {
            state.SkipWithError(bytes.error().reason.c_str());
            break;
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        const bool read = timed_read(state, text, entities, [&] {
            const Usage end = Usage::now();
            faults += end.faults - start.faults;
            waits += end.waits - start.waits;
            peak_mb = std::max(peak_mb, static_cast<double>(status_kb("VmHWM") - before) / 1024.0);
        });
        if (!read) break;
        state.PauseTiming();
        bytes = brivok_base::FileBytes();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    const double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["peakMB"] = peak_mb;
    state.counters["peakWithFile"] = peak_mb / mb;
    const auto opens = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["faults"] = faults / opens;
    state.counters["waits"] = waits / opens;
}

void BM_OpenAsciiFile(benchmark::State& state) { open_file(state, files().ascii); }

// The open of the text on the first `range(0)` cores the process may run on: the read's threads
// are started from this one and keep its mask, and it counts its threads by that mask.
void BM_OpenAsciiFileOnCores(benchmark::State& state) {
    const auto cores = static_cast<int>(state.range(0));
    if (brivok_bench::on_cores(state, cores, [&] { open_file(state, files().ascii); })) state.counters["cores"] = cores;
}

// The read as an opening needs it, with the model space measured for the first view: after the
// read (`beside` 0) or by the read beside its last steps (1).
void BM_ReadAndMeasureOnCores(benchmark::State& state) {
    const auto cores = static_cast<int>(state.range(0));
    const bool beside = state.range(1) != 0;
    const std::string& text = files().ascii;
    const bool ran = brivok_bench::on_cores(state, cores, [&] {
        for (auto _ : state) {
            brivok_io::dxf_read::Warnings w;
            std::optional<brivok_doc::extents::StoreMeasure> measure;
            auto d = beside ? brivok_io::dxf_read::read(text, w, measure) : brivok_io::dxf_read::read(text, w);
            if (!d) {
                state.SkipWithError(d.error().message().c_str());
                break;
            }
            if (!beside) {
                measure.emplace();
                measure->box = brivok_doc::extents::store_extents(*d, d->model, {}, &measure->but_dimensions);
            }
            benchmark::DoNotOptimize(measure);
            state.PauseTiming();
            d = std::unexpected(brivok_io::dxf_read::ReadError::no_sections());
            state.ResumeTiming();
        }
    });
    if (ran) state.counters["cores"] = cores;
}
void BM_OpenBinaryFile(benchmark::State& state) { open_file(state, files().binary); }

void BM_ReadAscii(benchmark::State& state) { run(state, files().ascii, false); }
void BM_ReadBinary(benchmark::State& state) { run(state, files().binary, false); }
void BM_FirstReadAscii(benchmark::State& state) { run(state, files().ascii, true); }
void BM_FirstReadBinary(benchmark::State& state) { run(state, files().binary, true); }

}  // namespace

BENCHMARK(BM_ReadAscii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FirstReadAscii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstReadBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenAsciiFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenBinaryFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenAsciiFileOnCores)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadAndMeasureOnCores)
    ->ArgsProduct({{2, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace dxf_read_bench
