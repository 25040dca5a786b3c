// DWG open and save through the file front door, on generated drawings of mixed entities (lines,
// circles, arcs, light polylines of 2 to 40 vertices, texts, multiline texts, points, ellipses,
// splines and block references): `open` reads DWG bytes into a drawing, `save` writes a drawing
// as DWG bytes, `save_pieces` as the pieces a file write takes (`save_pieces_left_to_exit` as a process
// that ends after its file takes them), `save_file` as a save to a file, written as it is made.
// Their `_text` twins take the older way, through DXF text formatted and parsed again, for
// comparison. The figure that matters is bytes of DWG per second (target: 50 MB/s).
// `open_groups` is the first stage of `open` alone, the DWG read and the DXF groups made from it,
// the rest being the groups read into the drawing. The opens and the saves tell the most memory
// they held above what the process held before (`peak_mb`, where the system tells it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>

#include <fmt/format.h>
#include <unistd.h>

#include "base/file.hpp"
#include "bench/mixed_drawing.hpp"
#include "doc/drawing.hpp"
#include "dwg/bridge.hpp"
#include "io/dxf_read/read.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/front_door.hpp"

namespace io_dwg_bench {

namespace {

// DXF text of `n` model-space entities; coordinates half typed-looking, half computed.
std::string mixed_dxf(std::int64_t n) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(-5000.0, 5000.0);
    auto c = [&](bool round) {
        double v = u(rng);
        return round ? std::round(v * 100) / 100 : v;
    };
    std::string s =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n"
        "  0\nLAYER\n  2\nWalls\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
        "  0\nLAYER\n  2\nNotes\n 70\n0\n 62\n3\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nDoor\n 70\n0\n 10\n0\n 20\n0\n"
        "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n0.9\n 21\n0\n"
        "  0\nARC\n  8\n0\n 10\n0\n 20\n0\n 40\n0.9\n 50\n0\n 51\n90\n  0\nENDBLK\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n";
    s.reserve(static_cast<std::size_t>(n) * 300);
    for (std::int64_t i = 0; i < n; ++i) {
        const bool r = i % 2 == 0;
        const char* layer = i % 3 == 0 ? "Notes" : "Walls";
        switch (i % 20) {
            case 0: case 1: case 2: case 3: case 4: case 5:
                s += fmt::format("  0\nLINE\n  8\n{}\n 10\n{}\n 20\n{}\n 11\n{}\n 21\n{}\n", layer, c(r), c(r), c(r), c(r));
                break;
            case 6: case 7: case 8:
                s += fmt::format("  0\nCIRCLE\n  8\n{}\n 10\n{}\n 20\n{}\n 40\n{}\n", layer, c(r), c(r), 1 + i % 50);
                break;
            case 9: case 10:
                s += fmt::format("  0\nARC\n  8\n{}\n 10\n{}\n 20\n{}\n 40\n{}\n 50\n{}\n 51\n{}\n", layer, c(r), c(r),
                                 2 + i % 30, i % 360, (i * 7) % 360);
                break;
            case 11: case 12: {
                const std::int64_t k = 2 + i % 39;
                s += fmt::format("  0\nLWPOLYLINE\n  8\n{}\n 90\n{}\n 70\n{}\n", layer, k, i % 2);
                for (std::int64_t v = 0; v < k; ++v) s += fmt::format(" 10\n{}\n 20\n{}\n", c(r), c(r));
                break;
            }
            case 13: case 14:
                s += fmt::format("  0\nTEXT\n  8\nNotes\n 10\n{}\n 20\n{}\n 40\n2.5\n  1\nRoom {}\n", c(r), c(r), i);
                break;
            case 15:
                s += fmt::format("  0\nMTEXT\n  8\nNotes\n 10\n{}\n 20\n{}\n 40\n2.5\n 41\n40\n  1\nNote {}\\Psecond line\n",
                                 c(r), c(r), i);
                break;
            case 16: case 17:
                s += fmt::format("  0\nPOINT\n  8\n{}\n 10\n{}\n 20\n{}\n", layer, c(r), c(r));
                break;
            case 18:
                if (i % 100 == 18) {
                    s += fmt::format("  0\nSPLINE\n  8\n{}\n 70\n8\n 71\n3\n 72\n8\n 73\n4\n"
                                     " 40\n0\n 40\n0\n 40\n0\n 40\n0\n 40\n1\n 40\n1\n 40\n1\n 40\n1\n",
                                     layer);
                    for (int v = 0; v < 4; ++v) s += fmt::format(" 10\n{}\n 20\n{}\n 30\n0\n", c(r), c(r));
                } else {
                    s += fmt::format("  0\nELLIPSE\n  8\n{}\n 10\n{}\n 20\n{}\n 11\n{}\n 21\n0\n 40\n0.5\n 41\n0\n 42\n6.283185307179586\n",
                                     layer, c(r), c(r), 1 + i % 20);
                }
                break;
            default:
                s += fmt::format("  0\nINSERT\n  8\n{}\n  2\nDoor\n 10\n{}\n 20\n{}\n 50\n{}\n", layer, c(r), c(r), i % 4 * 90);
                break;
        }
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

struct Fixture {
    brivok_doc::Drawing drawing;
    std::string dwg;
};

// The generated drawing of `n` entities and its DWG bytes, made once per size.
const Fixture* fixture(std::int64_t n, benchmark::State& state) {
    static std::map<std::int64_t, Fixture> made;
    if (auto it = made.find(n); it != made.end()) return &it->second;
    auto d = brivok_io::read(mixed_dxf(n), "mixed.dxf");
    if (!d) {
        state.SkipWithError(d.error().display().c_str());
        return nullptr;
    }
    auto dwg = brivok_io::write_with(*d, "mixed.dwg", {});
    if (!dwg) {
        state.SkipWithError(dwg.error().display().c_str());
        return nullptr;
    }
    // One untimed open first, so that no variant pays for the heap's first growth.
    if (!brivok_io::read(*dwg, "mixed.dwg")) {
        state.SkipWithError("the generated DWG does not open");
        return nullptr;
    }
    return &made.emplace(n, Fixture{std::move(*d), std::move(*dwg)}).first->second;
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void report(benchmark::State& state, const Fixture& f) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.dwg.size()));
    state.counters["dwg_bytes"] = static_cast<double>(f.dwg.size());
}

// The process's memory in kB as /proc tells it: "VmRSS" now, "VmHWM" the most since the last
// `reset_peak`; -1 where the system does not tell.
long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.starts_with(key)) return std::stol(line.substr(key.size()));
    return -1;
}
void reset_peak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Runs `step` once per iteration and tells the most memory any iteration held above the start.
template <class Step>
void with_peak(benchmark::State& state, Step step) {
    long most = -1;
    for (auto _ : state) {
        const long before = status_kb("VmRSS");
        reset_peak();
        step();
        const long peak = status_kb("VmHWM");
        if (before >= 0 && peak >= before) most = std::max(most, peak - before);
    }
    if (most >= 0) state.counters["peak_mb"] = static_cast<double>(most) / 1024.0;
}

