#include "dwg/internal/lz77.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace brivok_dwg::internal {

namespace {

// Exactly `n` bytes from `from` to `to`, which do not overlap. Literals and copies are mostly a
// few bytes: those go as two overlapping loads and stores, not through a call.
inline void copy_exact(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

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
        copy_exact(d + di, s + si, n);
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
            copy_exact(out, from, length);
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
struct CompressedOut {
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
    // The same for the literals of a stream, mostly a few bytes: those are copied sixteen at
    // once where the input holds sixteen from `from` (before `end`), the bytes past `n` written
    // over later or left past the stream's end (its room holds them).
    void copy_literals(const std::uint8_t* from, std::size_t n, const std::uint8_t* end) {
        if (n <= 16 && end - from >= 16) std::memcpy(p, from, 16);
        else std::memcpy(p, from, n);
        p += n;
    }
};

// A run of `n` literal bytes standing on its own (4 or more), of an input ending at `end`.
void literal_run(CompressedOut& out, const std::uint8_t* p, std::size_t n, const std::uint8_t* end) {
    if (n <= 18) {
        out.put(static_cast<std::uint8_t>(n - 3));
    } else {
        out.put(0);
        out.long_run(n - 18);
    }
    out.copy_literals(p, n, end);
}

// A back reference; `lit` (0 to 3) literal bytes follow it directly. Returns where its literal
// count goes: the first byte of the short form, else the byte before the last.
[[gnu::always_inline]] inline std::uint8_t* copy_op(CompressedOut& out, std::size_t length, std::size_t dist) {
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
struct HashTable {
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

// Positions of one input shorter than 2^16, each kept plus one (0: not seen this input): half the
// room of `HashTable`, so that more of it stays in the nearest cache. Cleared for each input.
struct SmallTable {
    std::uint16_t at[std::size_t{1} << hash_bits];
};
constexpr std::size_t small_input = 0xFFFF;

// The greedy search of `find_repeats` over a table: `probe(i, v)` gives the last position seen
// with the hash of `v` and 0, or (any place, 1) when there is none within reach, and puts `i` in
// its place; `seen(k)` puts `k` in the table. A place without a position compares the input's
// first bytes, which counts for nothing: a probe takes one branch. Most probes of object data
// miss, about half of them on an empty slot, and two branches a probe were hard to foresee.
template <class Probe, class Seen, class Emit>
std::size_t repeats_with(const std::uint8_t* p, std::size_t n, std::size_t first, Probe&& probe, Seen&& seen, Emit&& emit) {
    std::size_t lit_start = 0;  // first byte not yet covered
    std::size_t i = first;
    for (std::size_t k = 0; k < first; ++k) seen(k);
    // After many misses in a row the search steps over bytes, so that data without repeats
    // costs little; a match resets the step.
    std::size_t misses = 0;
    while (i + 4 <= n) {
        const std::uint32_t v = load32(p + i);
        const auto [cand, out] = probe(i, v);
        if (((load32(p + cand) ^ v) | out) != 0) {
            i += 1 + (misses++ >> 6);
            continue;
        }
        misses = 0;
        std::size_t from = cand;
        const std::size_t dist = i - from;
        std::size_t len = 4 + common_length(p + from + 4, p + i + 4, p + n);
        // Extend backwards over pending literals.
        while (i > lit_start && from > 0 && p[i - 1] == p[from - 1] && (i - 1) >= first) {
            --i;
            --from;
            ++len;
        }
        emit(i, len, dist);
        i += len;
        lit_start = i;
        // One position near the match's end is indexed too, so that later data finds it;
        // more cost time and find little more in object data.
        if (i + 2 <= n) seen(i - 2);
    }
    return lit_start;
}

// Finds repeats greedily and calls `emit(at, length, dist)` for each copy of `length` bytes
// (4 or more) from `dist` back (at most `reach`) at `at`, in order; the bytes between copies are
// literals. Copies start at `first` or later. Returns where the last copy ends. With `Small`, an
// input of a page or so (every earlier position within reach) is searched with the small table:
// the same copies, found sooner by the R2004 search (the R2007 one measured slower so).
template <bool Small = false, class Emit>
std::size_t find_repeats(const std::uint8_t* p, std::size_t n, std::size_t first, std::size_t reach, Emit&& emit) {
    if (n < 16) return 0;
    if (Small && n <= small_input && n <= reach + 4) {
        thread_local std::unique_ptr<SmallTable> small;
        if (!small) small = std::make_unique<SmallTable>();
        std::uint16_t* at = small->at;
        std::memset(at, 0, sizeof small->at);
        // Entries are positions plus one, 0 for none: an empty slot gives place 0, out of reach,
        // worked out without a test, which the compiler would make a branch of its own.
        auto probe = [&](std::size_t i, std::uint32_t v) {
            std::uint16_t& slot = at[hash4(v)];
            const std::size_t entry = slot;
            slot = static_cast<std::uint16_t>(i + 1);
            const std::size_t empty = (entry - 1) >> 63;
            return std::pair<std::size_t, std::size_t>(entry - 1 + empty, empty);
        };
        auto seen = [&](std::size_t k) { at[hash4(load32(p + k))] = static_cast<std::uint16_t>(k + 1); };
        return repeats_with(p, n, first, probe, seen, emit);
    }
    // Kept per thread on the heap: large thread-local blocks are scarce in shared objects.
    thread_local std::unique_ptr<HashTable> kept;
    if (!kept) kept = std::make_unique<HashTable>();
    HashTable& table = *kept;
    table.start(n);
    std::uint32_t* at = table.at;
    const std::uint32_t base = table.base;
    auto probe = [&](std::size_t i, std::uint32_t v) {
        std::uint32_t& slot = at[hash4(v)];
        const std::uint32_t entry = slot;
        slot = static_cast<std::uint32_t>(i) + base;
        // An entry of an earlier call (below `base`) wraps to a place past `i`, out of reach too.
        const std::size_t cand = static_cast<std::uint32_t>(entry - base);
        const std::size_t out = i - cand > reach;
        return std::pair<std::size_t, std::size_t>(cand & (out - 1), out);
    };
    auto seen = [&](std::size_t k) { at[hash4(load32(p + k))] = static_cast<std::uint32_t>(k) + base; };
    const std::size_t end = repeats_with(p, n, first, probe, seen, emit);
    table.finish(n);
    return end;
}

// The stream is made in a buffer kept per thread, whose bytes need no clearing first, and then
// appended: `room` bytes of it.
std::uint8_t* scratch_of(std::size_t room) {
    thread_local std::unique_ptr<std::uint8_t[]> scratch;
    thread_local std::size_t size = 0;
    if (size < room) {
        size = std::max(room, std::size_t{0x10000});
        scratch = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    }
    return scratch.get();
}

}  // namespace

std::span<const std::uint8_t> compress_r18_view(std::span<const std::uint8_t> src, bool matches) {
    const std::uint8_t* p = src.data();
    const std::size_t n = src.size();
    // 16 bytes more for the literals copied sixteen at once (see `copy_literals`).
    std::uint8_t* const begin = scratch_of(n + n / 128 + 48);
    CompressedOut out{begin};
    std::size_t lit_start = 0;  // first byte not yet written
    // The copy written last, whose two low bits may still take up to three literals.
    std::uint8_t* pending_op = nullptr;
    auto flush_literals = [&](std::size_t end) {
        std::size_t count = end - lit_start;
        if (count == 0) return;
        if (pending_op && count <= 3) {
            *pending_op = static_cast<std::uint8_t>(*pending_op | count);
            out.copy_literals(p + lit_start, count, p + n);
        } else {
            literal_run(out, p + lit_start, count, p + n);
        }
        lit_start = end;
    };
    // Matches start at byte 4 or later, so that a stream never opens with fewer than four
    // literals (the first literal run has no shorter form).
    if (matches)
        find_repeats<true>(p, n, 4, max_dist, [&](std::size_t at, std::size_t len, std::size_t dist) {
            flush_literals(at);
            pending_op = copy_op(out, len, dist);
            lit_start = at + len;
        });
    flush_literals(n);
    out.put(0x11);
    return {begin, out.p};
}

void compress_r18(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out_bytes, bool matches) {
    const auto made = compress_r18_view(src, matches);
    out_bytes.insert(out_bytes.end(), made.begin(), made.end());
}

}  // namespace brivok_dwg::internal

// ---- R2007 ----------------------------------------------------------------------------------

namespace brivok_dwg::internal {

namespace {

// A literal run keeps its bytes in a shuffled order: runs of up to 32 bytes are put together from
// smaller blocks taken from given offsets of the stored bytes, each block of 2 to 16 bytes laid
// out in its own order in turn. These are the blocks of each run length, in output order, as
// (size, offset) pairs.
struct RunBlock {
    std::uint8_t size, offset;
};
constexpr RunBlock run_blocks[33][5] = {
    {},
    {{1, 0}},
    {{1, 1}, {1, 0}},
    {{1, 2}, {1, 1}, {1, 0}},
    {{1, 0}, {1, 1}, {1, 2}, {1, 3}},
    {{1, 4}, {4, 0}},
    {{1, 5}, {4, 1}, {1, 0}},
    {{2, 5}, {4, 1}, {1, 0}},
    {{4, 0}, {4, 4}},
    {{1, 8}, {8, 0}},
    {{1, 9}, {8, 1}, {1, 0}},
    {{2, 9}, {8, 1}, {1, 0}},
    {{4, 8}, {8, 0}},
    {{1, 12}, {4, 8}, {8, 0}},
    {{1, 13}, {4, 9}, {8, 1}, {1, 0}},
    {{2, 13}, {4, 9}, {8, 1}, {1, 0}},
    {{8, 8}, {8, 0}},
    {{8, 9}, {1, 8}, {8, 0}},
    {{1, 17}, {16, 1}, {1, 0}},
    {{3, 16}, {16, 0}},
    {{4, 16}, {16, 0}},
    {{1, 20}, {4, 16}, {16, 0}},
    {{2, 20}, {4, 16}, {16, 0}},
    {{3, 20}, {4, 16}, {16, 0}},
    {{8, 16}, {16, 0}},
    {{8, 17}, {1, 16}, {16, 0}},
    {{1, 25}, {8, 17}, {1, 16}, {16, 0}},
    {{2, 25}, {8, 17}, {1, 16}, {16, 0}},
    {{4, 24}, {8, 16}, {16, 0}},
    {{1, 28}, {4, 24}, {8, 16}, {16, 0}},
    {{2, 28}, {4, 24}, {8, 16}, {16, 0}},
    {{1, 30}, {4, 26}, {8, 18}, {16, 2}, {2, 0}},
    {{16, 16}, {16, 0}},
};

// For each run length, the stored byte each output byte comes from.
constexpr auto run_order = [] {
    std::array<std::array<std::uint8_t, 32>, 33> order{};
    for (unsigned n = 1; n <= 32; ++n) {
        unsigned out = 0;
        for (const RunBlock& b : run_blocks[n]) {
            if (b.size == 0) break;
            for (unsigned i = 0; i < b.size; ++i)
                order[n][out + i] = static_cast<std::uint8_t>(b.offset + (b.size == 1 ? 0 : order[b.size][i]));
            out += b.size;
        }
    }
    return order;
}();

struct Decoder21 : Decoder {
    void literal(std::size_t n) {
        if (n > sn - si || n > dn - di) {
            bad = true;
            return;
        }
        const std::uint8_t* from = s + si;
        std::uint8_t* to = d + di;
        si += n;
        di += n;
        // Whole runs of 32 are four words of eight in reverse order.
        for (; n >= 32; n -= 32, from += 32, to += 32)
            for (int w = 0; w < 4; ++w) std::memcpy(to + 8 * w, from + 24 - 8 * w, 8);
        const auto& order = run_order[n];
        for (std::size_t i = 0; i < n; ++i) to[i] = from[order[i]];
    }
    // A literal run's length from its opcode (0x00-0x0F), with its extension bytes.
    std::size_t literal_length(std::uint8_t op) {
        std::size_t n = op + 8u;
        if (n != 0x17) return n;
        std::size_t b = next();
        n += b;
        if (b == 0xFF) {
            std::size_t w;
            do {
                w = next();
                w |= static_cast<std::size_t>(next()) << 8;
                n += w;
            } while (w == 0xFFFF && !bad);
        }
        return n;
    }
    // A copy instruction: its length and distance; `op` becomes the instruction's last byte,
    // whose low three bits give the length of the literal run that follows.
    void instruction(std::uint8_t& op, std::size_t& length, std::size_t& dist) {
        switch (op >> 4) {
            case 0: {
                length = (op & 0xFu) + 0x13;
                std::size_t b = next();
                op = next();
                length += (op >> 3) & 0x10u;
                dist = ((op & 0x78u) << 5) + 1 + b;
                break;
            }
            case 1: {
                length = (op & 0xFu) + 3;
                std::size_t b = next();
                op = next();
                dist = ((op & 0xF8u) << 5) + 1 + b;
                break;
            }
            case 2: {
                dist = next();
                dist |= static_cast<std::size_t>(next()) << 8;
                length = op & 7u;
                if (!(op & 8)) {
                    op = next();
                    length += op & 0xF8u;
                } else {
                    ++dist;
                    length += static_cast<std::size_t>(next()) << 3;
                    op = next();
                    length += (static_cast<std::size_t>(op & 0xF8u) << 8) + 0x100;
                }
                break;
            }
            default: {
                length = op >> 4;
                dist = op & 0xFu;
                op = next();
                dist += ((op & 0xF8u) << 1) + 1;
                break;
            }
        }
        if (dist == 0) bad = true;
    }
};

}  // namespace

std::ptrdiff_t decompress_r21(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    Decoder21 z{{src.data(), src.size(), 0, dst.data(), dst.size()}};
    std::uint8_t op = z.next();
    std::size_t length = 0;
    // A stream may open with a literal run of up to seven bytes, its length in the fourth byte.
    if (op >> 4 == 2) {
        z.next();
        z.next();
        length = z.next() & 7u;
    }
    while (!z.bad && z.si < z.sn) {
        if (length == 0) length = z.literal_length(op);
        z.literal(length);
        if (z.bad || z.si >= z.sn) break;
        op = z.next();
        std::size_t dist;
        z.instruction(op, length, dist);
        for (;;) {
            if (z.bad) break;
            z.copy(length, dist);
            length = op & 7u;
            if (length != 0 || z.si >= z.sn) break;
            op = z.next();
            if (op >> 4 == 0) break;
            if (op >> 4 == 0xF) op &= 0xF;
            z.instruction(op, length, dist);
        }
    }
    if (z.bad) return -1;
    return static_cast<std::ptrdiff_t>(z.di);
}

namespace {

// Writes the R2007 stream: literal runs, stored shuffled, and copies whose last byte carries the
// length (1 to 7) of the literal run that follows.
struct Encoder21 {
    CompressedOut out;
    std::uint8_t* pending = nullptr;  // the last byte of the copy written last
    bool first = true;
    bool after_literal = false;

    void literals(const std::uint8_t* p, std::size_t n) {
        if (n == 0) return;
        if (first && n <= 7) {
            // The short opening form: an opcode, two bytes the reader passes over, the length.
            out.put(0x20);
            out.put(0);
            out.put(0);
            out.put(static_cast<std::uint8_t>(n));
        } else if (pending && n <= 7) {
            *pending = static_cast<std::uint8_t>(*pending | n);
        } else {
            run_length(n);
        }
        first = false;
        pending = nullptr;
        after_literal = true;
        // The reader puts stored byte order[i] at place i; whole runs of 32 reverse their words.
        for (; n >= 32; n -= 32, p += 32)
            for (int w = 0; w < 4; ++w) out.copy_bytes(p + 24 - 8 * w, 8);
        const auto& order = run_order[n];
        std::uint8_t* to = out.p;
        for (std::size_t i = 0; i < n; ++i) to[order[i]] = p[i];
        out.p += n;
    }
    // The opcode of a run of 8 or more.
    void run_length(std::size_t n) {
        if (n - 8 < 0x0F) {
            out.put(static_cast<std::uint8_t>(n - 8));
            return;
        }
        out.put(0x0F);
        std::size_t r = n - 0x17;
        if (r < 0xFF) {
            out.put(static_cast<std::uint8_t>(r));
            return;
        }
        out.put(0xFF);
        r -= 0xFF;
        for (;; r -= 0xFFFF) {
            std::size_t w = std::min<std::size_t>(r, 0xFFFF);
            out.put(static_cast<std::uint8_t>(w));
            out.put(static_cast<std::uint8_t>(w >> 8));
            if (w != 0xFFFF) break;
        }
    }
    // A copy of 3 to 0x10000 bytes from 1 to 0xFFFF back.
    void copy(std::size_t length, std::size_t dist) {
        const std::size_t d = dist - 1;
        // Right after a literal run every opcode is a copy; after a copy, opcodes 0x00-0x0F
        // start a literal run and 0xF0-0xFF stand for the copies 0x00-0x0F.
        const bool fresh = after_literal;
        after_literal = false;
        if (length <= (fresh ? 15u : 14u) && d < 0x200) {
            out.put(static_cast<std::uint8_t>(length << 4 | (d & 0xF)));
            pending = out.p;
            out.put(static_cast<std::uint8_t>((d >> 4) << 3));
        } else if (length <= 18 && d < 0x2000) {
            out.put(static_cast<std::uint8_t>(0x10 | (length - 3)));
            out.put(static_cast<std::uint8_t>(d));
            pending = out.p;
            out.put(static_cast<std::uint8_t>((d >> 8) << 3));
        } else if (length >= 0x13 && length <= 0x32 && d < 0x1000) {
            std::size_t l = length - 0x13;
            out.put(static_cast<std::uint8_t>((fresh ? 0x00 : 0xF0) | (l & 0xF)));
            out.put(static_cast<std::uint8_t>(d));
            pending = out.p;
            out.put(static_cast<std::uint8_t>((l & 0x10 ? 0x80 : 0) | (d >> 8) << 3));
        } else if (length < 0x100) {
            out.put(static_cast<std::uint8_t>(0x20 | (length & 7)));
            out.put(static_cast<std::uint8_t>(dist));
            out.put(static_cast<std::uint8_t>(dist >> 8));
            pending = out.p;
            out.put(static_cast<std::uint8_t>(length & 0xF8));
        } else {
            std::size_t l = length - 0x100;
            out.put(static_cast<std::uint8_t>(0x28 | (l & 7)));
            out.put(static_cast<std::uint8_t>(d));
            out.put(static_cast<std::uint8_t>(d >> 8));
            out.put(static_cast<std::uint8_t>(l >> 3));
            pending = out.p;
            out.put(static_cast<std::uint8_t>((l >> 11) << 3));
        }
    }
};

}  // namespace

void compress_r21(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out_bytes) {
    const std::uint8_t* p = src.data();
    const std::size_t n = src.size();
    // A literal run costs at most four bytes more than its bytes, and runs are at least four
    // bytes apart.
    std::uint8_t* const begin = scratch_of(n + n / 2 + 32);
    Encoder21 e{{begin}};
    std::size_t lit_start = 0;
    // The stream opens with a literal, so copies start at byte 1 or later; the longest copy
    // and farthest distance one instruction holds bound them.
    find_repeats(p, n, 1, 0xFFFF, [&](std::size_t at, std::size_t len, std::size_t dist) {
        e.literals(p + lit_start, at - lit_start);
        for (std::size_t left = len; left > 0;) {
            std::size_t part = std::min<std::size_t>(left, 0x10000);
            if (left - part > 0 && left - part < 3) part -= 3;
            e.copy(part, dist);
            left -= part;
        }
        lit_start = at + len;
    });
    e.literals(p + lit_start, n - lit_start);
    out_bytes.insert(out_bytes.end(), begin, e.out.p);
}

}  // namespace brivok_dwg::internal
