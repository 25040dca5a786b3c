/*
 * Moves approximate snap points, found on the chords of ellipses and splines, onto the curves
 * themselves. PolishCurve gives lines, arcs, ellipses and splines one form, a point and a
 * derivative at a parameter, so the solvers need not tell them apart. Crossings are solved for
 * both parameters at once, touches by sampling one curve against the other, and feet by
 * projection. A result that leaves its piece of curve is dropped. CrossingPolisher keeps spline
 * samples between calls, as starting guesses for the same primitives.
 */
#include "engine/snap/polish.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/snap/checks.hpp"
#include "engine/snap/curves.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::snap {

using brivok_doc::entity::Prim;
using brivok_geom::kTau;
using brivok_geom::Segment;
using brivok_geom::Spline;
using brivok_geom::Vec2;
using brivok_geom::curve::Ellipse;

namespace {

// Upper limit for the Newton loops in foot and crossing, which normally leave early on their own
// tolerances.
constexpr int kPolishSteps = 40;

// Samples the spline at even parameter steps, both ends included, hence one more sample than
// intervals.
SplineProbes probe_spline(const Spline& s, double t0, double t1) {
    SplineProbes out;
    out.ts.reserve(curves::kProbeIntervals + 1);
    out.pts.reserve(curves::kProbeIntervals + 1);
    for (std::size_t i = 0; i <= curves::kProbeIntervals; ++i) {
        const double t = t0 + (t1 - t0) * static_cast<double>(i) / curves::kProbeIntervals;
        out.ts.push_back(t);
        out.pts.push_back(s.eval(t));
    }
    return out;
}

// One curve as a function of a parameter, with the parameter range it may take.
struct PolishCurve {
    // One of seg, ellipse and spline is set, and each method tests the last two before it falls
    // back to seg. They are borrowed pointers, so the primitive or piece must outlive this object.
    const Segment* seg = nullptr;
    const Ellipse* ellipse = nullptr;
    const Spline* spline = nullptr;
    // Optional: without a table, guess samples the spline anew on each call.
    const SplineProbes* probes = nullptr;
    // The range counts for ellipses, splines and lines. An arc's parameter is its angle, and holds
    // checks that against the arc itself.
    double t0 = 0.0;
    double t1 = 0.0;

