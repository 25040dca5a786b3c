// Writing a drawing as DXF: the complete tag list of one file, and the ASCII text the DWG output
// path converts. The caller serialises the list (dxf/tag_writer.hpp) and writes the bytes.
//
// The list is the same for every release except the $ACADVER value; the release decides only how
// the serialiser encodes text. Entities keep their own handles; every other record takes one
// from a counter that starts 0x1000 above the drawing's next handle. The write never changes the
// drawing. It fails only when two records would share a handle (a drawing whose entities repeat
// a handle, or a counter at the end of the handle range): such a file is refused, not written.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include <memory>
#include <optional>

#include "doc/drawing_fwd.hpp"
#include "dxf/tag.hpp"
#include "dxf/version.hpp"
#include "geom/bounds.hpp"
#include "io/error.hpp"

namespace brivok_base {
class PieceSource;
}

namespace brivok_io::dxf_write {

// `model_but_dimensions`, when given, is the box of model space less its dimensions as
// brivok_doc::extents::store_extents gives it for this drawing (measured already by the caller):
// only the dimensions are then measured for the header's extents.
std::expected<brivok_dxf::TagList, IoError> tags(const brivok_doc::Drawing& drawing, brivok_dxf::Version version,
                                                 const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);
// The same groups as lists that follow one another (joined, they are `tags`): the parts of a
// large write made side by side stay apart, for a reader that takes them where they are.
std::expected<std::vector<brivok_dxf::TagList>, IoError> tag_parts(
    const brivok_doc::Drawing& drawing, brivok_dxf::Version version,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);

// The groups a DWG is made from: `tag_parts` for AC1015, and besides the true colours of the
// multiline styles, which a DWG holds and a DXF file has no group for.
std::expected<std::vector<brivok_dxf::TagList>, IoError> dwg_parts(
    const brivok_doc::Drawing& drawing, const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);

// `tags` as ASCII DXF text (brivok_dxf::write_ascii_as of the list), made without joining the
// parts of a large model space into one list where no step needs the list whole.
std::expected<std::string, IoError> ascii(const brivok_doc::Drawing& drawing, brivok_dxf::Version version, bool unicode,
                                          const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);
// The same text in pieces that follow one another, never joined.
std::expected<std::vector<std::string>, IoError> ascii_pieces(
    const brivok_doc::Drawing& drawing, brivok_dxf::Version version, bool unicode,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);

// The same pieces as a source that makes them while those already made are taken (written to a
// file as the rest is made). Holds the write's groups until its last piece is taken.
std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> ascii_source(
    const brivok_doc::Drawing& drawing, brivok_dxf::Version version, bool unicode,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);

// `tags` as binary DXF (brivok_dxf::write_binary of the list), in pieces made side by side as
// they are taken, the parts of a large model space never joined into one list.
std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> binary_source(
    const brivok_doc::Drawing& drawing, brivok_dxf::Version version, bool unicode,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);
// The same bytes whole.
std::expected<std::string, IoError> binary(const brivok_doc::Drawing& drawing, brivok_dxf::Version version, bool unicode,
                                           const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);

// `tags` for release AC1015 as ASCII DXF text with every character outside ASCII escaped.
std::expected<std::string, IoError> write(const brivok_doc::Drawing& drawing);

}  // namespace brivok_io::dxf_write
