// The perf mode's generated drawing: N lines, circles, arcs, polylines and texts scattered over a
// square of side sqrt(N) × 10, drawn from a fixed pseudo-random sequence so that the same N
// always gives the same drawing, bit for bit. Benchmarks of other subjects may measure on it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "doc/drawing.hpp"

namespace brivok_cli {

// xorshift64* with 64-bit state; `next` is a uniform number in [0, 1).
struct Rng {
    std::uint64_t state;
    std::uint64_t step() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    double next() { return static_cast<double>(step() >> 11) * 0x1.0p-53; }
};

// The seeds of the drawing's numbers and of the query points.
inline constexpr std::uint64_t kDrawingSeed = 0x9E3779B97F4A7C15ULL;
inline constexpr std::uint64_t kQuerySeed = 42;

// The side of the square the drawing of n entities covers.
double synthetic_extent(std::uint64_t n);

// The drawing of n entities (entity i by i mod 5: line, circle, arc, six-vertex polyline closed
// for even i, text "T{i}"), all with the default properties, in model space of a new imperial
// drawing. Fails only with the document model's text.
std::expected<brivok_doc::Drawing, std::string> synthetic(std::uint64_t n);

}  // namespace brivok_cli
