// Drawing files as the commands that open or read them share them: the name of a file from its
// path, the drawing source a call names (a file or base64 data), and opening read bytes as a new
// document.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// The last component of a path ("/" and "\" both separate components), or the whole text when
// there is none (an empty path, or one ending in ".."). Invalid UTF-8 is replaced.
std::string file_name(std::string_view path);
// The extension: the text after the last "." of the last component, where a component that
// begins with its only "." has none and "." or ".." have none. An empty extension (a name
// ending in ".") is present but empty.
std::optional<std::string> extension(std::string_view path);

// Drawing bytes named by a command's parameters: the file under "path" (its name and path are
// the path), else the base64 "data" (named by "name", else "Drawing.dxf"; no path). Refusals
// under the command id: the path's reading error, "invalid base64", or neither given. For a call
// read whole as JSON (RECOVER's).
struct Source {
    brivok_base::FileBytes bytes;
    std::string name;
    std::optional<std::string> path;
};
std::expected<Source, EngineError> read_source(std::string_view id, const Json& params);

// Opens a drawing read from `bytes` as a new active document titled `title`, marked as binary
// DXF when the bytes are; its index. Every command that opens read bytes does it here, so that
// their documents start alike. `measure`, when given, is the drawing's model space as its reader
// measured it (see IoHooks::read_measured), which the first view is fitted to.
std::size_t open_read(Session& session, std::shared_ptr<brivok_doc::Drawing> drawing,
                      std::span<const std::uint8_t> bytes, std::string title, std::optional<std::string> path,
                      const std::optional<brivok_doc::extents::StoreMeasure>& measure = std::nullopt);

// Loads the external references of the document just opened at `index`, as opening a file does:
// what loading reports is echoed, and it never fails the command that opened the document.
void load_opened_xrefs(Session& session, std::size_t index);

// Whether `path` names, by any spelling, the file of a drawing open in the session. Commands that
// write a file a user names refuse such a path: written over, the drawing would be lost to a close
// that saves nothing, since nothing in it changed.
bool open_drawing_file(const Session& session, const std::string& path);
// As `open_drawing_file` for a save of the active drawing: its own file, which other documents
// of the same file share, is the one it may write over.
bool other_drawing_file(const Session& session, const std::string& path);

// The 22-byte sentinel that begins a binary DXF file.
bool is_binary_dxf(std::span<const std::uint8_t> bytes);
std::span<const std::uint8_t> binary_dxf_sentinel();

// The same source from values already read: the file at `path`, else the base64 `data` named by
// `name` (else "Drawing.dxf"), with the same refusals.
std::expected<Source, EngineError> read_source(std::string_view id, const std::optional<std::string>& path,
                                               const std::optional<std::string>& data,
                                               const std::optional<std::string>& name);

}  // namespace brivok_engine::cmd::kit
