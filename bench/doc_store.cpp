// The drawing's entity store: filling it, finding entities by handle (the most called operation
// of the program), and the copy-then-change of every undo snapshot, at a million entities.
#include <atomic>
#include <random>

#include <benchmark/benchmark.h>

#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"

namespace doc_store_bench {

using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::Space;
using brivok_doc::entity::Entity;
using brivok_doc::entity::Insert;

namespace {

constexpr std::uint64_t kMillion = 1'000'000;

Insert reference(double x) {
    Insert ins;
    ins.block = "B";
    ins.insert = {x, 0.0, 0.0};
    return ins;
}

const Drawing& million() {
    static const Drawing d = [] {
        Drawing m = Drawing::bare();
        for (std::uint64_t i = 0; i < kMillion; ++i) (void)m.add(Space::model(), {}, reference(double(i)));
        return m;
    }();
    return d;
}

std::vector<Handle> random_handles(std::size_t n) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::uint64_t> pick(256, 256 + kMillion - 1);
    std::vector<Handle> hs(n);
    for (auto& h : hs) h = Handle(pick(rng));
    return hs;
}

}  // namespace

// Drawing::add of a million block references into model space.
static void BM_AddMillion(benchmark::State& state) {
    for (auto _ : state) {
        Drawing d = Drawing::bare();
        for (std::uint64_t i = 0; i < kMillion; ++i) {
            benchmark::DoNotOptimize(d.add(Space::model(), {}, reference(double(i))));
        }
        state.PauseTiming();
        d = Drawing();  // freeing a million entities is not part of adding them
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMillion));
}
BENCHMARK(BM_AddMillion)->Unit(benchmark::kMillisecond);

// EntityStore::get of random handles in a million-entity store.
static void BM_GetRandom(benchmark::State& state) {
    const Drawing& d = million();
    const auto hs = random_handles(1 << 16);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.model.get(hs[k++ & 0xFFFF]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_GetRandom);

// The same through Drawing::entity, which tries model space and then each layout.
static void BM_DrawingEntityRandom(benchmark::State& state) {
    const Drawing& d = million();
    const auto hs = random_handles(1 << 16);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.entity(hs[k++ & 0xFFFF]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DrawingEntityRandom);

// Copying a million-entity drawing (an undo snapshot): proportional to the chunks, not the
// entities.
static void BM_CloneMillion(benchmark::State& state) {
    const Drawing& d = million();
    for (auto _ : state) {
        Drawing copy = d;
        benchmark::DoNotOptimize(copy.model.len());
    }
    state.counters["chunks"] = static_cast<double>(d.model.chunk_count());
}
BENCHMARK(BM_CloneMillion)->Unit(benchmark::kMicrosecond);

// Copy, then change one entity: copies one chunk's pointer list and that entity.
static void BM_CloneAndModifyOne(benchmark::State& state) {
    const Drawing& d = million();
    const auto hs = random_handles(1 << 10);
    std::size_t k = 0;
    for (auto _ : state) {
        Drawing copy = d;
        auto r = copy.modify_entity(hs[k++ & 0x3FF], [](Entity& e) { e.common.layer = "Changed"; });
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CloneAndModifyOne)->Unit(benchmark::kMicrosecond);

// Copy, then add one entity: also copies one of the 64 index shards.
static void BM_CloneAndAddOne(benchmark::State& state) {
    const Drawing& d = million();
    for (auto _ : state) {
        Drawing copy = d;
        benchmark::DoNotOptimize(copy.add(Space::model(), {}, reference(0.0)));
    }
}
BENCHMARK(BM_CloneAndAddOne)->Unit(benchmark::kMicrosecond);

namespace {

// A copy of each entity moved by one unit, as a whole-drawing MOVE makes it.
brivok_doc::store::EntityPtr moved(const Entity& e) {
    auto copy = std::make_shared<Entity>(e);
    copy->kind.transform(brivok_geom::Mat3::translation(1.0, 0.0));
    return copy;
}

class MoveEach final : public brivok_doc::store::EntityStore::EntityEdit {
public:
    void workers(std::size_t) override {}
    brivok_doc::store::EntityPtr edit(std::size_t, std::size_t, const Entity& e) override { return moved(e); }
};

}  // namespace

// Every entity of the million replaced by a moved copy, in a copy of the drawing (the undo step
// keeps the chunks before): arg 0 looks them all up into a list, copies them side by side and
// puts the list in place (two lookups and two lists of a million); arg 1 edits them in place with
// one lookup, each chunk made anew beside the others. The wall time is what a MOVE of everything
// spends in the store and the copies.
static void BM_EditEveryEntity(benchmark::State& state) {
    const Drawing& d = million();
    const std::vector<Handle> all = d.model.handles();
    for (auto _ : state) {
        Drawing copy = d;
        if (state.range(0) == 0) {
            std::vector<brivok_doc::store::EntityPtr> list = copy.model.get_many(all);
            std::atomic<std::size_t> next{0};
            brivok_base::parallel_tasks(brivok_base::hardware_threads(), [&](std::size_t) {
                for (std::size_t run; (run = next.fetch_add(1)) * 1024 < list.size();) {
                    for (std::size_t i = run * 1024; i < std::min(list.size(), (run + 1) * 1024); ++i) list[i] = moved(*list[i]);
                }
            });
            if (!copy.model.replace_many(std::move(list))) state.SkipWithError("not replaced");
        } else {
            MoveEach each;
            if (copy.model.edit_many(all, each) != all.size()) state.SkipWithError("not replaced");
        }
        state.PauseTiming();
        copy = Drawing();  // freeing the copies is not part of making them
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMillion));
}
BENCHMARK(BM_EditEveryEntity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace doc_store_bench
