#include "geom/spline_fit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "geom/internal/spline_band.hpp"
#include "geom/internal/spline_basis.hpp"
#include "geom/internal/spline_num.hpp"
#include "geom/num.hpp"

namespace brivok_geom {

namespace spline_fit {

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// The kinked fit runs only up to this many points; beyond it repeated points make no corners.
constexpr std::size_t kMaxKinkedPoints = 20000;

double value_or_zero(std::span<const double> v, std::ptrdiff_t i) { return internal::knot_or_zero(v, i); }
}  // namespace

std::vector<double> params(std::span<const Vec2> points, KnotParam kind, bool closed) {
    std::vector<double> t;
    const std::size_t n = points.size();
    if (n == 0) {
        if (closed) t.push_back(0.0);
        return t;
    }
    t.reserve(n + 1);
    t.push_back(0.0);
    for (std::size_t i = 1; i < n; ++i) t.push_back(t.back() + kind.step(points[i].dist(points[i - 1])));
    if (closed) t.push_back(t.back() + kind.step(points[0].dist(points[n - 1])));
    const double div = num::max(t.back(), 1e-300);
    for (double& v : t) v /= div;
    return t;
}

double chord_length(std::span<const Vec2> points) {
    double sum = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) sum += points[i].dist(points[i - 1]);
    return sum;
}

Cleaned kinks(std::span<const Vec2> points, bool closed) {
    Cleaned out;
    out.points.reserve(points.size());
    out.kinks.reserve(points.size());
    for (const Vec2& p : points) {
        // A NaN distance is not "within 1e-12": the point is kept.
        if (!out.points.empty() && p.dist(out.points.back()) <= 1e-12) {
            out.kinks.back() = true;
            continue;
        }
        out.points.push_back(p);
        out.kinks.push_back(false);
    }
    if (closed && out.points.size() >= 4 && out.points.front().dist(out.points.back()) <= 1e-12) {
        const bool flag = out.kinks.back();
        out.points.pop_back();
        out.kinks.pop_back();
        if (flag) out.kinks.front() = true;
    }
    return out;
}

InterpKnots interp_knots(std::span<const double> t, bool start_tangent, bool end_tangent) {
    const std::size_t m = t.size();
    const std::size_t count = m + (start_tangent ? 1 : 0) + (end_tangent ? 1 : 0);
    const std::size_t p = std::min<std::size_t>(std::max<std::size_t>(count > 0 ? count - 1 : 0, 1), 3);
    std::vector<double> u;
    if (m > 0) {
        u.reserve(count);
        if (start_tangent) u.push_back(t[0]);
        u.insert(u.end(), t.begin(), t.end());
        if (end_tangent) u.push_back(t[m - 1]);
    }
    InterpKnots out;
    out.degree = p;
    out.knots.reserve(count + p + 1);
    out.knots.assign(p + 1, 0.0);
    for (std::size_t j = 1; j + p + 1 <= count; ++j) {
        double sum = 0.0;
        for (std::size_t r = 0; r < p; ++r) sum += value_or_zero(u, static_cast<std::ptrdiff_t>(j + r));
        out.knots.push_back(sum / static_cast<double>(p));
    }
    out.knots.insert(out.knots.end(), p + 1, 1.0);
    return out;
}

std::vector<double> lsq_knots(std::span<const double> t, std::size_t control_count, std::size_t degree) {
    const std::size_t m = t.size();
    const std::size_t k = control_count >= degree ? control_count - degree : 0;
    const double d = static_cast<double>(m) / static_cast<double>(std::max<std::size_t>(k, 1));
    const double top = static_cast<double>(std::max<std::size_t>(m > 0 ? m - 1 : 0, 1));
    std::vector<double> knots(degree + 1, 0.0);
    for (std::size_t j = 1; j < k; ++j) {
        const double x = static_cast<double>(j) * d;
        const double fi = std::max(std::min(std::floor(x), top), 1.0);
        const double a = x - fi;
        const auto i = static_cast<std::ptrdiff_t>(fi);
        knots.push_back((1.0 - a) * value_or_zero(t, i - 1) + a * value_or_zero(t, i));
    }
    knots.insert(knots.end(), degree + 1, 1.0);
    return knots;
}

