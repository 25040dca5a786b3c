// Small numeric rules the kernel applies everywhere, written once:
// - minimum, maximum and clamping that ignore a NaN operand (std::min/std::max/std::clamp
//   would pass a NaN through or depend on argument order);
// - float-to-integer conversion that saturates instead of being undefined out of range;
// - sorting of doubles by their total order (NaN and −0 included), stably.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>

namespace brivok_geom::num {

// The smaller/larger of two numbers; a NaN operand is ignored (both NaN gives NaN).
inline double min(double a, double b) { return std::fmin(a, b); }
inline double max(double a, double b) { return std::fmax(a, b); }
// v limited to [lo, hi]; a NaN v gives lo.
inline double clamp(double v, double lo, double hi) { return std::fmin(std::fmax(v, lo), hi); }

// v truncated towards zero and converted to I, saturating at I's limits; NaN gives 0.
template <std::integral I>
I saturate_cast(double v) {
    if (std::isnan(v)) return I{0};
    // The limits of I as doubles: the upper one may round up to 2^k, which is then excluded.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// v rounded to the nearest integer (halves away from zero), saturating; NaN gives 0.
inline std::int64_t round_i64(double v) { return saturate_cast<std::int64_t>(std::round(v)); }

// Total order of doubles: −NaN < −inf < ... < −0 < +0 < ... < +inf < +NaN.
inline bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

// Sorts a range of doubles ascending by their total order; equal values keep their order.
template <class It>
void stable_sort_total(It first, It last) {
    std::stable_sort(first, last, [](double a, double b) { return total_less(a, b); });
}

// Sorts a range by a double key (total order), stably.
template <class It, class Key>
void stable_sort_by(It first, It last, Key key) {
    std::stable_sort(first, last, [&key](const auto& a, const auto& b) { return total_less(key(a), key(b)); });
}

}  // namespace brivok_geom::num
