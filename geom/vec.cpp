#include "geom/vec.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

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

namespace {

// The nearest whole number of steps of `step` radians in a, when a lies within the rounding of
// an angle converted to radians from that many steps (and the step is still resolved in a).
std::optional<long> whole_steps_of(double a, double step) {
    const double steps = a / step;
    const double whole = std::nearbyint(steps);
    if (std::fabs(steps - whole) <= 8 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(whole)) &&
        std::fabs(whole) < 1e6) {
        return static_cast<long>(whole);
    }
    return std::nullopt;
}

}  // namespace

Vec2 Vec2::from_angle(double a) {
    // Twelfths of a turn (30°) exactly from their cosines 1, √3/2, 1/2 and 0, so that isometric
    // axes and runs typed at 30° end on exact coordinates (100 at 30° ends at y = 50); eighths
    // (45°) give √½ for both components.
    if (auto k = whole_steps_of(a, std::numbers::pi / 6)) {
        static const double cosines[] = {1.0, std::numbers::sqrt3 / 2, 0.5, 0.0};
        const int i = static_cast<int>(((*k % 12) + 12) % 12);
        auto cos_of = [&](int j) {
            j = ((j % 12) + 12) % 12;
            // +0 at the quarter turns, never -0 (a listed or saved coordinate would show it).
            if (j == 3 || j == 9) return 0.0;
            if (j < 3) return cosines[j];
            if (j <= 6) return -cosines[6 - j];
            if (j < 9) return -cosines[j - 6];
            return cosines[12 - j];
        };
        return {cos_of(i), cos_of(i - 3)};
    }
    if (auto k = whole_steps_of(a, std::numbers::pi / 4); k && *k % 2 != 0) {
        const double h = std::numbers::sqrt2 / 2;
        switch (((*k % 8) + 8) % 8) {
            case 1: return {h, h};
            case 3: return {-h, h};
            case 5: return {-h, -h};
            default: return {h, -h};  // 7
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

double exact_turn(double angle) {
    // Degrees to radians as typed angles are converted, so that 30 written back reads 30.
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    if (auto k = whole_steps_of(angle, std::numbers::pi / 6)) {
        return static_cast<double>((*k % 12 + 12) % 12 * 30) * kRadiansPerDegree;
    }
    if (auto k = whole_steps_of(angle, std::numbers::pi / 4); k && *k % 2 != 0) {
        return static_cast<double>((*k % 8 + 8) % 8 * 45) * kRadiansPerDegree;
    }
    return angle;
}

// A zero vector points nowhere: 0, whatever signs its zeros carry (atan2 gives pi for -0, 0).
// The directions that `from_angle` makes exact give back their angles exactly: atan2 of
// (√3/2, 1/2) is 1 ulp above 30° in radians, which a file would spell 30.000000000000004.
double Vec2::angle() const { return x == 0.0 && y == 0.0 ? 0.0 : exact_turn(norm_angle(std::atan2(y, x))); }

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
