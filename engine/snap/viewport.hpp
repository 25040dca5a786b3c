// The mapping between a paper-space viewport and the model space it shows, and the viewports of
// a layout that an object snap on paper searches through.
#pragma once

#include <optional>
#include <vector>

#include "doc/entity/viewport_view.hpp"
#include "engine/doc_fwd.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::snap::viewport {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

// At most this many viewport entities of a layout are examined, in store order.
inline constexpr std::size_t kMaxViewports = 256;

struct Projection {
    const brivok_doc::entity::Viewport* record = nullptr;  // lives as long as the drawing
    Handle handle;
    std::optional<brivok_doc::entity::ViewportView> view;  // set once made
    double scale = 1.0;  // paper units per model unit: height / view height
    Bounds2 model;       // the box around the paper box taken into model space
    Bounds2 paper;       // centre ± (width, height) / 2

    // None for the layout's own paper viewport (id 1), a centre or view centre that is not
    // finite, a width, height or view height that is not positive and finite, a scale (or its
    // reciprocal) that is not positive and finite, or a box corner that is not finite.
    static std::optional<Projection> make(Handle handle, const brivok_doc::entity::Viewport& vp);

    Vec2 to_model(Vec2 paper_point) const;
    Vec2 to_paper(Vec2 model_point) const;
};

// The projections of the first 256 viewport entities of a layout's store whose own visibility
// flag is set, whose layer is not frozen (a layer that is off still shows through; a missing
// layer passes) and whose paper box meets the box, in store order.
std::vector<Projection> near(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& layout,
                             const Bounds2& box);

}  // namespace brivok_engine::snap::viewport
