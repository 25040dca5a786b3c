#include "geom/nurbs.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "geom/internal/spline_basis.hpp"
#include "geom/internal/spline_num.hpp"
#include "geom/num.hpp"
#include "geom/spline.hpp"

namespace brivok_geom {

namespace nurbs {

std::vector<double> bezier_knots(std::span<const double> breakpoints, std::size_t degree) {
    std::vector<double> out;
    if (breakpoints.empty()) return out;
    out.reserve((breakpoints.size() - 1) * degree + 2);
    out.insert(out.end(), degree + 1, breakpoints.front());
    for (std::size_t i = 1; i + 1 < breakpoints.size(); ++i) out.insert(out.end(), degree, breakpoints[i]);
    if (breakpoints.size() > 1) out.insert(out.end(), degree + 1, breakpoints.back());
    return out;
}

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
    const std::size_t n = control.size();
    const std::size_t p = degree;
    t = std::isfinite(t) ? internal::clamp_keep_nan(t, knots[p], knots[n]) : knots[p];
    const std::size_t s = internal::find_span(knots, n, p, t);
    std::array<double, kMaxSplineDegree + 1> nb{}, mb{}, left{}, right{};
    internal::basis_into(s, t, p, knots, nb.data(), left.data(), right.data());
    internal::basis_into(s, t, p - 1, knots, mb.data(), left.data(), right.data());
    const double pd = static_cast<double>(p);
    Vec2 a, da;
    double w = 0.0, dw = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        const std::size_t k = s - p + i;
        if (k >= n) continue;
        double e = 0.0, f = 0.0;
        if (i > 0) {
            const double den = knots[s + i] - knots[s + i - p];
            if (std::fabs(den) > 1e-300) e = mb[i - 1] / den;
        }
        if (i < p) {
            const double den = knots[s + i + 1] - knots[s + i + 1 - p];
            if (std::fabs(den) > 1e-300) f = mb[i] / den;
        }
        const double dn = pd * (e - f);
        const double wk = weight(k);
        w += wk * nb[i];
        dw += wk * dn;
        a += control[k] * (wk * nb[i]);
        da += control[k] * (wk * dn);
    }
    if (std::fabs(w) < 1e-300) return {};
    const Vec2 d = (da - (a / w) * dw) / w;
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return {};
    return d;
}

Vec2 Spline::unit_tangent(double t) const {
    const Vec2 d = derivative(t);
    const double l = d.len();
    if (l > 1e-9) return d / l;
    if (!is_valid()) return {};
    const auto [lo, hi] = domain();
    const double h = (hi - lo) * 1e-6;
    const Vec2 chord = eval(num::min(t + h, hi)) - eval(num::max(t - h, lo));
    const double cl = chord.len();
    return cl > 1e-9 ? chord / cl : Vec2{};
}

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
        if (!kept.empty() && std::fabs(v - kept.back()) < 1e-15) continue;
        kept.push_back(v);
    }
    std::vector<std::pair<double, double>> out;
    if (kept.size() > 1) out.reserve((kept.size() - 1) * 4);
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const double x0 = kept[i - 1];
        const double g = kept[i] - x0;
        for (int j = 0; j < 4; ++j) out.emplace_back(x0 + g * j * 0.25, x0 + g * (j + 1) * 0.25);
    }
    return out;
}

double Spline::length_between(double a, double b) const {
    if (!is_valid() || !std::isfinite(a) || !std::isfinite(b)) return 0.0;
    const auto [lo, hi] = domain();
    const double from = std::clamp(std::min(a, b), lo, hi);
    const double to = std::clamp(std::max(a, b), lo, hi);
    auto speed = [this](double t) { return derivative(t).len(); };
    double sum = -0.0;
    for (const auto& [x0, x1] : length_intervals(knots, from, to)) sum += nurbs::gauss(x0, x1, speed);
    return std::isfinite(sum) ? sum : 0.0;
}

double Spline::length() const {
    const auto [lo, hi] = domain();
    return length_between(lo, hi);
}

double Spline::param_at_length(double t0, double d) const {
    const auto [lo, hi] = domain();
    double t = t0;
    if (!std::isfinite(t0)) {
        t = lo;
    } else if (!(lo > hi) && !std::isnan(lo) && !std::isnan(hi)) {
        t = std::clamp(t0, lo, hi);
    }
    if (!is_valid() || d == 0.0 || !std::isfinite(d)) return t;
    const bool forward = d > 0.0;
    auto intervals = forward ? length_intervals(knots, t, hi) : length_intervals(knots, lo, t);
    if (!forward) std::reverse(intervals.begin(), intervals.end());
    auto speed = [this](double u) { return derivative(u).len(); };
    const double target = std::fabs(d);
    double covered = 0.0;
    for (const auto& [x0, x1] : intervals) {
        const double g = nurbs::gauss(x0, x1, speed);
        if (g > 0.0 && covered + g >= target) {
            const double near = forward ? x0 : x1;
            double far = forward ? x1 : x0;
            const double rest = target - covered;
            double a = near;
            for (int step = 0; step < 60; ++step) {
                const double mid = (far + a) / 2.0;
                const double len = nurbs::gauss(std::min(near, mid), std::max(near, mid), speed);
                if (rest > len) {
                    a = mid;
                } else {
                    far = mid;
                }
            }
            return (far + a) / 2.0;
        }
        covered += g;
    }
    return forward ? hi : lo;
}

}  // namespace brivok_geom
