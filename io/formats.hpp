// The file formats behind the front door, one row each: the extension that names it, whether it
// is a picture, how a drawing is read from it and how one is written to it. The front door
// (front_door.hpp) and the framed export (export/framed.hpp) both pick their row here, so that
// neither calls the other and a format is added in one place.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.hpp"
#include "doc/drawing_fwd.hpp"
#include "geom/bounds.hpp"
#include "io/error.hpp"
#include "io/export/window.hpp"

namespace brivok_render {
struct PictureNotes;
}  // namespace brivok_render

namespace brivok_doc::extents {
struct StoreMeasure;
}  // namespace brivok_doc::extents

namespace brivok_io {


// The options of a write, two bytes in this order.
struct WriteOptions {
    bool binary = false;        // binary DXF instead of ASCII; for DXF targets only
    std::uint8_t version = 255; // the release index 0 (AC1015) to 5 (AC1032); 255 keeps the drawing's
};

// What a read repaired in a file it could open, for the user (the DXF reader's warnings).
using ReadWarnings = std::vector<std::string>;

// One write: the drawing and what the caller measured or asked for already.
struct WriteJob {
    const brivok_doc::Drawing& drawing;
    WriteOptions options;
    const std::optional<ExportWindow>& window;  // pictures only; checked before it is used
    brivok_render::PictureNotes* notes = nullptr;
    const std::optional<brivok_geom::Bounds2>& model_extents;         // Drawing::extents of model space
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions;  // the same less dimensions
};

struct Format {
    enum class Family : std::uint8_t { Dxf, Dwg, Picture };
    using ReadFn = std::expected<brivok_doc::Drawing, IoError> (*)(std::string_view bytes, ReadWarnings& warnings);
    using WriteFn = std::expected<std::string, IoError> (*)(const WriteJob& job);
    using PiecesFn = std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> (*)(const WriteJob& job);

    std::string_view ext;  // lower case; "" for a path without an extension
    Family family;
    ReadFn read;      // null: not read
    WriteFn write;    // the whole file
    PiecesFn pieces;  // the file in pieces as they are made; null: the whole file as one piece

    bool image() const { return family == Family::Picture; }
};

// The row of an extension (lower case, as `ext` gives it); none for formats not known here.
const Format* format_of(std::string_view extension);

// The lower-cased extension of the path's final component ("" when it has none, or only a
// leading dot); both "/" and "\" separate components.
std::string ext(std::string_view path);

// The file of a job in the format of `f`: the whole file, or its pieces as they are made. A
// binary write is refused by every format but DXF.
std::expected<std::string, IoError> write_as(const Format& f, const WriteJob& job);
std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> write_pieces_as(const Format& f, const WriteJob& job);

// The first row of a family: the DXF reader and writer, the DWG ones.
const Format& format_of(Format::Family family);

// The DXF row's read, and in `measure` the model space of the drawing where the read measured it
// (see dxf_read::read).
std::expected<brivok_doc::Drawing, IoError> read_dxf_measured(std::string_view bytes, ReadWarnings& warnings,
                                                              std::optional<brivok_doc::extents::StoreMeasure>& measure);
// The same for the DWG row: the model space as the read of the converted groups measured it.
std::expected<brivok_doc::Drawing, IoError> read_dwg_measured(std::string_view bytes, ReadWarnings& warnings,
                                                              std::optional<brivok_doc::extents::StoreMeasure>& measure);

}  // namespace brivok_io
