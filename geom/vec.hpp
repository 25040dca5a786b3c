// Points and vectors: Vec2 (all plane geometry) and Vec3 (the stored coordinates of entity
// records, and extrusion normals). Plain values; equality is exact.
#pragma once

#include <cmath>

#include "base/json_sink.hpp"

namespace brivok_geom {

// 2π as every angle computation of the kernel uses it.
inline constexpr double kTau = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;

// Brings an angle into [0, 2π); a non-finite angle gives 0.
double norm_angle(double angle);

// An angle in [0, 2π) within rounding of a multiple of 30° or 45° as that many degrees converted
// to radians, the inverse of `Vec2::from_angle`'s exact directions; other angles unchanged.
double exact_turn(double angle);

struct Vec3;

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
    friend constexpr Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
    friend constexpr Vec2 operator*(double s, Vec2 a) { return {a.x * s, a.y * s}; }
    friend constexpr Vec2 operator/(Vec2 a, double s) { return {a.x / s, a.y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(double s) { x *= s; y *= s; return *this; }
    friend constexpr bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    // x1·y2 − y1·x2
    constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
    double len() const { return std::hypot(x, y); }
    double dist(Vec2 o) const { return std::hypot(x - o.x, y - o.y); }
    // Unit vector, or (0, 0) when the length is 1e-9 or less (or NaN).
    Vec2 normalized() const;
    // False for a NaN, infinite or negative tolerance; else hypot(p − q) ≤ tol.
    bool near(Vec2 o, double tol) const;
    // Direction angle in [0, 2π); 0 for a zero vector.
    double angle() const;
    double angle_to(Vec2 o) const;
    // (cos a, sin a), exact at multiples of 30° and 45°: 270° in radians carries rounding that
    // would leave a line typed at that angle 1e-16 off vertical, and 30° would give sin 0.49999….
    static Vec2 from_angle(double a);
    // This point reflected in the line through p1 and p2 (unchanged when they coincide).
    Vec2 mirror(Vec2 p1, Vec2 p2) const;
    constexpr Vec3 to3(double z = 0.0) const;
};

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vec3() = default;
    constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0.0) {}  // NOLINT: a Vec2 widens with z = 0

    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vec3 operator*(double s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    constexpr double dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vec3 cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double len() const { return std::hypot(std::hypot(x, y), z); }
    Vec3 normalized() const;
    constexpr Vec2 xy() const { return {x, y}; }
};

constexpr Vec3 Vec2::to3(double z) const { return {x, y, z}; }

// JSON: {"x":..,"y":..} and {"x":..,"y":..,"z":..}.
void serialize(brivok_base::json::Sink& s, const Vec2& v);
void serialize(brivok_base::json::Sink& s, const Vec3& v);

}  // namespace brivok_geom
