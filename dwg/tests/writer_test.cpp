// The DWG writer's sections and containers: LZ77 round trips, the R2000 sections of real files
// reproduced byte for byte, and every corpus file written again in its release and read back to
// the same DXF.
#include "dwg/internal/writer.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/codec.hpp"
#include "dwg/internal/container.hpp"
#include "dwg/internal/header_vars.hpp"
#include "dwg/internal/lz77.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/text.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::real_dir;
using brivok_dwg::test::read_file;
using brivok_dwg::test::files_of;

std::string dxf_of(const bd::Document& doc) {
    bd::CappedWriter sink(bd::max_dxf_output);
    auto w = bd::native_codec().write_dxf(doc, sink);
    EXPECT_TRUE(w) << (w ? "" : w.error());
    return std::string(sink.bytes().begin(), sink.bytes().end());
}

// Where two byte strings first differ, for messages.
std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "";
    char buf[96];
    std::snprintf(buf, sizeof buf, "sizes %zu and %zu, first difference at byte %zu (%02x, %02x)", a.size(), b.size(), i,
                  i < a.size() ? a[i] : 0, i < b.size() ? b[i] : 0);
    return buf;
}

// The first line where two texts differ, with the lines before it.
std::string first_line_difference(const std::string& a, const std::string& b) {
    if (a == b) return "";
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::size_t from = i > 200 ? i - 200 : 0;
    return "after: ..." + a.substr(from, i - from) + "\n  one: " + a.substr(i, 60) + "\n  other: " + b.substr(i, 60);
}

}  // namespace