    Vec2 at(double t) const {
        if (ellipse != nullptr) return ellipse->point_at(t);
        if (spline != nullptr) return spline->eval(t);
        if (const auto* l = seg->as_line()) return l->a + (l->b - l->a) * t;
        const auto& a = seg->as_arc()->arc;
        // Only the size of the radius is used, so a negative one does not throw the point to the
        // opposite side.
        return a.center + Vec2::from_angle(t) * std::fabs(a.radius);
    }
    Vec2 deriv(double t) const {
        if (ellipse != nullptr) return ellipse->derivative(t);
        if (spline != nullptr) return spline->derivative(t);
        if (const auto* l = seg->as_line()) return l->b - l->a;
        const Vec2 u = Vec2::from_angle(t);
        return Vec2{-u.y, u.x} * std::fabs(seg->as_arc()->arc.radius);
    }
    // A starting parameter for a point on or near the curve.
    double guess(Vec2 p) const {
        if (ellipse != nullptr) {
            double t = ellipse->param_of(p);
            while (t < t0) t += kTau;
            // Raised by whole turns until it is not below t0: with t0 = 6, a parameter of 0.5
            // becomes about 6.78. It may still lie past t1, which is left for holds to decide.
            return t;
        }
        if (spline != nullptr) {
            SplineProbes own;
            const SplineProbes& table = probes != nullptr ? *probes : (own = probe_spline(*spline, t0, t1));
            double best = t0;
            double best_d = INFINITY;
            for (std::size_t i = 0; i < table.ts.size(); ++i) {
                const Vec2 w = table.pts[i] - p;
                // Squared distances rank the samples just as well and save the roots.
                const double d = w.dot(w);
                if (d < best_d) {
                    best_d = d;
                    best = table.ts[i];
                }
            }
            return best;
        }
        if (const auto* l = seg->as_line()) {
            const Vec2 d = l->b - l->a;
            const double dd = d.dot(d);
            // A line of almost no length has no usable direction, so its start is taken instead of
            // dividing by nearly zero.
            return dd > 1e-18 ? (p - l->a).dot(d) / dd : 0.0;
        }
        const auto& a = seg->as_arc()->arc;
        return std::atan2(p.y - a.center.y, p.x - a.center.x);
    }
    // The parameter of the foot of `p` on the curve, by Newton's steps from `t`; NaN when they
    // fail (no direction, or no finite step).
    double foot(Vec2 p, double t) const {
        for (int step = 0; step < kPolishSteps; ++step) {
            const Vec2 d = deriv(t);
            const double dd = d.dot(d);
            if (!(dd > 0.0) || !std::isfinite(dd)) return NAN;
            // The offset along the tangent over the squared speed, leaving curvature out. On the
            // line (0,0) to (10,0), the point (3,4) gives 30 / 100 = 0.3 from t = 0, the exact
            // foot in one step.
            const double dt = (p - at(t)).dot(d) / dd;
            t += dt;
            if (!std::isfinite(t)) return NAN;
            if (std::fabs(dt) <= 1e-15 * (1.0 + std::fabs(t))) break;
        }
        // Running out of steps is not reported as a failure: the last parameter is returned, and
        // callers test the resulting point.
        return t;
    }
    // Whether a parameter lies on the piece of curve (a little slack at the ends).
    bool holds(double t) const {
        if (!std::isfinite(t)) return false;
        if (ellipse != nullptr) {
            const double sweep = t1 - t0;
            const double rel = brivok_geom::norm_angle(t - t0);
            // A parameter just below t0 wraps to nearly a full turn, so the slack at the start has
            // to be tested from the other side.
            return rel <= sweep + 1e-9 || kTau - rel <= 1e-9;
        }
        if (spline != nullptr || seg->as_line() != nullptr) {
            const double slack = 1e-9 * (t1 - t0);
            return t >= t0 - slack && t <= t1 + slack;
        }
        const auto& a = seg->as_arc()->arc;
        if (a.contains_angle(t)) return true;
        // Shifting by half a turn before normalising and back afterwards gives the shorter way
        // round: a difference of 6.28 counts as about 0.003.
        const double ds = std::fabs(brivok_geom::norm_angle(t - a.start + kTau / 2) - kTau / 2);
        const double de = std::fabs(brivok_geom::norm_angle(t - a.end + kTau / 2) - kTau / 2);
        return ds <= 1e-9 || de <= 1e-9;
    }
};

// Ellipses and splines are taken whole and ignore the piece. Other primitives are represented by
// the piece alone, so a null piece yields nothing for them, as does a spline without a domain.
std::optional<PolishCurve> curve_of(const Prim& prim, const Segment* piece) {
    PolishCurve c;
    if (const auto* e = prim.as<Prim::Ellipse>()) {
        double sweep = curves::sweep_of(e->ellipse.start, e->ellipse.end);
        // A nearly full sweep is made exactly one turn, so that holds leaves no gap at the seam.
        if (curves::is_full_sweep(sweep)) sweep = kTau;
        c.ellipse = &e->ellipse;
        c.t0 = e->ellipse.start;
        c.t1 = e->ellipse.start + sweep;
        return c;
    }
    if (const auto* s = prim.as<Prim::Spline>()) {
        const auto dom = curves::spline_domain(s->spline);
        if (!dom) return std::nullopt;
        c.spline = &s->spline;
        c.t0 = dom->first;
        c.t1 = dom->second;
        return c;
    }
    if (piece == nullptr) return std::nullopt;
    c.seg = piece;
    c.t0 = 0.0;
    c.t1 = 1.0;
    return c;
}

// A polished point is kept only near the chord point it came from.
bool close_by(Vec2 p, Vec2 approx, double reach) { return finite(p) && p.dist(approx) <= reach; }

}  // namespace

bool chorded(const Prim& prim) { return prim.as<Prim::Ellipse>() != nullptr || prim.as<Prim::Spline>() != nullptr; }

// The tolerance for chords standing in for the curve: an ellipse with a major vector of length 50
// gets 0.05, a spline a fixed 0.001, an exact primitive 0.
double chord_sag(const Prim& prim) {
    if (const auto* e = prim.as<Prim::Ellipse>()) return 0.001 * e->ellipse.major.len();
    return prim.as<Prim::Spline>() != nullptr ? 0.001 : 0.0;
}

CrossingPolisher::CrossingPolisher(const std::vector<Prim>& prims) : prims_(prims), probes_(prims.size()) {}

CrossingPolisher::~CrossingPolisher() = default;

// Samples a spline on first request and reuses the table afterwards. Null for other primitives and
// for a spline without a domain, which curve_of rejects as well.
const SplineProbes* CrossingPolisher::probes(std::size_t i) {
    const auto* s = prims_[i].as<Prim::Spline>();
    if (s == nullptr) return nullptr;
    if (!probes_[i]) {
        const auto dom = curves::spline_domain(s->spline);
        if (!dom) return nullptr;
        probes_[i] = std::make_unique<SplineProbes>(probe_spline(s->spline, dom->first, dom->second));
    }
    return probes_[i].get();
}

