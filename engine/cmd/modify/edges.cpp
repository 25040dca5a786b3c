// The cutting and boundary edges of TRIM and EXTEND, and positions along pieces.
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_set>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using Type = ent::EntityKind::Type;

// How far edges are lengthened, and how far rays reach either way.
constexpr double kReach = 1e8;
// The end angle of a full-turn arc piece.
constexpr double kFullEnd = kTau - 1e-12;

Segment full_turn(Vec2 center, double radius) { return Segment::arc({center, std::fabs(radius), 0.0, kFullEnd}, true); }

void chords(const std::vector<Vec2>& points, std::vector<Segment>& out) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) out.push_back(Segment::line(points[i], points[i + 1]));
}

// An ellipse as chords over equal steps of its parameter, each sagging at most 1e-4 of the major
// axis from the curve, noted for crossings to be taken onto it.
void ellipse_chords(const brivok_geom::curve::Ellipse& e, EdgeSet& out) {
    const double sweep = brivok_geom::curve::full_sweep(e.start, e.end);
    if (!std::isfinite(e.start) || !std::isfinite(sweep) || !e.major.is_finite() || !std::isfinite(e.ratio)) return;
    const double most = 2.0 * std::acos(1.0 - 1e-4);
    const std::size_t n = static_cast<std::size_t>(std::clamp(std::ceil(sweep / most), 8.0, 1e6));
    const double step = sweep / static_cast<double>(n);
    EdgeSet::Curved c{e, out.segments.size(), n, e.start, step};
    Vec2 prev = e.point_at(e.start);
    for (std::size_t k = 1; k <= n; ++k) {
        const Vec2 next = e.point_at(e.start + step * static_cast<double>(k));
        out.segments.push_back(Segment::line(prev, next));
        prev = next;
    }
    out.curved.push_back(c);
}

void prim_to_segments(const ent::Prim& prim, EdgeSet& set) {
    std::vector<Segment>& out = set.segments;
    if (const auto* s = prim.as<ent::Prim::Seg>()) {
        out.push_back(s->seg);
    } else if (const auto* c = prim.as<ent::Prim::Circle>()) {
        out.push_back(full_turn(c->center, c->radius));
    } else if (const auto* e = prim.as<ent::Prim::Ellipse>()) {
        ellipse_chords(e->ellipse, set);
    } else if (const auto* sp = prim.as<ent::Prim::Spline>()) {
        const std::size_t first = out.size();
        chords(sp->spline.tessellate(1e-4), out);
        if (sp->spline.is_valid() && out.size() > first) set.curved.push_back({sp->spline, first, out.size() - first});
    } else if (const auto* r = prim.as<ent::Prim::Ray>()) {
        if (r->dir.len() > 0) set.reaching.push_back({out.size(), r->base, r->dir.normalized()});
        // A ray starts at its base: nothing lies behind it to cut or reach.
        out.push_back(Segment::line(r->ray ? r->base : r->base - r->dir * kReach, r->base + r->dir * kReach));
    } else if (const auto* poly = prim.as<ent::Prim::Polygon>()) {
        const std::size_t n = poly->points.size();
        for (std::size_t i = 0; i < n; ++i) out.push_back(Segment::line(poly->points[i], poly->points[(i + 1) % n]));
    }
}

// The lengthened pieces of a line, arc or open 2D polyline; false for every other kind (and a
// polyline without pieces), which then serves as it is.
bool lengthened(const ent::EntityKind& kind, EdgeSet& set) {
    std::vector<Segment>& out = set.segments;
    if (const auto* l = kind.get_if<Type::Line>()) {
        const Vec2 a = l->a.xy();
        const Vec2 b = l->b.xy();
        const Vec2 u = a.dist(b) > 1e-9 ? (b - a) / a.dist(b) : Vec2{};
        if (u.len() > 0) set.reaching.push_back({out.size(), a, u});
        out.push_back(Segment::line(a - u * kReach, b + u * kReach));
        return true;
    }
    if (const auto* a = kind.get_if<Type::Arc>()) {
        out.push_back(full_turn(a->center.xy(), a->radius));
        return true;
    }
    if (const auto* p = kind.get_if<Type::LwPolyline>()) {
        if (p->closed) return false;
        std::vector<Segment> pieces = p->polyline().segments();
        if (pieces.empty()) return false;
        auto grow = [](Segment& s, bool at_start) {
            if (const auto* l = s.as_line()) {
                const Vec2 u = l->dir();
                s = at_start ? Segment::line(l->a - u * kReach, l->b) : Segment::line(l->a, l->b + u * kReach);
            } else {
                const auto& arc = s.as_arc()->arc;
                s = full_turn(arc.center, arc.radius);
            }
        };
        auto reach = [&](std::size_t k) {
            if (const auto* l = pieces[k].as_line(); l != nullptr && l->a.dist(l->b) > 1e-9) {
                set.reaching.push_back({out.size() + k, l->a, l->dir()});
            }
        };
        reach(0);
        if (pieces.size() > 1) reach(pieces.size() - 1);
        grow(pieces.front(), true);
        grow(pieces.back(), false);
        out.insert(out.end(), pieces.begin(), pieces.end());
        return true;
    }
    return false;
}

