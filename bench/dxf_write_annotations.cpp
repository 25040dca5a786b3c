// Writing a drawing rich in annotation as DXF: 100,000 dimensions (each with its block of generated
// geometry, a tenth of them associative), 100,000 hatches with pattern lines and sources, and
// 1,000 groups; the tag list alone and the whole ASCII save. Also the tag list of 40,000
// dimensions read back from their own file, which keeps the handles they were read with.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/block.hpp"
#include "dxf/version.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/front_door.hpp"
#include "bench/dxf_save.hpp"

namespace dxf_write_annotations_bench {

using namespace brivok_doc;
using namespace brivok_doc::entity;

namespace {

constexpr int kDimensions = 100'000;
constexpr int kHatches = 100'000;
constexpr int kGroups = 1'000;

// A linear dimension 1200 long from (x, y), its line 500 above.
Dimension linear_dimension(double x, double y) {
    Dimension dim;
    dim.kind = DimKind::linear(0.0);
    dim.p13 = {x, y, 0};
    dim.p14 = {x + 1200, y, 0};
    dim.defpt = {x + 1200, y + 500, 0};
    dim.style = "ISO-25";
    return dim;
}

const Drawing& annotated() {
    static const Drawing d = [] {
        Drawing m = Drawing::new_metric();
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> coord(0.0, 100000.0);
        std::vector<Handle> lines;
        for (int i = 0; i < kDimensions; ++i) {
            const double x = coord(rng), y = coord(rng);
            auto line = m.add(Space::model(), Common{}, Line{{x, y, 0}, {x + 1200, y, 0}});
            if (!line) continue;
            lines.push_back(*line);
            Dimension dim = linear_dimension(x, y);
            if (i % 10 == 0)
                dim.assoc = {DimAssoc{"p13", *line, AssocSnap::of(AssocSnap::Tag::Start)},
                             DimAssoc{"p14", *line, AssocSnap::of(AssocSnap::Tag::End)}};
            (void)m.add(Space::model(), Common{}, dim);
        }
        for (int i = 0; i < kHatches; ++i) {
            const double x = coord(rng), y = coord(rng);
            Hatch h;
            h.pattern = i % 2 == 0 ? "ANSI31" : "SOLID";
            h.solid = i % 2 != 0;
            h.associative = true;
            h.loops = {HatchLoop{{{{x, y}, 0, 0, 0}, {{x + 800, y}, 0, 0, 0}, {{x + 800, y + 600}, 0.3, 0, 0},
                                  {{x, y + 600}, 0, 0, 0}},
                                 true,
                                 {lines[static_cast<std::size_t>(i) % lines.size()]}}};
            (void)m.add(Space::model(), Common{}, h);
        }
        for (int g = 0; g < kGroups; ++g) {
            tables::Group group;
            // Appended rather than "G" + to_string: GCC 12 warns falsely (-Wrestrict) on that form here.
            group.name = "G";
            group.name += std::to_string(g);
            for (int k = 0; k < 5; ++k) group.members.push_back(lines[static_cast<std::size_t>(g * 5 + k) % lines.size()]);
            m.groups.push_back(std::move(group));
        }
        return m;
    }();
    return d;
}

}  // namespace

// The tag list alone: dimension blocks, association plan, hatch pattern lines, OBJECTS.
static void BM_DxfTagsAnnotated(benchmark::State& state) {
    const Drawing& d = annotated();
    const std::size_t n = brivok_bench::time_tag_list(state, d);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// A whole ASCII DXF save.
static void BM_DxfWriteAnnotated(benchmark::State& state) {
    const Drawing& d = annotated();
    brivok_bench::save_dxf(state, d, false);
}

// Dimensions that a command changed, each of its block, in a drawing that still holds their old
// blocks, which nothing names any more: each new block's name is found among as many old ones.
static void BM_DxfTagsDimsOverOldBlocks(benchmark::State& state) {
    Drawing d = Drawing::new_metric();
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        std::string name = "*D";
        name += std::to_string(i + 1);
        d.blocks.emplace(name, std::make_shared<tables::Block>(name));
        const double x = static_cast<double>(i % 1000) * 2000.0, y = static_cast<double>(i / 1000) * 1000.0;
        (void)d.add(Space::model(), Common{}, linear_dimension(x, y));
    }
    (void)brivok_bench::time_tag_list(state, d);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Dimensions read back from their own file, saved again: every record takes back the handle it
// was read with, the blocks of the dimensions among them (tens of thousands of named records, and
// their entities, keyed to find their handles).
static void BM_DxfTagsDimensionsReadBack(benchmark::State& state) {
    static const Drawing d = [] {
        Drawing m = Drawing::new_metric();
        for (int i = 0; i < 40'000; ++i)
            (void)m.add(Space::model(), Common{}, linear_dimension(static_cast<double>(i % 200) * 2000.0, static_cast<double>(i / 200) * 1000.0));
        auto text = brivok_io::write_with(m, "dims.dxf", brivok_io::WriteOptions{false, 5});
        auto read = brivok_io::read(text ? *text : std::string(), "dims.dxf");
        return read ? std::move(*read) : Drawing::new_metric();
    }();
    if (!d.foreign || d.model.len() < 40'000) state.SkipWithError("the drawing did not read back");
    const std::size_t n = brivok_bench::time_tag_list(state, d);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

BENCHMARK(BM_DxfTagsAnnotated)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfTagsDimensionsReadBack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DxfTagsDimsOverOldBlocks)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfWriteAnnotated)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace dxf_write_annotations_bench
