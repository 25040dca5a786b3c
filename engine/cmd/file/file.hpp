// The document module: the rules the commands that create, open, switch, close and save
// documents share (file names, save options, the not-saved report, saving through the hooks).
// Formats are reached only through the installed hooks (engine/cmd/file/hooks.hpp); files are read
// and written through base/file.hpp. Each command is in its own file beside this header; the
// rows are in engine/cmd/catalogue/file.cpp.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::kit {
class Answer;
class Params;
}  // namespace brivok_engine::cmd::kit

namespace brivok_engine::cmd::file {

// ---- file names ----

// The last component of a path ("/" and "\" both separate components), or the whole text when
// there is none (an empty path, or one ending in ".."). Invalid UTF-8 is replaced.
std::string file_name(std::string_view path);
// The extension: the text after the last "." of the last component, where a component that
// begins with its only "." has none and "." or ".." have none. An empty extension (a name
// ending in ".") is present but empty.
std::optional<std::string> extension(std::string_view path);
// DXF by extension: "dxf" (ASCII case ignored), empty, or none.
bool is_dxf(std::string_view path);
// A drawing file: "dxf", "dwg" or "dwt", empty, or none.
bool is_drawing_file(std::string_view path);
// A file whose writer drops the object types it can't hold: "dwg" or "dwt".
bool drops_unknown(std::string_view path);

// ---- saving ----

// The year texts of the releases joined with ", ": "2000, 2004, 2007, 2010, 2013, 2018".
std::string version_list();
// The schema entries of `version` (a number or a text, read by `save_options`) and `binary`.
inline constexpr std::string_view kVersionKey = "version";
inline constexpr std::string_view kBinaryKey = "binary";
// `version` (a number stands for its JSON text, a text for itself, anything else for the empty
// text; absent or null: none) and `binary` (absent or null: false), checked in that order.
std::expected<SaveAs, EngineError> save_options(const kit::Params& p);
// {"bytes": count, "path": path}
kit::Answer saved(std::string_view path, std::uint64_t bytes);

// Object types a DWG file can't hold, by DXF type name, with their counts (saturating).
using NotSaved = std::map<std::string, std::uint64_t>;
// The entities of model space, of each layout's paper space and of each block definition that
// the DWG writer can't write: those of an unknown type without a type name.
NotSaved not_saved(const brivok_doc::Drawing& drawing);
// None for an empty map; else the warning listing "{count} {type}" in name order.
std::optional<std::string> not_saved_message(const NotSaved& types);
// Echoes the warning and adds "notSaved": {type: count} to the answer.
void report_not_saved(Session& session, kit::Answer& result, const NotSaved& types);

// The bytes of the active drawing for `path`: the write hook, or the save-as writer when a
// version or binary DXF is asked for.
std::expected<Bytes, EngineError> write_bytes(Session& session, std::string_view id,
                                              std::string_view path, const SaveAs& options);
// Writes the file atomically and, for a drawing file, updates the document (saved state, path,
// name, binary flag, release, open undo group). Gives the number of bytes written.
std::expected<std::uint64_t, EngineError> save_as(Session& session, std::string_view id,
                                                  std::string_view path, const SaveAs& options);

// ---- opening, closing, switching ----

// Drawing bytes named by a command's parameters: the file under "path" (its name and path are
// the path), else the base64 "data" (named by "name", else "Drawing.dxf"; no path). Refusals
// under the command id: the path's reading error, "invalid base64", or neither given.
struct Source {
    brivok_base::FileBytes bytes;
    std::string name;
    std::optional<std::string> path;
};
std::expected<Source, EngineError> read_source(std::string_view id, const Json& params);
// The same from a call whose schema has the texts `path`, `data` and `name`.
std::expected<Source, EngineError> read_source(const kit::Params& p);
// Reads drawing bytes through the read hook into a new active document; its index. What the
// reader repaired in a damaged file goes to `warnings` (see report_read_warnings).
std::expected<std::size_t, EngineError> open_bytes(Session& session, std::span<const std::uint8_t> bytes,
                                                   std::string_view name, std::optional<std::string> path,
                                                   std::vector<std::string>& warnings);
// Opens a drawing read from `bytes` as a new active document titled `title`, marked as binary
// DXF when the bytes are; its index. Every command that opens read bytes does it here, so that
// their documents start alike.
std::size_t open_read(Session& session, std::shared_ptr<brivok_doc::Drawing> drawing,
                      std::span<const std::uint8_t> bytes, std::string title, std::optional<std::string> path);
// Echoes each repair of the reader as "{file}: warning: {text}" and, when there are any, adds
// "warnings": [text, ...] to the answer.
void report_read_warnings(Session& session, std::string_view file, const std::vector<std::string>& warnings,
                          kit::Answer& result);

// The 22-byte sentinel that begins a binary DXF file.
bool is_binary_dxf(std::span<const std::uint8_t> bytes);
std::span<const std::uint8_t> binary_dxf_sentinel();

// ---- templates ----

namespace templates {

// The QNEWTEMPLATE value: process-wide, behind a lock, empty at start.
std::string qnew_template();
// Stored trimmed; a lone "." is stored as the empty text.
void set_qnew_template(std::string_view text);

}  // namespace templates

}  // namespace brivok_engine::cmd::file
