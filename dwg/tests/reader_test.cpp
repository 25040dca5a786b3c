#include "dwg/internal/reader.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/internal/container.hpp"
#include "dwg/internal/lz77.hpp"
#include "dwg/internal/writer.hpp"
#include "dwg/release.hpp"
#include "dwg/tests/kit.hpp"

namespace bi = brivok_dwg::internal;
namespace fs = std::filesystem;

namespace {

using brivok_dwg::test::bytes_of;
using brivok_dwg::test::read_error;

std::vector<std::uint8_t> corpus_file(const char* name) {
    std::ifstream in(fs::path(BRIVOK_TESTDATA) / "real" / name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

TEST(DwgReader, ReleasesItDoesNotRead) {
    EXPECT_EQ(read_error(bytes_of("AC1014 and then some")), "release AC1014 is not supported yet");
    EXPECT_EQ(read_error(bytes_of("PK\x03\x04 zip")), "the file is not a DWG file");
    EXPECT_EQ(read_error(bytes_of("AC1015")), "the file header is damaged");
    EXPECT_EQ(read_error(bytes_of("AC1032")), "the file header is damaged");
    EXPECT_EQ(read_error(bytes_of("AC1021 and then some")), "the file header is damaged");
}

TEST(DwgReader, ChecksumsAndPasswordsAreChecked) {
    auto r2000 = corpus_file("2000/Line.dwg");
    auto r2018 = corpus_file("2018/Line.dwg");
    if (r2000.empty() || r2018.empty()) GTEST_SKIP() << "no corpus";
    ASSERT_TRUE(bi::read_dwg(r2000));
    ASSERT_TRUE(bi::read_dwg(r2018));

    auto b = r2000;
    b[0x30] ^= 0x40;  // inside the section locators
    EXPECT_EQ(read_error(b), "the file header is damaged (checksum mismatch)");
    b = r2000;
    std::uint32_t header_at = b[0x1A] | b[0x1B] << 8 | b[0x1C] << 16 | static_cast<std::uint32_t>(b[0x1D]) << 24;
    b[header_at + 40] ^= 1;  // inside the header variables
    EXPECT_EQ(read_error(b), "the header section is damaged (checksum mismatch)");

    b = r2018;
    b[0x90] ^= 1;  // inside the encrypted file header
    EXPECT_EQ(read_error(b), "the file header is damaged (checksum mismatch)");
    b = r2018;
    b[0x18] = 1;  // the security flags: encrypted data
    EXPECT_EQ(read_error(b), "the file is protected by a password, which Brivok can't open");
}

TEST(Lz77, LiteralsCopiesAndDamage) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> in;
        std::string out;  // "" with ok false: damaged
        bool ok;
    } cases[] = {
        {"literal run", {0x02, 'h', 'e', 'l', 'l', 'o', 0x11}, "hello", true},
        {"copy of four from four back", {0x01, 'a', 'b', 'c', 'd', 0x5C, 0x00, 0x11}, "abcdabcd", true},
        {"overlapping copy repeats", {0x01, 'a', 'b', 'c', 'd', 0x70, 0x00, 0x11}, "abcddddddd", true},
        {"two literals riding on a copy", {0x01, 'a', 'b', 'c', 'd', 0x5E, 0x00, 'x', 'y', 0x11},
         "abcdabcdxy", true},
        {"copy before the start", {0x01, 'a', 'b', 'c', 'd', 0x5C, 0x10, 0x11}, "", false},
        {"no end", {0x02, 'h', 'e', 'l', 'l', 'o'}, "", false},
        {"literal past the input", {0x0F, 'a', 0x11}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out(64);
        auto n = bi::decompress_r18(c.in, out);
        if (!c.ok) {
            EXPECT_LT(n, 0);
            continue;
        }
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(out.begin(), out.begin() + n), c.out);
    }
    // A long literal run: 0x00 bytes add 255 each. Output past the buffer is damage, not growth.
    std::vector<std::uint8_t> in = {0x00, 0x00, 0x01};
    in.resize(in.size() + 0x0F + 0xFF + 1 + 3, 'z');
    in.push_back(0x11);
    std::vector<std::uint8_t> out(274);
    EXPECT_EQ(bi::decompress_r18(in, out), 274);
    std::vector<std::uint8_t> small(273);
    EXPECT_LT(bi::decompress_r18(in, small), 0);
}

// Decompression writes exactly the bytes it produces: literal runs and copies of every short
// length, near and overlapping, with up to three literals riding on them, leave the buffer past
// the output as it was, and fit a buffer of exactly the output's size.
TEST(Lz77, WritesNothingPastItsOutput) {
    std::vector<std::uint8_t> noise(80);
    std::uint32_t x = 99;
    for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    for (std::size_t lead = 4; lead <= 40; lead += 9) {
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t tail = 0; tail <= 3; ++tail) {
                std::vector<std::uint8_t> in(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(lead));
                for (std::size_t i = 0; i < length; ++i) in.push_back(in[in.size() - lead]);
                in.insert(in.end(), noise.end() - static_cast<std::ptrdiff_t>(tail), noise.end());
                SCOPED_TRACE(::testing::Message() << "lead " << lead << " length " << length << " tail " << tail);
                std::vector<std::uint8_t> packed;
                bi::compress_r18(in, packed);
                std::vector<std::uint8_t> out(in.size() + 24, 0xA5);
                ASSERT_EQ(bi::decompress_r18(packed, out), static_cast<std::ptrdiff_t>(in.size()));
                EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
                EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(in.size()), out.end(),
                                        [](std::uint8_t b) { return b == 0xA5; }));
                std::vector<std::uint8_t> exact(in.size());
                EXPECT_EQ(bi::decompress_r18(packed, exact), static_cast<std::ptrdiff_t>(in.size()));
                EXPECT_EQ(exact, in);
            }
        }
    }
}

