// The records of the 2D polyline with bulges and widths (LwPolyline) and of the 3D polyline.
#pragma once

#include <vector>

#include "base/json_sink.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

struct LwPolyline {
    std::vector<brivok_geom::PolyVertex> vertices;
    bool closed = false;
    double const_width = 0.0;  // constant width of the whole polyline
    double elevation = 0.0;    // of the polyline's plane
    bool plinegen = false;     // the linetype runs on across vertices

    // The bulge polyline of the vertices and closed flag.
    brivok_geom::Polyline polyline() const { return {vertices, closed}; }
    // Some piece is drawn with a width (the constant one or a vertex's own).
    bool has_width() const {
        if (const_width > 0.0) return true;
        for (const auto& v : vertices) {
            if (v.start_width > 0.0 || v.end_width > 0.0) return true;
        }
        return false;
    }

    friend bool operator==(const LwPolyline&, const LwPolyline&) = default;
};

struct Polyline3d {
    std::vector<brivok_geom::Vec3> points;
    bool closed = false;

    friend bool operator==(const Polyline3d&, const Polyline3d&) = default;
};

// Members in declared order ("vertices","closed","const_width","elevation","plinegen" /
// "points","closed") without braces; serialize writes them as an object.
void serialize_members(brivok_base::json::Sink& s, const LwPolyline& r);
void serialize_members(brivok_base::json::Sink& s, const Polyline3d& r);
void serialize(brivok_base::json::Sink& s, const LwPolyline& r);
void serialize(brivok_base::json::Sink& s, const Polyline3d& r);

}  // namespace brivok_doc::entity
