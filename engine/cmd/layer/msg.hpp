// The message texts of the layer commands, in one place: parameter messages (wrapped in
// `cmd::bad` of a command id), results, prompts and echoes. Names a user or a file gave are
// quoted safely by the functions below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/cmd/kit/layer_rules.hpp"

namespace brivok_engine::cmd::layer::msg {

// ---- the layer table ----
inline constexpr std::string_view kNameRequired = "`name` is required";
using kit::layers::msg::kInvalidName;  // shared (engine/cmd/kit/layer_rules.hpp)
inline constexpr std::string_view kFreezeCurrent = "cannot freeze the current layer";
inline constexpr std::string_view kRenameProtected = "cannot rename layer 0 or Defpoints";
inline constexpr std::string_view kDeleteProtected = "cannot delete layer 0, Defpoints or the current layer";
inline constexpr std::string_view kHasObjects = "layer has objects on it";
inline constexpr std::string_view kLinetypeByLayer = "a layer linetype cannot be ByLayer or ByBlock";
inline constexpr std::string_view kPlotStyleName = "a layer's plot style is a style name (such as Normal)";
inline constexpr std::string_view kBadColour = "bad colour";
inline constexpr std::string_view kColourKind = "a layer colour must be an index or true colour";
inline constexpr std::string_view kBadLineweight = "bad lineweight";
inline constexpr std::string_view kLineweightKind = "a layer lineweight must be Default or a width";
inline constexpr std::string_view kLongDescription =
    "a layer description holds at most 255 bytes (a line break or ^ takes two)";
std::string exists(std::string_view name);              // "layer `{}` already exists"
std::string no_layer(std::string_view name);            // "no layer `{}`"
std::string linetype_not_loaded(std::string_view name);  // "linetype `{}` is not loaded (load it with LINETYPE)"

// ---- the previous layer state and isolation ----
inline constexpr std::string_view kNoPrevious = "No previous layer state.";
inline constexpr std::string_view kRestoredPrevious = "Restored previous layer states.";
inline constexpr std::string_view kSelectToIsolate = "select objects on the layers to isolate";
inline constexpr std::string_view kNoIsolated = "No isolated layers.";
std::string isolated(std::string_view joined);  // "Layer(s) {} have been isolated."

// ---- object layer tools ----
inline constexpr std::string_view kLayerRequired = "`layer` is required";
inline constexpr std::string_view kSelectObject = "select an object";
std::string now_current(std::string_view name);  // "{} is now the current layer."
inline constexpr std::string_view kFreezePrompt = "Select an object on the layer to be frozen";
inline constexpr std::string_view kOffPrompt = "Select an object on the layer to be turned off";
inline constexpr std::string_view kLockPrompt = "Select an object on the layer to be locked";
inline constexpr std::string_view kUnlockPrompt = "Select an object on the layer to be unlocked";

// ---- layer states ----
inline constexpr std::string_view kFromRequired = "`from` is required";
inline constexpr std::string_view kToRequired = "`to` is required";
inline constexpr std::string_view kNoSuchState = "no such layer state";
inline constexpr std::string_view kInvalidStateName = "invalid name";
inline constexpr std::string_view kNoStates = "No saved layer states.";
std::string state_exists(std::string_view name);  // "layer state `{}` already exists"

// ---- merging and deleting layers with their objects ----
inline constexpr std::string_view kNamesRequired = "`names` is required";
std::string cannot_remove(std::string_view verb, std::string_view name);  // "Cannot {} layer \"{}\" (layer 0 and Defpoints always stay)."
std::string cannot_remove_xref(std::string_view verb, std::string_view name);  // "Cannot {} xref-dependent layer \"{}\"."
std::string cannot_delete_current(std::string_view name);  // "Cannot delete the current layer \"{}\"."
std::string merge_into_xref(std::string_view name);        // "cannot merge into xref-dependent layer \"{}\""
std::string merge_into_itself(std::string_view name);      // "cannot merge layer \"{}\" into itself"
std::string merged(std::string_view quoted, std::string_view target, std::string_view count);  // "Merged {} into \"{}\": {} moved."
std::string merged_current(std::string_view target);  // "\nLayer \"{}\" is now current."
std::string deleted(std::string_view quoted, std::string_view count);  // "Deleted {} and {}."
// The layer merge and layer delete machine.
inline constexpr std::string_view kPickMerge = "Select object on layer to merge";
inline constexpr std::string_view kPickDelete = "Select object on layer to delete";
inline constexpr std::string_view kEnterLayerName = "Enter layer name";
inline constexpr std::string_view kPickTarget = "Select object on target layer";
inline constexpr std::string_view kEnterTarget = "Enter target layer name";
inline constexpr std::string_view kWarning = "******** WARNING ********";
inline constexpr std::string_view kContinue = "Do you wish to continue?";
inline constexpr std::string_view kYesOrNo = "Enter Yes or No.";
std::string layer_not_found(std::string_view name);      // "Layer \"{}\" not found."
std::string selected_layers(std::string_view joined);     // "Selected layers: {}."
std::string merge_into_xref_echo(std::string_view name);  // "Cannot merge into xref-dependent layer \"{}\"."
std::string merge_into_itself_echo(std::string_view name);  // "Cannot merge layer \"{}\" into itself."
std::string about_to_merge(std::string_view quoted, std::string_view target);  // "You are about to merge {} into layer \"{}\"."
std::string about_to_delete(std::string_view quoted);  // "You are about to delete {} and every object on it from this drawing."

// ---- the -LAYER option machine ----
std::string current_line(std::string_view name);  // "Current layer:  \"{}\""
inline constexpr std::string_view kInvalidOption = "Invalid option keyword.";
std::string not_available(std::string_view keyword);  // "-LAYER {} is not available yet."
inline constexpr std::string_view kColorBooks = "Color books are not available yet.";
using kit::layers::msg::cannot_find;  // "Cannot find layer \"{}\"." (engine/cmd/kit/layer_rules.hpp)
std::string linetype_not_loaded_echo(std::string_view name);  // "Linetype \"{}\" is not loaded. Load it with the LINETYPE command."
std::string loaded_linetypes(std::string_view joined);  // "Loaded linetypes: {}"
std::string cannot_freeze_current(std::string_view name);  // "Cannot freeze layer \"{}\". It is the CURRENT layer."
std::string layer_failed(std::string_view name, std::string_view message);  // "Layer \"{}\": {}"
std::string confirm_off(std::string_view name);  // "Really want layer \"{}\" (the CURRENT layer) off?"
inline constexpr std::string_view kRetryColor = "Enter a color name or a number from 1 to 255.";
inline constexpr std::string_view kRetryTrueColor = "Enter three values from 0 to 255, separated by commas.";
inline constexpr std::string_view kRetryLineweight = "Enter a lineweight from 0.0mm to 2.11mm.";
inline constexpr std::string_view kRetryTransparency = "Enter a transparency value from 0 to 90.";
inline constexpr std::string_view kRetryPlot = "Enter Plot or No.";

}  // namespace brivok_engine::cmd::layer::msg