// The object map's blocks are read apart from each other; what fails is told as reading them one
// after another tells it: the first block in order that fails, a bound that does not hold after
// the blocks before it.
TEST(DwgReader, ObjectMapBlocksFailInOrder) {
    std::vector<bi::MapEntry> entries;
    for (std::uint64_t i = 0; i < 200000; ++i) entries.push_back({0x20 + 3 * i, (i * 7919) % 1000000});
    const std::vector<std::uint8_t> map = bi::encode_map(entries);
    auto back = bi::decode_map(map, 1000000);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ((*back)[i].handle, entries[i].handle) << i;
        ASSERT_EQ((*back)[i].offset, entries[i].offset) << i;
    }
    EXPECT_EQ(bi::decode_map(map, 999000).error(), "the object map is damaged");

    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 2 <= map.size(); at += (map[at] << 8 | map[at + 1]) + 2) starts.push_back(at);
    ASSERT_GT(starts.size(), 256u);
    auto crc_broken = [&](std::vector<std::uint8_t>& m, std::size_t block) {
        const std::size_t at = starts[block];
        m[at + (map[at] << 8 | map[at + 1])] ^= 1;
    };
    auto size_broken = [&](std::vector<std::uint8_t>& m, std::size_t block) {
        m[starts[block]] = 0;
        m[starts[block] + 1] = 1;  // shorter than its own size field
    };
    const std::string sum = "the object map is damaged (checksum mismatch)", bound = "the object map is damaged";
    struct Case {
        std::size_t crc, size;  // the blocks broken so (none: past the last)
        std::string want;
    };
    const std::size_t none = starts.size();
    for (const Case& c : {Case{150, none, sum}, Case{30, 150, sum}, Case{150, 30, bound}, Case{none, 150, bound},
                          Case{starts.size() - 1, none, sum}}) {
        SCOPED_TRACE(testing::Message() << c.crc << " " << c.size);
        std::vector<std::uint8_t> m = map;
        if (c.crc < none) crc_broken(m, c.crc);
        if (c.size < none) size_broken(m, c.size);
        auto r = bi::decode_map(m, 1000000);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.want);
    }
}

