// The boxes the engine measures entities by: selection and its spatial index, zooming, the first
// view of an opened drawing and the non-finite guard all take an entity's box from here, so that
// they agree on it. They are the document model's extents (doc/extents.hpp), measured at the top
// level, with the annotation rule.
#pragma once

#include "doc/entity/viewport_view.hpp"
#include "doc/extents.hpp"
#include "engine/doc_fwd.hpp"
#include "geom/bounds.hpp"

namespace brivok_engine {
class DocState;
}  // namespace brivok_engine

namespace brivok_engine::bounds {

// The box of one entity of a space of the drawing; empty when it has nothing to measure.
brivok_geom::Bounds2 entity(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e);

// Whether the entity's box surely lies strictly inside `held`, told cheaply for the kinds whose
// exact measure is costly (false when unsure): doc/extents.hpp's surely_inside.
bool surely_inside(const brivok_doc::entity::Entity& e, const brivok_geom::Bounds2& held);

// The box of the visible entities of a space; empty when the space names no layout or nothing
// visible is measurable.
brivok_geom::Bounds2 space(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space);

// The box of the visible entities of a space of a document's current drawing as its zoom frame
// shows it: in the axes turned by `turn`, around each entity's box turned (`space` itself when
// the turn is none), and through an active layout viewport without the entities on the layers
// that viewport freezes.
brivok_geom::Bounds2 space_shown(const DocState& doc, const brivok_doc::Space& space,
                                 const brivok_doc::entity::ViewTurn& turn);

// `space` of a document's current drawing in model space, measured once for as long as the
// document can keep the box (see DocState::model_extents_memo): an opening fits the view to it
// and the summary reports it from the one measure.
brivok_geom::Bounds2 model_space(const DocState& doc);

// While one lives on a thread, `model_space` there of a document whose current drawing is
// `drawing` takes `measure` (its model space, measured by its reader) rather than measuring
// again: an opening fits its first view to the reader's measure.
class Measured {
public:
    Measured(const brivok_doc::Drawing* drawing, const brivok_doc::extents::StoreMeasure& measure);
    ~Measured();
    Measured(const Measured&) = delete;
    Measured& operator=(const Measured&) = delete;

private:
    friend brivok_geom::Bounds2 model_space(const DocState& doc);
    const brivok_doc::Drawing* drawing_;
    brivok_doc::extents::StoreMeasure measure_;
    const Measured* outer_;
};

}  // namespace brivok_engine::bounds
