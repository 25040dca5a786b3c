#include "dwg/internal/crc.hpp"

#include <array>

namespace brivok_dwg::internal {

namespace {

template <class T>
constexpr std::array<T, 256> reflected_table(T poly) {
    std::array<T, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        T c = static_cast<T>(i);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<T>((c >> 1) ^ poly) : static_cast<T>(c >> 1);
        t[i] = c;
    }
    return t;
}

constexpr auto table16 = reflected_table<std::uint16_t>(0xA001);

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes, so eight bytes are
// folded per step instead of one.
constexpr std::array<std::array<std::uint16_t, 256>, 8> slices16 = [] {
    std::array<std::array<std::uint16_t, 256>, 8> t{};
    t[0] = table16;
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ table16[t[k - 1][i] & 0xFF]);
    return t;
}();
constexpr auto table32 = reflected_table<std::uint32_t>(0xEDB88320u);

}  // namespace

std::uint16_t crc16(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
    // The plain form, one byte at a time: crc = (crc >> 8) ^ table16[(crc ^ byte) & 0xFF].
    while (n >= 8) {
        std::uint32_t x = crc ^ (p[0] | p[1] << 8);
        crc = static_cast<std::uint16_t>(slices16[7][x & 0xFF] ^ slices16[6][(x >> 8) & 0xFF] ^
                                         slices16[5][p[2]] ^ slices16[4][p[3]] ^ slices16[3][p[4]] ^
                                         slices16[2][p[5]] ^ slices16[1][p[6]] ^ slices16[0][p[7]]);
        p += 8;
        n -= 8;
    }
    // The rest (objects end anywhere) as four, two and one bytes: no loop to mispredict.
    if (n & 4) {
        std::uint32_t x = crc ^ (p[0] | p[1] << 8);
        crc = static_cast<std::uint16_t>(slices16[3][x & 0xFF] ^ slices16[2][(x >> 8) & 0xFF] ^
                                         slices16[1][p[2]] ^ slices16[0][p[3]]);
        p += 4;
    }
    if (n & 2) {
        std::uint32_t x = crc ^ (p[0] | p[1] << 8);
        crc = static_cast<std::uint16_t>(slices16[1][x & 0xFF] ^ slices16[0][(x >> 8) & 0xFF]);
        p += 2;
    }
    if (n & 1) crc = static_cast<std::uint16_t>((crc >> 8) ^ table16[(crc ^ p[0]) & 0xFF]);
    return crc;
}

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ table32[(crc ^ p[i]) & 0xFF];
    return ~crc;
}

std::uint32_t page_checksum(std::uint32_t seed, const std::uint8_t* p, std::size_t n) {
    std::uint32_t a = seed & 0xFFFF, b = seed >> 16;
    // The sums are reduced once per run of 0x15B0 bytes, short enough that they cannot overflow.
    while (n) {
        std::size_t run = n < 0x15B0 ? n : 0x15B0;
        n -= run;
        // Eight bytes at a time: b gains 8a plus the bytes weighted 8 down to 1, a their sum.
        for (; run >= 8; run -= 8, p += 8) {
            std::uint32_t s = p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + p[7];
            b += 8 * a + 8u * p[0] + 7u * p[1] + 6u * p[2] + 5u * p[3] + 4u * p[4] + 3u * p[5] +
                 2u * p[6] + p[7];
            a += s;
        }
        for (; run; --run) {
            a += *p++;
            b += a;
        }
        a %= 0xFFF1;
        b %= 0xFFF1;
    }
    return b << 16 | (a & 0xFFFF);
}

}  // namespace brivok_dwg::internal
