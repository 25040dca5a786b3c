// The message texts of the property commands, in one place: parameter messages (wrapped in
// `cmd::bad` of a command id), results, prompts and echoes. Names a user gave are quoted safely
// by the functions below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brivok_engine::cmd::props::msg {

// ---- object properties ----
inline constexpr std::string_view kBadColour = "bad colour";
inline constexpr std::string_view kBadTransparency =
    "transparency must be ByLayer, ByBlock or a percentage from 0 to 90";
inline constexpr std::string_view kBadLineweight = "bad lineweight";
inline constexpr std::string_view kNoSelection = "No selection";
std::string linetype_not_loaded(std::string_view name);  // "linetype `{}` is not loaded"
std::string no_dim_style(std::string_view name);         // "dimension style `{}` not found"
std::string unknown_pattern(std::string_view name);      // "unknown pattern {}"

// ---- current colour, lineweight and linetype scale ----
inline constexpr std::string_view kLineweightRequired = "`lineweight` is required";
inline constexpr std::string_view kScalePositive = "scale must be positive";
inline constexpr std::string_view kRegenerating = "Regenerating model.";

// ---- units, limits and point style ----
// The rule of "`pdmode` must be 0..4, plus 32 and/or 64", which the schema entry words.
inline constexpr std::string_view kPdmodeRule = "0..4, plus 32 and/or 64";

// ---- matching properties ----
inline constexpr std::string_view kSourceRequired = "`source` (object handle) is required";
inline constexpr std::string_view kSourceEmpty = "`source` is required";
inline constexpr std::string_view kNoSource = "no such source object";
std::string properties_kind(std::string_view json);      // "`properties` must be a list of names or {name: bool}, got {}"
std::string properties_name(std::string_view json);      // "`properties` holds names, got {}"
std::string properties_flag(std::string_view key);       // "`properties.{}` must be true or false"
std::string unknown_property(std::string_view name, std::string_view known);  // "unknown property `{}` (known: {})"
inline constexpr std::string_view kSelectSource = "Select source object";
inline constexpr std::string_view kSelectDestination = "Select destination object(s)";
inline constexpr std::string_view kToggleProperty = "Enter a property to turn on or off";
inline constexpr std::string_view kInvalidOption = "Invalid option keyword.";
std::string active_settings(std::string_view labels);  // "Current active settings: {}"

// ---- text and dimension styles ----
inline constexpr std::string_view kNameRequired = "`name` is required";
inline constexpr std::string_view kFromRequired = "`from` is required";
inline constexpr std::string_view kToRequired = "`to` is required";
inline constexpr std::string_view kBadStyleName = "bad style name";
inline constexpr std::string_view kStandardRename = "the Standard style cannot be renamed";
inline constexpr std::string_view kStandardDelete = "the Standard style cannot be deleted";
inline constexpr std::string_view kNoSuchStyle = "no such style";
inline constexpr std::string_view kCurrentTextStyle = "the current text style cannot be deleted";
// The sizes a table style keeps (the rules of TABLESTYLE's `textHeight` and `margin`).
inline constexpr std::string_view kTableTextHeightRule = "above 0 and at most 1e9";
inline constexpr std::string_view kTableMarginRule = "0 or more and at most 1e9";
// The rules of STYLE's `widthFactor` and `oblique`.
inline constexpr std::string_view kWidthFactorRule = "above 0 and at most 100";
inline constexpr std::string_view kObliqueRule = "from -85 to 85 (degrees)";
std::string text_style_exists(std::string_view name);  // "a text style `{}` already exists"
std::string text_style_in_use(std::string_view name);  // "text style `{}` is in use"
std::string no_text_style(std::string_view name);      // "no text style `{}`"
inline constexpr std::string_view kNoSuchDimStyle = "no such dimension style";
inline constexpr std::string_view kCurrentDimStyle = "the current dimension style cannot be deleted";
std::string dim_style_exists(std::string_view name);  // "a dimension style `{}` already exists"
std::string dim_style_in_use(std::string_view name);  // "dimension style `{}` is in use"
std::string no_dimension_style(std::string_view name);  // "no dimension style `{}`"

// ---- linetypes ----
std::string not_in_library(std::string_view name);  // "linetype `{}` not found in the library"
inline constexpr std::string_view kFileOrText = "`file` or `text` is required";
std::string no_linetype_matching(std::string_view load, std::string_view source);  // "no linetype matching `{}` in {}"
std::string reserved_linetype(std::string_view name);  // "{} is a reserved name; not loaded"
std::string invalid_linetype_name(std::string_view name);  // "{} is not a valid linetype name; not loaded"
// "{}: text style {} is not in this drawing; its text uses the default style"
std::string missing_text_style(std::string_view linetype, std::string_view style);
// The -LINETYPE machine.
std::string current_linetype(std::string_view name);  // "Current linetype: \"{}\""
inline constexpr std::string_view kLoadedLinetypes = "Loaded linetypes:";
inline constexpr std::string_view kEnterOption = "Enter an option";
inline constexpr std::string_view kLinetypesToLoad = "Enter linetype(s) to load";
inline constexpr std::string_view kLinetypeFile = "Enter name of linetype file";
inline constexpr std::string_view kBuiltInLibrary = "built-in library";
std::string reload_question(std::string_view name);  // "Linetype {} is already loaded. Reload it?"
inline constexpr std::string_view kSpecifyLinetype = "Specify linetype name";
std::string loaded_some(std::string_view piece);       // "Linetype(s) {} loaded."
std::string already_loaded(std::string_view name);     // "Linetype {} is already loaded."
std::string no_match_in_file(std::string_view names, std::string_view path);  // "No linetype matching {} in {}."
std::string loaded_one(std::string_view name);         // "Linetype {} loaded."
std::string reloaded_one(std::string_view name);       // "Linetype {} reloaded."

// ---- renaming ----
inline constexpr std::string_view kNoLayerSet = "no layer.set command";
inline constexpr std::string_view kUnsupportedTable = "unsupported table";
std::string fixed_linetype(std::string_view name);    // "the {} linetype cannot be renamed"
std::string linetype_exists(std::string_view name);   // "a linetype `{}` already exists"
inline constexpr std::string_view kNoSuchLinetype = "no such linetype";
inline constexpr std::string_view kInvalidLinetypeName = "invalid linetype name";
inline constexpr std::string_view kInvalidBlockName = "invalid block name";
inline constexpr std::string_view kNoSuchBlock = "no such block";
inline constexpr std::string_view kAnonymousBlock = "an anonymous block cannot be renamed";
std::string block_exists(std::string_view name);      // "a block `{}` already exists"
inline constexpr std::string_view kInvalidName = "invalid name";
std::string record_exists(std::string_view name);     // "`{}` already exists"
std::string no_record(std::string_view word, std::string_view name);  // "no {} `{}`"
// The RENAME machine.
inline constexpr std::string_view kObjectType = "Enter object type to rename";
std::string old_name_prompt(std::string_view kind);   // "Enter old {} name"
std::string new_name_prompt(std::string_view kind);   // "Enter new {} name"
std::string no_named(std::string_view kind, std::string_view name);  // "No {} named \"{}\"."
std::string rename_unavailable(std::string_view kind);  // "Renaming a {} is not available yet."

}  // namespace brivok_engine::cmd::props::msg
