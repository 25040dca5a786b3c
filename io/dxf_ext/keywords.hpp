// The keywords of the "BRIVOK" application group on entities and block records, each with a
// writer that returns the whole keyword list (keyword, brackets and data) and a reader that takes
// a record's tags:
//   ARRAY     the parameters of an associative array, on its block's BLOCK_RECORD (JSON text);
//   ASSOC     a dimension's associativity links, each bracketed again;
//   MARKS     a dimension's jog line, jogged-radius points, breaks and inspection;
//   ARCLEN    the point that makes a dimension an arc-length dimension;
//   VPFROZEN  the layers frozen in a viewport;
//   VPCOLORS  a viewport's layer colours.
//
// Writers give nothing they cannot frame, and cut lists to what the readers take back (with a
// message in the log). Readers never fail: what they cannot read is left out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "color/color.hpp"
#include "doc/array_params.hpp"
#include "geom/vec.hpp"
#include "io/dxf_ext/framing.hpp"

namespace brivok_doc::entity {
struct DimAssoc;
struct DimMarks;
}  // namespace brivok_doc::entity

namespace brivok_io::dxf_ext {

// What the readers look at, and so what the writers write at most.
inline constexpr std::size_t kArrayTags = 4096;    // of an ARRAY list
inline constexpr std::size_t kMarksTags = 4096;    // of a MARKS list
inline constexpr std::size_t kFrozenTags = 4096;   // of a VPFROZEN list
inline constexpr std::size_t kColorTags = 8192;    // of a VPCOLORS list
inline constexpr std::size_t kAssocLinks = 4096;   // links of an ASSOC list
inline constexpr std::size_t kBreaks = 512;        // BREAK items written
inline constexpr std::size_t kArrayPiece = 240;    // weight of one ARRAY text group
inline constexpr std::size_t kInspectPiece = 240;  // weight of one inspection text group
inline constexpr std::size_t kInspectChars = 256;  // characters of an inspection label or rate
// A record the commands keep within kMaxFileWeight splits into no more groups than are read:
// every group but the last weighs more than a group less the heaviest character (14).
static_assert(brivok_doc::ArrayParams::kMaxFileWeight <= (kArrayTags - 1) * (kArrayPiece - 13));

TagList array_xdata(const brivok_doc::ArrayParams& params);
TagList assoc_xdata(const std::vector<brivok_doc::entity::DimAssoc>& links);
TagList marks_xdata(const brivok_doc::entity::DimMarks& marks);
TagList arclen_xdata(const brivok_geom::Vec3& p15);
TagList frozen_xdata(const std::vector<std::string>& layers);
TagList layer_colors_xdata(const brivok_color::LayerColors& colors);

std::optional<brivok_doc::ArrayParams> read_array(Tags record);
std::vector<brivok_doc::entity::DimAssoc> read_assoc(Tags record);
// The marks without `oblique`, which travels in the dimension's own groups.
brivok_doc::entity::DimMarks read_marks(Tags record);
std::optional<brivok_geom::Vec3> read_arclen(Tags record);
std::vector<std::string> read_frozen(Tags record);
brivok_color::LayerColors read_layer_colors(Tags record);

}  // namespace brivok_io::dxf_ext
