// The offset geometry of OFFSET: the parallel copy of one entity kind at a distance.
#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/offset.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "geom/intersect.hpp"
#include "geom/polyline.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Segment;
using brivok_geom::Vec3;
using Type = ent::EntityKind::Type;

using internal::kZero;
constexpr double kRadiusFloor = 1e-12;
// A refitted spline passes through at most this many samples plus its last, or through more for
// a spline of many control points (so many per control point), whose bends the fewer would miss.
constexpr std::size_t kSplineSamples = 40;
constexpr std::size_t kSamplesPerControl = 4;

// The left normal of the direction, or (0, 0) for a direction of 1e-9 or less.
Vec2 left_normal(Vec2 dir) {
    const Vec2 u = dir.normalized();
    return {-u.y, u.x};
}

// +d on the left of the direction (or on its line), -d on its right.
double side_sign(Vec2 dir, Vec2 from, Vec2 side, double d) { return dir.cross(side - from) < 0.0 ? -d : d; }

std::optional<double> new_radius(Vec2 centre, double r, Vec2 side, double d) {
    const double out = side.dist(centre) < r ? r - d : r + d;
    if (!(out > kRadiusFloor)) return std::nullopt;
    return out;
}

// Crossing number of the point against the closed polygon of the points (fewer than 3: outside).
bool inside(std::span<const Vec2> poly, Vec2 p) {
    if (poly.size() < 3) return false;
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[j];
        const Vec2 b = poly[i];
        if ((a.y > p.y) == (b.y > p.y)) continue;
        const double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
        if (x > p.x) in = !in;
    }
    return in;
}

// +d when the point lies left of the sampled curve where it passes nearest (the earliest chord on
// ties), else -d. Judged locally, as a polyline is: a chord closing the curve, or its middle,
// can lie on the other side of the point from the part next to it.
double side_of_samples(std::span<const Vec2> points, Vec2 side, double d) {
    double best = std::numeric_limits<double>::infinity();
    double s = d;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Segment chord = Segment::line(points[i - 1], points[i]);
        if (!(chord.len() > kZero)) continue;
        const Vec2 q = chord.closest(side);
        if (const double dist = q.dist(side); dist < best) {
            best = dist;
            s = side_sign(points[i] - points[i - 1], q, side, d);
        }
    }
    return s;
}

ent::LwPolyline straight_polyline(const std::vector<Vec2>& points, bool closed) {
    ent::LwPolyline out;
    out.closed = closed;
    out.vertices.reserve(points.size());
    for (Vec2 p : points) out.vertices.push_back(brivok_geom::PolyVertex{p, 0.0, 0.0, 0.0});
    return out;
}

std::optional<ent::EntityKind> offset_ellipse(const ent::Ellipse& e, double d, Vec2 side) {
    const brivok_geom::curve::Ellipse curve{e.center.xy(), e.major.xy(), e.ratio, e.start, e.end};
    const double tol = e.major.xy().len() * 0.001;
    std::vector<Vec2> points;
    curve.tessellate(tol, points);
    const double sweep = brivok_geom::norm_angle(e.end - e.start);
    const bool closed = sweep <= kZero || std::fabs(sweep - brivok_geom::kTau) <= kZero;
    // A whole ellipse has no inward offset as far as its half minor axis or farther: it would
    // shrink past its middle.
    if (closed && inside(points, side) && d >= e.major.xy().len() * std::fabs(e.ratio)) return std::nullopt;
    return straight_polyline(offset_points(points, side_of_samples(points, side, d), closed), closed);
}

// The sweep of an arc piece from a to b in its direction of travel, taken as the value nearest
// the piece's own sweep (a joint that runs past the arc's end turns it back instead of around).
double travel_sweep(const Segment::Arc& a, Vec2 from, Vec2 to) {
    const Vec2 c = a.arc.center;
    const double ta = std::atan2(from.y - c.y, from.x - c.x);
    const double tb = std::atan2(to.y - c.y, to.x - c.x);
    double sweep = brivok_geom::norm_angle(a.ccw ? tb - ta : ta - tb);
    if (sweep - a.arc.sweep() > brivok_geom::kPi) sweep -= brivok_geom::kTau;
    return a.ccw ? sweep : -sweep;
}

