// Axis-aligned boxes. The empty box has min = (+inf, +inf) and max = (−inf, −inf); a box with
// equal corners (one point) is not empty.
#pragma once

#include <limits>
#include <utility>

#include "geom/vec.hpp"

namespace brivok_geom {

struct Bounds2 {
    Vec2 min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Vec2 max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

    static constexpr Bounds2 empty() { return {}; }
    static constexpr Bounds2 of(Vec2 lo, Vec2 hi) {
        Bounds2 b;
        b.min = lo;
        b.max = hi;
        return b;
    }
    // Skips points with a non-finite coordinate.
    template <class Range>
    static Bounds2 from_points(const Range& points) {
        Bounds2 b;
        for (const auto& p : points) b.add(Vec2(p.x, p.y));
        return b;
    }
    static Bounds2 from_points(std::initializer_list<Vec2> points) {
        Bounds2 b;
        for (Vec2 p : points) b.add(p);
        return b;
    }

    // Grows the box by a point with finite coordinates; others are skipped.
    void add(Vec2 p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        if (p.x < min.x) min.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.x > max.x) max.x = p.x;
        if (p.y > max.y) max.y = p.y;
    }
    bool is_empty() const {
        return max.x < min.x || max.y < min.y || std::isnan(min.x) || std::isnan(min.y) || std::isnan(max.x) ||
               std::isnan(max.y);
    }
    // The centre, computed without overflow; (0, 0) for an empty box.
    Vec2 center() const;
    Bounds2 union_with(const Bounds2& o) const;
    static Bounds2 union_of(const Bounds2& a, const Bounds2& b) { return a.union_with(b); }
    double width() const { return max.x - min.x; }
    double height() const { return max.y - min.y; }

    friend constexpr bool operator==(const Bounds2&, const Bounds2&) = default;
};

}  // namespace brivok_geom
