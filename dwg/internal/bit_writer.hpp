// Bit-level writing of DWG data: the inverse of `BitReader`. Bits go most significant first;
// raw multi-byte values little-endian. Each value is written in its shortest form, the one real
// files use (BS 0 as the two bits 10, BD 1.0 as 01, and so on), so that a decoded record encodes
// back to the same bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/document.hpp"

namespace brivok_dwg::internal {

class BitWriter {
public:
    BitWriter() = default;

    // Bits written so far.
    std::uint64_t pos() const { return bytes_.size() * 8 + fill_; }
    // The bytes, a partial last byte padded with zero bits; the writer is left empty.
    std::vector<std::uint8_t> take() {
        align();
        std::vector<std::uint8_t> out = std::move(bytes_);
        clear();
        return out;
    }
    // The whole bytes written so far (a partial last byte is not among them).
    const std::vector<std::uint8_t>& whole_bytes() const { return bytes_; }
    void clear() {
        bytes_.clear();
        acc_ = 0;
        fill_ = 0;
    }
    void reserve(std::size_t n) { bytes_.reserve(n); }

    // Up to 57 bits, most significant first.
    void bits(std::uint64_t v, unsigned n) {
        if (n == 0) return;
        v &= n == 64 ? ~0ull : ((1ull << n) - 1);
        acc_ = (acc_ << n) | v;
        fill_ += n;
        while (fill_ >= 8) {
            fill_ -= 8;
            bytes_.push_back(static_cast<std::uint8_t>(acc_ >> fill_));
        }
    }
    // Zero bits up to the next byte boundary.
    void align() {
        if (fill_) bits(0, 8 - fill_);
    }

    void B(bool v) { bits(v ? 1 : 0, 1); }
    void BB(unsigned v) { bits(v & 3, 2); }
    void B3(unsigned v);
    void RC(std::uint8_t v) { bits(v, 8); }
    void RS(std::uint16_t v) { bits(__builtin_bswap16(v), 16); }
    void RL(std::uint32_t v) { bits(__builtin_bswap32(v), 32); }
    void RLL(std::uint64_t v) {
        RL(static_cast<std::uint32_t>(v));
        RL(static_cast<std::uint32_t>(v >> 32));
    }
    void RD(double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        RLL(u);
    }
    void BS(std::uint16_t v);
    void BL(std::uint32_t v);
    void BLL(std::uint64_t v);
    void BD(double d);
    // A double stored against a default: the bytes that differ are written.
    void DD(double d, double fallback);
    void P2RD(Point3 p) { RD(p.x); RD(p.y); }
    void P3RD(Point3 p) { RD(p.x); RD(p.y); RD(p.z); }
    void P2BD(Point3 p) { BD(p.x); BD(p.y); }
    void P3BD(Point3 p) { BD(p.x); BD(p.y); BD(p.z); }
    void P2DD(Point3 p, Point3 fallback) { DD(p.x, fallback.x); DD(p.y, fallback.y); }
    void P3DD(Point3 p, Point3 fallback) { DD(p.x, fallback.x); DD(p.y, fallback.y); DD(p.z, fallback.z); }
    void BE(Point3 p);
    void BT(double t);
    void MC(std::int64_t v);
    void UMC(std::uint64_t v);
    void MS(std::uint32_t v);
    void OT(std::uint16_t type);
    // A handle reference: `code` as stored; the relative codes 6, 8, 0xA and 0xC are measured from
    // `base` (falling back to the absolute code 4 when the value cannot be expressed so).
    void H(std::uint8_t code, std::uint64_t value, std::uint64_t base = 0);
    void H(const HandleRef& h, std::uint64_t base = 0) { H(h.code, h.value, base); }
    // A reference relative to `base` when the offset is smaller than the handle, else absolute
    // with the code `absolute`.
    void H_near(std::uint8_t absolute, std::uint64_t value, std::uint64_t base);
    // Texts: bytes of the drawing's code page (T), or UTF-16LE (TU) from UTF-8.
    void T(std::string_view bytes);
    void TU(std::string_view utf8);
    void bytes(std::span<const std::uint8_t> b);

    // Appends every bit of `other`.
    void append(const BitWriter& other);
    // Overwrites `n` bits (at most 32) at bit `at`, which must already be written.
    void patch(std::uint64_t at, std::uint64_t v, unsigned n);

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t acc_ = 0;  // the last `fill_` bits, not yet a whole byte
    unsigned fill_ = 0;
};

// UTF-8 to UTF-16 units (invalid sequences become U+FFFD).
void utf8_to_utf16(std::string_view s, std::u16string& out);

}  // namespace brivok_dwg::internal
