// Plotting and exchange at their limits: the plotter store with a thousand device files in the
// settings folder, a 256-sheet PDF, a PNG plot at 2400 dpi, IMPORT of a large drawing and
// PREVIEW, all through the session with the console's file hooks.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "base/base64.hpp"
#include "bench/session.hpp"
#include "cli/hooks.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/plotters/plotters.hpp"
#include "engine/session.hpp"

namespace engine_exchange_bench {

namespace {

using namespace brivok_engine;
namespace ent = brivok_doc::entity;
namespace fs = std::filesystem;

// The folder the run made; removed at exit (defined before `cleanup`, so it outlives it).
fs::path made_folder;

// Writes `devices` user plotters of 64 papers each (about 9 KB a file) into the folder.
void write_devices(const fs::path& d, std::size_t devices) {
    fs::create_directories(d / "plotters");
    std::string papers;
    for (int p = 0; p < 64; ++p)
        papers += fmt::format(R"({}{{"name":"Sheet {}","width":{},"height":{},"margins":[5,5,5,5]}})", p ? "," : "",
                              p, 100 + p, 200 + p);
    for (std::size_t i = 0; i < devices; ++i) {
        std::ofstream(d / "plotters" / fmt::format("Device {:04}.plotter.json", i))
            << fmt::format(R"({{"brivokPlotter":1,"name":"Device {:04}","output":"pdf","papers":[{}]}})", i, papers);
    }
}

// A settings folder of its own for the run, with `devices` user plotters and one device at
// 2400 dpi.
const fs::path& settings_folder(std::size_t devices) {
    static const fs::path dir = [devices] {
        fs::path d = fs::temp_directory_path() / fmt::format("brivok_bench_exchange_{}", ::getpid());
        write_devices(d, devices);
        std::ofstream(d / "plotters" / "Fine.plotter.json")
            << R"({"brivokPlotter":1,"name":"Fine","output":"png","resolution":2400,"orientation":"landscape"})";
        made_folder = d;
        ::setenv("BRIVOK_CONFIG_DIR", d.c_str(), 1);
        brivok_cli::install_io();
        return d;
    }();
    return dir;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (!made_folder.empty()) fs::remove_all(made_folder, ec);
    }
} cleanup;

// Model space with n lines, n circles and n texts spread over a 1000 x 1000 square.
Session drawing_session(std::size_t n) {
    return brivok_bench::grid_session(n, {.per_row = 100, .line_end_x = 8, .line_end_y = 5, .circle_x = 4, .circle_y = 4});
}

// Every lookup lists the folder; a device file is parsed once while it stays unchanged.
void BM_PlotterStoreLookups(benchmark::State& state) {
    settings_folder(1000);
    (void)cmd::plotters::device_names();  // the first listing parses every file
    for (auto _ : state) {
        benchmark::DoNotOptimize(cmd::plotters::find_device("Device 0999"));
        benchmark::DoNotOptimize(cmd::plotters::device_names());
        benchmark::DoNotOptimize(cmd::plotters::unknown_device("pagesetup", "nope"));
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_PlotterStoreLookups)->Unit(benchmark::kMillisecond);

// The first listing of a folder nobody read yet: every file opened and parsed.
void BM_PlotterStoreFirstListing(benchmark::State& state) {
    const fs::path& shared = settings_folder(1000);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path fresh = shared / fmt::format("round{}", round++);
        write_devices(fresh, 1000);
        ::setenv("BRIVOK_CONFIG_DIR", fresh.c_str(), 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cmd::plotters::device_names());
    }
    ::setenv("BRIVOK_CONFIG_DIR", shared.c_str(), 1);
}
BENCHMARK(BM_PlotterStoreFirstListing)->Unit(benchmark::kMillisecond)->Iterations(3);

// One PDF of 256 sheets of the same model space.
void BM_Plot256Sheets(benchmark::State& state) {
    settings_folder(1000);
    Session s = drawing_session(static_cast<std::size_t>(state.range(0)));
    Json layouts = Json::array();
    for (int i = 0; i < 256; ++i) layouts.push_back("Model");
    const Json params{{"layouts", layouts}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto r = s.execute("plot", params);
        if (!r) state.SkipWithError(r.error().text().c_str());
        else bytes = (*r)["bytes"].get<std::size_t>();
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Plot256Sheets)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// An ANSI A sheet at 2400 dpi asks for 26400 x 20400 pixels; the plot is held to the raster cap.
void BM_PlotPng2400Dpi(benchmark::State& state) {
    settings_folder(1000);
    Session s = drawing_session(1000);
    const Json params{{"layout", "Model"}, {"device", "Fine"}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto r = s.execute("plot", params);
        if (!r) state.SkipWithError(r.error().text().c_str());
        else bytes = (*r)["bytes"].get<std::size_t>();
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PlotPng2400Dpi)->Unit(benchmark::kMillisecond)->Iterations(2);

// IMPORT of a drawing of 3n objects given as base64 data, into a drawing that already holds as
// many.
void BM_Import(benchmark::State& state) {
    settings_folder(1000);
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Session source = drawing_session(n);
    auto dxf = source.execute("export", Json{{"format", "dxf"}});
    if (!dxf) {
        state.SkipWithError(dxf.error().text().c_str());
        return;
    }
    const Json params{{"data", (*dxf)["data"]}, {"at", {10, 10}}, {"scale", 2}};
    for (auto _ : state) {
        state.PauseTiming();
        Session s = drawing_session(n);
        state.ResumeTiming();
        auto r = s.execute("import", params);
        if (!r) state.SkipWithError(r.error().text().c_str());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(3 * n));
}
BENCHMARK(BM_Import)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

// PREVIEW of the model space at the default width, and at a scale that magnifies a speck.
void BM_PreviewCommand(benchmark::State& state) {
    settings_folder(1000);
    Session s = drawing_session(10000);
    const Json params = state.range(0) == 0 ? Json::object() : Json{{"fit", false}, {"scale", 1e12}};
    for (auto _ : state) {
        auto r = s.execute("preview", params);
        if (!r) state.SkipWithError(r.error().text().c_str());
    }
}
BENCHMARK(BM_PreviewCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace engine_exchange_bench
