// Texts of R2000 and R2004 files are bytes of the drawing's code page; the document holds UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

#include "dwg/document.hpp"

namespace brivok_dwg::internal {

// The DXF name ($DWGCODEPAGE) of a DWG code page number; ANSI_1252 for numbers without one.
std::string_view codepage_name(std::uint16_t number);

// Decodes every text of a document read from an R2000 or R2004 file from its code page into
// UTF-8. Texts that are ASCII are left as they are.
void texts_to_utf8(Document& doc);

}  // namespace brivok_dwg::internal