std::vector<double> periodic_knots(std::span<const double> t, std::size_t n, std::size_t p) {
    if (n == 0) n = 1;
    const auto nn = static_cast<std::ptrdiff_t>(n);
    std::vector<double> out;
    out.reserve(n + 2 * p + 1);
    for (std::size_t k = 0; k <= n + 2 * p; ++k) {
        const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(k) - static_cast<std::ptrdiff_t>(p);
        const std::ptrdiff_t q = i >= 0 ? i / nn : -((-i + nn - 1) / nn);
        const std::ptrdiff_t r = i - q * nn;
        out.push_back(static_cast<double>(q) + value_or_zero(t, r));
    }
    return out;
}

namespace {

bool all_finite(const std::vector<Vec2>& pts) {
    return std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// The largest distance from a point to the curve point at its parameter; NaN distances are left
// out.
double deviation(const Spline& s, std::span<const Vec2> pts, std::span<const double> t) {
    double worst = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double d = s.eval(t[i]).dist(pts[i]);
        if (d > worst) worst = d;
    }
    return worst;
}

// A sparse row of a collocation system: up to four values at consecutive columns.
struct Row {
    std::size_t col0 = 0;
    std::size_t len = 0;
    std::array<double, 4> v{};
    Vec2 rhs;
};

// Bandwidths of rows stored in order (row r is rows[r]).
bool band_of(const std::vector<Row>& rows, std::size_t& kl, std::size_t& ku) {
    kl = ku = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].len == 0) continue;
        const std::size_t first = rows[r].col0, last = rows[r].col0 + rows[r].len - 1;
        if (first < r) kl = std::max(kl, r - first);
        if (last > r) ku = std::max(ku, last - r);
    }
    return kl + ku <= internal::kMaxBandReach;
}

// Solves the square system of the rows; the solution points in column order.
std::optional<std::vector<Vec2>> solve_rows(const std::vector<Row>& rows) {
    std::size_t kl = 0, ku = 0;
    if (!band_of(rows, kl, ku)) return std::nullopt;
    auto band = internal::BandMatrix::make(rows.size(), kl, ku);
    if (!band) return std::nullopt;
    std::vector<double> bx(rows.size()), by(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < rows[r].len; ++k) band->add(r, rows[r].col0 + k, rows[r].v[k]);
        bx[r] = rows[r].rhs.x;
        by[r] = rows[r].rhs.y;
    }
    if (!band->solve(bx, by)) return std::nullopt;
    std::vector<Vec2> out(rows.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {bx[i], by[i]};
    if (!all_finite(out)) return std::nullopt;
    return out;
}

struct OpenInput {
    std::span<const Vec2> pts;
    std::vector<double> t;
    // The end tangents scaled by the polygon length: the first derivatives the curve gets.
    std::optional<Vec2> ts, te;
};

std::optional<Spline> open_lsq_candidate(const OpenInput& in, std::size_t m) {
    const auto& P = in.pts;
    const std::size_t n = P.size();
    std::vector<double> knots = lsq_knots(in.t, m, 3);
    if (m < 4 || knots.size() != m + 4) return std::nullopt;
    std::vector<Vec2> ctrl(m);
    std::vector<char> fixed(m, 0);
    ctrl[0] = P[0];
    ctrl[m - 1] = P[n - 1];
    fixed[0] = fixed[m - 1] = 1;
    if (in.ts) {
        ctrl[1] = P[0] + *in.ts * (knots[4] / 3.0);
        fixed[1] = 1;
    }
    if (in.te) {
        ctrl[m - 2] = P[n - 1] - *in.te * ((1.0 - knots[m - 1]) / 3.0);
        fixed[m - 2] = 1;
    }
    std::vector<std::size_t> idx(m, kNone);
    std::size_t f = 0;
    for (std::size_t j = 0; j < m; ++j) {
        if (!fixed[j]) idx[j] = f++;
    }
    if (f > 0) {
        // The unknowns are consecutive control points, so four neighbouring basis values keep
        // the normal matrix within three of its diagonal.
        auto band = internal::BandMatrix::make(f, 3, 3);
        if (!band) return std::nullopt;
        std::vector<double> bx(f, 0.0), by(f, 0.0);
        std::array<double, 4> b{}, left{}, right{};
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double u = in.t[i];
            const std::size_t s = internal::find_span(knots, m, 3, u);
            internal::basis_into(s, u, 3, knots, b.data(), left.data(), right.data());
            Vec2 fixed_sum;
            for (std::size_t r = 0; r < 4; ++r) {
                const std::size_t j = s - 3 + r;
                if (j < m && fixed[j]) fixed_sum += ctrl[j] * b[r];
            }
            const Vec2 q = P[i] - fixed_sum;
            for (std::size_t r = 0; r < 4; ++r) {
                const std::size_t j = s - 3 + r;
                if (j >= m || fixed[j] || b[r] == 0.0) continue;
                const std::size_t a = idx[j];
                bx[a] += q.x * b[r];
                by[a] += q.y * b[r];
                for (std::size_t r2 = 0; r2 < 4; ++r2) {
                    const std::size_t j2 = s - 3 + r2;
                    if (j2 < m && !fixed[j2]) band->add(a, idx[j2], b[r2] * b[r]);
                }
            }
        }
        if (!band->solve(bx, by)) return std::nullopt;
        for (std::size_t j = 0; j < m; ++j) {
            if (!fixed[j]) ctrl[j] = {bx[idx[j]], by[idx[j]]};
        }
    }
    if (!all_finite(ctrl)) return std::nullopt;
    Spline sp;
    sp.degree = 3;
    sp.knots = std::move(knots);
    sp.control = std::move(ctrl);
    sp.fit.assign(P.begin(), P.end());
    return sp;
}

