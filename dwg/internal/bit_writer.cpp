#include "dwg/internal/bit_writer.hpp"

#include "base/utf8.hpp"

namespace brivok_dwg::internal {

namespace {

unsigned byte_count(std::uint64_t v) { return v ? (71 - static_cast<unsigned>(__builtin_clzll(v))) / 8 : 0; }

}  // namespace

void BitWriter::B3(unsigned v) {
    switch (v) {
        case 0: bits(0, 1); break;
        case 2: bits(2, 2); break;
        case 6: bits(6, 3); break;
        default: bits(7, 3); break;
    }
}

void BitWriter::grow(std::size_t need) {
    std::size_t n = buf_.size() < 64 ? 64 : buf_.size() * 2;
    while (n < need) n *= 2;
    buf_.resize(n);
}

inline void BitWriter::spill(std::uint64_t& acc, unsigned& free, std::size_t& len, std::uint64_t v, unsigned n) {
    const unsigned rest = n - free;
    std::uint64_t word = free == 64 ? v >> rest : (acc << free) | (v >> rest);
    if (len + 8 > buf_.size()) grow(len + 8);
    word = __builtin_bswap64(word);
    std::memcpy(buf_.data() + len, &word, 8);
    len += 8;
    acc = rest ? v & ((1ull << rest) - 1) : 0;
    free = 64 - rest;
}

void BitWriter::spill(std::uint64_t v, unsigned n) { spill(acc_, free_, len_, v, n); }

void BitWriter::handles(const Value* v, std::size_t n, std::size_t stride, std::uint64_t base) {
    // `bits` and `spill` with the writer's state held in locals: the stores into the buffer
    // would otherwise reload it at every handle.
    std::uint64_t acc = acc_;
    unsigned free = free_;
    std::size_t len = len_;
    for (std::size_t i = 0; i < n; ++i, v += stride) {
        const auto* h = std::get_if<HandleRef>(&v->v);
        const std::uint8_t code = h ? h->code : 0;
        const std::uint64_t value = h ? h->value : 0;
        if (code > 5 || value >= (1ull << 48)) {
            acc_ = acc;
            free_ = free;
            len_ = len;
            H_any(code, value, base);
            acc = acc_;
            free = free_;
            len = len_;
            continue;
        }
        const unsigned bytes = byte_count(value);
        const std::uint64_t word = (static_cast<std::uint64_t>(code) << 4 | bytes) << (8 * bytes) | value;
        const unsigned m = 8 * (bytes + 1);
        if (m < free) {
            acc = (acc << m) | word;
            free -= m;
            continue;
        }
        spill(acc, free, len, word, m);
    }
    acc_ = acc;
    free_ = free;
    len_ = len;
}

void BitWriter::BLL(std::uint64_t v) {
    unsigned n = byte_count(v);
    if (n > 7) n = 7;  // three bits hold at most seven bytes
    bits(n, 3);
    for (unsigned i = 0; i < n; ++i) RC(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BitWriter::MC(std::int64_t v) {
    bool negative = v < 0;
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    while (m > 0x3F) {
        RC(static_cast<std::uint8_t>((m & 0x7F) | 0x80));
        m >>= 7;
    }
    RC(static_cast<std::uint8_t>(m | (negative ? 0x40 : 0)));
}

void BitWriter::UMC(std::uint64_t m) {
    while (m > 0x7F) {
        RC(static_cast<std::uint8_t>((m & 0x7F) | 0x80));
        m >>= 7;
    }
    RC(static_cast<std::uint8_t>(m));
}

void BitWriter::MS(std::uint32_t v) {
    while (v > 0x7FFF) {
        RS(static_cast<std::uint16_t>((v & 0x7FFF) | 0x8000));
        v >>= 15;
    }
    RS(static_cast<std::uint16_t>(v));
}

void BitWriter::H_any(std::uint8_t code, std::uint64_t value, std::uint64_t base) {
    std::uint64_t stored = value;
    switch (code) {
        case 0x6:
            if (value == base + 1) stored = 0;
            else code = 4;
            break;
        case 0x8:
            if (value == base - 1) stored = 0;
            else code = 4;
            break;
        case 0xA:
            if (value > base) stored = value - base;
            else code = 4;
            break;
        case 0xC:
            if (value < base) stored = base - value;
            else code = 4;
            break;
        default: break;
    }
    if (code == 6 || code == 8) {
        bits(static_cast<std::uint64_t>(code) << 4, 8);
        return;
    }
    unsigned n = byte_count(stored);
    std::uint64_t head = static_cast<std::uint64_t>(code & 15) << 4 | n;
    if (n <= 6) {
        bits(head << (8 * n) | stored, 8 * (n + 1));
    } else {
        bits(head, 8);
        bits(stored >> 32, 8 * (n - 4));
        bits(stored & 0xFFFFFFFFu, 32);
    }
}

void BitWriter::H_near(std::uint8_t absolute, std::uint64_t value, std::uint64_t base) {
    // Real files take the relative form whenever its offset is smaller than the handle itself.
    if (value != 0) {
        if (value == base + 1) return H(6, value, base);
        if (value + 1 == base) return H(8, value, base);
        if (value > base && value - base < value) return H(0xA, value, base);
        if (value < base && base - value < value) return H(0xC, value, base);
    }
    H(absolute, value, base);
}

void BitWriter::T(std::string_view s) {
    // Texts carry their terminating NUL; an empty text is just its zero length.
    if (s.empty()) {
        BS(0);
        return;
    }
    std::size_t n = s.size() > kMostTextBytes ? kMostTextBytes : s.size();
    BS(static_cast<std::uint16_t>(n + 1));
    bytes({reinterpret_cast<const std::uint8_t*>(s.data()), n});
    RC(0);
}

void BitWriter::TU(std::string_view utf8) {
    bool ascii = utf8.size() <= 0xFFFF;
    for (char c : utf8) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        // One unit per byte, its high byte zero.
        BS(static_cast<std::uint16_t>(utf8.size()));
        for (char c : utf8) bits(static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << 8, 16);
        return;
    }
    thread_local std::u16string u;
    u.clear();
    utf8_to_utf16(utf8, u);
    std::size_t n = u.size() > 0xFFFF ? 0xFFFF : u.size();
    // A cut keeps the two units of a character above U+FFFF together.
    if (n < u.size() && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) --n;
    BS(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) RS(static_cast<std::uint16_t>(u[i]));
}

void BitWriter::bytes(std::span<const std::uint8_t> b) {
    if (b.empty()) return;
    settle();
    if (len_ + b.size() + 8 > buf_.size()) grow(len_ + b.size() + 8);
    std::uint8_t* out = buf_.data() + len_;
    const unsigned f = 64 - free_;  // fewer than 8 bits held back
    if (f == 0) {
        std::memcpy(out, b.data(), b.size());
    } else {
        // Each byte out takes the bits held back and the top of the next byte in: eight at once
        // as a big-endian word, then the rest one by one.
        std::uint64_t held = acc_;
        const std::uint8_t* in = b.data();
        std::size_t n = b.size();
        for (; n >= 8; n -= 8, in += 8, out += 8) {
            std::uint64_t w;
            std::memcpy(&w, in, 8);
            w = __builtin_bswap64(w);
            const std::uint64_t word = __builtin_bswap64(held << (64 - f) | w >> f);
            std::memcpy(out, &word, 8);
            held = w & ((1u << f) - 1);
        }
        for (; n > 0; --n, ++in) {
            *out++ = static_cast<std::uint8_t>(held << (8 - f) | *in >> f);
            held = *in & ((1u << f) - 1);
        }
        acc_ = held;
    }
    len_ += b.size();
}

void BitWriter::append(const BitWriter& o) {
    bytes({o.buf_.data(), o.len_});
    unsigned held = 64 - o.free_;
    if (held > 32) {
        bits(o.acc_ >> 32, held - 32);
        held = 32;
    }
    bits(o.acc_ & 0xFFFFFFFFu, held);
}

void BitWriter::patch(std::uint64_t at, std::uint64_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        std::uint64_t bit = at + i;
        bool one = (v >> (n - 1 - i)) & 1;
        std::uint64_t byte = bit / 8;
        if (byte < len_) {
            auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
            buf_[byte] = one ? (buf_[byte] | mask) : (buf_[byte] & ~mask);
        } else {
            // Among the bits held in the accumulator.
            unsigned k = static_cast<unsigned>(bit - len_ * 8);
            std::uint64_t mask = 1ull << (64 - free_ - 1 - k);
            acc_ = one ? (acc_ | mask) : (acc_ & ~mask);
        }
    }
}

void utf8_to_utf16(std::string_view s, std::u16string& out) {
    out.reserve(out.size() + s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = brivok_base::utf8::next(s, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
}

}  // namespace brivok_dwg::internal
