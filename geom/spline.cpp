#include "geom/spline.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "geom/internal/spline_basis.hpp"
#include "geom/internal/spline_eval.hpp"
#include "geom/internal/spline_num.hpp"
#include "geom/num.hpp"

namespace brivok_geom {

namespace internal {

std::size_t bisect_span(std::span<const double> knots, std::size_t low, std::size_t high, double t) {
    std::size_t mid = (low + high) / 2;
    for (int step = 0; step < 200; ++step) {
        if (t < knots[mid]) {
            high = mid;
        } else if (t >= knots[mid + 1]) {
            low = mid;
        } else {
            return mid;
        }
        mid = (low + high) / 2;
    }
    return (low + high) / 2;
}

std::size_t find_span(std::span<const double> knots, std::size_t n, std::size_t p, double t) {
    if (t >= knots[n]) return n - 1;
    return bisect_span(knots, p, n, t);
}

void basis_into(std::size_t s, double t, std::size_t p, std::span<const double> knots, double* out, double* left,
                double* right) {
    const auto si = static_cast<std::ptrdiff_t>(s);
    out[0] = 1.0;
    for (std::size_t j = 1; j <= p; ++j) {
        const auto ji = static_cast<std::ptrdiff_t>(j);
        left[j] = t - knot_or_zero(knots, si + 1 - ji);
        right[j] = knot_or_zero(knots, si + ji) - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            const double d = right[r + 1] + left[j - r];
            const double temp = std::fabs(d) > 1e-300 ? out[r] / d : 0.0;
            out[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        out[j] = saved;
    }
}

double weight_scale(const Spline& s, std::size_t first, std::size_t p, const double* basis) {
    if (s.weights.empty()) return 1.0;
    double most = 0.0;
    for (std::size_t i = 0; i <= p && first + i < s.control.size(); ++i)
        most = std::max(most, std::fabs(s.weight(first + i) * basis[i]));
    const bool far = most > 1e100 || (most > 0.0 && most < 1e-100);
    return far ? 1.0 / most : 1.0;
}

}  // namespace internal

namespace spline {

std::vector<double> basis(std::size_t s, double t, std::size_t p, std::span<const double> knots) {
    std::vector<double> out(p + 1), left(p + 1), right(p + 1);
    internal::basis_into(s, t, p, knots, out.data(), left.data(), right.data());
    return out;
}

std::optional<std::vector<double>> solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t piv = k;
        double best = -1.0;
        for (std::size_t r = k; r < n; ++r) {
            const double v = std::fabs(a[r][k]);
            if (v >= best) {  // the last row wins a tie
                best = v;
                piv = r;
            }
        }
        if (!(best >= 1e-14)) return std::nullopt;
        std::swap(a[piv], a[k]);
        std::swap(b[piv], b[k]);
        for (std::size_t r = k + 1; r < n; ++r) {
            const double f = a[r][k] / a[k][k];
            if (f == 0.0) continue;
            for (std::size_t j = k; j < n; ++j) a[r][j] -= a[k][j] * f;
            b[r] -= f * b[k];
        }
    }
    std::vector<double> x(n, 0.0);
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t j = i + 1; j < n; ++j) sum -= a[i][j] * x[j];
        x[i] = sum / a[i][i];
    }
    return x;
}

}  // namespace spline

std::size_t Spline::distinct_controls() const {
    const std::size_t n = control.size();
    if (!closed) return n;
    const std::size_t p = degree;
    const bool periodic = !knots.empty() && (p >= knots.size() || knots.front() != knots[p]);
    if (periodic) return p > n ? 0 : n - p;
    if (n >= 3 && control.front().dist(control.back()) <= 1e-12) return n - 1;
    return n;
}

std::vector<std::size_t> Spline::control_copies(std::size_t index) const {
    std::vector<std::size_t> out;
    if (index >= control.size()) return out;
    const std::size_t m = distinct_controls();
    if (m == 0) return {index};
    for (std::size_t i = index % m; i < control.size(); i += m) out.push_back(i);
    return out;
}