// Binary search for the fewest control points whose least-squares cubic meets the tolerance.
template <class Candidate>
std::optional<Spline> fewest_within(std::size_t hi_count, double tol, std::span<const Vec2> pts,
                                    std::span<const double> t, Candidate&& candidate) {
    std::size_t lo = 4, hi = hi_count;
    std::optional<Spline> best;
    while (lo <= hi) {
        const std::size_t m = (lo + hi) / 2;
        auto c = candidate(m);
        if (c && deviation(*c, pts, t) <= tol) {
            best = std::move(c);
            hi = m - 1;
        } else {
            lo = m + 1;
        }
    }
    return best;
}

std::optional<Spline> open_interpolate(const OpenInput& in) {
    const auto& P = in.pts;
    const std::size_t n = P.size();
    InterpKnots ik = interp_knots(in.t, in.ts.has_value(), in.te.has_value());
    const std::size_t p = ik.degree;
    const std::vector<double>& knots = ik.knots;
    const std::size_t c = knots.size() - p - 1;
    std::array<double, 4> left{}, right{};
    auto point_row = [&](std::size_t i) {
        Row row;
        const double u = in.t[i];
        const std::size_t s = internal::find_span(knots, c, p, u);
        internal::basis_into(s, u, p, knots, row.v.data(), left.data(), right.data());
        row.col0 = s - p;
        row.len = std::min(p + 1, c - row.col0);
        row.rhs = P[i];
        return row;
    };
    // The tangent rows sit next to the point they start from, so that the matrix stays banded.
    std::vector<Row> rows;
    rows.reserve(c);
    rows.push_back(point_row(0));
    if (in.ts) {
        const double g = static_cast<double>(p) / num::max(knots[p + 1], 1e-12);
        rows.push_back(Row{0, 2, {-g, g, 0, 0}, *in.ts});
    }
    for (std::size_t i = 1; i + 1 < n; ++i) rows.push_back(point_row(i));
    if (in.te) {
        const double g = static_cast<double>(p) / num::max(1.0 - knots[c - 1], 1e-12);
        rows.push_back(Row{c - 2, 2, {-g, g, 0, 0}, *in.te});
    }
    rows.push_back(point_row(n - 1));
    if (rows.size() != c) return std::nullopt;
    auto ctrl = solve_rows(rows);
    if (!ctrl) return std::nullopt;
    Spline sp;
    sp.degree = p;
    sp.knots = std::move(ik.knots);
    sp.control = std::move(*ctrl);
    // The clamped ends are the end points; the solve only rounds them (0 came out as -0).
    sp.control.front() = P.front();
    sp.control.back() = P.back();
    sp.fit.assign(P.begin(), P.end());
    return sp;
}

Spline placeholder(std::span<const Vec2> pts) {
    Spline sp;
    sp.degree = 1;
    sp.knots = {0.0, 0.0, 1.0, 1.0};
    sp.control.assign(pts.begin(), pts.end());
    sp.fit = sp.control;
    return sp;
}

// ---- Periodic (closed) systems -----------------------------------------------------------

