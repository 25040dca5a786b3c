// Banded linear systems for the spline fits. A fit's collocation and normal matrices have a few
// non-zeros around the diagonal (the periodic ones after interleave_position below), so they are
// stored and solved in O(n·w) memory and time instead of as dense n × n matrices.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace brivok_geom::internal {

// The widest band the fits accept: kl + ku above this gives no solution (the fits then fall back
// to a simpler curve). Well-formed fits need at most 7 on either side.
inline constexpr std::size_t kMaxBandReach = 32;

class BandMatrix {
public:
    // An n × n zero matrix whose non-zeros may lie kl below and ku above the diagonal; none when
    // kl + ku exceeds kMaxBandReach.
    static std::optional<BandMatrix> make(std::size_t n, std::size_t kl, std::size_t ku);

    std::size_t size() const { return n_; }
    bool in_band(std::size_t row, std::size_t col) const {
        return row < n_ && col < n_ && col + kl_ >= row && col <= row + ku_;
    }
    // Adds v at (row, col), which must lie in the band.
    void add(std::size_t row, std::size_t col, double v) { at(row, col) += v; }

    // Gaussian elimination with partial pivoting (the last row on ties), the two right-hand sides
    // solved in place. False when a pivot is below 1e-14 (or NaN); the matrix is consumed.
    bool solve(std::vector<double>& bx, std::vector<double>& by);

private:
    BandMatrix(std::size_t n, std::size_t kl, std::size_t ku)
        : n_(n), kl_(kl), ku_(ku), width_(2 * kl + ku + 1), data_(n * (2 * kl + ku + 1), 0.0) {}
    // Row i stores columns i − kl … i + kl + ku: the band plus the room row swaps fill.
    double& at(std::size_t row, std::size_t col) { return data_[row * width_ + (col + kl_ - row)]; }

    std::size_t n_, kl_, ku_, width_;
    std::vector<double> data_;
};

// Position of index j of a cyclic sequence of q in the order 0, q−1, 1, q−2, 2, …: indices that
// are neighbours around the cycle stay at most 2 apart, so a cyclic band becomes a plain band.
inline std::size_t interleave_position(std::size_t j, std::size_t q) {
    return j <= (q - 1) / 2 ? 2 * j : 2 * (q - 1 - j) + 1;
}

}  // namespace brivok_geom::internal
