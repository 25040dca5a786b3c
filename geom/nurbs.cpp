/*
 * Evaluates the derivative of B-spline curves, measures arc length along them, and builds, cuts,
 * elevates, joins, extends and reverses them. Length queries split the domain at its knots,
 * integrate the speed from derivative_valid over each part, and bisect to turn a length back into
 * a parameter. Editing works on homogeneous points (w·x, w·y, w), where blending is linear even
 * for rational curves, and from_homogeneous turns the result back. Knot insertion is the base
 * step: split_raw repeats it until a cut is possible, clamped and elevated build on that, and
 * joined and extended build on elevated. Methods that can fail return an absent optional and leave
 * the source spline untouched.
 */
#include "geom/nurbs.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "geom/curve.hpp"
#include "geom/internal/spline_basis.hpp"
#include "geom/internal/spline_eval.hpp"
#include "geom/internal/spline_num.hpp"
#include "geom/num.hpp"
#include "geom/spline.hpp"

namespace brivok_geom {

namespace nurbs {

// Breakpoints 0, 2, 5 with degree 2 give 0 0 0 2 2 5 5 5. A single breakpoint yields only its
// degree + 1 copies, and an empty list yields no knots.
std::vector<double> bezier_knots(std::span<const double> breakpoints, std::size_t degree) {
    std::vector<double> out;
    if (breakpoints.empty()) return out;
    out.reserve((breakpoints.size() - 1) * degree + 2);
    out.insert(out.end(), degree + 1, breakpoints.front());
    for (std::size_t i = 1; i + 1 < breakpoints.size(); ++i) out.insert(out.end(), degree, breakpoints[i]);
    if (breakpoints.size() > 1) out.insert(out.end(), degree + 1, breakpoints.back());
    return out;
}

// The first and last points come through unchanged, because the ratio is exactly 0 at i = 0 and
// exactly 1 at i = r. Two points P0, P1 become P0, (P0 + P1)/2, P1. A count above the number of
// points is cut down to it.
std::vector<Vec3> elevate_bezier(std::span<const Vec3> points, std::size_t count) {
    const std::size_t r = std::min(count, points.size());
    std::vector<Vec3> out;
    out.reserve(r + 1);
    for (std::size_t i = 0; i <= r; ++i) {
        const double a = r == 0 ? 0.0 : static_cast<double>(i) / static_cast<double>(r);
        const Vec3 prev = i > 0 ? points[i - 1] : Vec3{};
        const Vec3 cur = i < r ? points[i] : Vec3{};
        out.push_back(prev * a + cur * (1.0 - a));
    }
    return out;
}

double poly_len(std::span<const Vec2> points) {
    double sum = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) sum += points[i - 1].dist(points[i]);
    return sum;
}

}  // namespace nurbs

Vec2 Spline::derivative(double t) const {
    if (!is_valid()) return {};
    return internal::derivative_valid(*this, t);
}

// Skips the validity test, so callers must make it first. It sums the weighted points and the
// weights, each with its derivative, and combines them by the quotient rule.
Vec2 internal::derivative_valid(const Spline& sp, double t) {
    const auto& knots = sp.knots;
    const auto& control = sp.control;
    const std::size_t n = control.size();
    const std::size_t p = sp.degree;
    // A parameter outside the domain gives the derivative at the nearer end; one that is not
    // finite gives it at the start.
    t = std::isfinite(t) ? internal::clamp_keep_nan(t, knots[p], knots[n]) : knots[p];
    const std::size_t s = internal::find_span(knots, n, p, t);
    std::array<double, kMaxSplineDegree + 1> nb, mb, left, right;  // written before read
    internal::basis_into(s, t, p, knots, nb.data(), left.data(), right.data());
    // The derivative of a degree p basis function is made of two functions of degree p - 1 on the
    // same span. The degree must be at least 1, since p - 1 is unsigned. The left and right
    // buffers are only scratch space and are reused.
    internal::basis_into(s, t, p - 1, knots, mb.data(), left.data(), right.data());
    const double pd = static_cast<double>(p);
    // The factor multiplies w, dw, a and da alike, so it cancels in the final quotient and affects
    // only the size of the intermediate numbers.
    const double scale = internal::weight_scale(sp, s - p, p, nb.data());
    Vec2 a, da;
    double w = 0.0, dw = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        const std::size_t k = s - p + i;
        if (k >= n) continue;
        double e = 0.0, f = 0.0;
        if (i > 0) {
            // Repeated knots make this difference 0; the term then counts as 0, the usual
            // convention for 0/0 in B-spline formulas.
            const double den = knots[s + i] - knots[s + i - p];
            if (std::fabs(den) > 1e-300) e = mb[i - 1] / den;
        }
        if (i < p) {
            const double den = knots[s + i + 1] - knots[s + i + 1 - p];
            if (std::fabs(den) > 1e-300) f = mb[i] / den;
        }
        const double dn = pd * (e - f);
        const double wk = sp.weight(k) * scale;
        w += wk * nb[i];
        dw += wk * dn;
        a += control[k] * (wk * nb[i]);
        da += control[k] * (wk * dn);
    }
    if (std::fabs(w) < 1e-300) return {};
    // With C = a/w, the quotient rule gives C' = (a' - C·w')/w.
    const Vec2 d = (da - (a / w) * dw) / w;
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return {};
    return d;
}