// The basis row of a closed curve of q periodic control points, folded onto the q columns.
struct FoldedRow {
    std::array<std::size_t, 4> col{};
    std::array<double, 4> v{};
    std::size_t len = 0;
};

FoldedRow periodic_row(std::span<const double> knots, std::size_t q, double u) {
    const double top = q + 3 < knots.size() ? knots[q + 3] : 1.0;
    const std::size_t s = u >= top ? q + 2 : internal::bisect_span(knots, 3, q + 3, u);
    std::array<double, 4> b{}, left{}, right{};
    internal::basis_into(s, u, 3, knots, b.data(), left.data(), right.data());
    FoldedRow row;
    for (std::size_t r = 0; r < 4; ++r) {
        const std::size_t col = (s - 3 + r) % q;
        std::size_t k = 0;
        while (k < row.len && row.col[k] != col) ++k;
        if (k == row.len) {
            row.col[row.len] = col;
            row.v[row.len] = 0.0;
            ++row.len;
        }
        row.v[k] += b[r];
    }
    return row;
}

Spline closed_record(std::vector<double> knots, std::vector<Vec2> ctrl, std::span<const Vec2> pts) {
    Spline sp;
    sp.degree = 3;
    sp.knots = std::move(knots);
    // Control points q, q + 1, q + 2 repeat 0, 1, 2: the curve closes with continuous curvature.
    for (std::size_t k = 0; k < 3; ++k) sp.control.push_back(ctrl[k % ctrl.size()]);
    sp.control.insert(sp.control.begin(), ctrl.begin(), ctrl.end());
    sp.fit.assign(pts.begin(), pts.end());
    sp.closed = true;
    return sp;
}

// Solves with rows and columns in interleaved order (see interleave_position), which turns the
// cyclic band into a plain one; the solution comes back in control-point order.
std::optional<std::vector<Vec2>> solve_cyclic(std::size_t q, const std::vector<FoldedRow>& rows,
                                              std::span<const Vec2> rhs) {
    using internal::interleave_position;
    std::size_t kl = 0, ku = 0;
    for (std::size_t i = 0; i < q; ++i) {
        const std::size_t r = interleave_position(i, q);
        for (std::size_t k = 0; k < rows[i].len; ++k) {
            const std::size_t c = interleave_position(rows[i].col[k], q);
            if (c < r) kl = std::max(kl, r - c);
            if (c > r) ku = std::max(ku, c - r);
        }
    }
    auto band = internal::BandMatrix::make(q, kl, ku);
    if (!band) return std::nullopt;
    std::vector<double> bx(q), by(q);
    for (std::size_t i = 0; i < q; ++i) {
        const std::size_t r = interleave_position(i, q);
        for (std::size_t k = 0; k < rows[i].len; ++k) band->add(r, interleave_position(rows[i].col[k], q), rows[i].v[k]);
        bx[r] = rhs[i].x;
        by[r] = rhs[i].y;
    }
    if (!band->solve(bx, by)) return std::nullopt;
    std::vector<Vec2> out(q);
    for (std::size_t j = 0; j < q; ++j) out[j] = {bx[interleave_position(j, q)], by[interleave_position(j, q)]};
    if (!all_finite(out)) return std::nullopt;
    return out;
}

std::optional<Spline> periodic_interpolate(std::span<const Vec2> P, std::span<const double> t) {
    const std::size_t e = P.size();
    std::vector<double> knots = periodic_knots(t, e, 3);
    std::vector<FoldedRow> rows(e);
    for (std::size_t i = 0; i < e; ++i) rows[i] = periodic_row(knots, e, t[i]);
    auto ctrl = solve_cyclic(e, rows, P);
    if (!ctrl) return std::nullopt;
    return closed_record(std::move(knots), std::move(*ctrl), P);
}

