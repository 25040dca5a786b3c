// Display list building: every entity of a model space through the per-entity entry and the
// builder, as exporting or previewing a drawing does. The drawing is a plan-like mix on a handful
// of layers, some entities dashed; building should stay linear in the number of entities.
#include <benchmark/benchmark.h>

#include <string>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "bench/plan_kinds.hpp"
#include "render/builder.hpp"
#include "render/entity.hpp"

namespace be = brivok_doc::entity;
using brivok_geom::Mat3;
using brivok_geom::Vec3;

namespace {

const brivok_doc::Drawing& drawing_of(std::size_t n) {
    static std::size_t built = 0;
    static brivok_doc::Drawing d;
    if (built == n) return d;
    d = brivok_doc::Drawing::bare();
    for (const char* name : {"Walls", "Doors", "Furniture", "Hidden"}) d.layers.emplace_back(name);
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Dashed", "", {0.25, -0.125}));
    static const char* layers[] = {"0", "Walls", "Doors", "Furniture", "Hidden"};
    for (std::size_t i = 0; i < n; ++i) {
        be::Common c;
        c.layer = layers[i % 5];
        if (i % 5 == 4) c.linetype = "Dashed";
        if (i % 7 == 0) c.color = brivok_color::Color::index(static_cast<std::uint8_t>(1 + i % 9));
        (void)d.add(brivok_doc::Space::model(), std::move(c), brivok_bench::plan_kind(i));
    }
    built = n;
    return d;
}

void BM_BuildModelSpace(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const brivok_doc::Drawing& d = drawing_of(n);
    const brivok_render::RenderOptions options;
    std::uint64_t prims = 0;
    for (auto _ : state) {
        brivok_render::Builder b(d, options, nullptr, false);
        for (const auto& e : d.model) {
            const brivok_render::Ctx ctx = brivok_render::top_ctx(d, Mat3::identity(), e->handle.value(), {}, {});
            brivok_render::entity(b, ctx, *e);
        }
        const brivok_render::DisplayList l = b.take();
        prims = l.prims.size();
        benchmark::DoNotOptimize(l.extents);
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
    state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_BuildModelSpace)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