TEST(Lz77, CompressedStreamsDecompressToTheirInput) {
    std::mt19937 rng(7);
    std::vector<std::vector<std::uint8_t>> inputs;
    inputs.push_back(std::vector<std::uint8_t>(4, 0x11));
    inputs.push_back(std::vector<std::uint8_t>(0x7400, 0));
    std::vector<std::uint8_t> noise(50000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    inputs.push_back(noise);
    // Text-like data with repeats near and far (past the 0x4000 boundary of the long form).
    std::vector<std::uint8_t> mixed;
    for (int i = 0; i < 3000; ++i) {
        std::string word = "entity" + std::to_string(rng() % 50) + (i % 7 ? " " : "\n");
        mixed.insert(mixed.end(), word.begin(), word.end());
        if (i % 100 == 0) mixed.insert(mixed.end(), noise.begin(), noise.begin() + 300 + i % 40);
        if (i % 500 == 499 && mixed.size() > 0x9000) mixed.insert(mixed.end(), mixed.end() - 0x8800, mixed.end() - 0x8700);
    }
    inputs.push_back(mixed);
    // Short literal runs are copied sixteen bytes at once where the input holds them: inputs
    // that end a few bytes into a run, or just after a repeat, take the plain copy at the end.
    for (std::size_t cut = 1; cut <= 40; cut += 3)
        inputs.emplace_back(mixed.begin(), mixed.end() - static_cast<std::ptrdiff_t>(cut));
    for (const auto& in : inputs) {
        for (bool matches : {false, true}) {
            std::vector<std::uint8_t> packed;
            bi::compress_r18(in, packed, matches);
            std::vector<std::uint8_t> out(in.size() + 16);
            auto n = bi::decompress_r18(packed, out);
            ASSERT_EQ(n, static_cast<std::ptrdiff_t>(in.size())) << "size " << in.size() << " matches " << matches;
            out.resize(in.size());
            EXPECT_EQ(out, in);
            if (matches && in.size() == 0x7400) {
                EXPECT_LT(packed.size(), 200u);
            }
        }
    }
}

// The compressors' streams stay what they were: the greedy search order, the positions each
// table keeps and the forms chosen all show in the bytes. The digests are of streams written
// before the search was given a second table; inputs go around the sizes where it switches
// tables (2^16 bytes, and the far copies' reach), and a long input after short ones on one
// thread checks that the tables keep nothing from call to call.
TEST(Lz77, CompressedStreamsKeepTheirBytes) {
    auto digest = [](const std::vector<std::uint8_t>& b) {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (std::uint8_t x : b) h = (h ^ x) * 0x100000001B3ull;
        return h;
    };
    std::mt19937 rng(11);
    // Records of a few fields, most from a small set, some counting up: like object data.
    std::vector<std::uint8_t> records;
    for (std::uint32_t k = 0; records.size() < 200000; ++k) {
        std::uint32_t handle = 0x200 + k * 3;
        records.insert(records.end(), {0x4C, 0x40, static_cast<std::uint8_t>(handle), static_cast<std::uint8_t>(handle >> 8)});
        for (int f = 0, nf = 3 + static_cast<int>(rng() % 9); f < nf; ++f) {
            std::uint32_t r = rng();
            if (r % 4 == 0) {
                for (int j = 0; j < 8; ++j) records.push_back(static_cast<std::uint8_t>(rng()));
            } else {
                const std::uint8_t word[4] = {static_cast<std::uint8_t>(r % 5), 0x3F, static_cast<std::uint8_t>(0xF0 + r % 3), 0x20};
                records.insert(records.end(), word, word + 1 + (r >> 8) % 4);
            }
        }
    }
    std::vector<std::uint8_t> noise(200000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    // Noise repeated from 0x3000 to 0x12000 bytes back: near, long and out-of-reach copies.
    std::vector<std::uint8_t> far(noise.begin(), noise.begin() + 0x14000);
    for (std::size_t back : {0x3000u, 0x4001u, 0x8000u, 0xBFFFu, 0xC000u, 0x12000u}) {
        far.insert(far.end(), far.end() - static_cast<std::ptrdiff_t>(back), far.end() - static_cast<std::ptrdiff_t>(back) + 700);
        far.insert(far.end(), noise.begin() + 0x20000, noise.begin() + 0x20000 + 3000);
    }
    std::vector<std::uint8_t> zeros(150000, 0);
    // Noise with short copies from up to 2,000 bytes back, as most object data is: most probes
    // miss, many on an empty slot, and the search steps over bytes between the copies.
    std::mt19937 sparse_rng(12);
    std::vector<std::uint8_t> sparse;
    while (sparse.size() < 200000) {
        for (std::uint32_t j = 0, gap = 8 + sparse_rng() % 40; j < gap; ++j) sparse.push_back(static_cast<std::uint8_t>(sparse_rng()));
        if (sparse.size() < 3000) continue;
        const std::size_t len = 4 + sparse_rng() % 9, back = 16 + sparse_rng() % 2000;
        for (std::size_t j = 0; j < len; ++j) sparse.push_back(sparse[sparse.size() - back]);
    }
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* from;
        std::size_t size;
        std::uint64_t r18, r21;  // digests of the two streams
    };
    const Case cases[] = {
        {"records", &records, 16, 0xe6426fa52463aef9, 0x5577f60af508768d},
        {"records", &records, 100, 0xbeb02f6f4b75306b, 0x55396f6de0fe353e},
        {"records", &records, 0x7400, 0x2bca37e13fd44267, 0xbc7586eab1db2fda},
        {"records", &records, 0xC003, 0xc0a92c7dea637d3b, 0x4a768ee4995aea91},
        {"records", &records, 0xC004, 0xe32272b0fa942200, 0xb49a02bd9ffdbb3e},
        {"records", &records, 0xFFFF, 0x7938b4fb17b0d134, 0x76f9eb80ef9fd02d},
        {"records", &records, 0x10000, 0xa370aea1c0128456, 0x31632fd49a6a827f},
        {"records", &records, 200000, 0x315c2c1ff9d3d3fc, 0x471bca3ee71c945a},
        {"noise", &noise, 0x7400, 0xc7c5e7b1000fa539, 0x25d1951a3e341d3e},
        {"noise", &noise, 200000, 0x2a30d8f3821c698d, 0x8403a353e0128505},
        {"far", &far, 0xFFFF, 0x7809f776d3c6635e, 0xa4dd4b8c11ea74b7},
        {"far", &far, far.size(), 0x12483606a1b82a47, 0xf3acfbaa5a92376e},
        {"zeros", &zeros, 0x7400, 0xa42433f2560736f8, 0x4cf400a087fb738c},
        {"zeros", &zeros, 150000, 0x82dbf7c25ccfb140, 0x80f9dacbcb3ff606},
        {"sparse", &sparse, 0x7400, 0x4a6400ee76a4dcd0, 0x6b74acbd399ff43a},
        {"sparse", &sparse, 200000, 0x333b2d1a1e43ce9b, 0x59b18f352d354e7b},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> in(c.from->begin(), c.from->begin() + static_cast<std::ptrdiff_t>(c.size));
        std::vector<std::uint8_t> r18, r21;
        bi::compress_r18(in, r18);
        bi::compress_r21(in, r21);
        EXPECT_EQ(digest(r18), c.r18) << c.name << " " << c.size << std::hex << " r18 0x" << digest(r18);
        EXPECT_EQ(digest(r21), c.r21) << c.name << " " << c.size << std::hex << " r21 0x" << digest(r21);
    }
}

// The object map keeps its bytes, and reads back: a long map (made in parts side by side) whose
// steps take one to ten bytes, some offsets going back and some handles leaping, so that blocks
// close at every place within an entry. The digest is of the map written one entry at a time.
TEST(DwgWriter, ObjectMapKeepsItsBytes) {
    std::mt19937 rng(5);
    std::vector<bi::MapEntry> entries;
    std::uint64_t handle = 0x20, offset = 4;
    for (std::size_t i = 0; i < 300000; ++i) {
        const std::uint32_t r = rng();
        handle += r % 16 == 0 ? 1 + rng() % 5000 : r % 512 == 1 ? std::uint64_t{1} << (20 + r % 30) : 1 + r % 3;
        if (r % 64 == 3) offset -= std::min<std::uint64_t>(offset, rng() % 100000);
        else offset += r % 128 == 5 ? std::uint64_t{1} << (14 + r % 20) : 10 + rng() % 300;
        entries.push_back({handle, offset});
    }
    const std::pair<std::size_t, std::uint64_t> cases[] = {
        {0, 0x3bceca7f93faab86}, {1, 0xef58e8340ad94ca0}, {700, 0x34498f58ff197835}, {300000, 0x6e8f9b13a033cf82}};
    for (auto [n, digest] : cases) {
        SCOPED_TRACE(n);
        const std::span<const bi::MapEntry> some(entries.data(), n);
        const std::vector<std::uint8_t> map = bi::encode_map(some);
        auto back = bi::decode_map(map, std::uint64_t{1} << 62);
        ASSERT_TRUE(back) << back.error();
        ASSERT_EQ(back->size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ((*back)[i].handle, entries[i].handle) << i;
            ASSERT_EQ((*back)[i].offset, entries[i].offset) << i;
        }
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (std::uint8_t x : map) h = (h ^ x) * 0x100000001B3ull;
        EXPECT_EQ(h, digest) << std::hex << "0x" << h;
    }
}

TEST(DwgWriter, HandleOrderIsThatOfOneStableSort) {
    // Keys as `runs` rising runs laid into one another at random, each run's handles climbing by
    // 0 to `step` (0: handles equal within a run and across runs); the record pointer tells the
    // keys' places, so that equal handles out of their order show.
    auto interleaved = [](std::size_t n, std::size_t runs, std::uint64_t step, unsigned seed) {
        std::mt19937_64 rng(seed);
        std::vector<std::uint64_t> next(runs);
        for (std::size_t r = 0; r < runs; ++r) next[r] = r * (step == 0 ? 3 : 1000) + 0x20;
        std::vector<bi::HandleKey> keys(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t r = rng() % runs;
            // Bursts of one run, as a run of entities read comes between those made.
            if (i > 0 && rng() % 4 != 0) r = static_cast<std::size_t>(keys[i - 1].first % runs);
            keys[i].first = next[r] - next[r] % runs + r;
            next[r] += step == 0 ? 0 : runs * (1 + rng() % step);
            keys[i].second = reinterpret_cast<const bd::Record*>(i + 1);
        }
        return keys;
    };
    struct Case {
        const char* what;
        std::vector<bi::HandleKey> keys;
    };
    std::vector<Case> cases;
    cases.push_back({"none", {}});
    cases.push_back({"one", interleaved(1, 1, 4, 1)});
    cases.push_back({"in order", interleaved(5000, 1, 4, 2)});
    cases.push_back({"two runs", interleaved(170000, 2, 4, 3)});
    cases.push_back({"three runs", interleaved(20000, 3, 2, 4)});
    cases.push_back({"eight runs", interleaved(20000, 8, 3, 5)});
    cases.push_back({"nine runs", interleaved(20000, 9, 3, 6)});
    // Equal handles on different piles: a key equal to one before it, after a larger one, in
    // two rising runs and in more.
    auto listed = [](std::initializer_list<std::uint64_t> handles) {
        std::vector<bi::HandleKey> keys;
        for (std::uint64_t h : handles) keys.push_back({h, reinterpret_cast<const bd::Record*>(keys.size() + 1)});
        return keys;
    };
    cases.push_back({"ties across two piles", listed({3, 5, 6, 5, 6, 8, 6, 9})});
    cases.push_back({"ties across piles", listed({5, 6, 5, 7, 5, 6, 4, 5, 9, 5, 6, 6})});
    cases.push_back({"runs of equal handles", interleaved(20000, 3, 0, 7)});
    std::vector<bi::HandleKey> falling = interleaved(3000, 1, 4, 8);
    std::reverse(falling.begin(), falling.end());
    cases.push_back({"falling", falling});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bi::HandleKey> want = c.keys;
        std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        bi::sort_by_handle_stably(c.keys);
        ASSERT_EQ(c.keys.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(c.keys[i].first, want[i].first) << i;
            ASSERT_EQ(c.keys[i].second, want[i].second) << i;
        }
    }
}

