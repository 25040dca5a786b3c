// Where values go in an open hash table of integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brivok_io {

// The places of an open hash table at most half full for `count` entries, probed linearly from
// the top bits of a value times a fixed odd constant: a file's handles often step by a fixed
// amount, and those bits depend on all of a value's bits.
struct OpenPlaces {
    explicit OpenPlaces(std::size_t count) {
        while (size < 2 * count) {
            size *= 2;
            --shift;
        }
    }
    static constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15ULL;
    std::size_t first(std::uint64_t v) const { return static_cast<std::size_t>((v * kSpread) >> shift); }
    std::size_t next(std::size_t at) const { return (at + 1) & (size - 1); }
    std::size_t size = 16;
    unsigned shift = 60;
};

}  // namespace brivok_io
