// The outlines the view machines draw as their rubber bands.
#pragma once

#include <initializer_list>
#include <vector>

#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
class EntityKind;
}

namespace brivok_engine::cmd::view {

// A closed lightweight polyline through the corners, in order, without bulges or widths.
void add_closed(std::vector<brivok_doc::entity::EntityKind>& out, std::initializer_list<brivok_geom::Vec2> corners);
// The box as such a polyline from its lower left corner, counter-clockwise.
void add_outline(std::vector<brivok_doc::entity::EntityKind>& out, const brivok_geom::Bounds2& box);

}  // namespace brivok_engine::cmd::view
