/*
 * Decodes the longer forms a bit stream can hold: counted and continued integers, texts and raw
 * byte runs. Each decoder takes its bits from the shared position `pos_`, and a failure sets a
 * flag that stays set, so a result means something only while `ok()` holds. Byte-aligned data is
 * taken straight from the buffer; the rest is first shifted into whole bytes.
 */
#include "dwg/internal/bits.hpp"

#include "base/utf8.hpp"

namespace brivok_dwg::internal {

std::uint64_t BitReader::bits_slow(unsigned n) {
    if (n > end_ - pos_) {
        failed_ = true;
        pos_ = end_;
        return 0;
    }
    // Width zero would make the shift below 64 places, which is undefined.
    if (n == 0) return 0;
    std::uint64_t w = load(pos_ >> 3);
    // The left shift drops the bits of this byte already read, at most 7, so 56 wanted bits still
    // fit in the word.
    w = (w << (pos_ & 7)) >> (64 - n);
    pos_ += n;
    return w;
}

std::uint64_t BitReader::BLL() {
    auto n = static_cast<unsigned>(bits(3));
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(RC()) << (8 * i);
    return v;
}

std::int64_t BitReader::MC() {
    std::uint64_t v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        std::uint8_t b = RC();
        if (!ok()) return 0;
        // The last byte gives six value bits and the sign: 0x85 0x41 reads as 5 + (1 << 7) = 133,
        // negated to -133.
        if (!(b & 0x80)) {
            bool negative = b & 0x40;
            v |= static_cast<std::uint64_t>(b & 0x3F) << shift;
            auto s = static_cast<std::int64_t>(v);
            return negative ? -s : s;
        }
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    }
    fail();
    return 0;
}

std::uint64_t BitReader::UMC() {
    std::uint64_t v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        std::uint8_t b = RC();
        if (!ok()) return 0;
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
    fail();
    return 0;
}

// Joins 15-bit groups, lowest first, while 0x8000 is set: 0x8001 0x0002 gives 1 + (2 << 15) =
// 65537. A third word adds only its two low bits, and one that still continues fails.
std::uint32_t BitReader::MS() {
    std::uint32_t v = 0;
    for (unsigned shift = 0; shift < 32; shift += 15) {
        std::uint16_t w = RS();
        if (!ok()) return 0;
        v |= static_cast<std::uint32_t>(w & 0x7FFF) << shift;
        if (!(w & 0x8000)) return v;
    }
    fail();
    return 0;
}

std::string BitReader::T() {
    std::size_t n = BS();
    std::string s;
    // Checked before sizing, so a damaged length allocates nothing.
    if (n * 8 > remaining()) {
        fail();
        return s;
    }
    s.resize(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(RC());
    drop_end_zeros(s);
    return s;
}

std::string BitReader::TU() {
    std::size_t n = BS();
    std::string s;
    if (n * 16 > remaining()) {
        fail();
        return s;
    }
    if ((pos_ & 7) == 0) {
        utf16_to_utf8(p_ + (pos_ >> 3), n, s);
        pos_ += n * 16;
    } else {
        std::vector<std::uint8_t> raw(n * 2);
        for (auto& b : raw) b = RC();
        utf16_to_utf8(raw.data(), n, s);
    }
    drop_end_zeros(s);
    return s;
}

std::vector<std::uint8_t> BitReader::bytes(std::size_t n) {
    std::vector<std::uint8_t> out;
    // Dividing, rather than multiplying `n` by 8, cannot overflow.
    if (n > remaining() / 8) {
        fail();
        pos_ = end_;
        return out;
    }
    if (n == 0) return out;
    out.resize(n);
    // Aligned runs stay out of the shifting branch, which would read a byte beyond the run,
    // possibly beyond the buffer.
    if ((pos_ & 7) == 0) {
        std::memcpy(out.data(), p_ + (pos_ >> 3), n);
        pos_ += n * 8;
    } else {
        // Each byte straddles two: the data holds the byte after the last one read (its end is
        // past the last bit read).
        const unsigned shift = pos_ & 7;
        const std::uint8_t* __restrict src = p_ + (pos_ >> 3);
        std::uint8_t* __restrict dst = out.data();
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = static_cast<std::uint8_t>((src[i] << shift) | (src[i + 1] >> (8 - shift)));
        pos_ += n * 8;
    }
    return out;
}

void utf16_to_utf8(const std::uint8_t* p, std::size_t units, std::string& out) {
    out.reserve(out.size() + units);
    for (std::size_t i = 0; i < units; ++i) {
        // Most texts are ASCII: four units of it at a time, each its low byte.
        while (i + 4 <= units) {
            const std::uint64_t w = le64(p + 2 * i);
            // A unit of 0x80 or more sends the text through the single-unit path below.
            if (w & 0xFF80FF80FF80FF80u) break;
            const char four[4] = {static_cast<char>(w), static_cast<char>(w >> 16), static_cast<char>(w >> 32),
                                  static_cast<char>(w >> 48)};
            out.append(four, 4);
            i += 4;
        }
        if (i == units) break;
        std::uint32_t u = le16(p + 2 * i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            std::uint32_t lo = le16(p + 2 * i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                brivok_base::utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        brivok_base::utf8::append(out, u);
    }
}

}  // namespace brivok_dwg::internal
