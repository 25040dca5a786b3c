// The texts of the attribute commands: parameter messages (wrapped in `cmd::bad` of the command
// id), plain messages, echoes and prompts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brivok_engine::cmd::attribs::msg {

// ---- parameters ----
inline constexpr std::string_view kSyncTarget = "`name` (or `handle` of a block reference) is required";
inline constexpr std::string_view kNotReference = "`handle` is not a block reference";
inline constexpr std::string_view kModeRequired = "`mode` (\"normal\", \"on\" or \"off\") is required";
inline constexpr std::string_view kHandleRequired = "`handle` is required";
inline constexpr std::string_view kFindRequired = "`find` (a non-empty string) is required";
inline constexpr std::string_view kNameRequired = "`name` is required";
inline constexpr std::string_view kOrderRequired = "`order` (an array of tags) is required";
inline constexpr std::string_view kOrderStrings = "`order` must hold tags (strings)";
inline constexpr std::string_view kHeightNumber = "`height` must be a number";
// "`tag` is required for \"{action}\""
std::string tag_required_for(std::string_view action);
// "unknown action \"{action}\" (list, edit, remove, up, down, order or sync)"
std::string unknown_action(std::string_view action);

// ---- plain messages ----
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
inline constexpr std::string_view kYesOrNo = "Enter Yes or No.";
inline constexpr std::string_view kNotBlockReference = "That object is not a block reference.";
inline constexpr std::string_view kSelectReference = "Select a block reference.";
inline constexpr std::string_view kNoEditable = "That block reference has no editable attributes.";
inline constexpr std::string_view kColorBooks = "Color books are not available yet.";
inline constexpr std::string_view kColorAnswer = "Enter a color name or a number from 0 to 256.";
inline constexpr std::string_view kTrueColorAnswer = "Enter three values from 0 to 255, separated by commas.";
inline constexpr std::string_view kStringToChange = "Requires the string to change.";
inline constexpr std::string_view kTagShape = "A tag must be non-empty and without spaces.";
inline constexpr std::string_view kHeightPositive = "The text height must be a positive number.";
inline constexpr std::string_view kPositiveNumber = "Requires a positive number.";
// "Block \"{name}\" has no attribute definitions."
std::string no_attdefs(std::string_view name);
// "{word} is not available yet."
std::string not_available(std::string_view word);
// "Cannot find layer \"{name}\"."
std::string cannot_find_layer(std::string_view name);
// "Block \"{block}\" has no attribute tagged \"{tag}\"."
std::string no_tag(std::string_view block, std::string_view tag);
// "Block \"{block}\" already has an attribute tagged \"{tag}\"."
std::string tag_taken(std::string_view block, std::string_view tag);
// "Layer \"{name}\" not found."
std::string layer_not_found(std::string_view name);
// "\"{tag}\" is listed twice."
std::string listed_twice(std::string_view tag);
// "The order must list each of the {n} attribute tags once."
std::string order_count(std::size_t n);

// ---- echoes ----
inline constexpr std::string_view kNoneMatch = "No blocks with attributes match.";
inline constexpr std::string_view kNoBlocks = "No blocks with attributes.";
inline constexpr std::string_view kGlobalEditing = "Performing global editing of attribute values.";
// "Blocks with attributes: {names joined by ", "}", each made safe to print
std::string blocks_with_attributes(const std::vector<std::string>& names);
// "ATTSYNC block {name}: {n} reference{s} synchronized."
std::string synchronized(std::string_view name, std::size_t n);
// "{n} attribute{s} selected." and "{n} attribute{s} changed."
std::string selected(std::size_t n);
std::string changed(std::size_t n);
// "{tag} = {value}"
std::string shown(std::string_view tag, std::string_view value);
// "Block {name}: {n} reference{s} in the drawing."
std::string block_count(std::string_view name, std::size_t n);
// "  {tag}  prompt \"{prompt}\"  default \"{default}\"{flags}"
std::string definition_line(std::string_view tag, std::string_view prompt, std::string_view value,
                            std::string_view flags);

// ---- prompts ----
inline constexpr std::string_view kVisibilityPrompt = "Enter attribute visibility setting";
inline constexpr std::string_view kOptionPrompt = "Enter an option";
inline constexpr std::string_view kListPrompt = "Enter block(s) to list";
inline constexpr std::string_view kSyncNamePrompt = "Enter name of block to sync";
inline constexpr std::string_view kSelectBlockPrompt = "Select a block";
// "ATTSYNC block {name}?"
std::string sync_confirm(std::string_view name);
inline constexpr std::string_view kSelectReferencePrompt = "Select block reference";
// "Enter value for {tag}"
std::string value_for(std::string_view tag);
inline constexpr std::string_view kOneAtATime = "Edit attributes one at a time?";
inline constexpr std::string_view kVisibleOnly = "Edit only attributes visible on screen?";
inline constexpr std::string_view kBlockPattern = "Enter block name specification";
inline constexpr std::string_view kTagPattern = "Enter attribute tag specification";
inline constexpr std::string_view kValuePattern = "Enter attribute value specification";
inline constexpr std::string_view kSelectAttributes = "Select attributes";
inline constexpr std::string_view kModification = "Enter type of value modification";
inline constexpr std::string_view kNewValue = "Enter new attribute value";
inline constexpr std::string_view kNewLayer = "Enter new layer name";
inline constexpr std::string_view kNewColor = "Enter new color";
inline constexpr std::string_view kRgb = "Red, Green, Blue";
inline constexpr std::string_view kStringPrompt = "Enter string to change";
inline constexpr std::string_view kNewString = "Enter new string";
inline constexpr std::string_view kManagePrompt = "Enter name of block to manage";
// "Block {name}: enter an option"
std::string block_option(std::string_view name);
inline constexpr std::string_view kTagPrompt = "Enter attribute tag";
// "Attribute {tag}: enter property to change"
std::string property_prompt(std::string_view tag);
inline constexpr std::string_view kNewTag = "Enter new tag";
inline constexpr std::string_view kNewPrompt = "Enter new prompt";
inline constexpr std::string_view kNewDefault = "Enter new default value";
inline constexpr std::string_view kInvisiblePrompt = "Invisible?";
inline constexpr std::string_view kConstantPrompt = "Constant?";
inline constexpr std::string_view kHeightPrompt = "Specify text height";
inline constexpr std::string_view kLayerPrompt = "Enter layer name";

}  // namespace brivok_engine::cmd::attribs::msg