bool Spline::is_valid() const {
    const std::size_t n = control.size();
    const std::size_t p = degree;
    if (p == 0 || p >= n || p > kMaxSplineDegree || knots.size() != n + p + 1) return false;
    for (std::size_t i = 1; i < knots.size(); ++i) {
        if (!(knots[i] >= knots[i - 1])) return false;
    }
    return !std::isnan(knots[0]);
}

double Spline::weight(std::size_t i) const { return i < weights.size() ? weights[i] : 1.0; }

std::pair<double, double> Spline::domain() const {
    const double lo = degree < knots.size() ? knots[degree] : 0.0;
    const double hi = control.size() < knots.size() ? knots[control.size()] : 1.0;
    return {lo, hi};
}

Vec2 Spline::eval(double t) const {
    if (!is_valid()) return control.empty() ? Vec2{} : control.front();
    return internal::eval_valid(*this, t);
}

Vec2 internal::eval_valid(const Spline& sp, double t) {
    const auto& knots = sp.knots;
    const auto& control = sp.control;
    const std::size_t n = control.size();
    const std::size_t p = sp.degree;
    t = internal::clamp_keep_nan(t, knots[p], knots[n]);
    const std::size_t s = internal::find_span(knots, n, p, t);
    std::array<double, kMaxSplineDegree + 1> basis, left, right;  // written before read
    internal::basis_into(s, t, p, knots, basis.data(), left.data(), right.data());
    const double scale = internal::weight_scale(sp, s - p, p, basis.data());
    Vec2 a;
    double wsum = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        const std::size_t k = s - p + i;
        if (k >= n) continue;
        const double w = sp.weight(k) * scale * basis[i];
        a += control[k] * w;
        wsum += w;
    }
    return std::fabs(wsum) > 1e-300 ? a / wsum : a;
}

namespace {
double polygon_length(std::span<const Vec2> pts) {
    double sum = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i) sum += pts[i - 1].dist(pts[i]);
    return sum;
}

// The number of segments tessellate(tol) cuts a valid spline into.
std::size_t sample_segments(const Spline& sp, double tol) {
    const double len = polygon_length(sp.control);
    double k = 2.0 * std::sqrt(len / num::max(tol, 1e-9));
    // A NaN polygon length (a NaN control coordinate) takes the minimum sample count.
    if (!(k >= 8.0)) k = 8.0;
    if (k > 2000.0) k = 2000.0;
    return std::min<std::size_t>(sp.degree * num::saturate_cast<std::size_t>(k), 4000);
}

// Whether every control point is finite and every weight finite and positive: then each knot
// span's piece of the curve lies in the box of that span's degree + 1 control points.
bool hull_holds(const Spline& sp) {
    for (const Vec2 c : sp.control) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
    }
    for (std::size_t i = 0; i < sp.control.size(); ++i) {
        const double w = sp.weight(i);
        if (!(w > 0.0) || !std::isfinite(w)) return false;
    }
    return std::isfinite(sp.knots.front()) && std::isfinite(sp.knots.back());
}
}  // namespace

std::vector<Vec2> Spline::tessellate(double tol) const {
    if (!is_valid()) return control;
    const std::size_t m = sample_segments(*this, tol);
    const auto [lo, hi] = domain();
    std::vector<Vec2> out;
    out.reserve(m + 1);
    for (std::size_t i = 0; i <= m; ++i) {
        out.push_back(internal::eval_valid(*this, static_cast<double>(i) * (hi - lo) / static_cast<double>(m) + lo));
    }
    return out;
}

