// Extents of a realistic drawing of 100,000 entities: lines, arcs, polylines with widths, texts,
// references to a few shared blocks (nested two deep), and dimensions, each with its own block of
// graphics and some with overrides. Measured the way the spatial index builds its boxes (one box
// per entity), one by one with a cache per entity as entity_bounds does, and in one pass with a
// measurer that shares the block cache; and Drawing::extents of model space.
#include <benchmark/benchmark.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/json.hpp"

namespace doc_extents_bench {

namespace be = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::Space;
using brivok_doc::tables::Block;

namespace {

constexpr int kEntities = 100'000;

std::string numbered(const char* prefix, int i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

// A block of `n` lines, and `refs` references to the block `inner` when given.
std::shared_ptr<Block> block(const std::string& name, int n, const std::string& inner, int refs, std::uint64_t& h) {
    auto b = std::make_shared<Block>(name);
    for (int i = 0; i < n; ++i) {
        (void)b->entities.push(be::Entity{Handle(h++), {}, be::Line{{double(i), 0, 0}, {double(i), 1, 0}}});
    }
    for (int i = 0; i < refs; ++i) {
        be::Insert r;
        r.block = inner;
        r.insert = {double(i) * 3, 5, 0};
        (void)b->entities.push(be::Entity{Handle(h++), {}, r});
    }
    return b;
}

const Drawing& drawing() {
    static const Drawing d = [] {
        Drawing m = Drawing::new_metric();
        std::uint64_t h = 0x10000000;  // block contents, apart from the entities' handles
        m.blocks.emplace("PART", block("PART", 40, "", 0, h));
        m.blocks.emplace("ASSY", block("ASSY", 10, "PART", 8, h));
        int dims = 0;
        for (int i = 0; i < kEntities; ++i) {
            const double x = double(i % 1000) * 10.0, y = double(i / 1000) * 10.0;
            be::Common c;
            switch (i % 10) {
            case 0: case 1: case 2: (void)m.add(Space::model(), c, be::Line{{x, y, 0}, {x + 7, y + 3, 0}}); break;
            case 3: (void)m.add(Space::model(), c, be::Arc{{x, y, 0}, 2, 0.3, 2.5}); break;
            case 4: {
                be::LwPolyline p;
                p.vertices = {{{x, y}, 0.4, 0.1, 0.3}, {{x + 3, y}, 0, 0, 0}, {{x + 3, y + 3}}};
                (void)m.add(Space::model(), c, p);
                break;
            }
            case 5: {
                be::Text t;
                t.insert = {x, y, 0};
                t.height = 2.5;
                t.value = "Part number 1234";
                (void)m.add(Space::model(), c, t);
                break;
            }
            case 6: case 7: {
                be::Insert r;
                r.block = i % 20 == 6 ? "ASSY" : "PART";
                r.insert = {x, y, 0};
                r.rotation = 0.5;
                (void)m.add(Space::model(), c, r);
                break;
            }
            default: {
                // A dimension with its own block of graphics, as files hold them.
                const std::string name = numbered("*D", ++dims);
                m.blocks.emplace(name, block(name, 6, "", 0, h));
                be::Dimension dim;
                dim.style = "ISO-25";
                dim.p13 = {x, y, 0};
                dim.p14 = {x + 8, y, 0};
                dim.defpt = {x + 8, y + 4, 0};
                dim.block = name;
                if (i % 3 == 0) dim.overrides.edit()["DIMTXT"] = 3.5;
                (void)m.add(Space::model(), c, dim);
            }
            }
        }
        return m;
    }();
    return d;
}

}  // namespace

// One box per entity with entity_bounds: a new block cache each time.
static void BM_EntityBoundsEach(benchmark::State& state) {
    const Drawing& d = drawing();
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& e : d.model) sum += brivok_doc::extents::entity_bounds(d, *e, 0).max.x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEntities);
}
BENCHMARK(BM_EntityBoundsEach)->Unit(benchmark::kMillisecond);

// One box per entity through a measurer: each block measured once for the pass.
static void BM_MeasurerPass(benchmark::State& state) {
    const Drawing& d = drawing();
    for (auto _ : state) {
        brivok_doc::extents::Measurer measure(d);
        double sum = 0.0;
        for (const auto& e : d.model) sum += measure.entity_bounds(*e).max.x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEntities);
}
BENCHMARK(BM_MeasurerPass)->Unit(benchmark::kMillisecond);

// The extents of model space (visibility, measure, union).
static void BM_DrawingExtents(benchmark::State& state) {
    const Drawing& d = drawing();
    for (auto _ : state) benchmark::DoNotOptimize(d.extents(Space::model()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEntities);
}
BENCHMARK(BM_DrawingExtents)->Unit(benchmark::kMillisecond);

namespace {

// A drawing as a file gives one: long polylines whose vertices lie all over it (an arc at one
// vertex in eight), texts and multiline texts, and lines between, 200,000 entities in all.
const Drawing& spread_drawing() {
    static const Drawing d = [] {
        Drawing m = Drawing::new_metric();
        std::uint64_t seed = 12345;
        auto next = [&] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(seed >> 11) / 9007199254740992.0;
        };
        auto c = [&] { return next() * 10000.0 - 5000.0; };
        for (int i = 0; i < 200'000; ++i) {
            be::Common common;
            switch (i % 8) {
            case 0: case 1: {
                be::LwPolyline p;
                const int n = 2 + static_cast<int>(next() * 39);
                for (int k = 0; k < n; ++k) p.vertices.push_back({{c(), c()}, next() < 0.125 ? 0.41421356237309503 : 0.0});
                (void)m.add(Space::model(), common, p);
                break;
            }
            case 2: {
                be::Text t;
                t.insert = {c(), c(), 0};
                t.height = 2.5;
                t.rotation = 1.5707963267948966;
                t.value = "Room " + std::to_string(i % 1000) + " finish schedule";
                (void)m.add(Space::model(), common, t);
                break;
            }
            case 3: {
                be::MText t;
                t.insert = {c(), c(), 0};
                t.height = 2.5;
                t.width = 40;
                t.contents = "{\\fArial|b0|i0;Notes}\\PAll dimensions in millimetres unless noted";
                (void)m.add(Space::model(), common, t);
                break;
            }
            default: (void)m.add(Space::model(), common, be::Line{{c(), c(), 0}, {c(), c(), 0}}); break;
            }
        }
        return m;
    }();
    return d;
}

}  // namespace

// The extents of that drawing's model space: most entities lie inside what is measured before them.
static void BM_DrawingExtentsSpread(benchmark::State& state) {
    const Drawing& d = spread_drawing();
    for (auto _ : state) benchmark::DoNotOptimize(d.extents(Space::model()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 200'000);
}
BENCHMARK(BM_DrawingExtentsSpread)->Unit(benchmark::kMillisecond);

}  // namespace doc_extents_bench
