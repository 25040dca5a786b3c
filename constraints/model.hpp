// Model: the constrained objects of a drawing as one flat vector of real unknowns. Each modelled
// object (lines, points, circles, arcs, ellipses, lightweight polylines, splines and block
// references) owns a stretch of the vector (its Slot); every geometric question a constraint asks
// (where a reference's point lies, which line a polyline segment is, the frame at a curve's end)
// is answered for whatever vector the caller hands in, normally a trial vector of the solver.
// write_back puts a solved vector into the entities.
//
// A model holds copies of what it read and never refers into the drawing. It caps the vector at
// 4000 values (an object that would pass it is left out while later, smaller ones still fit),
// splines at 2 to 500 points and block references at 256 rigid points. Queries answer none for a
// handle that is not modelled, a sub-reference that does not apply, or a vector too short for
// the slot.
//
// The curve of a spline slot is rebuilt from its points (a fit-point spline is refitted); the
// model remembers the last curve per slot and reuses it while the slot's values are unchanged,
// so a model must not be queried from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "constraints/curves.hpp"
#include "doc/constraint.hpp"
#include "doc/drawing_fwd.hpp"
#include "doc/handle.hpp"
#include "geom/spline.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Insert;
}

namespace brivok_constraints::model {

using brivok_doc::Handle;
using brivok_doc::constraint::GeomRef;
using brivok_doc::constraint::Sub;
using brivok_geom::Vec2;

// The most values a model holds for its objects.
inline constexpr std::size_t kMaxValues = 4000;
// The most points of a modelled spline, and of a block reference's rigid points.
inline constexpr std::size_t kMaxSplinePoints = 500;
inline constexpr std::size_t kMaxRigidPoints = 256;

enum class SlotKind : std::uint8_t { Line, Circle, Arc, Polyline, Point, Ellipse, Spline, Rigid };

// One modelled object. Values, in order: Line start x, y, end x, y; Point x, y; Circle centre
// x, y, radius; Arc centre x, y, radius, start, end angle; Ellipse centre x, y, major axis x, y,
// ratio, and for an elliptical arc start and end parameter; Polyline x, y of each vertex; Spline
// x, y of each fit point (fit-defined) or control point; Rigid insertion x, y, rotation.
struct Slot {
    SlotKind kind = SlotKind::Line;
    // Polyline: closed. Ellipse: an elliptical arc. Spline: solved through its fit points.
    bool flag = false;
    // Spline: open and clamped at both ends, so it has end points and end frames.
    bool ends = false;
    // Polyline vertices, spline points or rigid points; 0 for the other kinds.
    std::uint32_t count = 0;
    Handle handle;
    std::size_t start = 0;  // index of the first value
    std::size_t len = 0;    // number of values
};

struct Circle {
    Vec2 center;
    double radius = 0.0;  // as it stands, not made positive
};

class Model {
public:
    // The model of the listed handles, in order of first mention; never fails (objects that
    // cannot be modelled are absent).
    static Model build(const brivok_doc::Drawing& drawing, std::span<const Handle> handles);

    std::vector<Slot> slots;
    // The unknowns at build time, the baseline of write_back; the solver appends its own extra
    // unknowns after the slots' values.
    std::vector<double> values;
    std::unordered_map<Handle, std::size_t> index;  // handle -> position in slots
    std::unordered_map<Handle, brivok_geom::Spline> splines;  // the stored curve of spline slots
    std::unordered_map<Handle, std::vector<Vec2>> rigid;  // rigid points in the reference's own frame

    const Slot* slot(Handle h) const;

    // The point a reference names at x: ends, mid points, centres, vertices, quadrant points of
    // an ellipse, rigid points of a block reference, a point entity.
    std::optional<Vec2> point(std::span<const double> x, const GeomRef& ref) const;
    // The line of a reference: a whole line, a polyline segment (the straight chord, closing one
    // included) or a two-vertex polyline as a whole.
    std::optional<std::pair<Vec2, Vec2>> line(std::span<const double> x, const GeomRef& ref) const;
    // The whole circle of a circle or arc.
    std::optional<Circle> circle(std::span<const double> x, const GeomRef& ref) const;
    // The whole ellipse or elliptical arc.
    std::optional<curves::Ell> ellipse(std::span<const double> x, const GeomRef& ref) const;
    // The sweep of a whole arc in (0, 2π]: equal angles sweep a full turn.
    std::optional<double> arc_sweep(std::span<const double> x, const GeomRef& ref) const;
    // The curve of a spline slot at x: refitted through the points (fit-defined) or the stored
    // curve with these control points.
    std::optional<brivok_geom::Spline> spline(std::span<const double> x, const Slot& slot) const;
    // The frame at one end (end true) or the start of a straight piece, arc, elliptical arc or
    // open clamped spline; Start and End only pick the polyline segment and which references
    // qualify.
    std::optional<curves::Frame> end_frame(std::span<const double> x, const GeomRef& ref, bool end) const;
    // Where to place a glyph on an object with no natural point: an ellipse's minor-axis end, a
    // spline's middle point, a block reference's insertion point.
    std::optional<Vec2> anchor(std::span<const double> x, const GeomRef& ref) const;
    // The values a Fix on this reference holds still; none when it cannot be locked (such a Fix
    // holds its point through residual rows instead).
    std::optional<std::vector<std::size_t>> lock_indices(const GeomRef& ref) const;
    bool is_spline(const GeomRef& ref) const;

    // Writes the solved values of every slot that moved into its entity (copy on write) and
    // returns the handles written, in slot order. Records stay valid: radii are stored positive
    // (at least 1e-12), angles in [0, 2π), an ellipse solved past ratio 1 swaps its axes (and the
    // drawing's constraints on its vertices and its axis follow their points and direction).
    std::vector<Handle> write_back(brivok_doc::Drawing& drawing, std::span<const double> x) const;
    // The objects whose values at x no record can hold, in slot order: a value that is not
    // finite, or an ellipse whose axes shrank to nothing. write_back would leave them as they
    // were, out of step with the rest, so a solve that ends there has not met its constraints.
    std::vector<Handle> unwritable(std::span<const double> x) const;

private:
    struct Fit {
        std::vector<double> at;  // the slot's values the curve was made from
        brivok_geom::Spline curve;
    };
    // The curve of a spline slot at x, from the cache when the slot's values are unchanged.
    const brivok_geom::Spline* curve_of(std::span<const double> x, const Slot& s) const;

    mutable std::unordered_map<std::size_t, Fit> fits_;  // by slot position
};

// The distinct named points of one object at its stored geometry, in the order Whole, Center,
// Start, End, Mid, then Vertex 0, 1, ... (4 quadrant points of an ellipse; the vertices, points
// or rigid points of a polyline, spline or block reference); a point equal to one listed already
// is left out.
std::vector<std::pair<Sub, Vec2>> ref_points(const brivok_doc::Drawing& drawing, Handle h);

// The characteristic points of a block reference in drawing coordinates: per entity of its
// block, in store order, a line's ends, a point, a circle's or ellipse's centre, an arc's start,
// end and centre, a polyline's vertices, a nested reference's insertion point; finite points
// only, at most 256.
std::vector<Vec2> rigid_points(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Insert& insert);

}  // namespace brivok_constraints::model
