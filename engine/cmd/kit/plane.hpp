// Where the plan edits put what they make. Trims, breaks, fillets, offsets and the like work in
// the plane, on x and y alone; an object they make from another stays at that object's height,
// so that a drawing whose objects lie above the ground (contours at their elevations, details
// drawn at a height) keeps its heights through them.
#pragma once

#include <optional>

#include "engine/doc_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::curves {

// The height of `source` over the point p of the plane: a line's at the point of it over p's
// projection (a sloped line keeps its slope; a line standing upright its start's), a circle's,
// arc's, ellipse's or point's centre height, a 2D polyline's elevation, a 3D polyline's on its
// piece whose plan lies nearest p, a construction line's or ray's base height, a block
// reference's insertion height; 0 for every other kind.
double height_at(const brivok_doc::entity::EntityKind& source, brivok_geom::Vec2 p);

// The height of a line, an arc or a 2D polyline lying level (a line with both ends at one
// height); none for a sloped line and for other kinds.
std::optional<double> level_height(const brivok_doc::entity::EntityKind& kind);
// Whether two heights are one, within 1e-9 relative.
bool same_height(double a, double b);

// `made`, worked out in the plane, put at the height of `source` (`height_at` over each of its
// points: a line's ends, a centre, a point, a polyline's first vertex, a base point). A 2D
// polyline made from a 2D polyline also keeps its constant width and linetype flow; its vertex
// widths are the caller's. Other kinds are returned as they are.
brivok_doc::entity::EntityKind on_plane_of(const brivok_doc::entity::EntityKind& source,
                                           brivok_doc::entity::EntityKind made);

}  // namespace brivok_engine::cmd::curves