// The paged containers tell the object map before the object data is read, so that it is decoded
// meanwhile: the map as the container holds it, the object data's size as it comes out. The others
// tell nothing.
TEST(DwgReader, TheObjectMapIsToldBeforeTheObjectData) {
    struct Case {
        const char* file;
        bool told;
    };
    for (const Case& c : {Case{"2000/Line.dwg", false}, Case{"2004/Line.dwg", true}, Case{"2007/Arc.dwg", false},
                          Case{"2018/Line.dwg", true}}) {
        SCOPED_TRACE(c.file);
        auto b = corpus_file(c.file);
        if (b.empty()) GTEST_SKIP() << "no corpus";
        const std::string code(b.begin(), b.begin() + 6);
        const auto release = brivok_dwg::release_from_code(code);
        ASSERT_TRUE(release);
        int calls = 0;
        std::vector<std::uint8_t> map;
        std::uint64_t size = 0;
        auto container = bi::read_container(b, *release, 1u << 30, false, [&](std::span<const std::uint8_t> m, std::uint64_t n) {
            ++calls;
            map.assign(m.begin(), m.end());
            size = n;
        });
        ASSERT_TRUE(container) << container.error();
        EXPECT_EQ(calls, c.told ? 1 : 0);
        if (!c.told) continue;
        EXPECT_TRUE(map == container->handles);
        EXPECT_EQ(size, container->objects->size());
        ASSERT_TRUE(bi::read_dwg(b));
    }
}

// A page of the object data that cannot be read leaves its place as zero bytes, whatever the
// memory held before, and the other pages as they are (read side by side in a file of many). A
// page whose mark is broken is not found at all: the file reads as cut short, its pages found
// by their headers.
TEST(DwgReader, AnUnreadablePageOfTheObjectDataLeavesZeroBytes) {
    auto b = corpus_file("2018/Dynblocks.dwg");
    if (b.empty()) GTEST_SKIP() << "no corpus";
    auto intact = bi::read_container(b, brivok_dwg::Release::AC1032, 1u << 30, false, {});
    ASSERT_TRUE(intact) << intact.error();
    const auto& good = *intact->objects;
    // The data pages by their headers.
    using Page = brivok_dwg::test::DataPage;
    const std::vector<Page> found = brivok_dwg::test::data_pages(b);
    // The object data is the section of the most pages; one in its middle is broken.
    std::map<std::uint32_t, std::vector<Page>> by_section;
    for (const Page& p : found) by_section[p.section].push_back(p);
    const auto most = std::max_element(by_section.begin(), by_section.end(),
                                       [](const auto& x, const auto& y) { return x.second.size() < y.second.size(); });
    ASSERT_NE(most, by_section.end());
    ASSERT_GE(most->second.size(), 8u);
    std::vector<Page>& pages = most->second;
    std::sort(pages.begin(), pages.end(), [](const Page& x, const Page& y) { return x.start < y.start; });
    const Page broken = pages[pages.size() / 2], next = pages[pages.size() / 2 + 1];
    std::vector<std::uint8_t> damaged = b;
    damaged[broken.addr] ^= 0x10;  // no longer a data page's mark
    // Memory of the object data's size, written over and given back, so that the read may well
    // be handed it again.
    for (int i = 0; i < 2; ++i) {
        std::vector<std::uint8_t> dirt(good.size(), 0xA5);
        ASSERT_EQ(dirt[good.size() / 2], 0xA5);
    }
    auto read = bi::read_container(damaged, brivok_dwg::Release::AC1032, 1u << 30, false, {});
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(read->cut_short);
    const auto& got = *read->objects;
    ASSERT_EQ(got.size(), good.size());
    const auto place = static_cast<std::ptrdiff_t>(broken.start), end = static_cast<std::ptrdiff_t>(next.start);
    ASSERT_LT(place, end);
    EXPECT_TRUE(std::all_of(got.begin() + place, got.begin() + end, [](std::uint8_t x) { return x == 0; }));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + place, good.begin()));
    EXPECT_TRUE(std::equal(got.begin() + end, got.end(), good.begin() + end));
}