// The box of the points tessellate(0.001) gives, without evaluating them all. A knot span whose
// control points lie inside the box found so far (with a margin for rounding) cannot widen it, so
// its samples are skipped. In a span that can, a run of samples between two evaluated ones stays
// within half the run's parameter length times the largest speed of the span (non-rational
// curves), so a run that cannot widen the box is skipped too and the others are halved.
Bounds2 Spline::bounds() const {
    if (!is_valid() || !hull_holds(*this)) return Bounds2::from_points(tessellate(0.001));
    const std::size_t n = control.size();
    const std::size_t p = degree;
    const std::size_t m = sample_segments(*this, 0.001);
    const auto [lo, hi] = domain();
    const bool polynomial = std::all_of(weights.begin(), weights.end(), [this](double w) { return w == weights.front(); });
    auto param = [&, lo = lo, hi = hi](std::size_t i) {
        return static_cast<double>(i) * (hi - lo) / static_cast<double>(m) + lo;
    };
    Bounds2 b;
    // Whether a box (grown by the rounding margin) pokes out of the box found so far.
    auto widens = [&b](Bounds2 box) {
        const double scale = std::max({std::fabs(b.min.x), std::fabs(b.min.y), std::fabs(b.max.x), std::fabs(b.max.y),
                                       std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.max.x),
                                       std::fabs(box.max.y), 1e-300});
        const double margin = scale * 1e-12;
        return !(box.min.x >= b.min.x + margin && box.min.y >= b.min.y + margin && box.max.x <= b.max.x - margin &&
                 box.max.y <= b.max.y - margin);
    };
    auto at = [&](std::size_t i) {
        const Vec2 v = internal::eval_valid(*this, param(i));
        b.add(v);
        return v;
    };
    at(0);
    at(m);
    // The span of each sample, walking the knots as the samples rise (what find_span gives).
    std::size_t walk = p;
    auto span_of = [&](std::size_t i) {
        const double t = std::min(param(i), knots[n]);
        if (t >= knots[n]) return n - 1;
        while (walk + 1 < n && t >= knots[walk + 1]) ++walk;
        return walk;
    };
    // Samples first..last (all in span s, both already evaluated); speed bounds dx, dy.
    auto refine = [&](auto& self, std::size_t first, Vec2 a, std::size_t last, Vec2 z, double dx, double dy) -> void {
        if (last - first <= 1) return;
        const double reach = 0.5 * (param(last) - param(first));
        const Bounds2 box = Bounds2::of({std::min(a.x, z.x) - dx * reach, std::min(a.y, z.y) - dy * reach},
                                        {std::max(a.x, z.x) + dx * reach, std::max(a.y, z.y) + dy * reach});
        if (!widens(box)) return;
        const std::size_t mid = first + (last - first) / 2;
        const Vec2 v = at(mid);
        self(self, first, a, mid, v, dx, dy);
        self(self, mid, v, last, z, dx, dy);
    };
    std::size_t next_span = span_of(1);
    for (std::size_t i = 1; i < m;) {
        const std::size_t s = next_span;
        std::size_t last = i;
        while (last + 1 < m && (next_span = span_of(last + 1)) == s) ++last;
        Bounds2 hull;
        for (std::size_t k = s - p; k <= s && k < n; ++k) hull.add(control[k]);
        if (widens(hull)) {
            if (polynomial) {
                // The derivative's control points of this span bound its speed.
                double dx = 0.0, dy = 0.0;
                for (std::size_t k = s - p; k < s && k + 1 < n; ++k) {
                    const double len = knots[k + p + 1] - knots[k + 1];
                    const Vec2 q = (control[k + 1] - control[k]) * (static_cast<double>(p) / len);
                    dx = std::max(dx, std::fabs(q.x));
                    dy = std::max(dy, std::fabs(q.y));
                }
                // A bound that is not finite proves nothing: every sample of the span is taken.
                if (std::isfinite(dx) && std::isfinite(dy)) {
                    const Vec2 a = at(i);
                    const Vec2 z = last > i ? at(last) : a;
                    refine(refine, i, a, last, z, dx, dy);
                    i = last + 1;
                    continue;
                }
            }
            for (std::size_t k = i; k <= last; ++k) at(k);
        }
        i = last + 1;
    }
    return b;
}

