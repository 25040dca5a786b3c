// The boxes the engine measures entities by: selection and its spatial index, zooming, the first
// view of an opened drawing and the non-finite guard all take an entity's box from here, so that
// they agree on it.
//
// For now every kind is measured through its display primitives (segments and arcs, circles,
// ellipses, tessellated splines, points and polygon corners; rays and construction lines add
// nothing): texts, block references, dimensions and the other kinds that stand as one point
// measure as that point. When the document model offers its own measure of entities, these two
// functions call it and nothing else here changes.
#pragma once

#include "engine/doc_fwd.hpp"
#include "geom/bounds.hpp"

namespace brivok_engine::bounds {

// The box of one entity of the drawing; empty when it has nothing to measure.
brivok_geom::Bounds2 entity(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e);

// The box of the visible entities of a space; empty when the space names no layout or nothing
// visible is measurable.
brivok_geom::Bounds2 space(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space);

}  // namespace brivok_engine::bounds
