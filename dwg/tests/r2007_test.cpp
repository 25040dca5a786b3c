// The parts of the R2007 file: its 64-bit CRCs, Reed-Solomon codes and compression.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/internal/crc.hpp"
#include "dwg/internal/lz77.hpp"
#include "dwg/internal/rs.hpp"

namespace bi = brivok_dwg::internal;

TEST(R2007Checks, CrcTablesAndByteOrder) {
    // One byte from a zero seed is the table entry of that byte (the normal CRC inverted): the
    // first entries the format's description lists.
    const std::uint8_t one = 1;
    EXPECT_EQ(bi::crc64_normal(0, &one, 1), ~0x42F0E1EBA9EA3693ull);
    EXPECT_EQ(bi::crc64_mirrored(0, &one, 1), 0x7AD870C830358979ull);
    // Bytes are taken in the order 6 7 4 5 2 3 0 1 in groups of eight, and 2 3 0 1 4 in a tail
    // of five: the same bytes in that order give the same CRC one at a time.
    const std::uint8_t data[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const std::uint8_t taken[13] = {7, 8, 5, 6, 3, 4, 1, 2, 11, 12, 9, 10, 13};
    std::uint64_t mirrored = 0, normal = ~0ull;
    for (std::uint8_t b : taken) {
        mirrored = bi::crc64_mirrored(mirrored, &b, 1);
        normal = ~bi::crc64_normal(normal, &b, 1);
    }
    EXPECT_EQ(bi::crc64_mirrored(0, data, 13), mirrored);
    EXPECT_EQ(bi::crc64_normal(~0ull, data, 13), ~normal);
    // The page checksum takes the bytes in the same order.
    std::uint32_t a = 0, b = 0;
    std::uint64_t seed = 13 * 0x343FDull + 0x269EC3;
    a = seed & 0xFFFF;
    b = seed >> 16 & 0xFFFF;
    for (std::uint8_t x : taken) {
        a += x;
        b += a;
    }
    EXPECT_EQ(bi::page_checksum_r21(0, data, 13), (b % 0xFFF1) << 16 | (a % 0xFFF1));
}

TEST(R2007Checks, ReedSolomonMendsWhatItCan) {
    std::mt19937 rng(7);
    for (const bi::ReedSolomon* code : {&bi::rs_system, &bi::rs_data}) {
        SCOPED_TRACE(code->parity());
        const unsigned t = code->parity() / 2;
        for (int round = 0; round < 200; ++round) {
            std::vector<std::uint8_t> word(255);
            for (unsigned i = 0; i < code->k(); ++i) word[i] = static_cast<std::uint8_t>(rng());
            code->encode(word.data(), word.data() + code->k());
            const auto clean = word;
            EXPECT_EQ(code->correct(word.data()), 0);
            // Up to t bytes anywhere, parity included, are mended.
            unsigned errors = 1 + rng() % t;
            std::vector<unsigned> places;
            while (places.size() < errors) {
                unsigned p = rng() % 255;
                if (std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
            }
            for (unsigned p : places) word[p] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            EXPECT_EQ(code->correct(word.data()), static_cast<int>(errors));
            EXPECT_EQ(word, clean);
            // Many more errors are refused (a rare pattern could reach another code word; it
            // would then be a code word, which the CRCs above the code catch).
            for (unsigned i = 0; i < 3 * t + 3; ++i) word[(i * 37 + round) % 255] ^= static_cast<std::uint8_t>(0x5A + i);
            auto damaged = word;
            int r = code->correct(word.data());
            if (r < 0) EXPECT_EQ(word, damaged) << "a word beyond mending is left as it was";
            else EXPECT_NE(word, clean);
        }
    }
}

TEST(R2007Checks, DecompressionOfLiteralsAndCopies) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> in;
        std::string out;  // with ok false: damaged
        bool ok;
    } cases[] = {
        {"opcode 0 is a run of eight", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "abcdefgh", true},
        {"a short opening run, stored reversed", {0x20, 0, 0, 0x03, 'a', 'b', 'c'}, "cba", true},
        {"a run of nine puts its last byte first", {0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, "iabcdefgh", true},
        {"copy of four from four back", {0x20, 0, 0, 0x04, 'a', 'b', 'c', 'd', 0x43, 0x00}, "abcdabcd", true},
        {"a literal riding on the copy", {0x20, 0, 0, 0x04, 'a', 'b', 'c', 'd', 0x43, 0x02, 'x', 'y'}, "abcdabcdyx", true},
        {"overlapping copy repeats", {0x20, 0, 0, 0x01, 'a', 0x60, 0x00}, "aaaaaaa", true},
        {"copy before the start", {0x20, 0, 0, 0x04, 'a', 'b', 'c', 'd', 0x4F, 0x08}, "", false},
        {"literal past the input", {0x00, 'a', 'b'}, "", false},
        {"long run without its length", {0x0F, 0xFF, 0x01}, "", false},
        {"empty", {}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out(64);
        auto n = bi::decompress_r21(c.in, out);
        if (!c.ok) {
            EXPECT_LT(n, 0);
            continue;
        }
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(out.begin(), out.begin() + n), c.out);
    }
    // Output past the buffer is damage, not growth.
    std::vector<std::uint8_t> in = {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    std::vector<std::uint8_t> small(7);
    EXPECT_LT(bi::decompress_r21(in, small), 0);
}

TEST(R2007Checks, CompressionRoundTrips) {
    std::mt19937 rng(21);
    std::vector<std::vector<std::uint8_t>> inputs;
    // Literal runs of every length between repeats, short and long.
    std::vector<std::uint8_t> mixed;
    for (unsigned run = 1; run <= 80; ++run) {
        for (unsigned i = 0; i < run; ++i) mixed.push_back(static_cast<std::uint8_t>(rng()));
        mixed.insert(mixed.end(), {'a', 'b', 'c', 'd', 'e', 'f'});
    }
    inputs.push_back(mixed);
    // A long literal run (its length takes extension words), then copies far back and long.
    std::vector<std::uint8_t> far(0x12000);
    for (auto& b : far) b = static_cast<std::uint8_t>(rng());
    far.insert(far.end(), far.begin() + 5, far.begin() + 0x1105);   // 0x1100 bytes from far back
    far.insert(far.end(), far.begin() + 0x2100, far.begin() + 0x2130);
    far.insert(far.end(), 3000, 'x');                                  // an overlapping copy
    inputs.push_back(far);
    // Object-like data: records that differ in a few bytes.
    std::vector<std::uint8_t> records;
    for (unsigned k = 0; k < 2000; ++k) {
        const std::uint8_t rec[] = {0x40, 0x12, static_cast<std::uint8_t>(k), 0x55, 0x00, 0x7F, 0xC0, 0x01,
                                    static_cast<std::uint8_t>(k >> 8), 0x33, 0x20, 0x20, 0x20, 0x20};
        records.insert(records.end(), rec, rec + sizeof rec);
    }
    inputs.push_back(records);
    for (std::size_t n = 1; n < 40; ++n) inputs.emplace_back(n, static_cast<std::uint8_t>(n));
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.size());
        std::vector<std::uint8_t> packed;
        bi::compress_r21(in, packed);
        std::vector<std::uint8_t> out(in.size());
        ASSERT_EQ(bi::decompress_r21(packed, out), static_cast<std::ptrdiff_t>(in.size()));
        EXPECT_EQ(out, in);
    }
    std::vector<std::uint8_t> packed;
    bi::compress_r21(inputs[2], packed);
    EXPECT_LT(packed.size(), inputs[2].size() / 2) << "similar records compress";
}
