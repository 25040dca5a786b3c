// Bit-level reading of DWG data. Bits are taken most significant first; multi-byte raw values
// are little-endian. A read past the end (or an invalid prefix code) sets a sticky failure flag
// and yields zeros, so decoders check `ok()` once per record instead of after every field; no
// read ever touches memory outside the buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dwg/document.hpp"

namespace brivok_dwg::internal {

class BitReader {
public:
    BitReader() = default;
    // Reads bits [bit_begin, bit_end) of `data`, which holds `size` bytes.
    BitReader(const std::uint8_t* data, std::size_t size, std::uint64_t bit_begin,
              std::uint64_t bit_end)
        : p_(data), size_(size), pos_(bit_begin), end_(bit_end) {
        if (end_ > static_cast<std::uint64_t>(size) * 8) end_ = static_cast<std::uint64_t>(size) * 8;
        if (pos_ > end_) {
            pos_ = end_;
            failed_ = true;
        }
        update_fast_end();
    }
    BitReader(const std::uint8_t* data, std::size_t size) : BitReader(data, size, 0, size * 8ull) {}

    std::uint64_t pos() const { return pos_; }
    std::uint64_t end() const { return end_; }
    std::uint64_t remaining() const { return end_ - pos_; }
    bool ok() const { return !failed_; }
    void fail() { failed_ = true; }
    void seek(std::uint64_t bit) {
        if (bit > end_) {
            failed_ = true;
            bit = end_;
        }
        pos_ = bit;
    }
    void set_end(std::uint64_t bit) {
        if (bit < end_) end_ = bit;
        if (pos_ > end_) {
            pos_ = end_;
            failed_ = true;
        }
        update_fast_end();
    }
    const std::uint8_t* data() const { return p_; }
    std::size_t size() const { return size_; }

    // Up to 56 bits as an unsigned number, first bit most significant. The common case (eight
    // whole bytes available) is one load; the rest goes through `bits_slow`.
    [[gnu::always_inline]] std::uint64_t bits(unsigned n) {
        if (n == 0 || pos_ + n > fast_end_) return bits_slow(n);
        std::uint64_t w;
        std::memcpy(&w, p_ + (pos_ >> 3), 8);
        w = (__builtin_bswap64(w) << (pos_ & 7)) >> (64 - n);
        pos_ += n;
        return w;
    }

