// Fillet and chamfer of 2D polylines: every corner at once, and one corner between two segments
// of a polyline or between an end segment and a line.
#include <algorithm>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/modify/fillet.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/session.hpp"
#include "geom/intersect.hpp"
#include "geom/polyline.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = modify::msg;
using brivok_geom::PolyVertex;
using brivok_geom::Segment;
using brivok_geom::kPi;
using modify::ChamferCut;
using Type = ent::EntityKind::Type;
using fillet_pline::Outcome;

constexpr double kStraight = 1e-12;
using modify::internal::kZero;

bool straight(const PolyVertex& v) { return std::fabs(v.bulge) <= kStraight; }

// The unit vector from a to b; zero when they lie within 1e-9.
Vec2 toward(Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const double l = d.len();
    return l <= kZero ? Vec2{} : d / l;
}

bool is_zero(Vec2 v) { return v.x == 0.0 && v.y == 0.0; }

// The signed turn from the travel into a vertex (against u) to the travel out of it (along w).
double turn(Vec2 u, Vec2 w) { return std::atan2(u.y * w.x - u.x * w.y, -u.x * w.x - u.y * w.y); }

// ---- all corners at once ----

// What every corner of the polyline gives up on each side, with the corner's leg directions.
struct Cuts {
    std::vector<double> before, after;
    std::vector<Vec2> u, w;
    std::vector<double> bulge;
};

// Zeroes the cuts of both corners of every segment too short to hold them, in vertex order.
void drop_overlaps(const std::vector<PolyVertex>& v, bool closed, Cuts& c) {
    const std::size_t n = v.size();
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t k = 0; k < segments; ++k) {
        const std::size_t j = (k + 1) % n;
        if (c.after[k] + c.before[j] > v[k].p.dist(v[j].p) + kZero) {
            c.before[k] = c.after[k] = 0.0;
            c.before[j] = c.after[j] = 0.0;
        }
    }
}

// The vertex list with each cut corner replaced by its two cut points; counts the corners. A cut
// that takes a whole segment (within the slack of the overlap test) puts its point on the next
// one: the two are one vertex, which starts the piece that follows, so no piece of no length is
// left (nor at a closed seam).
std::vector<PolyVertex> rebuild(const std::vector<PolyVertex>& v, bool closed, const Cuts& c, std::size_t& count) {
    std::vector<PolyVertex> out;
    out.reserve(v.size() * 2);
    const auto append = [&out](const PolyVertex& x) {
        if (!out.empty() && out.back().p.dist(x.p) <= kZero) {
            out.back() = {out.back().p, x.bulge, x.start_width, x.end_width};
        } else {
            out.push_back(x);
        }
    };
    count = 0;
    const std::size_t n = v.size();
    for (std::size_t k = 0; k < n; ++k) {
        // What is left of the piece from this vertex keeps the widths it had there: a taper
        // runs on between its cut ends as it ran between its vertices.
        PolyVertex piece = v[k];
        if (closed || k + 1 < n) {
            const double len = v[k].p.dist(v[(k + 1) % n].p);
            const double cut_end = c.before[(k + 1) % n];
            if (len > kZero && len - cut_end > kZero) {
                modify::taper_on(piece, false, (len - cut_end) / len);
                modify::taper_on(piece, true, (len - cut_end - c.after[k]) / (len - cut_end));
            }
        }
        if (c.before[k] <= kStraight && c.after[k] <= kStraight) {
            append(piece);
            continue;
        }
        const Vec2 o = v[k].p;
        append({o + c.before[k] * c.u[k], c.bulge[k], piece.start_width, piece.start_width});
        // The corner's own two points stay two, however small its arc.
        out.push_back({o + c.after[k] * c.w[k], 0.0, piece.start_width, piece.end_width});
        ++count;
    }
    if (closed && out.size() > 2 && out.back().p.dist(out.front().p) <= kZero) out.pop_back();
    return out;
}

// The polyline record of an entity, or "Select a 2D polyline.".
std::expected<ent::LwPolyline, EngineError> polyline_of(const ent::Entity& e) {
    const auto* p = e.kind.get_if<Type::LwPolyline>();
    if (p == nullptr) return std::unexpected(other(msg::kSelect2dPolyline));
    return *p;
}

