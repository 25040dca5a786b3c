// The message texts of the layout and viewport commands, in one place: parameter messages
// (wrapped in `cmd::bad` of a command id), prompts and echoes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::layout::msg {

// ---- layout names and targets ----
inline constexpr std::string_view kNameEmpty = "layout name is empty";
inline constexpr std::string_view kNameTooLong = "layout name is longer than 255 characters";
inline constexpr std::string_view kModelReserved = "`Model` is reserved";
inline constexpr std::string_view kModelTab = "** Command not allowed in Model Tab **";
inline constexpr std::string_view kModelTabPassLayout =
    "** Command not allowed in Model Tab ** (switch to a layout or pass `layout`)";
std::string invalid_name(std::string_view name);    // "invalid layout name `{}`"
std::string name_exists(std::string_view name);     // "layout `{}` already exists"
std::string no_layout(std::string_view name);       // "no layout `{}`"

// ---- the layout commands ----
inline constexpr std::string_view kBadOption = "option must be new, copy, delete, rename, set or list";
inline constexpr std::string_view kSetMissing = "layout.set is missing";
inline constexpr std::string_view kListMissing = "layout.list is missing";
inline constexpr std::string_view kFromRequired = "`from` is required";
inline constexpr std::string_view kNoFreeName = "no free name";
inline constexpr std::string_view kFromInModelTab = "`from` is required in the Model tab";
inline constexpr std::string_view kToRequired = "`to` is required";
inline constexpr std::string_view kNameRequired = "`name` is required";
inline constexpr std::string_view kKeepOne = "a drawing must keep at least one layout";
inline constexpr std::string_view kNewLayoutPrompt = "Enter name of new layout";

// ---- the typed LAYOUT ----
inline constexpr std::string_view kLayoutOption = "Enter layout option";
inline constexpr std::string_view kCopySource = "Enter name of layout to copy";
inline constexpr std::string_view kCopyTarget = "Enter layout name for copy";
inline constexpr std::string_view kDeleteName = "Enter name of layout to delete";
inline constexpr std::string_view kRenameSource = "Enter layout to rename";
inline constexpr std::string_view kRenameTarget = "Enter new layout name";
inline constexpr std::string_view kSetName = "Enter layout to make current";
inline constexpr std::string_view kListPattern = "Enter layout name(s) to list";
inline constexpr std::string_view kInvalidOption = "Invalid option keyword.";
inline constexpr std::string_view kRequiresName = "Requires a layout name.";
std::string not_available(std::string_view keyword);              // "LAYOUT {} is not available yet."
std::string layout_copied(std::string_view from, std::string_view to);  // "Layout \"{}\" copied to \"{}\"."
std::string layout_deleted(std::string_view name);                // "Layout \"{}\" deleted."
std::string active_layout(std::string_view name);                 // "Active Layout: {}"
std::string no_layout_matches(std::string_view pattern);          // "No layout matches \"{}\"."
std::string listed_layout(std::string_view name);                 // "Layout: {}"

// ---- model and paper space ----
inline constexpr std::string_view kHandleNotHere = "`handle` is not a viewport in this layout";
inline constexpr std::string_view kNoViewportAt = "no viewport at that point";
inline constexpr std::string_view kNoActiveViewports = "There are no active model space viewports.";
inline constexpr std::string_view kMspaceEcho = "MSPACE";

// ---- viewport creation ----
inline constexpr std::string_view kBadCount = "count must be 1, 2, 3 or 4";
inline constexpr std::string_view kNoArea = "the viewport has no area";
inline constexpr std::string_view kTooLarge = "the viewport is too large";
inline constexpr std::string_view kNoRestore = "named viewport configurations are not available yet";
inline constexpr std::string_view kBadMviewOption = "option must be fit, polygonal, object, on, off, lock or restore";
inline constexpr std::string_view kPointsRequired = "`points` ([[x, y], …], at least three) is required";
std::string too_many_points(std::size_t cap);  // "at most {} points"
inline constexpr std::string_view kPointsShape = "`points` must be [[x, y], …]";
inline constexpr std::string_view kBulgesFinite = "`bulges` must be finite numbers";
inline constexpr std::string_view kBulgesArray = "`bulges` must be an array of numbers";
inline constexpr std::string_view kThreeDistinct = "a polygonal viewport needs at least three distinct points";
inline constexpr std::string_view kPolygonNoArea = "the polygon has no area";
inline constexpr std::string_view kObjectRequired = "`object` (a closed object's handle) is required";

