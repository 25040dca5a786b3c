// The two DXF-specific conversions of a multiline text that the DXF writer and reader must agree
// on: the escaping of control characters and the caret in the contents (groups 3 and 1), and the
// column settings written as MTEXT groups 75 to 79, 48, 49 and 50. The writing half is here, the
// reading half (decode_contents, read_columns, before_columns) in io/dxf_read/mtext_dxf.hpp,
// which this header brings along. The splitting of the contents into groups is the MTEXT
// file's (io/dxf_kinds/mtext.cpp).
#pragma once

#include <string>
#include <string_view>

#include "doc/entity/mtext.hpp"
#include "dxf/tag.hpp"
#include "io/dxf_read/mtext_dxf.hpp"

namespace brivok_io::dxf_read::mtext_dxf {

// Tab as "^I", line feed as "^J", the caret as "^ "; the other characters of U+0000-U+001F and
// U+007F (carriage return included) are dropped. The C1 controls U+0080-U+009F are text that
// drawings hold (a DWG's multiline text may) and that DXF text holds as well: they are copied.
// Text without any of these is returned unchanged. decode_contents is the inverse.
std::string encode_contents(std::string_view text);

// The column groups of a record (none when it has no column settings): 75 type + 1, 76 count,
// 78 flow reversed, 79 auto height, 48 width, 49 gutter, then the 50 heights.
brivok_dxf::TagList column_tags(const brivok_doc::entity::MText& mtext);

}  // namespace brivok_io::dxf_read::mtext_dxf
