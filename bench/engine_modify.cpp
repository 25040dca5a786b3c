// The transform commands through the session's JSON path on large drawings:
//   - COPY: 100 calls each copying 10,000 lines (one call with "count" 100 would be refused by
//     MAXARRAY), so the drawing grows to a million entities while every call appends 10,000;
//   - MOVE: 100,000 lines moved in place in a drawing of a million, a contiguous run and a spread
//     one (every tenth line).
//   - typed MOVE, ERASE, ROTATE, SCALE and COPY of everything in a drawing of a million ("all",
//     then the points or the end of the selection), the whole command from its first line to the
//     drawing changed;
//   - SELECTALL, MOVE and ERASE of a million lines spread over 41 layers, through the JSON path;
//   - previews of STRETCH and MOVE with 1,000 to 100,000 objects gathered: each draws at most 500
//     of them, so the time per preview should stay flat as the selection grows.
// An in-place change copies only the chunks that hold its targets, so the chunks an undo step
// holds apart from the drawing after it ("unshared_chunks") follow the targets, not the drawing.
// "MB_per_step" is the growth of the heap in use per command while every undo step is kept: what
// one step costs, the new or changed entities included.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <optional>
#include <vector>

#include "bench/line_drawing.hpp"
#include "bench/session.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace engine_modify_bench {

using namespace brivok_engine;
using brivok_bench::handle_list;
using brivok_bench::lines;
using brivok_bench::heap_in_use;

namespace {

}  // namespace

