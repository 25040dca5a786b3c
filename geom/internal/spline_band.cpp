#include "geom/internal/spline_band.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brivok_geom::internal {

std::optional<BandMatrix> BandMatrix::make(std::size_t n, std::size_t kl, std::size_t ku) {
    if (kl + ku > kMaxBandReach) return std::nullopt;
    return BandMatrix(n, kl, ku);
}

bool BandMatrix::solve(std::vector<double>& bx, std::vector<double>& by) {
    if (bx.size() != n_ || by.size() != n_) return false;
    // A pivot row reaches at most kl + ku past the diagonal once rows below were swapped up.
    const std::size_t reach = kl_ + ku_;
    for (std::size_t k = 0; k < n_; ++k) {
        const std::size_t last = std::min(n_ - 1, k + kl_);
        std::size_t piv = k;
        double best = -1.0;
        for (std::size_t r = k; r <= last; ++r) {
            const double v = std::fabs(at(r, k));
            if (v >= best) {
                best = v;
                piv = r;
            }
        }
        if (!(best >= 1e-14)) return false;
        const std::size_t jend = std::min(n_ - 1, k + reach);
        if (piv != k) {
            for (std::size_t j = k; j <= jend; ++j) std::swap(at(k, j), at(piv, j));
            std::swap(bx[k], bx[piv]);
            std::swap(by[k], by[piv]);
        }
        const double pivot = at(k, k);
        for (std::size_t r = k + 1; r <= last; ++r) {
            const double f = at(r, k) / pivot;
            if (f == 0.0) continue;
            for (std::size_t j = k; j <= jend; ++j) at(r, j) -= at(k, j) * f;
            bx[r] -= f * bx[k];
            by[r] -= f * by[k];
        }
    }
    for (std::size_t i = n_; i-- > 0;) {
        const std::size_t jend = std::min(n_ - 1, i + reach);
        double sx = 0.0, sy = 0.0;
        for (std::size_t j = i + 1; j <= jend; ++j) {
            sx += at(i, j) * bx[j];
            sy += at(i, j) * by[j];
        }
        bx[i] = (bx[i] - sx) / at(i, i);
        by[i] = (by[i] - sy) / at(i, i);
    }
    return true;
}

}  // namespace brivok_geom::internal
