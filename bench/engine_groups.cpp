// Groups and the selection tools on large drawings: the group upkeep that runs after every command
// (commands that leave the drawing alone exit before any lookup; commands that change it check every
// member once), quick select with a wildcard over 2,000,000 objects, select similar with 10,000
// reference objects, the group expansion of a large window selection, and groups made one at a
// time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/pick.hpp"
#include "engine/session.hpp"

namespace engine_groups_bench {

using namespace brivok_engine;
using brivok_doc::Space;
namespace ent = brivok_doc::entity;

namespace {

// A session whose model space holds n lines on ten layers, and `groups` groups of `members` lines
// each (consecutive handles).
Session drawing(std::size_t n, std::size_t groups, std::size_t members) {
    Session s = Session::create();
    auto* d = *s.doc_mut();
    static const char* const kLayers[] = {"Walls", "Doors", "Windows", "Furniture", "Dims",
                                          "Text",  "Grid",  "Hatch",   "Wall-Ext",  "Notes"};
    std::vector<Handle> handles;
    handles.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        ent::Common c;
        c.layer = kLayers[i % 10];
        const double y = static_cast<double>(i);
        handles.push_back(*d->add_as_is(Space::model(), c, ent::Line{{0, y, 0}, {1 + static_cast<double>(i % 7), y, 0}}));
    }
    for (std::size_t g = 0; g < groups; ++g) {
        brivok_doc::tables::Group group{fmt::format("G{}", g), "", {}, true};
        group.members.assign(handles.begin() + static_cast<std::ptrdiff_t>(g * members),
                             handles.begin() + static_cast<std::ptrdiff_t>((g + 1) * members));
        d->groups.push_back(std::move(group));
    }
    return s;
}

Session& grouped() {
    static Session s = drawing(1'000'000, 10'000, 100);
    return s;
}

}  // namespace

// 1,000 commands that leave the drawing as it was: the upkeep returns before any lookup.
static void BM_UpkeepUnchangedCommands(benchmark::State& state) {
    Session& s = grouped();
    const Json params = Json::parse(R"({"value":1})");
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(s.execute("pickstyle", params));
    }
}
BENCHMARK(BM_UpkeepUnchangedCommands)->Unit(benchmark::kMillisecond);

// One command that changes the drawing: every member of the 10,000 groups is looked up once, and
// nothing is copied while they all live.
static void BM_UpkeepAfterChange(benchmark::State& state) {
    Session& s = grouped();
    for (auto _ : state) cmd::groups::after_command(s, nullptr);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
}
BENCHMARK(BM_UpkeepAfterChange)->Unit(benchmark::kMillisecond);

// N groups made one GROUP at a time through the session, each of one line: every step keeps the
// drawing before it for undo, so this measures what a version of the group table costs to make.
static void BM_GroupOneAtATime(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Session>(drawing(n, 0, 0));
        std::vector<Json> params;
        params.reserve(n);
        for (std::size_t i = 0; i < n; ++i) params.push_back(Json{{"handles", Json::array({Handle(0x100 + i).hex()})}});
        state.ResumeTiming();
        for (const Json& p : params) benchmark::DoNotOptimize(s->execute("group", p));
        state.PauseTiming();
        if ((*s->doc())->groups.size() != n) state.SkipWithError("a group was not made");
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_GroupOneAtATime)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Quick select by a wildcard on the layer over 2,000,000 lines.
static void BM_QSelectWildcard(benchmark::State& state) {
    static Session s = drawing(2'000'000, 0, 0);
    const Json params = Json::parse(R"({"property":"layer","operator":"*","value":"w*a?l*"})");
    for (auto _ : state) benchmark::DoNotOptimize(s.execute("qselect", params));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2'000'000);
}
BENCHMARK(BM_QSelectWildcard)->Unit(benchmark::kMillisecond)->Iterations(3);

// Quick select on a measured property, which builds each object's property record.
static void BM_QSelectMeasured(benchmark::State& state) {
    static Session s = drawing(200'000, 0, 0);
    const Json params = Json::parse(R"({"property":"length","operator":">","value":3})");
    for (auto _ : state) benchmark::DoNotOptimize(s.execute("qselect", params));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 200'000);
}
BENCHMARK(BM_QSelectMeasured)->Unit(benchmark::kMillisecond)->Iterations(3);

// Select similar with 10,000 reference objects over 1,000,000 lines (layer and name, then every bit).
static void BM_SelectSimilar(benchmark::State& state) {
    Session& s = grouped();
    Json refs = Json::array();
    for (std::size_t i = 0; i < 10'000; ++i) refs.push_back(Handle(0x100 + i * 97).hex());
    const Json params{{"handles", refs}, {"mode", state.range(0)}};
    for (auto _ : state) benchmark::DoNotOptimize(s.execute("selectsimilar", params));
}
BENCHMARK(BM_SelectSimilar)->Arg(130)->Arg(255)->Unit(benchmark::kMillisecond)->Iterations(3);

// A window that picked 100,000 objects, each a member of one of 10,000 groups of 100: the
// expansion adds the rest of the 1,000 groups it meets.
static void BM_ExpandWindow(benchmark::State& state) {
    Session& s = grouped();
    std::vector<Handle> picked;
    for (std::size_t i = 0; i < 100'000; ++i) picked.push_back(Handle(0x100 + i));
    for (auto _ : state) benchmark::DoNotOptimize(cmd::groups::pick::expand(s, picked));
}
BENCHMARK(BM_ExpandWindow)->Unit(benchmark::kMillisecond);

}  // namespace engine_groups_bench
