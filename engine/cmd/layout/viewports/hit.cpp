// Finding viewports: under a paper point, among selected objects (a clip boundary stands for the
// viewport it clips), and the viewports a JSON command names.
#include <algorithm>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/session.hpp"
#include "render/clip.hpp"
#include "render/space.hpp"

namespace brivok_engine::cmd::layout {

using brivok_doc::entity::EntityKind;

// A clip region, where there is one, decides alone, even for a point inside the plain rectangle.
// Otherwise the edges belong to the viewport: with the center at x = 5 and a width of 4, x from 3
// to 7 is inside.
bool contains(const brivok_doc::Drawing& drawing, Handle handle, const Viewport& vp, Vec2 p) {
    if (auto region = brivok_render::viewport_clip(drawing, handle, vp)) return region->contains(p);
    return std::abs(p.x - vp.center.x) <= vp.width / 2 && std::abs(p.y - vp.center.y) <= vp.height / 2;
}

std::optional<Handle> viewport_at(const Session& session, Vec2 p) {
    auto drawing = session.doc();
    if (!drawing) return std::nullopt;
    auto candidates = layout_viewports(session);
    if (!candidates) return std::nullopt;
    // Walks backwards so that, where viewports overlap, the last candidate wins, as in
    // any_viewport_at. No document or no candidate list simply means no hit.
    for (auto it = candidates->rbegin(); it != candidates->rend(); ++it) {
        if (contains(**drawing, it->handle, it->record, p)) return it->handle;
    }
    return std::nullopt;
}

// Scans the whole store and keeps overwriting the result, so the last matching viewport wins;
// returning at the first match would reverse the choice among overlapping ones. The viewport with
// id 1 is skipped.
std::optional<Handle> any_viewport_at(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& store,
                                      Vec2 p) {
    std::optional<Handle> found;
    for (const auto& e : store) {
        const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
        if (vp != nullptr && vp->id != 1 && contains(drawing, e->handle, *vp, p)) found = e->handle;
    }
    return found;
}

std::optional<Handle> viewport_of_boundary(const brivok_doc::store::EntityStore& store, Handle object) {
    for (const auto& e : store) {
        const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
        // A viewport without a clip matches no handle. If several name the same object, the first
        // in the store is returned.
        if (vp != nullptr && vp->clip == object) return e->handle;
    }
    return std::nullopt;
}

// Keeps the order of the given handles and drops repeats: picking a viewport together with its own
// clip boundary yields one entry. Handles not found in the layout, and objects that are neither,
// are passed over, and an unknown layout gives an empty list.
std::vector<Handle> viewports_in(const brivok_doc::Drawing& drawing, const std::string& layout,
                                 const std::vector<Handle>& handles) {
    std::vector<Handle> out;
    const auto* l = exact_layout(drawing, layout);
    if (l == nullptr) return out;
    for (Handle h : handles) {
        auto e = l->entities.get(h);
        if (!e) continue;
        std::optional<Handle> vp;
        const auto* record = e->kind.get_if<EntityKind::Type::Viewport>();
        if (record != nullptr && record->id != 1) {
            vp = h;
        } else {
            // Also reached for a viewport with id 1, which is therefore never taken for its own
            // sake.
            vp = viewport_of_boundary(l->entities, h);
        }
        if (vp && std::find(out.begin(), out.end(), *vp) == out.end()) out.push_back(*vp);
    }
    return out;
}

// Succeeds only with at least one viewport, so mview_on and mview_lock need no check for an empty
// list. An unresolved layout or unreadable handles are reported before the viewports are searched.
std::expected<Chosen, EngineError> chosen(const Session& session, const kit::Params& p) {
    auto layout = target_layout(session, "mview", p);
    if (!layout) return std::unexpected(layout.error());
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    std::vector<Handle> found = viewports_in(**drawing, *layout, *handles);
    if (found.empty()) return std::unexpected(EngineError::bad_params("mview", std::string(msg::kNoViewportsGiven)));
    return Chosen{std::move(*layout), std::move(found)};
}

}  // namespace brivok_engine::cmd::layout