// The sections of files written by the common writer come out byte for byte.
TEST(DwgWriter, R2000SectionsOfRealFilesAreReproduced) {
    int compared = 0;
    for (const auto& f : files_of("2000")) {
        bd::Bytes b = read_file(f);
        if (b.size() < 0x20 || b[0x0B] != 15) continue;
        SCOPED_TRACE(f.string());
        auto c = bi::read_container(b, bd::Release::AC1015, 1u << 30);
        ASSERT_TRUE(c);
        auto doc = bi::read_dwg(b);
        ASSERT_TRUE(doc);
        bi::CodepageText text(doc->codepage);
        EXPECT_EQ(first_difference(bi::encode_header(doc->header, doc->release, doc->maintenance, text), c->header), "");
        EXPECT_EQ(first_difference(bi::encode_classes(doc->classes, doc->release, doc->maintenance, text), c->classes), "");
        auto map = bi::decode_map(c->handles, c->objects->size());
        ASSERT_TRUE(map);
        EXPECT_EQ(first_difference(bi::encode_map(*map), c->handles), "");
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// Every file read and written again in its own release reads back to the same DXF.
TEST(DwgWriter, CorpusFilesWrittenAgainReadBackTheSame) {
    int compared = 0;
    for (const char* dir : {"2000", "2004", "2010", "2013", "2018"}) {
        for (const auto& f : files_of(dir)) {
            bd::Bytes b = read_file(f);
            auto doc = bi::read_dwg(b);
            if (!doc) continue;
            SCOPED_TRACE(f.string());
            auto written = bi::write_document(*doc);
            ASSERT_TRUE(written) << written.error();
            auto back = bi::read_dwg(*written);
            ASSERT_TRUE(back) << back.error();
            EXPECT_EQ(back->release, doc->release);
            EXPECT_EQ(back->entities.size(), doc->entities.size());
            // What the writer settles: the maintenance release, and a template section that files
            // without one now have.
            doc->maintenance = bi::default_maintenance(doc->release);
            if (!doc->header.find("MEASUREMENT")) {
                doc->header.vars.push_back({"MEASUREMENT", {}});
                doc->header.vars.back().value.v = std::int64_t{0};
            }
            EXPECT_EQ(first_line_difference(dxf_of(*back), dxf_of(*doc)), "");
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}
