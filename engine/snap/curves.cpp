#include "engine/snap/curves.hpp"

#include <array>
#include <cmath>

#include "engine/snap/checks.hpp"
#include "geom/curve.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::snap::curves {

using brivok_geom::kTau;
using brivok_geom::Spline;
using brivok_geom::curve::Ellipse;

namespace {

constexpr std::size_t kProbes = kProbeIntervals + 1;

Vec2 ellipse_point(const void* c, double t) { return static_cast<const Ellipse*>(c)->point_at(t); }

Vec2 ellipse_derivative(const Param& p, double t) {
    return static_cast<const Ellipse*>(p.curve)->derivative(t);
}

Vec2 spline_point(const void* c, double t) { return static_cast<const Spline*>(c)->eval(t); }

// The exact derivative: a difference of two points a step apart loses the digits the
// coordinates' size takes, so far from the origin the feet and tangent points went astray or
// were not found at all.
Vec2 spline_derivative(const Param& p, double t) { return static_cast<const Spline*>(p.curve)->derivative(t); }

double probe(const Param& p, std::size_t i) {
    return p.t0 + static_cast<double>(i) * (p.t1 - p.t0) / static_cast<double>(kProbeIntervals);
}

}  // namespace

double perpendicular(Vec2 d, Vec2 t) { return d.x * t.x + d.y * t.y; }
double tangent(Vec2 d, Vec2 t) { return d.x * t.y - d.y * t.x; }

Param Param::ellipse(const Ellipse& e, double t0, double t1) {
    return Param{&e, ellipse_point, ellipse_derivative, t0, t1};
}

Param Param::spline(const Spline& s, double t0, double t1) {
    return Param{&s, spline_point, spline_derivative, t0, t1};
}

std::optional<Vec2> Param::mid() const {
    std::array<double, kProbes> ts;
    std::array<Vec2, kProbes> pts;
    for (std::size_t i = 0; i < kProbes; ++i) {
        ts[i] = probe(*this, i);
        pts[i] = point(ts[i]);
    }
    std::array<double, kProbeIntervals> chord;
    double total = 0.0;
    for (std::size_t i = 0; i < kProbeIntervals; ++i) {
        chord[i] = pts[i].dist(pts[i + 1]);
        total += chord[i];
    }
    if (!(total > 0.0) || !std::isfinite(total)) return std::nullopt;
    const double half = total / 2.0;
    double cum = 0.0;
    for (std::size_t i = 0; i < kProbeIntervals; ++i) {
        if (chord[i] > 0.0 && cum + chord[i] >= half) {
            const double t = ts[i] + (ts[i + 1] - ts[i]) * (half - cum) / chord[i];
            const Vec2 p = point(t);
            if (!finite(p)) return std::nullopt;
            return p;
        }
        cum += chord[i];
    }
    return std::nullopt;
}

std::vector<Vec2> Param::solve(Vec2 base, Condition f) const {
    std::vector<Vec2> out;
    std::array<double, kProbes> ts;
    std::array<double, kProbes> fs;
    double e = 0.0;
    for (std::size_t i = 0; i < kProbes; ++i) {
        ts[i] = probe(*this, i);
        const Vec2 d = point(ts[i]) - base;
        const Vec2 t = derivative(ts[i]);
        fs[i] = f(d, t);
        const double w = d.len() * t.len();
        // A NaN weight must poison e rather than be skipped by a comparison.
        if (std::isnan(w) || w > e) e = w;
    }
    if (!(e > 0.0) || !std::isfinite(e)) return out;
    bool any = false;
    for (double v : fs) {
        if (!(std::fabs(v) <= e * 1e-12)) {
            any = true;
            break;
        }
    }
    if (!any) return out;

    auto value = [&](double t) { return f(point(t) - base, derivative(t)); };
    for (std::size_t i = 1; i < kProbes && out.size() < kMaxRoots; ++i) {
        double flo = fs[i - 1];
        const double fhi = fs[i];
        if (!std::isfinite(flo) || !std::isfinite(fhi)) continue;
        if (!(flo == 0.0 || (flo > 0.0) != (fhi > 0.0))) continue;
        double lo = ts[i - 1];
        double hi = ts[i];
        double root = 0.0;
        bool exact = false;
        for (int step = 0; step < kBisections; ++step) {
            const double m = 0.5 * (lo + hi);
            const double fm = value(m);
            if (fm == 0.0) {
                root = m;
                exact = true;
                break;
            }
            if ((flo > 0.0) != (fm > 0.0)) {
                hi = m;
            } else {
                lo = m;
                flo = fm;
            }
        }
        if (!exact) root = 0.5 * (lo + hi);
        const Vec2 p = point(root);
        const Vec2 t = derivative(root);
        if (!finite(p)) continue;
        const double dist = (p - base).len();
        const double tl = t.len();
        if (!(dist > 1e-12) || !(tl > 0.0)) continue;
        if (!(std::fabs(f(p - base, t)) <= 1e-6 * dist * tl)) continue;
        bool seen = false;
        for (Vec2 q : out) {
            if (q.dist(p) <= (dist + 1.0) * 1e-9) {
                seen = true;
                break;
            }
        }
        if (!seen) out.push_back(p);
    }
    return out;
}

