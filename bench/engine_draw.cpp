// Drawing commands whose cost grows with their input:
//   - DIVIDE of a spline of about 4,000 chord pieces into 32,767 segments through the JSON path:
//     the chain is built once and each marker searches its running lengths, so the time per
//     marker stays near the cost of adding one point;
//   - a typed 3DPOLY of 20,000 vertices in an empty drawing and beside 100,000 lines: every vertex
//     rewrites the growing polyline in place, so the time per vertex follows the polyline's
//     length and should not grow with the rest of the drawing;
//   - a typed PLINE of 10,000 to 40,000 vertices: each vertex is checked and written alone at the
//     end of the polyline, so the time per vertex should stay flat (linear complexity);
//   - SPLINE through 5,000 to 20,000 fit points from JSON, and the conversion of a polyline of as
//     many vertices into a spline: both fit on a banded system, so the time per point should stay
//     flat as the count grows (the reported complexity should be linear).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/line_drawing.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "geom/spline.hpp"

namespace engine_draw_bench {

using namespace brivok_engine;
namespace ent = brivok_doc::entity;
using brivok_geom::Vec2;

static void BM_DivideSpline(benchmark::State& state) {
    // A wave whose control polygon is long enough for the chain's 1e-4 chords to reach the
    // spline's cap of 4,000 samples.
    std::vector<Vec2> control;
    for (int i = 0; i < 200; ++i) control.push_back({i * 1.0, (i % 2) * 3.0});
    const auto spline = brivok_geom::Spline::from_control(control, 3);
    std::size_t markers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session s = Session::create();
        auto h = s.add_entity(ent::EntityKind::of<ent::EntityKind::Type::Spline>(spline));
        Json params{{"handle", h->hex()}, {"segments", 32767}};
        state.ResumeTiming();
        auto r = s.execute("divide", params);
        if (!r) state.SkipWithError(r.error().text().c_str());
        markers = r ? r->at("handles").size() : 0;
    }
    state.counters["markers"] = static_cast<double>(markers);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * markers));
}
BENCHMARK(BM_DivideSpline)->Unit(benchmark::kMillisecond);

static void BM_Poly3dTyped(benchmark::State& state) {
    const auto others = static_cast<std::size_t>(state.range(0));
    const auto drawing = brivok_bench::lines(others);
    constexpr int kVertices = 20000;
    for (auto _ : state) {
        state.PauseTiming();
        Session s = Session::empty();
        s.open_drawing(drawing, "poly", std::nullopt);
        state.ResumeTiming();
        if (!s.start("3dpoly")) state.SkipWithError("3dpoly did not start");
        for (int i = 0; i < kVertices; ++i) {
            auto fed = s.feed(Input::point({std::cos(i * 0.01) * i, std::sin(i * 0.01) * i}));
            if (!fed) state.SkipWithError(fed.error().text().c_str());
        }
        if (!s.feed(Input::enter())) state.SkipWithError("3dpoly did not end");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kVertices);
    state.counters["other_entities"] = static_cast<double>(others);
}
BENCHMARK(BM_Poly3dTyped)->Arg(0)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_PlineTyped(benchmark::State& state) {
    const auto vertices = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Session s = Session::create();
        state.ResumeTiming();
        if (!s.start("pline")) state.SkipWithError("pline did not start");
        for (int i = 0; i < vertices; ++i) {
            auto fed = s.feed(Input::point({i * 1.0, (i % 7) * 0.5}));
            if (!fed) state.SkipWithError(fed.error().text().c_str());
        }
        if (!s.feed(Input::enter())) state.SkipWithError("pline did not end");
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * vertices);
}
BENCHMARK(BM_PlineTyped)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

namespace {

// Points along a wavy spiral: no two consecutive ones coincide and there are no corners.
std::vector<Vec2> wave(std::size_t n) {
    std::vector<Vec2> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        out.push_back({t, std::sin(t * 0.3) * 5.0});
    }
    return out;
}

// Times SPLINE with the parameters `setup` gives for a fresh session; the set-up is not timed.
template <class Setup>
void time_spline(benchmark::State& state, Setup setup) {
    for (auto _ : state) {
        state.PauseTiming();
        Session s = Session::create();
        const Json params = setup(s);
        state.ResumeTiming();
        auto r = s.execute("spline", params);
        if (!r) state.SkipWithError(r.error().text().c_str());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

static void BM_SplineFitJson(benchmark::State& state) {
    Json fit = Json::array();
    for (Vec2 p : wave(static_cast<std::size_t>(state.range(0)))) fit.push_back({p.x, p.y});
    const Json params{{"fit", fit}};
    time_spline(state, [&](Session&) { return params; });
}
BENCHMARK(BM_SplineFitJson)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

static void BM_PolylineToSpline(benchmark::State& state) {
    ent::LwPolyline poly;
    for (Vec2 p : wave(static_cast<std::size_t>(state.range(0)))) poly.vertices.push_back({p});
    time_spline(state, [&](Session& s) { return Json{{"object", s.add_entity(poly)->hex()}}; });
}
BENCHMARK(BM_PolylineToSpline)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace engine_draw_bench
