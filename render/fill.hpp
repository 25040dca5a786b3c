// Filled areas as triangle lists (a flat list of Vec2, every three consecutive points one
// triangle): the one even-odd area filler of the renderer, and the width strip of a 2D polyline.
#pragma once

#include <span>
#include <vector>

#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct LwPolyline;
}

namespace brivok_render::fill {

using brivok_geom::Vec2;

// A filled area's loops: each a closed point list, the closing edge implied.
using Loops = std::span<const std::vector<Vec2>>;

// Triangles covering the loops by the even-odd rule, cut into horizontal slabs at the loops'
// vertex heights. Horizontal edges and edges touching a non-finite point are left out; more than
// 200,000 edges give nothing; the walk stops after the slab that passes 6,000,000 points.
std::vector<Vec2> triangulate_evenodd(Loops loops);
// The same for a single loop.
std::vector<Vec2> triangulate_loop(std::span<const Vec2> loop);
// Appends the triangles to out (the 6,000,000-point stop counts only what this call adds).
void triangulate_evenodd_into(std::span<const std::span<const Vec2>> loops, std::vector<Vec2>& out);

// The polyline's width strip: two triangles per tessellation step of each piece, the width
// varying linearly along the piece, no joins and no caps. Arcs are tessellated with tol.
std::vector<Vec2> wide_polyline(const brivok_doc::entity::LwPolyline& pl, double tol);

}  // namespace brivok_render::fill
