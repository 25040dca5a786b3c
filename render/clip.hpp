// Clipping display geometry to a region: open polylines (point lists), filled triangles (flat
// lists, three points per triangle) and infinite lines (a base point and a direction).
//
// Two kinds of region: a rectangle (a Bounds2; one with min above max on either axis is invalid
// and lets nothing through), used for viewports without a clip boundary and for bounding
// infinite lines to a page; and a polygon (PolyClip), the clip boundary of a viewport, filled by
// the even-odd rule. Comparisons with a region's edge are inclusive for rectangles.
//
// Everything here is pure computation: failures show as an absent result or an empty list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/entity_fwd.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_render {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace clip {

// A polyline piece: at least two points.
using Piece = std::vector<Vec2>;

// The part [t0', t1'] of the parameter interval [t0, t1] over which p + t·d lies in the closed
// rectangle; none when there is none or a bound is not finite. A single touching point counts.
std::optional<std::pair<double, double>> clip_params(Vec2 p, Vec2 d, const Bounds2& rect, double t0, double t1);

// The pieces of an open polyline inside the rectangle, in order. A polyline wholly inside comes
// back as one piece equal to the input; segments with a coordinate that is not finite are left
// out.
std::vector<Piece> clip_polyline(std::span<const Vec2> points, const Bounds2& rect);

// A closed polygon cut to the rectangle (successive half-plane clips, inclusive); possibly empty.
std::vector<Vec2> clip_polygon(std::span<const Vec2> points, const Bounds2& rect);

// Triangles inside the rectangle: those wholly inside unchanged, the others cut and re-fanned.
// A trailing incomplete triangle is ignored.
std::vector<Vec2> clip_triangles(std::span<const Vec2> triangles, const Bounds2& rect);

// The visible segment of the line through p along d (ray: from p on); none when it misses the
// rectangle, p or d is not finite, or d is zero.
std::optional<std::array<Vec2, 2>> clip_infinite(Vec2 p, Vec2 d, bool ray, const Bounds2& rect);

// The cleaned ring of a closed point list: thinned evenly to at most 4096 points, points that are
// not finite or within 1e-12 of their predecessor dropped, the closing repeat of the first point
// dropped. None when fewer than three points remain, the box is not wider and taller than 1e-12,
// or the absolute area is not above 1e-18.
std::optional<std::vector<Vec2>> clean_polygon(std::vector<Vec2> points);

// The ring of a viewport's clip boundary entity, cleaned: a circle, a full ellipse, or a closed
// 2D polyline, 3D polyline or spline. Every other kind, an open curve or a degenerate one gives
// none.
std::optional<std::vector<Vec2>> boundary_polygon(const brivok_doc::entity::EntityKind& kind);

}  // namespace clip

// A polygonal clip region prepared once and read many times: the cleaned ring, its edges sorted
// into 64 horizontal bands so that point tests and crossings look only at edges near the height
// asked about, and its even-odd triangulation for cutting filled triangles.
class PolyClip {
public:
    static constexpr std::size_t kBands = 64;
    // A triangle of the region's triangulation with its box.
    struct Triangle {
        std::array<Vec2, 3> p;
        Bounds2 box;
    };

    // The region of the point list (borrowed and cleaned with clip::clean_polygon); none when the
    // ring is degenerate.
    static std::optional<PolyClip> make(std::span<const Vec2> points);

    // Whether the point lies inside by the even-odd rule; false for a point that is not finite.
    bool contains(Vec2 p) const;
    // The parameters t in (0, 1), ascending, at which p0 + t·(p1 − p0) crosses the ring; values
    // within 1e-12 of one another count once.
    std::vector<double> crossings(Vec2 p0, Vec2 p1) const;
    // The pieces of an open polyline inside the region, in order.
    std::vector<clip::Piece> clip_polyline(std::span<const Vec2> points) const;
    // Triangles inside the region: those wholly inside unchanged, the others cut against the
    // region's triangles. Stops growing once more than 6,000,000 points are out.
    std::vector<Vec2> clip_triangles(std::span<const Vec2> triangles) const;
    // The pieces of a line (ray: from base on) inside the region.
    std::vector<clip::Piece> clip_infinite(Vec2 base, Vec2 dir, bool ray) const;

    const std::vector<Vec2>& ring() const { return ring_; }
    const std::array<std::vector<std::uint32_t>, kBands>& bands() const { return bands_; }
    const std::vector<Triangle>& triangles() const { return triangles_; }
    const Bounds2& bounds() const { return bounds_; }
    double band_height() const { return band_height_; }
    // The band of a height: 0 below the box or when the band height is 0, 63 at the top.
    std::size_t band(double y) const;

private:
    PolyClip() = default;

    std::vector<Vec2> ring_;
    std::array<std::vector<std::uint32_t>, kBands> bands_;
    std::vector<Triangle> triangles_;
    // The region's triangles by band, as the edges are, so that cutting a triangle looks only at
    // region triangles near its height.
    std::array<std::vector<std::uint32_t>, kBands> triangle_bands_;
    Bounds2 bounds_;
    double band_height_ = 0.0;
};

}  // namespace brivok_render
