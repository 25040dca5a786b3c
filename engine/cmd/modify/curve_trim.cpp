// Trim and extend of ellipses, elliptical arcs and splines, for TRIM and EXTEND.
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "base/function_ref.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/snap/checks.hpp"
#include "engine/snap/curves.hpp"
#include "geom/bounds.hpp"
#include "geom/intersect.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = modify::msg;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::Spline;
using brivok_geom::curve::Ellipse;
using Type = ent::EntityKind::Type;

// Chords of an ellipse (trim and extend) and of a spline (trim).
constexpr std::size_t kEllipseChords = 720;
constexpr std::size_t kSplineChords = 512;
constexpr int kBisections = 60;

using PointAt = brivok_base::FunctionRef<Vec2(double)>;

// The signed distance of a point from an edge: from its circle for an arc piece, across its line
// (left positive) for a straight one.
double signed_distance(const Segment& edge, Vec2 p) {
    if (const auto* a = edge.as_arc()) return p.dist(a->arc.center) - a->arc.radius;
    const auto& l = *edge.as_line();
    const Vec2 d = l.b - l.a;
    return d.cross(p - l.a) / std::max(d.len(), 1e-300);
}

// The parameter of a crossing found on the chord (t0, t1): the chord's estimate, refined by
// bisection of the signed distance when it changes sign over the chord.
double refine(PointAt at, const Segment& edge, double t0, double t1, double estimate) {
    double lo = t0;
    double hi = t1;
    double f_lo = signed_distance(edge, at(lo));
    const double f_hi = signed_distance(edge, at(hi));
    if (!std::isfinite(f_lo) || !std::isfinite(f_hi) || f_lo * f_hi > 0.0) return estimate;
    // On the edge at a sample: that is the crossing. Bisecting towards it would stop short where the
    // curve only touches the edge, since the distance there rounds to zero some 1e-8 away, and the
    // touch would then count as two cuts.
    if (f_lo == 0.0) return t0;
    if (f_hi == 0.0) return t1;
    for (int i = 0; i < kBisections; ++i) {
        const double mid = (lo + hi) / 2.0;
        const double f_mid = signed_distance(edge, at(mid));
        if (f_lo * f_mid <= 0.0) {
            hi = mid;
        } else {
            lo = mid;
            f_lo = f_mid;
        }
    }
    return (lo + hi) / 2.0;
}

// The curve and what its crossings with the edges are refined on.
struct Traced {
    PointAt at;
    PointAt derivative;
    // The parameters a crossing may move to when taken onto a curved edge.
    double lo;
    double hi;
    const modify::EdgeSet* chords;
};

// How far the curve bows from each chord (at its middle), and the box of the curve and its
// chords grown by twice the widest bow: an edge outside it can neither end on the curve nor touch it.
struct Bows {
    std::vector<double> at;
    brivok_geom::Bounds2 box;
};

Bows bows_of(std::span<const double> samples, std::span<const Vec2> points, const Traced& curve) {
    Bows b;
    double most = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        b.at.push_back(curve.at((samples[i] + samples[i + 1]) / 2.0).dist((points[i] + points[i + 1]) / 2.0));
        if (std::isfinite(b.at.back())) most = std::max(most, b.at.back());
    }
    b.box = brivok_geom::Bounds2::from_points(points);
    const double grow = 2.0 * most + 1e-9 * (1.0 + std::max(b.box.min.len(), b.box.max.len()));
    b.box = brivok_geom::Bounds2::of(b.box.min - Vec2{grow, grow}, b.box.max + Vec2{grow, grow});
    return b;
}

