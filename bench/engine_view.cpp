// The drawing summary and the entity query on large drawings, as the console's info mode and the
// MCP server call them through the session. Both should cost one pass over the current space
// (the counts and extents, the match count) plus what they return: compare the thousand-entity
// and the million-entity drawings, and the page sizes. The summary of a drawing as it was opened
// takes its counts and extents from the opening's measure and costs no pass; once it is edited it
// makes that pass again.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/session.hpp"

namespace engine_view_bench {

using namespace brivok_engine;
using brivok_doc::Drawing;
using brivok_doc::Space;
namespace ent = brivok_doc::entity;

namespace {

// Lines on a grid, every tenth entity a circle, every third on layer "A".
std::shared_ptr<const Drawing> grid(std::size_t n) {
    static std::map<std::size_t, std::shared_ptr<const Drawing>> made;
    auto& d = made[n];
    if (d) return d;
    const std::string layers[] = {"A", "0"};
    auto fresh = std::make_shared<Drawing>(Drawing::new_imperial());
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000);
        const double y = static_cast<double>(i / 1000);
        ent::Common c;
        c.layer = layers[i % 3 == 0 ? 0 : 1];
        ent::EntityKind kind = i % 10 == 0 ? ent::EntityKind(ent::Circle{{x, y, 0}, 0.4})
                                           : ent::EntityKind(ent::Line{{x, y, 0}, {x + 0.8, y + 0.3, 0}});
        (void)fresh->add(Space::model(), std::move(c), std::move(kind));
    }
    d = std::move(fresh);
    return d;
}

Session session_on(std::size_t n, bool edited = false) {
    Session s = Session::empty();
    s.open_drawing(grid(n), "bench", std::nullopt);
    // A drawing made its own copy, as the first edit makes it: no longer the one opened.
    if (edited) (void)s.doc_mut();
    return s;
}

void run(benchmark::State& state, std::string_view id, const char* params, bool edited = false) {
    Session s = session_on(static_cast<std::size_t>(state.range(0)), edited);
    const Json p = brivok_doc::json::parse(params).value();
    for (auto _ : state) {
        auto r = s.execute(id, p);
        if (!r) state.SkipWithError(r.error().text().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_InspectWithoutEntities(benchmark::State& state) { run(state, "drawing.inspect", R"({"entities":false})"); }
void BM_InspectEditedWithoutEntities(benchmark::State& state) { run(state, "drawing.inspect", R"({"entities":false})", true); }
void BM_InspectFirst200(benchmark::State& state) { run(state, "drawing.inspect", "{}"); }
void BM_EntitiesPage100(benchmark::State& state) { run(state, "entities", R"({"limit":100,"offset":1000})"); }
void BM_EntitiesCirclesOnA(benchmark::State& state) { run(state, "entities", R"({"type":"CIRCLE","layer":"a","limit":100})"); }
// A small crossing window: through the spatial index once it is built (the first call builds it).
void BM_EntitiesWindow(benchmark::State& state) { run(state, "entities", R"({"window":[[100,10],[120,20]],"limit":100})"); }

}  // namespace

BENCHMARK(BM_InspectWithoutEntities)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectEditedWithoutEntities)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectFirst200)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntitiesPage100)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntitiesCirclesOnA)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntitiesWindow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace engine_view_bench
