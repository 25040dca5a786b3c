// Constraint inference: the geometric constraints that already hold, within tolerances, between
// simple objects (coincident end points, horizontal and vertical lines, parallel, perpendicular,
// collinear and equal lines, concentric, tangent and equal circles). Inference never changes the
// drawing; it proposes constraints with id 0 that the callers add one by one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doc/constraint.hpp"
#include "doc/drawing_fwd.hpp"
#include "doc/handle.hpp"
#include "geom/vec.hpp"

namespace brivok_constraints::infer {

using brivok_doc::Handle;
using brivok_doc::constraint::Constraint;
using brivok_doc::constraint::GeomRef;
using brivok_geom::Vec2;

struct InferOptions {
    // Kind display names allowed, ASCII case ignored; empty allows every kind.
    std::vector<std::string> kinds;
    // Drawing units, clamped to [0, 1e9]; not finite: 0.05 (0 in the extra tests for placed objects).
    double distance_tolerance = 0.05;
    // Degrees, clamped to [0, 45]; not finite: 1 (0 in the extra tests for placed objects).
    double angle_tolerance = 1.0;
};

struct Geo {
    struct Point {
        GeomRef ref;
        Vec2 p;
    };
    struct Line {
        GeomRef ref;
        Vec2 a;
        Vec2 b;
    };
    struct Circle {
        GeomRef ref;
        Vec2 c;
        double r;
    };
    std::vector<Point> points;
    std::vector<Line> lines;
    std::vector<Circle> circles;
};

// The points, straight lines and circles of the first 200 objects (at most 1000 of each).
Geo collect(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles);

// The candidates among the objects, at most 2000, in a fixed order: coincidences, circle pairs,
// line-circle tangencies, horizontal and vertical lines, collinear and perpendicular line pairs,
// then parallel and equal lines and equal circles.
std::vector<Constraint> infer(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles,
                              const InferOptions& options);

// The candidates that tie newly placed objects to each other and to nearby objects, with the
// points of placed objects that lie on a neighbouring line or circle and right-angled T-junctions.
std::vector<Constraint> infer_placed(const brivok_doc::Drawing& drawing, const std::vector<Handle>& placed,
                                     const std::vector<Handle>& candidates, const InferOptions& options);

// Adds what `infer` proposes, each in turn with default solve options; the ids of those accepted.
std::vector<std::uint32_t> autoconstrain(brivok_doc::Drawing& drawing, const std::vector<Handle>& handles,
                                         const InferOptions& options);

}  // namespace brivok_constraints::infer