// The loops of a hatch as pieces, but for the loops that follow `self`: such a loop is the
// object's own outline again, which would cut the object at each of its own corners.
bool hatch_loops_apart(const ent::EntityKind& kind, Handle self, EdgeSet& set) {
    const auto* h = kind.get_if<Type::Hatch>();
    if (h == nullptr) return false;
    for (const ent::HatchLoop& loop : h->loops) {
        if (std::find(loop.sources.begin(), loop.sources.end(), self) != loop.sources.end()) continue;
        for (const Segment& s : brivok_geom::Polyline{loop.vertices, true}.segments()) set.segments.push_back(s);
    }
    return true;
}

}  // namespace

namespace {

// The ellipse or spline whose chord segment i is, if any.
const EdgeSet::Curved* chord_curve(const std::vector<EdgeSet::Curved>& curved, std::size_t i) {
    const auto it = std::upper_bound(curved.begin(), curved.end(), i,
                                     [](std::size_t k, const EdgeSet::Curved& c) { return k < c.first; });
    if (it == curved.begin()) return nullptr;
    const EdgeSet::Curved& c = *std::prev(it);
    return i < c.first + c.count ? &c : nullptr;
}

// The far-reaching piece that segment i is, if any.
const EdgeSet::Reaching* reaching_at(const std::vector<EdgeSet::Reaching>& reaching, std::size_t i) {
    const auto it = std::lower_bound(reaching.begin(), reaching.end(), i,
                                     [](const EdgeSet::Reaching& r, std::size_t k) { return r.index < k; });
    return it != reaching.end() && it->index == i ? &*it : nullptr;
}

// The crossing of a straight or circular piece with the line through p along the unit u that lies
// nearest x, when it lies near x; else x.
Vec2 onto_line(const Segment& piece, Vec2 p, Vec2 u, Vec2 x) {
    std::optional<Vec2> best;
    auto take = [&](Vec2 c) {
        if (!best || c.dist(x) < best->dist(x)) best = c;
    };
    if (const auto* l = piece.as_line()) {
        const Vec2 d = l->b - l->a;
        const double den = d.cross(u);
        if (std::fabs(den) > 1e-300) take(l->a + d * ((p - l->a).cross(u) / den));
    } else {
        const auto& arc = piece.as_arc()->arc;
        const Vec2 foot = p + u * (arc.center - p).dot(u);
        const double h2 = arc.radius * arc.radius - foot.dist(arc.center) * foot.dist(arc.center);
        const double w = std::sqrt(std::max(h2, 0.0));
        take(foot - u * w);
        take(foot + u * w);
    }
    const double near = 1e-6 * (1.0 + x.len());
    return best && std::isfinite(best->x) && std::isfinite(best->y) && best->dist(x) <= near ? *best : x;
}

// How far along a piece with direction `along` its crossing with a chord may lie from its crossing
// with the chord's curve (direction `edge` there): what a chord strays from its curve, the more the
// shallower the two cross.
double stray_along(const EdgeSet::Curved& c, Vec2 along, Vec2 edge) {
    const auto* ellipse = std::get_if<brivok_geom::curve::Ellipse>(&c.curve);
    const double stray = ellipse ? 2e-4 * ellipse->major.len() : 1e-3;
    const double a = along.len();
    const double e = edge.len();
    const double sine = a > 0 && e > 0 ? std::fabs(along.cross(edge)) / (a * e) : 1.0;
    return stray / std::max(sine, 0.01);
}

// A chord's curve near a crossing x of the chord: its point and derivative at a parameter, the
// parameter a walk along it starts from, how far the walk may go (as for a straight piece), and
// the size that distances are measured against.
struct CurveWalk {
    const brivok_geom::curve::Ellipse* ellipse = nullptr;
    const brivok_geom::Spline* spline = nullptr;
    double start = 0.0, lo = 0.0, hi = 0.0, scale = 1.0;