// Every point the evaluation gives is a weighted mean of control points with weights that are
// not negative (the basis values within a knot span are products and quotients of differences
// that are not negative), so it lies in the control points' box, up to a rounding of a few units
// in the last place of the largest coordinate: far less than the margin of 1e-12 of it. Weights
// within [1e-8, 1e8] and coordinates below 1e100 keep sums and products clear of overflow and
// underflow, and their sum away from the 1e-300 below which the mean is not divided out.
bool Spline::bounds_inside(const Bounds2& box) const {
    if (box.is_empty() || control.empty()) return false;
    for (const double w : weights) {
        if (!(w >= 1e-8 && w <= 1e8)) return false;
    }
    if (!knots.empty() && (!std::isfinite(knots.front()) || !std::isfinite(knots.back()))) return false;
    Bounds2 hull;
    for (const Vec2 c : control) {
        if (!(std::fabs(c.x) < 1e100 && std::fabs(c.y) < 1e100)) return false;
        hull.add(c);
    }
    const double scale = std::max({std::fabs(hull.min.x), std::fabs(hull.min.y), std::fabs(hull.max.x),
                                   std::fabs(hull.max.y), 1e-100});
    const double margin = scale * 1e-12;
    return hull.min.x - margin > box.min.x && hull.min.y - margin > box.min.y && hull.max.x + margin < box.max.x &&
           hull.max.y + margin < box.max.y;
}

Spline Spline::from_control(std::vector<Vec2> points, std::size_t degree) {
    const std::size_t n = points.size();
    std::size_t p = degree == 0 ? 1 : degree;
    const std::size_t cap = std::min(std::max<std::size_t>(n > 0 ? n - 1 : 0, 1), kMaxSplineDegree);
    if (p > cap) p = cap;
    Spline sp;
    sp.degree = p;
    sp.knots.assign(p + 1, 0.0);
    if (n > p) {
        for (std::size_t j = 1; j + p < n; ++j) {
            sp.knots.push_back(static_cast<double>(j) / static_cast<double>(n - p));
        }
    }
    sp.knots.insert(sp.knots.end(), p + 1, 1.0);
    sp.control = std::move(points);
    return sp;
}

void Spline::transform(const Mat3& m) {
    for (Vec2& c : control) c = m.apply(c);
    for (Vec2& f : fit) f = m.apply(f);
    for (std::optional<Vec2>* t : {&fit_opts.start_tangent, &fit_opts.end_tangent}) {
        if (!*t) continue;
        const Vec2 v = m.apply_vector(**t).normalized();
        if (v.len() > 0.5) {
            *t = v;
        } else {
            t->reset();
        }
    }
}

namespace {
void write_numbers(brivok_base::json::Sink& s, std::string_view key, const std::vector<double>& values) {
    s.key(key);
    s.begin_array();
    for (double v : values) {
        s.number(v);
        if (s.stopped()) break;
    }
    s.end_array();
}
void write_points(brivok_base::json::Sink& s, std::string_view key, const std::vector<Vec2>& points) {
    s.key(key);
    s.begin_array();
    for (const Vec2& p : points) {
        serialize(s, p);
        if (s.stopped()) break;
    }
    s.end_array();
}
}  // namespace

void serialize(brivok_base::json::Sink& s, const Spline& sp) {
    s.begin_object();
    s.member_uint("degree", sp.degree);
    write_numbers(s, "knots", sp.knots);
    write_points(s, "control", sp.control);
    write_numbers(s, "weights", sp.weights);
    write_points(s, "fit", sp.fit);
    s.member("closed", sp.closed);
    s.key("fit_opts");
    serialize(s, sp.fit_opts);
    s.end_object();
}

}  // namespace brivok_geom
