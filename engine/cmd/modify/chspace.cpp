// CHSPACE: objects moved between model space and a layout's paper space across a viewport,
// scaled and placed so that they look the same through it. They keep their handles.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/anno.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/viewport_view.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/handle_key.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
using brivok_doc::Space;
using brivok_geom::Mat3;
using Type = ent::EntityKind::Type;

using modify::internal::kTiny;

bool has_size(const ent::Viewport& v) { return v.height > kTiny && v.viewHeight > kTiny; }

// The objects that clip a viewport of the layout: they stay with their viewports, which would
// otherwise be left naming objects of another space and lose their clips when saved.
std::unordered_set<Handle> clip_boundaries(const brivok_doc::Drawing& d, const Space& space) {
    std::unordered_set<Handle> out;
    const auto* store = space.is_model() ? nullptr : d.space(space);
    if (store == nullptr) return out;
    for (const auto& e : *store) {
        const auto* v = e->kind.get_if<Type::Viewport>();
        if (v != nullptr && v->clip) out.insert(*v->clip);
    }
    return out;
}

// The target: a layout's paper space when the source is model space, else model space. Model
// space edited through a layout's viewport goes to that layout's paper.
std::expected<Space, EngineError> target_of(const brivok_doc::Drawing& d, const Space& from,
                                            const std::optional<std::string>& to, const Space& through) {
    if (!from.is_model()) return Space::model();
    if (to && !brivok_base::ascii::iequals(*to, "model")) {
        for (const auto& l : d.layouts) {
            if (brivok_base::ascii::iequals(l.name, *to)) return Space::paper(l.name);
        }
        return std::unexpected(kit::message(modify::msg::layout_not_found(*to)));
    }
    if (!through.is_model()) return through;
    if (d.layouts.empty()) return std::unexpected(kit::message(modify::msg::kNoLayout));
    const auto first = std::ranges::min_element(d.layouts, {}, [](const auto& l) { return l.tabOrder; });
    return Space::paper(first->name);
}

// The factor an annotative object shows at through a viewport of scale `s`, or at its first scale
// when the viewport hides it.
double shown_factor(const ent::Entity& e, double s, bool all_visible) {
    auto how = brivok_doc::anno::anno_draw(e, 1.0 / s, all_visible);
    if (how.kind == brivok_doc::anno::AnnoDraw::Kind::Hidden) how = brivok_doc::anno::anno_draw(e, 1.0 / s, true);
    return how.factor;
}

// An annotative object is stored at paper size, shown through a viewport at a factor of its own
// and on the sheet as it stands: carried across, its paper-sized features take the size it was
// seen at, or it would land that factor too small on the sheet and too large in model space. The
// transform scaled them with the rest, except a dimension's, which its scale override sizes.
void keep_shown_size(ent::Entity& moved, const ent::Entity& was, double s, bool to_paper, bool all_visible) {
    if (!brivok_doc::anno::is_annotative(was) || !std::isfinite(s) || !(s > 0.0)) return;
    const bool dimension = moved.kind.type() == Type::Dimension;
    if (to_paper) {
        const double f = shown_factor(was, s, all_visible);
        moved = brivok_doc::anno::anno_scaled(moved, dimension ? f * s : f);
    } else if (!dimension) {
        // In model space a dimension is drawn at its factor whatever its override says.
        moved = brivok_doc::anno::anno_scaled(moved, 1.0 / shown_factor(moved, s, all_visible));
    }
}

}  // namespace

std::optional<std::pair<Handle, ent::Viewport>> viewport_of(const brivok_doc::Drawing& drawing,
                                                           std::string_view layout) {
    const auto* store = drawing.space(Space::paper(std::string(layout)));
    if (store == nullptr) return std::nullopt;
    for (const auto& e : *store) {
        const auto* v = e->kind.get_if<Type::Viewport>();
        if (v != nullptr && has_size(*v) && v->id != 1) return std::pair{e->handle, *v};
    }
    return std::nullopt;
}

