// Tables and table styles in DXF, beyond the groups of their records:
//  - the TABLEX payload of a TABLE entity, a JSON text in its "BRIVOK" xdata holding the row
//    styles, the cell styles and formulas, the break settings and the data link
//    ({"v":1,"rows":[..],"cells":[[row,col,style,formula|null],..],"breaks":{..},"link":{..}});
//  - the TABLESTYLE object: its settings, one block of groups per cell type ("Data", "Title",
//    "Header", the order of real files) and, for a style with cell styles of its own, their JSON form in its "BRIVOK" xdata
//    under "CELLSTYLES" ({"v":1,"styles":[..],"textHeight":..,"margin":..}).
//
// A payload is written as 1000 groups after its keyword, to the end of the application group.
// Before cutting, escaped backslash pairs become \u005c (nothing can form an escape the DXF
// reader resolves) and the pieces are cut so that each stays within 250 bytes even when a
// release writes every non-ASCII character as a \U+XXXX escape. Readers never fail: what they
// cannot read leaves the record as its own groups made it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/tag.hpp"

namespace brivok_doc::entity {
struct Table;
}
namespace brivok_doc::tables {
struct TableStyle;
namespace cellstyle {
struct CellStyle;
}
}  // namespace brivok_doc::tables

namespace brivok_io::dxf_table {

using brivok_dxf::Tag;
using brivok_dxf::TagList;
using Tags = std::span<const Tag>;
using Texts = std::vector<std::string>;

// What the readers take at most, and so what the writers write at most.
inline constexpr std::size_t kPayloadBytes = 8'388'608;  // joined payload text
inline constexpr std::size_t kStyleChars = 255;          // a row or cell style name
// A formula: its "=" and the 1024 characters the formula language reads after it.
inline constexpr std::size_t kFormulaChars = 1025;
inline constexpr std::size_t kBreakEntries = 1000;       // heights and offsets of break settings
inline constexpr std::size_t kLinkBytes = 4096;          // a data link path
inline constexpr std::size_t kCellStyles = 64;           // cell styles of a table style

// A text cut into xdata pieces (see above); joined they give the text back; empty gives none.
Texts chunks(std::string_view text);
// The text after the keyword (trimmed, exact case) in a record's "BRIVOK" group: every later
// 1000 group joined, untrimmed, to the end of the group. None without the group or keyword, or
// when the text would pass 8 MiB.
std::optional<std::string> payload(Tags record, std::string_view keyword);

// "TABLEX" and the payload pieces; empty when the table has no row style, no cell style or
// formula, no break settings and no data link. The caller writes each text as a 1000 group in
// the table's "BRIVOK" group, after its other items.
Texts table_xdata(const brivok_doc::entity::Table& table);
// Applies a TABLEX payload found in an entity's tags to the table read from its groups.
void read_table_xdata(Tags record, brivok_doc::entity::Table& table);

// The groups of one cell-type block of a TABLESTYLE object (7 text style, 140, 170, 62, 63, 283,
// 274-279, 284-289, 64-69).
TagList cell_type_tags(const brivok_doc::tables::cellstyle::CellStyle& style, std::string_view text_style);
// "CELLSTYLES" and the payload pieces; empty when the style has no cell styles of its own. The
// caller writes 1001 "BRIVOK" and then each text as a 1000 group.
Texts cell_styles_xdata(const brivok_doc::tables::TableStyle& style);
// A table style named `name` from the groups of its TABLESTYLE object.
brivok_doc::tables::TableStyle read_table_style(std::string name, Tags record);

}  // namespace brivok_io::dxf_table
