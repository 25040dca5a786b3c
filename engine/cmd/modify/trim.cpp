// TRIM and EXTEND of one object at one pick point: lines, arcs, circles and 2D polylines here,
// ellipses and splines through the curve edits.
#include "engine/cmd/modify/trim.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"
#include "geom/intersect.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::intersect::intersect_segments_ext;
using Type = ent::EntityKind::Type;
using Pieces = std::vector<ent::EntityKind>;
using Cut = std::expected<Pieces, TrimFailure>;

constexpr double kInf = std::numeric_limits<double>::infinity();
// How far EXTEND looks ahead of the moving end.
constexpr double kProbe = 1e8;

std::unexpected<TrimFailure> refused(std::string_view text, bool misses) {
    return std::unexpected(TrimFailure{kit::message(text), misses});
}

void sort_total(std::vector<double>& v) {
    std::sort(v.begin(), v.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
}

// The sweep of the counter-clockwise arc from s to e, a full turn for 1e-9 or less.
double sweep_of(double s, double e) {
    const double d = norm_angle(e - s);
    return d <= 1e-9 ? kTau : d;
}

// Every crossing of the piece with the edges, in edge order; on an ellipse's chord, the point on
// the ellipse.
template <class F>
void crossings(const Segment& piece, const EdgeSet& edges, F&& each) {
    for (std::size_t i = 0; i < edges.segments.size(); ++i) {
        for (Vec2 x : intersect_segments_ext(piece, edges.segments[i], false)) each(edges.on_curve(i, piece, x));
    }
    // A curve touching the piece, as a circle does a tangent, bows past its chords to reach it.
    edges.touches(piece, [&](Vec2 x) { each(x); });
}

// The cut around the pick among sorted cuts: the largest below it and the smallest above it, the
// given bounds when there is none. A cut equal to the pick bounds neither side.
std::pair<double, double> around(const std::vector<double>& cuts, double pick, double lo, double hi) {
    for (double c : cuts) {
        if (c < pick) lo = c;
        if (c > pick) {
            hi = c;
            break;
        }
    }
    return {lo, hi};
}

Cut trim_line(const ent::Line& line, const EdgeSet& edges, Vec2 pick) {
    const Vec2 p0 = line.a.xy();
    const Vec2 p1 = line.b.xy();
    const Vec2 d = p1 - p0;
    const double dd = d.dot(d);
    auto param = [&](Vec2 p) { return dd <= 1e-18 ? 0.0 : (p - p0).dot(d) / dd; };
    std::vector<double> cuts;
    crossings(Segment::line(p0, p1), edges, [&](Vec2 x) {
        const double t = param(x);
        if (t > 1e-9 && t < 0.999999999) cuts.push_back(t);
    });
    sort_total(cuts);
    const auto [lo, hi] = around(cuts, std::clamp(param(pick), 0.0, 1.0), 0.0, 1.0);
    if (lo == 0.0 && hi == 1.0) return refused(msg::kNoCuttingEdge, true);
    Pieces out;
    if (lo > 0.0) out.push_back(ent::Line{p0.to3(), (p0 + d * lo).to3()});
    if (hi < 1.0) out.push_back(ent::Line{(p0 + d * hi).to3(), p1.to3()});
    return out;
}

Cut trim_arc(const ent::Arc& arc, const EdgeSet& edges, Vec2 pick) {
    const Vec2 c = arc.center.xy();
    const double s = norm_angle(arc.start);
    const double e = norm_angle(arc.end);
    const double rho = std::fabs(arc.radius);
    const double sweep = sweep_of(s, e);
    auto param = [&](Vec2 p) { return turn_from_start(c, s, p); };
    std::vector<double> cuts;
    crossings(Segment::arc({c, rho, s, e}, true), edges, [&](Vec2 x) {
        const double a = param(x);
        if (a > 1e-9 && a < sweep - 1e-9) cuts.push_back(a);
    });
    sort_total(cuts);
    const auto [lo, hi] = around(cuts, std::min(param(pick), sweep), 0.0, sweep);
    if (lo == 0.0 && hi == sweep) return refused(msg::kNoCuttingEdge, true);
    Pieces out;
    if (lo > 0.0) out.push_back(ent::Arc{c.to3(), rho, s, norm_angle(s + lo)});
    if (hi < sweep) out.push_back(ent::Arc{c.to3(), rho, norm_angle(s + hi), e});
    return out;
}

Segment full_circle(Vec2 c, double r) { return Segment::arc({c, r, 0.0, kTau - 1e-12}, true); }

Cut trim_circle(const ent::Circle& circle, const EdgeSet& edges, Vec2 pick) {
    const Vec2 c = circle.center.xy();
    const double rho = std::fabs(circle.radius);
    std::vector<double> angles;
    crossings(full_circle(c, rho), edges, [&](Vec2 x) { angles.push_back(norm_angle(c.angle_to(x))); });
    sort_total(angles);
    std::vector<double> distinct;
    for (double a : angles) {
        if (distinct.empty() || !(std::fabs(a - distinct.back()) < 1e-9)) distinct.push_back(a);
    }
    // Crossed once, the circle is refused and stays; not crossed at all, it misses every edge.
    if (distinct.size() < 2) return refused(msg::kCircleTwoCuts, distinct.empty());
    const double q = norm_angle(c.angle_to(pick));
    const std::size_t n = distinct.size();
    std::optional<std::pair<double, double>> picked;
    for (std::size_t i = 1; i <= n; ++i) {
        const double a = distinct[i - 1];
        const double b = distinct[i % n];
        const double span = norm_angle(b - a);
        const double rel = norm_angle(q - a);
        if (rel <= (span <= 1e-9 ? kTau : span) + 1e-12 || kTau - rel < 1e-12) picked = {a, b};
    }
    if (!picked) return refused(msg::kCircleTwoCuts, false);
    return Pieces{ent::Arc{c.to3(), rho, norm_angle(picked->second), norm_angle(picked->first)}};
}

ent::LwPolyline polyline_piece(std::vector<PolyVertex> vertices) {
    ent::LwPolyline p;
    p.vertices = std::move(vertices);
    return p;
}

Cut trim_polyline(const ent::LwPolyline& poly, const EdgeSet& edges, Vec2 pick) {
    const WidePieces wide = wide_pieces(poly);
    const std::vector<Segment>& pieces = wide.pieces;
    if (pieces.empty()) return refused(msg::kNoCuttingEdge, true);
    double total = 0.0;
    std::vector<double> cuts;
    double pick_at = 0.0;
    double nearest = kInf;
    for (const Segment& s : pieces) {
        const double len = s.len();
        crossings(s, edges, [&](Vec2 x) { cuts.push_back(total + param_on(s, x) * len); });
        const Vec2 q = s.closest(pick);
        if (q.dist(pick) < nearest) {
            nearest = q.dist(pick);
            pick_at = total + param_on(s, q) * len;
        }
        total += len;
    }
    if (poly.closed) {
        // A loop has no ends: a cut at its first vertex is a cut like any other, found at 0 or L.
        for (double& c : cuts) {
            if (c <= 1e-9 || c >= total - 1e-9) c = 0.0;
        }
    } else {
        std::erase_if(cuts, [&](double c) { return !(c > 1e-9 && c < total - 1e-9); });
    }
    sort_total(cuts);
    if (cuts.empty()) return refused(msg::kNoCuttingEdge, true);
    const auto [lo, hi] = around(cuts, pick_at, -kInf, kInf);
    std::vector<std::vector<PolyVertex>> parts;
    if (!poly.closed) {
        if (lo == -kInf && hi == kInf) return refused(msg::kNoCuttingEdge, true);
        if (lo != -kInf) parts.push_back(sub_polyline(pieces, 0.0, lo, wide.widths, wide.held));
        if (hi != kInf) parts.push_back(sub_polyline(pieces, hi, total, wide.widths, wide.held));
    } else {
        // A loop cut once would leave a piece of no length from the cut back to itself.
        if (cuts.back() - cuts.front() <= 1e-9) return refused(msg::kPolylineTwoCuts, false);
        const double from = hi == kInf ? cuts.front() + total : hi;
        const double to = (lo == -kInf ? cuts.back() - total : lo) + total;
        std::vector<Segment> twice = pieces;
        twice.insert(twice.end(), pieces.begin(), pieces.end());
        std::vector<Widths> widths = wide.widths;
        widths.insert(widths.end(), wide.widths.begin(), wide.widths.end());
        std::vector<HeldEnds> held = wide.held;
        held.insert(held.end(), wide.held.begin(), wide.held.end());
        parts.push_back(from > total ? sub_polyline(twice, from - total, to - total, widths, held)
                                     : sub_polyline(twice, from, to, widths, held));
    }
    Pieces out;
    for (auto& v : parts) {
        if (v.size() >= 2) out.push_back(polyline_piece(std::move(v)));
    }
    return out;
}

// The object looked up for an edit: a copy, the space that holds it, and the edges around it.
struct Target {
    ent::Entity entity;
    brivok_doc::Space space;
    EdgeSet edges;
};

// The vertex an open polyline's end is extended away from: the nearest one before it along the
// polyline that lies apart from it (a repeated end vertex gives no direction); the end itself
// when every vertex coincides.
std::size_t end_neighbour(const std::vector<PolyVertex>& v, bool last) {
    const std::size_t n = v.size();
    const std::size_t end = last ? n - 1 : 0;
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t i = last ? n - 1 - k : k;
        if (v[i].p.dist(v[end].p) > 1e-9) return i;
    }
    return end;
}

