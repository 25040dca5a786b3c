// Number helpers of the spline code: NaN-aware clamps and saturating conversions, so that a
// NaN or huge input never reaches an undefined float-to-integer conversion.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace brivok_geom::internal {

// max/min that ignore a NaN operand (std::max would pass a NaN first argument through).
inline double nmax(double a, double b) { return std::fmax(a, b); }
inline double nmin(double a, double b) { return std::fmin(a, b); }

// Clamps v into [lo, hi] and keeps a NaN v as NaN (a parameter that is NaN stays NaN).
inline double clamp_keep_nan(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Truncates towards zero into a size; NaN and negative values give 0, huge values the maximum.
inline std::size_t to_size_sat(double v) {
    if (!(v > 0.0)) return 0;
    // 2^64 as a double; everything at or above it saturates.
    if (v >= 18446744073709551616.0) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(v);
}

// The knot at index i, or 0 when i lies outside the sequence (never for a valid spline).
template <class Knots>
inline double knot_or_zero(const Knots& knots, std::ptrdiff_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= knots.size()) return 0.0;
    return knots[static_cast<std::size_t>(i)];
}

}  // namespace brivok_geom::internal
