// The texts of the grip commands and the hot-grip editor: parameter messages (wrapped in
// `cmd::bad` of the command id) and plain messages.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::gripcmds::msg {

// ---- the grip.* commands (parameter messages) ----
inline constexpr std::string_view kIndexRequired = "`index` (grip number) is required";
inline constexpr std::string_view kBaseRequired = "`base` or `baseHandle` + `index` is required";
// Said by the several-grips form of GRIP.STRETCH when neither `delta` nor `base` is given and the
// first hot grip's number is past the end of its entity's grip list. Later hot grips with such a
// number are skipped in silence.
inline constexpr std::string_view kNoSuchGrip = "no such grip";
inline constexpr std::string_view kHandleRequired = "`handle` is required";
// One text for two causes, since `grips::stretch_grip` gives back just an empty result and the
// caller can't tell which it was.
inline constexpr std::string_view kStretchFailed = "no such grip, or the result would be degenerate";
inline constexpr std::string_view kGripsArray = "`grips` must be an array of [handle, index] pairs";
// `not_a_pair` puts the element's JSON text in place of `{}`. Keep the braces in any rewording:
// without them `find` gives npos and `replace` throws.
inline constexpr std::string_view kGripsPair = "`grips`: {} is not a [handle, index] pair";
// Means an array with no elements: a malformed element is refused with the pair message before
// emptiness is looked at.
inline constexpr std::string_view kGripsEmpty = "`grips` is empty";
// Said when `stretch_grips` succeeds but writes no handle. One entity written is enough to avoid
// it, so locked ones among several are left out without a word.
inline constexpr std::string_view kNothingStretched =
    "no grip could be stretched (locked, missing, or the result would be degenerate)";
inline constexpr std::string_view kFactorPositive = "factor must be positive";
inline constexpr std::string_view kScaleZero = "scale factor would be zero";
inline constexpr std::string_view kMirrorPoints = "the mirror line needs two distinct points";
inline constexpr std::string_view kOptionFailed =
    "that option doesn't apply to this grip, or the result would be degenerate";
inline constexpr std::string_view kInteractive =
    "GRIP is interactive; use grip.stretch, grip.move, grip.rotate, grip.scale or grip.mirror";

// ---- the hot-grip editor (plain messages and prompts) ----
inline constexpr std::string_view kNoGripThere = "No grip of a selected object there.";
// For input that is no point at all, such as `abc`; a point that misses the grips gets the message
// above.
inline constexpr std::string_view kPointOnGrip = "Requires a point on a grip.";
inline constexpr std::string_view kAngleOrPoint = "Requires an angle or point.";
inline constexpr std::string_view kPositiveNumber = "Requires a positive number.";
inline constexpr std::string_view kPointOrKeyword = "Requires a point or an option keyword.";
inline constexpr std::string_view kPoint = "Requires a point.";
inline constexpr std::string_view kNumberOrPoint = "Requires a number or point.";
inline constexpr std::string_view kPointsDiffer = "The two points must differ.";
inline constexpr std::string_view kPositiveLength = "Requires a positive length.";
inline constexpr std::string_view kInvalidPoint = "Invalid point.";
inline constexpr std::string_view kNotEdited =
    "The objects can't be edited that way (locked, or the result would be degenerate).";
inline constexpr std::string_view kDegenerate = "That would make a degenerate object.";

inline constexpr std::string_view kSelectGrip = "Select grip";
inline constexpr std::string_view kSelectMoreGrips = "Select grip or <edit the hot grips>";
inline constexpr std::string_view kBasePoint = "Specify base point";
// The default is not part of this text: the prompt shown to the user ends in `<0>`.
inline constexpr std::string_view kReferenceAngle = "Specify reference angle";
inline constexpr std::string_view kReferenceLength = "Specify reference length";
inline constexpr std::string_view kSecondPoint = "Specify second point";
inline constexpr std::string_view kNewAngle = "Specify new angle";
inline constexpr std::string_view kNewLength = "Specify new length";

}  // namespace brivok_engine::cmd::gripcmds::msg
