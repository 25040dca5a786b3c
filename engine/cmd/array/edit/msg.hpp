// The texts of array editing.
#pragma once

namespace brivok_engine::cmd::array::edit::msg {

inline constexpr const char* kNoSuchObject = "No such object.";
inline constexpr const char* kNotArray = "The object is not an associative array.";
// Given by open_source when the block that the array's reference names can't be had for writing or
// carries no array parameters, so there is nowhere to keep the edit record.
inline constexpr const char* kNoArrayBlock = "The array's block is missing.";
inline constexpr const char* kNoSuchItem = "The array has no such item.";
inline constexpr const char* kNoSource = "The array's source block is missing.";
// Means a matrix had no inverse, so points can't be carried from the drawing back into array
// coordinates.
inline constexpr const char* kZeroScale = "The array's scale is zero.";
inline constexpr const char* kBadBase = "Requires a valid base point.";
inline constexpr const char* kEditing = "An array's source objects are being edited; enter ARRAYCLOSE first.";
inline constexpr const char* kNotEditing = "No array is being edited.";
// Refuses a save only while the array still exists; close_source tests this before clearing the
// edit record, so the edit stays open.
inline constexpr const char* kEmptySource =
    "The source would have no objects; enter ARRAYCLOSE No to discard the changes, or erase the array.";
inline constexpr const char* kTooDeep = "The objects nest block references too deeply (more than {} levels).";
inline constexpr const char* kOnlyArray = "Select objects other than the array.";
inline constexpr const char* kSelfItem = "An array's items can't contain the array itself.";
inline constexpr const char* kOpened = "Edit the source objects, then enter ARRAYCLOSE to save or discard the changes.";
inline constexpr const char* kDiscarded = "The changes to the array were discarded.";
// The one placeholder takes ArrayParams::kMaxFileWeight, passed by rebuild.
inline constexpr const char* kTooLongForFile =
    "The array's replaced items would not fit in a drawing file, which keeps at most {} characters of an "
    "array's parameters; restore some items first.";
// Echoed rather than returned as an error: by then close_source has ended the edit.
inline constexpr const char* kArrayGone = "The array no longer exists; the edited objects stay in the drawing.";

}  // namespace brivok_engine::cmd::array::edit::msg
