// SAVEAS of a large drawing through the session with the console's file hooks, as a user saves
// again over the file of the last save: text and binary DXF and DWG. Wall time (the flush to the
// disk included); bytes processed are bytes of the file.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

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
    Session s = Session::create();
    auto& d = **s.doc_mut();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000) * 10.0;
        const double y = static_cast<double>(i / 1000) * 10.0;
        (void)d.add(brivok_doc::Space::model(), {}, ent::Line{{x, y, 0}, {x + 8.25, y + 5.5, 0}});
        (void)d.add(brivok_doc::Space::model(), {}, ent::Circle{{x + 4.125, y + 4.5, 0}, 3.0});
        ent::Text t;
        t.insert = {x, y + 6, 0};
        t.height = 1.5;
        t.value = fmt::format("T{}", i);
        (void)d.add(brivok_doc::Space::model(), {}, t);
    }
    return s;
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
