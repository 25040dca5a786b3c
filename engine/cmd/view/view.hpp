// The view module: the commands that move what a document shows (zooms, the stored view,
// regeneration, layout switching). None of them records an undo step; the zooms, regeneration and
// layout switching count the document's change counter up instead.
//
// Zooms act on the zoom frame (engine/doc_state.hpp): through an active, unlocked layout viewport
// they change what that viewport shows, everywhere else the document's view of the current space.
// `view.set` and `view.get` use the stored view itself. Every zoom checks everything before its
// single store, so a failed call leaves the view as it was.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/table_recalc.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/range.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::view {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

// The largest height a view takes from a caller: the range of a drawing, which picture exports
// can frame (points beyond it are refused by the parameter readers). Heights beyond it are
// refused with the view family's message, where no rule of the command clamps them.
inline constexpr double kMaxViewExtent = range::kMaxCoordinate;
// The smallest height a command shows: a smaller one (which the document could not even store
// below 1e-12) is raised to it, so that the view still goes where it was asked to.
inline constexpr double kMinViewHeight = 1e-9;
// Refuses a view height above kMaxViewExtent that is also above `shown`, the height of the view
// it replaces, for the command `id`: a view already that large (zoom extents of a drawing that
// fills the range, a view read from a file) may be kept or made smaller, never larger.
std::expected<void, EngineError> view_height_in_range(std::string_view id, double height, double shown);

// ---- zooming ----

// The modes of the zoom operation.
enum class ZoomMode : std::uint8_t { Extents, All, Window, Previous, In, Out, Center, Scale, Realtime, Object };
// A scale factor: relative to the current view, to the limits, or in paper units per model unit
// of the active viewport (xp).
struct ZoomFactor {
    double factor = 1;
    bool limits = false;
    bool xp = false;
    friend bool operator==(const ZoomFactor&, const ZoomFactor&) = default;
};
// One zoom, its values already read: the corners of a window, the centre with a height or a
// factor, the factor of a scale or realtime zoom, the objects to show.
struct ZoomRequest {
    explicit ZoomRequest(ZoomMode m = ZoomMode::Extents) : mode(m) {}
    ZoomMode mode;
    std::optional<Vec2> p1;
    std::optional<Vec2> p2;
    std::optional<Vec2> center;
    std::optional<double> height;
    std::optional<ZoomFactor> factor;
    std::vector<Handle> objects;
};
// The zoom operation every zoom command ends in: false for previous with nothing to go back to.
// Refusals name "zoom". Counts the change counter up after a change.
std::expected<bool, EngineError> zoom_apply(Session& session, const ZoomRequest& request);
// The zooms that take no parameters, in the order of zoom_fixed's modes.
enum class FixedZoom : std::uint8_t { Previous, In, Out, All, Extents };
// One of them, as the zoom operation runs it: false for previous with nothing to go back to.
std::expected<bool, EngineError> zoom_fixed(Session& session, FixedZoom zoom);
// Fits the box of the objects (model space or a layout), widened by 5 %, in the zoom frame;
// unknown handles and objects without a box add nothing.
std::expected<void, EngineError> show_objects(Session& session, const std::vector<Handle>& handles);
// Sets the zoom frame so that the box fills it (no margin); an empty box changes nothing. A box
// of model space is turned into the frame's own axes first (a twisted viewport's).
std::expected<void, EngineError> fit(Session& session, const Bounds2& box);
// The same for a box given in the frame's own axes (model axes turned by zoom_turn).
std::expected<void, EngineError> fit_turned(Session& session, const Bounds2& box);
// The same for the window with these opposite corners as the frame shows them.
std::expected<void, EngineError> fit_window(Session& session, Vec2 p1, Vec2 p2);
// The extents of the space where commands act.
std::expected<Bounds2, EngineError> ext_bounds(const Session& session);
// Typed scale input: "2" relative to the limits, "2x" to the current view, "0.5xp" paper units
// per model unit of the active viewport; none unless the number is above 0.
std::optional<ZoomFactor> typed_factor(std::string_view text);
// Width over height of the drawing window in pixels, its height taken as at least one pixel.
double window_aspect(const Session& session);
// Width over height of the zoom frame (the active unlocked viewport's, else the window's), at
// least 1e-6.
double frame_aspect(const Session& session);
// The box grown on every side by the fraction of its larger side; an empty box stays empty.
Bounds2 widened(const Bounds2& box, double fraction);
// ---- the stored view ----


// ---- regeneration and layout switching ----

// Recalculates the formula cells of every table of the active drawing before REGEN
// (engine/cmd/kit/table_recalc.hpp).
using kit::RecalcFn;
using kit::set_table_recalc;

// {name: "Model" | layout name} (ASCII case ignored): makes it current, leaves any active layout
// viewport, empties the selection, and gives a layout seen for the first time a view of its whole
// sheet. Refusals name "layout.set".
std::expected<void, EngineError> layout_set(Session& session, std::string_view name);

// ---- names ----

// The names or patterns of "names" (else "name"): comma-separated text or an array of texts,
// trimmed, blank ones dropped, at most 1000; empty when none is given. The command declares
// `kit::value("names")` and `kit::text("name")`.
std::expected<std::vector<std::string>, EngineError> name_list(const kit::Params& p);

// Fills the slots through which the session and the layout commands reach the tiled viewports.
void install();

}  // namespace brivok_engine::cmd::view
