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

// The most bytes a code-page text (T) holds: its 16-bit length counts the terminating NUL.
inline constexpr std::size_t kMostTextBytes = 0xFFFE;

class BitWriter {
public:
    BitWriter() = default;

    // Bits written so far.
    std::uint64_t pos() const { return len_ * 8 + (64 - free_); }
    // The bytes, a partial last byte padded with zero bits; the writer is left empty.
    std::vector<std::uint8_t> take() {
        align();
        settle();
        buf_.resize(len_);
        std::vector<std::uint8_t> out = std::move(buf_);
        buf_ = {};
        clear();
        return out;
    }
    // The whole bytes written so far (a partial last byte is not among them).
    std::span<const std::uint8_t> whole_bytes() {
        settle();
        return {buf_.data(), len_};
    }
    // Empties the writer; its memory is kept for the next use.
    void clear() {
        len_ = 0;
        acc_ = 0;
        free_ = 64;
    }
    void reserve(std::size_t n) {
        if (n + 8 > buf_.size()) grow(n + 8);
    }

    // Up to 57 bits, most significant first. This and the common codes below are inline in every
    // encoder: a call per field cost more than the write.
    [[gnu::always_inline]] void bits(std::uint64_t v, unsigned n) {
        v &= n == 64 ? ~0ull : ((1ull << n) - 1);
        if (n < free_) {
            acc_ = (acc_ << n) | v;
            free_ -= n;
            return;
        }
        spill(v, n);
    }
    // Zero bits up to the next byte boundary.
    void align() {
        if (unsigned part = (64 - free_) % 8) bits(0, 8 - part);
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
    [[gnu::always_inline]] void BS(std::uint16_t v) {
        if (v == 0) bits(2, 2);
        else if (v == 256) bits(3, 2);
        else if (v < 256) bits(0x100u | v, 10);
        else bits(__builtin_bswap16(v), 18);  // the two zero bits, then the word
    }
    void BL(std::uint32_t v) {
        if (v == 0) bits(2, 2);
        else if (v < 256) bits(0x100u | v, 10);
        else bits(__builtin_bswap32(v), 34);
    }
    void BLL(std::uint64_t v);
    [[gnu::always_inline]] void BD(double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        if (u == 0) {
            bits(2, 2);
        } else if (u == 0x3FF0000000000000ull) {  // 1.0
            bits(1, 2);
        } else {
            bits(__builtin_bswap32(static_cast<std::uint32_t>(u)), 34);
            RL(static_cast<std::uint32_t>(u >> 32));
        }
    }
    // A double stored against a default: the bytes that differ are written.
    void DD(double d, double fallback) {
        std::uint64_t u, f;
        std::memcpy(&u, &d, 8);
        std::memcpy(&f, &fallback, 8);
        std::uint64_t low = __builtin_bswap32(static_cast<std::uint32_t>(u));
        if (u == f) {
            bits(0, 2);
        } else if ((u >> 32) == (f >> 32)) {
            bits(1ull << 32 | low, 34);
        } else if ((u >> 48) == (f >> 48)) {
            bits(2ull << 48 | std::uint64_t{__builtin_bswap16(static_cast<std::uint16_t>(u >> 32))} << 32 | low, 50);
        } else {
            bits(3ull << 32 | low, 34);
            RL(static_cast<std::uint32_t>(u >> 32));
        }
    }
    void P2RD(Point3 p) { RD(p.x); RD(p.y); }
    void P3RD(Point3 p) { RD(p.x); RD(p.y); RD(p.z); }
    void P2BD(Point3 p) { BD(p.x); BD(p.y); }
    void P3BD(Point3 p) { BD(p.x); BD(p.y); BD(p.z); }
    void P2DD(Point3 p, Point3 fallback) { DD(p.x, fallback.x); DD(p.y, fallback.y); }
    void P3DD(Point3 p, Point3 fallback) { DD(p.x, fallback.x); DD(p.y, fallback.y); DD(p.z, fallback.z); }
    void BE(Point3 p) {
        std::uint64_t x, y, z;
        std::memcpy(&x, &p.x, 8);
        std::memcpy(&y, &p.y, 8);
        std::memcpy(&z, &p.z, 8);
        if (x == 0 && y == 0 && z == 0x3FF0000000000000ull) {  // the Z axis
            bits(1, 1);
        } else {
            bits(0, 1);
            P3BD(p);
        }
    }
    void BT(double t) {
        std::uint64_t u;
        std::memcpy(&u, &t, 8);
        if (u == 0) {
            bits(1, 1);
        } else {
            bits(0, 1);
            BD(t);
        }
    }
    void MC(std::int64_t v);
    void UMC(std::uint64_t v);
    void MS(std::uint32_t v);
    void OT(std::uint16_t type) {
        if (type < 256) bits(type, 10);
        else if (type >= 0x1F0 && type < 0x1F0 + 256) bits(0x100u | (type - 0x1F0u), 10);
        else bits(2ull << 16 | __builtin_bswap16(type), 18);
    }
    // A handle reference: `code` as stored; the relative codes 6, 8, 0xA and 0xC are measured from
    // `base` (falling back to the absolute code 4 when the value cannot be expressed so).
    [[gnu::always_inline]] void H(std::uint8_t code, std::uint64_t value, std::uint64_t base = 0) {
        // The usual case, an absolute code and a handle of up to six bytes, in one go.
        if (code <= 5 && value < (1ull << 48)) {
            unsigned n = value ? (71 - static_cast<unsigned>(__builtin_clzll(value))) / 8 : 0;
            bits((static_cast<std::uint64_t>(code) << 4 | n) << (8 * n) | value, 8 * (n + 1));
            return;
        }
        H_any(code, value, base);
    }
    [[gnu::always_inline]] void H(const HandleRef& h, std::uint64_t base = 0) { H(h.code, h.value, base); }
    // The handles of `n` values `stride` apart, each as `H` writes it (a value that holds no
    // handle as the null one): a block's list of its entities runs to every entity of a drawing.
    void handles(const Value* v, std::size_t n, std::size_t stride, std::uint64_t base);
    // A reference relative to `base` when the offset is smaller than the handle, else absolute
    // with the code `absolute`.
    void H_near(std::uint8_t absolute, std::uint64_t value, std::uint64_t base);
    // Texts: bytes of the drawing's code page (T, at most kMostTextBytes of them), or UTF-16LE
    // (TU) from UTF-8.
    void T(std::string_view bytes);
    void TU(std::string_view utf8);
    void bytes(std::span<const std::uint8_t> b);

    // Appends every bit of `other`.
    void append(const BitWriter& other);
    // Overwrites `n` bits (at most 32) at bit `at`, which must already be written.
    void patch(std::uint64_t at, std::uint64_t v, unsigned n);

private:
    // Moves the whole bytes of the accumulator to the buffer.
    void settle() {
        unsigned held = 64 - free_;
        if (held < 8) return;
        if (len_ + 8 > buf_.size()) grow(len_ + 8);
        unsigned whole = held / 8, rest = held % 8;
        // The whole bytes, most significant first, as the top of a 64-bit big-endian word; the
        // bytes stored past them are overwritten later.
        std::uint64_t word = __builtin_bswap64((acc_ >> rest) << (64 - 8 * whole));
        std::memcpy(buf_.data() + len_, &word, 8);
        len_ += whole;
        acc_ &= (1ull << rest) - 1;
        free_ = 64 - rest;
    }
    // Writes the accumulator's 64 bits, completed by the top of `v`, which holds `n` bits; the
    // rest of `v` starts the next word.
    void spill(std::uint64_t v, unsigned n);
    // `spill` on a writer state held apart (a loop keeps it in locals).
    void spill(std::uint64_t& acc, unsigned& free, std::size_t& len, std::uint64_t v, unsigned n);
    void H_any(std::uint8_t code, std::uint64_t value, std::uint64_t base);
    void grow(std::size_t need);

    std::vector<std::uint8_t> buf_;  // the first `len_` bytes are written; the rest is room
    std::size_t len_ = 0;
    std::uint64_t acc_ = 0;  // the last 64 - `free_` bits, not yet in the buffer
    unsigned free_ = 64;
};

// UTF-8 to UTF-16 units (invalid sequences become U+FFFD).
void utf8_to_utf16(std::string_view s, std::u16string& out);

}  // namespace brivok_dwg::internal
