// Clipped viewports: the rules for a clip boundary, polygonal viewports (a new closed polyline
// clips them) and object viewports (an existing closed object of the layout clips them).
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/viewport_view.hpp"
#include "doc/extents.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/hand_on.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/store_filter.hpp"
#include "geom/mat.hpp"
#include "render/clip.hpp"

namespace brivok_engine::cmd::layout {

using brivok_doc::entity::EntityKind;

namespace {

constexpr std::size_t kMaxPoints = 10000;
constexpr double kMaxBulge = 1e6;

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool nonempty(const Bounds2& b) { return b.min.x <= b.max.x && b.min.y <= b.max.y; }

Bounds2 ring_box(const std::vector<Vec2>& ring) {
    Bounds2 box;
    for (Vec2 p : ring) {
        if (finite(p)) box.add(p);
    }
    return box;
}

brivok_doc::entity::LwPolyline closed_polyline(const std::vector<PolyVertex>& vertices) {
    brivok_doc::entity::LwPolyline pl;
    pl.vertices = vertices;
    pl.closed = true;
    return pl;
}

}  // namespace

std::optional<Bounds2> boundary_bounds(const EntityKind& kind) {
    auto ring = brivok_render::clip::boundary_polygon(kind);
    if (!ring) return std::nullopt;
    return ring_box(*ring);
}

std::optional<Bounds2> boundary_box(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e) {
    auto polygon = boundary_bounds(e.kind);
    if (!polygon) return std::nullopt;
    const Bounds2 extents = brivok_doc::extents::entity_bounds(drawing, e, 0);
    const bool usable_extents = !extents.is_empty() && finite(extents.min) && finite(extents.max);
    Bounds2 box = *polygon;
    if (box.is_empty()) {
        box = extents;
    } else if (usable_extents) {
        box = box.union_with(extents);
    }
    return box;
}

bool too_large(const Bounds2& box) {
    return !box.is_empty() && (box.width() > kMaxViewportSide || box.height() > kMaxViewportSide);
}

std::expected<Bounds2, EngineError> check_boundary(std::string_view id, const brivok_doc::Drawing& drawing,
                                                   const std::string& layout, Handle object) {
    const auto* l = exact_layout(drawing, layout);
    auto e = l != nullptr ? l->entities.get(object) : nullptr;
    if (!e) return std::unexpected(bad(id, msg::not_in_layout(object.hex())));
    if (e->kind.get_if<EntityKind::Type::Viewport>() != nullptr) return std::unexpected(bad(id, msg::kViewportBoundary));
    if (viewport_of_boundary(l->entities, object)) return std::unexpected(bad(id, msg::kAlreadyClips));
    auto box = boundary_box(drawing, *e);
    if (!box) return std::unexpected(bad(id, msg::kNotClosed));
    if (too_large(*box)) return std::unexpected(bad(id, msg::kTooLarge));
    return *box;
}

Viewport clipped_to(Viewport vp, const Bounds2& box, Handle boundary) {
    const double k = vp.viewHeight / std::max(vp.height, 1e-12);
    const bool full = nonempty(box);
    const Vec2 c = full ? box.center() : Vec2{0.0, 0.0};
    // The sheet offset turned back through the view twist: the model under every sheet point stays.
    const Vec2 view = vp.viewCenter + brivok_doc::entity::ViewTurn(vp.twist).to_model((c - vp.center.xy()) * k);
    const double view_height = full ? k * box.height() : 0.0;
    if (std::isfinite(view_height) && view_height > 0 && std::isfinite(view.x) && std::isfinite(view.y)) {
        vp.viewCenter = view;
        vp.viewHeight = view_height;
    }
    vp.center.x = c.x;
    vp.center.y = c.y;
    vp.width = full ? box.width() : 0.0;
    vp.height = full ? box.height() : 0.0;
    vp.clip = boundary;
    return vp;
}

namespace {

// The map that takes a viewport's rectangle before a command to its rectangle after it, per axis;
// none when the rectangle did not change or either is unusable.
std::optional<brivok_geom::Mat3> rectangle_map(const Viewport& was, const Viewport& now) {
    if (was.center.x == now.center.x && was.center.y == now.center.y && was.width == now.width &&
        was.height == now.height) {
        return std::nullopt;
    }
    auto factor = [](double from, double to) { return from > 1e-12 && to > 1e-12 ? to / from : 1.0; };
    const double sx = factor(was.width, now.width);
    const double sy = factor(was.height, now.height);
    const brivok_geom::Mat3 m{sx, 0.0, 0.0, sy, now.center.x - sx * was.center.x, now.center.y - sy * was.center.y};
    if (!std::isfinite(m.a) || !std::isfinite(m.d) || !std::isfinite(m.e) || !std::isfinite(m.f)) return std::nullopt;
    return m;
}

// A viewport clipped by a boundary other than itself.
bool clipped_viewport(const brivok_doc::entity::Entity& e) {
    const auto* v = e.kind.get_if<EntityKind::Type::Viewport>();
    return v != nullptr && v->clip && *v->clip != e.handle;
}

}  // namespace

void follow_boundaries(const brivok_doc::Drawing& before, std::shared_ptr<const brivok_doc::Drawing>& drawing) {
    // A clipped viewport edited without its boundary (moved, scaled, rotated or mirrored alone)
    // takes its boundary along, as the rectangle went: the boundary is what shows the viewport, so
    // left behind it would cut the moved view down to nothing.
    std::vector<std::pair<Handle, EntityKind>> carried;
    for (const auto& layout : drawing->layouts) {
        const auto clipped = filter_entities(layout.entities, clipped_viewport);
        for (const auto& e : clipped) {
            const Viewport& vp = *e->kind.get_if<EntityKind::Type::Viewport>();
            const auto boundary = layout.entities.get(*vp.clip);
            const auto was = before.entity(e->handle);
            if (!boundary || before.entity(*vp.clip) != boundary || !was || was == e) continue;
            const Viewport* old = was->kind.get_if<EntityKind::Type::Viewport>();
            if (old == nullptr || old->clip != vp.clip) continue;
            if (auto m = rectangle_map(*old, vp)) {
                EntityKind kind = boundary->kind;
                kind.transform(*m);
                carried.emplace_back(*vp.clip, std::move(kind));
            }
        }
    }
    if (!carried.empty()) {
        brivok_doc::Drawing* d = brivok_doc::cow::make_mut(drawing);
        for (auto& [h, kind] : carried) {
            (void)d->modify_entity(h, [&](brivok_doc::entity::Entity& e) { e.kind = std::move(kind); });
        }
    }
    const brivok_doc::Drawing& now = *drawing;
    std::vector<std::pair<Handle, Viewport>> refitted;
    for (const auto& layout : now.layouts) {
        const auto clipped = filter_entities(layout.entities, clipped_viewport);
        for (const auto& e : clipped) {
            const Viewport& vp = *e->kind.get_if<EntityKind::Type::Viewport>();
            const auto boundary = layout.entities.get(*vp.clip);
            // Only a boundary the command changed (or made) moves its viewport.
            if (!boundary || before.entity(*vp.clip) == boundary) continue;
            const auto box = boundary_box(now, *boundary);
            if (!box || !nonempty(*box) || too_large(*box)) continue;
            Viewport next = clipped_to(vp, *box, *vp.clip);
            if (next.center.x != vp.center.x || next.center.y != vp.center.y || next.width != vp.width ||
                next.height != vp.height) {
                refitted.emplace_back(e->handle, std::move(next));
            }
        }
    }
    if (refitted.empty()) return;
    brivok_doc::Drawing* d = brivok_doc::cow::make_mut(drawing);
    for (auto& [h, vp] : refitted) {
        (void)d->modify_entity(h, [&](brivok_doc::entity::Entity& e) { e.kind = EntityKind(std::move(vp)); });
    }
}

std::expected<Handle, EngineError> add_boundary(Session& session, const std::string& layout,
                                                const std::vector<PolyVertex>& vertices) {
    const auto common = session.current_common();
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    auto h = (*drawing)->add(brivok_doc::Space::paper(layout), common, EntityKind(closed_polyline(vertices)));
    if (!h) return std::unexpected(EngineError::from(h.error()));
    return *h;
}

std::expected<Handle, EngineError> add_clipped(Session& session, const std::string& layout, Handle boundary) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    auto box = check_boundary("mview", **current, layout, boundary);
    if (!box) return std::unexpected(box.error());
    const auto common = session.current_common();
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    Viewport vp = new_viewport(**drawing, *box, next_viewport_id(**drawing));
    vp.clip = boundary;
    auto h = (*drawing)->add(brivok_doc::Space::paper(layout), common, EntityKind(std::move(vp)));
    if (!h) return std::unexpected(EngineError::from(h.error()));
    return *h;
}

