// The message texts of the command kit, and the texts that several command families share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::kit::msg {

// ---- shared by the object-picking commands ----
inline constexpr std::string_view kInvalidSelection = "*Invalid selection*";
inline constexpr std::string_view kLockedLayer = "The object is on a locked layer.";

// ---- TEXT and TEXTEDIT ----
// The note of a single-line text given line breaks, which a drawing file cannot keep in one.
inline constexpr std::string_view kTextLineBreaks =
    "A single-line text holds no line breaks: they are saved as spaces (multiline text keeps them).";
// The note of an attribute value given line breaks: a DXF file keeps them, a DWG file cannot.
inline constexpr std::string_view kAttribLineBreaks =
    "An attribute value keeps its line breaks in a DXF file, as a multi-line attribute; a DWG file saves them as "
    "spaces.";

// ---- angles typed at a prompt (drawing and dimension commands) ----
inline constexpr std::string_view kValidAngle = "Requires a valid angle.";

// ---- commands that make many copies (copy, arrays) ----
// "The array would create {count} objects; the limit is {limit} (MAXARRAY). Use fewer items or
// select fewer objects."
std::string array_limit(std::uint64_t count, std::uint64_t limit);

// ---- objects brought in from another drawing (import, paste) ----
// "{n} object(s) of a kind kept as read left out: such objects cannot be moved or scaled"
std::string unplaced(std::size_t count);
// "{n} viewport(s) left out: a viewport belongs to a layout's sheet" (paste, BLOCK)
std::string viewports_left_out(std::size_t count);
// "A drawing holds at most {limit} multiline styles." (import, paste, insert of a file)
std::string too_many_mline_styles(std::size_t limit);

// ---- parameters (engine/cmd/kit/params.hpp; wrapped in `cmd::bad` of the command id) ----
// "`{key}` ({what}) is required"
std::string required(std::string_view key, std::string_view what);
// "`{key}` must be {rule}"
std::string must_be(std::string_view key, std::string_view rule);
// "`{key}` must be \"a\", \"b\" or \"c\"" (one word: "must be \"a\"")
std::string one_of(std::string_view key, std::span<const std::string_view> words);
// The same, then ", got {given}" (the value as JSON)
std::string one_of_given(std::string_view key, std::span<const std::string_view> words, std::string_view given);
// "`{key}` must be a whole number from {min} to {max}", or "..., {min} or more" without an upper
// bound
std::string whole_number(std::string_view key, std::int64_t min, std::int64_t max);
// "`{key}` is required"
std::string required_bare(std::string_view key);
// A command's read of a key its schema does not declare as read (an internal error):
// "parameter `{key}` is read as {shape}{, optional} but not declared so"
std::string undeclared(std::string_view key, std::string_view shape, bool optional);

// ---- the command registry (engine/cmd/kit/command.hpp) ----
// "command `{id}` is registered twice"
std::string registered_twice(std::string_view id);
// "command `{id}` is listed but not registered"
std::string not_registered(std::string_view id);

// ---- the select phase ----
inline constexpr std::string_view kNothingToUndo = "Nothing to undo.";
inline constexpr std::string_view kNoneFound = "0 found";
// "{total} total"
std::string total(std::size_t total);
// "{found} found, {total} total"
std::string found(std::size_t found, std::size_t total);

// ---- the object edits (engine/cmd/kit/object_edit.hpp) ----
inline constexpr std::string_view kNoSuchSpace = "no such space";

}  // namespace brivok_engine::cmd::kit::msg

namespace brivok_engine::cmd::kit::msg {

// ---- the file hooks (engine/cmd/kit/file_hooks.hpp) ----
inline constexpr std::string_view kNoFileFormats = "file formats are not available in this build";
inline constexpr std::string_view kNoPlotting = "plotting is not available in this build";
inline constexpr std::string_view kNoSaveAs =
    "saving at a chosen version or as binary DXF is not available in this build";

// ---- drawing sources (engine/cmd/kit/drawing_source.hpp) ----
inline constexpr std::string_view kPathOrData = "`path` or `data` (base64) is required";
inline constexpr std::string_view kInvalidBase64 = "invalid base64";
// Why a command does not write over a path ("{path}: {why}").
inline constexpr std::string_view kOpenDrawingFile = "the file of an open drawing";

// ---- the user hatch pattern store (engine/cmd/kit/hatch_patterns.hpp) ----
// "{name} is a built-in pattern; the built-in definition is kept"
std::string builtin_pattern_kept(std::string_view name);
// "more than {cap} user patterns; {name} not loaded"
std::string pattern_store_full(std::size_t cap, std::string_view name);

// ---- the isocircle and the isometric planes (engine/cmd/kit/isocircle.hpp) ----
inline constexpr std::string_view kIsodraftPlane = "`plane` is left, top, right or orthographic";
inline constexpr std::string_view kIsocircleRequired = "`isocircle` is required";
inline constexpr std::string_view kIsocirclePlane = "an isocircle's `plane` is left, top or right";
inline constexpr std::string_view kIsocircleSize = "the isocircle needs a finite center and a positive radius";
inline constexpr std::string_view kIsocircleNeedsDistance = "Requires a distance.";
inline constexpr std::string_view kIsocircleCenter = "Specify center of isocircle";
inline constexpr std::string_view kIsocircleRadius = "Specify radius of isocircle";
inline constexpr std::string_view kIsocircleDiameter = "Specify diameter of isocircle";

// "`{key}`: {given} is not a handle" (the element as JSON)
std::string not_a_listed_handle(std::string_view key, std::string_view given);

}  // namespace brivok_engine::cmd::kit::msg
