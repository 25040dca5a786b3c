// The message texts of the view commands, in one place: parameter messages (wrapped in
// `cmd::bad` of the command id) and the messages of their results.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::view::msg {

inline constexpr std::string_view kUnknownMode = "unknown mode";
inline constexpr std::string_view kFactorPositive = "factor must be positive";
inline constexpr std::string_view kHeightPositive = "height must be positive";
inline constexpr std::string_view kHeightTooLarge = "height must be at most 1e12";
inline constexpr std::string_view kNoPreviousView = "No previous view saved.";
inline constexpr std::string_view kRegenerating = "Regenerating model.";
inline constexpr std::string_view kRegeneratingAll = "Regenerating all viewports.";
// "no layout `{name}`"
std::string no_layout(std::string_view name);

// ---- the typed ZOOM and PAN ----
inline constexpr std::string_view kZoomMain = "Specify corner of window, enter a scale factor (nX or nXP)";
inline constexpr std::string_view kFirstCorner = "Specify first corner";
inline constexpr std::string_view kOppositeCorner = "Specify opposite corner";
inline constexpr std::string_view kCenterPoint = "Specify center point";
inline constexpr std::string_view kMagnification = "Enter magnification or height";
inline constexpr std::string_view kScaleFactor = "Enter a scale factor (nX or nXP)";
inline constexpr std::string_view kRealtime = "Drag up to zoom in or down to zoom out; press Esc or Enter to exit";
inline constexpr std::string_view kPlaceBox = "Specify center of view box";
inline constexpr std::string_view kSizeBox = "Specify size of view box";
inline constexpr std::string_view kPanBase =
    "Specify base point or displacement (drag with the middle mouse button for realtime pan)";
inline constexpr std::string_view kSecondPoint = "Specify second point";
inline constexpr std::string_view kInvalidOption = "Invalid option keyword.";
inline constexpr std::string_view kRequiresPointFactorOrKeyword = "Requires a point, scale factor or option keyword.";
inline constexpr std::string_view kRequiresPoint = "Requires a point.";
inline constexpr std::string_view kRequiresFactor = "Requires a scale factor (n, nX or nXP).";
inline constexpr std::string_view kRequiresPointOrAccept = "Requires a point, or Enter to accept the view.";

// ---- named views ----
inline constexpr std::string_view kBadViewOption = "option must be save, window, restore, delete, list or settings";
inline constexpr std::string_view kNameRequired = "`name` is required";
inline constexpr std::string_view kWindowRequired = "`p1` and `p2` (the window) are required";
inline constexpr std::string_view kNamesRequired = "`names` is required";
inline constexpr std::string_view kOrthographic = "Orthographic views are not available yet: Brivok views are 2D.";
inline constexpr std::string_view kWindowNoArea = "The window has no area.";
inline constexpr std::string_view kNoMatchingViews = "No matching views found.";
inline constexpr std::string_view kSavedViews = "Saved views:";
inline constexpr std::string_view kNoneListed = "  (none)";
std::string invalid_view_name(std::string_view name);                          // "\"{}\" is not a valid view name."
std::string view_replaced(std::string_view name);                              // "View \"{}\" replaced."
std::string view_saved(std::string_view name);                                 // "View \"{}\" saved."
std::string view_not_found(std::string_view name);                             // "Could not find view \"{}\"."
std::string view_no_area(std::string_view name);                               // "View \"{}\" has no area."
std::string view_layout_missing(std::string_view name, std::string_view layout);  // "... which does not exist."
std::string view_restored(std::string_view name);                              // "View \"{}\" restored."
std::string snapshot_missing(std::string_view state);                          // " Its layer snapshot \"{}\" is missing."
std::string views_deleted(std::size_t n);                                      // "{} view(s) deleted."

// ---- the typed VIEW ----
inline constexpr std::string_view kEnterOption = "Enter an option";
inline constexpr std::string_view kListViews = "Enter view name(s) to list";
inline constexpr std::string_view kDeleteViews = "Enter view name(s) to delete";
inline constexpr std::string_view kRestoreView = "Enter view name to restore";
inline constexpr std::string_view kSaveView = "Enter view name to save";
inline constexpr std::string_view kLayerSnapshotQuestion = "Save layer settings with views?";
inline constexpr std::string_view kRequiresYesNo = "Requires Yes or No.";

// ---- tiled model viewports ----
inline constexpr std::string_view kBadVportsOption = "option must be single, 2, 3, 4, join, save, restore, delete or list";
inline constexpr std::string_view kModelTabOnly = "Tiled viewports are for the Model tab; use MVIEW in a layout.";
inline constexpr std::string_view kTooSmallToDivide = "The current viewport is too small to divide.";
inline constexpr std::string_view kJoinRequired = "`join` (the viewport to join) is required";
inline constexpr std::string_view kJoinDifferent = "Select a different viewport to join.";
inline constexpr std::string_view kNotARectangle = "The selected viewports do not form a rectangle.";
inline constexpr std::string_view kNoMatchingConfigs = "No matching viewport configurations found.";
inline constexpr std::string_view kConfigNeedsViewport = "A viewport configuration needs a viewport.";
inline constexpr std::string_view kIndexRequired = "`index` is required";
inline constexpr std::string_view kCurrentConfiguration = "Current configuration:";
inline constexpr std::string_view kSavedConfigurations = "Saved configurations:";
std::string unknown_arrangement(std::string_view arrangement, int count);  // "unknown arrangement `{}` for {} viewports"
std::string at_most_tiles(std::size_t n);                     // "At most {} viewports can be shown."
std::string bad_tile_number(std::string_view key, std::size_t count);  // "`{}` must be a viewport number from 1 to {}"
std::string invalid_config_name(std::string_view name);       // "\"{}\" is not a valid viewport configuration name."
std::string config_saved(std::string_view name);              // "Viewport configuration \"{}\" saved."
std::string config_not_found(std::string_view name);          // "Could not find viewport configuration \"{}\"."
std::string configs_deleted(std::size_t n);                   // "{} viewport configuration(s) deleted."
std::string config_line(std::string_view name, std::size_t tiles);  // "  {}: {} viewport(s)"
// "  {n}{*| }  {x0:.4f},{y0:.4f}  {x1:.4f},{y1:.4f}": a tile of the configuration in effect
std::string tile_line(std::size_t number, bool current, double x0, double y0, double x1, double y1);
// "  {name} {space}": a view of the list, its name already padded
std::string view_line(std::string_view padded_name, std::string_view space);
// "{:.4f}": the current height offered at the magnification prompt
std::string height_default(double height);

// ---- the typed -VPORTS ----
inline constexpr std::string_view kConfigurationOption = "Enter a configuration option";
inline constexpr std::string_view kSaveConfigName = "Enter name for new viewport configuration";
inline constexpr std::string_view kRestoreConfigName = "Enter name of viewport configuration to restore";
inline constexpr std::string_view kDeleteConfigNames = "Enter name(s) of viewport configurations to delete";
inline constexpr std::string_view kListConfigNames = "Enter name(s) of viewport configurations to list";
inline constexpr std::string_view kDominantViewport = "Select dominant viewport";
inline constexpr std::string_view kJoinViewport = "Select viewport to join";
inline constexpr std::string_view kRequiresViewport = "Requires a viewport.";

}  // namespace brivok_engine::cmd::view::msg
