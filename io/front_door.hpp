// The file front door: the one place where file bytes meet file formats. Reading chooses the
// reader by content first (the DWG signature) and by the name's extension second; writing
// chooses the writer by the target's extension alone. The formats are rows of one table
// (formats.hpp). Writers return the file's bytes; the
// caller writes them (through a temporary file renamed over the target).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.hpp"
#include "doc/drawing.hpp"
#include "geom/bounds.hpp"
#include "io/error.hpp"
#include "io/formats.hpp"

namespace brivok_io {

// A drawing from the whole content of a file and its name or path (only its extension is used).
// DWG content is converted to DXF first, whatever the name says; a file under an extension other
// than dxf that holds DXF opens too. Failures say what is wrong with the file: binary DXF under any
// name gets the DXF reader's reason, and a dwg or dwt file that is not DWG the DWG reader's (its
// release), or that it is empty or damaged. `warnings` receives what was repaired on the way.
std::expected<brivok_doc::Drawing, IoError> read(std::string_view bytes, std::string_view name,
                                                 ReadWarnings& warnings);
// The same where nobody is told of the repairs.
std::expected<brivok_doc::Drawing, IoError> read(std::string_view bytes, std::string_view name);
// `read`, and in `measure` the model space of the drawing where the DXF reader measured it
// beside its last steps (see dxf_read::read); none otherwise.
std::expected<brivok_doc::Drawing, IoError> read(std::string_view bytes, std::string_view name, ReadWarnings& warnings,
                                                 std::optional<brivok_doc::extents::StoreMeasure>& measure);
// On: the DXF groups a DWG read converts to are held until the process ends rather than freed
// (for a process that ends once its one file is done).
void leave_converted_groups_to_exit(bool on);

// The bytes of the file that `path` names: DXF (ASCII or binary) for "dxf" and no extension,
// DWG for "dwg", the graphic formats for their extensions. `model_but_dimensions`, for DXF and
// DWG targets, is the box of model space less its dimensions as
// brivok_doc::extents::store_extents gives it for this very drawing, measured already.
std::expected<std::string, IoError> write_with(const brivok_doc::Drawing& drawing, std::string_view path,
                                               const WriteOptions& options,
                                               const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);
// The same bytes as a source of pieces that follow one another: ASCII DXF made while the pieces
// already made are taken, never joined; any other file as one piece.
std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> write_source_with(
    const brivok_doc::Drawing& drawing, std::string_view path, const WriteOptions& options,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);

// The engine's write hook: the framed writer without an export window. DXF and DWG targets (and
// a path without an extension) as `write_with` with ASCII and the drawing's release; dwt as DWG.
std::expected<std::string, IoError> write(const brivok_doc::Drawing& drawing, std::string_view path);

}  // namespace brivok_io
