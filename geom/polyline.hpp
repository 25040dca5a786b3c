// Bulge polylines: the form in which polylines, hatch boundary loops and region loops are stored.
// Each vertex carries the bulge of the piece to the next vertex: tan(θ / 4) for the included
// angle θ of that arc, positive counter-clockwise, 0 for a straight piece, ±1 a half circle.
// Widths are carried for the entity records and not used here.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/json_sink.hpp"
#include "geom/bounds.hpp"
#include "geom/curve.hpp"
#include "geom/vec.hpp"

namespace brivok_geom {

struct PolyVertex {
    Vec2 p;
    double bulge = 0.0;
    double start_width = 0.0;
    double end_width = 0.0;

    friend bool operator==(const PolyVertex&, const PolyVertex&) = default;
};

// {"p":{..},"bulge":..,"start_width":..,"end_width":..}; the non-finite check tests p.x, p.y,
// bulge, start_width and end_width in that order.
void serialize(brivok_base::json::Sink& s, const PolyVertex& v);

// A bulge polyline; when closed, the last vertex's bulge describes the piece back to the first.
struct Polyline {
    std::vector<PolyVertex> vertices;
    bool closed = false;

    // The pieces in order; a piece between points within 1e-9 of each other without a bulge is
    // dropped.
    std::vector<Segment> segments() const;
    // The same, and for each piece the index of the vertex it starts at.
    std::vector<Segment> segments(std::vector<std::size_t>& starts) const;
    // The points of every piece in order, a shared end point given once; one vertex alone
    // gives its point.
    std::vector<Vec2> tessellate(double tol) const;
    double len() const;
    // Signed area, positive counter-clockwise; an open polyline counts as closed by a chord.
    double area() const;
    Bounds2 bounds() const;

    friend bool operator==(const Polyline&, const Polyline&) = default;
};

namespace curve {

using brivok_geom::Polyline;
using brivok_geom::PolyVertex;

// The arc of a bulge piece from p0 to p1, travelled from p0 to p1 (ccw for a positive bulge).
// Absent when the piece is straight: |bulge| < 1e-12, a non-finite bulge, a chord of 1e-9 or
// less, or an included angle of 1e-9 or less (which the full-circle convention would otherwise
// read as a whole circle of enormous radius).
std::optional<Segment::Arc> bulge_to_arc(Vec2 p0, Vec2 p1, double bulge);
// tan(θ / 4)
inline double arc_to_bulge(double included_angle) { return std::tan(included_angle / 4.0); }
// Signed area of a closed point sequence (at least three points), positive counter-clockwise.
double shoelace(std::span<const Vec2> points);
// Whether two edges of a closed point sequence (the closing edge included) cross, touch or come
// within eps of each other, other than neighbours at the point they share. Points repeating the
// one before are left out first. Only edges whose boxes overlap are tested, at most 50,000,000
// pairs, past which the answer is false.
bool ring_meets_itself(std::span<const Vec2> points, double eps);

}  // namespace curve

}  // namespace brivok_geom