// Where the offset piece `cur` starts after `prev`: its own start when they touch, else the
// crossing of the two taken whole (lines and circles) nearest prev's end, else its own start.
Vec2 join_point(const Segment& prev, const Segment& cur) {
    const Vec2 end = prev.end();
    const Vec2 start = cur.start();
    if (end.dist(start) <= kZero) return start;
    const auto crossings = brivok_geom::intersect::intersect_segments_ext(prev, cur, true);
    if (crossings.empty()) return start;
    Vec2 best = crossings[0];
    for (Vec2 p : crossings) {
        if (p.dist(end) < best.dist(end)) best = p;
    }
    return best;
}

// A straight piece shorter than what the offset takes off it at its corners (a small chamfer on
// the inside of the offset) comes out of its joints running back against the piece it comes from,
// a loop the offset curve ties round itself: such a piece goes and its neighbours meet directly,
// where they cross. The first and last piece of an open polyline stay, as do those whose
// neighbours never cross.
void drop_pieces_run_back(std::span<const Segment> pieces, std::vector<Segment>& moved,
                          std::vector<std::size_t>& kept, std::vector<brivok_geom::PolyVertex>& vertices,
                          bool closed) {
    for (;;) {
        const std::size_t n = moved.size();
        if (n <= (closed ? 3u : 2u)) return;
        std::optional<std::size_t> back;
        for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1) && !back; ++i) {
            const auto* line = pieces[kept[i]].as_line();
            if (line == nullptr) continue;
            const Vec2 now = vertices[(i + 1) % vertices.size()].p - vertices[i].p;
            if (now.dot(line->b - line->a) >= 0.0) continue;
            const Segment& before = moved[(i + n - 1) % n];
            const Segment& after = moved[(i + 1) % n];
            if (!brivok_geom::intersect::intersect_segments_ext(before, after, true).empty()) back = i;
        }
        if (!back) return;
        const std::size_t i = *back;
        const Vec2 joint = join_point(moved[(i + n - 1) % n], moved[(i + 1) % n]);
        if (closed && i == n - 1) {
            vertices[0].p = joint;
            vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            vertices[i].p = joint;
            vertices[i].bulge = vertices[i + 1].bulge;
            vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(i + 1));
        }
        moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(i));
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Whether every straight piece of a closed offset runs against (or no longer along) the piece it
// comes from; false without straight pieces.
bool inside_out(std::span<const Segment> pieces, std::span<const std::size_t> kept,
                std::span<const brivok_geom::PolyVertex> vertices) {
    const std::size_t n = vertices.size();
    std::size_t straight = 0;
    for (std::size_t i = 0; i < kept.size() && i < n; ++i) {
        const auto* line = pieces[kept[i]].as_line();
        if (line == nullptr) continue;
        ++straight;
        const Vec2 now = vertices[(i + 1) % n].p - vertices[i].p;
        if (now.dot(line->b - line->a) > 1e-12 * (line->b - line->a).dot(line->b - line->a)) return false;
    }
    return straight > 0;
}

// Whether a loop of signed area `before` came out of its offset with no area on the same side; a
// loop that encloses nothing to begin with is not judged.
bool collapsed(double before, double after) {
    constexpr double kFlat = 1e-9;  // of the source's area
    if (!(std::fabs(before) > 0.0)) return false;
    const double same_side = before < 0.0 ? -after : after;
    return !(same_side > kFlat * std::fabs(before));
}

constexpr int kLoopSamples = 8;
constexpr std::size_t kMostLoopCrossings = 32;

// How many of the points spread over the chain of pieces between the distances a and b from its
// start (its ends are where it crosses) lie nearer the source than the offset distance: the loop
// an offset ties where the source is narrower than twice the distance comes that near.
int offset_loop_near_samples(std::span<const Segment> chain, std::span<const double> at, double a, double b,
                             std::span<const Segment> source, double d) {
    const double near = d * (1.0 - 1e-6);
    const double total = at.back();
    int count = 0;
    for (int k = 1; k <= kLoopSamples; ++k) {
        double x = a + (b - a) * k / (kLoopSamples + 1);
        if (x > total) x -= total;  // round the closing vertex of a loop
        const auto i = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end() - 1, x) - at.begin()) - 1;
        const double len = at[i + 1] - at[i];
        const Vec2 q = chain[i].at(len > 0.0 ? std::clamp((x - at[i]) / len, 0.0, 1.0) : 0.0);
        if (std::ranges::any_of(source, [&](const Segment& s) { return q.dist(s.closest(q)) < near; })) ++count;
    }
    return count;
}