// The parameters at which ends of the edges lie on the curve itself. A line drawn to the curve
// from the outside of its bend ends on the curve but short of the chords, which lie inside the
// bend, so it crosses none of them and would cut nothing.
void ends_on_curve(std::span<const double> samples, std::span<const Vec2> points, const Traced& curve,
                   const Bows& bows, std::span<const Segment> edges, std::vector<double>& out) {
    if (samples.size() < 2) return;
    auto ends_of = [](const Segment& edge, std::vector<Vec2>& ends) {
        ends.clear();
        if (const auto* a = edge.as_arc(); a != nullptr && snap::curves::is_full_sweep(a->arc.sweep())) return;
        ends.push_back(edge.start());
        ends.push_back(edge.end());
    };
    std::vector<Vec2> ends;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        ends_of(edges[k], ends);
        for (const Vec2 e : ends) {
            if (!std::isfinite(e.x) || !std::isfinite(e.y) || !snap::boxes_meet(bows.box, brivok_geom::Bounds2::of(e, e))) {
                continue;
            }
            // The chord nearest the end, and how far the curve may bow from it there.
            std::size_t near = 0;
            double near_d = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                const double d = Segment::line(points[i], points[i + 1]).closest(e).dist(e);
                if (d < near_d) {
                    near = i;
                    near_d = d;
                }
            }
            const double t0 = samples[near];
            const double t1 = samples[near + 1];
            const double tol = 1e-9 * (1.0 + e.len());
            if (!(near_d <= 2.0 * bows.at[near] + tol)) continue;
            // Newton's steps toward the foot of the end on the curve.
            const Vec2 chord = points[near + 1] - points[near];
            const double len2 = chord.dot(chord);
            double t = t0 + (len2 > 0.0 ? std::clamp((e - points[near]).dot(chord) / len2, 0.0, 1.0) : 0.0) * (t1 - t0);
            for (int k = 0; k < 30; ++k) {
                const Vec2 d = curve.derivative(t);
                const double dd = d.dot(d);
                if (!(dd > 1e-300)) break;
                const double step = (e - curve.at(t)).dot(d) / dd;
                t = std::clamp(t + step, std::max(curve.lo, t0 - (t1 - t0)), std::min(curve.hi, t1 + (t1 - t0)));
                if (!(std::fabs(step) > 1e-15 * (1.0 + std::fabs(t)))) break;
            }
            if (!(curve.at(t).dist(e) <= tol)) continue;
            // The joints of a twin's chords lie on the curve all along it: no cuts.
            auto inside = [&](double u) { return curve.at(std::clamp(u, curve.lo, curve.hi)); };
            if (curve.chords != nullptr && curve.chords->runs_along(k, inside, t, (t1 - t0) / 2.0)) continue;
            out.push_back(t);
        }
    }
}

// The parameters where the curve touches a straight or circular edge, as a circle touches its
// tangent, or crosses it twice within one chord: the curve bows past its chords, which miss the
// edge.
void bowed_past(std::span<const double> samples, std::span<const Vec2> points, const Traced& curve,
                const Bows& bows, std::span<const Segment> edges, std::vector<double>& out) {
    for (std::size_t k = 0; k < edges.size(); ++k) {
        if (curve.chords != nullptr && curve.chords->is_chord(k)) continue;
        const Segment& edge = edges[k];
        const brivok_geom::Bounds2 edge_box = edge.bounds();
        if (!snap::boxes_meet(bows.box, edge_box)) continue;
        auto off = [&](double s) {
            Vec2 g;
            return modify::carrier_distance(edge, curve.at(s), g);
        };
        auto slope = [&](double s) {
            Vec2 g;
            modify::carrier_distance(edge, curve.at(s), g);
            return g.dot(curve.derivative(s));
        };
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const double reach = 2.0 * bows.at[i] + 1e-9 * (1.0 + points[i].len());
            const brivok_geom::Bounds2 chord_box = brivok_geom::Bounds2::from_points({points[i], points[i + 1]});
            if (!snap::boxes_meet(brivok_geom::Bounds2::of(chord_box.min - Vec2{reach, reach}, chord_box.max + Vec2{reach, reach}),
                          edge_box)) {
                continue;
            }
            Vec2 g;
            const double da = modify::carrier_distance(edge, points[i], g);
            const double db = modify::carrier_distance(edge, points[i + 1], g);
            const double tol = 1e-9 * (1.0 + points[i].len());
            if (!(da * db > 0.0) || std::min(std::fabs(da), std::fabs(db)) > 2.0 * bows.at[i] + tol) continue;
            const double t0 = samples[i];
            const double t1 = samples[i + 1];
            modify::touch_or_graze(slope, off, t0, t1, da, tol, [&](double t) {
                const Vec2 p = curve.at(t);
                if (edge.closest(p).dist(p) <= tol) out.push_back(t);
            });
        }
    }
}