std::optional<Spline> periodic_lsq_candidate(std::span<const Vec2> P, std::span<const double> t, std::size_t m) {
    const std::size_t e = P.size();
    std::vector<double> v(m + 1);
    for (std::size_t k = 0; k <= m; ++k) {
        const double x = static_cast<double>(k) * static_cast<double>(e) / static_cast<double>(m);
        const std::size_t i = std::min(num::saturate_cast<std::size_t>(std::floor(x)), e - 1);
        const double f = x - static_cast<double>(i);
        v[k] = f * t[i + 1] + (1.0 - f) * t[i];
    }
    for (std::size_t k = 0; k < m; ++k) {
        if (v[k + 1] - v[k] <= 1e-12) return std::nullopt;
    }
    std::vector<double> knots = periodic_knots(v, m, 3);
    using internal::interleave_position;
    std::vector<FoldedRow> rows(e);
    std::size_t spread = 0;
    for (std::size_t i = 0; i < e; ++i) {
        rows[i] = periodic_row(knots, m, t[i]);
        std::size_t lo = kNone, hi = 0;
        for (std::size_t k = 0; k < rows[i].len; ++k) {
            const std::size_t c = interleave_position(rows[i].col[k], m);
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
        if (rows[i].len > 0) spread = std::max(spread, hi - lo);
    }
    auto band = internal::BandMatrix::make(m, spread, spread);
    if (!band) return std::nullopt;
    std::vector<double> bx(m, 0.0), by(m, 0.0);
    for (std::size_t i = 0; i < e; ++i) {
        const FoldedRow& row = rows[i];
        for (std::size_t a = 0; a < row.len; ++a) {
            if (row.v[a] == 0.0) continue;
            const std::size_t ja = interleave_position(row.col[a], m);
            bx[ja] += P[i].x * row.v[a];
            by[ja] += P[i].y * row.v[a];
            for (std::size_t h = 0; h < row.len; ++h) band->add(ja, interleave_position(row.col[h], m), row.v[h] * row.v[a]);
        }
    }
    if (!band->solve(bx, by)) return std::nullopt;
    std::vector<Vec2> ctrl(m);
    for (std::size_t j = 0; j < m; ++j) ctrl[j] = {bx[interleave_position(j, m)], by[interleave_position(j, m)]};
    if (!all_finite(ctrl)) return std::nullopt;
    return closed_record(std::move(knots), std::move(ctrl), P);
}

// The open interpolation of the closed polygon, marked closed: no continuity at the first point.
Spline closed_fallback(std::span<const Vec2> q, KnotParam kind) {
    std::vector<Vec2> polygon(q.begin(), q.end());
    if (!q.empty()) polygon.push_back(q.front());
    FitOptions opts;
    opts.knots = kind;
    Spline sp = open_fit(polygon, opts);
    sp.fit.assign(q.begin(), q.end());
    sp.closed = true;
    return sp;
}

}  // namespace

Spline open_fit(std::span<const Vec2> points, const FitOptions& opts) {
    const std::size_t n = points.size();
    if (n < 2) return placeholder(points);
    if (n == 2 && !opts.start_tangent && !opts.end_tangent) {
        Spline sp = Spline::from_control({points.begin(), points.end()}, 1);
        sp.fit.assign(points.begin(), points.end());
        return sp;
    }
    OpenInput in;
    in.pts = points;
    in.t = params(points, opts.knots, false);
    const double len = num::max(chord_length(points), 1e-12);
    if (opts.start_tangent) in.ts = *opts.start_tangent * len;
    if (opts.end_tangent) in.te = *opts.end_tangent * len;
    if (opts.tolerance > 0.0 && n >= 5 && n <= 300) {
        auto best = fewest_within(n - 1, opts.tolerance, points, in.t,
                                  [&](std::size_t m) { return open_lsq_candidate(in, m); });
        if (best) return std::move(*best);
    }
    if (auto sp = open_interpolate(in)) return std::move(*sp);
    Spline sp = Spline::from_control({points.begin(), points.end()}, std::min<std::size_t>(3, n - 1));
    sp.fit.assign(points.begin(), points.end());
    return sp;
}

Spline closed_fit(std::span<const Vec2> points, KnotParam kind, double tolerance) {
    const std::size_t n = points.size();
    if (n < 3) return closed_fallback(points, kind);
    std::size_t e = n;
    if (n >= 4 && points[0].dist(points[n - 1]) <= 1e-12) e = n - 1;
    const auto P = points.first(e);
    const std::vector<double> t = params(P, kind, true);
    if (tolerance > 0.0 && e >= 5 && e <= 300) {
        auto best = fewest_within(e - 1, tolerance, P, std::span<const double>(t).first(e),
                                  [&](std::size_t m) { return periodic_lsq_candidate(P, t, m); });
        if (best) return std::move(*best);
    }
    if (auto sp = periodic_interpolate(P, t)) return std::move(*sp);
    return closed_fallback(P, kind);
}