std::expected<std::vector<PolyVertex>, EngineError> vertices_param(std::string_view id, const kit::Params& p) {
    auto given_points = kit::given_or_null(p, "points");
    if (!given_points) return std::unexpected(given_points.error());
    const Json* points = *given_points;
    if (points == nullptr) return std::unexpected(bad(id, msg::kPointsRequired));
    if (points->is_array() && points->size() > kMaxPoints) return std::unexpected(bad(id, msg::too_many_points(kMaxPoints)));
    auto list = points_param(Json{{"points", *points}}, "points");
    if (!list) return std::unexpected(bad(id, msg::kPointsShape));
    std::vector<double> bulges;
    auto given_bulges = p.opt_value("bulges");
    if (!given_bulges) return std::unexpected(given_bulges.error());
    if (const Json* given = *given_bulges) {
        if (!given->is_array()) return std::unexpected(bad(id, msg::kBulgesArray));
        for (std::size_t i = 0; i < given->size() && i < kMaxPoints; ++i) {
            const Json& b = (*given)[i];
            if (!b.is_number() || !std::isfinite(b.get<double>()) || std::abs(b.get<double>()) > kMaxBulge) {
                return std::unexpected(bad(id, msg::kBulgesFinite));
            }
            bulges.push_back(b.get<double>());
        }
    }
    std::vector<PolyVertex> out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Vec2 p = (*list)[i];
        if (!out.empty() && p.dist(out.back().p) <= kSameVertex) continue;
        out.push_back(PolyVertex{p, i < bulges.size() ? bulges[i] : 0.0, 0.0, 0.0});
    }
    if (out.size() > 1 && out.back().p.dist(out.front().p) <= kSameVertex) out.pop_back();
    if (out.size() < 3) return std::unexpected(bad(id, msg::kThreeDistinct));
    return out;
}

