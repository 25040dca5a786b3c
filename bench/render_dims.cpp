// Dimension geometry and drawing: a dimension-heavy drawing (linear, aligned, radial, angular
// and ordinate dimensions in equal parts, some with tolerances) computed and drawn through the
// per-entity entry, and the geometry alone as object snaps and the DXF writer compute it. Each
// dimension lays its text out a few times (measuring and placing), which dominates the cost.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "render/builder.hpp"
#include "render/dim/dimension.hpp"
#include "render/entity.hpp"

namespace render_dims_bench {

namespace be = brivok_doc::entity;
using brivok_geom::Mat3;
using brivok_geom::Vec3;

namespace {

be::Dimension dimension_at(std::size_t i) {
    const double x = static_cast<double>(i % 100) * 20.0;
    const double y = static_cast<double>(i / 100) * 20.0;
    be::Dimension d;
    switch (i % 5) {
        case 0:
            d.kind = be::DimKind::linear(0.0);
            d.p13 = Vec3(x, y, 0);
            d.p14 = Vec3(x + 10, y + 3, 0);
            d.defpt = Vec3(x, y + 5, 0);
            break;
        case 1:
            d.kind = be::DimKind::of(be::DimKind::Tag::Aligned);
            d.p13 = Vec3(x, y, 0);
            d.p14 = Vec3(x + 6, y + 8, 0);
            d.defpt = Vec3(x - 1, y + 1, 0);
            break;
        case 2:
            d.kind = be::DimKind::of(be::DimKind::Tag::Diameter);
            d.defpt = Vec3(x - 4, y, 0);
            d.p15 = Vec3(x + 4, y, 0);
            break;
        case 3:
            d.kind = be::DimKind::of(be::DimKind::Tag::Angular3P);
            d.p15 = Vec3(x, y, 0);
            d.p13 = Vec3(x + 8, y, 0);
            d.p14 = Vec3(x + 5, y + 5, 0);
            d.defpt = Vec3(x + 6, y + 2, 0);
            break;
        default:
            d.kind = be::DimKind::ordinate(true);
            d.defpt = Vec3(0, 0, 0);
            d.p13 = Vec3(x, y, 0);
            d.p14 = Vec3(x + 2, y + 4, 0);
            break;
    }
    d.style = i % 3 == 0 ? "Toleranced" : "Standard";
    return d;
}

const brivok_doc::Drawing& drawing_of(std::size_t n) {
    static std::size_t built = 0;
    static brivok_doc::Drawing d;
    if (built == n) return d;
    d = brivok_doc::Drawing::bare();
    brivok_doc::tables::DimStyle tol;
    tol.name = "Toleranced";
    tol.tolerance = true;
    tol.tolPlus = 0.2;
    tol.tolMinus = 0.1;
    tol.textAbove = 1;
    d.dim_styles.push_back(tol);
    for (std::size_t i = 0; i < n; ++i) (void)d.add(brivok_doc::Space::model(), be::Common{}, dimension_at(i));
    built = n;
    return d;
}

void BM_DrawDimensions(benchmark::State& state) {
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
        prims = b.take().prims.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["prims"] = static_cast<double>(prims);
}
BENCHMARK(BM_DrawDimensions)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_DimensionGeometry(benchmark::State& state) {
    const brivok_doc::Drawing& d = drawing_of(1'000);
    std::size_t lines = 0;
    for (auto _ : state) {
        for (const auto& e : d.model) {
            const auto* dim = e->kind.get_if<be::EntityKind::Type::Dimension>();
            lines += brivok_render::dimension_in(d, *dim).lines.size();
        }
    }
    benchmark::DoNotOptimize(lines);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1'000));
}
BENCHMARK(BM_DimensionGeometry)->Unit(benchmark::kMillisecond);

// The geometry as a save's dimension blocks take it: no glyphs laid out, with and without the
// plain text (Arg 1 and 0). The styles and text settings are found once, as the save does for
// dimensions without overrides; the measurements differ, so each text is laid out anew.
void BM_DimensionGeometryForBlocks(benchmark::State& state) {
    const brivok_doc::Drawing& d = drawing_of(10'000);
    std::vector<std::pair<brivok_doc::tables::DimStyle, brivok_render::DimTextSettings>> inputs;
    for (const char* name : {"Standard", "Toleranced"}) {
        be::Dimension named;
        named.style = name;
        brivok_doc::tables::DimStyle style = brivok_render::effective_dim_style(d, named);
        brivok_render::DimTextSettings settings = brivok_render::dim_text(d, style);
        settings.glyphs = false;
        settings.plain = state.range(0) != 0;
        inputs.emplace_back(std::move(style), settings);
    }
    std::size_t n = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        for (const auto& e : d.model) {
            const auto* dim = e->kind.get_if<be::EntityKind::Type::Dimension>();
            const auto& [style, settings] = inputs[dim->style == "Standard" ? 0 : 1];
            lines += brivok_render::dim::dimension_geometry_with(*dim, style, 1.0, settings).lines.size();
            ++n;
        }
    }
    benchmark::DoNotOptimize(lines);
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_DimensionGeometryForBlocks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace render_dims_bench
