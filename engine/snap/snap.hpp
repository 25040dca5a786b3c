// Object snaps: given a cursor in a space of a drawing, an aperture radius and a mask of snap
// modes (engine/snap/modes.hpp), which geometric point near the cursor a pick should become,
// and of which kind it is.
//
// How a search runs
// -----------------
//   osnap        guards, the spatial index of the space's store (stores of 256 entities or more),
//                the search of the space itself and, on a layout, the search through each of
//                its viewports into model space (engine/snap/viewport.hpp).
//   osnap_in     one space: the entities whose boxes come within the radius (at most 2000), each
//                turned into candidate points and primitives by the Sink (engine/snap/sink.hpp),
//                block contents and dimensions included; then finish: intersections,
//                perpendicular and tangent points from the base point, the choice of the best
//                candidate, a deferred tangent or perpendicular, and the nearest point.
//
// Scoring: a candidate qualifies when it is finite, within the radius of the cursor (inclusive)
// and inside the clip window; the smallest distance wins, less 0.15 × radius for Endpoint and
// Intersection candidates, the earlier candidate on equal scores. Nearest answers only when
// nothing else does.
//
// The engine reads the drawing only and never fails: bad input (a non-finite cursor, a radius
// that is not positive and finite, the mask 0 or a mask with the off bit) and an empty
// neighbourhood give no snap. The work per search is bounded by caps (entities, primitives in the
// intersection test, block budget and nesting, viewports) whatever the drawing holds, and
// besides the index lookup does not grow with the size of the space.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/doc_fwd.hpp"
#include "engine/interactive.hpp"
#include "engine/snap/viewport_point.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_render {
class PolyClip;
}

namespace brivok_engine::spatial {
class SpatialIndex;
}

namespace brivok_engine::snap {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

// A tangent or perpendicular snap whose point waits for the other end of the line being drawn:
// the object as a circle (centre a, radius) or a line (a, b), the object's point nearest the
// cursor (pick) and the mode bit (256 Tangent, 128 Perpendicular).
using brivok_engine::DeferredSnap;

enum class Status : std::uint8_t {
    None,      // nothing found
    Found,     // found in the space that was searched
    Viewport,  // found on model space through a paper-space viewport
};

struct SnapResult {
    Status status = Status::None;
    std::optional<ViewportPoint> viewport;  // with Status::Viewport
    std::optional<DeferredSnap> deferred;
    // The mode's display name, "Deferred Tangent" or "Deferred Perpendicular" for a deferred
    // snap, "Snap" for a mode that is not a single bit of the table. Static text.
    std::string_view name;
    Vec2 point;               // in the coordinates of the space that was asked
    std::uint32_t mode = 0;   // one bit

    bool found() const { return status != Status::None; }
};

// Searches a space, and on a paper-space layout also model space through its viewports. `base`
// is the other end of the rubber band (perpendicular and tangent points are measured from it);
// `deferral` says whether the prompt takes a deferred tangent or perpendicular.
SnapResult osnap(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 cursor, double radius,
                 std::uint32_t modes, std::optional<Vec2> base, bool deferral);

// Searches model space through the active viewport of a layout: without the layers frozen in that
// viewport, which it does not show. The cursor, radius and base are in model space; a viewport
// the drawing lacks leaves every layer in.
SnapResult osnap_through(const brivok_doc::Drawing& drawing, Handle viewport, Vec2 cursor, double radius,
                         std::uint32_t modes, std::optional<Vec2> base, bool deferral);

// The search of one space, with the index of its store (none: the store is scanned). Entities on
// the frozen layers (ASCII case ignored) are left out, and with a clip window only points inside
// it (borders included) are accepted; with a clip region (a clipped viewport's outline, in the
// searched space) only points inside that as well.
SnapResult osnap_in(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                    const spatial::SpatialIndex* index, Vec2 cursor, double radius, std::uint32_t modes,
                    std::optional<Vec2> base, bool deferral, std::span<const std::string> frozen,
                    const std::optional<Bounds2>& clip, const brivok_render::PolyClip* region = nullptr);

}  // namespace brivok_engine::snap
