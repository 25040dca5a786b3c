// The sparse face of the damped least-squares solver and of the rank test. Eigen stays in this
// file: its headers are heavy, and no header of the library names it.
#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include "constraints/lm.hpp"

namespace brivok_constraints::lm {

namespace {

using SpMat = Eigen::SparseMatrix<double>;  // by columns
using Vec = Eigen::VectorXd;
using Ldlt = Eigen::SimplicialLDLT<SpMat, Eigen::Lower, Eigen::AMDOrdering<int>>;

SpMat to_eigen(const Sparse& a) {
    std::vector<Eigen::Triplet<double>> t;
    t.reserve(a.val.size());
    for (std::size_t i = 0; i < a.rows; ++i) {
        for (std::size_t e = a.start[i]; e < a.start[i + 1]; ++e) {
            t.emplace_back(static_cast<int>(i), static_cast<int>(a.col[e]), a.val[e]);
        }
    }
    SpMat m(static_cast<Eigen::Index>(a.rows), static_cast<Eigen::Index>(a.cols));
    m.setFromTriplets(t.begin(), t.end());
    return m;
}

// Factorises A + shift·I; false when the factorisation breaks down or a pivot is not above
// max(largest |entry|, 1e-300) × 1e-15, the dense elimination's test for a singular matrix.
bool factorise(Ldlt& ldlt, const SpMat& a, double shift, SpMat& work) {
    work = a;
    for (Eigen::Index i = 0; i < work.rows(); ++i) work.coeffRef(i, i) += shift;
    double amax = 0.0;
    for (Eigen::Index k = 0; k < work.outerSize(); ++k) {
        for (SpMat::InnerIterator it(work, k); it; ++it) amax = std::max(amax, std::fabs(it.value()));
    }
    ldlt.compute(work);
    if (ldlt.info() != Eigen::Success) return false;
    const double tiny = std::max(amax, 1e-300) * 1e-15;
    const Vec& d = ldlt.vectorD();
    for (Eigen::Index i = 0; i < d.size(); ++i) {
        if (!(d[i] > tiny)) return false;
    }
    return true;
}

}  // namespace

Matrix Sparse::dense() const {
    Matrix out(rows * cols, 0.0);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t e = start[i]; e < start[i + 1]; ++e) out[i * cols + col[e]] += val[e];
    }
    return out;
}

