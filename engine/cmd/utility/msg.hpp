// The texts of the utility commands and of the calculator, in one place. Outside text that a
// message quotes (an expression's rest, a name, a unit) is shown through the safe quoting helper.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::utility::msg {

// ---- calculator ----
std::string bad_number(std::string_view text);        // "bad number `{}`"
std::string missing(char c);                          // "missing {}"
inline constexpr std::string_view kExpectedNumber = "expected a number";
inline constexpr std::string_view kTooDeep = "expression too deeply nested";
std::string unknown_name(std::string_view name);      // "unknown name `{}`"
std::string too_many_args(std::string_view name);     // "too many arguments to `{}`"
inline constexpr std::string_view kMixedSum = "can't add or subtract a number and a point";
inline constexpr std::string_view kDivisionByZero = "division by zero";
inline constexpr std::string_view kTooLong = "expression too long";
std::string unexpected(std::string_view rest);        // "unexpected `{}`"
inline constexpr std::string_view kNotFinite = "result is not a finite number";
std::string unknown_function(std::string_view name);  // "unknown function `{}`"
// "`{}` takes {} argument(s)", or "`{}` takes {}–{} argument(s)" when the counts differ.
std::string takes_args(std::string_view name, std::size_t min, std::size_t max);
std::string needs_number(std::string_view what);      // "{} needs a number, not a point"
std::string needs_point(std::string_view what);       // "{} needs a point, not a number"
inline constexpr std::string_view kVec1Equal = "vec1 of two equal points";
inline constexpr std::string_view kPldEqual = "pld of two equal points";
inline constexpr std::string_view kParallel = "the lines are parallel";
std::string points_needed(std::size_t n);             // "{} point(s) are needed"
std::string bad_unit_type(std::string_view type);     // "unit type must be ..., got `{}`"
std::string cant_convert(std::string_view from, std::string_view to);  // "can't convert `{}` to `{}`"

// ---- cal and the pick command ----
inline constexpr std::string_view kExprRequired = "`expr` is required";
inline constexpr std::string_view kConvertValueRequired = "`convert.value` is required";
std::string convert_required(std::string_view key);  // "`convert.{}` is required"
inline constexpr std::string_view kConvertValueType = "`convert.value` must be a number or an expression";
inline constexpr std::string_view kResultIsPoint = "the result is a point, not a number";
inline constexpr std::string_view kPickMode = "`pick` must be point, distance, angle or intersection";
inline constexpr std::string_view kPointsList = "`points` must be a list of [x, y] points";

// ---- measuring ----
inline constexpr std::string_view kHandleRequired = "`handle` is required";
inline constexpr std::string_view kArcOrCircle = "select an arc or circle";
inline constexpr std::string_view kAngleForms = "give {vertex,p1,p2} or {h1,h2}";
inline constexpr std::string_view kH1NotLine = "h1 is not a line";
inline constexpr std::string_view kH2NotLine = "h2 is not a line";
inline constexpr std::string_view kLinesParallel = "lines are parallel";
inline constexpr std::string_view kMeasureMode = "mode must be distance, radius, angle or area";
// "Radius = {}\nDiameter = {}", the figures as the drawing writes distances
std::string radius(std::string_view r, std::string_view diameter);
std::string angle(double deg);   // "Angle = {:.4f}°"

// ---- find ----
inline constexpr std::string_view kFindRequired = "`find` is required";
std::string matches(std::size_t total, std::size_t objects);       // "{} match(es) in {} object(s)"
std::string replacements(std::size_t total, std::size_t objects);  // "{} replacement(s) in {} object(s)"
// "the replacement would make a text of {handle} longer than 1000000 bytes"
std::string find_too_long(std::string_view handle);

}  // namespace brivok_engine::cmd::utility::msg
