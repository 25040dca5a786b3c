// SAVEAS of a large drawing through the session with the console's file hooks, as a user saves
// again over the file of the last save: text and binary DXF and DWG. Wall time (the flush to the
// disk included); bytes processed are bytes of the file.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/session.hpp"
#include "cli/hooks.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/session.hpp"

namespace engine_save_bench {

namespace {

using namespace brivok_engine;
namespace ent = brivok_doc::entity;
namespace fs = std::filesystem;

// Lines, circles and short texts on a grid, n of each.
Session drawing_session(std::size_t n) {
    return brivok_bench::grid_session(n, {.per_row = 1000, .line_end_x = 8.25, .line_end_y = 5.5, .circle_x = 4.125, .circle_y = 4.5});
}

void save(benchmark::State& state, const char* ext, bool binary) {
    brivok_cli::install_io();
    Session s = drawing_session(static_cast<std::size_t>(state.range(0)));
    const fs::path path = fs::temp_directory_path() / fmt::format("brivok_bench_save_{}.{}", ::getpid(), ext);
    const Json params{{"path", path.string()}, {"binary", binary}};
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        auto r = s.execute("saveas", params);
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            break;
        }
        bytes = fs::file_size(path);
    }
    std::error_code ec;
    fs::remove(path, ec);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

}  // namespace

static void BM_SessionSaveDxf(benchmark::State& state) { save(state, "dxf", false); }
static void BM_SessionSaveBinaryDxf(benchmark::State& state) { save(state, "dxf", true); }
static void BM_SessionSaveDwg(benchmark::State& state) { save(state, "dwg", false); }

BENCHMARK(BM_SessionSaveDxf)->Arg(300'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SessionSaveBinaryDxf)->Arg(300'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SessionSaveDwg)->Arg(300'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace engine_save_bench
