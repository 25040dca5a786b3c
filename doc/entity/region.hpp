// Region: a planar area bounded by closed bulge loops, outer boundaries and the holes inside
// them, with its measures (box, area, perimeter, mass properties) and the re-nesting that decides
// from the geometry which loops are holes.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "base/json_sink.hpp"
#include "doc/entity/hatch.hpp"
#include "geom/bounds.hpp"
#include "geom/curve.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity::region {

// Mass properties; moments and products are integrals over the area (holes subtracted).
struct RegionProps {
    brivok_geom::Bounds2 bounds;
    brivok_geom::Vec2 centroid;                // (0, 0) when the area is not greater than 1e-300
    double area = 0.0;
    double perimeter = 0.0;
    std::array<double, 2> originMoments{};     // ∫y², ∫x² about the origin
    double originProduct = 0.0;                // ∫xy about the origin
    std::array<double, 2> centroidMoments{};   // the same about the centroid
    double centroidProduct = 0.0;

    friend bool operator==(const RegionProps&, const RegionProps&) = default;
};

struct Region {
    std::vector<HatchLoop> loops;  // each always taken as closed; outer or hole; any order

    // One outer loop of these vertices, without sources.
    static Region from_loop(std::vector<brivok_geom::PolyVertex> vertices);

    // One closed polyline per loop.
    std::vector<brivok_geom::Polyline> polylines() const;
    // Each loop's closed polyline tessellated at tol.
    std::vector<std::vector<brivok_geom::Vec2>> tessellate(double tol) const;
    // All segments of the closed loops, loop after loop.
    std::vector<brivok_geom::Segment> segments() const;
    // The union of the loops' boxes; empty without a valid one.
    brivok_geom::Bounds2 bounds() const;
    // Outer loops count +|area|, holes −|area|, bulges included.
    double area() const;
    double perimeter() const;
    // Every measure exact, bulge arcs included.
    RegionProps props() const;
    // Sets every loop's outer flag from its depth: the number of other loops containing a probe
    // point on it (even: outer, odd: hole). O(loops × points).
    void renest();

    friend bool operator==(const Region&, const Region&) = default;
};

// The midpoint of the first edge (closing edge last) longer than 1e-12 with a finite midpoint.
std::optional<brivok_geom::Vec2> probe(std::span<const brivok_geom::Vec2> points);

// serialize_members writes "loops" (HatchLoop objects) without braces, after the entity kind's
// "type"; serialize writes it as an object.
void serialize_members(brivok_base::json::Sink& s, const Region& r);
void serialize(brivok_base::json::Sink& s, const Region& r);

}  // namespace brivok_doc::entity::region
