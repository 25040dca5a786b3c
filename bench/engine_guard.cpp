// The session's result guard after a whole-drawing MOVE of the generated mixed drawing (lines,
// arcs, circles, polylines, texts, multiline texts, references, hatches, dimensions, points,
// ellipses and splines; 200,000 entities unless BRIVOK_GUARD_ENTITIES says otherwise): every
// entity is new against the drawing before, so each is walked for non-finite numbers and told
// within the range of a drawing. What it adds to MOVE after the copies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/mixed_drawing.hpp"
#include "doc/drawing.hpp"
#include "engine/doc_state.hpp"
#include "engine/finite.hpp"
#include "engine/session.hpp"

namespace engine_guard_bench {

namespace {

std::size_t entities() {
    const char* n = std::getenv("BRIVOK_GUARD_ENTITIES");
    const unsigned long long v = n != nullptr ? std::strtoull(n, nullptr, 10) : 0;
    return v > 0 ? static_cast<std::size_t>(v) : 200'000;
}

// The drawing before and after MOVE of all by (10, 5).
struct Moved {
    brivok_engine::DrawingPtr before, after;
};

const Moved& moved() {
    static const Moved m = [] {
        auto read = brivok_bench::read_mixed(entities());
        if (!read) std::abort();
        auto before = std::make_shared<const brivok_doc::Drawing>(std::move(*read));
        brivok_engine::Session s = brivok_engine::Session::empty();
        s.open_drawing(before, "mixed", std::nullopt);
        for (const char* line : {"move", "all", "", "0,0", "10,5"}) {
            if (!s.cmdline(line)) std::abort();
        }
        return Moved{before, (*s.state())->current};
    }();
    return m;
}

}  // namespace

static void BM_ResultGuardAfterMove(benchmark::State& state) {
    const Moved& m = moved();
    if (m.before == m.after) state.SkipWithError("the move changed nothing");
    for (auto _ : state) benchmark::DoNotOptimize(brivok_engine::finite::first_fault(*m.before, *m.after));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * m.after->model.len()));
}
BENCHMARK(BM_ResultGuardAfterMove)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace engine_guard_bench
