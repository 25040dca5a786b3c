// The boxes space building measures entities by: which model-space entities can reach a
// viewport's window, and how big a space is for view-relative point figures.
//
// The document model does not measure entities yet; until it does, these boxes come from the
// entity records. entity() is conservative: a box it gives holds everything the entity draws,
// and kinds it cannot bound that cheaply (texts, block references, dimensions, point figures
// and the like) get the empty box, which space building reads as "draw it".
#pragma once

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "geom/bounds.hpp"

namespace brivok_doc::store {
class EntityStore;
}

namespace brivok_render::space_bounds {

// A box holding all the entity draws, or the empty box when it is not measured here.
brivok_geom::Bounds2 entity(const brivok_doc::entity::Entity& e);

// The box of the visible entities of a store: the measured ones by entity(), the others by the
// points their display primitives stand at.
brivok_geom::Bounds2 store(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& entities);

}  // namespace brivok_render::space_bounds