// Where the edges that can matter lie: the object's box for a trim; for an extension the box of
// the object and of the probes from both of its ends (an arc's whole circle); none when any edge
// may matter (the extension of other kinds).
std::optional<Bounds2> reach(const brivok_doc::Drawing& drawing, const ent::Entity& e, bool extend) {
    if (!extend) return select::bounds_of(drawing, e, std::nullopt);
    auto probes = [](Vec2 a, Vec2 b, Vec2 y, Vec2 z) {
        // the piece a-b, and the probes from a away from y and from b away from z
        const Vec2 ua = a.dist(y) > 1e-9 ? (a - y) / a.dist(y) : Vec2{};
        const Vec2 ub = b.dist(z) > 1e-9 ? (b - z) / b.dist(z) : Vec2{};
        return Bounds2::from_points({a, b, a + ua * kProbe, b + ub * kProbe});
    };
    if (const auto* l = e.kind.get_if<Type::Line>()) {
        return probes(l->a.xy(), l->b.xy(), l->b.xy(), l->a.xy());
    }
    if (const auto* a = e.kind.get_if<Type::Arc>()) {
        const Vec2 c = a->center.xy();
        const double r = std::fabs(a->radius);
        return Bounds2::of(c - Vec2{r, r}, c + Vec2{r, r});
    }
    if (const auto* p = e.kind.get_if<Type::LwPolyline>(); p != nullptr && !p->closed && p->vertices.size() >= 2) {
        const auto& v = p->vertices;
        const std::size_t n = v.size();
        Bounds2 box = select::bounds_of(drawing, e, std::nullopt)
                          .union_with(probes(v[0].p, v[n - 1].p, v[end_neighbour(v, false)].p,
                                             v[end_neighbour(v, true)].p));
        // An arc at an end goes on round its circle.
        for (const std::size_t k : {std::size_t{0}, n - 2}) {
            if (const auto arc = brivok_geom::curve::bulge_to_arc(v[k].p, v[k + 1].p, v[k].bulge)) {
                const Vec2 r(arc->arc.radius, arc->arc.radius);
                box = box.union_with(Bounds2::of(arc->arc.center - r, arc->arc.center + r));
            }
        }
        return box;
    }
    return std::nullopt;
}