// Every crossing of the curve, sampled at the parameters given, with the edges: one parameter per
// crossing of each chord with each edge, in chord order and edge order.
std::vector<double> crossings(std::span<const double> samples, const Traced& curve, std::span<const Segment> edges) {
    const PointAt at = curve.at;
    std::vector<double> out;
    if (samples.size() < 2 || edges.empty()) return out;
    std::vector<Vec2> points;
    points.reserve(samples.size());
    for (double t : samples) points.push_back(at(t));
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        const Vec2 p0 = points[i];
        const Vec2 chord = points[i + 1] - p0;
        const double len2 = chord.dot(chord);
        const Segment piece = Segment::line(p0, points[i + 1]);
        for (std::size_t k = 0; k < edges.size(); ++k) {
            const Segment& edge = edges[k];
            for (Vec2 x : brivok_geom::intersect::intersect_segments_ext(piece, edge, false)) {
                const double c = len2 <= 1e-18 ? 0.0 : std::clamp((x - p0).dot(chord) / len2, 0.0, 1.0);
                const double t0 = samples[i];
                const double t1 = samples[i + 1];
                const double t = refine(at, edge, t0, t1, t0 + c * (t1 - t0));
                const double span = std::fabs(t1 - t0);
                // Along an ellipse or spline drawn on top of it the curve meets its twin nowhere, as a
                // line lying along a line does: the chords of the two cross only by their sag.
                if (curve.chords != nullptr) {
                    auto inside = [&](double u) { return at(std::clamp(u, curve.lo, curve.hi)); };
                    if (curve.chords->runs_along(k, inside, t, span / 2.0)) continue;
                }
                // On an ellipse's or spline's chord: where the curve meets that edge curve itself.
                out.push_back(curve.chords == nullptr
                                  ? t
                                  : curve.chords->on_curve(k, at, curve.derivative, t, std::max(curve.lo, t0 - span),
                                                           std::min(curve.hi, t1 + span)));
            }
        }
    }
    const Bows bows = bows_of(samples, points, curve);
    ends_on_curve(samples, points, curve, bows, edges, out);
    bowed_past(samples, points, curve, bows, edges, out);
    return out;
}

