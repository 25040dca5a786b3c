// Arc constructions from three givens, the two bulge helpers, and the end of the last line or
// arc drawn (where an arc continues from).
#include <algorithm>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/curves_internal.hpp"
#include "engine/range.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::curves {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::curve::Arc;
using Type = ent::EntityKind::Type;

using internal::finite;

// A sweep just short of a full turn (2π − 1e-9): the largest a tangent arc may have.
constexpr double kBelowFullTurn = 6.283185306179586;

// The left normal of a vector: turned by +90°.
Vec2 left(Vec2 v) { return {-v.y, v.x}; }

// The arc when its centre, radius and angles are usable, else none.
std::optional<Arc> usable(Vec2 c, double r, double a0, double a1) {
    if (!finite(c) || !std::isfinite(r) || r <= 1e-9 || !std::isfinite(a0) || !std::isfinite(a1)) {
        return std::nullopt;
    }
    return Arc{c, r, a0, a1};
}

// A tangent arc a command may draw: short of a full turn and within the range of a drawing.
bool drawable(const Arc& arc, double sweep) {
    if (!(sweep < kBelowFullTurn)) return false;
    const brivok_geom::Bounds2 box = arc.bounds();
    return range::within(box.min) && range::within(box.max);
}

}  // namespace

std::optional<Arc> arc_sca(Vec2 s, Vec2 c, double a) {
    if (!std::isfinite(a) || std::fabs(a) < 1e-12) return std::nullopt;
    const double r = (s - c).len();
    const double a0 = c.angle_to(s);
    const double sweep = std::clamp(a, -kTau, kTau);
    // norm_angle turns a sweep of ±2π into equal angles: the full circle.
    if (sweep > 0) return usable(c, r, a0, norm_angle(a0 + sweep));
    return usable(c, r, norm_angle(a0 + sweep), a0);
}

std::optional<Arc> arc_scl(Vec2 s, Vec2 c, double l) {
    const double r = (s - c).len();
    if (!std::isfinite(l) || std::fabs(l) < 1e-12 || !(r > 1e-9) || std::fabs(l) > 2 * r + 1e-9) return std::nullopt;
    const double theta = 2 * std::asin(std::min(std::fabs(l) / (2 * r), 1.0));
    return arc_sca(s, c, l > 0 ? theta : kTau - theta);
}

std::optional<Arc> arc_sea(Vec2 s, Vec2 e, double a) {
    if (!std::isfinite(a) || std::fabs(a) < 1e-9 || std::fabs(a) >= kTau - 1e-9) return std::nullopt;
    if (!((e - s).len() > 1e-9)) return std::nullopt;
    // A clockwise arc from s is the counter-clockwise arc from e.
    const Vec2 p = a > 0 ? s : e;
    const Vec2 q = a > 0 ? e : s;
    const double theta = std::fabs(a);
    const double chord = (q - p).len();
    const double radius = chord / (2 * std::sin(theta / 2));
    // Negative past a half turn: the centre crosses to the other side of the chord.
    const double offset = chord / (2 * std::tan(theta / 2));
    const Vec2 u = chord > 1e-9 ? (q - p) / chord : Vec2{};
    const Vec2 c = (p + q) * 0.5 + left(u) * offset;
    return usable(c, std::fabs(radius), c.angle_to(p), c.angle_to(q));
}

std::optional<Arc> arc_sed(Vec2 s, Vec2 e, Vec2 d) {
    const Vec2 u = d.normalized();
    if (u == Vec2{} || !((e - s).len() > 1e-9)) return std::nullopt;
    const Vec2 chord = e - s;
    const double k = u.cross(chord);
    if (!(std::fabs(2 * k) >= std::max(chord.len(), 1.0) * 1e-12)) return std::nullopt;
    // The signed radius: positive when e lies left of the direction of travel.
    const double m = chord.dot(chord) / (2 * k);
    const Vec2 c = s + left(u) * m;
    const double r = (c - s).len();
    auto arc = m > 0 ? usable(c, r, c.angle_to(s), c.angle_to(e)) : usable(c, r, c.angle_to(e), c.angle_to(s));
    if (arc && !drawable(*arc, arc->sweep())) return std::nullopt;
    return arc;
}

std::optional<Arc> arc_ser(Vec2 s, Vec2 e, double r) {
    const double chord = (e - s).len();
    if (!std::isfinite(r) || !(chord >= 1e-9) || chord / 2 - 1e-9 > std::fabs(r)) return std::nullopt;
    const double h = std::sqrt(std::max(r * r - chord * chord / 4, 0.0));
    const Vec2 u = chord > 1e-9 ? (e - s) / chord : Vec2{};
    const Vec2 mid = (s + e) * 0.5;
    // Centre left of s→e: the counter-clockwise arc from s is the smaller one.
    const Vec2 c = r > 0 ? mid + left(u) * h : mid - left(u) * h;
    return usable(c, std::fabs(r), c.angle_to(s), c.angle_to(e));
}

