// Exact points on curves that the intersection and nearest searches only see as chords.
// Ellipses and splines are tessellated for those searches, so a crossing or a nearest point found
// on a chord can lie off the true curve by up to the chord tolerance (a hundredth of a unit on
// an ellipse ten units across). These functions carry such a point onto the curves by Newton
// steps and answer none when that does not settle close by, so the chord point stays.
#pragma once

#include <optional>

#include "doc/entity/prim.hpp"
#include "geom/curve.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::snap {

// Whether a primitive is tessellated into chords by `prim_segments`.
bool chorded(const brivok_doc::entity::Prim& prim);

// The crossing of two primitives near `approx`, found on their pieces `pa` and `pb`; each piece
// stands for its own primitive unless that primitive is chorded.
std::optional<brivok_geom::Vec2> polish_crossing(const brivok_doc::entity::Prim& a, const brivok_geom::Segment& pa,
                                                 const brivok_doc::entity::Prim& b, const brivok_geom::Segment& pb,
                                                 brivok_geom::Vec2 approx);

// The foot of `cursor` on a chorded primitive near its chord point `approx`.
std::optional<brivok_geom::Vec2> polish_foot(const brivok_doc::entity::Prim& prim, brivok_geom::Vec2 approx,
                                             brivok_geom::Vec2 cursor);

}  // namespace brivok_engine::snap
