// DWG writing speed: a drawing of many simple entities, read from DXF once, then written as a
// DWG of AC1032 (the default save), AC1018 or AC1021. The figure that matters is bytes of DWG
// output per second on one core (target: 100 MB/s or more for a 1,000,000-entity drawing; AC1021,
// with its own container, at the speed of AC1018). The timed part is the whole write, from the
// codec's document to the file's bytes (whole, or in the pieces a save writes).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "dwg/byte_sink.hpp"
#include "dwg/internal/container.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/lz77.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/text.hpp"
#include "dwg/internal/writer.hpp"

namespace dwg_write_bench {

namespace {

// DXF text with `n` entities in model space: lines, circles, arcs, polylines and texts in turn.
std::string drawing(std::int64_t n) {
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
                    "  0\nSECTION\n  2\nENTITIES\n";
    s.reserve(static_cast<std::size_t>(n) * 120);
    for (std::int64_t i = 0; i < n; ++i) {
        double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        switch (i % 5) {
            case 0: s += fmt::format("  0\nLINE\n  8\nA\n 10\n{}\n 20\n{}\n 11\n{}\n 21\n{}\n", x, y, x + 0.5, y + 0.25); break;
            case 1: s += fmt::format("  0\nCIRCLE\n  8\nB\n 10\n{}\n 20\n{}\n 40\n0.4\n", x, y); break;
            case 2: s += fmt::format("  0\nARC\n  8\nA\n 10\n{}\n 20\n{}\n 40\n0.3\n 50\n10\n 51\n200\n", x, y); break;
            case 3:
                s += fmt::format("  0\nLWPOLYLINE\n  8\nC\n 90\n3\n 70\n1\n 10\n{}\n 20\n{}\n 10\n{}\n 20\n{}\n 10\n{}\n 20\n{}\n",
                                 x, y, x + 0.5, y, x, y + 0.5);
                break;
            default: s += fmt::format("  0\nTEXT\n  8\nB\n 10\n{}\n 20\n{}\n 40\n0.2\n  1\nT{}\n", x, y, i); break;
        }
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// The benchmark's drawing of `state.range(0)` entities read into the codec document, to be
// written as `release`; none (the run skipped) when it can't be read.
std::optional<brivok_dwg::DxfRead> read_drawing(benchmark::State& state,
                                                brivok_dwg::Release release = brivok_dwg::Release::AC1032) {
    std::string text = drawing(state.range(0));
    auto read = brivok_dwg::internal::read_dxf(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!read) {
        state.SkipWithError(read.error().c_str());
        return std::nullopt;
    }
    read->doc.release = release;
    return std::move(*read);
}

// The file whole, or (`pieces`) in the pieces a save writes one after the other.
void write_release(benchmark::State& state, brivok_dwg::Release release, bool pieces = false) {
    auto read = read_drawing(state, release);
    if (!read) return;
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (pieces) {
            auto dwg = brivok_dwg::internal::write_document_pieces(read->doc);
            if (!dwg) {
                state.SkipWithError(dwg.error().c_str());
                break;
            }
            for (const std::string& piece : *dwg) bytes += piece.size();
            benchmark::DoNotOptimize(dwg);
            continue;
        }
        auto dwg = brivok_dwg::internal::write_document(read->doc);
        if (!dwg) {
            state.SkipWithError(dwg.error().c_str());
            break;
        }
        bytes += dwg->size();
        benchmark::DoNotOptimize(dwg);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["entities"] = static_cast<double>(state.range(0));
    // The size of one file: bytes per second mean little without it, as a weaker compression
    // makes more bytes.
    if (state.iterations() > 0)
        state.counters["dwg_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void write_ac1032(benchmark::State& state) { write_release(state, brivok_dwg::Release::AC1032); }
void write_ac1032_pieces(benchmark::State& state) { write_release(state, brivok_dwg::Release::AC1032, true); }
void write_ac1018(benchmark::State& state) { write_release(state, brivok_dwg::Release::AC1018); }
void write_ac1021(benchmark::State& state) { write_release(state, brivok_dwg::Release::AC1021); }

// A file a save's pieces go to, each written on a thread of its own as soon as it comes (as a
// save's taker writes them), the head laid over the start once the last is written.
class FileFeed final : public brivok_dwg::PieceSink {
public:
    explicit FileFeed(int fd) : fd_(fd), writer_([this] { write_all(); }) {}
    void put(std::string piece) override {
        const std::scoped_lock lock(guard_);
        ready_.push_back(std::move(piece));
        changed_.notify_one();
    }
    void head(std::string bytes) override {
        const std::scoped_lock lock(guard_);
        head_ = std::move(bytes);
    }
    // Waits for every piece to be written; false if a write failed.
    bool finish() {
        {
            const std::scoped_lock lock(guard_);
            done_ = true;
            changed_.notify_one();
        }
        writer_.join();
        return ok_ && ::pwrite(fd_, head_.data(), head_.size(), 0) == static_cast<ssize_t>(head_.size());
    }

private:
    void write_all() {
        std::unique_lock lock(guard_);
        for (;;) {
            changed_.wait(lock, [this] { return done_ || !ready_.empty(); });
            if (ready_.empty()) return;
            std::string piece = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            for (std::size_t at = 0; at < piece.size();) {
                const ssize_t n = ::write(fd_, piece.data() + at, piece.size() - at);
                if (n <= 0) {
                    ok_ = false;
                    break;
                }
                at += static_cast<std::size_t>(n);
            }
            lock.lock();
        }
    }

    int fd_;
    std::mutex guard_;
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    std::string head_;
    bool done_ = false, ok_ = true;
    std::thread writer_;
};

// The default save fed to a file in the temporary folder as it is made: the time is until its
// last byte is written (not until it is on the disk), so a writer that holds its pieces until
// the encoding ends shows the write's time on top of the encoding's.
void write_ac1032_fed(benchmark::State& state) {
    auto read = read_drawing(state);
    if (!read) return;
    const char* tmp = ::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/brivok-bench-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    ::unlink(path.c_str());
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
            state.SkipWithError("the temporary file cannot be emptied");
            break;
        }
        FileFeed feed(fd);
        auto fed = brivok_dwg::internal::write_document_fed(read->doc, feed);
        const bool written = feed.finish();
        if (!fed || !written) {
            state.SkipWithError(fed ? "a write failed" : fed.error().c_str());
            break;
        }
        bytes += static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["entities"] = static_cast<double>(state.range(0));
}

// A page compressor alone, over the object data of such a drawing as written for `release`, in
// whole pages of `page` bytes: the figure is bytes of input per second.
template <class Compress>
void compress_pages(benchmark::State& state, brivok_dwg::Release release, std::size_t page, Compress compress) {
    auto read = read_drawing(state, release);
    if (!read) return;
    auto dwg = brivok_dwg::internal::write_document(read->doc);
    if (!dwg) {
        state.SkipWithError(dwg.error().c_str());
        return;
    }
    auto c = brivok_dwg::internal::read_container(*dwg, release, std::uint64_t{1} << 32);
    if (!c) {
        state.SkipWithError(c.error().c_str());
        return;
    }
    const auto& data = *c->objects;
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + data.size() / 2 + 64);
    for (auto _ : state) {
        out.clear();
        for (std::size_t at = 0; at + page <= data.size(); at += page) compress(std::span(data.data() + at, page), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size() / page * page));
    state.counters["ratio"] = static_cast<double>(data.size() / page * page) / static_cast<double>(out.size());
}

void compress_objects(benchmark::State& state) {
    compress_pages(state, brivok_dwg::Release::AC1032, 0x7400,
                   [](auto in, auto& out) { brivok_dwg::internal::compress_r18(in, out); });
}

// The AC1021 compressor, over pages of that release.
void compress_objects_r21(benchmark::State& state) {
    compress_pages(state, brivok_dwg::Release::AC1021, 0xF800,
                   [](auto in, auto& out) { brivok_dwg::internal::compress_r21(in, out); });
}

// The R2004 compressor over pages that find few copies, as most object data of a real drawing
// does (about 1.4 to 1 for the generated drawing of the speed issue, against the 2.9 of the
// drawing above): noise with a copy of 4 to 12 bytes from up to 2,000 bytes back every 8 to 48
// bytes. Most probes of the search miss here, half of them on an empty slot of its table.
void compress_sparse(benchmark::State& state) {
    std::mt19937 rng(12);
    std::vector<std::uint8_t> data;
    const auto size = static_cast<std::size_t>(state.range(0));
    data.reserve(size + 64);
    while (data.size() < size) {
        for (std::uint32_t j = 0, gap = 8 + rng() % 40; j < gap; ++j) data.push_back(static_cast<std::uint8_t>(rng()));
        if (data.size() < 3000) continue;
        const std::size_t len = 4 + rng() % 9, back = 16 + rng() % 2000;
        for (std::size_t j = 0; j < len; ++j) data.push_back(data[data.size() - back]);
    }
    constexpr std::size_t page = 0x7400;
    const std::size_t pages = data.size() / page;
    std::size_t made = 0;
    for (auto _ : state) {
        made = 0;
        for (std::size_t k = 0; k < pages; ++k)
            made += brivok_dwg::internal::compress_r18_view(std::span(data.data() + k * page, page)).size();
        benchmark::DoNotOptimize(made);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages * page));
    state.counters["ratio"] = static_cast<double>(pages * page) / static_cast<double>(std::max<std::size_t>(made, 1));
}

// The object map of `state.range(0)` records (a save of the generated drawing has 1.41 million):
// handles mostly one to three apart, offsets a few hundred bytes on, some leaps between.
void encode_object_map(benchmark::State& state) {
    std::mt19937 rng(5);
    std::vector<brivok_dwg::internal::MapEntry> entries;
    std::uint64_t handle = 0x20, offset = 4;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const std::uint32_t r = rng();
        handle += r % 16 == 0 ? 1 + rng() % 5000 : 1 + r % 3;
        offset += 10 + rng() % 300;
        entries.push_back({handle, offset});
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto map = brivok_dwg::internal::encode_map(entries);
        bytes = map.size();
        benchmark::DoNotOptimize(map.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["map_bytes"] = static_cast<double>(bytes);
}

// One part of the object data's order (a save of the generated drawing sorts eight of 170,000
// entities): the handles read, in bursts of five to eight, with the handles made for their
// children in pairs between, sorted by handle as the save does (1) or by one stable sort (0).
void sort_handle_keys(benchmark::State& state) {
    std::mt19937 rng(7);
    std::vector<brivok_dwg::internal::HandleKey> keys;
    std::uint64_t read = 0x148, made = 0x106a559;
    while (keys.size() < static_cast<std::size_t>(state.range(0))) {
        for (std::uint32_t j = 0, burst = 5 + rng() % 4; j < burst; ++j) keys.push_back({read++, nullptr});
        keys.push_back({made++, nullptr});
        keys.push_back({made++, nullptr});
    }
    auto by_handle = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::vector<brivok_dwg::internal::HandleKey> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = keys;
        state.ResumeTiming();
        if (state.range(1)) brivok_dwg::internal::sort_by_handle_stably(work);
        else std::stable_sort(work.begin(), work.end(), by_handle);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The records of such a drawing encoded one after the other into one run, as a thread of the
// save does (the bits, the sizes and each record's CRC): the figure is records per second.
void encode_records(benchmark::State& state) {
    auto read = read_drawing(state);
    if (!read) return;
    const brivok_dwg::Document& doc = read->doc;
    brivok_dwg::internal::UnicodeText text;
    brivok_dwg::internal::EncodeContext ctx{doc.release, &text};
    ctx.classes = &doc.classes;
    brivok_dwg::internal::ObjectEncoder encoder;
    std::vector<std::uint8_t> out;
    std::size_t records = 0;
    for (auto _ : state) {
        out.clear();
        for (const auto* list : {&doc.objects, &doc.entities})
            for (const auto& r : *list)
                if (r && r->schema) {
                    encoder.encode(*r, ctx, out);
                    ++records;
                }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
    state.counters["bytes"] = static_cast<double>(out.size());
}


// The longest record a large drawing has, its model space's block record listing every entity,
// encoded alone: every page of a save waits for it. A fresh encoder and run each time, as a save's
// thread has: the figure is handles per second.
void encode_model_space_record(benchmark::State& state) {
    auto read = read_drawing(state);
    if (!read) return;
    const brivok_dwg::Document& doc = read->doc;
    const brivok_dwg::Record* longest = nullptr;
    std::size_t handles = 0;
    for (const auto& r : doc.objects) {
        if (!r || !r->schema) continue;
        for (const brivok_dwg::Value& v : r->fields)
            if (v.items().size() > handles) {
                handles = v.items().size();
                longest = r.get();
            }
    }
    if (!longest) {
        state.SkipWithError("no record lists the entities");
        return;
    }
    brivok_dwg::internal::UnicodeText text;
    brivok_dwg::internal::EncodeContext ctx{doc.release, &text};
    ctx.classes = &doc.classes;
    std::size_t bytes = 0;
    for (auto _ : state) {
        brivok_dwg::internal::ObjectEncoder encoder;
        std::vector<std::uint8_t> out;
        out.reserve(160 * 1024);
        encoder.encode(*longest, ctx, out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * handles));
    state.counters["bytes"] = static_cast<double>(bytes);
}
}  // namespace

BENCHMARK(encode_records)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(encode_model_space_record)->Arg(900'000)->Unit(benchmark::kMillisecond);
BENCHMARK(compress_objects)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(compress_objects_r21)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(compress_sparse)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(encode_object_map)->Arg(1'400'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sort_handle_keys)->Args({170'000, 0})->Args({170'000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(write_ac1032)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(write_ac1032_pieces)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(write_ac1032_fed)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(write_ac1018)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(write_ac1021)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace dwg_write_bench