std::optional<Spline> kinked_fit(std::span<const Vec2> points, bool closed, const FitOptions& opts) {
    Cleaned cleaned = kinks(points, closed);
    std::vector<Vec2>& Q = cleaned.points;
    std::vector<bool>& flags = cleaned.kinks;
    if (Q.size() < 2) return std::nullopt;
    if (!closed) {
        bool inner = false;
        for (std::size_t i = 1; i + 1 < Q.size(); ++i) inner = inner || flags[i];
        if (!inner) return std::nullopt;
    } else {
        const auto first = std::find(flags.begin(), flags.end(), true);
        if (first == flags.end()) return std::nullopt;
        const auto shift = first - flags.begin();
        std::rotate(Q.begin(), Q.begin() + shift, Q.end());
        std::rotate(flags.begin(), flags.begin() + shift, flags.end());
        Q.push_back(Q.front());
        flags.push_back(true);
    }
    const std::size_t last = Q.size() - 1;
    struct Piece {
        Spline sp;
        double len;
    };
    std::vector<Piece> pieces;
    for (std::size_t start = 0; start < last;) {
        std::size_t end = start + 1;
        while (end < last && !flags[end]) ++end;
        FitOptions po;
        po.knots = opts.knots;
        po.tolerance = opts.tolerance;
        if (!closed) {
            if (start == 0) po.start_tangent = opts.start_tangent;
            if (end == last) po.end_tangent = opts.end_tangent;
        }
        const auto run = std::span<const Vec2>(Q).subspan(start, end - start + 1);
        Spline sp = open_fit(run, po);
        if (sp.degree != 3) {
            // Two- and three-point runs come back as one Bezier segment of degree 1 or 2.
            if (sp.degree > 3 || sp.control.size() != sp.degree + 1) return std::nullopt;
            const double a = sp.knots[sp.degree];
            const double b = sp.control.size() < sp.knots.size() ? sp.knots[sp.control.size()] : 1.0;
            while (sp.degree < 3) {
                const std::size_t d = sp.degree;
                const std::vector<Vec2>& c = sp.control;
                std::vector<Vec2> up{c[0]};
                for (std::size_t i = 1; i <= d; ++i) {
                    const double r = static_cast<double>(i) / static_cast<double>(d + 1);
                    up.push_back(c[i - 1] * r + c[i] * (1.0 - r));
                }
                up.push_back(c[d]);
                sp.control = std::move(up);
                ++sp.degree;
            }
            sp.knots = {a, a, a, a, b, b, b, b};
        }
        pieces.push_back({std::move(sp), num::max(chord_length(run), 1e-12)});
        start = end;
    }
    double total = 0.0;
    for (const Piece& pc : pieces) total += pc.len;
    total = num::max(total, 1e-300);

    Spline out;
    out.degree = 3;
    double offset = 0.0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Spline& sp = pieces[k].sp;
        const std::vector<double>& K = sp.knots;
        const std::size_t c = sp.control.size();
        if (K.size() < 4 || c == 0) return std::nullopt;
        const double a = K[3];
        const double b = c < K.size() ? K[c] : 1.0;
        const double share = pieces[k].len / total;
        const double scale = share / num::max(b - a, 1e-300);
        const bool first = k == 0, final = k + 1 == pieces.size();
        const std::size_t from = first ? 0 : 4;
        const std::size_t to = final ? K.size() : K.size() - 1;
        for (std::size_t i = from; i < to; ++i) out.knots.push_back(offset + (K[i] - a) * scale);
        out.control.insert(out.control.end(), sp.control.begin() + (first ? 0 : 1), sp.control.end());
        offset += share;
    }
    if (out.control.size() < 4 || out.knots.size() != out.control.size() + 4) return std::nullopt;
    for (std::size_t i = 1; i < out.knots.size(); ++i) {
        if (!(out.knots[i] >= out.knots[i - 1])) return std::nullopt;
    }
    if (std::isnan(out.knots[0])) return std::nullopt;
    out.fit.assign(points.begin(), points.end());
    out.closed = closed;
    return out;
}

}  // namespace spline_fit

