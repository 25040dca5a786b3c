// Where straight pieces, circles and circular arcs meet. intersect_segments_ext is the entry point
// for pairs of path pieces; the others serve it and are called directly too. Nothing fails:
// parallel, degenerate, separated or non-finite input gives no point.
//
// Fixed tolerances: directions are parallel when |cross(d1, d2)| < max(|d1|·|d2|, 1e-300)·1e-14;
// a line parameter lies on a piece within [−1e-9, 1 + 1e-9]; tangency is 1e-12 relative;
// angles lie on an arc with 1e-12 of slack.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "geom/curve.hpp"
#include "geom/vec.hpp"

namespace brivok_geom::intersect {

// At most N results, kept inline (intersections run in tight loops of trim, snap and fillet).
template <class T, std::size_t N>
class FixedVec {
public:
    void push_back(const T& v) { items_[size_++] = v; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + size_; }
    const T& front() const { return items_[0]; }
    const T& back() const { return items_[size_ - 1]; }

private:
    std::array<T, N> items_{};
    std::size_t size_ = 0;
};

// A crossing of two infinite lines: the point, its parameter t on the first line and u on the
// second (a point at a + t·(b − a)).
struct LineHit {
    Vec2 point;
    double t = 0.0;
    double u = 0.0;
};

// A point of a line on a circle with its (unclamped) line parameter.
struct CircleHit {
    Vec2 point;
    double t = 0.0;
};

// The crossing of two straight pieces when it lies on both.
std::optional<Vec2> line_line(const curve::Line& l1, const curve::Line& l2);
// The crossing of the lines through p1, p2 and through q1, q2; parameters not limited.
std::optional<LineHit> line_line_infinite(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2);
// The infinite line through the piece against the circle: 0, 1 (touching) or 2 hits, by t.
FixedVec<CircleHit, 2> line_circle(const curve::Line& line, const Circle& circle);
// 0, 1 (touching) or 2 points; with two, the first lies left of the direction c1 → c2.
FixedVec<Vec2, 2> circle_circle(const Circle& c1, const Circle& c2);
// Whether the point's angle about the centre lies on the arc (its distance is not tested).
bool on_arc(const curve::Arc& arc, Vec2 p);
// Points where two pieces meet; with extend, straight pieces count as infinite lines and arcs as
// full circles. The direction flags of arc pieces play no part.
FixedVec<Vec2, 2> intersect_segments_ext(const Segment& s1, const Segment& s2, bool extend);
inline FixedVec<Vec2, 2> intersect_segments(const Segment& s1, const Segment& s2) {
    return intersect_segments_ext(s1, s2, false);
}

}  // namespace brivok_geom::intersect
