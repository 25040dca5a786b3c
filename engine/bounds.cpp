#include "engine/bounds.hpp"

#include "doc/drawing.hpp"
#include "doc/extents.hpp"
#include "engine/doc_state.hpp"

namespace brivok_engine::bounds {

brivok_geom::Bounds2 entity(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e) {
    return brivok_doc::extents::entity_bounds(drawing, e, 0);
}

brivok_geom::Bounds2 space(const brivok_doc::Drawing& drawing, const brivok_doc::Space& s) {
    return drawing.extents(s);
}

brivok_geom::Bounds2 model_space(DocState& doc) {
    if (doc.extents_of != doc.current || !doc.current) {
        doc.model_extents = doc.current ? space(*doc.current, brivok_doc::Space::model()) : brivok_geom::Bounds2();
        doc.extents_of = doc.current;
    }
    return doc.model_extents;
}

}  // namespace brivok_engine::bounds
