// The message texts of the document commands, in one place: parameter messages (wrapped in
// `cmd::bad` of the command id) and the reasons the file hooks' absence gives. Texts the engine
// core shares with them (a path with the system's reason) are in engine/error.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/cmd/kit/msg.hpp"

namespace brivok_engine::cmd::file::msg {

// ---- the file hooks ----
// Shared with every family that reads or writes files (engine/cmd/kit/msg.hpp).
using kit::msg::kNoFileFormats;
using kit::msg::kNoPlotting;
using kit::msg::kNoSaveAs;

// ---- new, open, close, document.switch ----
using kit::msg::kInvalidBase64;
using kit::msg::kPathOrData;
inline constexpr std::string_view kTemplateNotPath = "`template` must be a file path";
// "template {path}: {reason}"
std::string template_error(std::string_view path, std::string_view reason);
// "{file}: warning: {text}": a repair the reader made in a damaged file that it could still read.
std::string read_warning(std::string_view file, std::string_view text);
inline constexpr std::string_view kShrankWhileRead = "the file was cut short while it was read";
inline constexpr std::string_view kNoSuchDrawing = "no such drawing";
inline constexpr std::string_view kIndexRequired = "`index` is required";

// ---- qsave, saveas, document.bytes ----
inline constexpr std::string_view kBinaryDxfOnly = "binary applies to DXF files only";
// "unknown version `{first 40 characters}` (use {year list})"
std::string unknown_version(std::string_view text, std::string_view years);
inline constexpr std::string_view kBinaryNotBool = "`binary` must be true or false";
inline constexpr std::string_view kPathRequired = "`path` is required";
inline constexpr std::string_view kNoFileName = "drawing has no file name yet; use saveas {path}";
// "Not saved in the DWG file (its writer can't write these object types yet; DXF keeps
// them): {items}"
std::string not_saved(std::string_view items);
// "{n} text(s) longer than {most} characters cut short in the DWG file (DXF keeps
// them whole)"
std::string texts_cut(std::size_t n, std::size_t most);

}  // namespace brivok_engine::cmd::file::msg