std::expected<SpaceChange, EngineError> chspace(Session& session, std::span<const Handle> handles,
                                                std::optional<std::string> to, std::optional<Handle> viewport) {
    auto read = session.doc();
    if (!read) return std::unexpected(read.error());
    const brivok_doc::Drawing& d = **read;
    const Space from = session.space();
    // The viewport model space is edited through, when there is one.
    std::optional<ActiveViewport> active;
    if (auto state = session.state(); state && from.is_model()) active = (*state)->active_viewport();
    auto target = target_of(d, from, to, active ? session.layout_space() : Space::model());
    if (!target) return std::unexpected(target.error());
    const std::string& layout = from.is_model() ? target->layout() : from.layout();

    std::optional<ent::Viewport> port;
    if (!viewport && active && *target == session.layout_space()) viewport = active->handle;
    if (viewport) {
        if (auto e = d.entity(*viewport); e != nullptr) {
            if (const auto* v = e->kind.get_if<Type::Viewport>()) {
                // A viewport named outright must have a size to scale by: a zero height would
                // put every object on one point.
                if (!has_size(*v)) return std::unexpected(kit::message(modify::msg::kViewportNoSize));
                port = *v;
            }
        }
    }
    if (!port) {
        if (auto found = viewport_of(d, layout)) port = found->second;
    }
    Mat3 m = Mat3::identity();
    double scale = 1.0;
    if (port) {
        const ent::ViewportView view(*port);
        scale = view.scale();
        const Mat3 to_paper = view.model_to_paper();
        if (from.is_model()) {
            m = to_paper;
        } else if (auto inv = to_paper.inverse()) {
            m = *inv;
        }
    }

    const auto boundaries = clip_boundaries(d, from);
    const bool all_visible = d.anno_all_visible();
    std::uint64_t moved = 0;
    std::vector<Handle> placed;
    // Taken in draw order, so that on the other side they cover one another as they did.
    for (Handle h : d.in_draw_order(handles)) {
        if (curves::is_locked(session, h)) continue;
        auto now = session.doc();
        if (!now) return std::unexpected(now.error());
        if ((*now)->space_of(h) != from) continue;
        auto e = (*now)->entity(h);
        if (e == nullptr || e->kind.type() == Type::Viewport || boundaries.contains(h)) continue;
        // Through a viewport the object is scaled, which one kept as read cannot follow.
        if (port && !kit::transformable(e->kind)) continue;
        ent::Entity copy = *e;
        copy.kind.transform(m);
        if (port) keep_shown_size(copy, *e, scale, from.is_model(), all_visible);
        now->reset();
        e.reset();
        auto w = session.doc_mut();
        if (!w) return std::unexpected(w.error());
        (void)(*w)->remove_entity(h);
        auto* store = (*w)->space_mut(*target);
        if (store == nullptr || !store->push(std::move(copy))) {
            return std::unexpected(EngineError::from(brivok_doc::DocError::no_entity(h)));
        }
        ++moved;
        placed.push_back(h);
    }
    // What is kept of their places goes through the viewport with them.
    if (!placed.empty()) {
        auto w = session.doc_mut();
        if (!w) return std::unexpected(w.error());
        (*w)->transform_kept(placed, m);
    }
    session.set_selection({});
    return SpaceChange{from, moved, *target};
}

namespace {

constexpr kit::Param kChspaceParams[] = {kit::handles(), kit::text("to"), kit::value("viewport")};

std::expected<kit::Answer, EngineError> run_chspace(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto to = p.opt_text("to");
    if (!to) return std::unexpected(to.error());
    auto viewport = kit::opt_handle_at(p, "viewport", msg::kViewportHandle);
    if (!viewport) return std::unexpected(viewport.error());
    auto r = chspace(session, *handles, std::move(*to), *viewport);
    if (!r) return std::unexpected(r.error());
    kit::Answer a = kit::Answer::object();
    a.set("moved", r->moved).set("to", r->to.is_model() ? std::string("model") : r->to.layout());
    return a;
}

}  // namespace

const kit::Register chspace_commands{
    kit::Command("chspace", "Change Space", modify::kRowDefaults)
        .menu({"Modify", "Change Space"})
        .params("{handles?, to?: \"model\" | layout name, viewport?: handle}")
        .schema(kChspaceParams)
        .machine(&chspace_machine)
        .run(&run_chspace),
};

}  // namespace brivok_engine::cmd::modify2
