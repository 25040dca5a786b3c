// Replacing a large file as a save does (written in pieces, flushed to the disk, renamed over the
// old file), over a file of the same size and over none: the difference is what letting go of
// the old file costs the save. Wall time; bytes processed are bytes written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/file.hpp"

namespace base_file_bench {

namespace {

constexpr std::size_t kPiece = std::size_t{8} << 20;

std::vector<std::string> pieces(std::size_t mb) {
    std::vector<std::string> out;
    for (std::size_t made = 0; made < (mb << 20); made += kPiece) out.emplace_back(kPiece, static_cast<char>('a' + out.size() % 26));
    return out;
}

std::string target() {
    return (std::filesystem::temp_directory_path() / ("brivok_bench_replace_" + std::to_string(::getpid()) + ".dxf")).string();
}

void replace(benchmark::State& state, bool over_old) {
    const std::vector<std::string> bytes = pieces(static_cast<std::size_t>(state.range(0)));
    const std::string path = target();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        if (over_old && !brivok_base::write_file_atomic(path, std::span<const std::string>(bytes))) {
            state.SkipWithError("could not write the old file");
            break;
        }
        state.ResumeTiming();
        if (!brivok_base::write_file_atomic(path, std::span<const std::string>(bytes))) {
            state.SkipWithError("could not write the file");
            break;
        }
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size() * kPiece));
}

}  // namespace

static void BM_FileReplaceOld(benchmark::State& state) { replace(state, true); }
static void BM_FileWriteNew(benchmark::State& state) { replace(state, false); }

BENCHMARK(BM_FileReplaceOld)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FileWriteNew)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace base_file_bench
