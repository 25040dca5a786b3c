// The fillet of two objects when an arc, circle, ellipse or spline takes part: lines, arcs and
// circles through the tangency objects of the tangent-circle constructions, anything with an
// ellipse or spline through the kernel's tangent-circle solver.
#include <array>
#include <cmath>

#include "base/function_ref.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/cmd/modify/fillet.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/session.hpp"
#include "geom/fillet.hpp"
#include "geom/intersect.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = modify::msg;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::TanCurve;
using curves::TanObj;
using Type = ent::EntityKind::Type;

using modify::internal::kTiny;
using modify::internal::kZero;

// What trimming one object for a fillet gave.
struct Trimmed {
    enum class Kind : std::uint8_t { Replaced, Unchanged, Unsupported };
    Kind kind = Kind::Unsupported;
    std::optional<ent::EntityKind> geometry;
    // Replaced: the unit direction of travel from the kept part into the tangent point.
    Vec2 arrival;
    // Replaced: the tangent point lies inside the object, so its other side is a piece too.
    bool two_sided = false;

    static Trimmed replaced(ent::EntityKind k, Vec2 arrival, bool two_sided) {
        return {Kind::Replaced, std::move(k), arrival, two_sided};
    }
    static Trimmed unchanged() { return {Kind::Unchanged, std::nullopt, {}}; }
    static Trimmed unsupported() { return {Kind::Unsupported, std::nullopt, {}}; }
};

// The forward angular distance from a to b.
double fwd(double a, double b) { return norm_angle(b - a); }

// Whether the angle t lies on the sweep from s (a forward distance from s of at most `limit`, or
// just short of a whole turn).
bool within(double s, double t, double limit) {
    const double d = fwd(s, t);
    return d <= limit || d >= kTau - kTiny;
}

// The limit that the pick is held to when the tangent point lies at forward distance `to_t`.
double pick_limit(double to_t) { return to_t <= kZero ? kTau + kTiny : to_t + kTiny; }

double gap(double a, double b) {
    const double d = fwd(a, b);
    return d <= kZero ? kTau : d;
}

// Lines, arcs and circles trimmed or extended to the tangent point t on the pick's side, or with
// `flip` on the other side when t lies inside the object.
Trimmed trim_for_fillet(const ent::EntityKind& kind, Vec2 q, Vec2 t, bool flip = false) {
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            const Vec2 a = l.a.xy();
            const Vec2 b = l.b.xy();
            const Vec2 d = q - t;
            const bool inside = (a - t).dot(b - t) < 0.0 && t.dist(a) > kZero && t.dist(b) > kZero;
            const bool keep_a = ((a - t).dot(d) >= (b - t).dot(d)) != (flip && inside);
            const Vec2 k = keep_a ? a : b;
            if (t.dist(k) <= kZero) return Trimmed::unchanged();
            ent::Line out = keep_a ? ent::Line{a.to3(), t.to3()} : ent::Line{t.to3(), b.to3()};
            return Trimmed::replaced(out, (t - k) / t.dist(k), inside);
        }
        case Type::Circle: return Trimmed::unchanged();
        case Type::Arc: {
            const auto& arc = *kind.get_if<Type::Arc>();
            const Vec2 c = arc.center.xy();
            const double s = norm_angle(arc.start);
            const double e = norm_angle(arc.end);
            const double ta = norm_angle((t - c).angle());
            const double qa = norm_angle((q - c).angle());
            const double w = fwd(s, e);
            const double limit = w <= kZero ? kTau + kTiny : w + kTiny;
            bool keep_start;  // the piece s..t, else t..e
            const bool inside = within(s, ta, limit);
            if (inside) {
                keep_start = within(s, qa, pick_limit(fwd(s, ta))) != flip;
            } else {
                keep_start = gap(e, ta) <= gap(ta, s);
            }
            const Vec2 radial = (t - c);
            const Vec2 ccw = radial.len() <= kZero ? Vec2{} : Vec2{-radial.y, radial.x} / radial.len();
            ent::Arc out{c.to3(), std::fabs(arc.radius), keep_start ? s : ta, keep_start ? ta : e};
            return Trimmed::replaced(out, keep_start ? ccw : -ccw, inside);
        }
        default: return Trimmed::unsupported();
    }
}