// Where the derivative vanishes, as when control points coincide at an end, the direction comes
// from a short chord around t instead. The result is the zero vector when neither gives a
// direction, so callers must check for it.
Vec2 Spline::unit_tangent(double t) const {
    if (!is_valid()) return {};
    const Vec2 d = internal::derivative_valid(*this, t);
    const double l = d.len();
    if (l > 1e-9) return d / l;
    const auto [lo, hi] = domain();
    // For a domain of [0, 10] h is 1e-5: at t = 5 the chord runs from 4.99999 to 5.00001, and at t
    // = 0 it is one-sided, from 0 to 1e-5.
    const double h = (hi - lo) * 1e-6;
    const Vec2 chord = internal::eval_valid(*this, num::min(t + h, hi)) - internal::eval_valid(*this, num::max(t - h, lo));
    const double cl = chord.len();
    // An infinite chord (control points near the double range) has no direction either.
    return cl > 1e-9 && std::isfinite(cl) ? chord / cl : Vec2{};
}

// Between neighbouring distinct knots the curve is one smooth piece, which suits the quadrature,
// so the range is cut at the knots strictly inside it and each gap is quartered. Knots 0 0 0 1 3 3
// 3 over [0, 3] give four intervals of 0.25 and four of 0.5. The knots must ascend; equal a and b
// give no interval.
std::vector<std::pair<double, double>> Spline::length_intervals(std::span<const double> knots, double a, double b) {
    std::vector<double> cuts;
    cuts.push_back(a);
    for (double k : knots) {
        if (a < k && k < b) cuts.push_back(k);
    }
    cuts.push_back(b);
    std::vector<double> kept;
    kept.reserve(cuts.size());
    for (double v : cuts) {
        // Copies of a repeated knot collapse into one cut here, so no empty intervals arise from
        // them.
        if (!kept.empty() && std::fabs(v - kept.back()) < 1e-15) continue;
        kept.push_back(v);
    }
    std::vector<std::pair<double, double>> out;
    if (kept.size() > 1) out.reserve((kept.size() - 1) * 4);
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const double x0 = kept[i - 1];
        const double g = kept[i] - x0;
        // The end of one quarter and the start of the next are computed by the same expression, so
        // they meet exactly.
        for (int j = 0; j < 4; ++j) out.emplace_back(x0 + g * j * 0.25, x0 + g * (j + 1) * 0.25);
    }
    return out;
}

namespace {

// The length of the spline over [x0, x1], by quadrature of its speed.
double spline_piece_length(const Spline& s, double x0, double x1) {
    // derivative_valid does not test the spline, so whoever calls this must have done so.
    return nurbs::gauss(x0, x1, [&s](double u) { return internal::derivative_valid(s, u).len(); });
}

}  // namespace

// The order of a and b does not matter, and whatever lies outside the domain adds nothing. An
// invalid spline, a bound that is not finite or a sum that overflows gives 0.
double Spline::length_between(double a, double b) const {
    if (!is_valid() || !std::isfinite(a) || !std::isfinite(b)) return 0.0;
    const auto [lo, hi] = domain();
    const double from = std::clamp(std::min(a, b), lo, hi);
    const double to = std::clamp(std::max(a, b), lo, hi);
    // Negative zero is the neutral start for a floating-point sum: adding any number to it leaves
    // that number unchanged, its sign of zero included.
    double sum = -0.0;
    for (const auto& [x0, x1] : length_intervals(knots, from, to)) sum += spline_piece_length(*this, x0, x1);
    return std::isfinite(sum) ? sum : 0.0;
}

double Spline::length() const {
    const auto [lo, hi] = domain();
    return length_between(lo, hi);
}

