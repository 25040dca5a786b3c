// vpclip: clips an existing viewport by a closed object or a new polygon, or removes its clip,
// keeping the model drawing where it was on the sheet. Its typed face is vpclip_machine.cpp.
#include <algorithm>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/hand_on.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/session.hpp"
#include "render/clip.hpp"

namespace brivok_engine::cmd::layout {

using brivok_doc::entity::EntityKind;

namespace {

constexpr std::string_view kVpclipId = "vpclip";

// The `clip` key is present in both outcomes: a handle after clipping, null after a removal, so a
// caller can tell the two apart without testing for the key.
kit::Answer clip_result(Handle viewport, std::optional<Handle> clip) {
    kit::Answer a = kit::Answer::object();
    a.set("viewport", viewport);
    if (clip) {
        a.set("clip", *clip);
    } else {
        a.set_null("clip");
    }
    return a;
}

// `run_vpclip` reads `delete`, `object` and `points` by these names, so a rename has to be made in
// both places.
constexpr kit::Param kVpclipParams[] = {
    kit::handles(),
    kit::value("object"),
    kit::value("points"),
    kit::value("bulges").unlisted(),  // joined to `points` with "+" in the row's text
    kit::boolean("delete"),
    kit::text("layout"),
};

// Resolves one target viewport, then takes one of three paths in fixed order: `delete` wins over
// `object`, and `object` wins over `points`. The object and polygon paths both end with a boundary
// handle and its checked box, and share the code that rewrites the viewport and drops the old
// boundary.
std::expected<kit::Answer, EngineError> run_vpclip(Session& session, const kit::Params& p) {
    auto layout = target_layout(session, kVpclipId, p);
    if (!layout) return std::unexpected(layout.error());
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    std::vector<Handle> candidates = viewports_in(**current, *layout, *handles);
    if (candidates.empty()) {
        auto state = session.state();
        // The active viewport stands in only when no `handle` was given. A `handle` that names no
        // viewport of the layout is an error, so a mistyped one can't clip the active viewport by
        // surprise.
        if (!p.has("handle") && state && (*state)->viewport) {
            candidates.push_back(*(*state)->viewport);
        } else {
            return std::unexpected(bad(kVpclipId, msg::kNoViewportGiven));
        }
    }
    const Handle target = candidates.front();
    auto e = (*current)->entity(target);
    // A missing entity and an entity of another kind both end as a null record, and so give the
    // same error.
    const auto* record = e ? e->kind.get_if<EntityKind::Type::Viewport>() : nullptr;
    if (record == nullptr) return std::unexpected(bad(kVpclipId, msg::kNotAViewport));
    if (auto ok = kit::refuse_locked(session, target); !ok) return std::unexpected(ok.error());
    // Held by value, so `clipped_to` below starts from the viewport as it was before this run
    // added or changed anything.
    const Viewport vp = *record;
    // A clip naming the viewport itself counts as none.
    const bool has_old = vp.clip.has_value() && *vp.clip != target;
    const Handle old = has_old ? *vp.clip : Handle{};

    const auto remove = p.opt_boolean("delete");
    if (!remove) return std::unexpected(remove.error());
    if (remove->value_or(false)) {
        if (!has_old) return std::unexpected(bad(kVpclipId, msg::kNotClipped));
        // The viewport lets go of its clip before the boundary entity is removed, so it never
        // names an entity that is already gone.
        auto cleared = set_viewports(session, {target}, {ViewportEdit::Field::ClearClip, false});
        if (!cleared) return std::unexpected(cleared.error());
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (*drawing)->remove_entity(old);
        return clip_result(target, std::nullopt);
    }

    Handle boundary;
    std::expected<Bounds2, EngineError> box = Bounds2{};
    auto object = p.opt_value("object");
    if (!object) return std::unexpected(object.error());
    auto points = kit::given_or_null(p, "points");
    if (!points) return std::unexpected(points.error());
    if (*object != nullptr) {
        auto h = curves::handle_value(**object);
        if (!h) return std::unexpected(bad(kVpclipId, msg::kObjectHandle));
        boundary = *h;
        box = check_boundary(kVpclipId, **current, *layout, boundary);
    } else if (*points != nullptr) {
        auto vertices = vertices_param(kVpclipId, p);
        if (!vertices) return std::unexpected(vertices.error());
        brivok_doc::entity::LwPolyline pl;
        pl.vertices = *vertices;
        pl.closed = true;
        // The polygon is tested on a temporary polyline first, so one without usable bounds is
        // refused before anything is added to the drawing. `pl` holds its own copy of the
        // vertices, which leaves `*vertices` intact for `add_boundary`.
        if (!boundary_bounds(EntityKind(std::move(pl)))) return std::unexpected(bad(kVpclipId, msg::kPolygonNoArea));
        auto added = add_boundary(session, *layout, *vertices);
        if (!added) return std::unexpected(added.error());
        boundary = *added;
        // `current` was read before the boundary was added, so the document is read again for the
        // check of the new entity.
        auto now = session.doc();
        if (!now) return std::unexpected(now.error());
        box = check_boundary(kVpclipId, **now, *layout, boundary);
    } else {
        return std::unexpected(bad(kVpclipId, msg::kClipHow));
    }
    if (!box) return std::unexpected(box.error());

    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    const Viewport changed = clipped_to(vp, *box, boundary);
    auto done = (*drawing)->modify_entity(target, [&](brivok_doc::entity::Entity& ent) {
        if (auto* v = ent.kind.get_if<EntityKind::Type::Viewport>()) *v = changed;
    });
    if (!done) return std::unexpected(EngineError::from(done.error()));
    // The old boundary goes last, once the viewport names the new one. If the same object is given
    // again, say 2A for a viewport already clipped by 2A, the handles are equal and it stays;
    // removing it would leave the viewport clipped by nothing.
    if (has_old && old != boundary) (*drawing)->remove_entity(old);
    return clip_result(target, boundary);
}

}  // namespace

const kit::Register vpclip_commands{
    kit::Command("vpclip", "Clip Viewport", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Clip", "Viewport"})
        .params(
            "{handle?: viewport (default: selected or active), object?: closed object | points?: [[x,y]…] + "
            "bulges?, delete?: bool, layout?}")
        .schema(kVpclipParams)
        .machine(&vpclip_machine)
        .run(&run_vpclip),
};

}  // namespace brivok_engine::cmd::layout