// ---- the typed MVIEW ----
inline constexpr std::string_view kCornerOfViewport = "Specify corner of viewport";
inline constexpr std::string_view kFirstCorner = "Specify first corner";
inline constexpr std::string_view kArrangement = "Enter viewport arrangement";
inline constexpr std::string_view kOppositeCorner = "Specify opposite corner";
inline constexpr std::string_view kObjectToClip = "Select object to clip viewport";
inline constexpr std::string_view kLockView = "Lock the view of viewports?";
inline constexpr std::string_view kSelectViewports = "Select viewports";
inline constexpr std::string_view kNoConfigurations = "Named viewport configurations are not available yet.";
inline constexpr std::string_view kViewportCreated = "Viewport created, zoomed to the model extents.";
std::string viewports_created(std::size_t n);   // "{} viewport(s) created, zoomed to the model extents."
std::string viewports_selected(std::size_t n);  // "{} viewport(s) selected."

// ---- typed polygons ----
inline constexpr std::string_view kPointOrKeyword = "Requires a point or option keyword.";
std::string at_most_points(std::size_t cap);  // "At most {} points."
inline constexpr std::string_view kInvalidArcEnd = "Invalid arc endpoint.";
inline constexpr std::string_view kPolygonThree = "A polygonal boundary needs at least three points.";
inline constexpr std::string_view kStartPoint = "Specify start point";
inline constexpr std::string_view kNextPoint = "Specify next point";
inline constexpr std::string_view kArcEndpoint = "Specify endpoint of arc";

// ---- clip boundaries ----
std::string not_in_layout(std::string_view handle);  // "object {} is not in this layout"
inline constexpr std::string_view kViewportBoundary = "a viewport can't be a clip boundary";
inline constexpr std::string_view kAlreadyClips = "the object already clips a viewport";
inline constexpr std::string_view kNotClosed = "the object must be a closed polyline, circle, ellipse or spline";

// ---- choosing and switching viewports ----
inline constexpr std::string_view kNoViewportsGiven = "no viewport given (pass `handles` or select viewports)";
inline constexpr std::string_view kLockedRequired = "`locked` (true/false) is required";

// ---- viewport properties ----
inline constexpr std::string_view kNoViewportGiven = "no viewport given (pass `handle` or select a viewport)";
inline constexpr std::string_view kBadScale = "`scale` must be a positive number or \"a:b\"";
inline constexpr std::string_view kViewHeightPositive = "`viewHeight` must be positive";
inline constexpr std::string_view kCenterPoint = "`center` must be [x, y]";
inline constexpr std::string_view kColourIndex = "colour index 1..255";
std::string bad_colour(std::string_view layer);  // "bad colour for `{}`"
inline constexpr std::string_view kLogicalColour = "a viewport layer colour must be an index or true colour";
inline constexpr std::string_view kColourValues = "`colors` values are colours or null";
std::string viewport_locked(std::string_view handle);  // "viewport {} is locked"
// "`scale` is too small for viewport {}: its view height would pass 1e12"
std::string scale_too_small(std::string_view handle);

// ---- clipping a viewport ----
inline constexpr std::string_view kModelTabSwitch = "** Command not allowed in Model Tab ** (switch to a layout first)";
inline constexpr std::string_view kNotAViewport = "not a viewport";
inline constexpr std::string_view kNotClipped = "the viewport is not clipped";
inline constexpr std::string_view kObjectHandle = "`object` must be an object handle";
inline constexpr std::string_view kClipHow = "pass `object`, `points` or `delete`";
inline constexpr std::string_view kSelectViewportToClip = "Select viewport to clip";
inline constexpr std::string_view kSelectClippingObject = "Select clipping object";
inline constexpr std::string_view kNoViewportThere = "No viewport found there.";
inline constexpr std::string_view kNoObjectFound = "No object found.";
inline constexpr std::string_view kClipDeleted = "Clipping boundary deleted.";

