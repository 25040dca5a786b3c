// The views of a document: one stored view per space, and the mapping through an active layout
// viewport, whose entity lives in the drawing (so moving its view changes the drawing).
#include <algorithm>
#include <cmath>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/doc_state.hpp"

namespace brivok_engine {

using brivok_doc::entity::EntityKind;

namespace {

// Every view passes here before it is stored. A NaN or infinite centre or height fails, and so
// does a height of 1e-12 or less, since the mappings below divide by heights.
bool valid(const View& v) {
    return std::isfinite(v.center.x) && std::isfinite(v.center.y) && std::isfinite(v.height) &&
           v.height > 1e-12;
}

}  // namespace

// The ratio r is model units per paper unit. With a viewport 100 high on the sheet that shows 5000
// of the model, r is 50, and a paper view 200 high becomes a model view 10000 high. The offset
// from the viewport's centre is scaled, then turned by the twist.
View ActiveViewport::to_model(const View& paper) const {
    const double r = view_height / height;
    return View{view_center + turn.to_model((paper.center - center) * r), paper.height * r};
}

// The inverse of to_model: the ratio is flipped and the turn goes the other way, so the 10000 high
// model view comes back as 200. Exact only up to rounding, which is why several methods below
// avoid a round trip.
View ActiveViewport::to_paper(const View& model) const {
    const double r = height / view_height;
    return View{center + turn.to_sheet((model.center - view_center) * r), model.height * r};
}

// Read afresh from the drawing on each call and returned as a snapshot: after put_viewport_view an
// earlier result still holds the old centre and height. The negated comparisons also turn away a
// NaN height, so both mappings can divide by either height.
std::optional<ActiveViewport> DocState::active_viewport() const {
    if (!viewport || !layout || !current) return std::nullopt;
    const auto* vp = layout_viewport(*current, *layout, *viewport);
    // One too flat to show anything is no viewport to edit through.
    if (vp == nullptr || !(vp->height > 1e-12) || !(vp->viewHeight > 1e-12)) return std::nullopt;
    return ActiveViewport{*viewport,          Vec2{vp->center.x, vp->center.y}, vp->width, vp->height,
                          vp->viewCenter,     vp->viewHeight,                   vp->locked,
                          brivok_doc::entity::ViewTurn(vp->twist)};
}

// An empty layout is the key of model space. A space with no entry yet gets a default View, which
// is not stored by asking for it.
View DocState::stored_view() const {
    for (const auto& [space, v] : views_) {
        if (space == layout) return v;
    }
    return View{};
}

// Views, previous views and zoomed viewports are all looked up by layout name, so they must change
// together. Otherwise the renamed layout would start on a default view with no history.
void DocState::rename_layout_views(std::string_view from, const std::string& to) {
    for (auto& [space, v] : views_) {
        if (space && *space == from) space = to;
    }
    for (auto& previous : previous_views_) {
        if (previous.space.layout && *previous.space.layout == from) previous.space.layout = to;
    }
    for (auto& zoomed : zoomed_viewports_) {
        if (zoomed.first == from) zoomed.first = to;
    }
}

void DocState::drop_layout_views(std::string_view name) {
    // An older dropped entry of this name goes first, so at most the latest view is kept under it.
    std::erase_if(dropped_views_, [&](const auto& entry) { return entry.first == name; });
    // The view has to be copied out before the erase from views_ below; previous views and zoom
    // marks are discarded without a copy.
    for (const auto& [space, v] : views_) {
        if (space && *space == name) dropped_views_.emplace_back(*space, v);
    }
    std::erase_if(zoomed_viewports_, [&](const auto& zoomed) { return zoomed.first == name; });
    std::erase_if(views_, [&](const auto& entry) { return entry.first && *entry.first == name; });
    std::erase_if(previous_views_, [&](const auto& previous) {
        return previous.space.layout && *previous.space.layout == name;
    });
}

// A usable paper view in the drawing replaces the stored one. Layouts whose paper view is absent
// or invalid keep what views_ holds, and model space is not touched.
void DocState::adopt_paper_views() {
    if (!current) return;
    for (const auto& l : current->layouts) {
        if (!l.paperView) continue;
        const View v{Vec2{l.paperView->centerX, l.paperView->centerY}, l.paperView->height};
        if (!valid(v)) continue;
        std::erase_if(views_, [&](const auto& entry) { return entry.first == l.name; });
        views_.emplace_back(l.name, v);
    }
}

// The key that sorts previous views: an unlocked viewport has a history of its own, apart from
// that of its sheet.
DocState::ViewSpace DocState::view_space() const {
    // Through a display-locked viewport the paper view moves: its previous views are the paper's.
    auto vp = active_viewport();
    return ViewSpace{layout, vp && !vp->locked ? std::optional<Handle>(vp->handle) : std::nullopt};
}

void DocState::put_stored_view(View v) {
    for (auto& [space, stored] : views_) {
        if (space == layout) {
            stored = v;
            return;
        }
    }
    views_.emplace_back(layout, v);
}

// With a viewport active the result is in model coordinates, locked or not; stored_view stays the
// paper view underneath.
View DocState::view() const {
    View paper = stored_view();
    if (auto vp = active_viewport()) return vp->to_model(paper);
    return paper;
}

void DocState::set_view(View v) {
    if (!valid(v)) return;
    // The old view is read and pushed before the store, because push_previous_view takes the
    // viewport's frame from the drawing, which store_view may change. Setting the view already
    // shown adds no history.
    const View shown = view();
    if (shown != v) push_previous_view(shown);
    store_view(v);
}

// Call this before the view changes. Through a locked viewport the paper view is kept; through an
// unlocked one the model view is kept, with the viewport's own centre and height as its frame. The
// size limit is shared by all spaces, so the oldest entry goes whatever its space.
void DocState::push_previous_view(View v) {
    if (previous_views_.size() >= kMaxPreviousViews) {
        previous_views_.erase(previous_views_.begin());
    }
    auto vp = active_viewport();
    std::optional<View> frame;
    if (vp && !vp->locked) frame = View{vp->view_center, vp->view_height};
    previous_views_.push_back(PreviousView{vp && vp->locked ? vp->to_paper(v) : v, view_space(), frame});
}

std::optional<std::size_t> DocState::last_previous_index() const {
    const ViewSpace here = view_space();
    // Newest first. The test runs before the decrement, so three entries are tried as 2, 1, 0 and
    // an empty list ends at once without wrapping the unsigned index.
    for (std::size_t i = previous_views_.size(); i-- > 0;) {
        if (previous_views_[i].space == here) return i;
    }
    return std::nullopt;
}

// Undoes the mapping made by push_previous_view, so it suits only entries of the current view
// space.
View DocState::previous_view_shown(const PreviousView& kept) const {
    auto vp = active_viewport();
    return vp && vp->locked ? vp->to_model(kept.view) : kept.view;
}

// The index must come from last_previous_index with no change to the list in between, as erasing
// shifts the later entries down.
DocState::PreviousView DocState::take_previous_view(std::size_t i) {
    PreviousView kept = previous_views_[i];
    previous_views_.erase(previous_views_.begin() + static_cast<std::ptrdiff_t>(i));
    return kept;
}

std::optional<View> DocState::last_previous_view() const {
    auto i = last_previous_index();
    if (!i) return std::nullopt;
    return previous_view_shown(previous_views_[*i]);
}

bool DocState::last_previous_view_is(View v) const {
    auto i = last_previous_index();
    if (!i) return false;
    // Compared as kept, so that a paper view kept through a locked viewport matches exactly.
    auto vp = active_viewport();
    return previous_views_[*i].view == (vp && vp->locked ? vp->to_paper(v) : v);
}

std::optional<View> DocState::pop_previous_view() {
    auto i = last_previous_index();
    if (!i) return std::nullopt;
    return previous_view_shown(take_previous_view(*i));
}

bool DocState::restore_previous_view() {
    auto i = last_previous_index();
    if (!i) return false;
    // Mapped to the window's view and back, the viewport's old view would come out a rounding off.
    const PreviousView kept = take_previous_view(*i);
    auto vp = active_viewport();
    if (kept.frame && vp && !vp->locked) {
        put_viewport_view(*vp, *kept.frame);
    } else {
        // The quiet form matters: set_view would push the view being left, and repeated calls
        // would swap between two views instead of going further back.
        set_view_quiet(previous_view_shown(kept));
    }
    return true;
}

void DocState::set_view_quiet(View v) {
    if (!valid(v)) return;
    store_view(v);
}

// The view given is the one the window should show. Without a viewport it is stored as it is;
// through a locked one the paper view moves; through an unlocked one the drawing's viewport
// changes and the paper view stays.
void DocState::store_view(View v) {
    auto vp = active_viewport();
    if (!vp) {
        put_stored_view(v);
        return;
    }
    if (vp->locked) {
        put_stored_view(vp->to_paper(v));
        return;
    }
    // Keep the paper view and move what the viewport shows, so that the paper view maps to v.
    const View paper = stored_view();
    // The paper height is the divisor below; without a usable one nothing changes.
    if (!(paper.height > 1e-12)) return;
    // A pan keeps the viewport's view height as it is: mapped there and back it came out a
    // rounding off, so panning a 1:50 viewport left it beside 1:50.
    if (const View shown = vp->to_model(paper); v.height == shown.height) {
        // At an unchanged scale, moving the view centre by some distance moves the shown centre by
        // the same distance, so a shown x going from 1000 to 1250 adds 250 to the view centre.
        put_viewport_view(*vp, View{vp->view_center + (v.center - shown.center), vp->view_height});
        return;
    }
    // Solves to_model for the viewport's view. For a paper view 200 high, a viewport 100 high and
    // a wanted height of 4000, r is 20 and the new view height 2000; mapping back gives 200 * 2000
    // / 100 = 4000.
    const double r = v.height / paper.height;
    const Vec2 centre = v.center - vp->turn.to_model((paper.center - vp->center) * r);
    put_viewport_view(*vp, View{centre, v.height * vp->height / paper.height});
}

// The one place here that changes a viewport of the current drawing. It needs a layout, which is
// set whenever active_viewport gave the viewport, and pushes no history.
void DocState::put_viewport_view(const ActiveViewport& vp, View model) {
    if (!valid(model)) return;
    // Each viewport is noted once; keeping_viewport_view later goes through this list. An invalid
    // view has returned before this, so it leaves no mark.
    if (std::find(zoomed_viewports_.begin(), zoomed_viewports_.end(), std::pair{*layout, vp.handle}) ==
        zoomed_viewports_.end()) {
        zoomed_viewports_.emplace_back(*layout, vp.handle);
    }
    auto* drawing = brivok_doc::cow::make_mut(current);
    auto* store = drawing->space_mut(brivok_doc::Space::paper(*layout));
    store->modify(vp.handle, [&](brivok_doc::entity::Entity& e) {
        if (auto* rec = e.kind.get_if<EntityKind::Type::Viewport>()) {
            rec->viewCenter = model.center;
            rec->viewHeight = model.height;
        }
    });
}

// Writes model space's entry even while a layout is active, where put_stored_view would write the
// layout's.
void DocState::store_model_view(View v) {
    if (!valid(v)) return;
    for (auto& [space, stored] : views_) {
        if (!space) {
            stored = v;
            return;
        }
    }
    views_.emplace_back(std::nullopt, v);
}

DrawingPtr DocState::written() const {
    if (!current) return current;
    DrawingPtr out = with_tile_views();
    // Each sheet's view as shown travels with its layout, so the file reopens on it.
    std::shared_ptr<brivok_doc::Drawing> copy;
    for (const auto& [space, v] : views_) {
        if (!space || !valid(v)) continue;
        const brivok_doc::tables::PaperView pv{v.center.x, v.center.y, v.height};
        for (std::size_t i = 0; i < out->layouts.size(); ++i) {
            if (out->layouts[i].name != *space || out->layouts[i].paperView == pv) continue;
            // The copy is made at the first difference and reused for the others. When every sheet
            // already matches, the pointer from with_tile_views is returned unchanged.
            if (!copy) copy = std::make_shared<brivok_doc::Drawing>(*out);
            copy->layouts[i].paperView = pv;
        }
    }
    return copy ? DrawingPtr(std::move(copy)) : out;
}

// Needs a current drawing, which written checks first. A configuration of a single tile is left
// alone.
DrawingPtr DocState::with_tile_views() const {
    const auto& configs = current->vport_configs;
    const auto active = std::find_if(configs.begin(), configs.end(),
                                     [](const auto& c) { return c.is_active() && c.tiles.size() > 1; });
    if (active == configs.end()) return current;
    const std::size_t m = active->tiles.size();
    // The tiles as shown: the record's views and current tile while it matches the configuration,
    // else the stored views with tile 1 current (after opening or undo); the current tile shows
    // model space's view either way.
    bool same = tiles.rects.size() == m && tiles.views.size() == m;
    // The tiles match only if each pair of corners is equal and in the same order.
    for (std::size_t i = 0; same && i < m; ++i) {
        const auto& t = active->tiles[i];
        same = tiles.rects[i] == std::pair{t.lowerLeft, t.upperRight};
    }
    View model;
    for (const auto& [space, v] : views_) {
        if (!space) model = v;
    }
    // The current index is clamped to the last tile: with 3 tiles, 5 becomes 2.
    const std::size_t now = same ? std::min(m - 1, tiles.current) : 0;
    std::vector<brivok_doc::tables::VportTile> shown = active->tiles;
    for (std::size_t i = 0; i < m; ++i) {
        // Without a match the recorded views belong to other tiles, so only the first tile is
        // updated and the rest keep their own views.
        if (!same && i != now) continue;
        const View v = i == now ? model : tiles.views[i];
        if (!valid(v)) continue;
        shown[i].viewCenter = v.center;
        shown[i].viewHeight = v.height;
    }
    // Brings the current tile to the front and keeps the order of the others: with A B C D and
    // index 2 the result is C A B D.
    std::rotate(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(now),
                shown.begin() + static_cast<std::ptrdiff_t>(now) + 1);
    if (shown == active->tiles) return current;
    auto copy = std::make_shared<brivok_doc::Drawing>(*current);
    copy->vport_configs[static_cast<std::size_t>(active - configs.begin())].tiles = std::move(shown);
    return copy;
}

namespace {

// The part of a viewport that a pan or zoom changes. Comparison is exact, so the smallest
// difference counts as a move.
struct Shown {
    Vec2 center;
    double height = 0;
    bool operator==(const Shown&) const = default;
};

// What viewport `h` of layout `name` shows in `d`, when `d` holds it.
std::optional<Shown> shown_by(const brivok_doc::Drawing& d, const std::string& name, Handle h) {
    const auto* rec = layout_viewport(d, name, h);
    if (rec == nullptr) return std::nullopt;
    return Shown{rec->viewCenter, rec->viewHeight};
}

// `d` (copied once into `out`) with viewport `h` of layout `name` showing `v`.
void show_in(DrawingPtr& out, const std::string& name, Handle h, const Shown& v) {
    // The drawing passed in is left as it was and the pointer is switched to the copy. Callers
    // first make sure through shown_by that the viewport exists.
    auto moved = std::make_shared<brivok_doc::Drawing>(*out);
    moved->space_mut(brivok_doc::Space::paper(name))->modify(h, [&](brivok_doc::entity::Entity& ent) {
        if (auto* rec = ent.kind.get_if<EntityKind::Type::Viewport>()) {
            rec->viewCenter = v.center;
            rec->viewHeight = v.height;
        }
    });
    out = std::move(moved);
}

}  // namespace

// Returns the very same pointer when there is nothing to change; only_viewport_view_since relies
// on that.
DrawingPtr DocState::with_viewport_view(const DrawingPtr& drawing) const {
    auto vp = active_viewport();
    if (!vp || !drawing) return drawing;
    const Shown now{vp->view_center, vp->view_height};
    auto was = shown_by(*drawing, *layout, vp->handle);
    if (!was || *was == now) return drawing;
    DrawingPtr out = drawing;
    show_in(out, *layout, vp->handle, now);
    return out;
}

// A viewport keeps its current view only if the step between the two drawings did not change it.
// If both show a height of 5000 and the current drawing 2000, the result shows 2000; if `to` shows
// 8000 instead, that 8000 stays.
DrawingPtr DocState::keeping_viewport_view(const DrawingPtr& to, const DrawingPtr& from) const {
    if (!to || !from || !current) return to;
    DrawingPtr out = to;
    for (const auto& [name, h] : zoomed_viewports_) {
        auto now = shown_by(*current, name, h);
        auto there = shown_by(*to, name, h);
        if (!now || !there || *there == *now || there != shown_by(*from, name, h)) continue;
        show_in(out, name, h, *now);
    }
    return out;
}

// Puts the present view into the earlier drawing and compares whole contents: equality means
// nothing else changed. An unmoved viewport gives false.
bool DocState::only_viewport_view_since(const DrawingPtr& before) const {
    if (!active_viewport() || !current || !before) return false;
    const DrawingPtr moved = with_viewport_view(before);
    if (moved == before) return false;
    return brivok_doc::same_content(*moved, *current);
}

// This and the three methods below share one test: an unlocked viewport of usable width is zoomed
// in its own frame, else the whole window is.
View DocState::zoom_frame() const {
    auto vp = active_viewport();
    if (vp && !vp->locked && vp->width > 1e-12) return View{vp->view_center, vp->view_height};
    return view();
}

void DocState::set_zoom_frame(View v) {
    auto vp = active_viewport();
    if (vp && !vp->locked && vp->width > 1e-12) {
        // The viewport takes this centre and height as asked: mapped to the window's model view
        // and back they would come out a rounding off, a 1:50 zoom a scale beside 1:50.
        const View paper = stored_view();
        if (!(paper.height > 1e-12)) return;
        // This changed copy serves only to find the window view that would result, for the
        // validity check and the history.
        ActiveViewport asked = *vp;
        asked.view_center = v.center;
        asked.view_height = v.height;
        const View model = asked.to_model(paper);
        if (!valid(model)) return;
        // Pushed before the viewport changes, so that the entry's frame holds the old centre and
        // height.
        if (const View shown = view(); shown != model) push_previous_view(shown);
        put_viewport_view(*vp, v);
        return;
    }
    set_view(v);
}

brivok_doc::entity::ViewTurn DocState::zoom_turn() const {
    auto vp = active_viewport();
    if (vp && !vp->locked && vp->width > 1e-12) return vp->turn;
    return {};
}

// A viewport 200 wide and 100 high gives 2; active_viewport has already ruled out a zero height.
double DocState::zoom_aspect(double fallback) const {
    auto vp = active_viewport();
    if (vp && !vp->locked && vp->width > 1e-12) return vp->width / vp->height;
    return fallback;
}

}  // namespace brivok_engine