// Sorted in total order, each value within 1e-9 of the one kept before it dropped.
std::vector<double> sorted_distinct(std::vector<double> values) {
    std::sort(values.begin(), values.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    std::vector<double> out;
    for (double v : values) {
        if (out.empty() || !(std::fabs(v - out.back()) <= 1e-9)) out.push_back(v);
    }
    return out;
}

double forward(double from, double to) { return norm_angle(to - from); }

ent::Ellipse with_range(const Ellipse& e, double start, double end) {
    return ent::Ellipse{e.center.to3(), e.major.to3(), e.ratio, start, end};
}

// The cut parameters of an ellipse sampled over `sweep` from `start` on 720 chords.
std::vector<double> ellipse_cuts(const Ellipse& e, double start, double sweep, std::span<const Segment> edges,
                                 const modify::EdgeSet* chords) {
    const std::vector<double> samples = ellipse_samples(start, sweep, kEllipseChords, 0, kEllipseChords);
    auto at = [&](double t) { return e.point_at(t); };
    auto derivative = [&](double t) { return e.derivative(t); };
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> cuts = crossings(samples, Traced{at, derivative, -inf, inf, chords}, edges);
    for (double& c : cuts) c = norm_angle(c);
    return cuts;
}

using TrimmedPieces = std::expected<std::vector<ent::EntityKind>, TrimFailure>;

std::unexpected<TrimFailure> refused(std::string_view text, bool misses) {
    return std::unexpected(TrimFailure{other(text), misses});
}

TrimmedPieces trim_ellipse(const ent::Ellipse& record, std::span<const Segment> edges, Vec2 pick,
                           const modify::EdgeSet* chords) {
    const Ellipse e = curve_edits::plane_ellipse(record);
    const double start = norm_angle(record.start);
    const double sweep = forward(start, record.end);
    const bool full = snap::curves::is_full_sweep(sweep);
    const std::vector<double> cuts = ellipse_cuts(e, start, full ? kTau : sweep, edges, chords);
    const double q = e.param_of(pick);
    std::vector<ent::EntityKind> out;
    if (full) {
        const std::vector<double> c = sorted_distinct(cuts);
        if (c.size() < 2) return refused(msg::kEllipseTwoCuts, c.empty());
        for (std::size_t j = 1; j <= c.size(); ++j) {
            const double a = c[j - 1];
            const double b = c[j % c.size()];
            const double g = forward(a, b);
            const double h = forward(a, q);
            if (h <= (g <= 1e-9 ? kTau + 1e-12 : g + 1e-12) || kTau - h < 1e-12) {
                // The whole ellipse but the picked piece.
                out.push_back(with_range(e, b, a));
                return out;
            }
        }
        return refused(msg::kNoCuttingEdge, true);
    }
    std::vector<double> r;
    for (double c : cuts) {
        const double d = forward(start, c);
        if (d > 1e-9 && d < sweep - 1e-9) r.push_back(d);
    }
    std::sort(r.begin(), r.end());
    const double rq = std::min(forward(start, q), sweep);
    double lo = 0.0;
    double hi = sweep;
    for (double d : r) {
        if (d < rq) lo = d;
        if (d > rq && hi == sweep) hi = d;
    }
    if (lo == 0.0 && hi == sweep) return refused(msg::kNoCuttingEdge, true);
    if (lo > 0.0) out.push_back(with_range(e, start, norm_angle(start + lo)));
    if (hi < sweep) out.push_back(with_range(e, norm_angle(start + hi), record.end));
    return out;
}

TrimmedPieces trim_spline(const Spline& s, std::span<const Segment> edges, Vec2 pick, const modify::EdgeSet* chords) {
    if (!s.is_valid()) return refused(msg::kInvalidSpline, false);
    const auto [d0, d1] = s.domain();
    const std::vector<double> samples = ellipse_samples(d0, d1 - d0, kSplineChords, 0, kSplineChords);
    const double e = 1e-9 * (d1 - d0);
    std::vector<double> inside;
    auto at = [&](double t) { return s.eval(t); };
    auto derivative = [&](double t) { return s.derivative(t); };
    for (double c : crossings(samples, Traced{at, derivative, d0, d1, chords}, edges)) {
        if (c > d0 + e && c < d1 - e) {
            inside.push_back(c);
        } else if (s.closed) {
            // A closed spline has no ends: a crossing at its seam is a cut like any other.
            inside.push_back(d0);
        }
    }
    const std::vector<double> cuts = sorted_distinct(std::move(inside));
    const double p = curves::spline_param_of(s, pick);
    if (s.closed) {
        auto piece = curve_edits::trim_closed_spline(s, cuts, p);
        if (!piece) return std::unexpected(TrimFailure{piece.error(), cuts.empty()});
        return std::vector<ent::EntityKind>{std::move(*piece)};
    }
    double lo = d0;
    double hi = d1;
    for (double c : cuts) {
        if (c < p) lo = c;
        if (c > p && hi == d1) hi = c;
    }
    if (lo == d0 && hi == d1) return refused(msg::kNoCuttingEdge, true);
    std::vector<ent::EntityKind> out;
    if (d0 < lo) {
        if (auto piece = curves::sub_spline(s, d0, lo)) out.push_back(std::move(*piece));
    }
    if (hi < d1) {
        if (auto piece = curves::sub_spline(s, hi, d1)) out.push_back(std::move(*piece));
    }
    return out;
}

std::expected<ent::EntityKind, EngineError> extend_ellipse(const ent::Ellipse& record, std::span<const Segment> edges,
                                                           Vec2 pick, const modify::EdgeSet* chords) {
    const Ellipse e = curve_edits::plane_ellipse(record);
    const double start = norm_angle(record.start);
    const double end = norm_angle(record.end);
    const double sweep = forward(start, end);
    if (snap::curves::is_full_sweep(sweep)) return std::unexpected(other(msg::kClosedEllipse));
    const bool at_end = pick.dist(e.point_at(end)) < pick.dist(e.point_at(start));
    // Crossings anywhere on the whole ellipse, kept only beyond the arc.
    std::vector<double> beyond;
    for (double c : ellipse_cuts(e, 0.0, kTau, edges, chords)) {
        const double d = forward(start, c);
        if (d > (sweep <= 1e-9 ? kTau + 1e-12 : sweep + 1e-12) && d < kTau - 1e-12) beyond.push_back(c);
    }
    if (beyond.empty()) return std::unexpected(other(msg::kNoEdge));
    auto distance = [](double from, double to) {
        const double d = forward(from, to);
        return d <= 1e-9 ? kTau : d;
    };
    double best = beyond.front();
    double best_d = at_end ? distance(end, best) : distance(best, start);
    for (double c : beyond) {
        const double d = at_end ? distance(end, c) : distance(c, start);
        if (d < best_d) {
            best = c;
            best_d = d;
        }
    }
    return at_end ? ent::EntityKind(with_range(e, record.start, best)) : ent::EntityKind(with_range(e, best, record.end));
}

}  // namespace