    bool B() { return bits(1) != 0; }
    unsigned BB() { return static_cast<unsigned>(bits(2)); }
    unsigned B3();  // 1 to 3 bits: 0, 2, 6 or 7
    std::uint8_t RC() { return static_cast<std::uint8_t>(bits(8)); }
    // Raw values: the bytes come in stream order, least significant first.
    std::uint16_t RS() { return __builtin_bswap16(static_cast<std::uint16_t>(bits(16))); }
    std::uint32_t RL() { return __builtin_bswap32(static_cast<std::uint32_t>(bits(32))); }
    std::uint64_t RLL() {
        std::uint64_t lo = RL();
        return lo | static_cast<std::uint64_t>(RL()) << 32;
    }
    double RD() {
        std::uint64_t u = RLL();
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    std::uint16_t BS();
    std::uint32_t BL();
    std::uint64_t BLL();
    double BD();
    double DD(double fallback);
    Point3 P2RD() { double x = RD(); return {x, RD(), 0}; }
    Point3 P3RD() { double x = RD(), y = RD(); return {x, y, RD()}; }
    Point3 P2BD() { double x = BD(); return {x, BD(), 0}; }
    Point3 P3BD() { double x = BD(), y = BD(); return {x, y, BD()}; }
    Point3 P2DD(Point3 fallback) { double x = DD(fallback.x); return {x, DD(fallback.y), 0}; }
    Point3 P3DD(Point3 fallback) {
        double x = DD(fallback.x), y = DD(fallback.y);
        return {x, y, DD(fallback.z)};
    }
    // Extrusion and thickness in their R2000+ forms: a flag bit selects the usual value.
    Point3 BE() { return B() ? Point3{0, 0, 1} : P3BD(); }
    double BT() { return B() ? 0.0 : BD(); }
    // Modular numbers, byte-aligned in the stream's bit order.
    std::int64_t MC();          // signed: 0x40 of the last byte is the sign
    std::uint64_t UMC();        // unsigned
    std::uint32_t MS();
    std::uint16_t OT();         // R2010+ object type
    // A handle: code nibble, length nibble, big-endian bytes. Relative codes 6, 8, 0xA and 0xC
    // are resolved against `base` (the referring object's handle).
    HandleRef H(std::uint64_t base = 0);
    // Texts: code-page bytes (T, up to R2004) and UTF-16LE converted to UTF-8 (TU, from R2007).
    // Trailing NULs are dropped.
    std::string T();
    std::string TU();
    std::string TV(bool unicode) { return unicode ? TU() : T(); }
    // `n` raw bytes.
    std::vector<std::uint8_t> bytes(std::size_t n);
    void skip(std::uint64_t n) { seek(n > end_ - pos_ ? end_ + 1 : pos_ + n); }

private:
    std::uint64_t bits_slow(unsigned n);
    // Reads that end by `fast_end_` may load eight whole bytes from where they start: the
    // stream's end, and never less than eight bytes before the buffer's.
    void update_fast_end() {
        std::uint64_t whole = size_ >= 8 ? (static_cast<std::uint64_t>(size_) - 8) * 8 : 0;
        fast_end_ = end_ < whole ? end_ : whole;
    }
    std::uint64_t load(std::size_t byte) const {
        std::uint64_t w = 0;
        if (byte + 8 <= size_) {
            std::memcpy(&w, p_ + byte, 8);
            return __builtin_bswap64(w);
        }
        for (std::size_t i = 0; i < 8; ++i)
            w = (w << 8) | (byte + i < size_ ? p_[byte + i] : 0u);
        return w;
    }

    const std::uint8_t* p_ = nullptr;
    std::size_t size_ = 0;
    std::uint64_t pos_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t fast_end_ = 0;
    bool failed_ = false;
};

// The reads every record makes many of, inline where the decoders call them. Under the address
// sanitizer they stay calls: inlined into the decoders, whose every load it checks, they make a
// batch of this library take many times as long to compile.
#if defined(__SANITIZE_ADDRESS__)
#define BRIVOK_DWG_READ [[gnu::noinline]] inline
#else
#define BRIVOK_DWG_READ inline
#endif
BRIVOK_DWG_READ unsigned BitReader::B3() {
    if (!B()) return 0;
    if (!B()) return 2;
    return B() ? 7 : 6;
}

BRIVOK_DWG_READ std::uint16_t BitReader::BS() {
    switch (BB()) {
        case 0: return RS();
        case 1: return RC();
        case 2: return 0;
        default: return 256;
    }
}

BRIVOK_DWG_READ std::uint32_t BitReader::BL() {
    switch (BB()) {
        case 0: return RL();
        case 1: return RC();
        case 2: return 0;
        default: fail(); return 0;
    }
}

BRIVOK_DWG_READ double BitReader::BD() {
    switch (BB()) {
        case 0: return RD();
        case 1: return 1.0;
        case 2: return 0.0;
        default: fail(); return 0.0;
    }
}

BRIVOK_DWG_READ double BitReader::DD(double fallback) {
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

BRIVOK_DWG_READ std::uint16_t BitReader::OT() {
    switch (BB()) {
        case 0: return RC();
        case 1: return static_cast<std::uint16_t>(RC() + 0x1F0);
        default: return RS();
    }
}

BRIVOK_DWG_READ HandleRef BitReader::H(std::uint64_t base) {
    auto head = static_cast<unsigned>(bits(8));
    auto code = static_cast<std::uint8_t>(head >> 4);
    unsigned n = head & 15;
    if (n > 8) {
        fail();
        return {};
    }
    // The bytes are big-endian, so up to seven of them read as one number.
    std::uint64_t v;
    if (n <= 7) {
        v = bits(8 * n);
    } else {
        const std::uint64_t high = bits(32);
        v = high << 32 | bits(32);
    }
    switch (code) {
        case 0x6: return {code, base + 1};
        case 0x8: return {code, base - 1};
        case 0xA: return {code, base + v};
        case 0xC: return {code, base - v};
        default: return {code, v};
    }
}
#undef BRIVOK_DWG_READ

// Appends the UTF-8 form of a UTF-16LE text; unpaired surrogates become U+FFFD.
void utf16_to_utf8(const std::uint8_t* p, std::size_t units, std::string& out);
// A stored text's length may count its terminating zeros, which no DXF text holds.
inline void drop_end_zeros(std::string& s) {
    while (!s.empty() && s.back() == '\0') s.pop_back();
}

// Little-endian raw values from a byte buffer (callers check bounds).
inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// And the other way: little-endian raw values appended to a byte buffer.
inline void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put64(std::vector<std::uint8_t>& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace brivok_dwg::internal
