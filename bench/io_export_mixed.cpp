// Picture export of the generated mixed drawing that `brivok_make_dxf` writes (900,000 entities
// unless BRIVOK_MIXED_ENTITIES says otherwise), read once from its DXF text: the PNG export and
// its steps (display list, painting, encoding), the PDF and its sheet, and the SVG. What a
// convert of the file takes beyond reading it; the wall time is what counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/mixed_drawing.hpp"
#include "doc/drawing.hpp"
#include "io/export/framed.hpp"
#include "io/front_door.hpp"
#include "io/pdf/sheets.hpp"
#include "render/raster.hpp"
#include "render/space.hpp"

namespace io_export_mixed_bench {

namespace {

namespace raster = brivok_render::raster;

std::size_t entities() {
    const char* n = std::getenv("BRIVOK_MIXED_ENTITIES");
    const unsigned long long v = n != nullptr ? std::strtoull(n, nullptr, 10) : 0;
    return v > 0 ? static_cast<std::size_t>(v) : 900'000;
}

const brivok_doc::Drawing& mixed() {
    static const brivok_doc::Drawing d = [] {
        auto read = brivok_bench::read_mixed(entities());
        if (!read) std::abort();
        return std::move(*read);
    }();
    return d;
}

const brivok_doc::Space& model() {
    static const brivok_doc::Space s = brivok_doc::Space::model();
    return s;
}

brivok_render::DisplayList png_list() {
    return brivok_render::build(mixed(), model(),
                                brivok_io::png_options(mixed(), model(), brivok_io::kPngExportWidth,
                                                       brivok_io::kPngExportHeight, std::nullopt));
}

raster::View png_view(const brivok_render::DisplayList& list) {
    return raster::View::fit(list.extents, brivok_io::kPngExportWidth, brivok_io::kPngExportHeight, 0.05);
}

template <class Make>
void export_bytes(benchmark::State& state, Make make) {
    mixed();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = make();
        if (!out) {
            state.SkipWithError("export failed");
            return;
        }
        bytes = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(entities()));
}

void BM_MixedPng(benchmark::State& state) {
    export_bytes(state, [] { return brivok_io::write_framed(mixed(), "out.png", std::nullopt); });
}

void BM_MixedPngDisplayList(benchmark::State& state) {
    mixed();
    brivok_render::DisplayList l;
    for (auto _ : state) {
        l = png_list();
        benchmark::DoNotOptimize(l.extents);
    }
    state.counters["prims"] = static_cast<double>(l.prims.size());
    state.counters["vertices"] = static_cast<double>(l.vertices.size());
    state.counters["triangles"] = static_cast<double>(l.triangles.size());
    state.counters["exhausted"] = l.exhausted ? 1.0 : 0.0;
}

// The same on one thread: the building's own work, without what threads share.
void BM_MixedPngDisplayListOneThread(benchmark::State& state) {
    mixed();
    brivok_render::RenderOptions options = brivok_io::png_options(mixed(), model(), brivok_io::kPngExportWidth,
                                                                  brivok_io::kPngExportHeight, std::nullopt);
    options.threads = 1;
    std::size_t prims = 0;
    for (auto _ : state) {
        const brivok_render::DisplayList l = brivok_render::build(mixed(), model(), options);
        prims = l.prims.size();
        benchmark::DoNotOptimize(l.extents);
    }
    state.counters["prims"] = static_cast<double>(prims);
}

void BM_MixedPngPaint(benchmark::State& state) {
    const brivok_render::DisplayList l = png_list();
    const raster::View view = png_view(l);
    for (auto _ : state) {
        auto img = raster::render(l, view, brivok_render::RasterOptions::export_png());
        benchmark::DoNotOptimize(img);
    }
    state.counters["segments"] = static_cast<double>(l.segment_count());
}

void BM_MixedPngEncode(benchmark::State& state) {
    const brivok_render::DisplayList l = png_list();
    const auto img = raster::render(l, png_view(l), brivok_render::RasterOptions::export_png());
    if (!img) {
        state.SkipWithError("render failed");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = raster::encode_png(*img);
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(png);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_MixedPdf(benchmark::State& state) {
    export_bytes(state, [] { return brivok_io::write_framed(mixed(), "out.pdf", std::nullopt); });
}

// The PDF's one sheet: its display list in plot mode with the pens applied.
void BM_MixedPdfSheet(benchmark::State& state) {
    mixed();
    for (auto _ : state) {
        auto s = brivok_io::pdf::sheet(mixed(), model(), {});
        benchmark::DoNotOptimize(s);
    }
}

void BM_MixedSvg(benchmark::State& state) {
    export_bytes(state, [] { return brivok_io::write_framed(mixed(), "out.svg", std::nullopt); });
}

}  // namespace

BENCHMARK(BM_MixedPng)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MixedPngDisplayList)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MixedPngDisplayListOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MixedPngPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MixedPngEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MixedPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MixedPdfSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MixedSvg)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

}  // namespace io_export_mixed_bench
