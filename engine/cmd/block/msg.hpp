// The texts of the block commands: parameter messages (wrapped in `cmd::bad` of the command id),
// plain messages, echoes and prompts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/block_refs.hpp"

namespace brivok_engine::cmd::blocks::msg {

// ---- parameters ----
inline constexpr std::string_view kNameRequired = "`name` is required";
inline constexpr std::string_view kInvalidName = "invalid block name";
inline constexpr std::string_view kNoObjects = "no objects selected";
inline constexpr std::string_view kScaleShape = "`scale` must be a number or [x, y]";
inline constexpr std::string_view kScaleZero = "scale cannot be 0";
inline constexpr std::string_view kTagRequired = "`tag` is required";
inline constexpr std::string_view kTagShape = "tag must be non-empty without spaces";
inline constexpr std::string_view kPathRequired = "`path` is required";
inline constexpr std::string_view kNoFormats = "file formats are not available in this build";
// "`keep` must be convert, retain or delete"
inline constexpr std::string_view kKeepUnknown = "`keep` must be convert, retain or delete";
// "`{key}` must be at most 1e12 in x and y" and "`{key}` must be at most 1e12"
std::string point_out_of_reach(std::string_view key);
std::string value_out_of_reach(std::string_view key);
// "Block \"{name}\" references itself."
std::string references_itself(std::string_view name);
// "Block \"{name}\" not found." (the kit's, engine/cmd/kit/block_refs.hpp)
using kit::block_msg::not_found;
// "no block `{name}`"
std::string no_block(std::string_view name);
// "\"{name}\" is not a valid block name"
std::string not_valid_name(std::string_view name);
// "Block \"{name}\" is an external reference: it cannot be exploded."
std::string xref_not_exploded(std::string_view name);
// "Block \"{name}\" is an external reference: it cannot be redefined."
std::string xref_not_redefined(std::string_view name);
// "Block \"{name}\" comes from an external reference: its attributes cannot be changed."
std::string xref_attributes_fixed(std::string_view name);
// "{file}: warning: {text}": what the reader repaired or left out of a file read for a block
std::string read_warning(std::string_view file, std::string_view text);

// ---- interactive ----
inline constexpr std::string_view kInvalidNameEcho = "Invalid block name.";
inline constexpr std::string_view kNonZero = "Requires a non-zero number.";
inline constexpr std::string_view kPointOutOfReach = "The point must be at most 1e12 in x and y.";
inline constexpr std::string_view kScaleOutOfReach = "The scale factor must be at most 1e12.";
inline constexpr std::string_view kAngle = "Requires an angle.";
inline constexpr std::string_view kCornerLevel = "The corner must not be level with the insertion point.";
// "Defined blocks: {names joined by ", "}", each made safe to print; `none` for an empty list
// (BLOCK shows "(none)", INSERT nothing).
std::string defined_blocks(const std::vector<std::string>& names, std::string_view none);
// "Block \"{name}\" defined with {n} object(s)."
std::string defined_with(std::string_view name, std::size_t n);
// "Block \"{name}\" already exists. Redefine it?"
std::string redefine_prompt(std::string_view name);

inline constexpr std::string_view kNamePrompt = "Enter block name";
inline constexpr std::string_view kBasePrompt = "Specify insertion base point";
inline constexpr std::string_view kAnnotativeChosen = "The block will be annotative.";
inline constexpr std::string_view kInsertionPrompt = "Specify insertion point";
inline constexpr std::string_view kInsertBasePrompt = "Specify base point";
inline constexpr std::string_view kUniformScalePrompt = "Specify scale factor for XYZ axes";
inline constexpr std::string_view kRotationPrompt = "Specify rotation angle";
inline constexpr std::string_view kXScalePrompt = "Enter X scale factor, specify opposite corner";
inline constexpr std::string_view kCornerPrompt = "Specify opposite corner";
inline constexpr std::string_view kYScalePrompt = "Enter Y scale factor";
inline constexpr std::string_view kAttributeValuePrompt = "Enter attribute value";
inline constexpr std::string_view kTagPrompt = "Enter attribute tag name";
inline constexpr std::string_view kAttPromptPrompt = "Enter attribute prompt";
inline constexpr std::string_view kDefaultPrompt = "Enter default attribute value";
inline constexpr std::string_view kStartPrompt = "Specify start point of text";

}  // namespace brivok_engine::cmd::blocks::msg
