// Reading cell styles from JSON text (the writers are in doc/table_style.hpp).
//
// Every key may be missing and takes the default's value (a missing "borders" six default
// borders, a missing key inside a border the default border's); other keys are skipped; a key
// given twice fails the whole read. A record may also be an array of its values in key order.
// "fill" null is no fill. Values are not cleaned: stored cell styles come in through
// TableStyle::set_cell_style. Failures name "struct CellStyle", "struct CellBorders",
// "struct CellBorder", or "variant identifier" for the format, which must be one of the four.
#pragma once

#include <string_view>
#include <vector>

#include "doc/json_reader.hpp"
#include "doc/table_style.hpp"

namespace brivok_doc::tables::cellstyle {

json::Read<CellStyle> read_cell_style(json::Reader& r);
json::Read<CellStyle> read_cell_style_text(std::string_view text);
// A JSON array of cell styles, the form of the "styles" member kept with a table style in DXF.
json::Read<std::vector<CellStyle>> read_cell_styles_text(std::string_view text);

}  // namespace brivok_doc::tables::cellstyle