std::pair<std::vector<double>, bool> solve_sparse(const Residuals& f, const SparseDerivatives& derivatives,
                                                  std::span<const double> x0, std::span<const std::size_t> free_in,
                                                  std::span<const double> weights, double tol, std::size_t max_iter,
                                                  std::span<const double> limits, std::span<const Home> home) {
    std::vector<double> x(x0.begin(), x0.end());
    std::vector<double> r;
    f(x, r);
    if (tol >= max_abs(r)) return {std::move(x), true};
    const std::size_t m = r.size();
    std::vector<std::size_t> free;
    for (std::size_t u : free_in) {
        if (u < x.size()) free.push_back(u);
    }
    if (free.empty()) return {std::move(x), false};
    const std::size_t n = free.size();
    // Which point list each value belongs to (-1: none), and its column (-1: not free).
    std::vector<std::ptrdiff_t> group(x.size(), -1), column(x.size(), -1);
    for (std::size_t g = 0; g < home.size(); ++g) {
        for (std::size_t u = home[g].first; u < home[g].first + home[g].count && u < x.size(); ++u) {
            group[u] = static_cast<std::ptrdiff_t>(g);
        }
    }
    for (std::size_t k = 0; k < free.size(); ++k) column[free[k]] = static_cast<std::ptrdiff_t>(k);
    const bool any_home = std::ranges::any_of(free, [&](std::size_t u) { return group[u] >= 0; });
    Vec dinv(static_cast<Eigen::Index>(n));
    for (std::size_t k = 0; k < n; ++k) {
        dinv[static_cast<Eigen::Index>(k)] = free[k] < weights.size() ? 1.0 / std::max(weights[free[k]], 1e-12) : 1.0;
    }
    double cost = sum_sq(r);
    double lambda = 1e-10;
    Ldlt ldlt;
    SpMat work;
    std::vector<double> trial, mid, rt;

    // J D⁻¹ Jᵀ and its damping scale, the largest diagonal entry but at least 1e-12.
    struct Normal {
        SpMat J;
        SpMat A;
        double scale = 1e-12;
    };
    auto normal = [&](std::vector<double>& at) {
        Normal nm;
        nm.J = to_eigen(derivatives(at, free));
        const SpMat jd = nm.J * dinv.asDiagonal();
        nm.A = SpMat(jd * nm.J.transpose());
        double d = 0.0;
        for (Eigen::Index i = 0; i < nm.A.rows(); ++i) d = std::max(d, nm.A.coeff(i, i));
        nm.scale = std::max(d, 1e-12);
        return nm;
    };
    // The damped step from x along J towards the (limited) residuals; false when the damped
    // matrix is singular or the answer not finite. With `back`, the step also takes the `home`
    // unknowns back towards x0 as far as the linearised rows do not notice (J·δ stays the same),
    // so that the short steps of a limited run end near the least change of those unknowns from
    // x0: the least change from where each short step starts adds up to a path that can drift
    // far, as a spline bent to a curvature a little at a time has its fit points slide along it
    // until it folds back.
    auto step = [&](const Normal& nm, double damping, bool limit, bool back, std::vector<double>& out) {
        if (!factorise(ldlt, nm.A, damping * nm.scale, work)) return false;
        Vec g(static_cast<Eigen::Index>(m));
        for (std::size_t i = 0; i < m; ++i) {
            double v = r[i];
            if (limit && i < limits.size()) v = std::clamp(v, -limits[i], limits[i]);
            g[static_cast<Eigen::Index>(i)] = v;
        }
        Vec e = Vec::Zero(static_cast<Eigen::Index>(n));
        if (back) {
            // Each list's points go back to their shape at x0, carried along by its anchor
            // point when it has one: a spline whose joined end must follow a moved curve keeps
            // its shape behind that end instead of being held back and crumpled up against it.
            for (const Home& h : home) {
                const std::size_t last = std::min(h.first + h.count, x.size());
                double dx = 0.0, dy = 0.0;
                if (h.anchor + 1 < last && h.anchor >= h.first) {
                    dx = x[h.anchor] - x0[h.anchor];
                    dy = x[h.anchor + 1] - x0[h.anchor + 1];
                }
                for (std::size_t u = h.first; u + 1 < last; u += 2) {
                    // The anchor itself goes back like any point, so that an end free to slide
                    // along a curve does not wander off along it.
                    const double cx = u == h.anchor ? 0.0 : dx, cy = u == h.anchor ? 0.0 : dy;
                    if (column[u] >= 0) e[column[u]] = x[u] - x0[u] - cx;
                    if (column[u + 1] >= 0) e[column[u + 1]] = x[u + 1] - x0[u + 1] - cy;
                }
            }
            g -= nm.J * e;
        }
        const Vec y = ldlt.solve(g);
        if (!y.allFinite()) return false;
        const Vec dx = dinv.cwiseProduct(nm.J.transpose() * y) + e;
        if (!dx.allFinite()) return false;
        out = x;
        for (std::size_t k = 0; k < n; ++k) out[free[k]] -= dx[static_cast<Eigen::Index>(k)];
        return true;
    };

    bool converged = false;
    for (std::size_t iter = 0; iter < max_iter; ++iter) {
        const Normal nm = normal(x);
        // A limited step is one of many along a curved path: its direction is taken from the
        // derivatives halfway along it, so that, say, a line being turned keeps its length
        // instead of growing a little with every straight step.
        bool limited = false;
        for (std::size_t i = 0; i < std::min(m, limits.size()); ++i) limited = limited || std::fabs(r[i]) > limits[i];
        bool accepted = false;
        for (int attempt = 0; attempt < 12; ++attempt) {
            // The way back to x0 is only tried undamped-first: damping shrinks the step along
            // J but not the way back, which would then leap to x0 whole.
            const bool back = limited && any_home && attempt == 0;
            if (step(nm, lambda, true, back, trial)) {
                if (limited) {
                    mid = x;
                    for (std::size_t u : free) mid[u] = (x[u] + trial[u]) / 2.0;
                    const Normal nm_mid = normal(mid);
                    if (step(nm_mid, lambda, true, back, mid)) trial.swap(mid);
                }
                rt.clear();
                f(trial, rt);
                const double c = sum_sq(rt);
                if (std::isfinite(c) && c < cost) {
                    x.swap(trial);
                    r.swap(rt);
                    cost = c;
                    lambda = std::max(lambda * 0.1, 1e-15);
                    accepted = true;
                    break;
                }
            }
            lambda *= 10.0;
        }
        if (tol >= max_abs(r)) {
            converged = true;
            break;
        }
        if (!accepted) break;
    }
    if (!converged) return {std::move(x), tol >= max_abs(r)};
    // Polish: the damped steps stop as soon as the rows are inside tol; a step with all but no
    // damping from there meets the linear rows to rounding level and the others far inside tol.
    // (Not none at all: rows that only held values read have no slope, and leave J D⁻¹ Jᵀ
    // singular.)
    for (int polish = 0; polish < 2 && max_abs(r) > 0.0; ++polish) {
        const Normal nm = normal(x);
        if (!step(nm, 1e-12, false, false, trial)) break;
        rt.clear();
        f(trial, rt);
        if (!(max_abs(rt) < max_abs(r))) break;
        x.swap(trial);
        r.swap(rt);
    }
    return {std::move(x), true};
}

