// Number helpers of the spline code beyond geom/num.hpp: a clamp that keeps NaN (a NaN parameter
// stays NaN) and knot reads that never leave the sequence.
#pragma once

#include <cstddef>

namespace brivok_geom::internal {

// Clamps v into [lo, hi] and keeps a NaN v as NaN.
inline double clamp_keep_nan(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// The value at index i, or 0 when i lies outside the sequence (never for a valid spline).
template <class Values>
inline double knot_or_zero(const Values& values, std::ptrdiff_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= values.size()) return 0.0;
    return values[static_cast<std::size_t>(i)];
}

}  // namespace brivok_geom::internal
