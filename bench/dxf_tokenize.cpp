// Tokenizing DXF files, ASCII and binary: the first step of every DXF open.
//
// The input is a generated drawing of about 120 MB of ASCII DXF (lines, circles, polylines and
// texts with handles, owners, layers and subclass markers, coordinates with 6 to 17 significant
// digits as real files hold them), built once in memory; the binary form holds the same tags.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"
#include "mixed_dxf.hpp"

namespace dxf_tokenize_bench {

namespace {

using brivok_bench::hex;
using namespace brivok_dxf;

constexpr std::size_t target_bytes = 120u << 20;

TagList drawing(std::string_view layer_text) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> coord(-5000.0, 5000.0);
    // Half the coordinates rounded as typed input is, half at full precision as computed ones.
    auto c = [&] {
        double v = coord(rng);
        return rng() % 2 ? std::round(v * 1e4) / 1e4 : v;
    };
    TagList t = {Tag::text(0, "SECTION"), Tag::text(2, "HEADER"), Tag::text(9, "$ACADVER"),
                 Tag::text(1, "AC1032"),  Tag::text(9, "$DWGCODEPAGE"), Tag::text(3, "ANSI_1252"),
                 Tag::text(0, "ENDSEC"),  Tag::text(0, "SECTION"), Tag::text(2, "ENTITIES")};
    std::uint64_t handle = 0x100;
    std::size_t bytes = 0;
    const std::string layers[] = {"0", "Walls", "Doors", std::string(layer_text)};
    auto head = [&](const char* type, const char* subclass) {
        t.push_back(Tag::text(0, type));
        t.push_back(Tag::text(5, hex(handle++)));
        t.push_back(Tag::text(330, "1F"));
        t.push_back(Tag::text(100, "AcDbEntity"));
        t.push_back(Tag::text(8, layers[rng() % 4]));
        if (rng() % 3 == 0) t.push_back(Tag::integer(62, static_cast<std::int64_t>(rng() % 256)));
        t.push_back(Tag::text(100, subclass));
    };
    while (bytes < target_bytes) {
        std::size_t before = t.size();
        switch (rng() % 4) {
        case 0:
            head("LINE", "AcDbLine");
            for (int code : {10, 20}) t.push_back(Tag::real(code, c()));
            t.push_back(Tag::real(30, 0.0));
            for (int code : {11, 21}) t.push_back(Tag::real(code, c()));
            t.push_back(Tag::real(31, 0.0));
            break;
        case 1:
            head("CIRCLE", "AcDbCircle");
            for (int code : {10, 20}) t.push_back(Tag::real(code, c()));
            t.push_back(Tag::real(30, 0.0));
            t.push_back(Tag::real(40, std::abs(c()) / 10));
            break;
        case 2: {
            head("LWPOLYLINE", "AcDbPolyline");
            int n = 2 + static_cast<int>(rng() % 12);
            t.push_back(Tag::integer(90, n));
            t.push_back(Tag::integer(70, static_cast<std::int64_t>(rng() % 2)));
            t.push_back(Tag::real(43, 0.0));
            for (int i = 0; i < n; ++i) {
                t.push_back(Tag::real(10, c()));
                t.push_back(Tag::real(20, c()));
            }
            break;
        }
        default:
            head("TEXT", "AcDbText");
            for (int code : {10, 20}) t.push_back(Tag::real(code, c()));
            t.push_back(Tag::real(30, 0.0));
            t.push_back(Tag::real(40, 2.5));
            t.push_back(Tag::text(1, "Room " + std::to_string(rng() % 1000) + " finish schedule"));
            t.push_back(Tag::real(50, 90.0));
            t.push_back(Tag::text(100, "AcDbText"));
            break;
        }
        // About 8 bytes of code line and CR LFs per group, plus the value.
        for (std::size_t i = before; i < t.size(); ++i) bytes += 7 + t[i].str().size();
    }
    t.push_back(Tag::text(0, "ENDSEC"));
    t.push_back(Tag::text(0, "EOF"));
    return t;
}

const TagList& tags() {
    static const TagList t = drawing("Fixtures");
    return t;
}
const std::string& ascii() {
    static const std::string s = write_ascii_as(tags(), true);
    return s;
}
const std::string& binary() {
    static const std::string s = write_binary(tags(), true);
    return s;
}
// The same drawing with a layer name in windows-1252 bytes: not UTF-8, decoded first.
const std::string& ascii_1252() {
    static const std::string s = write_ascii_as(drawing("Fa\xe7" "ade"), true);
    return s;
}

void run(benchmark::State& state, const std::string& bytes) {
    std::size_t groups = 0;
    for (auto _ : state) {
        auto r = parse(bytes);
        if (!r) state.SkipWithError(r.error().message().c_str());
        groups = r ? r->size() : 0;
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_TokenizeAscii(benchmark::State& state) { run(state, ascii()); }
void BM_TokenizeBinary(benchmark::State& state) { run(state, binary()); }
void BM_TokenizeAsciiCodepage(benchmark::State& state) { run(state, ascii_1252()); }

// Tokenizing a text's lines whole into a list, on one thread.
void BM_TokenizeLinesWhole(benchmark::State& state) {
    const std::string& text = ascii();
    TagList out;
    for (auto _ : state) {
        out.clear();
        bool eof = false;
        if (auto error = tokenize_lines(text, out, default_group_limit, eof)) state.SkipWithError(error->message().c_str());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["groups"] = static_cast<double>(out.size());
}

// The look at a text before it is tokenized: its line ends counted and its bytes checked to be
// UTF-8, side by side; all ASCII here, as drawings written by programs mostly are.
void BM_AsciiText(benchmark::State& state) {
    const std::string& bytes = ascii();
    for (auto _ : state) {
        auto text = ascii_text(bytes, default_group_limit);
        if (!text) state.SkipWithError(text.error().message().c_str());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// An oversized file is refused after one count of its line feeds.
void BM_RefuseOversized(benchmark::State& state) {
    const std::string& bytes = ascii();
    for (auto _ : state) {
        auto r = parse_with_limit(bytes, 1000);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(BM_TokenizeAscii)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TokenizeBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TokenizeAsciiCodepage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TokenizeLinesWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AsciiText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RefuseOversized)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace dxf_tokenize_bench
