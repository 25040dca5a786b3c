// The texts of the parametric constraint commands.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::constraints::msg {

inline constexpr std::string_view kTypeRequired = "`type` is required";
inline constexpr std::string_view kUnknownType = "unknown constraint type `{}`";
inline constexpr std::string_view kH1Required = "`h1` is required";
inline constexpr std::string_view kUnknownPoint = "`{}`: unknown point `{}`";
inline constexpr std::string_view kNotAPoint = "`{}` must be a point name or [x, y]";
inline constexpr std::string_view kNeeds = "{} needs {} object(s)";
inline constexpr std::string_view kSelectTwoPoints = "Select two points";
inline constexpr std::string_view kNoObject = "no such object {}";
inline constexpr std::string_view kCannotConstrain = "{} objects cannot be constrained";
inline constexpr std::string_view kCannotUse = "cannot use this {} here";
inline constexpr std::string_view kWantCurve = "Select an arc, circle or ellipse";
inline constexpr std::string_view kWantLine = "Select a line or polyline segment";
inline constexpr std::string_view kWantLineOrEllipse = "Select a line, polyline segment or ellipse";
inline constexpr std::string_view kNoActiveDocument = "no active document";
inline constexpr std::string_view kApplied = "{} constraint #{} applied.";
inline constexpr std::string_view kInvalidSelection = "*Invalid selection*";
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
inline constexpr std::string_view kUnknownDcType = "unknown type `{}`";
inline constexpr std::string_view kDcSet = "{} = {}";

inline constexpr std::string_view kNoParameters = "No parameters.";
inline constexpr std::string_view kParamLine = "{} = {} ({})";
inline constexpr std::string_view kExprRequired = "`expr` or `value` is required";
inline constexpr std::string_view kBelongsToConstraint =
    "`{}` belongs to a dimensional constraint; delete the constraint instead";
inline constexpr std::string_view kNoParameter = "no parameter `{}`";
inline constexpr std::string_view kUsedBy = "`{}` is used by `{}`";

inline constexpr std::string_view kSelectObjectsOrIds = "select objects (or pass `handles` / `ids`)";
inline constexpr std::string_view kDeleted = "{} constraint(s) removed";
inline constexpr std::string_view kUnknownMode = "unknown mode `{}`";
inline constexpr std::string_view kDisplayMode = "{}: {}";

inline constexpr std::string_view kRemoved = "{} constraint(s) removed with their objects.";
inline constexpr std::string_view kUnsatisfied = "Constraints could not be satisfied: {}";

inline constexpr std::string_view kSelectObjects = "select objects (or pass `handles`)";
inline constexpr std::string_view kAutoApplied = "{} constraint(s) applied to {} object(s)";
inline constexpr std::string_view kBadInferValue = "`value` must be 0 or 1";
inline constexpr std::string_view kInferValue = "CONSTRAINTINFER = {}";
inline constexpr std::string_view kInferPrompt = "Enter new value for CONSTRAINTINFER";
inline constexpr std::string_view kInferRetry = "Requires an integer between 0 and 1.";

}  // namespace brivok_engine::cmd::constraints::msg
