/*
 * Builds the axis pair of an isometric plane and measures with it in two ways. The constraint
 * projects the cursor offset onto each axis, while the radius splits the offset into a sum along
 * both, since the axes are not perpendicular.
 */
#include "engine/snap/iso.hpp"

#include <cmath>
#include <numbers>

#include "engine/typed_input.hpp"

namespace brivok_engine::snap::iso {

namespace {

Vec2 at(double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    return Vec2::from_angle(r);
}

}  // namespace

std::pair<Vec2, Vec2> axes(IsoPlane plane) {
    switch (plane) {
        case IsoPlane::Left: return {at(150), at(90)};
        case IsoPlane::Top: return {at(150), at(30)};
        case IsoPlane::Right: return {at(90), at(30)};
    }
    return {at(150), at(90)};
}

Vec2 constrain(const Settings& settings, Vec2 base, Vec2 cursor) {
    if (!settings.isodraft) return prompt::ortho(base, cursor);
    const auto [a1, a2] = axes(settings.isoplane);
    const Vec2 d = cursor - base;
    const double p1 = d.dot(a1);
    const double p2 = d.dot(a2);
    const Vec2 r = std::fabs(p2) < std::fabs(p1) ? base + a1 * p1 : base + a2 * p2;
    return std::isfinite(r.x) && std::isfinite(r.y) ? r : cursor;
}

std::optional<double> iso_radius(IsoPlane plane, Vec2 center, Vec2 point) {
    const auto [a1, a2] = axes(plane);
    const double det = a1.x * a2.y - a1.y * a2.x;
    // The axes of each plane are 60 or 120 degrees apart, so the determinant is about -0.866.
    if (std::fabs(det) < 1e-12) return std::nullopt;
    const Vec2 d = point - center;
    // Cramer's rule. On Top, a point 1 straight above the centre gives u = v = 1, hence a radius
    // of about 1.414.
    const double u = (d.x * a2.y - d.y * a2.x) / det;
    const double v = (a1.x * d.y - a1.y * d.x) / det;
    if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;
    const double r = std::hypot(u, v);
    if (!std::isfinite(r) || !(r > 1e-12)) return std::nullopt;
    return r;
}

}  // namespace brivok_engine::snap::iso