namespace {

// Where a walk from t0 starts: t0 clamped into the domain, its start when t0 is not finite.
double spline_walk_start(const Spline& s, double t0) {
    const auto [lo, hi] = s.domain();
    if (!std::isfinite(t0)) return lo;
    // Both param_at_length and length_walk call this before testing validity, so the domain may be
    // reversed or NaN here. std::clamp requires lo <= hi, hence the test; otherwise t0 passes
    // through.
    if (!(lo > hi) && !std::isnan(lo) && !std::isnan(hi)) return std::clamp(t0, lo, hi);
    return t0;
}

// The parameter `rest` along the interval [x0, x1] from its near end (x0 forward, x1 backward).
double spline_bisect_interval(const Spline& s, double x0, double x1, double rest, bool forward) {
    // near stays fixed while a and far close in on the answer, so every length is measured from
    // near, and rest is compared with it directly.
    const double near = forward ? x0 : x1;
    double far = forward ? x1 : x0;
    double a = near;
    // Sixty halvings shrink the bracket by a factor of 2^60, down to rounding level. At unit speed
    // on [0, 1] with rest 0.3, the midpoint 0.5 is too long and becomes far; 0.25 is too short and
    // becomes a.
    for (int step = 0; step < 60; ++step) {
        const double mid = (far + a) / 2.0;
        const double len = spline_piece_length(s, std::min(near, mid), std::max(near, mid));
        if (rest > len) {
            a = mid;
        } else {
            far = mid;
        }
    }
    return (far + a) / 2.0;
}

// The intervals come in walking order, nearest to t first. Going backward only their order is
// reversed: each pair still has its smaller parameter first, which is why the bisection must be
// told the direction.
std::vector<std::pair<double, double>> spline_walk_intervals(const Spline& s, double t, bool forward) {
    const auto [lo, hi] = s.domain();
    auto intervals = forward ? Spline::length_intervals(s.knots, t, hi) : Spline::length_intervals(s.knots, lo, t);
    if (!forward) std::reverse(intervals.begin(), intervals.end());
    return intervals;
}

}  // namespace

// Adds up interval lengths from the start until the target falls inside one, then bisects there.
// With lengths 2, 2, 2 and d = 5 the third interval is searched for the remaining 1. A negative d
// walks towards the domain start.
double Spline::param_at_length(double t0, double d) const {
    const auto [lo, hi] = domain();
    const double t = spline_walk_start(*this, t0);
    if (!is_valid() || d == 0.0 || !std::isfinite(d)) return t;
    const bool forward = d > 0.0;
    const auto intervals = spline_walk_intervals(*this, t, forward);
    const double target = std::fabs(d);
    double covered = 0.0;
    for (const auto& [x0, x1] : intervals) {
        const double g = spline_piece_length(*this, x0, x1);
        // An interval of zero length offers nothing to bisect, so it is passed over.
        if (g > 0.0 && covered + g >= target) return spline_bisect_interval(*this, x0, x1, target - covered, forward);
        covered += g;
    }
    // The curve is shorter than the distance asked for: the walk stops at the end of the domain.
    return forward ? hi : lo;
}

// Stores the running lengths once, so that many distances from the same start can be looked up
// without integrating each interval again. Interval lengths 2, 1, 4 give ends 2, 3, 7. The walk
// holds only parameters and lengths, so it must be used with the spline that made it, unchanged.
SplineLengthWalk Spline::length_walk(double t0, bool forward) const {
    SplineLengthWalk walk;
    walk.start = spline_walk_start(*this, t0);
    walk.forward = forward;
    if (!is_valid()) return walk;
    walk.intervals = spline_walk_intervals(*this, walk.start, forward);
    walk.ends.reserve(walk.intervals.size());
    double covered = 0.0;
    for (const auto& [x0, x1] : walk.intervals) {
        const double g = spline_piece_length(*this, x0, x1);
        // The negated comparison also catches NaN. Binary search needs finite, non-decreasing
        // ends, so one bad length sends later queries to the step-by-step walk.
        if (!(g >= 0.0) || !std::isfinite(covered + g)) walk.searchable = false;
        covered += g;
        walk.ends.push_back(covered);
    }
    return walk;
}

