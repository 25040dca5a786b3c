// The calculator: arithmetic over numbers and 2D points (operators, point literals, named
// variables and a fixed set of functions), unit conversion, and measurements from picked points.
// It is pure: it reads no drawing, touches no session and keeps nothing between calls. Every
// failure is a plain message text, which the commands wrap or echo.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::utility::calc {

using brivok_geom::Vec2;

// A failure: the message text.
template <class T>
using Result = std::expected<T, std::string>;

// Limits of one evaluation: the text's size in bytes, the depth of nested expressions (brackets,
// arguments, point literals, and the runs of signs and powers, which would otherwise let a short
// text drive the recursion arbitrarily deep), and the arguments of one call.
inline constexpr std::size_t kMaxText = 10'000;
inline constexpr int kMaxDepth = 200;
inline constexpr std::size_t kMaxArgs = 8;

// Radians per degree and degrees per radian: the calculator's angles are degrees.
inline constexpr double kRad = 0.017453292519943295;
inline constexpr double kDeg = 57.29577951308232;

// One calculator value: a number or a point.
class Val {
public:
    Val(double v) : x_(v) {}  // NOLINT: numbers convert implicitly
    Val(Vec2 p) : x_(p.x), y_(p.y), point_(true) {}  // NOLINT: as do points

    bool is_point() const { return point_; }
    double number() const { return x_; }
    Vec2 point() const { return {x_, y_}; }

    // The number, or "{what} needs a number, not a point".
    Result<double> num(std::string_view what) const;
    // The point, or "{what} needs a point, not a number".
    Result<Vec2> pt(std::string_view what) const;
    // {"value": x} or {"point": [x, y]}; what is not finite is null.
    Json json() const;
    // `num_text` of the number, or of both coordinates joined by "," ("3,4").
    std::string text() const;
    bool finite() const;

private:
    double x_ = 0.0;
    double y_ = 0.0;
    bool point_ = false;
};

// The text under the variables (a JSON object, else none): a number, or a point.
Result<Val> eval_val(std::string_view text, const Json& vars);

// The calculator's number text: ten decimals without trailing zeros for 0 and for magnitudes in
// [1e-6, 1e15), else the shortest exponent form that reads back ("1e15", "5e-7").
std::string num_text(double x);

// A function by its lower-case name.
Result<Val> call(std::string_view name, std::span<const Val> args);

// The intersection of the infinite lines p1-p2 and p3-p4, or "the lines are parallel".
Result<Vec2> intersection(Vec2 p1, Vec2 p2, Vec2 p3, Vec2 p4);

// A direction angle in degrees, in [0, 360).
double direction_degrees(Vec2 v);
// The direction from one point to another, also when their difference is too large for a
// number (points far apart on both sides).
double direction_degrees(Vec2 from, Vec2 to);

// `value` from one unit to another (in the named type's table, else in the first table holding
// both), rounded to 14 significant digits.
Result<double> convert(std::optional<std::string_view> type, std::string_view from, std::string_view to,
                       double value);
// {"length": [{"id", "symbol"}, ...], "area": ..., "volume": ..., "angle": ...}.
Json units_json();

// What a pick measures, with the number of points it needs.
enum class Pick : std::uint8_t { Point, Distance, Angle, Intersection };

std::optional<Pick> parse_pick(std::string_view text);
std::size_t points_needed(Pick mode);
// The measurement from exactly `points_needed` finite points.
Result<Val> pick_value(Pick mode, std::span<const Vec2> points);

}  // namespace brivok_engine::cmd::utility::calc
