// A store built at once of a read file's 900,000 entities (EntityStore::of, as the open builds
// model space), on a few cores: the entities lie all over memory, as a reading's threads leave
// them, and a look reads each one's layer beside its handle.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/cores.hpp"
#include "doc/entity/entity.hpp"
#include "doc/store.hpp"

namespace doc_store_of_bench {

namespace be = brivok_doc::entity;
using brivok_doc::Handle;
using brivok_doc::store::EntityPtr;
using brivok_doc::store::EntityStore;

namespace {

constexpr std::size_t kEntities = 900'000;

// The entities, made in an order other than the list's so that neighbours in the list are not
// neighbours in memory.
const std::vector<EntityPtr>& entities() {
    static const std::vector<EntityPtr> list = [] {
        std::vector<std::size_t> order(kEntities);
        for (std::size_t i = 0; i < kEntities; ++i) order[i] = i;
        std::mt19937_64 rng(11);
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<EntityPtr> out(kEntities);
        for (std::size_t i : order) {
            be::Common c;
            c.layer = "LAYER-" + std::to_string(i % 12);
            out[i] = std::make_shared<const be::Entity>(
                be::Entity{Handle(0x100 + 3 * i), c, be::Line{{double(i), 0, 0}, {double(i), 1, 0}}});
        }
        return out;
    }();
    return list;
}

// A look that reads what the open's look reads: the layer's text, in parts.
class Layers final : public EntityStore::EntityLook {
public:
    void parts(std::size_t n) override { sums_.assign(n, Sum{}); }
    void entity(std::size_t part, const be::Entity& e) override {
        sums_[part].bytes += e.common.layer.size() + static_cast<unsigned char>(e.common.layer.back());
    }

private:
    struct alignas(64) Sum {
        std::size_t bytes = 0;
    };
    std::vector<Sum> sums_;
};

}  // namespace

static void BM_StoreOfEntities(benchmark::State& state) {
    const int cores = static_cast<int>(state.range(0));
    const std::vector<EntityPtr>& all = entities();
    const bool ran = brivok_bench::on_cores(state, cores, [&] {
        for (auto _ : state) {
            state.PauseTiming();
            std::vector<EntityPtr> list = all;
            state.ResumeTiming();
            Layers look;
            std::optional<EntityStore> store = EntityStore::of(list, &look);
            benchmark::DoNotOptimize(store);
            state.PauseTiming();
            store.reset();
            state.ResumeTiming();
        }
    });
    if (ran) state.counters["cores"] = cores;
}
BENCHMARK(BM_StoreOfEntities)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace doc_store_of_bench
