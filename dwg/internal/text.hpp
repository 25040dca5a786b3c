// Texts of R2000 and R2004 files are bytes of the drawing's code page; the document holds UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dwg/document.hpp"
#include "dwg/internal/schema.hpp"
#include "dxf/caret.hpp"

namespace brivok_dwg::internal {

// A name as records are matched by it: a-z folded to A-Z. Blanks around a name are part of it:
// " A " and "A" are two layers of a drawing.
std::string upper(std::string_view s);

// The DXF name ($DWGCODEPAGE) of a DWG code page number; ANSI_1252 for numbers without one.
std::string_view codepage_name(std::uint16_t number);

// The DWG code page number of a DXF code page name ($DWGCODEPAGE); 30 (ANSI_1252) when unknown.
std::uint16_t codepage_number(std::string_view name);

// A DXF text whose control characters stand as caret escapes as the characters a DWG file holds.
using brivok_dxf::caret_decoded;

// Texts written as bytes of a code page, characters outside it as \U+XXXX escapes.
class CodepageText final : public TextOut {
public:
    explicit CodepageText(std::uint16_t codepage);
    ~CodepageText() override;
    void write(BitWriter& w, std::string_view utf8) const override;
    std::string bytes(std::string_view utf8) const;
    // The bytes of the longest run of whole characters at the start of `utf8` that fits in
    // `most` bytes, where a file's field holds no more: a cut anywhere else would split a
    // character of a double-byte code page, or the escape of a character outside the page,
    // which is then read back as written.
    std::string bytes_within(std::string_view utf8, std::size_t most) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Texts written as UTF-16 (R2007 and later).
class UnicodeText final : public TextOut {
public:
    void write(BitWriter& w, std::string_view utf8) const override { w.TU(utf8); }
};

// Decodes every text of a document read from an R2000 or R2004 file from its code page into
// UTF-8. Texts that are ASCII are left as they are.
void texts_to_utf8(Document& doc);

// Code-page bytes of an R2000 or R2004 file as UTF-8; ASCII is returned as it is.
std::string codepage_to_utf8(std::string_view bytes, std::uint16_t codepage);

// A DWG file's texts are read with their \U+ and \M+ escapes resolved, as DXF texts are; texts
// read from DXF hold the characters instead. `text` as a file holds it: the backslash of every
// escape among its characters written as \U+005C (an escape of the backslash), so that a
// literal \U+0041 reads back as written. `text` itself when it holds none; else the text made
// in `room`.
std::string_view guarded_text(std::string_view text, std::string& room);

// The same for every text of a document read from DXF: the records' values, the header's and
// the classes'. Once, after the reading: a text guarded twice would read back with a backslash
// escape left in it.
void guard_escapes(Document& doc);

}  // namespace brivok_dwg::internal