// Elliptical arcs and open splines cut at the tangent parameter p; the rest as above.
Trimmed fillet_trim(const ent::EntityKind& kind, Vec2 q, double p, Vec2 t, bool flip = false) {
    if (const auto* el = kind.get_if<Type::Ellipse>()) {
        const double s = norm_angle(el->start);
        const double e = norm_angle(el->end);
        const double sweep = fwd(s, e);
        if (sweep <= kZero || std::fabs(sweep - kTau) <= kZero) return Trimmed::unchanged();
        const Vec2 major = el->major.xy();
        const Vec2 minor = el->ratio * Vec2{-major.y, major.x};
        const double tp = norm_angle(p);
        const Vec2 m = (-std::sin(tp) * major + std::cos(tp) * minor).normalized();
        bool keep_start;
        const bool inside = within(s, tp, sweep + kTiny);
        if (inside) {
            double f = 0.0;
            const double ml = major.len();
            if (ml >= kZero) {
                const Vec2 rel = q - el->center.xy();
                const Vec2 across{-major.y, major.x};
                f = std::atan2(rel.dot(across) / ml / std::max(ml * el->ratio, kZero), rel.dot(major) / ml / ml);
            }
            keep_start = within(s, norm_angle(f), pick_limit(fwd(s, tp))) != flip;
        } else {
            keep_start = gap(e, tp) <= gap(tp, s);
        }
        ent::Ellipse out = *el;
        out.center.z = 0.0;
        out.major.z = 0.0;
        out.start = keep_start ? s : tp;
        out.end = keep_start ? tp : e;
        return Trimmed::replaced(out, keep_start ? m : -m, inside);
    }
    if (const auto* sp = kind.get_if<Type::Spline>()) {
        if (sp->closed) return Trimmed::unchanged();
        const auto [d0, d1] = sp->domain();
        const bool keep_start = (p >= curves::spline_param_of(*sp, q)) != flip;
        auto piece = keep_start ? curves::sub_spline(*sp, d0, p) : curves::sub_spline(*sp, p, d1);
        if (!piece) return Trimmed::unsupported();
        const Vec2 tangent = sp->unit_tangent(p);
        return Trimmed::replaced(std::move(*piece), keep_start ? tangent : -tangent, d0 < p && p < d1);
    }
    return trim_for_fillet(kind, q, t, flip);
}

// Whether an arc counter-clockwise on the circle about c runs on smoothly from the kept part
// `t` at its tangent point p, the arc's start (`at_start`) or its end; none when `t` was not
// replaced, so has no kept part to run on from.
std::optional<bool> runs_ccw(Vec2 c, Vec2 p, const Trimmed& t, bool at_start) {
    if (t.kind != Trimmed::Kind::Replaced) return std::nullopt;
    const double along = t.arrival.dot(Vec2{-(p - c).y, (p - c).x});
    return at_start ? along > 0.0 : along < 0.0;
}

// The sweep of the fillet arc that runs on smoothly from the kept parts; none when the two kept
// parts ask for arcs turning opposite ways (or neither was replaced).
std::optional<double> smooth_sweep(Vec2 c, Vec2 t1, Vec2 t2, const Trimmed& first, const Trimmed& second) {
    const auto by_first = runs_ccw(c, t1, first, true);
    const auto by_second = runs_ccw(c, t2, second, false);
    if ((by_first && by_second && *by_first != *by_second) || (!by_first && !by_second)) return std::nullopt;
    const double a1 = norm_angle((t1 - c).angle());
    const double a2 = norm_angle((t2 - c).angle());
    return by_first.value_or(*by_second) ? fwd(a1, a2) : fwd(a2, a1);
}

// Each pick keeps its object's side of the tangent point. A pick between the tangent point and the
// corner lies on the part a fillet cuts away, and keeps the wrong side: with one such pick the arc
// met that object in a cusp, with two it looped round the far side of the circle. Of the sides an
// object cut inside can keep, the fewest changed that give a smooth arc of at most half a turn
// are taken, else the fewest that give a smooth arc; where none does, the picks' sides stand.
void reconcile(Vec2 c, Vec2 t1, Vec2 t2, Trimmed& first, Trimmed& second,
               brivok_base::FunctionRef<Trimmed(bool)> other_side) {
    auto can_flip = [](const Trimmed& t) { return t.kind == Trimmed::Kind::Replaced && t.two_sided; };
    constexpr std::array<std::pair<bool, bool>, 4> kFlips{{{false, false}, {true, false}, {false, true}, {true, true}}};
    for (const double most : {brivok_geom::kPi + kZero, kTau}) {
        for (const auto& [flip1, flip2] : kFlips) {
            if ((flip1 && !can_flip(first)) || (flip2 && !can_flip(second))) continue;
            Trimmed a = flip1 ? other_side(false) : first;
            Trimmed b = flip2 ? other_side(true) : second;
            if (a.kind != first.kind || b.kind != second.kind) continue;
            const auto sweep = smooth_sweep(c, t1, t2, a, b);
            if (!sweep || *sweep > most) continue;
            first = std::move(a);
            second = std::move(b);
            return;
        }
    }
}

