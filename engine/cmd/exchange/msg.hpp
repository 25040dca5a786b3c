// The texts of the exchange commands: parameter messages (wrapped in `cmd::bad` of the command
// id) and the plain messages of the three commands that only refuse.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::exchange::msg {

// ---- export ----
inline constexpr std::string_view kBadFormat =
    "`format` must be dxf, dwg, svg, png or pdf (or give a `path` with one of those extensions)";
// "Exported to {path}"
std::string exported(std::string_view path);

// ---- import ----
inline constexpr std::string_view kBadAt = "`at` must be a point [x, y]";
inline constexpr std::string_view kBadScale = "`scale` must be a non-zero number";
// "{n} objects imported from {file name}"
std::string imported(std::size_t count, std::string_view file);
// "{file name}: warning: {text}": what the reader repaired in the imported file
std::string read_warning(std::string_view file, std::string_view text);

// ---- preview ----
// "unknown paper size `{name}`"
std::string unknown_paper(std::string_view name);
inline constexpr std::string_view kTooLarge = "the drawing is too large to preview at this scale";
inline constexpr std::string_view kRenderFailed = "rendering the preview failed";

// ---- publish ----
inline constexpr std::string_view kBadLayouts = "`layouts` must be a list of layout names";
inline constexpr std::string_view kNoSheets = "there are no sheets to publish";
inline constexpr std::string_view kTooManySheets = "at most {} sheets can be published at once";
// "Published {n} sheet(s)", then ": " and the paths joined by ", " when files were written
std::string published(std::size_t sheets, std::span<const std::string> paths);
// "{sheet}: {error}": a sheet whose plot failed
std::string sheet_failed(std::string_view sheet, std::string_view error);

// ---- the commands that only refuse ----
inline constexpr std::string_view kAttach =
    "ATTACH is not available yet: raster images and PDF/DWF/DGN underlays can't be shown yet";
inline constexpr std::string_view kShare =
    "SHARE is not available yet: there is no online service to share through; EXPORT or PUBLISH the drawing "
    "and send the file";
inline constexpr std::string_view kOrbit = "3DORBIT is not available yet: Brivok draws in 2D (plan view) only";

}  // namespace brivok_engine::cmd::exchange::msg