    Vec2 point(double s) const { return ellipse ? ellipse->point_at(s) : spline->eval(s); }
    Vec2 derivative(double s) const { return ellipse ? ellipse->derivative(s) : spline->derivative(s); }
};

CurveWalk walk_of(const EdgeSet::Curved& c, std::size_t i, Vec2 x) {
    CurveWalk w;
    w.ellipse = std::get_if<brivok_geom::curve::Ellipse>(&c.curve);
    w.spline = std::get_if<brivok_geom::Spline>(&c.curve);
    w.scale = 1.0 + x.len();
    if (w.ellipse) {
        const double sa = c.t0 + c.step * static_cast<double>(i - c.first);
        const Vec2 a = w.point(sa);
        const double chord = a.dist(w.point(sa + c.step));
        w.start = sa + c.step * (chord > 0 ? std::clamp(a.dist(x) / chord, 0.0, 1.0) : 0.0);
        w.lo = sa - 2.0 * std::fabs(c.step);
        w.hi = sa + 3.0 * std::fabs(c.step);
        w.scale += w.ellipse->major.len() + w.ellipse->center.len();
    } else {
        w.start = curves::spline_param_of(*w.spline, x);
        std::tie(w.lo, w.hi) = w.spline->domain();
    }
    return w;
}

}  // namespace

double EdgeSet::on_curve(std::size_t i, brivok_base::FunctionRef<Vec2(double)> point,
                         brivok_base::FunctionRef<Vec2(double)> derivative, double t, double lo, double hi) const {
    if (const Reaching* r = reaching_at(reaching, i)) {
        // Newton's steps along the curve toward the line itself.
        const Vec2 x = point(t);
        double u = t;
        for (int k = 0; k < 30; ++k) {
            const double f = r->dir.cross(point(u) - r->point);
            const double slope = r->dir.cross(derivative(u));
            if (!(std::fabs(slope) > 1e-300)) return t;
            const double du = f / slope;
            u -= du;
            if (!std::isfinite(u) || u < lo || u > hi) return t;
            if (std::fabs(du) <= 1e-15 * (1.0 + std::fabs(u))) break;
        }
        const Vec2 p = point(u);
        const double scale = 1.0 + x.len() + r->point.len();
        return std::fabs(r->dir.cross(p - r->point)) <= 1e-9 * scale && p.dist(x) <= 1e-6 * scale ? u : t;
    }
    const Curved* c = chord_curve(curved, i);
    if (c == nullptr) return t;
    const Vec2 x = point(t);
    const CurveWalk edge = walk_of(*c, i, x);
    auto edge_point = [&](double s) { return edge.point(s); };
    auto edge_derivative = [&](double s) { return edge.derivative(s); };
    double s = edge.start;
    const double s_lo = edge.lo, s_hi = edge.hi, scale = edge.scale;
    // Newton's steps on both parameters toward the point the two curves share.
    double u = t;
    for (int k = 0; k < 30; ++k) {
        const Vec2 gap = point(u) - edge_point(s);
        const Vec2 a = derivative(u);
        const Vec2 b = -edge_derivative(s);
        const double det = a.cross(b);
        if (!(std::fabs(det) > 1e-300)) return t;
        const double du = -gap.cross(b) / det;
        const double ds = -a.cross(gap) / det;
        u += du;
        s += ds;
        if (!std::isfinite(u) || !std::isfinite(s) || u < lo || u > hi || s < s_lo || s > s_hi) return t;
        if (std::fabs(du) <= 1e-15 * (1.0 + std::fabs(u)) && std::fabs(ds) <= 1e-15 * (1.0 + std::fabs(s))) break;
    }
    // Met, and near this chord's crossing rather than another one further along.
    const Vec2 p = point(u);
    const double reach = stray_along(*c, derivative(u), edge_derivative(s));
    return p.dist(edge_point(s)) <= 1e-9 * scale && p.dist(x) <= reach + 1e-9 * scale ? u : t;
}