Json points_json(const std::vector<PolyVertex>& vertices) {
    Json points = Json::array();
    Json bulges = Json::array();
    for (const PolyVertex& v : vertices) {
        points.push_back(kit::point(v.p));
        bulges.push_back(kit::number(v.bulge));
    }
    return Json{{"points", std::move(points)}, {"bulges", std::move(bulges)}};
}

std::expected<kit::Answer, EngineError> mview_polygonal(Session& session, const kit::Params& p) {
    auto layout = target_layout(session, "mview", p);
    if (!layout) return std::unexpected(layout.error());
    auto vertices = vertices_param("mview", p);
    if (!vertices) return std::unexpected(vertices.error());
    if (!brivok_render::clip::boundary_polygon(EntityKind(closed_polyline(*vertices)))) {
        return std::unexpected(bad("mview", msg::kPolygonNoArea));
    }
    auto boundary = add_boundary(session, *layout, *vertices);
    if (!boundary) return std::unexpected(boundary.error());
    auto vp = add_clipped(session, *layout, *boundary);
    if (!vp) return std::unexpected(vp.error());
    kit::Answer a = kit::Answer::object();
    a.set("viewport", *vp).set("boundary", *boundary);
    return a;
}

std::expected<kit::Answer, EngineError> mview_object(Session& session, const kit::Params& p) {
    auto layout = target_layout(session, "mview", p);
    if (!layout) return std::unexpected(layout.error());
    auto given = p.opt_value("object");
    if (!given) return std::unexpected(given.error());
    const std::optional<Handle> object = *given != nullptr ? curves::handle_value(**given) : std::nullopt;
    if (!object) return std::unexpected(bad("mview", msg::kObjectRequired));
    auto vp = add_clipped(session, *layout, *object);
    if (!vp) return std::unexpected(vp.error());
    kit::Answer a = kit::Answer::object();
    a.set("viewport", *vp).set("boundary", *object);
    return a;
}

Json with(const Json& value, std::string_view key, const Json& member) {
    if (!value.is_object()) return value;
    Json out = value;
    out[std::string(key)] = member;
    return out;
}

Json handles_json(const std::vector<Handle>& handles) {
    Json out = Json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

}  // namespace brivok_engine::cmd::layout
