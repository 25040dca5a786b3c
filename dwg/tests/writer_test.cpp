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