bool EdgeSet::runs_along(std::size_t i, brivok_base::FunctionRef<Vec2(double)> point, double t, double h) const {
    const Curved* c = chord_curve(curved, i);
    if (c == nullptr) return false;
    for (const double u : {t - h, t, t + h}) {
        const Vec2 p = point(u);
        const CurveWalk edge = walk_of(*c, i, p);
        // Newton's steps toward the foot of p on the chord's curve.
        double s = edge.start;
        for (int k = 0; k < 30; ++k) {
            const Vec2 d = edge.derivative(s);
            const double dd = d.dot(d);
            if (!(dd > 1e-300)) return false;
            const double ds = (p - edge.point(s)).dot(d) / dd;
            s = std::clamp(s + ds, edge.lo, edge.hi);
            if (!std::isfinite(s)) return false;
            if (std::fabs(ds) <= 1e-15 * (1.0 + std::fabs(s))) break;
        }
        if (!(edge.point(s).dist(p) <= 1e-9 * edge.scale)) return false;
    }
    return true;
}

double carrier_distance(const Segment& piece, Vec2 p, Vec2& grad) {
    if (const auto* l = piece.as_line()) {
        const Vec2 u = (l->b - l->a).normalized();
        grad = {-u.y, u.x};
        return u.cross(p - l->a);
    }
    const auto& arc = piece.as_arc()->arc;
    const Vec2 r = p - arc.center;
    const double len = r.len();
    grad = len > 0 ? r / len : Vec2{};
    return len - arc.radius;
}

bool EdgeSet::is_chord(std::size_t i) const { return chord_curve(curved, i) != nullptr; }

void EdgeSet::touches(const Segment& piece, brivok_base::FunctionRef<void(Vec2)> each) const {
    auto distance = [&](Vec2 p, Vec2& grad) { return carrier_distance(piece, p, grad); };
    for (const Curved& c : curved) {
        // How far a chord may lie off its curve: an ellipse's sag is 1e-4 of its major axis, a
        // spline's 1e-4.
        const auto* ellipse = std::get_if<brivok_geom::curve::Ellipse>(&c.curve);
        const double sag = ellipse ? 1e-4 * ellipse->major.len() : 1e-4;
        for (std::size_t i = c.first; i < c.first + c.count; ++i) {
            const auto* chord = segments[i].as_line();
            if (chord == nullptr) continue;
            Vec2 grad;
            const double da = distance(chord->a, grad);
            const double db = distance(chord->b, grad);
            // A chord that reaches the piece's line or circle is met by the crossings themselves;
            // one farther off it than its curve strays leaves the curve no room to touch it.
            const double room = 2.0 * sag + 1e-9 * (1.0 + chord->a.len());
            if (!(da * db > 0.0) || std::min(std::fabs(da), std::fabs(db)) > room) continue;
            const CurveWalk walk = walk_of(c, i, chord->a);
            double lo = walk.ellipse ? c.t0 + c.step * static_cast<double>(i - c.first) : walk.start;
            double hi = walk.ellipse ? lo + c.step : curves::spline_param_of(*walk.spline, chord->b);
            // The curve's nearest approach over the chord: where it runs along the piece.
            auto slope = [&](double s) {
                Vec2 g;
                distance(walk.point(s), g);
                return g.dot(walk.derivative(s));
            };
            auto off = [&](double s) {
                Vec2 g;
                return distance(walk.point(s), g);
            };
            auto report = [&](Vec2 q) {
                const Vec2 foot = piece.closest(q);
                if (foot.dist(q) <= 1e-9 * walk.scale) each(foot);
            };
            touch_or_graze(slope, off, lo, hi, da, 1e-9 * walk.scale, [&](double t) { report(walk.point(t)); });
        }
    }
}

namespace {

// The root of f between a and b, where f(a) and f(b) differ in sign, by bisection.
double sign_change_root(brivok_base::FunctionRef<double(double)> f, double a, double b) {
    double f_a = f(a);
    for (int k = 0; k < 60; ++k) {
        const double mid = (a + b) / 2.0;
        const double f_mid = f(mid);
        if (f_a * f_mid <= 0.0) {
            b = mid;
        } else {
            a = mid;
            f_a = f_mid;
        }
    }
    return (a + b) / 2.0;
}

}  // namespace

void touch_or_graze(brivok_base::FunctionRef<double(double)> slope, brivok_base::FunctionRef<double(double)> off,
                    double lo, double hi, double side, double tol, brivok_base::FunctionRef<void(double)> each) {
    if (!(slope(lo) * slope(hi) < 0.0)) return;
    const double nearest = sign_change_root(slope, lo, hi);
    const double f_near = off(nearest);
    if (std::fabs(f_near) <= tol) {
        each(nearest);
    } else if (f_near * side < 0.0) {
        // Bowed right across: two shallow crossings that the chords miss.
        each(sign_change_root(off, lo, nearest));
        each(sign_change_root(off, nearest, hi));
    }
}