double Spline::param_at_length(const SplineLengthWalk& walk, double d) const {
    if (!is_valid() || d == 0.0 || !std::isfinite(d)) return walk.start;
    // A walk covers one direction only; a distance of the other sign, or a walk that cannot be
    // searched, takes the full computation from the same start.
    if (!walk.searchable || (d > 0.0) != walk.forward || walk.ends.size() != walk.intervals.size())
        return param_at_length(walk.start, d);
    // The first interval whose running length reaches the target is where the walk from the
    // start stops: lengths of 0 never reach it first.
    const double target = std::fabs(d);
    // With ends 2, 3, 7 and a distance of 5 this finds index 2; 3 is already covered, so the
    // remaining 2 is bisected within that interval.
    const auto it = std::lower_bound(walk.ends.begin(), walk.ends.end(), target);
    if (it == walk.ends.end()) {
        const auto [lo, hi] = domain();
        return walk.forward ? hi : lo;
    }
    const auto i = static_cast<std::size_t>(it - walk.ends.begin());
    const double covered = i == 0 ? 0.0 : walk.ends[i - 1];
    return spline_bisect_interval(*this, walk.intervals[i].first, walk.intervals[i].second, target - covered, walk.forward);
}

// ---- Construction ----------------------------------------------------------------------------

