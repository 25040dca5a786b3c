#include "dwg/internal/bits.hpp"

#include "base/utf8.hpp"

namespace brivok_dwg::internal {

std::uint64_t BitReader::bits_slow(unsigned n) {
    if (n > end_ - pos_) {
        failed_ = true;
        pos_ = end_;
        return 0;
    }
    if (n == 0) return 0;
    std::uint64_t w = load(pos_ >> 3);
    w = (w << (pos_ & 7)) >> (64 - n);
    pos_ += n;
    return w;
}

unsigned BitReader::B3() {
    if (!B()) return 0;
    if (!B()) return 2;
    return B() ? 7 : 6;
}

std::uint16_t BitReader::BS() {
    switch (BB()) {
        case 0: return RS();
        case 1: return RC();
        case 2: return 0;
        default: return 256;
    }
}

std::uint32_t BitReader::BL() {
    switch (BB()) {
        case 0: return RL();
        case 1: return RC();
        case 2: return 0;
        default: fail(); return 0;
    }
}

std::uint64_t BitReader::BLL() {
    auto n = static_cast<unsigned>(bits(3));
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(RC()) << (8 * i);
    return v;
}

double BitReader::BD() {
    switch (BB()) {
        case 0: return RD();
        case 1: return 1.0;
        case 2: return 0.0;
        default: fail(); return 0.0;
    }
}

double BitReader::DD(double fallback) {
    unsigned code = BB();
    if (code == 0) return fallback;
    if (code == 3) return RD();
    std::uint64_t u;
    std::memcpy(&u, &fallback, 8);
    if (code == 2) {
        std::uint64_t mid = RS();  // bytes 5 and 6 of the default
        u = (u & ~(std::uint64_t{0xFFFF} << 32)) | mid << 32;
    }
    u = (u & ~std::uint64_t{0xFFFFFFFF}) | RL();  // the four low bytes
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

std::int64_t BitReader::MC() {
    std::uint64_t v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        std::uint8_t b = RC();
        if (!ok()) return 0;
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

std::uint16_t BitReader::OT() {
    switch (BB()) {
        case 0: return RC();
        case 1: return static_cast<std::uint16_t>(RC() + 0x1F0);
        default: return RS();
    }
}

HandleRef BitReader::H(std::uint64_t base) {
    auto head = static_cast<unsigned>(bits(8));
    auto code = static_cast<std::uint8_t>(head >> 4);
    unsigned n = head & 15;
    if (n > 8) {
        fail();
        return {};
    }
    // The bytes are big-endian, so up to seven of them read as one number.
    std::uint64_t v = n <= 7 ? bits(8 * n) : (bits(32) << 32 | bits(32));
    switch (code) {
        case 0x6: return {code, base + 1};
        case 0x8: return {code, base - 1};
        case 0xA: return {code, base + v};
        case 0xC: return {code, base - v};
        default: return {code, v};
    }
}

std::string BitReader::T() {
    std::size_t n = BS();
    std::string s;
    if (n * 8 > remaining()) {
        fail();
        return s;
    }
    s.resize(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(RC());
    while (!s.empty() && s.back() == '\0') s.pop_back();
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
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::vector<std::uint8_t> BitReader::bytes(std::size_t n) {
    std::vector<std::uint8_t> out;
    if (n > remaining() / 8) {
        fail();
        pos_ = end_;
        return out;
    }
    if (n == 0) return out;
    out.resize(n);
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
                brivok_base::utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        brivok_base::utf8::append(out, u);
    }
}

}  // namespace brivok_dwg::internal
