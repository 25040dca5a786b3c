// The runs of a DXF open: the ENTITIES body of a generated drawing of about 96 MB of ASCII DXF,
// cut into runs of about 1 MB at record starts as the open cuts it, tokenized and read into
// entities by `read_entity_runs` on the first 2 or 8 cores the process may run on. Besides the
// time it tells the CPU time of all threads per megabyte of text (`cpu_ms_per_mb`): where that
// grows with the cores, the runs pay for sharing the machine rather than for their work.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bench/cores.hpp"
#include "dxf/tag_writer.hpp"
#include "io/dxf_read/sequence.hpp"
#include "io/dxf_read/state.hpp"
#include "mixed_dxf.hpp"

namespace dxf_read_runs_bench {

namespace {

constexpr std::size_t kTargetBytes = std::size_t{96} << 20;
constexpr std::size_t kRunBytes = std::size_t{1} << 20;

// A record's first line ("  0", ended by `nl`) whose name is no member of a POLYLINE's or
// INSERT's run.
bool cut_here(std::string_view body, std::size_t at, std::string_view nl) {
    const std::string_view rest = body.substr(at);
    const std::size_t name_at = 3 + nl.size();
    const std::string_view name = rest.substr(name_at, rest.find(nl, name_at) - name_at);
    return name != "VERTEX" && name != "ATTRIB" && name != "SEQEND";
}

struct Body {
    std::string text;  // the whole file; the runs are views of its body
    std::vector<std::string_view> runs;
};

const Body& body() {
    static const Body b = [] {
        Body out;
        brivok_bench::Gen g(kTargetBytes, SIZE_MAX);
        g.build();
        out.text = brivok_dxf::write_ascii_as(g.t, true);
        const std::string_view t = out.text;
        const std::string nl = t.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
        const std::string start_line = "\n  0" + nl;
        const std::size_t from = t.find(start_line, t.find("ENTITIES" + nl)) + 1;
        const std::size_t to = t.find("  0" + nl + "ENDSEC" + nl, from);
        const std::string_view all = t.substr(from, to - from);
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = start + kRunBytes;
            for (end = all.find(start_line, std::min(end, all.size())); end != std::string_view::npos && !cut_here(all, end + 1, nl);
                 end = all.find(start_line, end + 1)) {
            }
            end = end == std::string_view::npos ? all.size() : end + 1;
            out.runs.push_back(all.substr(start, end - start));
            start = end;
        }
        return out;
    }();
    return b;
}

double cpu_ms() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           (static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

void BM_EntityRunsOnCores(benchmark::State& state) {
    const auto cores = static_cast<int>(state.range(0));
    const Body& b = body();
    brivok_io::dxf_read::EntityText text;
    text.runs = b.runs;
    text.piece_starts.assign(static_cast<std::size_t>(cores), 0);
    std::size_t bytes = 0;
    for (std::string_view r : b.runs) bytes += r.size();
    const brivok_io::dxf_read::Rx rx;
    double cpu = 0.0;
    const bool ran = brivok_bench::on_cores(state, cores, [&] {
        for (auto _ : state) {
            const double before = cpu_ms();
            auto runs = brivok_io::dxf_read::read_entity_runs(text, rx, [](auto&&...) { return true; });
            cpu += cpu_ms() - before;
            if (!runs) {
                state.SkipWithError("the runs did not read");
                break;
            }
            state.PauseTiming();
            runs.reset();
            state.ResumeTiming();
        }
    });
    if (!ran) return;
    const double mb = static_cast<double>(bytes) / 1e6;
    state.counters["cores"] = cores;
    state.counters["cpu_ms_per_mb"] = cpu / static_cast<double>(state.iterations()) / mb;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

}  // namespace

BENCHMARK(BM_EntityRunsOnCores)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace dxf_read_runs_bench
