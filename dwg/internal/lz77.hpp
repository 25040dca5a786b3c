// The LZ77 variants of R2004-family and R2007 DWG pages. Output is written into a buffer of fixed capacity,
// so a damaged or hostile stream can never make it grow: it fails instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brivok_dwg::internal {

// Decompresses `src` into `dst`; returns the bytes produced, or -1 when the stream is damaged
// (a read past its end, a reference before the output's start, or output past `dst`).
std::ptrdiff_t decompress_r18(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);

// Decompresses an R2007 stream (another LZ77 variant, whose literal runs are stored with their
// bytes in a shuffled order) into `dst`; returns the bytes produced, or -1 when the stream is
// damaged.
std::ptrdiff_t decompress_r21(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);
// Compresses `src` into an R2007 stream, appending to `out`.
void compress_r21(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out);

// Compresses `src` (at least 4 bytes) into the same format, appending to `out`. With `matches`
// false the stream is one literal run; otherwise earlier bytes are referred back to greedily.
void compress_r18(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out, bool matches = true);
// The same stream in a buffer of the calling thread, valid until that thread compresses again.
std::span<const std::uint8_t> compress_r18_view(std::span<const std::uint8_t> src, bool matches = true);

}  // namespace brivok_dwg::internal
