// Document assembly: prepared sheets become one PDF file. One page per sheet with its content
// stream, one optional content group per drawing layer shown (created on the page that first
// uses it, hidden at opening when the layer is off), link annotations to http, https and mailto
// targets, the embedded fonts, page labels from the sheet names and an information dictionary
// with the title. The bytes depend only on the input: two runs give the same file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "doc/drawing_fwd.hpp"
#include "io/pdf/fonts.hpp"
#include "io/pdf/sheet_page.hpp"

namespace brivok_io::pdf {

// Only the drawing's layer table is read (names and on flags, by index). Never fails.
std::string assemble(const brivok_doc::Drawing& drawing, std::span<const SheetPage> sheets, const Fonts& fonts,
                     bool compress, std::string_view title);

// The link target as a PDF literal string, or none when the link is left out: the URL trimmed,
// empty or longer than 2048 bytes, or with a scheme other than http, https and mailto (any case).
// Printable ASCII stays (with "(", ")" and "\" escaped); every other byte is written as %XX.
std::optional<std::string> link_target(std::string_view url);

}  // namespace brivok_io::pdf
