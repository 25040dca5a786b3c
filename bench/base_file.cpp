// Replacing a large file as a save does (written in pieces, flushed to the disk, renamed over the
// old file), over a file of the same size and over none: the difference is what letting go of
// the old file costs the save. And a file whose pieces are made as it is written (a drawing's
// text), where flushing the written part while the rest is made shortens the flush at the end.
// Wall time; bytes processed are bytes written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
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

// Pieces of text made one by one as they are asked for: digits written one at a time, about
// the pace of a drawing's text on one core.
class MadePieces final : public brivok_base::PieceSource {
public:
    explicit MadePieces(std::size_t mb) : left_(mb << 20) {}
    std::optional<std::string> next() override {
        if (left_ == 0) return std::nullopt;
        std::string piece(std::min(left_, kMade), '\0');
        for (char& c : piece) {
            seed_ = seed_ * 6364136223846793005u + 1442695040888963407u;
            c = static_cast<char>('0' + (seed_ >> 60) % 10);
        }
        left_ -= piece.size();
        return piece;
    }

private:
    static constexpr std::size_t kMade = std::size_t{4} << 20;
    std::size_t left_;
    std::uint64_t seed_ = 1;
};

}  // namespace

static void BM_FileWriteAsMade(benchmark::State& state) {
    const std::string path = target();
    const auto mb = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        MadePieces source(mb);
        state.ResumeTiming();
        if (!brivok_base::write_file_atomic(path, source)) {
            state.SkipWithError("could not write the file");
            break;
        }
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (mb << 20)));
}

static void BM_FileReplaceOld(benchmark::State& state) { replace(state, true); }
static void BM_FileWriteNew(benchmark::State& state) { replace(state, false); }

BENCHMARK(BM_FileReplaceOld)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FileWriteNew)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FileWriteAsMade)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace base_file_bench