// The vertices with each run of vertices on one point (and a closed polyline's last vertex on
// its first) as one corner: the run's first, with the bulge and widths of the piece that leaves
// the run. A piece of no length has no direction, so a corner on a repeated vertex would be
// passed over.
std::vector<PolyVertex> corner_vertices(const std::vector<PolyVertex>& v, bool closed) {
    std::vector<PolyVertex> out;
    out.reserve(v.size());
    for (const PolyVertex& x : v) {
        if (!out.empty() && out.back().p.dist(x.p) <= kZero) {
            out.back().bulge = x.bulge;
            out.back().start_width = x.start_width;
            out.back().end_width = x.end_width;
        } else {
            out.push_back(x);
        }
    }
    if (closed) {
        while (out.size() > 1 && out.back().p.dist(out.front().p) <= kZero) out.pop_back();
    }
    return out;
}

// Cuts the corners of the polyline with `corner(u, w, cuts, k)` deciding each candidate, then
// writes the polyline back when any corner was cut.
template <class Corner>
std::expected<std::size_t, EngineError> cut_corners(Session& session, Handle handle, ent::LwPolyline poly,
                                                    Corner&& corner) {
    const std::vector<PolyVertex> v = corner_vertices(poly.vertices, poly.closed);
    const std::size_t n = v.size();
    if (n < 3) return std::size_t{0};
    Cuts c{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0), std::vector<Vec2>(n), std::vector<Vec2>(n),
           std::vector<double>(n, 0.0)};
    const std::size_t first = poly.closed ? 0 : 1;
    const std::size_t last = poly.closed ? n : n - 1;
    for (std::size_t k = first; k < last; ++k) {
        const std::size_t i = (k + n - 1) % n;
        const std::size_t j = (k + 1) % n;
        if (!straight(v[i]) || !straight(v[k])) continue;
        const Vec2 u = toward(v[k].p, v[i].p);
        const Vec2 w = toward(v[k].p, v[j].p);
        if (is_zero(u) || is_zero(w)) continue;
        c.u[k] = u;
        c.w[k] = w;
        corner(u, w, c, k);
    }
    drop_overlaps(v, poly.closed, c);
    std::size_t count = 0;
    std::vector<PolyVertex> out = rebuild(v, poly.closed, c, count);
    // Nothing cut: the drawing stays the same value, so the command records no step.
    if (count == 0) return count;
    poly.vertices = std::move(out);
    auto w = set_kind(session, handle, std::move(poly));
    if (!w) return std::unexpected(w.error());
    return count;
}

// ---- one corner ----

// A corner piece: the cut point on the first leg, the one on the second, and the bulge between.
struct Piece {
    Vec2 a;
    Vec2 b;
    double bulge = 0.0;

    // 0.0 - bulge, not -bulge: a chamfer's straight piece keeps bulge +0.
    Piece swapped() const { return {b, a, 0.0 - bulge}; }
};

struct Leg {
    Vec2 u;  // unit, from the corner toward the kept part
    double len = 0.0;
};

Leg leg(Vec2 q, Vec2 far) {
    const double l = q.dist(far);
    return {l <= kZero ? Vec2{} : (far - q) / l, l};
}

std::expected<Piece, EngineError> corner(Vec2 q, Leg l1, Leg l2, double r, const std::optional<ChamferCut>& chamfer) {
    if (is_zero(l1.u) || is_zero(l2.u)) return std::unexpected(other(msg::kKeptEnd));
    double d1 = 0.0;
    double d2 = 0.0;
    double bulge = 0.0;
    if (chamfer) {
        auto d = chamfer->distances(l1.u, l2.u);
        if (!d) return std::unexpected(d.error());
        std::tie(d1, d2) = *d;
    } else if (r > kStraight) {
        const double half = std::acos(std::clamp(l1.u.dot(l2.u), -1.0, 1.0)) / 2.0;
        if (half < kZero || std::fabs(kPi / 2.0 - half) < kZero) return std::unexpected(other(msg::kParallelOrInLine));
        d1 = d2 = modify::fillet_setback(l1.u, l2.u, r);
        bulge = std::tan(turn(l1.u, l2.u) / 4.0);
    }
    if (d2 > l2.len + kZero || d1 > l1.len + kZero || !std::isfinite(d1) || !std::isfinite(d2)) {
        return std::unexpected(other(chamfer ? msg::kChamferTooLarge : msg::kRadiusTooLarge));
    }
    return Piece{q + d1 * l1.u, q + d2 * l2.u, bulge};
}

// Appends a vertex, or hands its bulge to the last one when both points coincide: within the
// slack by which a cut may pass the far end of its leg, or a cut of a whole leg far from the
// origin would leave a sliver turning back.
void push_point(std::vector<PolyVertex>& list, const PolyVertex& v) {
    if (!list.empty() && list.back().p.dist(v.p) <= kZero) {
        list.back().bulge = v.bulge;
        return;
    }
    list.push_back(v);
}