std::optional<std::pair<double, double>> spline_domain(const Spline& s) {
    const std::size_t p = s.degree;
    const std::size_t n = s.control.size();
    if (!(p > 0 && p < n) || s.knots.size() != n + p + 1) return std::nullopt;
    for (std::size_t i = 1; i < s.knots.size(); ++i) {
        if (!(s.knots[i] >= s.knots[i - 1])) return std::nullopt;
    }
    const double t0 = s.knots[p];
    const double t1 = s.knots[n];
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t0 < t1)) return std::nullopt;
    return std::pair{t0, t1};
}

double sweep_of(double start, double end) { return brivok_geom::norm_angle(end - start); }

bool is_full_sweep(double sweep) { return !std::isfinite(sweep) || sweep <= 1e-9 || std::fabs(sweep - kTau) <= 1e-9; }

std::optional<Vec2> spline_mid(const Spline& s) {
    if (s.closed) return std::nullopt;
    const auto dom = spline_domain(s);
    if (!dom) return std::nullopt;
    return Param::spline(s, dom->first, dom->second).mid();
}

std::optional<Vec2> ellipse_mid(const Ellipse& e) {
    const double sweep = sweep_of(e.start, e.end);
    if (is_full_sweep(sweep)) return std::nullopt;
    return Param::ellipse(e, e.start, e.start + sweep).mid();
}

std::vector<Vec2> spline_tangents(const Spline& s, Vec2 base) {
    const auto dom = spline_domain(s);
    if (!dom) return {};
    return Param::spline(s, dom->first, dom->second).solve(base, tangent);
}

std::vector<Vec2> spline_perpendiculars(const Spline& s, Vec2 base) {
    const auto dom = spline_domain(s);
    if (!dom) return {};
    return Param::spline(s, dom->first, dom->second).solve(base, perpendicular);
}

std::vector<Vec2> ellipse_perpendiculars(const Ellipse& e, Vec2 base) {
    double sweep = sweep_of(e.start, e.end);
    if (sweep <= 1e-9) sweep = kTau;
    return Param::ellipse(e, e.start, e.start + sweep).solve(base, perpendicular);
}

std::vector<Vec2> ellipse_tangents(const Ellipse& e, Vec2 base) {
    std::vector<Vec2> out;
    const Vec2 major = e.major;
    const Vec2 minor = e.minor();
    const double ma = major.len();
    const double mi = minor.len();
    if (!(ma > 0.0) || !std::isfinite(ma) || !(mi > 0.0) || !std::isfinite(mi)) return out;
    const Vec2 m = base - e.center;
    const Vec2 unit{m.dot(major) / (ma * ma), m.dot(minor) / (mi * mi)};
    const brivok_geom::Circle circle{Vec2{}, 1.0};
    for (Vec2 q : circle.tangent_points(unit)) {
        const double t = std::atan2(q.y, q.x);
        if (!std::isfinite(t)) continue;
        const double tn = brivok_geom::norm_angle(t);
        if (!brivok_geom::curve::contains_angle(e.start, e.end, tn)) continue;
        out.push_back(e.center + major * std::cos(tn) + minor * std::sin(tn));
    }
    return out;
}

}  // namespace brivok_engine::snap::curves
