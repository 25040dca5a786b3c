// The snap points of an entity that its drawn box need not hold: the centres of its arcs and
// elliptical arcs, the insertion points of texts, attribute definitions, multiline texts,
// tolerance frames, multileader contents, block references and their attributes, the
// definition points of dimensions, and the centres inside the blocks a reference or dimension
// shows, placed by it. A search gathers an entity when its box or this box comes within the
// aperture: by its drawn box alone, the centre of a short arc or the insertion point of a block
// drawn away from its base point could never be snapped to.
#pragma once

#include <memory>

#include "engine/doc_fwd.hpp"
#include "geom/bounds.hpp"

namespace brivok_engine::snap {

// Measures many entities of one drawing, each block once.
class OutlyingBoxes {
public:
    explicit OutlyingBoxes(const brivok_doc::Drawing& drawing);
    ~OutlyingBoxes();
    OutlyingBoxes(const OutlyingBoxes&) = delete;
    OutlyingBoxes& operator=(const OutlyingBoxes&) = delete;

    // The box of the entity's outlying snap points (a superset), empty when it has none.
    brivok_geom::Bounds2 of(const brivok_doc::entity::Entity& e);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One entity's box of outlying snap points.
brivok_geom::Bounds2 outlying_box(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e);

}  // namespace brivok_engine::snap