namespace {

bool knots_non_decreasing(const std::vector<double>& knots) {
    for (std::size_t i = 1; i < knots.size(); ++i) {
        // Written as a negated >= so that a NaN on either side fails too.
        if (!(knots[i] >= knots[i - 1])) return false;
    }
    // A lone knot is never compared in the loop, so a NaN there has to be caught here.
    return knots.empty() || !std::isnan(knots[0]);
}

bool finite_points(const std::vector<Vec2>& pts) {
    return std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Cartesian form of a homogeneous point.
Vec2 cartesian(const Vec3& h) {
    // With a weight this close to 0 the division could overflow, so the coordinates are returned
    // undivided.
    if (std::fabs(h.z) > 1e-300) return {h.x / h.z, h.y / h.z};
    return {h.x, h.y};
}

// The multiplicity of x in the knots, within 1e-12. split_raw locates the first copy with the same
// tolerance, and the two must stay equal for its cut index to fit the count.
std::size_t count_near(const std::vector<double>& knots, double x) {
    return static_cast<std::size_t>(
        std::count_if(knots.begin(), knots.end(), [x](double k) { return std::fabs(k - x) <= 1e-12; }));
}

}  // namespace

// Control points are evenly spaced and the knots run from 0 to the length, so the parameter is the
// distance from p0. From (0, 0) to (4, 0) at degree 2 the points have x = 0, 2, 4 and the knots
// are 0 0 0 4 4 4.
Spline Spline::from_line(Vec2 p0, Vec2 p1, std::size_t degree) {
    const std::size_t p = std::clamp<std::size_t>(degree, 1, kMaxSplineDegree);
    Spline sp;
    sp.degree = p;
    for (std::size_t i = 0; i <= p; ++i) {
        sp.control.push_back(p0 + (p1 - p0) * (static_cast<double>(i) / static_cast<double>(p)));
    }
    double len = p0.dist(p1);
    // Coincident or overflowing end points would leave an empty or infinite domain, so the domain
    // becomes [0, 1].
    if (!std::isfinite(len) || !(len > 1e-12)) len = 1.0;
    sp.knots.assign(p + 1, 0.0);
    sp.knots.insert(sp.knots.end(), p + 1, len);
    return sp;
}

// Traces c + u·cos + v·sin exactly as quadratic rational pieces of at most about a quarter turn.
// Absent for input that is not finite, a sweep near 0 or beyond a full turn, or parallel u and v.
std::optional<Spline> Spline::from_conic_arc(Vec2 c, Vec2 u, Vec2 v, double start, double sweep) {
    if (!c.is_finite() || !u.is_finite() || !v.is_finite() || !std::isfinite(start) || !std::isfinite(sweep)) return std::nullopt;
    if (std::fabs(sweep) > 6.283185308179586 || std::fabs(sweep) < 1e-12) return std::nullopt;
    if (std::fabs(u.x * v.y - u.y * v.x) < 1e-300) return std::nullopt;
    // The 1e-9 slack keeps a rounded multiple of a quarter turn from gaining an extra piece: a
    // half turn gives 2, while a sweep of 3.2 gives 3.
    const double pieces = std::clamp(std::ceil(std::fabs(sweep) / 1.5707963267948966 - 1e-9), 1.0, 4.0);
    const auto m = static_cast<std::size_t>(pieces);
    const double h = sweep / pieces;
    const double mid_w = std::cos(h / 2);
    Spline sp;
    sp.degree = 2;
    sp.control.push_back(c + u * std::cos(start) + v * std::sin(start));
    sp.weights.push_back(1.0);
    for (std::size_t i = 0; i < m; ++i) {
        const double a = start + static_cast<double>(i) * h;
        // The middle control point is where the end tangents meet, 1/cos(h/2) times as far out as
        // the arc's midpoint. For the unit quarter circle from (1, 0) it is (1, 1) with weight
        // 0.7071. Pieces of a quarter turn keep that cosine well away from 0.
        sp.control.push_back(c + (u * std::cos(a + h / 2) + v * std::sin(a + h / 2)) / mid_w);
        sp.weights.push_back(mid_w);
        sp.control.push_back(c + u * std::cos(a + h) + v * std::sin(a + h));
        sp.weights.push_back(1.0);
    }
    // Each piece gets a parameter length near its arc length: mean axis length times angle, about
    // 1.5708 for a unit quarter circle. The floor keeps the breaks apart.
    const double len = num::max((u.len() + v.len()) * std::fabs(h) * 0.5, 1e-9);
    std::vector<double> breaks;
    for (std::size_t k = 0; k <= m; ++k) breaks.push_back(static_cast<double>(k) * len);
    sp.knots = nurbs::bezier_knots(breaks, 2);
    // An infinite len makes the first break 0·∞, which is NaN, and the knot test rejects it.
    if (sp.control.size() <= 2 || sp.knots.size() != sp.control.size() + 3 || !knots_non_decreasing(sp.knots)) {
        return std::nullopt;
    }
    return sp;
}

std::optional<Spline> Spline::from_ellipse(const curve::Ellipse& e) {
    const double turned = norm_angle(e.end - e.start);
    // Equal start and end angles stand for the whole ellipse, not for an empty arc.
    const double sweep = turned <= 1e-9 ? kTau : turned;
    const Vec2 minor{-e.major.y * e.ratio, e.major.x * e.ratio};
    auto sp = from_conic_arc(e.center, e.major, minor, e.start, sweep);
    if (sp) sp->closed = turned <= 1e-9 || std::fabs(turned - kTau) <= 1e-9;
    return sp;
}

// Does not validate its result, and leaves the closed flag and the fit data at their defaults, so
// callers restore what they need. Without rational the weights are dropped after the division.
Spline Spline::from_homogeneous(std::size_t degree, std::vector<double> knots, std::span<const Vec3> points,
                                bool rational) {
    Spline sp;
    sp.degree = degree;
    sp.knots = std::move(knots);
    sp.control.reserve(points.size());
    for (const Vec3& h : points) sp.control.push_back(cartesian(h));
    if (rational) {
        sp.weights.reserve(points.size());
        for (const Vec3& h : points) sp.weights.push_back(h.z);
    }
    return sp;
}

std::vector<Vec3> Spline::homogeneous() const {
    std::vector<Vec3> out;
    out.reserve(control.size());
    for (std::size_t i = 0; i < control.size(); ++i) {
        const double w = weight(i);
        out.emplace_back(control[i].x * w, control[i].y * w, w);
    }
    return out;
}

// ---- Editing ---------------------------------------------------------------------------------

std::optional<Spline> Spline::insert_knot(double t) const {
    if (!is_valid() || control.size() >= 50000 || !std::isfinite(t)) return std::nullopt;
    const std::size_t n = control.size();
    const std::size_t p = degree;
    const double u = std::clamp(t, knots[p], knots[n]);
    std::size_t k = p;
    // Searches down for the last knot not above u, the span that u falls in. At the domain end
    // this stays at or below n - 1, and the break at p stops the unsigned index.
    for (std::size_t i = n - 1;; --i) {
        if (u >= knots[i]) {
            k = i;
            break;
        }
        if (i == p) break;
    }
    const std::vector<Vec3> h = homogeneous();
    std::vector<Vec3> q(n + 1);
    q[0] = h[0];
    // Points up to k - p stay, points from k + 1 on shift by one, and those between are blended so
    // that the curve keeps its shape. Degree 1 with knots 0 0 1 1 and u = 0.25 has k = 1, and the
    // new middle point is 0.25·h1 + 0.75·h0.
    for (std::size_t i = 1; i <= n; ++i) {
        if (i + p <= k) {
            q[i] = h[i];
        } else if (i >= k + 1) {
            q[i] = h[i - 1];
        } else {
            const double den = knots[i + p] - knots[i];
            const double a = std::fabs(den) < 1e-300 ? 0.0 : (u - knots[i]) / den;
            q[i] = h[i] * a + h[i - 1] * (1.0 - a);
        }
    }
    std::vector<double> nk = knots;
    nk.insert(nk.begin() + static_cast<std::ptrdiff_t>(k + 1), u);
    return from_homogeneous(p, std::move(nk), q, !weights.empty());
}

// Raises the multiplicity of x to the degree, at which point the curve passes through a control
// point there, and cuts at that point. Unlike split_at it accepts x on the edge of the domain,
// which clamped relies on, and it does not validate the pieces.
std::optional<std::pair<Spline, Spline>> Spline::split_raw(double x) const {
    if (!is_valid()) return std::nullopt;
    const std::size_t p = degree;
    Spline cur = *this;
    std::size_t count = count_near(cur.knots, x);
    for (int inserted = 0; count < p && inserted < 64; ++inserted) {
        auto next = cur.insert_knot(x);
        if (!next) return std::nullopt;
        cur = std::move(*next);
        count = count_near(cur.knots, x);
    }
    // More than p copies, as at an end that is already clamped, also leave no cut to make.
    if (count != p) return std::nullopt;
    const auto at = std::find_if(cur.knots.begin(), cur.knots.end(), [x](double k) { return std::fabs(k - x) <= 1e-12; });
    // k is the first copy of x, and control point k - 1 lies on the curve there, so both pieces
    // take it. Degree 2 with knots 0 0 0 1 1 2 2 2 cut at 1 has k = 3: points 0 to 2 with 0 0 0 1
    // 1 1, and points 2 to 4 with 1 1 1 2 2 2.
    const auto k = static_cast<std::size_t>(at - cur.knots.begin());
    if (k == 0 || k + p > cur.knots.size() || k > cur.control.size()) return std::nullopt;
    const bool rational = !cur.weights.empty();
    if (rational && cur.weights.size() < k) return std::nullopt;
    const auto ki = static_cast<std::ptrdiff_t>(k);
    Spline a, b;
    a.degree = b.degree = p;
    a.knots.assign(cur.knots.begin(), cur.knots.begin() + ki);
    a.knots.insert(a.knots.end(), p + 1, x);
    a.control.assign(cur.control.begin(), cur.control.begin() + ki);
    b.knots.assign(p + 1, x);
    b.knots.insert(b.knots.end(), cur.knots.begin() + ki + static_cast<std::ptrdiff_t>(p), cur.knots.end());
    b.control.assign(cur.control.begin() + ki - 1, cur.control.end());
    if (rational) {
        a.weights.assign(cur.weights.begin(), cur.weights.begin() + ki);
        b.weights.assign(cur.weights.begin() + ki - 1, cur.weights.end());
    }
    return std::pair{std::move(a), std::move(b)};
}

std::optional<std::pair<Spline, Spline>> Spline::split_at(double x) const {
    if (!is_valid()) return std::nullopt;
    const auto [lo, hi] = domain();
    // Both sides need some domain left. The form of the test also turns away a NaN x.
    if (!(lo + 1e-12 < x && x < hi - 1e-12)) return std::nullopt;
    auto pieces = split_raw(x);
    if (!pieces || !pieces->first.is_valid() || !pieces->second.is_valid()) return std::nullopt;
    return pieces;
}

// Cuts off the end first, then the start, and the kept part retains its parameters: [2, 6] of a
// domain [0, 10] goes through [0, 6]. A bound at or beyond the domain leaves that side alone. A
// reversed or empty range fails in split_at.
std::optional<Spline> Spline::sub_between(double a, double b) const {
    if (!is_valid() || !std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
    const auto [lo, hi] = domain();
    Spline cur = *this;
    // The fit points describe the whole curve, not a part of it.
    cur.fit.clear();
    cur.closed = false;
    if (b < hi - 1e-12) {
        auto pieces = cur.split_at(b);
        if (!pieces) return std::nullopt;
        cur = std::move(pieces->first);
    }
    if (a > lo + 1e-12) {
        auto pieces = cur.split_at(a);
        if (!pieces) return std::nullopt;
        cur = std::move(pieces->second);
    }
    return cur;
}

std::optional<Spline> Spline::clamped() const {
    if (!is_valid()) return std::nullopt;
    Spline cur = *this;
    cur.fit.clear();
    cur.fit_opts = FitOptions{};
    const std::size_t p = degree;
    auto clamped_at = [p](const std::vector<double>& k, std::size_t from, double at) {
        for (std::size_t i = from; i < from + p + 1; ++i) {
            if (!(std::fabs(k[i] - at) <= 1e-12)) return false;
        }
        return true;
    };
    // An unclamped start has its domain edge at knots[p] with different knots before it. Cutting
    // there and keeping the second piece leaves p + 1 equal knots in front.
    if (!clamped_at(cur.knots, 0, cur.knots[p])) {
        auto pieces = cur.split_raw(cur.knots[p]);
        if (!pieces) return std::nullopt;
        cur = std::move(pieces->second);
    }
    // Counted again, because the cut at the start may have changed the number of points.
    const std::size_t n = cur.control.size();
    if (cur.knots.size() != n + p + 1) return std::nullopt;
    if (!clamped_at(cur.knots, n, cur.knots[n])) {
        auto pieces = cur.split_raw(cur.knots[n]);
        if (!pieces) return std::nullopt;
        cur = std::move(pieces->first);
    }
    // The pieces from split_raw do not carry the flag, so it is taken from the source.
    cur.closed = closed;
    if (!cur.is_valid()) return std::nullopt;
    return cur;
}

// Clamps the curve, raises each inner knot to multiplicity p so that it falls into Bezier pieces,
// elevates each piece and strings them together again. The same degree gives just the clamped
// curve; a lower one is refused.
std::optional<Spline> Spline::elevated(std::size_t target_degree) const {
    const std::size_t p = degree;
    const std::size_t d = target_degree;
    if (d > kMaxSplineDegree || d < p) return std::nullopt;
    if (d == p) return clamped();
    auto cl = clamped();
    if (!cl) return std::nullopt;
    const auto [lo, hi] = cl->domain();
    std::vector<double> inner;
    for (double k : cl->knots) {
        if (!(lo + 1e-12 < k && k < hi - 1e-12)) continue;
        if (!inner.empty() && std::fabs(k - inner.back()) <= 1e-12) continue;
        inner.push_back(k);
    }
    const std::size_t pieces = inner.size() + 1;
    if (pieces * p >= 10000) return std::nullopt;
    Spline cur = std::move(*cl);
    for (double x : inner) {
        std::size_t count = count_near(cur.knots, x);
        for (int inserted = 0; count < p && inserted < 26; ++inserted) {
            auto next = cur.insert_knot(x);
            if (!next) return std::nullopt;
            cur = std::move(*next);
            count = count_near(cur.knots, x);
        }
    }
    const std::vector<Vec3> h = cur.homogeneous();
    // Three pieces of degree 2 must have 3·2 + 1 = 7 points. Another count, as from an inner knot
    // repeated more than p times, would misalign the slices below.
    if (h.size() != pieces * p + 1) return std::nullopt;
    std::vector<Vec3> out;
    out.reserve(pieces * d + 1);
    for (std::size_t i = 0; i < pieces; ++i) {
        // Piece i is points i·p … i·p + p; neighbouring pieces share their end point.
        std::vector<Vec3> piece(h.begin() + static_cast<std::ptrdiff_t>(i * p),
                                h.begin() + static_cast<std::ptrdiff_t>(i * p + p + 1));
        while (piece.size() < d + 1) piece = nurbs::elevate_bezier(piece, piece.size());
        // Later pieces leave out their first point, which the previous piece has already added.
        out.insert(out.end(), piece.begin() + (i == 0 ? 0 : 1), piece.end());
    }
    std::vector<double> breaks;
    breaks.reserve(inner.size() + 2);
    breaks.push_back(lo);
    breaks.insert(breaks.end(), inner.begin(), inner.end());
    breaks.push_back(hi);
    Spline sp = from_homogeneous(d, nurbs::bezier_knots(breaks, d), out, !weights.empty());
    sp.closed = closed;
    if (!sp.is_valid()) return std::nullopt;
    return sp;
}

// Brings both curves to one degree and clamped form, then appends next with its parameters shifted
// and scaled. This curve keeps its own parameters. The closed flag and fit data are not carried
// over.
std::optional<Spline> Spline::joined(const Spline& next) const {
    const std::size_t d = std::max(degree, next.degree);
    auto a = elevated(d);
    auto b = next.elevated(d);
    if (!a || !b) return std::nullopt;
    const std::size_t na = a->control.size(), nb = b->control.size();
    if (na == 0 || nb == 0 || na + nb > 20000) return std::nullopt;
    const std::vector<Vec3> ha = a->homogeneous(), hb = b->homogeneous();
    const double wa = ha.back().z, wb = hb.front().z;
    // Scaling all homogeneous points of a curve by one factor leaves its shape alone, so the
    // second is scaled until the weights match at the joint: 1 against 0.5 gives q = 2. Weights of
    // opposite sign give a negative q and are refused.
    const double q = std::fabs(wb) <= 1e-300 ? 1.0 : wa / wb;
    if (!(q > 0.0) || !std::isfinite(q)) return std::nullopt;
    const double a0 = a->knots[d], a1 = a->knots[na];
    const double b0 = b->knots[d], b1 = b->knots[nb];
    const double la = num::max(na == 1 ? 1e-9 : nurbs::poly_len(a->control), 1e-9);
    const double lb = nurbs::poly_len(b->control);
    // Give the second curve as much parameter per unit of polygon length as the first has.
    const double r = (a1 - a0) / la * lb;
    // If the first has domain length 4 and polygon length 8, and the second domain length 5 and
    // polygon length 2, then r = 1 and s = 0.2. A second curve without length keeps its own scale.
    double s = 1.0;
    if (r > 1e-12 && std::isfinite(r) && b1 - b0 > 1e-300) s = r / (b1 - b0);
    if (b->knots.size() < d + 1) return std::nullopt;
    // The joint knot must end up with multiplicity d, so the first list loses its last knot and
    // the second its first d + 1. For degree 2, 0 0 0 4 4 4 and 0 0 0 1 1 1 with s = 1 give 0 0 0
    // 4 4 5 5 5.
    std::vector<double> knots(a->knots.begin(), a->knots.end() - 1);
    for (std::size_t i = d + 1; i < b->knots.size(); ++i) knots.push_back(a1 + (b->knots[i] - b0) * s);
    std::vector<Vec3> pts = ha;
    // The two end points become one at their midpoint. The gap between them is not measured, so
    // ends that lie apart are both moved.
    const Vec2 mid = (cartesian(ha.back()) + cartesian(hb.front())) * 0.5;
    pts.back() = Vec3(mid.x * wa, mid.y * wa, wa);
    for (std::size_t i = 1; i < hb.size(); ++i) pts.push_back(hb[i] * q);
    Spline sp = from_homogeneous(d, std::move(knots), pts, !weights.empty() || !next.weights.empty());
    if (!sp.is_valid() || !finite_points(sp.control)) return std::nullopt;
    return sp;
}

// Adds a straight piece along the end tangent. A closed curve, a distance that is not positive and
// finite, or an end without a direction gives no result.
std::optional<Spline> Spline::extended(bool at_end, double distance) const {
    if (!(distance > 0.0) || !std::isfinite(distance) || closed) return std::nullopt;
    auto cl = clamped();
    if (!cl) return std::nullopt;
    const auto [lo, hi] = cl->domain();
    const double t = at_end ? hi : lo;
    const Vec2 p = cl->eval(t);
    Vec2 dir = cl->unit_tangent(t);
    // The tangent points towards growing parameters, which at the start is into the curve.
    if (!at_end) dir = -dir;
    if (dir == Vec2(0, 0)) return std::nullopt;
    const Vec2 q = p + dir * distance;
    if (at_end) return cl->joined(from_line(p, q, cl->degree));
    // The line comes first and runs towards the curve, so the direction of travel is kept. The
    // joined parameters then begin at the line's 0, and those of the original curve are remapped.
    return from_line(q, p, cl->degree).joined(*cl);
}

Spline Spline::reversed() const {
    Spline r = *this;
    const std::size_t nk = knots.size();
    if (nk > 0) {
        // Mirroring keeps the first and last knot and the ascending order: 0 0 0 1 3 3 3 becomes 0
        // 0 0 2 3 3 3. The point at t is afterwards found at sum - t.
        const double sum = knots.front() + knots.back();
        for (std::size_t i = 0; i < nk; ++i) r.knots[i] = sum - knots[nk - 1 - i];
    }
    std::reverse(r.control.begin(), r.control.end());
    // Weights pair with control points by index: a shorter (or longer) list is first brought to
    // one weight per control point, so that each point keeps its own weight.
    if (!r.weights.empty()) r.weights.resize(control.size(), 1.0);
    std::reverse(r.weights.begin(), r.weights.end());
    std::reverse(r.fit.begin(), r.fit.end());
    // Subtracted from +0 so that a zero component stays +0 rather than turning -0.
    auto negated = [](const std::optional<Vec2>& v) {
        return v ? std::optional<Vec2>(Vec2(0.0 - v->x, 0.0 - v->y)) : std::nullopt;
    };
    // The ends trade places and the direction of travel flips, so each tangent moves to the other
    // end with its sign changed.
    r.fit_opts.start_tangent = negated(fit_opts.end_tangent);
    r.fit_opts.end_tangent = negated(fit_opts.start_tangent);
    return r;
}

}  // namespace brivok_geom
