// The sections of a long list of groups, as the DWG bridge hands them to the DXF reader: about
// 12 million groups, a quarter of them blocks and most of the rest entities, followed by a short
// OBJECTS section. `BM_SectionsOfWholeList` looks for the frames in every group; the other does
// as a list read out of line does, leaving the body of the ENTITIES section to its runs. Both on
// the first 2 or 8 cores the process may run on.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench/cores.hpp"
#include "dxf/tag.hpp"
#include "io/dxf_read/read_steps.hpp"

namespace dxf_read_sections_bench {

namespace {

using brivok_dxf::Tag;

constexpr std::size_t kGroups = std::size_t{12} << 20;

void section(std::vector<Tag>& out, const char* name) {
    out.push_back(Tag::text(0, "SECTION"));
    out.push_back(Tag::text(2, name));
}

// Lines of seven groups each up to `until` groups in all.
void lines(std::vector<Tag>& out, std::size_t until, std::size_t& handle) {
    while (out.size() < until) {
        out.push_back(Tag::text(0, "LINE"));
        out.push_back(Tag::text(5, std::to_string(++handle)));
        out.push_back(Tag::text(8, "0"));
        out.push_back(Tag::real(10, static_cast<double>(handle)));
        out.push_back(Tag::real(20, 1.0));
        out.push_back(Tag::real(11, 2.0));
        out.push_back(Tag::real(21, 3.0));
    }
}

const std::vector<Tag>& long_list() {
    static const std::vector<Tag> list = [] {
        std::vector<Tag> out;
        out.reserve(kGroups + 64);
        std::size_t handle = 0x100;
        section(out, "HEADER");
        out.push_back(Tag::text(9, "$ACADVER"));
        out.push_back(Tag::text(1, "AC1032"));
        out.push_back(Tag::text(0, "ENDSEC"));
        section(out, "BLOCKS");
        out.push_back(Tag::text(0, "BLOCK"));
        out.push_back(Tag::text(2, "B"));
        lines(out, kGroups / 4, handle);
        out.push_back(Tag::text(0, "ENDBLK"));
        out.push_back(Tag::text(0, "ENDSEC"));
        section(out, "ENTITIES");
        lines(out, kGroups - 16, handle);
        out.push_back(Tag::text(0, "ENDSEC"));
        section(out, "OBJECTS");
        out.push_back(Tag::text(0, "DICTIONARY"));
        out.push_back(Tag::text(5, "C"));
        out.push_back(Tag::text(0, "ENDSEC"));
        out.push_back(Tag::text(0, "EOF"));
        return out;
    }();
    return list;
}

void BM_SectionsOfWholeList(benchmark::State& state) {
    const std::vector<Tag>& list = long_list();
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        for (auto _ : state) benchmark::DoNotOptimize(brivok_io::dxf_read::internal::sections_of(list));
    });
}
BENCHMARK(BM_SectionsOfWholeList)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SectionsAroundBody(benchmark::State& state) {
    const std::vector<Tag>& list = long_list();
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        bool guessed = false;
        for (auto _ : state) benchmark::DoNotOptimize(brivok_io::dxf_read::internal::sections_around_body(list, guessed));
        if (!guessed) state.SkipWithError("the body was looked through");
    });
}
BENCHMARK(BM_SectionsAroundBody)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace dxf_read_sections_bench
