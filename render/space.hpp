// Space building: one space of a drawing turned into a DisplayList. Model space is drawn as it
// is; a layout's paper space gets its paper sheet, and each paper-space viewport shows model
// space scaled into it, clipped to its window or its clip boundary, with its own frozen layers
// and layer colours. Building never fails: degenerate input draws less.
//
// A layout is found by its exact name first, then ignoring ASCII case; the one layout found
// gives the sheet, the page setup's plot styles and the entities alike.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/handle.hpp"
#include "render/clip.hpp"
#include "render/display_list.hpp"
#include "render/options.hpp"

namespace brivok_doc::entity {
struct Viewport;
}

namespace brivok_render {

// What a viewport's content is clipped to: its paper window, or its clip boundary.
using ClipRegion = std::variant<Bounds2, PolyClip>;

// The display list of a space. plot: plot mode (layers that do not plot are left out, glyphs
// are recorded for real text, every primitive gets its layer index).
DisplayList build_space(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                        const RenderOptions& options, bool plot);
inline DisplayList build(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                         const RenderOptions& options) {
    return build_space(drawing, space, options, false);
}
inline DisplayList build_plot(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                              const RenderOptions& options) {
    return build_space(drawing, space, options, true);
}

// The display list of just these entities, each tagged with its own handle: no sheet, no plot
// styles, not in plot mode.
DisplayList build_entities(const brivok_doc::Drawing& drawing, std::span<const brivok_doc::entity::Entity> entities,
                           const RenderOptions& options);
DisplayList build_entities(const brivok_doc::Drawing& drawing,
                           std::span<const std::shared_ptr<const brivok_doc::entity::Entity>> entities,
                           const RenderOptions& options);

// The options with a point reference size filled in when the drawing's points are drawn as
// figures sized relative to the view (PDSIZE not positive, PDMODE asking for a figure) and the
// options give none: the larger of the space's height and a thousandth of its width.
RenderOptions with_point_view(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                              const RenderOptions& options);

// The clip region of a viewport from its clip boundary entity (looked up in model space, then in
// each layout); none without one, when it names the viewport itself, when the boundary lies in
// another space than a viewport the drawing holds, or when its ring is degenerate.
std::optional<PolyClip> viewport_clip(const brivok_doc::Drawing& drawing, brivok_doc::Handle viewport,
                                      const brivok_doc::entity::Viewport& record);

// Appends the source's primitives clipped to the region: polylines and triangles cut, infinite
// lines turned into segments within it, points kept when inside.
void append_clipped(DisplayList& dst, const DisplayList& src, const ClipRegion& region);

}  // namespace brivok_render