void open(benchmark::State& state) {
    const Fixture* f = fixture(state.range(0), state);
    if (!f) return;
    with_peak(state, [&] {
        auto d = brivok_io::read(f->dwg, "mixed.dwg");
        if (!d) state.SkipWithError(d.error().display().c_str());
        benchmark::DoNotOptimize(d);
    });
    report(state, *f);
}

// The drawing the command-line figures use, at `n` entities: that of the drawing generator, whose
// dimensions the DWG holds as blocks of their own (one in twenty entities), and the DXF text the
// DWG converts to, the same content, for the yardstick open beside it.
struct Generated {
    std::string dwg;
    std::string dxf;
};
const Generated* generated(std::int64_t n, benchmark::State& state) {
    static std::map<std::int64_t, Generated> made;
    if (auto it = made.find(n); it != made.end()) return &it->second;
    auto d = brivok_bench::read_mixed(static_cast<std::size_t>(n));
    std::optional<Generated> out;
    if (d)
        if (auto dwg = brivok_io::write_with(*d, "generated.dwg", {}))
            if (auto dxf = brivok_dwg::native::dwg_to_dxf(bytes_of(*dwg)))
                out = Generated{std::move(*dwg), std::string(reinterpret_cast<const char*>(dxf->data()), dxf->size())};
    if (!out) {
        state.SkipWithError("the generated drawing does not convert");
        return nullptr;
    }
    // One untimed open first, as for the mixed drawing.
    if (!brivok_io::read(out->dwg, "generated.dwg")) {
        state.SkipWithError("the generated DWG does not open");
        return nullptr;
    }
    return &made.emplace(n, std::move(*out)).first->second;
}

// The DWG open of the generated drawing, and the open of its DXF of the same content: the DWG's
// target is 1.5 of those opens in time and no more memory.
void open_generated_as(benchmark::State& state, bool dwg) {
    const Generated* g = generated(state.range(0), state);
    if (!g) return;
    const std::string& bytes = dwg ? g->dwg : g->dxf;
    const char* name = dwg ? "generated.dwg" : "generated.dxf";
    with_peak(state, [&] {
        auto d = brivok_io::read(bytes, name);
        if (!d) state.SkipWithError(d.error().display().c_str());
        benchmark::DoNotOptimize(d);
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters[dwg ? "dwg_bytes" : "dxf_bytes"] = static_cast<double>(bytes.size());
}
void open_generated(benchmark::State& state) { open_generated_as(state, true); }
void open_generated_dxf(benchmark::State& state) { open_generated_as(state, false); }

void open_groups(benchmark::State& state) {
    const Fixture* f = fixture(state.range(0), state);
    if (!f) return;
    with_peak(state, [&] {
        auto groups = brivok_dwg::native::dwg_to_tags_with(bytes_of(f->dwg), brivok_dwg::max_dwg_input,
                                                           brivok_dwg::max_dxf_output);
        if (!groups) state.SkipWithError(groups.error().c_str());
        benchmark::DoNotOptimize(groups);
    });
    report(state, *f);
}

// Reading back the groups a DWG open makes, as both directions of the bridge do: kinds mixed
// group after group, nearly all already as they read back.
void read_back_groups(benchmark::State& state) {
    const Fixture* f = fixture(state.range(0), state);
    if (!f) return;
    auto made = brivok_dwg::native::dwg_to_tags_with(bytes_of(f->dwg), brivok_dwg::max_dwg_input,
                                                     brivok_dwg::max_dxf_output);
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        brivok_dxf::TagList groups = *made;
        state.ResumeTiming();
        brivok_dwg::read_back(groups);
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * made->size()));
}