// ---- the typed VPLAYER ----
inline constexpr std::string_view kEnterOption = "Enter an option";
inline constexpr std::string_view kSelectAViewport = "Select a viewport";
inline constexpr std::string_view kColorValue = "Enter color name or number (1-255)";
inline constexpr std::string_view kTrueColorValue = "Red, Green, Blue";
inline constexpr std::string_view kNewFrozenNames = "Enter name(s) of new layers frozen in all viewports";
inline constexpr std::string_view kVisibilityNames = "Enter layer name(s) to change default viewport visibility";
inline constexpr std::string_view kVisibilityDefault = "Enter a default viewport visibility option";
inline constexpr std::string_view kPointInViewport = "Requires a point inside a viewport.";
inline constexpr std::string_view kColourRequired = "Requires a color name, a number from 1 to 255 or Red,Green,Blue.";
inline constexpr std::string_view kNoneFrozen = "  (none)";
// ---- plotting ----
// "cannot write `{}`: a plot is written as PDF (.pdf), PNG (.png) or SVG (.svg)"
std::string plot_format_unknown(std::string_view path);
// "cannot write `{}` as {}: give a path ending in .{}" (format upper-cased, then lower-cased)
std::string plot_format_mismatch(std::string_view path, std::string_view format);
// "a {} plot shows one sheet: name it with `layout` (`layouts` plots to PDF)" (format upper-cased)
std::string plot_one_sheet(std::string_view format);

std::string layer_names_to(std::string_view what);                  // "Enter layer name(s) {}"
std::string layer_failed(std::string_view name, std::string_view why);  // "Layer \"{}\": {}"
std::string frozen_in_viewport(std::uint32_t id);                   // "Layers currently frozen in viewport {}:"
std::string frozen_line(std::string_view layer);                    // "  {}"

// ---- plot styles ----
inline constexpr std::string_view kStyleNameEmpty = "the plot style name is empty";
std::string no_object(std::string_view handle);  // "no object {}"

// ---- page setup ----
inline constexpr std::string_view kPaperName = "`paper` must be a paper name";
inline constexpr std::string_view kCustomSize = "`width` and `height` (mm, 0-5080) are both required for a custom size";
inline constexpr std::string_view kScalePositive = "`scale` must be positive";
inline constexpr std::string_view kPageArea = "`plotArea` must be layout, extents, display, window or limits";
inline constexpr std::string_view kPassLayout = "pass `layout` (model-space page setups are not stored yet)";
// "unknown paper size `{}` (known: {})", the known names joined by ", "
std::string unknown_paper(std::string_view paper, std::span<const std::string_view> known);
// "User ({:.2f} x {:.2f} MM)"
std::string user_paper(double width_mm, double height_mm);
// "plot area `{}` is not available yet; layouts plot the whole sheet (`layout`)"
std::string area_not_yet(std::string_view area);

// ---- the plot style manager ----
inline constexpr std::string_view kKindWord = "`kind` must be colorDependent or named";
inline constexpr std::string_view kAlways255 = "a colour-dependent table always has 255 styles";
inline constexpr std::string_view kNormalKept = "the Normal style can't be removed";
inline constexpr std::string_view kStyleNameRequired = "`style.name` is required";
inline constexpr std::string_view kTooManyStyles = "the table has too many styles";
inline constexpr std::string_view kPathOrText = "`path` or `text` is required";
inline constexpr std::string_view kTableUnnamed = "the table has no name: pass `name`";
std::string table_suffix(bool named, std::string_view suffix);       // "a {named|colour-dependent} table's name ends in {}"
std::string color_style(unsigned index);                             // "Color_{}"
std::string table_exists(std::string_view name);                     // "plot style table `{}` already exists"
std::string no_style(std::string_view table, std::string_view style);  // "`{}` has no style `{}`"
// "`{}` has no style `{}` (colour-dependent styles are Color_1 to Color_255)"
std::string no_colour_style(std::string_view table, std::string_view style);
// "the drawing keeps no plot style table `{}` (built-in tables can't be deleted)"
std::string not_kept(std::string_view name);
std::string table_file_too_large(std::string_view path);  // "{}: the plot style table file is too large"
std::string path_failed(std::string_view path, std::string_view reason);  // "{}: {}"
std::string not_utf8(std::string_view path);              // "{}: the file is not UTF-8 text"
std::string no_table(std::string_view name);              // "no plot style table `{}`"
std::string unknown_action(std::string_view action);      // "unknown action `{}` (list, get, new, set, delete, load, save)"

}  // namespace brivok_engine::cmd::layout::msg
