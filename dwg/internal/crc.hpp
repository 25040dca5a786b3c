// The checksums of DWG files: the 16-bit CRC of R2000 sections and objects (reflected polynomial
// 0xA001), the standard 32-bit CRC of the R2004 file header, and the two-sum page checksum of
// R2004 pages. Tables are generated from the polynomials.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brivok_dwg::internal {

inline constexpr std::uint16_t crc16_seed = 0xC0C1;

std::uint16_t crc16(std::uint16_t seed, const std::uint8_t* p, std::size_t n);
// Standard CRC-32 (reflected 0xEDB88320) continuing from `crc` (0 to start).
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n);
// Two 16-bit sums modulo 65521, seeded from the two halves of `seed`.
std::uint32_t page_checksum(std::uint32_t seed, const std::uint8_t* p, std::size_t n);

}  // namespace brivok_dwg::internal