// The fillet arc between the tangent points on the circle (c, r), running on from the kept parts.
ent::Arc fillet_arc(Vec2 c, double r, Vec2 p1, Vec2 p2, const Trimmed& first, const Trimmed& second) {
    const double a1 = norm_angle((p1 - c).angle());
    const double a2 = norm_angle((p2 - c).angle());
    const double s = fwd(a1, a2);
    const bool forward =
        runs_ccw(c, p1, first, true).value_or(runs_ccw(c, p2, second, false).value_or(s > kZero && s <= brivok_geom::kPi));
    return ent::Arc{c.to3(), std::fabs(r), forward ? a1 : a2, forward ? a2 : a1};
}

// Writes the trimmed objects back and adds the arc (when there is one) to the first's space.
std::expected<std::optional<Handle>, EngineError> finish(Session& session, const ent::Entity& e1, Handle h1,
                                                         Trimmed t1, const ent::Entity& e2, Handle h2, Trimmed t2,
                                                         std::optional<ent::Arc> arc) {
    if (t1.kind == Trimmed::Kind::Replaced) {
        auto w = set_kind(session, h1, curves::on_plane_of(e1.kind, std::move(*t1.geometry)));
        if (!w) return std::unexpected(w.error());
    }
    if (t2.kind == Trimmed::Kind::Replaced) {
        auto w = set_kind(session, h2, curves::on_plane_of(e2.kind, std::move(*t2.geometry)));
        if (!w) return std::unexpected(w.error());
    }
    if (!arc) return std::optional<Handle>{};
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Space space = (*d)->space_of(h1).value_or(session.space());
    d->reset();
    auto h = push_entity(session, space, e1.common, curves::on_plane_of(e1.kind, *arc));
    if (!h) return std::unexpected(h.error());
    return std::optional<Handle>{*h};
}

std::optional<TanCurve> tan_curve(const ent::EntityKind& kind) {
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            if (l.a.xy().dist(l.b.xy()) <= kTiny) return std::nullopt;
            return TanCurve::line(l.a.xy(), l.b.xy());
        }
        case Type::Circle: {
            const auto& c = *kind.get_if<Type::Circle>();
            return TanCurve::circle(c.center.xy(), std::fabs(c.radius));
        }
        case Type::Arc: {
            const auto& a = *kind.get_if<Type::Arc>();
            return TanCurve::circle(a.center.xy(), std::fabs(a.radius));
        }
        case Type::Ellipse: {
            const auto& e = *kind.get_if<Type::Ellipse>();
            return TanCurve::ellipse(e.center.xy(), e.major.xy(), e.ratio);
        }
        case Type::Spline: {
            const auto& s = *kind.get_if<Type::Spline>();
            if (!s.is_valid()) return std::nullopt;
            return TanCurve::spline(s);
        }
        default: return std::nullopt;
    }
}

std::expected<std::optional<Handle>, EngineError> fillet_curvy(Session& session, const ent::Entity& e1, Handle h1,
                                                               Vec2 p1, const ent::Entity& e2, Handle h2, Vec2 p2,
                                                               double r) {
    if (h1 == h2) return std::unexpected(other(msg::kFilletItself));
    if (!std::isfinite(r) || r < 0.0) return std::unexpected(other(msg::kRadiusNotNegative));
    const auto c1 = tan_curve(e1.kind);
    const auto c2 = tan_curve(e2.kind);
    if (!c1 || !c2) return std::unexpected(other(msg::kFilletKinds));
    const std::array<Vec2, 2> hints{p1, p2};
    const auto fits = brivok_geom::fillet::tangent_circles(*c1, *c2, r, hints);
    const brivok_geom::CornerFit* best = nullptr;
    double best_sum = 0.0;
    for (const auto& f : fits) {
        const double sum = f.tan1.dist(p1) + f.tan2.dist(p2);
        if (!std::isfinite(sum)) continue;
        if (best == nullptr || sum < best_sum) {
            best = &f;
            best_sum = sum;
        }
    }
    if (best == nullptr) return std::unexpected(other(r == 0.0 ? msg::kNoIntersection : msg::kNoFilletFits));
    Trimmed t1 = fillet_trim(e1.kind, p1, best->t1, best->tan1);
    if (t1.kind == Trimmed::Kind::Unsupported) return std::unexpected(other(msg::kFilletKinds));
    Trimmed t2 = fillet_trim(e2.kind, p2, best->t2, best->tan2);
    if (t2.kind == Trimmed::Kind::Unsupported) return std::unexpected(other(msg::kFilletKinds));
    std::optional<ent::Arc> arc;
    if (r > 0.0) {
        reconcile(best->center, best->tan1, best->tan2, t1, t2, [&](bool second) {
            return second ? fillet_trim(e2.kind, p2, best->t2, best->tan2, true)
                          : fillet_trim(e1.kind, p1, best->t1, best->tan1, true);
        });
        arc = fillet_arc(best->center, r, best->tan1, best->tan2, t1, t2);
    }
    return finish(session, e1, h1, std::move(t1), e2, h2, std::move(t2), arc);
}

