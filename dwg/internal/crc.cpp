#include "dwg/internal/crc.hpp"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Slicing by sixteen: table k gives the CRC of a byte followed by k zero bytes, so sixteen bytes
// are folded per step instead of one, the step's one chain of lookups through the CRC shared by
// all of them.
constexpr std::array<std::array<std::uint16_t, 256>, 16> slices16 = [] {
    std::array<std::array<std::uint16_t, 256>, 16> t{};
    t[0] = table16;
    for (int k = 1; k < 16; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ table16[t[k - 1][i] & 0xFF]);
    return t;
}();
constexpr auto table32 = reflected_table<std::uint32_t>(0xEDB88320u);

// R2007 files take the bytes of a group of eight in this order, and those of a short tail (1 to
// 7 bytes) in the tail's own order.
constexpr std::uint8_t group_order[8] = {6, 7, 4, 5, 2, 3, 0, 1};
constexpr std::uint8_t tail_order[8][7] = {
    {}, {0}, {0, 1}, {0, 1, 2}, {2, 3, 0, 1}, {2, 3, 0, 1, 4}, {2, 3, 0, 1, 4, 5}, {2, 3, 0, 1, 4, 5, 6},
};

// The two sums of the page checksums, from `a` and `b`, over the bytes in file order or (R2007)
// in the order above. They are reduced once per run of 0x15B0 bytes, short enough that they
// cannot overflow.
template <bool R2007>
std::uint32_t two_sums(std::uint32_t a, std::uint32_t b, const std::uint8_t* p, std::size_t n) {
    constexpr std::uint8_t plain[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::uint8_t* at = R2007 ? group_order : plain;
    // The weight of each byte of a block of 32 (four groups): 32 for the byte taken first down to
    // 1, so that a block is one weighted sum the compiler can do in vector registers.
    static constexpr auto weights = [] {
        std::array<std::uint32_t, 32> w{};
        for (unsigned g = 0; g < 4; ++g)
            for (unsigned k = 0; k < 8; ++k) w[8 * g + (R2007 ? group_order[k] : k)] = 32 - (8 * g + k);
        return w;
    }();
    while (n) {
        std::size_t run = n < 0x15B0 ? n : 0x15B0;
        n -= run;
#if defined(__SSE2__)
        if constexpr (!R2007) {
            // The same sums in vector registers: the blocks' byte sums, the sums of those before
            // each block (each adds 32 times its block's start value to b) and the weighted sums,
            // told to a and b once a run. All of it wraps at 32 bits as the plain sums do, so the
            // result is theirs.
            const __m128i zero = _mm_setzero_si128();
            const __m128i w0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
            const __m128i w1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
            const __m128i w2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i w3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i sums = zero, before = zero, weighted = zero;
            const std::uint32_t blocks = static_cast<std::uint32_t>(run / 32);
            for (; run >= 32; run -= 32, p += 32) {
                before = _mm_add_epi32(before, sums);
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
                sums = _mm_add_epi32(sums, _mm_add_epi32(_mm_sad_epu8(x, zero), _mm_sad_epu8(y, zero)));
                weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), w0),
                                                                 _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), w1)));
                weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(y, zero), w2),
                                                                 _mm_madd_epi16(_mm_unpackhi_epi8(y, zero), w3)));
            }
            auto total = [](__m128i v) {
                alignas(16) std::uint32_t lanes[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
                return lanes[0] + lanes[1] + lanes[2] + lanes[3];
            };
            b += 32 * blocks * a + 32 * total(before) + total(weighted);
            a += total(sums);
        }
#endif
        for (; run >= 32; run -= 32, p += 32) {
            std::uint32_t s = 0, w = 0;
            for (unsigned j = 0; j < 32; ++j) {
                s += p[j];
                w += weights[j] * p[j];
            }
            b += 32 * a + w;
            a += s;
        }
        // Eight bytes at a time: b gains 8a plus the bytes weighted 8 down to 1, a their sum.
        for (; run >= 8; run -= 8, p += 8) {
            std::uint32_t s = p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + p[7];
            b += 8 * a + 8u * p[at[0]] + 7u * p[at[1]] + 6u * p[at[2]] + 5u * p[at[3]] + 4u * p[at[4]] +
                 3u * p[at[5]] + 2u * p[at[6]] + p[at[7]];
            a += s;
        }
        for (std::size_t i = 0; i < run; ++i) {
            a += p[R2007 ? tail_order[run][i] : i];
            b += a;
        }
        p += run;
        a %= 0xFFF1;
        b %= 0xFFF1;
    }
    return b << 16 | (a & 0xFFFF);
}

}  // namespace

