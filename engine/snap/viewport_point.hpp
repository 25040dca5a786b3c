// ViewportPoint: a point found on model-space geometry seen through a paper-space viewport, with
// its model-space equivalent. Object snaps give it with a snap found through a viewport; the
// session keeps the one of the point input being handed to the running machine.
#pragma once

#include "doc/handle.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::snap {

struct ViewportPoint {
    brivok_geom::Vec2 model;        // the point in model space
    brivok_doc::Handle viewport;    // the viewport entity it was found through
    double scale = 1.0;             // paper units per model unit

    friend bool operator==(const ViewportPoint&, const ViewportPoint&) = default;
};

}  // namespace brivok_engine::snap
