#include "dwg/internal/bits.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/internal/bit_writer.hpp"
#include "dwg/internal/crc.hpp"

using brivok_dwg::internal::BitReader;
namespace bi = brivok_dwg::internal;

namespace {

// Bytes from a text of '0' and '1' (other characters ignored), zero-padded to whole bytes.
std::vector<std::uint8_t> from_bits(std::string_view s) {
    std::vector<std::uint8_t> out;
    int n = 0;
    for (char c : s) {
        if (c != '0' && c != '1') continue;
        if (n % 8 == 0) out.push_back(0);
        if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

}  // namespace

TEST(BitCodes, ShortLongAndDoublePrefixes) {
    struct Case {
        std::string_view bits;
        std::uint32_t bs;
    } shorts[] = {
        {"00 00000001 00000000", 1}, {"01 00001111", 15}, {"10", 0}, {"11", 256},
        {"00 00000000 00000001", 256},
    };
    for (const auto& c : shorts) {
        SCOPED_TRACE(std::string(c.bits));
        auto b = from_bits(c.bits);
        BitReader r(b.data(), b.size());
        EXPECT_EQ(r.BS(), c.bs);
        EXPECT_TRUE(r.ok());
    }
    auto longs = from_bits("00 00000001 00000000 00000000 00000000 01 00001111 10");
    BitReader l(longs.data(), longs.size());
    EXPECT_EQ(l.BL(), 1u);
    EXPECT_EQ(l.BL(), 15u);
    EXPECT_EQ(l.BL(), 0u);
    EXPECT_TRUE(l.ok());

    auto doubles = from_bits("01 10 00 0000000000000000000000000000000000000000000000001111000000111111");
    BitReader d(doubles.data(), doubles.size());
    EXPECT_EQ(d.BD(), 1.0);
    EXPECT_EQ(d.BD(), 0.0);
    EXPECT_EQ(d.BD(), 1.0);  // 3F F0 00 .. little-endian
    EXPECT_TRUE(d.ok());
}

TEST(BitCodes, DefaultedDoublesPatchTheDefault) {
    // 01: the four low bytes replaced; 10: bytes 5-6 then the four low bytes.
    auto b = from_bits("00 01 00000000 00000000 00000000 00000000 10 11111111 00111111 00000000 "
                       "00000000 00000000 00000000");
    BitReader r(b.data(), b.size());
    EXPECT_EQ(r.DD(2.5), 2.5);
    EXPECT_EQ(r.DD(1.0), 1.0);  // 1.0 has four zero low bytes
    double patched = r.DD(0.0);
    std::uint64_t u;
    std::memcpy(&u, &patched, 8);
    EXPECT_EQ(u, 0x00003FFF00000000ull);
    EXPECT_TRUE(r.ok());
}

TEST(BitCodes, ModularNumbersAndHandles) {
    std::vector<std::uint8_t> mc = {0x82, 0x24, 0x41, 0xE9, 0x97, 0xE6, 0x35};
    BitReader r(mc.data(), mc.size());
    EXPECT_EQ(r.MC(), 4610);
    EXPECT_EQ(r.MC(), -1);
    EXPECT_EQ(r.UMC(), 0x69 | 0x17 << 7 | 0x66 << 14 | 0x35 << 21);
    EXPECT_TRUE(r.ok());

    std::vector<std::uint8_t> ms = {0x31, 0xF4, 0x8D, 0x00};
    BitReader s(ms.data(), ms.size());
    EXPECT_EQ(s.MS(), 0x7431u | 0x8Du << 15);

    // A layer reference 5.2.5E7, and relative forms against handle 0x100.
    auto h = from_bits("0101 0010 00000101 11100111  0110 0000  1000 0000  1010 0001 00010000  1100 0001 00000001");
    BitReader hr(h.data(), h.size());
    auto abs = hr.H(0x100);
    EXPECT_EQ(abs.code, 5);
    EXPECT_EQ(abs.value, 0x5E7u);
    EXPECT_EQ(hr.H(0x100).value, 0x101u);
    EXPECT_EQ(hr.H(0x100).value, 0xFFu);
    EXPECT_EQ(hr.H(0x100).value, 0x110u);
    EXPECT_EQ(hr.H(0x100).value, 0xFFu);
    EXPECT_TRUE(hr.ok());

    // Eight bytes, the most a handle has, read as two halves: the first half is the high one.
    const std::vector<std::uint8_t> wide = {0x38, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0};
    BitReader wr(wide.data(), wide.size());
    const auto w = wr.H();
    EXPECT_EQ(w.code, 3);
    EXPECT_EQ(w.value, 0x0102030405060708u);
}

TEST(BitCodes, TextsAndOverrunsFailSafely) {
    // T "Ab" with a trailing NUL; TU "é€" and an unpaired surrogate.
    auto t = from_bits("01 00000011 01000001 01100010 00000000");
    BitReader r(t.data(), t.size());
    EXPECT_EQ(r.T(), "Ab");
    std::vector<std::uint8_t> u16 = {0xE9, 0x00, 0xAC, 0x20, 0x00, 0xD8};
    std::string out;
    bi::utf16_to_utf8(u16.data(), 3, out);
    EXPECT_EQ(out, "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD");

    // A length past the end fails without reading outside the buffer.
    auto bad = from_bits("01 11111111 01000001");
    BitReader b(bad.data(), bad.size());
    EXPECT_EQ(b.T(), "");
    EXPECT_FALSE(b.ok());
    std::vector<std::uint8_t> one = {0xFF};
    BitReader o(one.data(), one.size());
    o.RL();
    EXPECT_FALSE(o.ok());
    BitReader bl(one.data(), one.size());
    bl.BL();  // prefix 11 is not a valid bit long
    EXPECT_FALSE(bl.ok());
}

TEST(BitCodes, Utf16AsciiRunsMeetOtherUnitsAnywhere) {
    // ASCII is taken four units at a time: other units at every place of a run, a unit whose
    // high byte alone is set, and a surrogate pair right after ASCII read as one unit at a time.
    struct Case {
        std::vector<std::uint16_t> units;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{'a', 'b', 'c'}, "abc"},
        {{'a', 'b', 'c', 'd'}, "abcd"},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, "abcdefghi"},
        {{0xE9, 'a', 'b', 'c', 'd'}, "\xC3\xA9" "abcd"},
        {{'a', 0xE9, 'b', 'c', 'd', 'e'}, "a\xC3\xA9" "bcde"},
        {{'a', 'b', 'c', 0x20AC, 'd', 'e', 'f', 'g', 'h'}, "abc\xE2\x82\xAC" "defgh"},
        {{'a', 'b', 'c', 'd', 0x0100, 'e'}, "abcd\xC4\x80" "e"},
        {{'a', 'b', 'c', 'd', 0xD83D, 0xDE00, 'e', 'f', 'g', 'h'}, "abcd\xF0\x9F\x98\x80" "efgh"},
        {{'a', 'b', 'c', 0xD800, 'd', 'e', 'f', 'g'}, "abc\xEF\xBF\xBD" "defg"},
        {{'a', 'b', 0x7F, 0x80, 'c'}, "ab\x7F\xC2\x80" "c"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        for (std::uint16_t u : c.units) {
            bytes.push_back(static_cast<std::uint8_t>(u));
            bytes.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        std::string out = "x";
        bi::utf16_to_utf8(bytes.data(), c.units.size(), out);
        EXPECT_EQ(out, "x" + c.utf8) << c.units.size() << " units";
    }
}

// Raw bytes and a whole other writer go in eight bytes at a time where the writer is not on a
// byte boundary: after every bit offset, for lengths around that step, the bits are those of
// the same bytes written one by one, and what follows lands after them.
TEST(BitCodes, BytesAndAppendedWritersAtEveryBitOffset) {
    std::vector<std::uint8_t> data(40);
    std::uint32_t x = 777;
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    for (unsigned lead = 0; lead < 8; ++lead) {
        for (std::size_t n = 0; n <= data.size(); ++n) {
            bi::BitWriter want, raw, joined, other;
            for (bi::BitWriter* w : {&want, &raw, &joined}) w->bits(0x5A >> (8 - lead), lead);
            for (std::size_t i = 0; i < n; ++i) want.RC(data[i]);
            want.bits(5, 3);
            raw.bytes({data.data(), n});
            raw.bits(5, 3);
            // The other writer holds the same bytes and three bits more, not yet whole.
            other.bytes({data.data(), n});
            other.bits(5, 3);
            joined.append(other);
            const auto expected = want.take();
            EXPECT_EQ(raw.take(), expected) << "after " << lead << " bits, " << n << " bytes";
            EXPECT_EQ(joined.take(), expected) << "appended after " << lead << " bits, " << n << " bytes";
        }
    }
}

// The CRC takes a block of bytes per step and the rest in smaller ones: every length around
// those sizes, from every alignment and in two pieces, gives what one byte at a time gives.
TEST(Checksums, Crc16OfEveryLengthMatchesBytewise) {
    std::vector<std::uint8_t> data(128);
    std::uint32_t x = 12345;
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    auto bytewise = [](std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            crc ^= p[i];
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        return crc;
    };
    for (std::size_t from = 0; from < 4; ++from) {
        for (std::size_t n = 0; from + n <= 100; ++n) {
            const std::uint8_t* p = data.data() + from;
            const std::uint16_t want = bytewise(bi::crc16_seed, p, n);
            EXPECT_EQ(bi::crc16(bi::crc16_seed, p, n), want) << "from " << from << " length " << n;
            const std::size_t half = n / 3;
            EXPECT_EQ(bi::crc16(bi::crc16(bi::crc16_seed, p, half), p + half, n - half), want)
                << "from " << from << " length " << n << " in two";
        }
    }
}

// The page checksum sums blocks of bytes at once and reduces its sums once a run of 0x15B0
// bytes: for any seed, bytes and length (across runs, from any alignment) it is the plain sums
// taken byte by byte and reduced so, all of it wrapping at 32 bits.
TEST(Checksums, PageChecksumMatchesBytewise) {
    std::vector<std::uint8_t> data(3 * 0x15B0 + 100);
    std::uint32_t x = 4321;
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    std::vector<std::uint8_t> full(data.size(), 0xFF);
    auto bytewise = [](std::uint32_t seed, const std::uint8_t* p, std::size_t n) {
        std::uint32_t a = seed & 0xFFFF, b = seed >> 16;
        while (n) {
            const std::size_t run = std::min<std::size_t>(n, 0x15B0);
            for (std::size_t i = 0; i < run; ++i) b += a += p[i];
            p += run;
            n -= run;
            a %= 0xFFF1;
            b %= 0xFFF1;
        }
        return b << 16 | (a & 0xFFFF);
    };
    for (const auto* bytes : {&data, &full}) {
        for (std::uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x12345678u}) {
            for (std::size_t from : {0, 3}) {
                std::vector<std::size_t> lengths;
                for (std::size_t n = 0; n <= 100; ++n) lengths.push_back(n);
                for (std::size_t n : {0x15B0 - 33, 0x15B0 - 1, 0x15B0, 0x15B0 + 1, 0x15B0 + 31, 2 * 0x15B0 + 64, 3 * 0x15B0 + 17})
                    lengths.push_back(n);
                for (std::size_t n : lengths) {
                    const std::uint8_t* p = bytes->data() + from;
                    EXPECT_EQ(bi::page_checksum(seed, p, n), bytewise(seed, p, n))
                        << "seed " << seed << " from " << from << " length " << n;
                }
            }
        }
    }
}

TEST(Checksums, KnownValues) {
    const std::string check = "123456789";
    auto p = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(bi::crc16(0, p, check.size()), 0xBB3D);  // CRC-16/ARC
    EXPECT_EQ(bi::crc32(0, p, check.size()), 0xCBF43926u);
    EXPECT_EQ(bi::crc32(bi::crc32(0, p, 4), p + 4, 5), 0xCBF43926u);
    // Adler-32 is the same two sums seeded with 1.
    EXPECT_EQ(bi::page_checksum(1, p, check.size()), 0x091E01DEu);
    std::vector<std::uint8_t> big(100'000, 0xFF);
    std::uint32_t a = 1, b = 0;
    for (auto c : big) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(bi::page_checksum(1, big.data(), big.size()), b << 16 | a);
}

// A list of handles written in one go gives the bits of each handle written alone, from every
// bit offset: the short forms, the longest absolute one, those past six bytes and the relative
// codes (written by the general form), values holding no handle, and values a stride apart.
TEST(BitCodes, HandleListsAsEachHandleAlone) {
    auto ref = [](std::uint8_t code, std::uint64_t value) {
        brivok_dwg::Value out;
        out.v = brivok_dwg::HandleRef{code, value};
        return out;
    };
    brivok_dwg::Value number;
    number.v = std::int64_t{7};
    const std::uint64_t base = 0x1000;
    const std::vector<brivok_dwg::Value> values = {
        ref(3, 0x2A),       ref(5, 0),          ref(4, 0xFFFFFFFFFFFF), ref(3, 0x1000000000000), number,
        ref(6, base + 1),   ref(8, base - 1),   ref(0xA, base + 0x30),  ref(0xC, base - 0x30),   brivok_dwg::Value{},
        ref(2, 0x12345678), ref(3, 0x1234567),  ref(0, 0x10),           ref(5, 0xFFFFFFFFFFFFFFFF),
    };
    for (unsigned lead = 0; lead < 64; ++lead) {
        for (std::size_t stride : {1, 2, 3}) {
            bi::BitWriter want, list;
            const unsigned head = std::min(lead, 57u);
            for (bi::BitWriter* w : {&want, &list}) {
                if (head > 0) w->bits(0x5A5A5A5A5A5A5A5Aull >> (64 - head), head);
                if (lead > 57) w->bits(0, lead - 57);
            }
            const std::size_t n = (values.size() + stride - 1) / stride;
            for (std::size_t i = 0; i < n; ++i) {
                const auto* h = std::get_if<brivok_dwg::HandleRef>(&values[i * stride].v);
                want.H(h ? *h : brivok_dwg::HandleRef{}, base);
            }
            list.handles(values.data(), n, stride, base);
            want.bits(5, 3);
            list.bits(5, 3);
            EXPECT_EQ(list.take(), want.take()) << "after " << lead << " bits, every " << stride;
        }
    }
}
