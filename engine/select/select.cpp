#include "engine/select/select.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/entity/leader.hpp"
#include "doc/entity/prim.hpp"
#include "doc/extents.hpp"
#include "doc/tables/name.hpp"
#include "engine/bounds.hpp"
#include "engine/spatial/index.hpp"
#include "render/dim/dimension.hpp"
#include "render/display_list.hpp"
#include "render/options.hpp"
#include "render/space.hpp"

namespace brivok_engine::select {

using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_doc::entity::Prim;
using Type = EntityKind::Type;

namespace {

constexpr double kFar = 1e9;  // how far rays and construction lines reach for hit tests

bool infinite_kind(Type t) { return t == Type::Ray || t == Type::XLine; }

bool box_kind(Type t) {
    switch (t) {
        case Type::Text:
        case Type::MText:
        case Type::AttDef:
        case Type::Insert:
        case Type::Dimension:
        case Type::MLeader:
        case Type::Image:
        case Type::Table:
        case Type::Tolerance: return true;
        default: return false;
    }
}

bool contains(const Bounds2& b, Vec2 p) {
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y;
}

// The box of a text turned off the drawing's axes, in its own frame: its box in the drawing's
// axes covers much that it does not (a text along an isometric axis covers the pipe beneath it),
// so it is picked, outlined and found around a window by its own. None for a text that runs
// along an axis, whose two boxes agree, and for every other kind.
std::optional<brivok_doc::extents::FramedBox> turned_text_box(const brivok_doc::Drawing& drawing, const Entity& e) {
    auto frame = brivok_doc::extents::text_frame(drawing, e);
    if (!frame || frame->local.is_empty() || !(std::fabs(std::sin(2.0 * frame->rotation)) > 1e-12)) {
        return std::nullopt;
    }
    return frame;
}

// Whether the point lies in the turned box, borders included with a rounding's slack.
bool in_turned_box(const brivok_doc::extents::FramedBox& f, Vec2 p) {
    const double slack = 1e-9 * (f.local.width() + f.local.height());
    const Vec2 q = f.to_local(p);
    return q.x >= f.local.min.x - slack && q.x <= f.local.max.x + slack && q.y >= f.local.min.y - slack &&
           q.y <= f.local.max.y + slack;
}

bool overlaps(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

Bounds2 widened(const Bounds2& b, double d) {
    return Bounds2::of(Vec2{b.min.x - d, b.min.y - d}, Vec2{b.max.x + d, b.max.y + d});
}

std::vector<Vec2> outline(const Bounds2& b) {
    return {b.min, Vec2{b.max.x, b.min.y}, b.max, Vec2{b.min.x, b.max.y}, b.min};
}

// The chord count of a full circle at the tolerance (the arc rule for one turn).
std::size_t circle_chords(double r, double tol) {
    const double ar = std::fabs(r);
    if (!std::isfinite(r) || ar <= 1e-9) return 1;
    const double t = std::max(tol, ar * 1e-6);
    const double a = 2.0 * std::acos(std::clamp(1.0 - std::min(ar, t) / ar, -1.0, 1.0));
    if (!(a > 1e-6)) return 4096;
    const double n = std::ceil(2.0 * std::numbers::pi / a);
    return static_cast<std::size_t>(std::clamp(n, 1.0, 4096.0));
}

void prim_list(const Prim& prim, double tol, Polylines& out, double reach = kFar) {
    std::vector<Vec2> pts;
    if (const auto* s = prim.as<Prim::Seg>()) {
        s->seg.tessellate(tol, pts);
    } else if (const auto* c = prim.as<Prim::Circle>()) {
        const std::size_t n = circle_chords(c->radius, tol);
        pts.reserve(n + 1);
        for (std::size_t i = 0; i <= n; ++i) {
            const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
            pts.push_back(c->center + Vec2::from_angle(a) * c->radius);
        }
    } else if (const auto* e = prim.as<Prim::Ellipse>()) {
        e->ellipse.tessellate(tol, pts);
    } else if (const auto* sp = prim.as<Prim::Spline>()) {
        pts = sp->spline.tessellate(tol);
    } else if (const auto* p = prim.as<Prim::Point>()) {
        pts = {p->p, p->p};
    } else if (const auto* r = prim.as<Prim::Ray>()) {
        if (r->ray) {
            pts = {r->base, r->base + r->dir * reach};
        } else {
            pts = {r->base - r->dir * reach, r->base + r->dir * reach};
        }
    } else if (const auto* pg = prim.as<Prim::Polygon>()) {
        pts = pg->points;
        if (!pts.empty()) pts.push_back(pts.front());
    }
    out.push_back(std::move(pts));
}

double segment_distance(Vec2 a, Vec2 b, Vec2 p) {
    const Vec2 d = b - a;
    const double dd = d.dot(d);
    double t = 0.0;
    if (dd > 1e-18) t = std::clamp((p - a).dot(d) / dd, 0.0, 1.0);
    return (a + d * t - p).len();
}

// Whether any segment of a list of two or more points meets the segment q→q2.
bool lists_meet(const Polylines& lists, Vec2 q, Vec2 q2) {
    for (const auto& l : lists) {
        for (std::size_t i = 1; i < l.size(); ++i) {
            if (segments_meet(l[i - 1], l[i], q, q2)) return true;
        }
    }
    return false;
}

// The tolerance of an area question: (width + height) / 2000 of its box.
double area_tolerance(const Bounds2& box) {
    if (box.is_empty()) return 1e-9 / 2000.0;
    return std::max(box.width() + box.height(), 1e-9) / 2000.0;
}

Bounds2 finite_box(std::span<const Vec2> points) {
    Bounds2 b;
    for (Vec2 p : points) b.add(p);
    return b;
}

// Kinds whose drawn geometry comes from the renderer: what they draw is not their own record.
bool drawn_kind(Type t) { return t == Type::Insert || t == Type::Dimension || t == Type::MLeader; }

// A hatch drawn with pattern lines (not solid, no gradient, not the pattern named "solid").
bool patterned(const Entity& e) {
    const auto* h = e.kind.get_if<Type::Hatch>();
    return h != nullptr && !h->solid && !h->gradient && !brivok_base::ascii::iequals(h->pattern, "solid");
}

// The entity alone drawn by the renderer, one list per primitive (lines and points from the
// vertex pool, fills from the triangle pool). Texts are not drawn: a box kind's outline stands
// for them.
void drawn_lists(const brivok_doc::Drawing& drawing, const Entity& e, double tolerance, bool fill, Polylines& out,
                 const Vec2* probe = nullptr, bool* filled_at = nullptr) {
    brivok_render::RenderOptions options;
    // A tolerance of 0 would cut curves without end; the renderer's budget would stop it late.
    options.chord_tolerance = tolerance > 0.0 && std::isfinite(tolerance) ? tolerance : 1e-6;
    options.text = false;
    options.fill = fill;
    options.lineweights = false;
    const brivok_render::DisplayList list = brivok_render::build_entities(drawing, std::span(&e, 1), options);
    for (const brivok_render::DPrim& p : list.prims) {
        const auto& pool = brivok_render::uses_triangle_pool(p.kind) ? list.triangles : list.vertices;
        std::vector<Vec2> pts;
        if (p.count > 0 && std::uint64_t{p.first} + p.count <= pool.size())
            pts.assign(pool.begin() + p.first, pool.begin() + p.first + p.count);
        // A construction line or ray is listed as its base and its direction, not two points:
        // it is met along its reach, as the hit geometry of one drawn alone is.
        const bool line = p.kind == brivok_render::PrimKind::ConstructionLine;
        if ((line || p.kind == brivok_render::PrimKind::Ray) && pts.size() == 2) {
            const Vec2 base = pts[0], dir = pts[1];
            pts = {line ? base - dir * kFar : base, base + dir * kFar};
        }
        // Fills come three points to a triangle: each is its own closed edge, for one chain
        // through them all would run across the fill and on between triangles apart.
        if (brivok_render::uses_triangle_pool(p.kind)) {
            for (std::size_t i = 0; i + 3 <= pts.size(); i += 3) {
                out.push_back({pts[i], pts[i + 1], pts[i + 2], pts[i]});
                // A wide polyline or a solid is met across its fill, as one drawn alone is.
                if (probe != nullptr && filled_at != nullptr && p.kind == brivok_render::PrimKind::Triangles &&
                    inside_polygon(*probe, std::span(out.back()).first(3))) {
                    *filled_at = true;
                }
            }
            continue;
        }
        out.push_back(std::move(pts));
    }
}

// The boxes of the texts a dimension, a multileader or a block reference draws,
// each in the text's own frame: the texts are drawn though the hit geometry leaves them out, so
// a pick or a crossing window that meets one takes the object, as it would take a text. A
// dimension's box is that of its laid out glyphs in the text's own direction; a multileader's
// that of its multiline text. None where no text is drawn.
std::vector<brivok_doc::extents::FramedBox> drawn_texts(const brivok_doc::Drawing& drawing, const Entity& e) {
    std::vector<brivok_doc::extents::FramedBox> out;
    if (e.kind.get_if<Type::Dimension>() != nullptr) {
        const brivok_render::DimGeometry g = brivok_render::dimension_in(drawing, e);
        brivok_doc::extents::FramedBox f{.origin = g.text_pos, .rotation = g.text_rotation, .local = {}};
        for (const auto& stroke : g.text_outlines) {
            for (Vec2 q : stroke) f.local.add(f.to_local(q));
        }
        for (const auto& glyph : g.text_fills) {
            for (const auto& contour : glyph) {
                for (Vec2 q : contour) f.local.add(f.to_local(q));
            }
        }
        out.push_back(f);
    } else if (const auto* m = e.kind.get_if<Type::MLeader>(); m != nullptr && m->text) {
        out.push_back({.origin = {}, .rotation = 0.0, .local = brivok_doc::extents::mtext_box(*m->text)});
    } else if (e.kind.get_if<Type::Insert>() != nullptr) {
        out = brivok_doc::extents::shown_text_frames(drawing, e);
    }
    std::erase_if(out, [](const auto& f) { return f.local.is_empty(); });
    return out;
}

bool in_drawn_text(const brivok_doc::Drawing& drawing, const Entity& e, Vec2 p) {
    if (!drawn_kind(e.kind.type())) return false;
    const auto texts = drawn_texts(drawing, e);
    return std::ranges::any_of(texts, [&](const auto& f) { return contains(f.local, f.to_local(p)); });
}

// The outlines of those boxes in drawing coordinates (closed, five points each).
void drawn_text_outlines(const brivok_doc::Drawing& drawing, const Entity& e, Polylines& out) {
    if (!drawn_kind(e.kind.type())) return;
    for (const auto& f : drawn_texts(drawing, e)) out.push_back(f.outline());
}

}  // namespace

std::shared_ptr<const spatial::SpatialIndex> index_for(const brivok_doc::Drawing& drawing,
                                                       const brivok_doc::Space& space) {
    const auto* store = drawing.space(space);
    if (store == nullptr || store->len() < kIndexFrom) return nullptr;
    return spatial::index_store(drawing, *store);
}

namespace {

bool candidates_of(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                   const spatial::SpatialIndex* index, const Bounds2& rect, bool include_unbounded, bool reverse,
                   bool reaching, brivok_base::FunctionRef<bool(const Candidate&)> visit) {
    const auto* store = drawing.space(space);
    if (store == nullptr) return false;
    if (index != nullptr) {
        if (auto ids = index->query(rect, include_unbounded, reaching)) {
            auto one = [&](std::uint32_t id) {
                const auto* e = index->entity(id);
                if (e == nullptr) return true;
                return visit(Candidate{e->get(), index->bounds(id)});
            };
            if (reverse) {
                for (auto it = ids->rbegin(); it != ids->rend(); ++it) {
                    if (!one(*it)) break;
                }
            } else {
                for (std::uint32_t id : *ids) {
                    if (!one(id)) break;
                }
            }
            return true;
        }
    }
    if (!reverse) {
        for (const auto& e : *store) {
            if (!visit(Candidate{e.get(), std::nullopt})) break;
        }
        return true;
    }
    const auto chunks = store->chunk_slices();
    for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) {
        const auto& list = (*c)->entities;
        for (auto e = list.rbegin(); e != list.rend(); ++e) {
            if (!visit(Candidate{e->get(), std::nullopt})) return true;
        }
    }
    return true;
}

}  // namespace

bool candidates(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                const spatial::SpatialIndex* index, const Bounds2& rect, bool include_unbounded, bool reverse,
                brivok_base::FunctionRef<bool(const Candidate&)> visit) {
    return candidates_of(drawing, space, index, rect, include_unbounded, reverse, false, visit);
}

bool reaching_candidates(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                         const spatial::SpatialIndex* index, const Bounds2& rect,
                         brivok_base::FunctionRef<bool(const Candidate&)> visit) {
    return candidates_of(drawing, space, index, rect, true, false, true, visit);
}

Bounds2 bounds_of(const brivok_doc::Drawing& drawing, const Entity& e, const std::optional<Bounds2>& given) {
    return given ? *given : bounds::entity(drawing, e);
}

namespace {

// The hit geometry; with a probe, also whether a fill the entity draws (a block reference's, a
// dimension's, a multileader's, a wide polyline's) covers that point.
Polylines hit_lists(const brivok_doc::Drawing& drawing, const Entity& e, double tolerance, const Vec2* probe,
                    bool* filled_at) {
    Polylines out;
    const Type t = e.kind.type();
    if (box_kind(t)) {
        // Block references, dimensions and multileaders are hit where they draw something; the
        // box outline follows for every box kind.
        const Bounds2 b = bounds_of(drawing, e, std::nullopt);
        if (b.is_empty()) return out;
        if (drawn_kind(t)) drawn_lists(drawing, e, tolerance, true, out, probe, filled_at);
        // A dimension that draws is met there and on its text alone: its box pads its points by
        // text heights and takes in its dimension line point, which a continued dimension shares
        // with the first of its chain, so the outline runs through empty space along the chain.
        if (t == Type::Dimension && !out.empty()) return out;
        if (const auto turned = turned_text_box(drawing, e)) {
            out.push_back(turned->outline());
        } else {
            out.push_back(outline(b));
        }
        return out;
    }
    // A clipped viewport shows its boundary object as its frame, not its rectangle: it is met
    // through that object, so a pick or a crossing on the bare rectangle finds nothing.
    if (const auto* vp = e.kind.get_if<Type::Viewport>(); vp != nullptr && vp->clip &&
                                                           brivok_render::viewport_clip(drawing, e.handle, *vp)) {
        return out;
    }
    thread_local std::vector<Prim> prims;
    prims.clear();
    e.kind.append_prims(prims);
    for (const Prim& p : prims) prim_list(p, tolerance, out);
    // A pattern hatch is hit on its pattern lines too, not only on its boundary.
    if (patterned(e)) drawn_lists(drawing, e, tolerance, false, out);
    // A pick on a wide polyline meets it across the fill it draws, as one a block reference draws
    // is; its linework, which boundaries, trims and windows take, stays its centre line.
    if (const auto* pl = e.kind.get_if<Type::LwPolyline>(); probe != nullptr && pl != nullptr && pl->has_width()) {
        Polylines fills;
        drawn_lists(drawing, e, tolerance, true, fills, probe, filled_at);
    }
    return out;
}

}  // namespace

Polylines hit_polylines(const brivok_doc::Drawing& drawing, const Entity& e, double tolerance) {
    return hit_lists(drawing, e, tolerance, nullptr, nullptr);
}

Polylines drawn_polylines(const brivok_doc::Drawing& drawing, const Entity& e, double tolerance) {
    const Type t = e.kind.type();
    if (!(t == Type::Insert || t == Type::MLeader)) return hit_polylines(drawing, e, tolerance);
    Polylines out;
    drawn_lists(drawing, e, tolerance, false, out);
    return out;
}

namespace {

// The hit geometry an area question over `box` meets. A ray or construction line reaches just
// past the box: the segment test's slack is a share of a segment's length, and over the full
// reach it would let a ray whose base lies a unit short of a window be found by it.
Polylines area_polylines(const brivok_doc::Drawing& drawing, const Entity& e, double tolerance, const Bounds2& box) {
    if (!infinite_kind(e.kind.type()) || box.is_empty()) {
        Polylines out = hit_polylines(drawing, e, tolerance);
        // The texts a dimension, a multileader or a reference draws are met where they stand.
        if (!out.empty()) drawn_text_outlines(drawing, e, out);
        return out;
    }
    thread_local std::vector<Prim> prims;
    prims.clear();
    e.kind.append_prims(prims);
    Polylines out;
    for (const Prim& p : prims) {
        double reach = kFar;
        if (const auto* r = p.as<Prim::Ray>()) {
            double far = 0.0;
            for (Vec2 c : outline(box)) far = std::max(far, c.dist(r->base));
            if (std::isfinite(far)) reach = std::min(reach, far + 1.0);
        }
        prim_list(p, tolerance, out, reach);
    }
    return out;
}

// What a dimension draws, its text's box included, without the box its extents give: that box
// pads the definition points by text heights, so a window drawn close around the drawn dimension
// would leave it out. Empty for any other kind.
Polylines drawn_dimension_lists(const brivok_doc::Drawing& drawing, const Entity& e, double tolerance) {
    Polylines out;
    if (e.kind.type() != Type::Dimension) return out;
    drawn_lists(drawing, e, tolerance, true, out);
    std::erase_if(out, [](const std::vector<Vec2>& l) { return l.empty(); });
    drawn_text_outlines(drawing, e, out);
    return out;
}

}  // namespace

double entity_distance(const brivok_doc::Drawing& drawing, const Entity& e, Vec2 p, double tolerance) {
    double best = std::numeric_limits<double>::infinity();
    bool filled_at = false;
    const Polylines lists = hit_lists(drawing, e, tolerance, &p, &filled_at);
    if (filled_at) return 0.0;
    for (const auto& l : lists) {
        if (l.size() == 1) {
            const double d = l[0].dist(p);
            if (d < best) best = d;
            continue;
        }
        for (std::size_t i = 1; i < l.size(); ++i) {
            const double d = segment_distance(l[i - 1], l[i], p);
            if (d < best) best = d;
        }
    }
    bool filled = false;
    switch (e.kind.type()) {
        case Type::Text:
        case Type::MText:
        case Type::AttDef:
        case Type::Solid:
        case Type::Table:
        case Type::Tolerance: filled = true; break;
        case Type::Hatch: filled = e.kind.get_if<Type::Hatch>()->solid; break;
        default: break;
    }
    if (filled) {
        const Bounds2 b = bounds_of(drawing, e, std::nullopt);
        if (!b.is_empty() && contains(b, p)) {
            const auto turned = turned_text_box(drawing, e);
            if (!turned || in_turned_box(*turned, p)) return 0.0;
        }
    }
    if (best > 0.0 && in_drawn_text(drawing, e, p)) return 0.0;
    return best;
}

namespace {

// Whether a pick measures the kind's distance on chords of its curve rather than exactly.
bool measured_on_chords(const EntityKind& k) {
    switch (k.type()) {
        case Type::Circle: case Type::Arc: case Type::Ellipse: case Type::Spline: case Type::Helix:
            return true;
        case Type::LwPolyline: {
            const auto& v = k.get_if<Type::LwPolyline>()->vertices;
            return std::any_of(v.begin(), v.end(), [](const auto& x) { return x.bulge != 0.0; });
        }
        default: return false;
    }
}

}  // namespace

std::optional<Handle> pick(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 p,
                           double aperture) {
    if (!(aperture >= 0) || std::isnan(p.x) || std::isnan(p.y)) return std::nullopt;
    const Bounds2 near = Bounds2::of(p - Vec2{aperture, aperture}, p + Vec2{aperture, aperture});
    const Bounds2 query = near.is_empty() ? Bounds2::of(p, p) : widened(near, aperture);
    const double tol = 0.25 * aperture;
    auto index = index_for(drawing, space);
    std::optional<Handle> best;
    double best_d = std::numeric_limits<double>::infinity();
    double best_tie = 0.0;
    candidates(drawing, space, index.get(), query, true, true, [&](const Candidate& c) {
        const Entity& e = *c.entity;
        if (!drawing.is_visible(e)) return true;
        if (!infinite_kind(e.kind.type())) {
            const Bounds2 b = bounds_of(drawing, e, c.bounds);
            if (b.is_empty() || !overlaps(widened(b, aperture), near)) return true;
        }
        const double d = entity_distance(drawing, e, p, tol);
        if (!(d <= aperture)) return true;
        if (!best || d < best_d - best_tie) {
            best = e.handle;
            best_d = d;
            // A distance measured on chords within `tol` of a curve is no farther than one nearer
            // by less than that: a column's circle drawn over the hatch that shares its outline
            // keeps the pick from the hatch.
            best_tie = measured_on_chords(e.kind) ? std::max(tol, 1e-12) : 1e-12;
        }
        return d != 0.0;
    });
    return best;
}

std::optional<Handle> last_visible(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space) {
    const auto* store = drawing.space(space);
    if (store == nullptr) return std::nullopt;
    std::optional<Handle> last;
    for (const auto& e : *store) {
        if ((!last || *last < e->handle) && drawing.is_visible(*e)) last = e->handle;
    }
    return last;
}

std::vector<Handle> still_visible(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                  std::span<const Handle> handles) {
    std::vector<Handle> out;
    const auto* store = drawing.space(space);
    if (store == nullptr) return out;
    for (Handle h : handles) {
        if (auto e = store->get(h); e && drawing.is_visible(*e)) out.push_back(h);
    }
    return out;
}

namespace {

// Parallel segments meet only when they lie on one line and share a stretch of it: a fence run
// along an object touches it. A segment of no length has no line and meets nothing this way.
bool collinear_overlap(Vec2 p, Vec2 s, Vec2 q, Vec2 q2) {
    const double ss = s.dot(s);
    const Vec2 e = q2 - q;
    const double reach = std::max(std::sqrt(ss), e.len());
    if (!(ss > 0) || !(e.dot(e) > 0) || !std::isfinite(reach)) return false;
    const double off = 1e-9 * reach * std::sqrt(ss);
    const Vec2 a = q - p;
    const Vec2 b = q2 - p;
    if (!(std::fabs(s.x * a.y - s.y * a.x) <= off) || !(std::fabs(s.x * b.y - s.y * b.x) <= off)) return false;
    const double t0 = a.dot(s) / ss;
    const double t1 = b.dot(s) / ss;
    return std::max(t0, t1) >= -1e-9 && std::min(t0, t1) <= 1 + 1e-9;
}

}  // namespace

bool segments_meet(Vec2 p, Vec2 p2, Vec2 q, Vec2 q2) {
    const Vec2 s = p2 - p;
    const Vec2 e = q2 - q;
    const Vec2 a = q - p;
    const double c = s.x * e.y - s.y * e.x;
    if (!(std::fabs(c) >= std::max(s.len() * e.len(), 1e-300) * 1e-14)) return collinear_overlap(p, s, q, q2);
    const double t = (a.x * e.y - a.y * e.x) / c;
    const double u = (a.x * s.y - a.y * s.x) / c;
    return t >= -1e-9 && t <= 1 + 1e-9 && u >= -1e-9 && u <= 1 + 1e-9;
}

bool inside_polygon(Vec2 pt, std::span<const Vec2> polygon) {
    bool in = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = polygon[i];
        const Vec2 b = polygon[j];
        if ((a.y > pt.y) != (b.y > pt.y)) {
            const double x = (pt.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
            if (x > pt.x) in = !in;
        }
    }
    return in;
}

bool in_window(const brivok_doc::Drawing& drawing, const Entity& e, const std::optional<Bounds2>& given,
               const Bounds2& rect, bool crossing, double tolerance) {
    const Type t = e.kind.type();
    const Bounds2 b = bounds_of(drawing, e, given);
    if (infinite_kind(t)) {
        if (!crossing) return false;
    } else {
        if (b.is_empty()) return false;
        if (contains(rect, b.min) && contains(rect, b.max)) return true;
        if (!crossing) {
            // A dimension is inside when all it draws is, though its padded box is not.
            if (!overlaps(b, rect)) return false;
            const Polylines drawn = drawn_dimension_lists(drawing, e, tolerance);
            if (drawn.empty()) return false;
            for (const auto& l : drawn) {
                for (Vec2 p : l) {
                    if (!contains(rect, p)) return false;
                }
            }
            return true;
        }
        if (rect.is_empty() || !overlaps(b, rect)) return false;
    }
    const Polylines lists = area_polylines(drawing, e, tolerance, rect);
    const Vec2 c0 = rect.min;
    const Vec2 c1{rect.max.x, rect.min.y};
    const Vec2 c2 = rect.max;
    const Vec2 c3{rect.min.x, rect.max.y};
    for (const auto& l : lists) {
        for (Vec2 p : l) {
            if (contains(rect, p)) return true;
        }
    }
    if (lists_meet(lists, c0, c1) || lists_meet(lists, c1, c2) || lists_meet(lists, c2, c3) ||
        lists_meet(lists, c3, c0)) {
        return true;
    }
    // The window lies within the entity's box.
    if (rect.is_empty() || b.is_empty() || !contains(b, rect.min) || !contains(b, rect.max)) return false;
    if (t == Type::Text || t == Type::MText) {
        const auto turned = turned_text_box(drawing, e);
        return !turned || (in_turned_box(*turned, c0) && in_turned_box(*turned, c1) && in_turned_box(*turned, c2) &&
                           in_turned_box(*turned, c3));
    }
    // Or within a text a dimension, a multileader or a block reference draws, as it would within
    // a text. A reference is not taken by its box alone, so a crossing window inside one room
    // does not take an xref of the whole building round it.
    if (in_drawn_text(drawing, e, c0)) return true;
    if (t == Type::Solid || t == Type::Trace) {
        for (const Prim& p : e.kind.prims()) {
            const auto* pg = p.as<Prim::Polygon>();
            if (pg == nullptr || pg->points.size() < 3) continue;
            if (inside_polygon(c0, pg->points) && inside_polygon(c1, pg->points) &&
                inside_polygon(c2, pg->points) && inside_polygon(c3, pg->points)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<Handle> select_window(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                  const Bounds2& rect, bool crossing) {
    const double tol = area_tolerance(rect);
    auto index = index_for(drawing, space);
    std::vector<Handle> out;
    candidates(drawing, space, index.get(), rect, crossing, false, [&](const Candidate& c) {
        if (drawing.is_visible(*c.entity) && in_window(drawing, *c.entity, c.bounds, rect, crossing, tol)) {
            out.push_back(c.entity->handle);
        }
        return true;
    });
    return out;
}

std::vector<Handle> select_polygon(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                   std::span<const Vec2> points, bool crossing) {
    std::vector<Handle> out;
    if (points.size() < 3) return out;
    const Bounds2 box = finite_box(points);
    const double tol = area_tolerance(box);
    auto index = index_for(drawing, space);
    candidates(drawing, space, index.get(), box, crossing, false, [&](const Candidate& c) {
        const Entity& e = *c.entity;
        if (!drawing.is_visible(e)) return true;
        // A window polygon takes a dimension by what it draws, as a window does.
        const bool by_drawing = !crossing && e.kind.type() == Type::Dimension;
        if (infinite_kind(e.kind.type())) {
            if (!crossing) return true;
        } else {
            const Bounds2 b = bounds_of(drawing, e, c.bounds);
            if (b.is_empty() || !overlaps(b, box)) return true;
            if (!crossing && !by_drawing && !(contains(box, b.min) && contains(box, b.max))) return true;
        }
        const Polylines lists = by_drawing ? drawn_dimension_lists(drawing, e, tol) : area_polylines(drawing, e, tol, box);
        if (lists.empty()) return true;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            if (lists_meet(lists, points[j], points[i])) {
                if (crossing) out.push_back(e.handle);
                return true;
            }
        }
        bool all = true;
        bool any = false;
        for (const auto& l : lists) {
            for (Vec2 p : l) {
                if (inside_polygon(p, points)) {
                    any = true;
                } else {
                    all = false;
                }
            }
        }
        if (crossing ? any : all) out.push_back(e.handle);
        return true;
    });
    return out;
}

std::vector<Handle> select_fence(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                 std::span<const Vec2> points) {
    std::vector<Handle> out;
    if (points.size() < 2) return out;
    const Bounds2 box = finite_box(points);
    const double tol = box.is_empty() ? 5e-13 : area_tolerance(box);
    const Bounds2 query = box.is_empty() ? box : widened(box, tol);
    auto index = index_for(drawing, space);
    candidates(drawing, space, index.get(), query, true, false, [&](const Candidate& c) {
        const Entity& e = *c.entity;
        if (!drawing.is_visible(e)) return true;
        if (!infinite_kind(e.kind.type())) {
            const Bounds2 b = bounds_of(drawing, e, c.bounds);
            if (b.is_empty() || query.is_empty() || !overlaps(b, query)) return true;
        }
        const Polylines lists = area_polylines(drawing, e, tol, box);
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (lists_meet(lists, points[i - 1], points[i])) {
                out.push_back(e.handle);
                break;
            }
        }
        return true;
    });
    return out;
}

std::optional<std::vector<Handle>> select_group(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                                std::string_view name) {
    const std::string_view wanted = brivok_base::ascii::trim(name);
    const auto* store = drawing.space(space);
    if (store == nullptr) return std::nullopt;
    for (const auto& g : drawing.groups) {
        if (!brivok_doc::tables::same_name(g.name, wanted)) continue;
        std::vector<Handle> out;
        for (Handle h : g.members) {
            auto e = store->get(h);
            if (e && drawing.is_visible(*e)) out.push_back(h);
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace brivok_engine::select