std::optional<Vec2> CrossingPolisher::crossing(std::size_t i, const Segment& pa, std::size_t j, const Segment& pb,
                                               Vec2 approx) {
    // With two exact primitives there is nothing to improve.
    if (!chorded(prims_[i]) && !chorded(prims_[j])) return std::nullopt;
    auto ca = curve_of(prims_[i], &pa);
    auto cb = curve_of(prims_[j], &pb);
    if (!ca || !cb) return std::nullopt;
    ca->probes = probes(i);
    cb->probes = probes(j);
    double s = ca->guess(approx);
    double t = cb->guess(approx);
    // Tolerances grow with the coordinates: near (100, 50) the scale is 151, so the loop stops at
    // a gap of about 1.5e-11.
    const double scale = 1.0 + std::fabs(approx.x) + std::fabs(approx.y);
    for (int step = 0; step < kPolishSteps; ++step) {
        const Vec2 f = ca->at(s) - cb->at(t);
        if (f.len() <= 1e-13 * scale) break;
        // Solve  A'(s)·ds − B'(t)·dt = −f.
        const Vec2 da = ca->deriv(s);
        const Vec2 db = cb->deriv(t);
        const double det = -da.cross(db);
        // The determinant is the product of both speeds and the sine of the angle between the
        // tangents. Nearly parallel tangents, as at a touch, would make the step explode.
        if (!(std::fabs(det) > 1e-12 * da.len() * db.len()) || !std::isfinite(det)) return std::nullopt;
        const Vec2 r = f * -1.0;
        s += (r.x * -db.y - -db.x * r.y) / det;
        t += (da.x * r.y - da.y * r.x) / det;
        if (!std::isfinite(s) || !std::isfinite(t)) return std::nullopt;
    }
    const Vec2 p = ca->at(s);
    // The loop may also end by its step limit, so the gap is checked again, with a looser
    // tolerance than the one that stops it.
    if (p.dist(cb->at(t)) > 1e-9 * scale || !ca->holds(s) || !cb->holds(t)) return std::nullopt;
    // Newton may run to another crossing of the same curves; the two chord lengths limit how far
    // the point can move.
    if (!close_by(p, approx, pa.len() + pb.len())) return std::nullopt;
    return p;
}