bool line_arc_circle(Type t) { return t == Type::Line || t == Type::Circle || t == Type::Arc; }

// The points where two tangency objects meet, arcs as whole circles and lines as infinite lines.
std::vector<Vec2> meeting_points(const TanObj& a, const TanObj& b) {
    std::vector<Vec2> out;
    namespace isect = brivok_geom::intersect;
    const auto* la = a.as_line();
    const auto* lb = b.as_line();
    const auto* ca = a.as_circle();
    const auto* cb = b.as_circle();
    if (la && lb) {
        if (auto x = isect::line_line_infinite(la->a, la->b, lb->a, lb->b)) out.push_back(x->point);
    } else if (ca && cb) {
        for (Vec2 p : isect::circle_circle({ca->center, ca->radius}, {cb->center, cb->radius})) out.push_back(p);
    } else {
        const auto* l = la ? la : lb;
        const auto* c = ca ? ca : cb;
        for (const auto& h : isect::line_circle({l->a, l->b}, {c->center, c->radius})) out.push_back(h.point);
    }
    return out;
}

}  // namespace

std::expected<std::optional<Handle>, EngineError> fillet_curves(Session& session, Handle h1, Vec2 p1, Handle h2,
                                                                Vec2 p2, double radius) {
    if (curves::is_locked(session, h1) || curves::is_locked(session, h2)) {
        return std::unexpected(other(kit::msg::kLockedLayer));
    }
    auto e1 = curves::entity(session, h1);
    if (!e1) return std::unexpected(e1.error());
    auto e2 = curves::entity(session, h2);
    if (!e2) return std::unexpected(e2.error());
    auto curvy = [](Type t) { return t == Type::Ellipse || t == Type::Spline; };
    if (curvy(e1->kind.type()) || curvy(e2->kind.type())) {
        return fillet_curvy(session, *e1, h1, p1, *e2, h2, p2, radius);
    }
    std::optional<TanObj> o1;
    std::optional<TanObj> o2;
    if (line_arc_circle(e1->kind.type())) o1 = TanObj::from_kind(e1->kind, p1);
    if (line_arc_circle(e2->kind.type())) o2 = TanObj::from_kind(e2->kind, p2);
    if (!o1 || !o2) return std::unexpected(other(msg::kFilletKinds));
    if (h1 == h2) return std::unexpected(other(msg::kFilletItself));

    Vec2 t1;
    Vec2 t2;
    std::optional<brivok_geom::Circle> circle;
    if (radius <= kTiny) {
        std::optional<Vec2> best;
        double best_sum = 0.0;
        for (Vec2 x : meeting_points(*o1, *o2)) {
            const double sum = x.dist(p1) + x.dist(p2);
            if (!best || sum < best_sum) {
                best = x;
                best_sum = sum;
            }
        }
        if (!best) return std::unexpected(other(msg::kNoIntersection));
        t1 = t2 = *best;
    } else {
        circle = curves::ttr(*o1, p1, *o2, p2, radius);
        if (!circle) return std::unexpected(other(msg::kRadiusTooLarge));
        t1 = o1->touch(circle->center, circle->radius);
        t2 = o2->touch(circle->center, circle->radius);
    }
    Trimmed tr1 = trim_for_fillet(e1->kind, p1, t1);
    if (tr1.kind == Trimmed::Kind::Unsupported) return std::unexpected(other(msg::kFilletKinds));
    Trimmed tr2 = trim_for_fillet(e2->kind, p2, t2);
    if (tr2.kind == Trimmed::Kind::Unsupported) return std::unexpected(other(msg::kFilletKinds));
    std::optional<ent::Arc> arc;
    if (circle) {
        reconcile(circle->center, t1, t2, tr1, tr2, [&](bool second) {
            return second ? trim_for_fillet(e2->kind, p2, t2, true) : trim_for_fillet(e1->kind, p1, t1, true);
        });
        arc = fillet_arc(circle->center, circle->radius, t1, t2, tr1, tr2);
    }
    return finish(session, *e1, h1, std::move(tr1), *e2, h2, std::move(tr2), arc);
}

}  // namespace brivok_engine::cmd::modify2