static void BM_CopyCalls(benchmark::State& state) {
    const auto drawing = lines(10'000);
    const Json params{{"handles", handle_list(drawing->model.handles())}, {"delta", Json::array({2.0, 0.0})}};
    std::uint64_t entities = 0;
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session s = Session::empty();
        s.open_drawing(drawing, "copies", std::nullopt);
        const double before = heap_in_use();
        state.ResumeTiming();
        for (int call = 0; call < 100; ++call) {
            auto r = s.execute("copy", params);
            if (!r) state.SkipWithError(r.error().text().c_str());
            benchmark::DoNotOptimize(r);
        }
        state.PauseTiming();
        grown = heap_in_use() - before;
        entities = (*s.doc())->model.len();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["MB_per_step"] = grown / 100.0 / 1e6;
}
BENCHMARK(BM_CopyCalls)->Unit(benchmark::kMillisecond)->Iterations(2);

// Arg: the stride between moved lines (1: the first 100,000; 10: every tenth).
static void BM_MoveInMillion(benchmark::State& state) {
    const auto drawing = lines(1'000'000);
    const auto all = drawing->model.handles();
    const auto stride = static_cast<std::size_t>(state.range(0));
    std::vector<Handle> targets;
    for (std::size_t i = 0; targets.size() < 100'000; i += stride) targets.push_back(all[i]);
    const Json params{{"handles", handle_list(targets)}, {"delta", Json::array({0.0, 0.5})}};
    std::size_t unshared = 0;
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session s = Session::empty();
        s.open_drawing(drawing, "big", std::nullopt);
        const double before = heap_in_use();
        state.ResumeTiming();
        auto r = s.execute("move", params);
        if (!r) state.SkipWithError(r.error().text().c_str());
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        grown = heap_in_use() - before;
        const DocState& doc = **s.state();
        unshared = brivok_bench::unshared_chunks(*doc.undo_stack().back().drawing, *doc.current);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100'000);
    state.counters["chunks"] = static_cast<double>(drawing->model.chunk_count());
    state.counters["unshared_chunks"] = static_cast<double>(unshared);
    state.counters["MB_per_step"] = grown / 1e6;
}
BENCHMARK(BM_MoveInMillion)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg 0: the number of lines gathered; arg 1: 0 STRETCH (gathered by a crossing box, so each
// is stretched), 1 MOVE.
static void BM_StretchMovePreview(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const bool stretch = state.range(1) == 0;
    Session s = Session::empty();
    s.open_drawing(lines(n), "big", std::nullopt);
    const std::string top = fmt::format("{},{}", 2, n);
    const std::vector<std::string> script =
        stretch ? std::vector<std::string>{"stretch", "c", top, "0.5,-1", "", "0,0"}
                : std::vector<std::string>{"move", "all", "", "0,0"};
    for (const auto& line : script) {
        if (!s.cmdline(line)) state.SkipWithError("the command did not start");
    }
    std::vector<brivok_doc::entity::EntityKind> out;
    for (auto _ : state) {
        out.clear();
        s.running_machine()->preview(s, {3.0, 1.0}, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["drawn"] = static_cast<double>(out.size());
}
BENCHMARK(BM_StretchMovePreview)
    ->ArgsProduct({{1'000, 10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);


// Arg 0: MOVE, 1: ERASE, 2: ROTATE, 3: SCALE, 4: COPY, each of every entity of a million lines,
// typed as a user would.
static void BM_WholeDrawingEdit(benchmark::State& state) {
    const auto drawing = lines(1'000'000);
    const std::vector<std::vector<std::string>> scripts{
        {"move", "all", "", "0,0", "10,5"},
        {"erase", "all", ""},
        {"rotate", "all", "", "0,0", "30"},
        {"scale", "all", "", "0,0", "2"},
        {"copy", "all", "", "0,0", "10,5", ""},
    };
    const std::vector<std::string>& script = scripts.at(static_cast<std::size_t>(state.range(0)));
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session s = Session::empty();
        s.open_drawing(drawing, "big", std::nullopt);
        state.ResumeTiming();
        for (const auto& line : script) {
            if (!s.cmdline(line)) state.SkipWithError("the command did not take its input");
        }
        state.PauseTiming();
        left = static_cast<std::size_t>((*s.state())->current->model.len());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
    state.counters["entities_after"] = static_cast<double>(left);
}
BENCHMARK(BM_WholeDrawingEdit)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A million lines over 41 layers, each line's layer another than the one before (as in a drawing
// read from a file), some layers off, frozen or locked. Arg 0: SELECTALL; 1: MOVE and 2: ERASE of
// the selection SELECTALL made (not timed), through the JSON path: each asks every object's layer.
static void BM_WholeDrawingOnLayers(benchmark::State& state) {
    static const auto drawing = [] {
        auto d = std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::new_imperial());
        for (int i = 1; i <= 40; ++i) {
            auto& l = d->layers.emplace_back(fmt::format("Layer {}", i));
            l.on = i % 13 != 0;
            l.locked = i % 17 == 0;
        }
        for (std::size_t i = 0; i < 1'000'000; ++i) {
            brivok_doc::entity::Common c;
            const std::size_t k = (i * 7) % 41;
            c.layer = k == 0 ? "0" : fmt::format("Layer {}", k);
            const double y = static_cast<double>(i);
            (void)d->add_as_is(brivok_doc::Space::model(), c, brivok_doc::entity::Line{{0, y, 0}, {1, y, 0}});
        }
        return d;
    }();
    const auto op = state.range(0);
    const Json none = Json::object();
    const Json move{{"delta", Json::array({2.0, 1.0})}};
    std::size_t count = 0;
    std::optional<Session> held;
    for (auto _ : state) {
        state.PauseTiming();
        held.reset();  // the last session's copies are given back untimed
        Session& s = held.emplace(Session::empty());
        s.open_drawing(drawing, "layers", std::nullopt);
        if (op != 0) (void)s.execute("selectall", none);
        state.ResumeTiming();
        auto r = op == 0 ? s.execute("selectall", none) : op == 1 ? s.execute("move", move) : s.execute("erase", none);
        if (!r) state.SkipWithError(r.error().text().c_str());
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        count = op == 2   ? 1'000'000 - (*s.doc())->model.len()
                : op == 0 ? s.selection().size()
                          : r->at("moved").get<std::size_t>();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
    state.counters["acted_on"] = static_cast<double>(count);
}
BENCHMARK(BM_WholeDrawingOnLayers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace engine_modify_bench