// The pieces of a polyline with the vertex each starts at. Straight pieces between coincident
// vertices are left out, so the piece index alone does not name a vertex.
struct Pieces {
    std::vector<Segment> segments;
    std::vector<std::size_t> start;
};

Pieces pieces_of(const ent::LwPolyline& p) {
    Pieces out;
    out.segments = p.polyline().segments(out.start);
    return out;
}

double piece_distance(const Segment& s, Vec2 p) {
    if (const auto* a = s.as_arc()) return a->arc.closest(p).dist(p);
    const auto& l = *s.as_line();
    const Vec2 d = l.b - l.a;
    const double len2 = d.dot(d);
    if (len2 <= 1e-18) return l.a.dist(p);
    const double t = std::clamp((p - l.a).dot(d) / len2, 0.0, 1.0);
    return (l.a + t * d).dist(p);
}

// The index of the piece nearest the point (the earliest on ties).
std::optional<std::size_t> picked_segment(const Pieces& pieces, Vec2 p) {
    std::optional<std::size_t> best;
    double best_d = 0.0;
    for (std::size_t i = 0; i < pieces.segments.size(); ++i) {
        const double d = piece_distance(pieces.segments[i], p);
        if (!best || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// The corner piece as its own line or arc in the polyline's space.
std::expected<Outcome, EngineError> add_loose(Session& session, const ent::Entity& source, Handle handle,
                                              const Piece& piece) {
    auto kind = [&]() -> std::optional<ent::EntityKind> {
        if (auto arc = brivok_geom::curve::bulge_to_arc(piece.a, piece.b, piece.bulge)) {
            return curves::on_plane_of(source.kind,
                                       ent::Arc{arc->arc.center.to3(), arc->arc.radius, arc->arc.start, arc->arc.end});
        }
        if (piece.a.near(piece.b, kStraight)) return std::nullopt;
        return curves::on_plane_of(source.kind, ent::Line{piece.a.to3(), piece.b.to3()});
    }();
    if (!kind) return Outcome{Outcome::Kind::Nothing, {}};
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Space space = (*d)->space_of(handle).value_or(session.space());
    d->reset();
    auto h = push_entity(session, space, source.common, std::move(*kind));
    if (!h) return std::unexpected(h.error());
    return Outcome{Outcome::Kind::Made, *h};
}

std::expected<Outcome, EngineError> same_polyline(Session& session, const ent::Entity& e, Handle handle, Vec2 p1,
                                                  Vec2 p2, double r, const std::optional<ChamferCut>& chamfer,
                                                  bool trim) {
    const auto& poly = *e.kind.get_if<Type::LwPolyline>();
    const Pieces pieces = pieces_of(poly);
    const auto i = picked_segment(pieces, p1);
    const auto j = picked_segment(pieces, p2);
    if (!i || !j) return std::unexpected(other(msg::kSelectTwoSegments));
    if (*i == *j) return std::unexpected(other(msg::kTwoDifferentSegments));
    const std::size_t s = pieces.segments.size();
    // Which piece is E (earlier along the polyline), which F, and whether the first pick chose E.
    auto after = [&](std::size_t a, std::size_t step) -> std::optional<std::size_t> {
        if (poly.closed) return (a + step) % s;
        if (a + step < s) return a + step;
        return std::nullopt;
    };
    std::size_t ei = 0;
    std::size_t fi = 0;
    bool first_is_e = true;
    bool adjacent = true;
    if (after(*i, 1) == *j) {
        ei = *i, fi = *j;
    } else if (after(*j, 1) == *i) {
        ei = *j, fi = *i, first_is_e = false;
    } else if (after(*i, 2) == *j) {
        ei = *i, fi = *j, adjacent = false;
    } else if (after(*j, 2) == *i) {
        ei = *j, fi = *i, first_is_e = false, adjacent = false;
    } else {
        return std::unexpected(other(msg::kSegmentsAdjacent));
    }
    const Segment& se = pieces.segments[ei];
    const Segment& sf = pieces.segments[fi];
    if (!se.is_line() || !sf.is_line()) return std::unexpected(other(msg::kStraightSegments));
    Vec2 q = se.end();
    if (!adjacent) {
        auto x = brivok_geom::intersect::line_line_infinite(se.start(), se.end(), sf.start(), sf.end());
        if (!x) return std::unexpected(other(msg::kSegmentsParallel));
        q = x->point;
    }
    const Leg le = leg(q, se.start());
    const Leg lf = leg(q, sf.end());
    auto made = first_is_e ? corner(q, le, lf, r, chamfer) : corner(q, lf, le, r, chamfer);
    if (!made) return std::unexpected(made.error());
    const Piece piece = first_is_e ? *made : made->swapped();
    if (!trim) return add_loose(session, e, handle, piece);

    std::vector<PolyVertex> v = poly.vertices;
    const std::size_t n = v.size();
    std::size_t e_start = pieces.start[ei];
    std::size_t f_start = pieces.start[fi];
    if (poly.closed) {
        std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(e_start), v.end());
        f_start = (f_start + n - e_start) % n;
        e_start = 0;
    }
    std::vector<PolyVertex> out;
    out.reserve(n + 2);
    for (std::size_t k = 0; k <= e_start; ++k) out.push_back(v[k]);
    // The two pieces keep the widths of what is left of them, a taper running on to the cuts;
    // the corner piece takes the width the later one starts with.
    if (const double len = se.start().dist(se.end()); len > kZero) {
        modify::taper_on(out.back(), false, se.start().dist(piece.a) / len);
    }
    PolyVertex f = v[f_start];
    if (const double len = sf.start().dist(sf.end()); len > kZero) {
        modify::taper_on(f, true, piece.b.dist(sf.end()) / len);
    }
    push_point(out, {piece.a, piece.bulge, f.start_width, f.start_width});
    push_point(out, {piece.b, 0.0, f.start_width, f.end_width});
    for (std::size_t k = f_start + 1; k < n; ++k) push_point(out, v[k]);
    ent::LwPolyline changed = poly;
    changed.vertices = std::move(out);
    auto w = set_kind(session, handle, std::move(changed));
    if (!w) return std::unexpected(w.error());
    return Outcome{Outcome::Kind::Made, handle};
}

std::expected<Outcome, EngineError> polyline_and_line(Session& session, const ent::Entity& pe, Handle ph, Vec2 pp,
                                                      const ent::Entity& le, Handle lh, Vec2 lp, bool polyline_first,
                                                      double r, const std::optional<ChamferCut>& chamfer, bool trim) {
    const auto& poly = *pe.kind.get_if<Type::LwPolyline>();
    const auto& line = *le.kind.get_if<Type::Line>();
    const Pieces pieces = pieces_of(poly);
    const auto picked = picked_segment(pieces, pp);
    if (!picked) return std::unexpected(other(msg::kSelectSegment));
    const std::size_t s = pieces.segments.size();
    if (poly.closed || (*picked != 0 && *picked + 1 != s)) return std::unexpected(other(msg::kEndSegment));
    const Vec2 la = line.a.xy();
    const Vec2 lb = line.b.xy();

    std::vector<PolyVertex> v = poly.vertices;
    // Coincident vertices at the ends belong to no piece: the end piece is the one picked.
    bool reversed = false;
    if (s > 1) {
        reversed = *picked == 0;
    } else {
        const Segment& only = pieces.segments.front();
        if (auto x = brivok_geom::intersect::line_line_infinite(only.start(), only.end(), la, lb)) {
            reversed = x->point.dist(only.start()) < x->point.dist(only.end());
        }
    }
    if (reversed) v = curves::reverse_vertices(v, false);
    while (v.size() >= 2 && v[v.size() - 2].p.near(v.back().p, kZero) && straight(v[v.size() - 2])) v.pop_back();
    if (v.size() < 2) return std::unexpected(other(msg::kSelectSegment));
    const PolyVertex& prev = v[v.size() - 2];
    if (!straight(prev)) return std::unexpected(other(msg::kStraightSegments));
    auto x = brivok_geom::intersect::line_line_infinite(prev.p, v.back().p, la, lb);
    if (!x) return std::unexpected(other(msg::kLinesParallel));
    const Vec2 q = x->point;
    const Vec2 to_pick = lp - q;
    const Vec2 kept = (lb - q).dot(to_pick) > (la - q).dot(to_pick) ? lb : la;
    const Leg lpoly = leg(q, prev.p);
    const Leg lline = leg(q, kept);
    auto made = polyline_first ? corner(q, lpoly, lline, r, chamfer) : corner(q, lline, lpoly, r, chamfer);
    if (!made) return std::unexpected(made.error());
    const Piece piece = polyline_first ? *made : made->swapped();
    if (!trim) return add_loose(session, pe, ph, piece);
    // Taking the line in would erase it from its own space.
    if (auto d = session.doc(); d && (*d)->space_of(lh) != (*d)->space_of(ph)) {
        return std::unexpected(other(msg::kLineOtherSpace));
    }
    // ... and one at another height would be flattened onto the polyline.
    if (const auto z = curves::level_height(le.kind); !z || !curves::same_height(*z, poly.elevation)) {
        return std::unexpected(other(msg::kLineOtherHeight));
    }

    const PolyVertex last = v.back();
    v.pop_back();
    // The end piece cut or lengthened to the corner keeps the widths of the part of it kept.
    if (const double now = v.back().p.dist(piece.a); now > kZero) {
        modify::taper_on(v.back(), false, now / v.back().p.dist(last.p));
    }
    push_point(v, {piece.a, piece.bulge, last.start_width, last.end_width});
    push_point(v, {piece.b, 0.0, last.start_width, last.end_width});
    push_point(v, {kept, 0.0, last.start_width, last.end_width});
    if (reversed) v = curves::reverse_vertices(v, false);
    ent::LwPolyline changed = poly;
    changed.vertices = std::move(v);
    auto w = set_kind(session, ph, std::move(changed));
    if (!w) return std::unexpected(w.error());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // The polyline takes the line in: dimensions on its kept end follow onto the polyline.
    if (auto gone = (*d)->remove_entity(lh)) {
        const assoc::Replaced taken{std::move(gone), {ph}};
        assoc::follow_pieces(**d, {&taken, 1});
    }
    return Outcome{Outcome::Kind::Made, ph};
}

}  // namespace

std::expected<std::size_t, EngineError> fillet_polyline(Session& session, Handle handle, double radius) {
    if (curves::is_locked(session, handle)) return std::unexpected(other(kit::msg::kLockedLayer));
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    auto poly = polyline_of(*e);
    if (!poly) return std::unexpected(poly.error());
    return cut_corners(session, handle, std::move(*poly), [&](Vec2 u, Vec2 w, Cuts& c, std::size_t k) {
        const double theta = std::acos(std::clamp(u.dot(w), -1.0, 1.0));
        if (theta / 2.0 < kZero || std::fabs(kPi / 2.0 - theta / 2.0) < kZero) return;
        const double setback = radius <= kStraight ? 0.0 : modify::fillet_setback(u, w, radius);
        c.before[k] = c.after[k] = setback;
        c.bulge[k] = std::tan(turn(u, w) / 4.0);
    });
}

namespace fillet_pline {

std::expected<Outcome, EngineError> fillet_pline(Session& session, Handle h1, Vec2 p1, Handle h2, Vec2 p2,
                                                 double radius, const std::optional<modify::ChamferCut>& chamfer,
                                                 bool trim) {
    auto e1 = curves::entity(session, h1);
    if (!e1) return std::unexpected(e1.error());
    auto e2 = curves::entity(session, h2);
    if (!e2) return std::unexpected(e2.error());
    const bool poly1 = e1->kind.type() == Type::LwPolyline;
    const bool poly2 = e2->kind.type() == Type::LwPolyline;
    if (!poly1 && !poly2) return Outcome{};
    if (curves::is_locked(session, h1) || curves::is_locked(session, h2)) {
        return std::unexpected(other(kit::msg::kLockedLayer));
    }
    if (poly1) {
        if (h1 == h2) return same_polyline(session, *e1, h1, p1, p2, radius, chamfer, trim);
        if (e2->kind.type() == Type::Line) {
            return polyline_and_line(session, *e1, h1, p1, *e2, h2, p2, true, radius, chamfer, trim);
        }
        return std::unexpected(other(msg::kPolylinePair));
    }
    if (e1->kind.type() == Type::Line) {
        return polyline_and_line(session, *e2, h2, p2, *e1, h1, p1, false, radius, chamfer, trim);
    }
    return std::unexpected(other(msg::kPolylinePair));
}

}  // namespace fillet_pline

}  // namespace brivok_engine::cmd::modify2

namespace brivok_engine::cmd::modify {

std::expected<std::size_t, EngineError> chamfer_polyline(Session& session, Handle handle, const ChamferCut& size) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    if (curves::is_locked(session, handle)) return std::unexpected(modify2::other(kit::msg::kLockedLayer));
    auto poly = modify2::polyline_of(*e);
    if (!poly) return std::unexpected(poly.error());
    return modify2::cut_corners(session, handle, std::move(*poly),
                                [&](Vec2 u, Vec2 w, modify2::Cuts& c, std::size_t k) {
                                    if (u.dot(w) < -0.999999999) return;
                                    auto cut = size.distances(u, w);
                                    if (!cut) return;
                                    c.before[k] = cut->first;
                                    c.after[k] = cut->second;
                                });
}

}  // namespace brivok_engine::cmd::modify