std::optional<bool> adds_rank(const Sparse& a, std::span<const std::size_t> base, std::span<const std::size_t> added) {
    const std::size_t n = a.cols;
    if (added.empty()) return true;
    if (n == 0) return false;  // no columns: every row is zero
    // Balanced rows: unit length (negligible rows zeroed), then unit columns over these rows.
    std::vector<std::size_t> rows(base.begin(), base.end());
    rows.insert(rows.end(), added.begin(), added.end());
    std::vector<double> row_scale(rows.size(), 0.0);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::size_t i = rows[k];
        double s = 0.0;
        for (std::size_t e = a.start[i]; e < a.start[i + 1]; ++e) s += a.val[e] * a.val[e];
        const double norm = std::sqrt(s);
        if (std::isfinite(norm) && norm > 1e-12) row_scale[k] = 1.0 / norm;
    }
    std::vector<double> col_sq(n, 0.0);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::size_t i = rows[k];
        for (std::size_t e = a.start[i]; e < a.start[i + 1]; ++e) {
            const double v = a.val[e] * row_scale[k];
            col_sq[a.col[e]] += v * v;
        }
    }
    std::vector<double> col_scale(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        const double c = std::sqrt(col_sq[j]);
        if (std::isfinite(c) && c > 1e-6) col_scale[j] = 1.0 / c;
    }
    auto balanced = [&](std::size_t k, std::size_t r0, std::vector<Eigen::Triplet<double>>& t) {
        const std::size_t i = rows[k];
        for (std::size_t e = a.start[i]; e < a.start[i + 1]; ++e) {
            const double v = a.val[e] * row_scale[k] * col_scale[a.col[e]];
            if (v != 0.0) t.emplace_back(static_cast<int>(r0), static_cast<int>(a.col[e]), v);
        }
    };
    const std::size_t mb = base.size();
    std::vector<Eigen::Triplet<double>> tb;
    for (std::size_t k = 0; k < mb; ++k) balanced(k, k, tb);
    SpMat B(static_cast<Eigen::Index>(mb), static_cast<Eigen::Index>(n));
    B.setFromTriplets(tb.begin(), tb.end());

    // The rank test's first pivot is the longest balanced row.
    double v0 = 0.0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::size_t i = rows[k];
        double s = 0.0;
        for (std::size_t e = a.start[i]; e < a.start[i + 1]; ++e) {
            const double v = a.val[e] * row_scale[k] * col_scale[a.col[e]];
            s += v * v;
        }
        v0 = std::max(v0, std::sqrt(s));
    }
    const double tau = std::max(1e-7 * v0, 1e-12);
    // Decisions within two orders of the tolerance are left to the dense test.
    constexpr double kMargin = 100.0;

    Ldlt ldlt;
    const bool has_base = mb > 0;
    if (has_base) {
        const SpMat G = B * B.transpose();
        ldlt.compute(G);
        if (ldlt.info() != Eigen::Success) return std::nullopt;
        const Vec& d = ldlt.vectorD();
        for (Eigen::Index i = 0; i < d.size(); ++i) {
            // The pivots are the squared distances of each base row from those before it.
            if (!(d[i] > (kMargin * tau) * (kMargin * tau))) return std::nullopt;
        }
    }
    // Each added row's part outside the span of the base rows and of the added rows before it.
    std::vector<Vec> kept;
    for (std::size_t k = mb; k < rows.size(); ++k) {
        Vec p = Vec::Zero(static_cast<Eigen::Index>(n));
        for (std::size_t e = a.start[rows[k]]; e < a.start[rows[k] + 1]; ++e) {
            p[a.col[e]] += a.val[e] * row_scale[k] * col_scale[a.col[e]];
        }
        if (has_base) {
            for (int pass = 0; pass < 2; ++pass) {  // a second pass mends what rounding left
                const Vec z = ldlt.solve(Vec(B * p));
                p -= B.transpose() * z;
            }
        }
        for (const Vec& q : kept) p -= q * q.dot(p);
        const double tail = p.norm();
        if (!std::isfinite(tail)) return std::nullopt;
        if (tail <= tau / kMargin) return false;
        if (tail <= tau * kMargin) return std::nullopt;
        kept.push_back(p / tail);
    }
    return true;
}

}  // namespace brivok_constraints::lm