// No document, a locked layer, no such object, then the edges (only those that can reach the
// object, found through the spatial index, where that is known).
std::expected<Target, EngineError> target(const Session& session, Handle handle, const EdgeOpts& opts, bool extend) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    const auto e = drawing.entity(handle);
    if (e) {
        internal::LockTest locks;
        if (locks.locked(drawing, e->common.layer)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
    } else {
        return std::unexpected(kit::message(brivok_engine::msg::kNoSuchObject));
    }
    std::optional<Bounds2> box = reach(drawing, *e, extend);
    if (box && !box->is_empty()) {
        // A margin over the measured box: splines are measured on chords, and crossings count
        // within a small tolerance of an end.
        Bounds2 b = *box;
        const double m = 1e-3 + 1e-6 * (b.width() + b.height() + std::fabs(b.min.x) + std::fabs(b.min.y) +
                                        std::fabs(b.max.x) + std::fabs(b.max.y));
        b = Bounds2::of(b.min - Vec2{m, m}, b.max + Vec2{m, m});
        const bool finite =
            std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
        box = finite ? std::optional(b) : std::nullopt;
    } else {
        box.reset();
    }
    const brivok_doc::Space space = *drawing.space_of(handle);
    auto edges = edge_set(session, opts, handle, box, &space);
    if (!edges) return std::unexpected(edges.error());
    return Target{*e, space, std::move(*edges)};
}

