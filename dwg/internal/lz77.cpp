#include "dwg/internal/lz77.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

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

namespace {

// The compressed stream is written through a cursor into room made beforehand: the output is
// never longer than the input plus one byte in 128 and a few more (see `compress_r18`).
struct Out {
    std::uint8_t* p;

    void put(std::uint8_t b) { *p++ = b; }
    // A count of 1 or more as the zero bytes (each worth 255) and final byte of a long run.
    void long_run(std::size_t n) {
        while (n > 255) {
            *p++ = 0;
            n -= 255;
        }
        *p++ = static_cast<std::uint8_t>(n);
    }
    void copy_bytes(const std::uint8_t* from, std::size_t n) {
        std::memcpy(p, from, n);
        p += n;
    }
};

// A run of `n` literal bytes standing on its own (4 or more).
void literal_run(Out& out, const std::uint8_t* p, std::size_t n) {
    if (n <= 18) {
        out.put(static_cast<std::uint8_t>(n - 3));
    } else {
        out.put(0);
        out.long_run(n - 18);
    }
    out.copy_bytes(p, n);
}

// A back reference; `lit` (0 to 3) literal bytes follow it directly. Returns where its literal
// count goes: the first byte of the short form, else the byte before the last.
std::uint8_t* copy_op(Out& out, std::size_t length, std::size_t dist) {
    std::size_t d = dist - 1;
    if (dist <= 0x400 && length <= 14) {
        std::uint8_t* op = out.p;
        out.put(static_cast<std::uint8_t>((length + 1) << 4 | (d & 3) << 2));
        out.put(static_cast<std::uint8_t>(d >> 2));
        return op;
    }
    if (dist <= 0x4000) {
        if (length <= 33) {
            out.put(static_cast<std::uint8_t>(0x20 | (length - 2)));
        } else {
            out.put(0x20);
            out.long_run(length - 0x21);
        }
    } else {
        d = dist - 0x4000;
        auto high = static_cast<std::uint8_t>((d >> 11) & 8);
        d &= 0x3FFF;
        if (length <= 9) {
            out.put(static_cast<std::uint8_t>(0x10 | high | (length - 2)));
        } else {
            out.put(static_cast<std::uint8_t>(0x10 | high));
            out.long_run(length - 9);
        }
    }
    std::uint8_t* op = out.p;
    out.put(static_cast<std::uint8_t>((d & 0x3F) << 2));
    out.put(static_cast<std::uint8_t>(d >> 6));
    return op;
}

constexpr std::size_t max_dist = 0xBFFF;
constexpr unsigned hash_bits = 14;

std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
std::uint32_t hash4(std::uint32_t v) { return (v * 2654435761u) >> (32 - hash_bits); }

// The last place each hash was seen, kept from call to call: an entry holds a position plus the
// `base` of its call, so entries of earlier calls (below the current base) need no clearing.
struct Table {
    std::uint32_t at[std::size_t{1} << hash_bits] = {};
    std::uint32_t base = 1;

    // Makes room for positions [0, n) of a new input.
    void start(std::size_t n) {
        if (n >= 0x80000000u || base > 0xFFFFFFFFu - n) {
            std::memset(at, 0, sizeof at);
            base = 1;
        }
    }
    void finish(std::size_t n) { base += static_cast<std::uint32_t>(n); }
};

// The length of the common run of `a` and `b` (which may overlap), at most up to `end` from `b`.
std::size_t common_length(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* end) {
    const std::uint8_t* start = b;
    while (end - b >= 8) {
        std::uint64_t x = load64(a) ^ load64(b);
        if (x) return static_cast<std::size_t>(b - start) + static_cast<unsigned>(__builtin_ctzll(x)) / 8;
        a += 8;
        b += 8;
    }
    while (b < end && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<std::size_t>(b - start);
}

}  // namespace

void compress_r18(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out_bytes, bool matches) {
    const std::uint8_t* p = src.data();
    const std::size_t n = src.size();
    // The stream is made in a buffer kept per thread, whose bytes need no clearing first, and
    // then appended.
    thread_local std::unique_ptr<std::uint8_t[]> scratch;
    thread_local std::size_t room = 0;
    const std::size_t bound = n + n / 128 + 32;
    if (room < bound) {
        room = std::max(bound, std::size_t{0x10000});
        scratch = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    }
    Out out{scratch.get()};
    std::size_t lit_start = 0;  // first byte not yet written
    // The copy written last, whose two low bits may still take up to three literals.
    std::uint8_t* pending_op = nullptr;
    auto flush_literals = [&](std::size_t end) {
        std::size_t count = end - lit_start;
        if (count == 0) return;
        if (pending_op && count <= 3) {
            *pending_op = static_cast<std::uint8_t>(*pending_op | count);
            out.copy_bytes(p + lit_start, count);
        } else {
            literal_run(out, p + lit_start, count);
        }
        lit_start = end;
    };
    if (matches && n >= 16) {
        // Kept per thread on the heap: large thread-local blocks are scarce in shared objects.
        thread_local std::unique_ptr<Table> kept;
        if (!kept) kept = std::make_unique<Table>();
        Table& table = *kept;
        table.start(n);
        std::uint32_t* at = table.at;
        const std::uint32_t base = table.base;
        auto seen = [&](std::size_t k) { at[hash4(load32(p + k))] = static_cast<std::uint32_t>(k) + base; };
        // Matches start at byte 4 or later, so that a stream never opens with fewer than four
        // literals (the first literal run has no shorter form).
        std::size_t i = 4;
        for (std::size_t k = 0; k < 4; ++k) seen(k);
        // After many misses in a row the search steps over bytes, so that data without repeats
        // costs little; a match resets the step.
        std::size_t misses = 0;
        while (i + 4 <= n) {
            std::uint32_t v = load32(p + i);
            std::uint32_t h = hash4(v);
            std::uint32_t entry = at[h];
            at[h] = static_cast<std::uint32_t>(i) + base;
            std::size_t cand = entry - base;
            if (entry < base || i - cand > max_dist || load32(p + cand) != v) {
                i += 1 + (misses++ >> 6);
                continue;
            }
            misses = 0;
            std::size_t dist = i - cand;
            std::size_t len = 4 + common_length(p + cand + 4, p + i + 4, p + n);
            // Extend backwards over pending literals.
            while (i > lit_start && cand > 0 && p[i - 1] == p[cand - 1] && (i - 1) >= 4) {
                --i;
                --cand;
                ++len;
            }
            flush_literals(i);
            pending_op = copy_op(out, len, dist);
            i += len;
            lit_start = i;
            // One position near the match's end is indexed too, so that later data finds it;
            // more cost time and find little more in object data.
            if (i + 2 <= n) seen(i - 2);
        }
        table.finish(n);
    }
    flush_literals(n);
    out.put(0x11);
    out_bytes.insert(out_bytes.end(), scratch.get(), out.p);
}

}  // namespace brivok_dwg::internal
