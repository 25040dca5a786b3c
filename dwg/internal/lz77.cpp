#include "dwg/internal/lz77.hpp"

#include <cstring>

namespace brivok_dwg::internal {

namespace {

struct Decoder {
    const std::uint8_t* s;
    std::size_t sn;
    std::size_t si = 0;
    std::uint8_t* d;
    std::size_t dn;
    std::size_t di = 0;
    bool bad = false;

    std::uint8_t next() {
        if (si >= sn) {
            bad = true;
            return 0x11;  // reads as the end of the stream
        }
        return s[si++];
    }
    // A run length continued by zero bytes, each worth 255.
    std::size_t long_run() {
        std::size_t n = 0;
        std::uint8_t b = next();
        while (b == 0 && !bad) {
            n += 0xFF;
            b = next();
        }
        return n + b;
    }
    std::size_t literal_length(std::uint8_t op) { return op ? op + 3u : long_run() + 0x0F + 3; }
    void literal(std::size_t n) {
        if (n > sn - si || n > dn - di) {
            bad = true;
            return;
        }
        std::memcpy(d + di, s + si, n);
        si += n;
        di += n;
    }
    void copy(std::size_t length, std::size_t dist) {
        if (dist > di || length > dn - di) {
            bad = true;
            return;
        }
        std::uint8_t* out = d + di;
        const std::uint8_t* from = out - dist;
        // Overlapping copies repeat the last `dist` bytes, so they go byte by byte.
        if (dist >= length) {
            std::memcpy(out, from, length);
        } else {
            for (std::size_t i = 0; i < length; ++i) out[i] = from[i];
        }
        di += length;
    }
};

}  // namespace

std::ptrdiff_t decompress_r18(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    Decoder z{src.data(), src.size(), 0, dst.data(), dst.size()};
    std::uint8_t op = z.next();
    if (op < 0x10) {
        z.literal(z.literal_length(op));
        op = z.next();
    }
    while (op != 0x11 && !z.bad) {
        std::size_t length, dist, lit;
        if (op >= 0x40) {
            length = (op >> 4) - 1u;
            std::uint8_t b = z.next();
            dist = ((static_cast<std::size_t>(b) << 2) | ((op >> 2) & 3u)) + 1;
            lit = op & 3u;
        } else if (op >= 0x20) {
            length = op & 0x1Fu;
            length = length ? length + 2 : z.long_run() + 0x21;
            std::uint8_t b1 = z.next(), b2 = z.next();
            dist = ((b1 >> 2) | static_cast<std::size_t>(b2) << 6) + 1;
            lit = b1 & 3u;
        } else if (op >= 0x10) {
            length = op & 7u;
            length = length ? length + 2 : z.long_run() + 9;
            std::uint8_t b1 = z.next(), b2 = z.next();
            dist = ((b1 >> 2) | static_cast<std::size_t>(b2) << 6) + ((op & 8u) << 11) + 0x4000;
            lit = b1 & 3u;
        } else {
            return -1;  // a literal run where a copy was due
        }
        z.copy(length, dist);
        if (lit) {
            z.literal(lit);
            op = z.next();
        } else {
            op = z.next();
            if (op < 0x10) {
                z.literal(z.literal_length(op));
                op = z.next();
            }
        }
    }
    if (z.bad) return -1;
    return static_cast<std::ptrdiff_t>(z.di);
}

}  // namespace brivok_dwg::internal