Spline Spline::fit_with(std::span<const Vec2> points, bool closed, const FitOptions& opts) {
    const FitOptions o = opts.sanitized();
    std::optional<Spline> result;
    if (points.size() <= spline_fit::kMaxKinkedPoints) result = spline_fit::kinked_fit(points, closed, o);
    if (!result) {
        const std::vector<Vec2> cleaned = spline_fit::kinks(points, false).points;
        if (closed) {
            result = spline_fit::closed_fit(cleaned, o.knots, o.tolerance);
        } else {
            result = spline_fit::open_fit(cleaned, o);
            if (cleaned.size() != points.size()) result->fit.assign(points.begin(), points.end());
        }
    }
    result->fit_opts = o;
    if (closed) {
        result->fit_opts.start_tangent.reset();
        result->fit_opts.end_tangent.reset();
    }
    return std::move(*result);
}

Spline Spline::refit(std::span<const Vec2> points, bool closed) const { return fit_with(points, closed, fit_opts); }

Spline Spline::from_fit(std::span<const Vec2> points, bool closed) { return fit_with(points, closed, FitOptions{}); }

Spline Spline::from_fit_points(std::span<const Vec2> points) { return from_fit(points, false); }

KnotParam Spline::infer_knot_param() const {
    if (fit.size() < 3) return fit_opts.knots;
    const std::size_t K = knots.size(), n = control.size(), p = degree;
    if (K <= n || K <= p) return KnotParam::Chord;
    const double a = knots[p], b = knots[n];
    const double span = b - a;
    if (!(span > 1e-300) || !std::isfinite(span)) return KnotParam::Chord;
    std::vector<double> N(K);
    for (std::size_t i = 0; i < K; ++i) N[i] = (knots[i] - a) / span;
    // Sorted once so that "near some knot" is a binary search, not a scan per fit point.
    std::vector<double> sorted = N;
    num::stable_sort_total(sorted.begin(), sorted.end());
    auto near_knot = [&](double v) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), v, num::total_less);
        if (it != sorted.end() && std::fabs(*it - v) < 1e-6) return true;
        return it != sorted.begin() && std::fabs(*std::prev(it) - v) < 1e-6;
    };
    auto matches = [&](const std::vector<double>& cand) {
        if (cand.size() != K) return false;
        for (std::size_t i = 0; i < K; ++i) {
            if (!(std::fabs(cand[i] - N[i]) < 1e-6)) return false;
        }
        return true;
    };
    for (KnotParam kind : {KnotParam::Chord, KnotParam::SqrtChord, KnotParam::Uniform}) {
        if (closed) {
            std::span<const Vec2> pts(fit);
            if (pts.size() != 3 && pts.back().dist(pts.front()) <= 1e-12) pts = pts.first(pts.size() - 1);
            const auto t = spline_fit::params(pts, kind, true);
            if (matches(spline_fit::periodic_knots(t, pts.size(), p))) return kind;
        } else {
            const auto t = spline_fit::params(fit, kind, false);
            const auto ik = spline_fit::interp_knots(t, fit_opts.start_tangent.has_value(), fit_opts.end_tangent.has_value());
            if (matches(ik.knots)) return kind;
            if (p < n && n < fit.size() && matches(spline_fit::lsq_knots(t, n, p))) return kind;
        }
        const auto t = spline_fit::params(fit, kind, closed);
        if (t.size() > 2 && std::all_of(t.begin() + 1, t.end() - 1, near_knot)) return kind;
    }
    // Last, the fit that made the spline redone with each kind: corners and closed
    // least-squares fits follow none of the list-wide rules above.
    auto refits_as = [&](KnotParam kind) {
        FitOptions o = fit_opts;
        o.knots = kind;
        const Spline k = fit_with(fit, closed, o);
        const std::size_t kn = k.control.size(), kp = k.degree;
        if (k.knots.size() != K || kn >= K || kp >= K) return false;
        const double ka = k.knots[kp], kspan = k.knots[kn] - ka;
        if (!(kspan > 1e-300) || !std::isfinite(kspan)) return false;
        std::vector<double> cand(K);
        for (std::size_t i = 0; i < K; ++i) cand[i] = (k.knots[i] - ka) / kspan;
        return matches(cand);
    };
    for (KnotParam kind : {KnotParam::Chord, KnotParam::SqrtChord, KnotParam::Uniform}) {
        if (refits_as(kind)) return kind;
    }
    return KnotParam::Chord;
}

}  // namespace brivok_geom
