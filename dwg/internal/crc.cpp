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
constexpr auto table32 = reflected_table<std::uint32_t>(0xEDB88320u);

}  // namespace

std::uint16_t crc16(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ table16[(crc ^ p[i]) & 0xFF]);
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
        for (std::size_t i = 0; i < run; ++i) {
            a += *p++;
            b += a;
        }
        a %= 0xFFF1;
        b %= 0xFFF1;
    }
    return b << 16 | (a & 0xFFFF);
}

}  // namespace brivok_dwg::internal
