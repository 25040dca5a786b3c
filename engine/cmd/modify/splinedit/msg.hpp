// The message texts of SPLINEDIT: parameter messages (wrapped in `cmd::bad` of "splinedit"),
// plain refusals, and the prompts and echoes of its typed face.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::splinedit::msg {

// ---- parameter messages ----
inline constexpr std::string_view kHandleRequired = "`handle` is required";
inline constexpr std::string_view kOptionRequired = "`option` is required";
inline constexpr std::string_view kUnknownOption = "unknown option";
inline constexpr std::string_view kIndexRequired = "`index` is required";
inline constexpr std::string_view kOrderRequired = "`order` is required";
// "`{key}` must be a direction [dx, dy]"
std::string direction(std::string_view key);
inline constexpr std::string_view kFitIndex = "fit point index out of range";
inline constexpr std::string_view kControlIndex = "control point index out of range";

// ---- plain refusals ----
inline constexpr std::string_view kNotSpline = "Object selected is not a spline.";
inline constexpr std::string_view kNoFitData = "The spline has no fit data.";
inline constexpr std::string_view kRefitNeedsPoints = "The spline has no fit data; give `fit` points.";
inline constexpr std::string_view kTooManyFit = "Too many fit points.";
// "A spline needs at least {minimum} fit points."
std::string fit_minimum(std::size_t minimum);
inline constexpr std::string_view kClosedNoTangents = "A closed spline has no end tangents.";
inline constexpr std::string_view kFitTolerance = "Requires a non-negative fit tolerance.";
inline constexpr std::string_view kJoinClosed = "Cannot join to a closed spline.";
inline constexpr std::string_view kJoinNothing = "Select objects to join to the spline.";
inline constexpr std::string_view kCannotAddControl = "Cannot add a control point to this spline.";
inline constexpr std::string_view kInvalid = "The spline is invalid.";
// "A closed spline of degree {degree} needs more than {count} control points."
std::string periodic_minimum(std::size_t degree, std::size_t count);
// "A spline of degree {degree} needs at least {count} control points."
std::string control_minimum(std::size_t degree, std::size_t count);
inline constexpr std::string_view kClosedStart = "The start point of a closed spline can't be deleted.";
inline constexpr std::string_view kCannotDelete = "Cannot delete that control point.";
inline constexpr std::string_view kPositiveWeight = "Requires a positive weight.";
// "Requires an order between {low} and {high}."
std::string order_range(std::size_t low, std::size_t high);
inline constexpr std::string_view kCannotElevate = "Cannot elevate the order of this spline.";

// ---- the typed face ----
inline constexpr std::string_view kSelectSpline = "Select spline";
inline constexpr std::string_view kEnterOption = "Enter an option";
inline constexpr std::string_view kPrecision = "Specify a precision";
inline constexpr std::string_view kFitOption = "Enter a fit data option";
inline constexpr std::string_view kExistingFit = "Specify existing fit point <exit>";
inline constexpr std::string_view kNewFit = "Specify new fit point <exit>";
inline constexpr std::string_view kKinkPoint = "Specify new point on spline <exit>";
inline constexpr std::string_view kNewLocation = "Specify new location";
inline constexpr std::string_view kStartTangent = "Specify start tangent";
inline constexpr std::string_view kEndTangent = "Specify end tangent";
inline constexpr std::string_view kTolerancePrompt = "Enter fit tolerance";
inline constexpr std::string_view kVertexOption = "Enter a vertex editing option";
inline constexpr std::string_view kControlPoint = "Specify control point <exit>";
// "Enter new weight (current = {weight})"
std::string weight_prompt(std::string_view weight);
inline constexpr std::string_view kPointOnSpline = "Specify a point on the spline <exit>";
inline constexpr std::string_view kNewOrder = "Enter new order";
inline constexpr std::string_view kJoinPrompt = "Select objects to join to the spline";
inline constexpr std::string_view kSpecifyFit = "Specify fit point";
inline constexpr std::string_view kSpecifyControl = "Specify control point";
inline constexpr std::string_view kErased = "The spline was erased.";
inline constexpr std::string_view kNoSpline = "No spline.";
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
inline constexpr std::string_view kPrecisionRange = "Requires an integer between 0 and 99.";
inline constexpr std::string_view kWholeNumber = "Requires a whole number.";
inline constexpr std::string_view kNoControl = "The spline has no control points.";
inline constexpr std::string_view kTangentAway = "The tangent needs a point away from the end point.";
// "{n} object(s) joined into the spline"
std::string joined(std::size_t n);
inline constexpr std::string_view kAllUndone = "All edits have been undone.";

}  // namespace brivok_engine::cmd::splinedit::msg