void open_text(benchmark::State& state) {
    const Fixture* f = fixture(state.range(0), state);
    if (!f) return;
    for (auto _ : state) {
        auto text = brivok_dwg::native::dwg_to_dxf(bytes_of(f->dwg));
        if (!text) {
            state.SkipWithError(text.error().c_str());
            return;
        }
        auto d = brivok_io::dxf_read::read(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
        if (!d) state.SkipWithError(d.error().message().c_str());
        benchmark::DoNotOptimize(d);
    }
    report(state, *f);
}

void save(benchmark::State& state) {
    const Fixture* f = fixture(state.range(0), state);
    if (!f) return;
    with_peak(state, [&] {
        auto dwg = brivok_io::write_with(f->drawing, "mixed.dwg", {});
        if (!dwg) state.SkipWithError(dwg.error().display().c_str());
        benchmark::DoNotOptimize(dwg);
    });
    report(state, *f);
}

// The save as a file write takes it: the pieces one after another from the front door's source,
// which then goes (with what making the pieces left to let go).
void take_pieces(benchmark::State& state, const Fixture& f) {
    with_peak(state, [&] {
        auto source = brivok_io::write_source_with(f.drawing, "mixed.dwg", {});
        if (!source) {
            state.SkipWithError(source.error().display().c_str());
            return;
        }
        std::size_t bytes = 0;
        while (std::optional<std::string> piece = (*source)->next()) bytes += piece->size();
        source->reset();
        benchmark::DoNotOptimize(bytes);
    });
    report(state, f);
}

void save_pieces(benchmark::State& state) {
    if (const Fixture* f = fixture(state.range(0), state)) take_pieces(state, *f);
}

// The same as a process that ends after its file takes it (the command line's `convert`): the
// document is left to the end, and letting the source go gives its records' pages back rather
// than freeing them record by record. Each run's document stays held, empty of its pages.
void save_pieces_left_to_exit(benchmark::State& state) {
    const Fixture* f = fixture(state.range(0), state);
    if (!f) return;
    brivok_dwg::native::leave_documents_to_exit(true);
    take_pieces(state, *f);
    brivok_dwg::native::leave_documents_to_exit(false);
}

// The save to a file as `convert` makes it: the pieces written as the pages are compressed, the
// head laid over the start last, then made durable.
void save_file(benchmark::State& state) {
    const Fixture* f = fixture(state.range(0), state);
    if (!f) return;
    const std::string path = std::filesystem::temp_directory_path() / fmt::format("brivok-bench-{}.dwg", ::getpid());
    with_peak(state, [&] {
        auto source = brivok_io::write_source_with(f->drawing, path, {});
        if (!source) {
            state.SkipWithError(source.error().display().c_str());
            return;
        }
        if (auto w = brivok_base::write_file_atomic(path, **source); !w) state.SkipWithError(w.error().reason.c_str());
        source->reset();
    });
    std::remove(path.c_str());
    report(state, *f);
}

void save_text(benchmark::State& state) {
    const Fixture* f = fixture(state.range(0), state);
    if (!f) return;
    for (auto _ : state) {
        auto text = brivok_io::dxf_write::write(f->drawing);
        if (!text) {
            state.SkipWithError(text.error().display().c_str());
            return;
        }
        auto dwg = brivok_dwg::native::dxf_to_dwg_as(bytes_of(*text), "AC1032");
        if (!dwg) state.SkipWithError(dwg.error().c_str());
        benchmark::DoNotOptimize(dwg);
    }
    report(state, *f);
}

}  // namespace

// Each size is made once, by the first benchmark that asks for it.
BENCHMARK(open)->Arg(90'000)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(open_generated)->Arg(90'000)->Arg(450'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(open_generated_dxf)->Arg(90'000)->Arg(450'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(open_groups)->Arg(90'000)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(read_back_groups)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(open_text)->Arg(90'000)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(save)->Arg(90'000)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(save_pieces)->Arg(90'000)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(save_pieces_left_to_exit)->Arg(90'000)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(save_file)->Arg(90'000)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(save_text)->Arg(90'000)->Arg(900'000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace io_dwg_bench
