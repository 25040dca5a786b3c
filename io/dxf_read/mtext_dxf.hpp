// The DXF-specific conversions of multiline text on reading: the caret escapes of the contents
// and the column settings kept in MTEXT groups 75 to 79, 46, 48, 49 and 50. (The writer's half,
// escaping and column groups, follows the same rules in reverse.)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "doc/entity/mtext.hpp"
#include "io/dxf_read/groups.hpp"

namespace brivok_io::dxf_read::mtext_dxf {

// Contents as stored in groups 3 and 1 to text: "^I" a tab, "^J" a line feed, "^ " a caret; a
// caret at the end stays a caret; a second caret is a caret and starts a new pair; any other
// character after a caret is kept with the caret.
std::string decode_contents(std::string_view s);

// The column settings of one MTEXT record and the column width of its group 48; none when the
// record carries no column data.
struct ReadColumns {
    brivok_doc::entity::MTextColumns columns;
    double width = 0.0;
};
std::optional<ReadColumns> read_columns(Tags tags);

// The groups before the column data: before the first 75 that lies before the first 101; all
// groups before the first 101 when no 75 precedes it (all groups when there is no 101).
Tags before_columns(Tags tags);

}  // namespace brivok_io::dxf_read::mtext_dxf
