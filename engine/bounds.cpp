#include "engine/bounds.hpp"

#include "doc/drawing.hpp"
#include "doc/extents.hpp"

namespace brivok_engine::bounds {

brivok_geom::Bounds2 entity(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e) {
    return brivok_doc::extents::entity_bounds(drawing, e, 0);
}

brivok_geom::Bounds2 space(const brivok_doc::Drawing& drawing, const brivok_doc::Space& s) {
    return drawing.extents(s);
}

}  // namespace brivok_engine::bounds