// An offset whose pieces cross where the source is narrower than twice the distance (the arms of
// a U offset inward past their middle) loses the loops it ties there, cut off at the crossing, as
// those lie nearer the source than the distance; a loop of a closed offset may also be what is
// left, the rest of it being the loop that comes too near. The widths of the pieces stay theirs.
void cut_offset_loops(ent::LwPolyline& out, std::span<const Segment> source, double d) {
    for (std::size_t guard = 0; guard < 4 * out.vertices.size() + 4; ++guard) {
        const WidePieces w = wide_pieces(out);
        const std::size_t n = w.pieces.size();
        if (n < 3) return;
        std::vector<double> at{0.0};
        for (const Segment& s : w.pieces) at.push_back(at.back() + s.len());
        const double total = at.back();
        // Where the pieces cross, as distances along the chain; pieces are tried in the order of
        // their boxes' left sides, against those whose boxes reach over theirs.
        std::vector<brivok_geom::Bounds2> box;
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i) {
            box.push_back(w.pieces[i].bounds());
            order[i] = i;
        }
        std::ranges::sort(order, {}, [&](std::size_t i) { return box[i].min.x; });
        std::vector<std::pair<double, double>> crossings;
        for (std::size_t oi = 0; oi < n; ++oi) {
            for (std::size_t oj = oi + 1; oj < n && box[order[oj]].min.x <= box[order[oi]].max.x + kZero; ++oj) {
                const std::size_t i = std::min(order[oi], order[oj]);
                const std::size_t j = std::max(order[oi], order[oj]);
                if (box[j].min.y > box[i].max.y + kZero || box[i].min.y > box[j].max.y + kZero) continue;
                const bool after = j == i + 1;
                const bool closing = out.closed && i == 0 && j == n - 1;
                for (const Vec2 x : brivok_geom::intersect::intersect_segments(w.pieces[i], w.pieces[j])) {
                    // Neighbours meet at their joint.
                    if ((after && x.dist(w.pieces[i].end()) <= kZero) ||
                        (closing && x.dist(w.pieces[i].start()) <= kZero)) {
                        continue;
                    }
                    const double a = at[i] + param_on(w.pieces[i], x) * (at[i + 1] - at[i]);
                    const double b = at[j] + param_on(w.pieces[j], x) * (at[j + 1] - at[j]);
                    if (b - a > kZero) crossings.emplace_back(a, b);
                }
            }
        }
        // An offset crossing itself at many places (a long contour offset far) is left as it is:
        // judging every loop against the whole source would take too long.
        if (crossings.size() > kMostLoopCrossings) return;
        std::ranges::sort(crossings);
        // A loop that no other crossing lies on goes when any of it comes too near; one holding
        // another, or crossing it, holds both the part that comes too near and the part that
        // stays, so it goes only when most of it comes too near, and after the simple ones.
        auto simple = [&](double from, double to) {
            auto inside = [&](double x) {
                if (x < from - kZero) x += total;
                return x > from + kZero && x < to - kZero;
            };
            return std::ranges::none_of(crossings, [&](const auto& c) { return inside(c.first) || inside(c.second); });
        };
        auto goes = [&](double from, double to, bool simple_only) {
            const int near = offset_loop_near_samples(w.pieces, at, from, to, source, d);
            return simple(from, to) ? near > 0 : !simple_only && 2 * near > kLoopSamples;
        };
        auto part = [&](double from, double to) { return sub_polyline(w.pieces, from, to, w.widths, w.held); };
        std::optional<std::vector<PolyVertex>> cut;
        for (const bool simple_only : {true, false}) {
            for (const auto& [a, b] : crossings) {
                std::vector<PolyVertex> v;
                if (goes(a, b, simple_only)) {
                    v = out.closed ? part(b, total) : part(0.0, a);
                    std::vector<PolyVertex> rest = out.closed ? part(0.0, a) : part(b, total);
                    if (!v.empty() && !rest.empty() && v.back().p.dist(rest.front().p) <= 1e-9) v.pop_back();
                    v.insert(v.end(), rest.begin(), rest.end());
                } else if (out.closed && goes(b, total + a, simple_only)) {
                    v = part(a, b);
                } else {
                    continue;
                }
                if (out.closed && v.size() > 1 && v.back().p.dist(v.front().p) <= 1e-9) v.pop_back();
                if (v.size() >= 2) {
                    cut = std::move(v);
                    break;
                }
            }
            if (cut) break;
        }
        if (!cut) return;
        out.vertices = std::move(*cut);
    }
}

