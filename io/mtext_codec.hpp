// The two DXF-specific conversions of a multiline text that the DXF writer and reader must agree
// on: the escaping of control characters and the caret in the contents (groups 3 and 1), and the
// column settings written as MTEXT groups 75 to 79, 48, 49 and 50. The splitting of the contents
// into groups is the writer's.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/entity/mtext.hpp"
#include "dxf/tag.hpp"

namespace brivok_io::dxf_read::mtext_dxf {

// Tab as "^I", line feed as "^J", the caret as "^ "; the other characters of U+0000-U+001F and
// U+007F-U+009F (carriage return included) are dropped. Text without any of these is returned
// unchanged.
std::string encode_contents(std::string_view text);
// The inverse: "^I" tab, "^J" line feed, "^ " caret; a caret at the end stays; "^^" gives a caret
// and the second caret starts a new pair; a caret before any other character stays with it.
std::string decode_contents(std::string_view text);

// The column groups of a record (none when it has no column settings): 75 type + 1, 76 count,
// 78 flow reversed, 79 auto height, 48 width, 49 gutter, then the 50 heights.
brivok_dxf::TagList column_tags(const brivok_doc::entity::MText& mtext);

// Column settings read from one MTEXT entity's tags, with the column width of group 48.
struct ReadColumns {
    brivok_doc::entity::MTextColumns columns;
    double width = 0.0;
};
// The settings from the first group 75 (1 static, 2 dynamic) before the first group 101; none
// without such a 75 or with any other value in it.
std::optional<ReadColumns> read_columns(std::span<const brivok_dxf::Tag> tags);
// The tags before the first 75 that lies before the first 101; without one, the tags before the
// first 101 (or all of them).
std::span<const brivok_dxf::Tag> before_columns(std::span<const brivok_dxf::Tag> tags);

}  // namespace brivok_io::dxf_read::mtext_dxf