Vec2 EdgeSet::on_curve(std::size_t i, const Segment& piece, Vec2 x) const {
    if (const Reaching* r = reaching_at(reaching, i)) return onto_line(piece, r->point, r->dir, x);
    const Curved* found = chord_curve(curved, i);
    if (found == nullptr) return x;
    const Curved& c = *found;
    // The signed distance from the piece's line or circle, and its gradient.
    auto distance = [&](Vec2 p, Vec2& grad) {
        if (const auto* l = piece.as_line()) {
            const Vec2 u = (l->b - l->a).normalized();
            grad = {u.y, -u.x};
            return (p - l->a).cross(u);
        }
        const auto& arc = piece.as_arc()->arc;
        const Vec2 r = p - arc.center;
        const double len = r.len();
        grad = len > 0 ? r / len : Vec2{};
        return len - arc.radius;
    };
    // The curve's point and tangent at a parameter, where its walk starts, and how far it may go.
    const CurveWalk walk = walk_of(c, i, x);
    auto point = [&](double t) { return walk.point(t); };
    auto tangent = [&](double t) { return walk.derivative(t); };
    double t = walk.start;
    const double lo = walk.lo, hi = walk.hi, scale = walk.scale;
    // Newton's steps along the curve toward the piece.
    for (int k = 0; k < 30; ++k) {
        Vec2 grad;
        const double f = distance(point(t), grad);
        const double slope = grad.dot(tangent(t));
        if (!(std::fabs(slope) > 1e-300)) return x;
        const double dt = f / slope;
        t -= dt;
        if (!std::isfinite(t) || t < lo || t > hi) return x;
        if (std::fabs(dt) <= 1e-15 * (1.0 + std::fabs(t))) break;
    }
    Vec2 grad;
    const Vec2 p = point(t);
    // On the piece, and the crossing of this chord, not another one further along: within what
    // a chord may stray from its curve.
    const double off = distance(p, grad);
    const double reach = stray_along(c, Vec2{-grad.y, grad.x}, tangent(t));
    return std::fabs(off) <= 1e-9 * scale && p.dist(x) <= reach + 1e-9 * scale ? p : x;
}

std::expected<EdgeSet, EngineError> edge_set(const Session& session, const EdgeOpts& opts, Handle self,
                                             const std::optional<Bounds2>& near,
                                             const brivok_doc::Space* self_space) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    // The edges lie on the sheet of the object they cut or bound, which a call by handle may name
    // in another space than the current one.
    const brivok_doc::Space space = self_space != nullptr ? *self_space : drawing.space_of(self).value_or(session.space());
    if (drawing.space(space) == nullptr) return std::unexpected(EngineError::no_document());
    EdgeSet out;
    if (opts.edges && opts.edges->empty()) return out;
    // Without lengthening, an edge can only cut an object whose box its own box meets, so the
    // spatial index may narrow the scan; lengthened edges reach too far for that.
    const bool narrow = near.has_value() && !opts.extend_edges && !near->is_empty();
    const auto index = narrow ? select::index_for(drawing, space) : nullptr;
    std::unordered_set<Handle> listed;
    if (opts.edges) listed.insert(opts.edges->begin(), opts.edges->end());
    const Bounds2 rect = narrow ? *near : Bounds2::of({-INFINITY, -INFINITY}, {INFINITY, INFINITY});
    select::candidates(drawing, space, index.get(), rect, true, false, [&](const select::Candidate& c) {
        const ent::Entity& e = *c.entity;
        if (e.handle == self || !drawing.is_visible(e)) return true;
        if (opts.edges && !listed.contains(e.handle)) return true;
        if (opts.extend_edges && lengthened(e.kind, out)) return true;
        if (hatch_loops_apart(e.kind, self, out)) return true;
        for (const ent::Prim& p : e.kind.prims()) prim_to_segments(p, out);
        return true;
    });
    return out;
}

double param_on(const Segment& piece, Vec2 p) {
    if (const auto* l = piece.as_line()) {
        const Vec2 d = l->b - l->a;
        const double l2 = d.dot(d);
        return l2 <= 1e-18 ? 0.0 : std::clamp((p - l->a).dot(d) / l2, 0.0, 1.0);
    }
    const auto& a = *piece.as_arc();
    const double rel = turn_from_start(a.arc.center, a.arc.start, p);
    const double t = std::clamp(rel / a.arc.sweep(), 0.0, 1.0);
    return a.ccw ? t : 1.0 - t;
}

