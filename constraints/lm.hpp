// The numerics of the constraint solver: damped least squares, dense (solve, with the derivative
// matrix by central differences, jacobian) and sparse (solve_sparse, the one components are
// solved with); numerical rank and null space by reflector QR with row pivoting after row and
// column balancing (balanced_rows, qr, rank_qr, null_space) and the sparse rank test adds_rank.
// The dense forms are the slow, plain reference the sparse ones are tested against, and serve
// the small systems (fitting a constraint's own unknowns, degrees of freedom).
//
// Constraint systems usually have fewer equations than unknowns, so the solver works in the
// space of the residuals: each step is the smallest weighted change of the chosen unknowns that
// removes the linearised residuals, found from an m × m system (m residual rows): dense, which is
// why the dense solve keeps m at or below 800, or factorised sparsely. Nothing here fails:
// degenerate input gives a zero rank, zero entries or a result flagged as not converged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivok_constraints::lm {

// Appends the residual rows at x to out (empty on entry); the same number of rows every call.
using Residuals = std::function<void(std::span<const double> x, std::vector<double>& out)>;

// Row-major matrix storage, m rows of n entries: entry (i, k) at i × n + k.
using Matrix = std::vector<double>;
using Rows = std::vector<std::vector<double>>;

// The derivative matrix of the residuals at x for the free unknowns, m rows, as jacobian gives
// it; a caller that knows which rows read which unknown can compute it more cheaply. x is
// restored before returning.
using Derivatives = std::function<Matrix(std::vector<double>& x, std::span<const std::size_t> free, std::size_t m)>;

// A matrix in compressed rows: row i holds the entries start[i] .. start[i + 1] − 1, each a column
// and a value. Entries may be zero: the pattern is what the residuals could depend on.
struct Sparse {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<std::size_t> start{0};
    std::vector<std::uint32_t> col;
    std::vector<double> val;

    // The same matrix stored densely by rows.
    Matrix dense() const;
};

// The derivative matrix of the residuals at x for the free unknowns (columns in free-list
// order). x is restored before returning.
using SparseDerivatives = std::function<Sparse(std::vector<double>& x, std::span<const std::size_t> free)>;

// A list of points among the unknowns (x and y alternate from `first`, `count` values) that a
// limited run of steps keeps in shape; `anchor` (the index of a point's x, or none) is the point
// whose move carries the whole list along.
struct Home {
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t anchor = static_cast<std::size_t>(-1);
};

// solve with the derivatives in compressed rows and the damped m × m system J D⁻¹ Jᵀ + λ·scale·I
// factorised sparsely: the same steps, tries and tests as the dense solve, at a cost that grows
// with the entries of the factor rather than with m³, so there is no cap on m. Once converged,
// up to two all but undamped steps are taken while each lowers the largest residual, so that rows a
// single step can meet exactly (points made to coincide, a line made level) end at rounding
// level rather than just inside tol. While a step is limited, each of the `home` lists is also
// taken back towards its shape at x0 (carried along by its anchor) as far as the linearised rows
// allow, so that a run of short steps ends near the least change of that shape rather than
// drifting along the rows.
std::pair<std::vector<double>, bool> solve_sparse(const Residuals& f, const SparseDerivatives& derivatives,
                                                  std::span<const double> x0, std::span<const std::size_t> free,
                                                  std::span<const double> weights, double tol, std::size_t max_iter,
                                                  std::span<const double> limits = {},
                                                  std::span<const Home> home = {});

// Whether the rows `added` of a are independent of the rows `base` and of each other, after
// balancing the rows of both (rank_qr's balancing and tolerance): they add their number to the
// rank. None when the base rows themselves are not independent or a decision sits too near the
// tolerance to be sure: the caller then asks rank_qr.
std::optional<bool> adds_rank(const Sparse& a, std::span<const std::size_t> base, std::span<const std::size_t> added);

// The most residual rows solve works with.
inline constexpr std::size_t kMaxRows = 800;

// The largest absolute entry (0 when empty, +infinity when any entry is infinite or NaN).
double max_abs(std::span<const double> v);
// The sum of the squared entries (a solve's cost).
double sum_sq(std::span<const double> v);

// Moves the unknowns listed in `free` (indices into x0; those not below its length are skipped)
// until max_abs(residuals) ≤ tol, at most max_iter iterations; weights (indexed like x0, 1 past
// their end) make an unknown costlier to move. Returns the last accepted vector and whether it
// converged. `derivatives`, when given, stands in for jacobian(f, ...). `limits` (indexed like the
// rows, none past their end) caps how much of a row one step sets out to remove: a row whose
// linear model holds only near the current vector (an angle between lines, say) is then followed
// in short steps instead of one long leap along its tangent.
std::pair<std::vector<double>, bool> solve(const Residuals& f, std::span<const double> x0,
                                           std::span<const std::size_t> free, std::span<const double> weights,
                                           double tol, std::size_t max_iter, const Derivatives& derivatives = {},
                                           std::span<const double> limits = {});

// The m × free.size() derivative matrix by central differences (step max(|x[u]|, 1) × 1e-7);
// x is restored exactly. Non-finite entries and missing rows are 0.
Matrix jacobian(const Residuals& f, std::vector<double>& x, std::span<const std::size_t> free, std::size_t m);

// Rows scaled to unit length (rows with norms at most 1e-12 zeroed), then columns (norms at most
// 1e-6 zeroed).
Rows balanced_rows(std::span<const double> a, std::size_t m, std::size_t n);

// Reflector reduction with row pivoting; stops when the largest remaining row tail is at most
// max(rel_tol × the first, abs_tol). Returns the rank and the reflectors. Consumes the rows.
std::pair<std::size_t, Rows> qr(Rows rows, double rel_tol, double abs_tol);

// The numerical rank of the balanced matrix (0 when m or n is 0).
std::size_t rank_qr(std::span<const double> a, std::size_t m, std::size_t n);

// The rank and n − rank vectors spanning the directions, in balanced coordinates, along which the
// balanced rows do not change.
std::pair<std::size_t, Rows> null_space(std::span<const double> a, std::size_t m, std::size_t n);

}  // namespace brivok_constraints::lm
