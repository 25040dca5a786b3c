/*
 * Computes plan-view boxes straight from entity records. entity() picks a rule by kind, built on a
 * few helpers that prefer a box too large to one too small; a kind without a rule ends in the
 * default branch as the empty box. store() unions those boxes over the visible entities and turns
 * to display primitives where entity() gives nothing. No state is kept between calls.
 */
#include "render/space_bounds.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "geom/polyline.hpp"

namespace brivok_render::space_bounds {

namespace be = brivok_doc::entity;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Type = be::EntityKind::Type;

namespace {

Vec2 xy(const Vec3& p) { return {p.x, p.y}; }

// A box that must hold everything: one corner that is not finite makes it unusable.
template <class Points>
Bounds2 strict_box(const Points& points) {
    Bounds2 b;
    for (const auto& p : points) {
        const Vec2 q(p.x, p.y);
        // Corners already added are thrown away too: a box of the finite ones alone would look
        // measured while leaving part of the entity outside.
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return {};
        b.add(q);
    }
    return b;
}

// Widens a box by the same amount on each side: centre (2, 3) grown by 5 gives (-3, -2) to (7, 8).
// An empty box stays empty, and the negated test turns down NaN as well as negative amounts.
Bounds2 grown(Bounds2 b, double by) {
    if (b.is_empty() || !(by >= 0.0) || !std::isfinite(by)) return {};
    b.min = b.min - Vec2(by, by);
    b.max = b.max + Vec2(by, by);
    return b;
}

Bounds2 loops_box(const std::vector<be::HatchLoop>& loops) {
    Bounds2 b;
    for (const be::HatchLoop& loop : loops) b = b.union_with(brivok_geom::Polyline{loop.vertices, true}.bounds());
    return b;
}

Bounds2 lwpolyline_box(const be::LwPolyline& pl) {
    double width = std::max(pl.const_width, 0.0);
    // The widest spot anywhere sets the margin for the whole box: a constant width of 0.5 with one
    // vertex ending at 2 grows it by 1 all round.
    for (const auto& v : pl.vertices) width = std::max({width, v.start_width, v.end_width});
    if (!std::isfinite(width)) return {};
    // A vertex that is not finite drops out of Polyline::bounds but still bends what is drawn.
    for (const auto& v : pl.vertices) {
        if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y)) return {};
    }
    return grown(pl.polyline().bounds(), width / 2.0);
}

// Control points hold a spline with positive weights (the convex hull property); a drawn
// invalid spline is its control points.
Bounds2 spline_box(const brivok_geom::Spline& s) {
    for (std::size_t i = 0; i < s.control.size(); ++i) {
        // Written as a negation so that a NaN weight is turned down as well; one such weight voids
        // the hull argument for the whole curve.
        if (!(s.weight(i) > 0.0)) return {};
    }
    return strict_box(s.control);
}

}  // namespace

Bounds2 entity(const be::Entity& e) {
    const be::EntityKind& k = e.kind;
    switch (k.type()) {
        case Type::Line: {
            const be::Line& l = *k.get_if<Type::Line>();
            return strict_box(std::array{l.a, l.b});
        }
        case Type::Circle: {
            const be::Circle& c = *k.get_if<Type::Circle>();
            return grown(strict_box(std::array{c.center}), std::fabs(c.radius));
        }
        case Type::Arc: {
            const be::Arc& a = *k.get_if<Type::Arc>();
            // The box of the full circle, whatever the arc's angles: larger than needed, but no
            // quadrant points have to be worked out.
            return grown(strict_box(std::array{a.center}), std::fabs(a.radius));
        }
        case Type::Ellipse: {
            const be::Ellipse& el = *k.get_if<Type::Ellipse>();
            // The longer half-axis serves as a radius, so rotation does not matter. A major axis
            // of (3, 4) has length 5: ratio 0.5 gives 5, ratio 2 gives 10.
            const double r = std::max(xy(el.major).len(), xy(el.major).len() * std::fabs(el.ratio));
            return grown(strict_box(std::array{el.center}), r);
        }
        case Type::LwPolyline: return lwpolyline_box(*k.get_if<Type::LwPolyline>());
        case Type::Polyline3d: return strict_box(k.get_if<Type::Polyline3d>()->points);
        case Type::Spline: return spline_box(*k.get_if<Type::Spline>());
        case Type::Solid: return strict_box(k.get_if<Type::Solid>()->corners);
        case Type::Trace: return strict_box(k.get_if<Type::Trace>()->corners);
        case Type::Face3d: return strict_box(k.get_if<Type::Face3d>()->corners);
        case Type::Wipeout: return strict_box(k.get_if<Type::Wipeout>()->boundary);
        case Type::Region: return loops_box(k.get_if<Type::Region>()->loops);
        case Type::Hatch: return loops_box(k.get_if<Type::Hatch>()->loops);
        case Type::Image: {
            const be::Image& im = *k.get_if<Type::Image>();
            const Vec2 p0 = xy(im.insert);
            const Vec2 u = xy(im.u) * im.size.x;
            const Vec2 v = xy(im.v) * im.size.y;
            // All four corners are needed because u and v may be rotated or skewed, which can put
            // the extremes at any of them.
            return strict_box(std::array{p0, p0 + u, p0 + v, p0 + u + v});
        }
        default: return {};
    }
}

Bounds2 store(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& entities) {
    Bounds2 b;
    for (const auto& e : entities) {
        if (!drawing.is_visible(*e)) continue;
        Bounds2 box = entity(*e);
        // Empty means either a kind without a rule or a record with unusable numbers; both take
        // the slower way through the primitives, of which only points and segments add to the box.
        if (box.is_empty()) {
            for (const be::Prim& p : e->kind.prims()) {
                if (const auto* pt = p.as<be::Prim::Point>()) box.add(pt->p);
                if (const auto* seg = p.as<be::Prim::Seg>()) box = box.union_with(seg->seg.bounds());
            }
        }
        b = b.union_with(box);
    }
    return b;
}

}  // namespace brivok_render::space_bounds