std::uint16_t crc16(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
    // The plain form, one byte at a time: crc = (crc >> 8) ^ table16[(crc ^ byte) & 0xFF].
    while (n >= 16) {
        std::uint32_t x = crc ^ (p[0] | p[1] << 8);
        crc = static_cast<std::uint16_t>(
            slices16[15][x & 0xFF] ^ slices16[14][(x >> 8) & 0xFF] ^ slices16[13][p[2]] ^ slices16[12][p[3]] ^
            slices16[11][p[4]] ^ slices16[10][p[5]] ^ slices16[9][p[6]] ^ slices16[8][p[7]] ^ slices16[7][p[8]] ^
            slices16[6][p[9]] ^ slices16[5][p[10]] ^ slices16[4][p[11]] ^ slices16[3][p[12]] ^
            slices16[2][p[13]] ^ slices16[1][p[14]] ^ slices16[0][p[15]]);
        p += 16;
        n -= 16;
    }
    // The rest (objects end anywhere) as eight, four, two and one bytes: no loop to mispredict.
    if (n & 8) {
        std::uint32_t x = crc ^ (p[0] | p[1] << 8);
        crc = static_cast<std::uint16_t>(slices16[7][x & 0xFF] ^ slices16[6][(x >> 8) & 0xFF] ^
                                         slices16[5][p[2]] ^ slices16[4][p[3]] ^ slices16[3][p[4]] ^
                                         slices16[2][p[5]] ^ slices16[1][p[6]] ^ slices16[0][p[7]]);
        p += 8;
    }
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
    return two_sums<false>(seed & 0xFFFF, seed >> 16, p, n);
}

}  // namespace brivok_dwg::internal

namespace brivok_dwg::internal {

namespace {

constexpr std::uint64_t normal_poly = 0x42F0E1EBA9EA3693ull;
constexpr std::uint64_t mirrored_poly = 0x95AC9329AC4BC9B5ull;

constexpr std::array<std::uint64_t, 256> normal_table = [] {
    std::array<std::uint64_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint64_t c = static_cast<std::uint64_t>(i) << 56;
        for (int k = 0; k < 8; ++k) c = (c >> 63) ? (c << 1) ^ normal_poly : c << 1;
        t[i] = c;
    }
    return t;
}();

// Slicing by eight for the mirrored CRC, which runs over every data page of a file.
constexpr std::array<std::array<std::uint64_t, 256>, 8> mirrored_slices = [] {
    std::array<std::array<std::uint64_t, 256>, 8> t{};
    t[0] = reflected_table<std::uint64_t>(mirrored_poly);
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}();

// Eight bytes as a little-endian word whose bytes are in the order taken: the four 16-bit
// halves of the group reversed.
inline std::uint64_t group(const std::uint8_t* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);  // little-endian host
    return x >> 48 | (x >> 16 & 0xFFFF0000ull) | (x << 16 & 0xFFFF00000000ull) | x << 48;
}

}  // namespace

std::uint32_t page_checksum_r21(std::uint64_t seed, const std::uint8_t* p, std::size_t n) {
    seed = (seed + n) * 0x343FD + 0x269EC3;
    return two_sums<true>(seed & 0xFFFF, seed >> 16 & 0xFFFF, p, n);
}

std::uint64_t crc64_normal(std::uint64_t crc, const std::uint8_t* p, std::size_t n) {
    auto step = [&crc](std::uint8_t byte) { crc = normal_table[(byte ^ (crc >> 56)) & 0xFF] ^ (crc << 8); };
    for (; n >= 8; n -= 8, p += 8)
        for (std::uint8_t k : group_order) step(p[k]);
    for (std::size_t i = 0; i < n; ++i) step(p[tail_order[n][i]]);
    return ~crc;
}

std::uint64_t crc64_mirrored(std::uint64_t crc, const std::uint8_t* p, std::size_t n) {
    const auto& t = mirrored_slices;
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t x = crc ^ group(p);
        crc = t[7][x & 0xFF] ^ t[6][x >> 8 & 0xFF] ^ t[5][x >> 16 & 0xFF] ^ t[4][x >> 24 & 0xFF] ^
              t[3][x >> 32 & 0xFF] ^ t[2][x >> 40 & 0xFF] ^ t[1][x >> 48 & 0xFF] ^ t[0][x >> 56];
    }
    for (std::size_t i = 0; i < n; ++i) crc = t[0][(crc ^ p[tail_order[n][i]]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint64_t crc64_seed1(std::uint64_t seed, std::uint64_t n) {
    seed = (seed + n) * 0x343FD + 0x269EC3;
    seed |= seed * (0x343FDull << 32) + (0x269EC3ull << 32);
    return ~seed;
}

std::uint64_t crc64_seed2(std::uint64_t seed, std::uint64_t n) {
    seed = (seed + n) * 0x343FD + 0x269EC3;
    seed = seed * ((1ull << 32) + 0x343FD) + (n + 0x269EC3);
    return ~seed;
}

}  // namespace brivok_dwg::internal