// Takes an approximate meeting point and looks along a short stretch around it. Places where the
// curves become parallel are tried first. Only if none of them is a touch are sign changes of the
// distance taken as crossings, so several points may come back.
std::vector<Vec2> CrossingPolisher::touches(std::size_t i, const Segment& pi, std::size_t j, const Segment& pj,
                                            Vec2 approx) {
    // Curve a is walked by its parameter, each of its points projected onto curve b: an exact
    // piece is the better one to project onto.
    const bool swap = !chorded(prims_[i]);
    if (swap && !chorded(prims_[j])) return {};
    const std::size_t ia = swap ? j : i;
    const std::size_t ib = swap ? i : j;
    const Segment& piece_a = swap ? pj : pi;
    const Segment& piece_b = swap ? pi : pj;
    auto ca = curve_of(prims_[ia], &piece_a);
    auto cb = curve_of(prims_[ib], &piece_b);
    if (!ca || !cb) return {};
    ca->probes = probes(ia);
    cb->probes = probes(ib);

    double t = cb->foot(approx, cb->guess(approx));
    const double s0 = ca->guess(approx);
    const double speed = ca->deriv(s0).len();
    if (!std::isfinite(t) || !(speed > 0.0) || !std::isfinite(speed)) return {};
    // About two of a's chords either side.
    const double h = 2.0 * std::max(piece_a.len(), 1e-9) / speed;
    // Along a: its signed distance from b, and how its direction turns against b's, both zero
    // where the curves touch; the second changes sign there, the first where they cross.
    struct Probe {
        double s, t, gap, turn;
    };
    // Starting the foot from a neighbouring probe's parameter keeps it on the same part of b. A
    // failed probe leaves gap and turn as NaN, which callers test for.
    auto probe = [&](double s, double t_near) {
        Probe q{s, cb->foot(ca->at(s), t_near), NAN, NAN};
        if (!std::isfinite(q.t)) return q;
        const Vec2 db = cb->deriv(q.t);
        const double lb = db.len();
        if (!(lb > 0.0)) return q;
        // The offset crossed with b's unit tangent: its size is the distance, its sign the side of
        // b.
        q.gap = db.cross(ca->at(s) - cb->at(q.t)) / lb;
        q.turn = ca->deriv(s).cross(db);
        return q;
    };
    // Bisects [lo, hi] for a sign change of the chosen measure.
    auto bisect = [&](Probe lo, Probe hi, double Probe::*measure) {
        for (int step = 0; step < 60; ++step) {
            const Probe mid = probe(0.5 * (lo.s + hi.s), lo.t);
            if (!std::isfinite(mid.*measure)) break;
            if (mid.*measure == 0.0) return mid;
            // The half whose ends differ in sign is kept, so lo and hi go on enclosing the change.
            if ((mid.*measure > 0.0) == (lo.*measure > 0.0)) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        // After the last halving, or when a probe fails, the end with the smaller measure is the
        // best known answer.
        return std::fabs(lo.*measure) <= std::fabs(hi.*measure) ? lo : hi;
    };
    constexpr int kSamples = 16;
    std::vector<Probe> samples;
    samples.reserve(kSamples + 1);
    for (int k = 0; k <= kSamples; ++k) {
        // Seventeen probes spread over s0 - h to s0 + h, about a quarter of a chord apart. Each
        // starts from the foot of the one before, so they must be taken in order.
        samples.push_back(probe(s0 - h + 2.0 * h * k / kSamples, t));
        if (!std::isfinite(samples.back().gap) || !std::isfinite(samples.back().turn)) return {};
        t = samples.back().t;
    }
    const double scale = 1.0 + std::fabs(approx.x) + std::fabs(approx.y);
    // Curves that run together (a copy drawn over the other) meet everywhere, at no one point.
    const auto together = std::count_if(samples.begin(), samples.end(),
                                        [&](const Probe& q) { return std::fabs(q.gap) <= 1e-9 * scale; });
    // One or two probes may happen to land on real meeting points; three are taken as curves lying
    // on each other.
    if (together >= 3) return {};
    std::vector<Vec2> out;
    auto keep = [&](const Probe& q) {
        const Vec2 p = ca->at(q.s);
        if (!ca->holds(q.s) || !cb->holds(q.t) || !finite(p) || p.dist(cb->at(q.t)) > 1e-9 * scale) return;
        for (Vec2 o : out) {
            // A touch on a probe is found from both neighbouring intervals but is kept once.
            if (o.dist(p) <= 1e-9 * scale) return;
        }
        out.push_back(p);
    };
    // Where the curves come closest between two probes: a touch when they meet there (the
    // distance alone is flat at a touch, its turn is not); otherwise two crossings may lie
    // closer together than the probes, one either side.
    std::vector<std::pair<int, Probe>> closest;
    for (int k = 1; k <= kSamples; ++k) {
        const Probe& lo = samples[k - 1];
        const Probe& hi = samples[k];
        // An interval starting exactly at zero is still searched, as the sign test alone could
        // miss it.
        if ((lo.turn > 0.0) == (hi.turn > 0.0) && lo.turn != 0.0) continue;
        const Probe q = bisect(lo, hi, &Probe::turn);
        if (!std::isfinite(q.gap)) continue;
        if (std::fabs(q.gap) <= 1e-9 * scale) {
            keep(q);
        } else {
            // The interval number is kept so the two enclosing probes can be looked up again
            // below.
            closest.emplace_back(k, q);
        }
    }
    if (!out.empty()) return out;
    for (int k = 1; k <= kSamples; ++k) {
        const Probe& lo = samples[k - 1];
        const Probe& hi = samples[k];
        if ((lo.gap > 0.0) != (hi.gap > 0.0) || lo.gap == 0.0) keep(bisect(lo, hi, &Probe::gap));
    }
    for (const auto& [k, q] : closest) {
        const Probe& lo = samples[k - 1];
        const Probe& hi = samples[k];
        // The closest point lies on the other side of b than both probes: gaps of 0.2, -0.01 and
        // 0.3 mean one crossing on each side of it. The loop above sees equal signs there and
        // finds neither.
        if ((q.gap > 0.0) != (lo.gap > 0.0) && (q.gap > 0.0) != (hi.gap > 0.0)) {
            keep(bisect(lo, q, &Probe::gap));
            keep(bisect(q, hi, &Probe::gap));
        }
    }
    return out;
}

// Serves ellipses and splines only, since no piece is passed to curve_of.
std::optional<Vec2> polish_foot(const Prim& prim, Vec2 approx, Vec2 cursor) {
    const auto c = curve_of(prim, nullptr);
    if (!c) return std::nullopt;
    // The chord point only picks the starting parameter, and the foot is dropped from the cursor.
    // That keeps the search on the part of the curve already found when the cursor has several
    // feet.
    const double t = c->foot(cursor, c->guess(approx));
    // Also catches the NaN that foot returns on failure.
    if (!c->holds(t)) return std::nullopt;
    const Vec2 p = c->at(t);
    // The chords stray from the curve by at most their tolerance.
    if (!close_by(p, approx, approx.dist(cursor) + 2.0 * chord_sag(prim) + 1e-9)) return std::nullopt;
    return p;
}

}  // namespace brivok_engine::snap
