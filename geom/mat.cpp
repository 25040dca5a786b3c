#include "geom/mat.hpp"

#include <algorithm>
#include <cmath>

namespace brivok_geom {

Mat3 Mat3::rotate_about(Vec2 c, double t) {
    const Vec2 u = Vec2::from_angle(t);  // a quarter turn exactly
    const double cs = u.x, sn = u.y;
    return {cs, sn, -sn, cs, c.x - c.x * cs + c.y * sn, c.y - c.x * sn - c.y * cs};
}

Mat3 Mat3::mirror(Vec2 p, Vec2 q) {
    // From the direction scaled to its larger part, not normalised: a mirror line at 45° (or at
    // 3:4) then gives the exact cos 2θ and sin 2θ, so mirrored points land where they belong.
    Vec2 u = q - p;
    const double big = std::max(std::fabs(u.x), std::fabs(u.y));
    // Points this close give no direction worth the name: a line through them would turn with
    // their rounding, so nothing is reflected.
    if (!(std::hypot(u.x, u.y) > 1e-9) || !std::isfinite(big)) return identity();
    u = {u.x / big, u.y / big};
    const double len2 = u.x * u.x + u.y * u.y;
    double a = (u.x * u.x - u.y * u.y) / len2;
    double b = 2.0 * u.x * u.y / len2;
    Mat3 m{a, b, b, -a, 0.0, 0.0};
    Vec2 lp = m.apply_vector(p);
    m.e = p.x - lp.x;
    m.f = p.y - lp.y;
    return m;
}

std::optional<Mat3> Mat3::through(std::span<const Vec2> from, std::span<const Vec2> to) {
    const std::size_t n = from.size();
    if (n < 3 || to.size() != n) return std::nullopt;
    // About the centroids, so that far from the origin the sums keep their digits.
    Vec2 cf, ct;
    for (std::size_t i = 0; i < n; ++i) {
        cf = cf + from[i];
        ct = ct + to[i];
    }
    cf = cf * (1.0 / static_cast<double>(n));
    ct = ct * (1.0 / static_cast<double>(n));
    double sxx = 0.0, sxy = 0.0, syy = 0.0, uxx = 0.0, uxy = 0.0, uyx = 0.0, uyy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = from[i] - cf;
        const Vec2 q = to[i] - ct;
        sxx += p.x * p.x;
        sxy += p.x * p.y;
        syy += p.y * p.y;
        uxx += q.x * p.x;
        uxy += q.x * p.y;
        uyx += q.y * p.x;
        uyy += q.y * p.y;
    }
    const double dt = sxx * syy - sxy * sxy;
    // Collinear points fix no map across their line.
    if (!std::isfinite(dt) || !(dt > 1e-12 * (sxx + syy) * (sxx + syy))) return std::nullopt;
    const double k = 1.0 / dt;
    Mat3 m;
    m.a = (uxx * syy - uxy * sxy) * k;
    m.c = (uxy * sxx - uxx * sxy) * k;
    m.b = (uyx * syy - uyy * sxy) * k;
    m.d = (uyy * sxx - uyx * sxy) * k;
    const Vec2 shift = ct - m.apply_vector(cf);
    m.e = shift.x;
    m.f = shift.y;
    return m;
}

std::optional<Mat3> Mat3::inverse() const {
    double dt = det();
    if (!std::isfinite(dt) || std::fabs(dt) < 1e-300) return std::nullopt;
    double k = 1.0 / dt;
    Mat3 r;
    r.a = d * k;
    r.b = -b * k;
    r.c = -c * k;
    r.d = a * k;
    r.e = -(e * r.a + f * r.c);
    r.f = -(e * r.b + f * r.d);
    return r;
}

bool Mat3::conformal(double rel) const {
    const double l1 = std::hypot(a, b);
    const double l2 = std::hypot(c, d);
    const double big = std::max(l1, l2);
    return std::fabs(l1 - l2) <= rel * big && l1 > 0.0 && std::fabs(a * c + b * d) <= big * big * rel;
}

double Mat3::rotation() const { return exact_turn(norm_angle(std::atan2(b, a))); }

Mat4 Mat4::ocs(Vec3 normal) {
    Vec3 n = normal.normalized();
    Mat4 r;
    if ((n.x == 0.0 && n.y == 0.0 && n.z == 0.0) ||
        (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && n.z > 0.0)) {
        return r;
    }
    Vec3 ax;
    if (std::fabs(n.x) < 1.0 / 64.0 && std::fabs(n.y) < 1.0 / 64.0) {
        ax = Vec3{n.z, 0.0, -n.x};  // world y × N
    } else {
        ax = Vec3{-n.y, n.x, 0.0};  // world z × N
    }
    ax = ax.normalized();
    Vec3 ay = Vec3{n.y * ax.z - n.z * ax.y, n.z * ax.x - n.x * ax.z, n.x * ax.y - n.y * ax.x}.normalized();
    r.m = {ax.x, ay.x, n.x, 0.0, ax.y, ay.y, n.y, 0.0, ax.z, ay.z, n.z, 0.0, 0.0, 0.0, 0.0, 1.0};
    return r;
}

}  // namespace brivok_geom