double turn_from_start(Vec2 centre, double start, Vec2 p) {
    const double turn = norm_angle(norm_angle(centre.angle_to(p)) - norm_angle(start));
    return kTau - turn < internal::kZero ? 0.0 : turn;
}

WidePieces wide_pieces(const ent::LwPolyline& poly) {
    WidePieces out;
    std::vector<std::size_t> starts;
    out.pieces = poly.polyline().segments(starts);
    out.widths.reserve(starts.size());
    out.held.reserve(starts.size());
    const std::size_t n = poly.vertices.size();
    for (std::size_t i : starts) {
        const PolyVertex& v = poly.vertices[i];
        out.widths.push_back({v.start_width, v.end_width});
        out.held.push_back({v.p, poly.vertices[(i + 1) % n].p, v.bulge});
    }
    return out;
}

std::vector<PolyVertex> held_vertices(std::span<const Segment> pieces, std::span<const std::optional<HeldEnds>> held,
                                      bool closed) {
    // What finding a point again from an arc's centre and angles can be off by.
    const auto rounding = [](const Segment& piece, Vec2 p) {
        const auto* a = piece.as_arc();
        return 1e-12 * (1.0 + p.len() + (a != nullptr ? a->arc.center.len() + a->arc.radius : 0.0));
    };
    curves::Chain chain;
    chain.segments.assign(pieces.begin(), pieces.end());
    chain.closed = closed;
    std::vector<PolyVertex> out = chain.vertices();
    const std::size_t n = std::min(pieces.size(), held.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (held[i]) {
            out[i].p = held[i]->start;
            out[i].bulge = held[i]->bulge;
        } else if (const std::size_t before = i > 0 ? i - 1 : n - 1;
                   (i > 0 || closed) && held[before] && held[before]->end.dist(out[i].p) <= rounding(pieces[i], out[i].p)) {
            // Only a rounding apart: across a real gap the later piece's own start stays.
            out[i].p = held[before]->end;
        }
    }
    if (!closed && n > 0 && n == pieces.size() && held[n - 1]) out.back().p = held[n - 1]->end;
    return out;
}

void taper_on(PolyVertex& piece, bool start_moves, double ratio) {
    double& fixed = start_moves ? piece.end_width : piece.start_width;
    double& moved = start_moves ? piece.start_width : piece.end_width;
    if (!std::isfinite(ratio) || fixed == moved) return;
    moved = std::max(0.0, fixed + (moved - fixed) * ratio);
}

std::vector<PolyVertex> sub_polyline(std::span<const Segment> pieces, double from, double to,
                                     std::span<const Widths> widths, std::span<const HeldEnds> held) {
    std::vector<PolyVertex> out;
    double before = 0.0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Segment& s = pieces[k];
        const double b = before;
        const double e = s.len();
        before += e;
        if (e <= 1e-15 || b >= to - 1e-12 || from + 1e-12 >= b + e) continue;
        const double l = std::clamp((from - b) / e, 0.0, 1.0);
        const double h = std::clamp((to - b) / e, 0.0, 1.0);
        // An end the interval reaches to a rounding is the piece's own end.
        const HeldEnds* own = k < held.size() ? &held[k] : nullptr;
        const bool from_start = own != nullptr && from <= b + 1e-12;
        const bool to_end = own != nullptr && to >= b + e - 1e-12;
        const Vec2 start = from_start ? own->start : s.at(l);
        const Vec2 end = to_end ? own->end : s.at(h);
        double bulge = 0.0;
        if (from_start && to_end) {
            bulge = own->bulge;
        } else if (const auto* a = s.as_arc()) {
            const double q = std::tan((h - l) * a->arc.sweep() / 4.0);
            bulge = a->ccw ? q : -q;
        }
        const Widths w = k < widths.size() ? widths[k] : Widths{};
        auto width_at = [&](double t) { return t <= 0.0 ? w.start : t >= 1.0 ? w.end : w.start + (w.end - w.start) * t; };
        if (out.empty() || out.back().p.dist(start) > 1e-9) out.push_back({start, 0.0, 0.0, 0.0});
        out.back().bulge = bulge;
        out.back().start_width = width_at(l);
        out.back().end_width = width_at(h);
        out.push_back({end, 0.0, 0.0, 0.0});
    }
    return out;
}

}  // namespace brivok_engine::cmd::modify