double bulge_from_tangent(Vec2 s, Vec2 e, Vec2 t) {
    const Vec2 d = e - s;
    if (!(d.len() >= 1e-9)) return 0.0;
    const Vec2 u = t.normalized();
    if (u == Vec2{}) return 0.0;
    // The included angle is twice the signed angle from the tangent to the chord.
    const double phi = std::atan2(u.cross(d), u.dot(d));
    return std::tan(2 * phi / 4);
}

std::optional<double> tangent_arc_bulge(Vec2 s, Vec2 e, Vec2 t) {
    const double b = bulge_from_tangent(s, e, t);
    // Straight back along the tangent the bulge is tan(π/2): about 1.6e16, or infinite.
    if (!std::isfinite(b)) return std::nullopt;
    auto arc = brivok_geom::curve::bulge_to_arc(s, e, b);
    if (!arc) return b;  // straight, or too slight a bend to be an arc
    // The sweep from the bulge itself: the stored angles of a sweep of 1e-9 or less read as a
    // full turn, whereas such a piece is all but straight and stays near its chord.
    const double sweep = 4 * std::atan(std::fabs(b));
    if (sweep <= 1e-9) return b;
    if (!drawable(arc->arc, sweep)) return std::nullopt;
    return b;
}

namespace {

// The arc an arc command drew last and the point it was drawn from: which end it stopped at is
// no part of the arc, so both faces of the arc commands note it here. The note names the
// document and holds the arc as drawn, for a handle may come again in another document or
// after an undo.
struct ArcDrawnFrom {
    std::optional<Handle> arc;
    std::uint64_t doc = 0;
    std::optional<ent::Arc> drawn;
    Vec2 from;
};

std::optional<std::uint64_t> active_doc_uid(const Session& session) {
    const auto state = session.state();
    if (!state) return std::nullopt;
    return (*state)->uid();
}

}  // namespace

void note_arc_drawn(Session& session, Handle arc, Vec2 from) {
    auto uid = active_doc_uid(session);
    auto doc = session.doc();
    if (!uid || !doc) return;
    const auto e = (*doc)->entity(arc);
    const auto* a = e ? e->kind.get_if<Type::Arc>() : nullptr;
    if (a == nullptr) return;
    session.module_state<ArcDrawnFrom>() = ArcDrawnFrom{arc, *uid, *a, from};
}

std::optional<std::pair<Vec2, Vec2>> last_curve_end(const Session& session) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    const auto* store = (*doc)->space(session.space());
    if (store == nullptr) return std::nullopt;
    const auto chunks = store->chunk_slices();
    for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk) {
        const auto& list = (*chunk)->entities;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const ent::EntityKind& kind = (*it)->kind;
            if (const auto* l = kind.get_if<Type::Line>()) {
                const Vec2 a = l->a.xy(), b = l->b.xy();
                const double len = (b - a).len();
                if (!(len > 1e-9)) continue;
                return std::pair{b, (b - a) / len};
            }
            if (const auto* a = kind.get_if<Type::Arc>()) {
                const double r = std::fabs(a->radius);
                const Vec2 dir = Vec2::from_angle(norm_angle(a->end));
                const Vec2 end = a->center.xy() + dir * r;
                // An arc is kept counter-clockwise, so one drawn clockwise ended at its start:
                // the point the arc command noted it was drawn from tells which end that was.
                const Vec2 start_dir = Vec2::from_angle(norm_angle(a->start));
                const Vec2 start = a->center.xy() + start_dir * r;
                const double tol = std::max(r, 1.0) * 1e-6;
                if (const auto* noted = session.find_module_state<ArcDrawnFrom>();
                    noted != nullptr && noted->arc == (*it)->handle && noted->doc == active_doc_uid(session) &&
                    noted->drawn == *a && noted->from.dist(end) <= tol &&
                    !(noted->from.dist(start) <= tol)) {
                    return std::pair{start, -left(start_dir)};
                }
                return std::pair{end, left(dir)};
            }
            if (const auto* p = kind.get_if<Type::LwPolyline>()) {
                if (p->closed) continue;
                const auto pieces = brivok_geom::Polyline{p->vertices, false}.segments();
                if (pieces.empty()) continue;
                return std::pair{pieces.back().end(), pieces.back().tangent(1.0)};
            }
        }
    }
    return std::nullopt;
}

}  // namespace brivok_engine::cmd::curves