// The end that moves (the nearer to the pick; a tie moves the start) and the nearest edge point
// strictly ahead of it along u within the probe's reach.
std::optional<Vec2> ahead(Vec2 m, Vec2 u, const EdgeSet& edges) {
    std::optional<Vec2> best;
    double best_d = kInf;
    crossings(Segment::line(m, m + u * kProbe), edges, [&](Vec2 x) {
        if ((x - m).dot(u) <= 1e-9) return;
        const double d = x.dist(m);
        if (d < best_d) {
            best_d = d;
            best = x;
        }
    });
    return best;
}

Vec2 unit(Vec2 from, Vec2 to) { return from.dist(to) > 1e-9 ? (to - from) / from.dist(to) : Vec2{}; }

std::expected<ent::EntityKind, EngineError> no_edge() { return std::unexpected(kit::message(msg::kNoEdge)); }

std::expected<ent::EntityKind, EngineError> extend_line(const ent::Line& line, const EdgeSet& edges,
                                                        Vec2 pick) {
    const Vec2 p0 = line.a.xy();
    const Vec2 p1 = line.b.xy();
    const bool end = pick.dist(p1) < pick.dist(p0);
    const Vec2 m = end ? p1 : p0;
    const Vec2 o = end ? p0 : p1;
    const auto x = ahead(m, unit(o, m), edges);
    if (!x) return no_edge();
    return end ? ent::Line{o.to3(), x->to3()} : ent::Line{x->to3(), o.to3()};
}

// The angle on its circle that a counter-clockwise arc from s to e reaches at the nearest edge
// beyond the end that moves: the start turning clockwise, or the end counter-clockwise.
std::optional<double> arc_reach(Vec2 c, double rho, double s, double e, bool move_start, const EdgeSet& edges) {
    const double stored = norm_angle(e - s);
    const double limit = (stored <= 1e-9 ? kTau : stored) + 1e-12;
    auto key = [](double d) { return d <= 1e-9 ? kTau : d; };
    std::optional<double> best;
    double best_key = kInf;
    crossings(full_circle(c, rho), edges, [&](Vec2 x) {
        const double a = norm_angle(c.angle_to(x));
        const double rel = norm_angle(a - s);
        if (!(rel > limit && kTau - rel >= 1e-12)) return;
        const double k = key(move_start ? norm_angle(s - a) : norm_angle(a - e));
        if (k < best_key) {
            best_key = k;
            best = a;
        }
    });
    return best;
}

std::expected<ent::EntityKind, EngineError> extend_arc(const ent::Arc& arc, const EdgeSet& edges,
                                                       Vec2 pick) {
    const Vec2 c = arc.center.xy();
    const double s = norm_angle(arc.start);
    const double e = norm_angle(arc.end);
    const double rho = std::fabs(arc.radius);
    const bool move_start = pick.dist(c + Vec2::from_angle(s) * rho) <= pick.dist(c + Vec2::from_angle(e) * rho);
    const auto best = arc_reach(c, rho, s, e, move_start, edges);
    if (!best) return no_edge();
    return move_start ? ent::Arc{c.to3(), rho, *best, e} : ent::Arc{c.to3(), rho, s, *best};
}

std::expected<ent::EntityKind, EngineError> extend_polyline(const ent::LwPolyline& poly, const EdgeSet& edges,
                                                            Vec2 pick) {
    const std::size_t n = poly.vertices.size();
    const bool last = pick.dist(poly.vertices[n - 1].p) < pick.dist(poly.vertices[0].p);
    const std::size_t moving = last ? n - 1 : 0;
    const std::size_t neighbour = end_neighbour(poly.vertices, last);
    // An arc at the end goes on round its circle, its bulge growing with it: followed along its
    // chord it would be drawn on another circle.
    const std::size_t held = last ? n - 2 : 0;
    if (neighbour == (last ? n - 2 : 1)) {
        const PolyVertex& from = poly.vertices[held];
        if (const auto arc = brivok_geom::curve::bulge_to_arc(from.p, poly.vertices[held + 1].p, from.bulge)) {
            const auto& a = arc->arc;
            const bool move_start = (from.bulge > 0) != last;
            const double s = norm_angle(a.start);
            const double e = norm_angle(a.end);
            const auto to = arc_reach(a.center, a.radius, s, e, move_start, edges);
            if (!to) return no_edge();
            ent::LwPolyline out = poly;
            out.vertices[moving].p = a.point_at_angle(*to);
            const double sweep = norm_angle(move_start ? e - *to : *to - s);
            out.vertices[held].bulge = std::copysign(std::tan(sweep / 4.0), from.bulge);
            taper_on(out.vertices[held], !last, sweep / norm_angle(e - s));
            return out;
        }
    }
    const Vec2 m = poly.vertices[moving].p;
    const auto x = ahead(m, unit(poly.vertices[neighbour].p, m), edges);
    if (!x) return no_edge();
    ent::LwPolyline out = poly;
    out.vertices[moving].p = *x;
    // A piece of no length that grows runs straight on: its bulge drew nothing before.
    const std::size_t next = last ? n - 2 : 1;
    if (neighbour == next) {
        const Vec2 fixed = poly.vertices[neighbour].p;
        taper_on(out.vertices[last ? n - 2 : 0], !last, fixed.dist(*x) / fixed.dist(m));
    }
    if (poly.vertices[next].p.dist(m) <= 1e-9) out.vertices[last ? next : moving].bulge = 0.0;
    return out;
}

}  // namespace

