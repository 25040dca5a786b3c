// Paper-space viewports: creation (rectangles split into one to four, polygons, closed objects),
// hit testing and choosing, switching on and off, the display lock, clip boundaries and the
// viewport properties.
//
// A layout is named here by its stored name; its space is that layout's paper space. Every
// creation checks everything before its first change, so a refusal leaves the drawing alone.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/entity/viewport.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/json_fwd.hpp"
#include "geom/bounds.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::layout {

using brivok_doc::entity::Viewport;
using brivok_geom::Bounds2;
using brivok_geom::PolyVertex;
using brivok_geom::Vec2;

// The longest side of a viewport, and of the box of a boundary that clips one.
inline constexpr double kMaxViewportSide = 1e7;
// Boundary vertices closer than this are one.
inline constexpr double kSameVertex = 1e-12;

// ---- creation ----

// The record of a new viewport on the rectangle with its view fitted to the model extents (the
// limits when model space is empty), with a 2 % margin; layers marked frozen in new viewports
// start frozen. Does not add it.
Viewport new_viewport(const brivok_doc::Drawing& drawing, const Bounds2& rect, std::uint32_t id);
// One more than the largest viewport id of every layout (2 when there is none), saturating.
std::uint32_t next_viewport_id(const brivok_doc::Drawing& drawing);
// The rectangles of `count` viewports on the rectangle in the arrangement, in creation order.
std::vector<Bounds2> split(const Bounds2& rect, std::int64_t count, std::string_view arrangement);
// Checks the count and the rectangle, then adds the viewports with the current properties to the
// layout's paper space; their handles in creation order. Refusals name "mview".
std::expected<std::vector<Handle>, EngineError> add_viewports(Session& session, const std::string& layout,
                                                              const Bounds2& rect, std::int64_t count,
                                                              std::string_view arrangement);
// The rectangular creation behind `mview` and `vports`: {"viewports": [...]}. `vports` in the
// Model tab without "layout" goes to the tiled model viewports. Reads `p1`, `p2`, `arrangement`
// and `layout`.
std::expected<kit::Answer, EngineError> mview(Session& session, const kit::Params& p, std::int64_t count,
                                              std::string_view id);
// The object with the key set to the member; any other value unchanged.
Json with(const Json& value, std::string_view key, const Json& member);

// ---- hit testing and choosing ----

// Whether the point lies in the viewport: inside its clip boundary when it has a usable one,
// else in its rectangle (edges included).
bool contains(const brivok_doc::Drawing& drawing, Handle handle, const Viewport& vp, Vec2 p);
// The last usable viewport of the current layout under the point; none in the Model tab.
std::optional<Handle> viewport_at(const Session& session, Vec2 p);
// The last viewport (id other than 1, on or not) of the store under the point.
std::optional<Handle> any_viewport_at(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& store,
                                      Vec2 p);
// The viewports of the layout that the handles stand for: a viewport itself, or the viewport a
// boundary clips; each once, in first-occurrence order.
std::vector<Handle> viewports_in(const brivok_doc::Drawing& drawing, const std::string& layout,
                                 const std::vector<Handle>& handles);
struct Chosen {
    std::string layout;
    std::vector<Handle> viewports;
};
// The target layout and the viewports among the given handles or the selection; none refused
// under "mview".
std::expected<Chosen, EngineError> chosen(const Session& session, const kit::Params& p);
// The handles as upper-case hexadecimal texts, in order.
Json handles_json(const std::vector<Handle>& handles);

// ---- clip boundaries ----

// The box of a usable clip boundary of the layout, or the refusal under `id`.
std::expected<Bounds2, EngineError> check_boundary(std::string_view id, const brivok_doc::Drawing& drawing,
                                                   const std::string& layout, Handle object);
// The record clipped to the box: the scale stays and every model point keeps its sheet place.
Viewport clipped_to(Viewport vp, const Bounds2& box, Handle boundary);
// After a command: a clipped viewport whose boundary the command changed takes the boundary's
// box again, the model staying where it was on the sheet; the drawing is replaced by a changed
// copy only when one moved.
void follow_boundaries(const brivok_doc::Drawing& before, std::shared_ptr<const brivok_doc::Drawing>& drawing);
// The box of the kind's clip polygon; none when it gives none.
std::optional<Bounds2> boundary_bounds(const brivok_doc::entity::EntityKind& kind);
// A new closed polyline of the vertices in the layout.
std::expected<Handle, EngineError> add_boundary(Session& session, const std::string& layout,
                                                const std::vector<PolyVertex>& vertices);
// A new viewport fitted to the boundary's box and clipped by it (checks under "mview").
std::expected<Handle, EngineError> add_clipped(Session& session, const std::string& layout, Handle boundary);
// The first viewport of the store clipped by the object.
std::optional<Handle> viewport_of_boundary(const brivok_doc::store::EntityStore& store, Handle object);

// ---- polygonal and object viewports ----

// "points" with optional "bulges" as the vertices of a closed polygon (repeats dropped).
std::expected<std::vector<PolyVertex>, EngineError> vertices_param(std::string_view id, const kit::Params& p);
// {"points": [[x, y], ...], "bulges": [...]}.
Json points_json(const std::vector<PolyVertex>& vertices);
// {"viewport", "boundary"}.
std::expected<kit::Answer, EngineError> mview_polygonal(Session& session, const kit::Params& p);
std::expected<kit::Answer, EngineError> mview_object(Session& session, const kit::Params& p);

// ---- on, off and the display lock ----

// {"viewports", "on"}; switching off the active viewport returns editing to paper space.
std::expected<kit::Answer, EngineError> mview_on(Session& session, const kit::Params& p, bool on);
// {"viewports", "locked"}.
std::expected<kit::Answer, EngineError> mview_lock(Session& session, const kit::Params& p);
// One small edit applied to each viewport among the handles.
struct ViewportEdit {
    enum class Field : std::uint8_t { On, Locked, ClearClip };
    Field field = Field::On;
    bool value = false;
};
std::expected<void, EngineError> set_viewports(Session& session, const std::vector<Handle>& handles,
                                               ViewportEdit edit);

// ---- viewport properties ----

// The names of a "freeze" or "thaw" value: comma-separated text or an array of texts, trimmed,
// empty ones dropped, at most 10000.
std::vector<std::string> layer_list(const Json& value);
// The report of one viewport.
Json viewport_json(Handle handle, const Viewport& vp);

// ---- machines ----

MachineResult vpclip_machine(Session& session);
// The typed VPLAYER (its code is in vplayer/).
MachineResult vplayer_machine(Session& session);
// The typed MVIEW: `mview`, `mview.polygonal` (starting at the polygon) and, in a layout, `vports`
// (every option) and `vports.1` to `vports.4` (that count, corners or Fit only).
MachineResult mview_machine(Session& session);
MachineResult mview_polygonal_machine(Session& session);
MachineResult layout_vports_machine(std::optional<int> count);
// The typed faces of `vports` and `vports.1` to `vports.4`: the tiled model viewports in the
// Model tab when their module has filled the slot, else the viewport machine.
MachineResult vports_machine(Session& session);
MachineResult vports_1_machine(Session& session);
MachineResult vports_2_machine(Session& session);
MachineResult vports_3_machine(Session& session);
MachineResult vports_4_machine(Session& session);

}  // namespace brivok_engine::cmd::layout
