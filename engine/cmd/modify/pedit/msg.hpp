// The message texts of PEDIT: parameter messages (wrapped in `cmd::bad` of "pedit") and plain
// refusals, prompts and echoes of its typed face.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::modify2::pedit_msg {

// ---- parameter messages ----
inline constexpr std::string_view kHandleRequired = "`handle` is required";
inline constexpr std::string_view kOptionRequired = "`option` is required";
inline constexpr std::string_view kUnknownOption = "unknown option";
inline constexpr std::string_view kWidthNegative = "width must be non-negative";
inline constexpr std::string_view kTangentsArray = "`tangents` must be an array of {index, angle | direction}";
inline constexpr std::string_view kTangentIndex = "each tangent needs an `index`";
inline constexpr std::string_view kTangentDirection = "each tangent needs an `angle` (degrees) or a `direction`";
inline constexpr std::string_view kTangentZero = "a tangent direction can't be zero";
inline constexpr std::string_view kTangentRange = "tangent vertex index out of range";
inline constexpr std::string_view kIndexRequired = "`index` is required";
inline constexpr std::string_view kVertexRange = "vertex index out of range";
inline constexpr std::string_view kActionUnknown = "action must be move, insert, straighten, break, width or regen";
inline constexpr std::string_view kTooManyVertices = "too many vertices";

// ---- plain refusals ----
inline constexpr std::string_view kNotPolyline = "Object selected is not a polyline.";
inline constexpr std::string_view kCannotConvert = "Cannot convert.";
inline constexpr std::string_view kSelectPolyline = "Select a polyline.";
inline constexpr std::string_view kClosedTarget = "Cannot join to a closed polyline.";
inline constexpr std::string_view kBreakAtEnd = "Cannot break a polyline at its end vertex.";
inline constexpr std::string_view kBreakWhole = "Breaking there would remove the whole polyline.";
inline constexpr std::string_view kNoSuchObject = "No such object.";

// ---- the typed face ----
inline constexpr std::string_view kSelectPolylineOr = "Select polyline or";
inline constexpr std::string_view kConfirmConvert =
    "Object selected is not a polyline. Do you want to turn it into one?";
inline constexpr std::string_view kEnterOption = "Enter an option";
inline constexpr std::string_view kAllWidth = "Specify new width for all segments";
inline constexpr std::string_view kVertexOption = "Enter a vertex editing option";
inline constexpr std::string_view kMoveVertex = "Specify new location for marked vertex";
inline constexpr std::string_view kInsertVertex = "Specify location for new vertex";
inline constexpr std::string_view kStartWidth = "Specify starting width for next segment";
inline constexpr std::string_view kEndWidth = "Specify ending width for next segment";
inline constexpr std::string_view kTangentPrompt = "Specify direction of vertex tangent";
inline constexpr std::string_view kMultiple = "Select one polyline (Multiple is available through the JSON form).";
inline constexpr std::string_view kNoObject = "No object.";
inline constexpr std::string_view kNoPolyline = "No polyline.";
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
inline constexpr std::string_view kNonNegativeWidth = "Requires a non-negative width.";
inline constexpr std::string_view kNoVertex = "No vertex.";
inline constexpr std::string_view kPointOrAngle = "Requires a point or an angle.";
inline constexpr std::string_view kAwayFromVertex = "Specify a point away from the vertex.";
// "{} segments added to polyline"
// "{n} segments added to polyline"
std::string segments_added(std::size_t n);

}  // namespace brivok_engine::cmd::modify2::pedit_msg
