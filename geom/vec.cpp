#include "geom/vec.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "geom/mat.hpp"

namespace brivok_geom {

double norm_angle(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    double r = std::fmod(angle, kTau);
    if (r < 0.0) r += kTau;
    // A tiny negative remainder rounds up to 2π; a negative zero is the direction 0.
    if (r >= kTau || r == 0.0) r = 0.0;
    return r;
}

Vec2 Vec2::from_angle(double a) {
    const double quarters = a / (std::numbers::pi / 2);
    const double whole = std::nearbyint(quarters);
    // Within the rounding of the angle's conversion to radians, and not so large that a quarter
    // turn is below the resolution of a.
    if (std::fabs(quarters - whole) <= 8 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(whole)) &&
        std::fabs(whole) < 1e6) {
        switch (static_cast<int>(std::fmod(whole, 4.0) + 4.0) % 4) {
            case 0: return {1.0, 0.0};
            case 1: return {0.0, 1.0};
            case 2: return {-1.0, 0.0};
            default: return {0.0, -1.0};
        }
    }
    return {std::cos(a), std::sin(a)};
}

Vec2 Vec2::normalized() const {
    double l = std::hypot(x, y);
    if (l > 1e-9) return {x / l, y / l};
    return {0.0, 0.0};
}

bool Vec2::near(Vec2 o, double tol) const {
    if (!std::isfinite(tol) || tol < 0.0) return false;
    return std::hypot(x - o.x, y - o.y) <= tol;
}

// A zero vector points nowhere: 0, whatever signs its zeros carry (atan2 gives pi for -0, 0).
double Vec2::angle() const { return x == 0.0 && y == 0.0 ? 0.0 : norm_angle(std::atan2(y, x)); }

double Vec2::angle_to(Vec2 o) const { return (o - *this).angle(); }

Vec2 Vec2::mirror(Vec2 p1, Vec2 p2) const { return Mat3::mirror(p1, p2).apply(*this); }

Vec3 Vec3::normalized() const {
    double l = std::hypot(std::hypot(x, y), z);
    if (l > 1e-9) {
        double k = 1.0 / l;
        return {x * k, y * k, z * k};
    }
    return {0.0, 0.0, 0.0};
}

void serialize(brivok_base::json::Sink& s, const Vec2& v) {
    s.begin_object();
    s.member("x", v.x);
    s.member("y", v.y);
    s.end_object();
}

void serialize(brivok_base::json::Sink& s, const Vec3& v) {
    s.begin_object();
    s.member("x", v.x);
    s.member("y", v.y);
    s.member("z", v.z);
    s.end_object();
}

}  // namespace brivok_geom