std::optional<ent::EntityKind> offset_polyline(const ent::LwPolyline& source, double d, Vec2 side) {
    std::vector<std::size_t> starts;
    const std::vector<Segment> pieces = source.polyline().segments(starts);
    if (pieces.empty()) return std::nullopt;
    // The side is judged against the nearest piece, the earliest on ties.
    std::size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    Vec2 foot;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Vec2 q = pieces[i].closest(side);
        if (const double dist = q.dist(side); dist < best) {
            best = dist;
            nearest = i;
            foot = q;
        }
    }
    const double s = pieces[nearest].tangent(0.5).cross(side - foot) > 0.0 ? d : -d;

    curves::Chain chain;
    chain.closed = source.closed;
    std::vector<std::size_t> kept;  // the piece each offset piece comes from
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (auto moved = pieces[i].offset(s)) {
            chain.segments.push_back(*moved);
            kept.push_back(i);
        }
    }
    std::vector<Segment>& moved = chain.segments;
    if (moved.empty()) return std::nullopt;
    std::vector<brivok_geom::PolyVertex> vertices = chain.vertices();
    for (std::size_t i = source.closed ? 0 : 1; i < moved.size(); ++i) {
        vertices[i].p = join_point(moved[(i + moved.size() - 1) % moved.size()], moved[i]);
    }
    drop_pieces_run_back(pieces, moved, kept, vertices, source.closed);
    const std::size_t n = moved.size();
    // An arc piece whose ends moved to joints keeps its centre and radius: its bulge follows the new ends.
    for (std::size_t i = 0; i < n; ++i) {
        const auto* arc = moved[i].as_arc();
        const Vec2 to = vertices[(i + 1) % vertices.size()].p;
        if (arc != nullptr && (vertices[i].p != moved[i].start() || to != moved[i].end())) {
            vertices[i].bulge = std::tan(travel_sweep(*arc, vertices[i].p, to) / 4.0);
        }
    }
    // Each piece keeps the widths of the one it comes from, also when others went.
    for (std::size_t i = 0; i < n; ++i) {
        vertices[i].start_width = source.vertices[starts[kept[i]]].start_width;
        vertices[i].end_width = source.vertices[starts[kept[i]]].end_width;
    }
    ent::LwPolyline out;
    out.vertices = std::move(vertices);
    out.closed = source.closed;
    out.const_width = source.const_width;
    // A loop offset inward past its middle comes out turned round, every straight piece running
    // back against the one it comes from (or shrunk to a point): there is no such offset.
    if (source.closed && inside_out(pieces, kept, out.vertices)) return std::nullopt;
    // Nor when it comes out flat or wound the other way, as when its rounded ends vanished and the
    // sides that are left passed each other (those never cross, so no piece runs back).
    if (source.closed && collapsed(source.polyline().area(), out.polyline().area())) return std::nullopt;
    cut_offset_loops(out, pieces, d);
    return out;
}

// Every count/n-th point from the first, then the last, when there are more than n.
std::vector<Vec2> decimate(std::vector<Vec2> points, std::size_t n) {
    const std::size_t count = points.size();
    if (count <= n) return points;
    std::vector<Vec2> out;
    out.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) out.push_back(points[i * count / n]);
    out.push_back(points.back());
    return out;
}

