// The texts of the plotter manager.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::plotters::msg {

inline constexpr std::string_view kPaperName = "`paper.name` is required";
inline constexpr std::string_view kPaperSides = "`paper.width` and `paper.height` (mm) are both required";
inline constexpr std::string_view kMargins =
    "`paper.margins` must be [left, bottom, right, top] in mm, leaving a printable area";
inline constexpr std::string_view kTooManyPapers = "the plotter has too many papers";
inline constexpr std::string_view kNameEmpty = "`name` is empty";
inline constexpr std::string_view kOutput = "`output` must be pdf, png or svg";
inline constexpr std::string_view kResolution = "`resolution` must be 50-2400 dpi";
inline constexpr std::string_view kOrientation = "`orientation` must be portrait or landscape";
inline constexpr std::string_view kNoPapers = "a plotter needs at least one paper";
inline constexpr std::string_view kNoName = "the plotter has no name";
inline constexpr std::string_view kFileNoPapers = "the plotter configuration has no papers";
inline constexpr std::string_view kName = "`name` (a plotter name) is required";

// "`{device, quoted}` has no paper `{requested, quoted}`"
std::string no_paper(std::string_view device, std::string_view requested);
// "plotter `{name, quoted}` already exists"
std::string exists(std::string_view name);
// "a plotter file `{file, quoted}` already exists"
std::string file_exists(std::string_view file);
// "`{name, quoted}` is built in: make a copy with action new, from `{name, quoted}`"
std::string built_in_set(std::string_view name);
// "`{name, quoted}` is built in and can't be deleted"
std::string built_in_delete(std::string_view name);
// "`{name, quoted}` is a built-in plotter's name: pass another `name`"
std::string built_in_load(std::string_view name);
// "{path, quoted}: {reason}"
std::string write_failed(std::string_view path, std::string_view reason);
// "`{key}` must be a size in mm, up to {max}"
std::string size_mm(std::string_view key, double max);
// "unknown action `{action, quoted}` (list, get, new, set, delete, load, save)"
std::string unknown_action(std::string_view action);

// Typed manager.
inline constexpr std::string_view kRequiresName = "Requires a name.";
inline constexpr std::string_view kInvalidOption = "Invalid option keyword.";
inline constexpr std::string_view kEnterSizes = "Enter width,height in mm.";
// "{name} ({kind}, {OUTPUT}, {count} paper sizes)"
std::string device_line(std::string_view name, std::string_view kind, std::string_view output, std::size_t papers);
// "Plotter \"{name}\" already exists."
std::string typed_exists(std::string_view name);
// "Plotter \"{name}\" created."
std::string created(std::string_view name);
// "Plotter \"{name}\" deleted."
std::string deleted(std::string_view name);
// "Plotter \"{name}\" not found."
std::string not_found(std::string_view name);
// "\"{name}\" is built in; create a new plotter first."
std::string typed_built_in(std::string_view name);
// "Paper \"{paper}\" added to \"{device}\"."
std::string paper_added(std::string_view paper, std::string_view device);

}  // namespace brivok_engine::cmd::plotters::msg
