// Plane affine transforms (Mat3) and the object-coordinate-system matrix (Mat4).
#pragma once

#include <array>
#include <optional>
#include <span>

#include "geom/vec.hpp"

namespace brivok_geom {

// Six numbers a, b, c, d, e, f: (a, b) is the image of the x axis, (c, d) of the y axis,
// (e, f) the translation. p ↦ (a·x + c·y + e, b·x + d·y + f).
struct Mat3 {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

    static constexpr Mat3 identity() { return {}; }
    static constexpr Mat3 translation(double tx, double ty) { return {1.0, 0.0, 0.0, 1.0, tx, ty}; }
    static constexpr Mat3 translation(Vec2 t) { return translation(t.x, t.y); }
    static Mat3 rotate_about(Vec2 centre, double angle);
    static constexpr Mat3 scale_about(Vec2 c, double s) { return {s, 0.0, 0.0, s, c.x - s * c.x, c.y - s * c.y}; }
    // Reflection in the line through p and q; the identity when they are within 1e-9.
    static Mat3 mirror(Vec2 p, Vec2 q);
    // The map taking each point of `from` nearest to the point of `to` at its index, by least
    // squares; absent when the lists differ in length or the points of `from` all lie on one line.
    static std::optional<Mat3> through(std::span<const Vec2> from, std::span<const Vec2> to);

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    constexpr Vec2 apply_vector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    constexpr double det() const { return a * d - c * b; }
    // The axes are their own images: the matrix only shifts.
    constexpr bool shifts_only() const { return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0; }
    // self first, then other.
    constexpr Mat3 then(const Mat3& o) const {
        return {o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d, o.b * c + o.d * d,
                o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
    }
    // other first, then self.
    constexpr Mat3 then_before(const Mat3& o) const { return o.then(*this); }
    // Absent when |det| < 1e-300 or det is not finite.
    std::optional<Mat3> inverse() const;
    // Direction of the image of the x axis, in [0, 2π).
    double rotation() const;
    // The axes' images have one length and are at right angles, to `rel` relative: circles stay
    // circles (a turn, a mirror, a uniform scale).
    bool conformal(double rel) const;

    friend constexpr bool operator==(const Mat3&, const Mat3&) = default;
};

// Sixteen numbers, row-major.
struct Mat4 {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Object coordinates to world coordinates for an extrusion normal (the arbitrary-axis rule).
    static Mat4 ocs(Vec3 normal);
    double at(int row, int col) const { return m[static_cast<std::size_t>(row * 4 + col)]; }
    Vec3 apply(Vec3 p) const {
        return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
    }
    friend bool operator==(const Mat4&, const Mat4&) = default;
};

}  // namespace brivok_geom