std::optional<ent::EntityKind> offset_spline(const brivok_geom::Spline& spline, double d, Vec2 side) {
    const std::vector<Vec2> points = spline.tessellate(0.001);
    if (points.empty()) return std::nullopt;
    const double s = side_of_samples(points, side, d);
    const std::size_t n = std::max(kSplineSamples, kSamplesPerControl * spline.control.size());
    const std::vector<Vec2> samples = decimate(offset_points(points, s, spline.closed), n);
    return ent::EntityKind(brivok_geom::Spline::from_fit(samples, spline.closed));
}

}  // namespace

double through_distance(const ent::EntityKind& kind, Vec2 p) {
    if (const auto* l = kind.get_if<Type::Line>()) return curves::dist_inf({l->a.xy(), l->b.xy()}, p);
    if (const auto* a = kind.get_if<Type::Arc>()) return std::fabs(p.dist(a->center.xy()) - std::fabs(a->radius));
    if (const auto* s = kind.get_if<Type::Spline>(); s != nullptr && s->is_valid()) {
        return s->eval(curves::spline_param_of(*s, p)).dist(p);
    }
    return curves::kind_distance(kind, p);
}

std::vector<Vec2> offset_points(std::span<const Vec2> points, double s, bool closed) {
    const std::size_t n = points.size();
    if (n == 0) return {};
    if (n == 1) return {closed ? points[0] : points[0] + Vec2{0.0, s}};
    std::vector<Vec2> out;
    out.reserve(n);
    const Vec2 closing = points[1] - points[n - 2];
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 chord;
        if (i == 0) {
            chord = closed ? closing : points[1] - points[0];
        } else if (i == n - 1) {
            chord = closed ? closing : points[n - 1] - points[n - 2];
        } else {
            chord = points[i + 1] - points[i - 1];
        }
        out.push_back(points[i] + left_normal(chord) * s);
    }
    return out;
}

namespace {

// The offset in the plane.
std::optional<ent::EntityKind> flat_offset(const ent::EntityKind& kind, double d, Vec2 side) {
    switch (kind.type()) {
        case Type::Line: {
            const auto* l = kind.get_if<Type::Line>();
            const Vec2 a = l->a.xy();
            const Vec2 b = l->b.xy();
            const Vec2 shift = left_normal(b - a) * side_sign(b - a, a, side, d);
            return ent::EntityKind(ent::Line{(a + shift).to3(), (b + shift).to3()});
        }
        case Type::Circle: {
            const auto* c = kind.get_if<Type::Circle>();
            auto r = new_radius(c->center.xy(), c->radius, side, d);
            if (!r) return std::nullopt;
            return ent::EntityKind(ent::Circle{c->center.xy().to3(), *r});
        }
        case Type::Arc: {
            const auto* a = kind.get_if<Type::Arc>();
            auto r = new_radius(a->center.xy(), a->radius, side, d);
            if (!r) return std::nullopt;
            return ent::EntityKind(
                ent::Arc{a->center.xy().to3(), *r, brivok_geom::norm_angle(a->start), brivok_geom::norm_angle(a->end)});
        }
        case Type::Ray:
        case Type::XLine: {
            ent::RayLine r = *kind.as<ent::RayLine>();
            const Vec2 p = r.base.xy();
            const Vec2 v = r.dir.xy();
            r.base = (p + left_normal(v) * side_sign(v, p, side, d)).to3();
            return kind.type() == Type::Ray ? ent::EntityKind::of<Type::Ray>(r) : ent::EntityKind::of<Type::XLine>(r);
        }
        case Type::Ellipse: return offset_ellipse(*kind.get_if<Type::Ellipse>(), d, side);
        case Type::LwPolyline: return offset_polyline(*kind.get_if<Type::LwPolyline>(), d, side);
        case Type::Spline: return offset_spline(*kind.get_if<Type::Spline>(), d, side);
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<ent::EntityKind> offset_kind(const ent::EntityKind& kind, double d, Vec2 side) {
    auto made = flat_offset(kind, d, side);
    if (!made) return made;
    return curves::on_plane_of(kind, std::move(*made));
}

}  // namespace brivok_engine::cmd::modify
