// Writing a drawing as DXF: the tag list of a million-entity drawing and its ASCII and binary
// serialisation through the front door, as a save does. Bytes processed are bytes of output.
// Also the tag list of a drawing that keeps many foreign objects from the file it was read from,
// which the round trip merges back under new handles, and the save of the million-entity drawing
// read back from its own file.
#include <benchmark/benchmark.h>

#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <optional>
#include <random>

#include "base/pages.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/foreign.hpp"
#include "dxf/tag.hpp"
#include "dxf/version.hpp"
#include "io/dxf_write/entity.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/dxf_write/writer.hpp"
#include "io/front_door.hpp"
#include "bench/dxf_save.hpp"

namespace dxf_write_bench {

using namespace brivok_doc;
using namespace brivok_doc::entity;

namespace {

constexpr std::uint64_t kEntities = 1'000'000;

// A plan-like mix: walls as lines and polylines, circles and arcs for fittings, short labels;
// coordinates in millimetres with a tenth of a millimetre of precision, on a handful of layers.
const Drawing& million() {
    static const Drawing d = [] {
        Drawing m = Drawing::new_metric();
        for (const char* name : {"Walls", "Doors", "Furniture", "Text", "Grid"}) m.layers.emplace_back(name);
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> coord(0.0, 200000.0);
        std::uniform_real_distribution<double> size(50.0, 3000.0);
        auto at = [&] { return std::round(coord(rng) * 10) / 10; };
        const char* layers[] = {"Walls", "Doors", "Furniture", "Text", "Grid"};
        for (std::uint64_t i = 0; i < kEntities; ++i) {
            Common c;
            c.layer = layers[i % 5];
            double x = at(), y = at();
            switch (i % 10) {
            case 0: case 1: case 2: case 3:
                (void)m.add(Space::model(), c, Line{{x, y, 0}, {x + std::round(size(rng)), y, 0}});
                break;
            case 4: case 5: {
                LwPolyline p;
                double w = std::round(size(rng)), h = std::round(size(rng));
                p.vertices = {{{x, y}, 0, 0, 0}, {{x + w, y}, 0, 0, 0}, {{x + w, y + h}, 0, 0, 0}, {{x, y + h}, 0, 0, 0}};
                p.closed = true;
                (void)m.add(Space::model(), c, p);
                break;
            }
            case 6: (void)m.add(Space::model(), c, Circle{{x, y, 0}, std::round(size(rng)) / 4}); break;
            case 7: (void)m.add(Space::model(), c, Arc{{x, y, 0}, std::round(size(rng)), 0.0, 1.5707963267948966}); break;
            default: {
                Text t;
                t.insert = {x, y, 0};
                t.height = 250;
                t.value = "Room " + std::to_string(i);
                t.style = "Standard";
                (void)m.add(Space::model(), c, t);
                break;
            }
            }
        }
        return m;
    }();
    return d;
}

void write(benchmark::State& state, bool binary) {
    const Drawing& d = million();
    brivok_bench::save_dxf(state, d, binary);
}

// A metric drawing that kept `n` records of another application: one dictionary under the root
// listing them all, each record pointing back at the dictionary.
Drawing with_foreign(std::size_t n) {
    Drawing d = Drawing::new_metric();
    auto f = std::make_shared<Foreign>();
    const Handle dict(0x100000);
    const std::string dict_hex = dict.hex();
    ForeignObject root{"DICTIONARY", {{5, dict_hex}, {330, "C"}, {100, "AcDbDictionary"}, {281, "1"}}, dict};
    root.tags.reserve(n * 2 + 4);
    f->objects.reserve(n + 1);
    f->objects.push_back(std::move(root));
    for (std::size_t i = 0; i < n; ++i) {
        const Handle h(0x200000 + i);
        std::string name(1, 'R');
        name += std::to_string(i);
        f->objects[0].tags.push_back({3, std::move(name)});
        f->objects[0].tags.push_back({350, h.hex()});
        f->objects.push_back({"XRECORD",
                              {{5, h.hex()}, {330, dict_hex}, {100, "AcDbXrecord"}, {280, "1"}, {1, "payload"}, {40, "2.5"}},
                              h});
    }
    f->root_entries.emplace_back("MY_APP_DATA", dict);
    f->refs.emplace(Handle(0xC), Identity{"NOD", ""});
    d.foreign = std::move(f);
    return d;
}

// Lines with dimensions among them, none keeping a block (each gets one made with its text laid
// out), as a drawing read from a file that never held their blocks.
const Drawing& dimensioned() {
    static const Drawing d = [] {
        Drawing m = Drawing::new_metric();
        std::mt19937_64 rng(13);
        std::uniform_real_distribution<double> coord(0.0, 100000.0);
        std::uniform_real_distribution<double> size(100.0, 5000.0);
        auto at = [&] { return std::round(coord(rng) * 10) / 10; };
        for (std::uint64_t i = 0; i < 200'000; ++i) {
            const double x = at(), y = at(), w = std::round(size(rng));
            (void)m.add(Space::model(), Common{}, Line{{x, y, 0}, {x + w, y, 0}});
            if (i % 4 != 0) continue;
            Dimension dim;
            dim.kind = i % 8 == 0 ? DimKind::linear(0.0) : DimKind::of(DimKind::Tag::Aligned);
            dim.p13 = {x, y, 0};
            dim.p14 = {x + w, y, 0};
            dim.defpt = {x + w, y + 400, 0};
            dim.textMid = {x + w / 2, y + 400, 0};
            dim.measurement = w;
            dim.style = "Standard";
            (void)m.add(Space::model(), Common{}, dim);
        }
        return m;
    }();
    return d;
}

}  // namespace

// The tag list of the dimensioned drawing with the box of model space less its dimensions given,
// as a save after an open measures it: planning the dimensions' blocks, their text points and
// the extents they add is most of it.
static void BM_DxfTagsDimensions(benchmark::State& state) {
    const Drawing& d = dimensioned();
    std::optional<brivok_geom::Bounds2> rest;
    (void)brivok_doc::extents::store_extents(d, d.model, {}, &rest);
    std::size_t n = 0;
    for (auto _ : state) {
        auto tags = brivok_io::dxf_write::tags(d, brivok_dxf::Version::AC1032, rest);
        if (!tags) state.SkipWithError(tags.error().display().c_str());
        n = tags ? tags->size() : 0;
        benchmark::DoNotOptimize(tags);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 50'000));
    state.counters["tags"] = static_cast<double>(n);
}
BENCHMARK(BM_DxfTagsDimensions)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with the heaps of a conversion: each thread's heap made writable whole as it is made.
// Only heaps made after the setting have it: run it in a process of its own (--benchmark_filter)
// to see it, against BM_DxfTagsDimensions run alone.
static void BM_DxfTagsDimensionsConvertHeaps(benchmark::State& state) {
#if defined(__GLIBC__)
    (void)mallopt(M_TOP_PAD, 64 << 20);
#endif
    BM_DxfTagsDimensions(state);
#if defined(__GLIBC__)
    (void)mallopt(M_TOP_PAD, 128 * 1024);  // the C library's default
#endif
}
BENCHMARK(BM_DxfTagsDimensionsConvertHeaps)->Unit(benchmark::kMillisecond)->Iterations(5);

// The tag list of a drawing keeping 100,000 and 1,000,000 foreign objects: the merge stays linear.
static void BM_DxfTagsForeignObjects(benchmark::State& state) {
    const Drawing d = with_foreign(static_cast<std::size_t>(state.range(0)));
    const std::size_t n = brivok_bench::time_tag_list(state, d);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * static_cast<std::size_t>(state.range(0))));
    state.counters["tags"] = static_cast<double>(n);
}
BENCHMARK(BM_DxfTagsForeignObjects)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tag list alone.
static void BM_DxfTagsMillion(benchmark::State& state) {
    const Drawing& d = million();
    const std::size_t n = brivok_bench::time_tag_list(state, d);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
// A whole ASCII DXF save: tags, then the serialiser.
static void BM_DxfWriteAsciiMillion(benchmark::State& state) { write(state, false); }
// A whole binary DXF save.
static void BM_DxfWriteBinaryMillion(benchmark::State& state) { write(state, true); }

// The million-entity drawing as read back from its own ASCII file: saving it again gives every
// record the handle it was read with, which merges the kept handles into the whole list.
const Drawing& million_read_back() {
    static const Drawing d = [] {
        auto text = brivok_io::write_with(million(), "plan.dxf", brivok_io::WriteOptions{false, 5});
        auto read = brivok_io::read(text ? *text : std::string(), "plan.dxf");
        return read ? std::move(*read) : Drawing::new_metric();
    }();
    return d;
}
static void BM_DxfResaveMillion(benchmark::State& state) {
    const Drawing& d = million_read_back();
    if (d.model.len() < kEntities) state.SkipWithError("the drawing did not read back");
    brivok_bench::save_dxf(state, d, false);
}
// The tag list alone of the drawing read back: against BM_DxfTagsMillion, what the closing steps
// of a write of a read drawing cost (the written records keyed and given their read handles
// again, what the drawing kept merged back in).
static void BM_DxfTagsResaveMillion(benchmark::State& state) {
    const Drawing& d = million_read_back();
    if (d.model.len() < kEntities) state.SkipWithError("the drawing did not read back");
    const std::size_t n = brivok_bench::time_tag_list(state, d);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

BENCHMARK(BM_DxfTagsMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfResaveMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfTagsResaveMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfWriteAsciiMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfWriteBinaryMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text of one real, by kind: 0 whole numbers, 1 four decimals (snapped coordinates), 2 full
// precision (computed points, the shortest round-trip digits).
static void BM_DxfFormatReal(benchmark::State& state) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> coord(-5000.0, 5000.0);
    std::vector<double> values(1 << 16);
    for (double& v : values) {
        const double c = coord(rng);
        v = state.range(0) == 0 ? std::round(c) : state.range(0) == 1 ? std::round(c * 1e4) / 1e4 : c;
    }
    char buf[brivok_dxf::max_real_chars];
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const double v : values) bytes += brivok_dxf::format_real_to(buf, v);
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_DxfFormatReal)->DenseRange(0, 2);

// An angle in radians as the degrees written, by kind: 0 typed (whole degrees and tenths, zero
// among them), 1 computed (any radians).
static void BM_DxfDegrees(benchmark::State& state) {
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> turn(-6.3, 6.3);
    std::uniform_int_distribution<int> tenths(0, 3600);
    std::vector<double> values(1 << 16);
    for (double& v : values)
        v = state.range(0) == 0 ? tenths(rng) / 10.0 * brivok_io::dxf_write::kRadPerDeg : turn(rng);
    for (auto _ : state) {
        double sum = 0.0;
        for (const double v : values) sum += brivok_io::dxf_write::degrees(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_DxfDegrees)->DenseRange(0, 1);

// One part's room of fresh memory (96 MB, mapped afresh for each list) filled with 2.5 million
// groups, as a part of a large write fills its own.
static void BM_DxfPartRoom(benchmark::State& state) {
    constexpr std::size_t kRoom = 4'000'000, kGroups = 2'500'000;
    for (auto _ : state) {
        brivok_io::dxf_write::W part(0x100);
        part.tags.reserve(kRoom);
        for (std::size_t i = 0; i < kGroups; ++i) part.f(10, static_cast<double>(i));
        benchmark::DoNotOptimize(part.tags.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kGroups));
}
BENCHMARK(BM_DxfPartRoom)->Unit(benchmark::kMillisecond);

}  // namespace dxf_write_bench