std::expected<std::vector<ent::EntityKind>, TrimFailure> trim_other(const ent::EntityKind& kind,
                                                                    std::span<const Segment> edges, Vec2 pick,
                                                                    const modify::EdgeSet* chords) {
    if (const auto* e = kind.get_if<Type::Ellipse>()) return trim_ellipse(*e, edges, pick, chords);
    if (const auto* s = kind.get_if<Type::Spline>()) return trim_spline(*s, edges, pick, chords);
    return refused(msg::kCannotTrim, false);
}

std::expected<ent::EntityKind, EngineError> extend_other(const ent::EntityKind& kind, std::span<const Segment> edges,
                                                         Vec2 pick, const modify::EdgeSet* chords) {
    if (const auto* e = kind.get_if<Type::Ellipse>()) return extend_ellipse(*e, edges, pick, chords);
    if (const auto* s = kind.get_if<Type::Spline>()) return curve_edits::extend_spline(*s, edges, pick, chords);
    return std::unexpected(other(msg::kCannotExtend));
}

namespace curve_edits {

Ellipse plane_ellipse(const ent::Ellipse& e) { return Ellipse{e.center.xy(), e.major.xy(), e.ratio, e.start, e.end}; }

std::expected<Spline, EngineError> trim_closed_spline(const Spline& spline, std::span<const double> cuts, double pick) {
    if (cuts.size() < 2) return std::unexpected(other(msg::kSplineTwoCuts));
    const auto [d0, d1] = spline.domain();
    std::optional<Spline> kept;
    if (cuts.front() < pick && pick < cuts.back()) {
        double lo = cuts.front();
        double hi = cuts.back();
        for (double c : cuts) {
            if (c < pick) lo = c;
        }
        for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
            if (*it > pick) hi = *it;
        }
        // From the cut after the pick through the seam to the cut before it (which may be the
        // seam itself).
        if (auto clamped = spline.clamped()) {
            auto tail = curves::sub_spline(*clamped, hi, d1);
            if (lo <= d0) {
                kept = std::move(tail);
            } else if (auto head = curves::sub_spline(*clamped, d0, lo); tail && head) {
                kept = tail->joined(*head);
            }
        }
    } else {
        kept = curves::sub_spline(spline, cuts.front(), cuts.back());
    }
    if (!kept) return std::unexpected(other(msg::kCannotTrimSpline));
    kept->closed = false;
    return std::move(*kept);
}

std::expected<ent::EntityKind, EngineError> extend_spline(const Spline& spline, std::span<const Segment> edges,
                                                          Vec2 pick, const modify::EdgeSet* chords) {
    if (spline.closed) return std::unexpected(other(msg::kClosedSpline));
    if (!spline.is_valid()) return std::unexpected(other(msg::kInvalidSpline));
    const auto [d0, d1] = spline.domain();
    const bool at_end = pick.dist(spline.eval(d1)) <= pick.dist(spline.eval(d0));
    const Vec2 origin = spline.eval(at_end ? d1 : d0);
    const Vec2 dir = at_end ? spline.unit_tangent(d1) : -spline.unit_tangent(d0);
    if (dir.x == 0.0 && dir.y == 0.0) return std::unexpected(other(msg::kNoDirection));
    const Segment ray = Segment::line(origin, origin + dir * 1e8);
    std::optional<double> nearest;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        for (Vec2 hit : brivok_geom::intersect::intersect_segments_ext(ray, edges[k], false)) {
            const Vec2 x = chords == nullptr ? hit : chords->on_curve(k, ray, hit);
            const double d = (x - origin).dot(dir);
            if (d > 1e-9 && (!nearest || d < *nearest)) nearest = d;
        }
    }
    if (!nearest) return std::unexpected(other(msg::kNoEdge));
    auto longer = spline.extended(at_end, *nearest);
    if (!longer) return std::unexpected(other(msg::kCannotExtendSpline));
    return ent::EntityKind(std::move(*longer));
}

}  // namespace curve_edits

}  // namespace brivok_engine::cmd::modify2