std::expected<std::vector<Handle>, TrimFailure> trim(Session& session, Handle handle, Vec2 pick, const EdgeOpts& opts) {
    auto t = target(session, handle, opts, false);
    if (!t) return std::unexpected(TrimFailure{t.error(), false});
    const ent::EntityKind& kind = t->entity.kind;
    Cut pieces = [&]() -> Cut {
        switch (kind.type()) {
            case Type::Line: return trim_line(*kind.get_if<Type::Line>(), t->edges, pick);
            case Type::Arc: return trim_arc(*kind.get_if<Type::Arc>(), t->edges, pick);
            case Type::Circle: return trim_circle(*kind.get_if<Type::Circle>(), t->edges, pick);
            case Type::LwPolyline: return trim_polyline(*kind.get_if<Type::LwPolyline>(), t->edges, pick);
            default: return modify2::trim_other(kind, t->edges.segments, pick, &t->edges);
        }
    }();
    if (!pieces) return std::unexpected(pieces.error());
    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(TrimFailure{access.error(), false});
    auto made = replace_by_pieces(access->write(), t->space, t->entity, std::move(*pieces));
    if (!made) return std::unexpected(TrimFailure{EngineError::from(made.error()), false});
    return *made;
}

std::expected<std::vector<Handle>, brivok_doc::DocError> replace_by_pieces(brivok_doc::Drawing& drawing,
                                                                         const brivok_doc::Space& space,
                                                                         const ent::Entity& source,
                                                                         std::vector<ent::EntityKind> pieces) {
    const auto was = std::make_shared<const ent::Entity>(source);
    std::vector<Handle> made;
    std::vector<std::pair<Handle, Handle>> made_of;
    for (ent::EntityKind& k : pieces) {
        auto added = drawing.add_as_is(space, source.common, curves::on_plane_of(source.kind, std::move(k)));
        if (!added) return std::unexpected(added.error());
        made.push_back(*added);
        made_of.emplace_back(source.handle, *added);
    }
    // Drawn where the object was drawn (not over what covered it), and grouped as it was.
    drawing.replace_by_heirs(source.handle, made);
    drawing.carry_kept(made_of);
    const assoc::Replaced replaced{was, made};
    assoc::follow_pieces(drawing, {&replaced, 1});
    return made;
}

std::expected<void, EngineError> extend(Session& session, Handle handle, Vec2 pick, const EdgeOpts& opts) {
    auto t = target(session, handle, opts, true);
    if (!t) return std::unexpected(t.error());
    const ent::EntityKind& kind = t->entity.kind;
    const auto* poly = kind.get_if<Type::LwPolyline>();
    std::expected<ent::EntityKind, EngineError> longer =
        kind.type() == Type::Line  ? extend_line(*kind.get_if<Type::Line>(), t->edges, pick)
        : kind.type() == Type::Arc ? extend_arc(*kind.get_if<Type::Arc>(), t->edges, pick)
        : poly != nullptr && !poly->closed && poly->vertices.size() >= 2
            ? extend_polyline(*poly, t->edges, pick)
            : modify2::extend_other(kind, t->edges.segments, pick, &t->edges);
    if (!longer) return std::unexpected(longer.error());
    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    auto done = access->write().modify_entity(
        handle, [&](ent::Entity& e) { e.kind = curves::on_plane_of(e.kind, std::move(*longer)); });
    if (!done) return std::unexpected(EngineError::from(done.error()));
    return {};
}

bool trim_mode(const Session& session) {
    auto doc = session.doc();
    if (!doc) return true;
    const auto* v = (*doc)->header.get("TRIMMODE");
    const auto value = v != nullptr ? v->as_i64() : std::nullopt;
    return !(value && *value == 0);
}

}  // namespace brivok_engine::cmd::modify
