// Prim: a display primitive, the small vocabulary that extents, selection, object snaps,
// trimming and part of the rendering work on instead of the thirty entity records. Every
// variant owns its data; curves stay exact (consumers tessellate at their own tolerance).
//
// There is no primitive for glyphs, fills, raster images or table contents: such entities stand
// as one point (or their outline), and code that needs more draws the record itself.
#pragma once

#include <variant>
#include <vector>

#include "geom/curve.hpp"
#include "geom/spline.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

struct Prim {
    // A straight piece or a circular arc piece.
    struct Seg {
        brivok_geom::Segment seg;
        friend bool operator==(const Seg&, const Seg&) = default;
    };
    // A full circle.
    struct Circle {
        brivok_geom::Vec2 center;
        double radius = 0.0;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    // An ellipse or elliptical arc, parameters as stored.
    struct Ellipse {
        brivok_geom::curve::Ellipse ellipse;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };
    // A NURBS curve: the entity's spline, or a helix's approximation.
    struct Spline {
        brivok_geom::Spline spline;
        friend bool operator==(const Spline&, const Spline&) = default;
    };
    // A single point standing for the entity (texts, block references, dimensions, ...).
    struct Point {
        brivok_geom::Vec2 p;
        friend bool operator==(const Point&, const Point&) = default;
    };
    // An infinite line through base along the unit vector dir ((0, 0) when degenerate); ray:
    // one-sided from base, else unbounded both ways.
    struct Ray {
        brivok_geom::Vec2 base;
        brivok_geom::Vec2 dir;
        bool ray = true;
        friend bool operator==(const Ray&, const Ray&) = default;
    };
    // A closed filled outline; the last point joins the first, which is not repeated.
    struct Polygon {
        std::vector<brivok_geom::Vec2> points;
        friend bool operator==(const Polygon&, const Polygon&) = default;
    };

    std::variant<Seg, Circle, Ellipse, Spline, Point, Ray, Polygon> v;

    template <class T>
    const T* as() const { return std::get_if<T>(&v); }

    friend bool operator==(const Prim&, const Prim&) = default;
};

}  // namespace brivok_doc::entity
