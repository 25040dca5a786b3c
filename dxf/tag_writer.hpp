// Writing DXF tag streams: tags to the bytes of an ASCII or a binary DXF file.
//
// The serialisers neither order, complete nor check the groups: the caller passes the whole list,
// final 0 EOF included. `unicode` says how text is written: true (releases AC1021 and later)
// writes UTF-8; false (older releases, and DXF text handed to the DWG converter) writes ASCII
// with \U+XXXX escapes. Either way CR and LF inside a text become spaces, since a value line
// cannot hold a line break. Nothing here fails.
//
// ASCII: each group is its code right-aligned in three columns, CR LF, the value, CR LF. Reals are
// written by `format_real` (never an exponent), integers in decimal, booleans as 1 or 0, binary
// values as their stored hexadecimal text.
//
// Binary: the 22-byte sentinel, then each group as a 2-byte little-endian code and its value
// typed by `kind_of` of the code (integers clamped to the kind's width, binary data cut into
// chunks of at most 255 bytes, one group each). Codes outside -32768..32767 are left out.
//
// `AsciiWriter` and `BinaryWriter` append one group at a time to a caller's buffer, for writers
// that never build a list (the DWG codec's DXF output); `write_ascii_as` and `write_binary` are
// the same over a list. `write_ascii_as` writes a long list in pieces on several threads, and
// `ascii_piece_source` and `binary_piece_source` several lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/tag.hpp"

namespace brivok_base {
class PieceSource;
}

namespace brivok_dxf {

class AsciiWriter {
public:
    AsciiWriter(std::string& out, bool unicode) : out_(out), unicode_(unicode) {}
    void put(std::int32_t code, const Value& value);
    void put(const Tag& tag) { put(tag.code, tag.value); }

private:
    std::string& out_;
    bool unicode_;
};

class BinaryWriter {
public:
    // Appends the sentinel to `out` first, unless the groups follow others (a piece of a file).
    BinaryWriter(std::string& out, bool unicode, bool sentinel = true);
    void put(std::int32_t code, const Value& value);
    void put(const Tag& tag) { put(tag.code, tag.value); }

private:
    std::string& out_;
    bool unicode_;
    std::string scratch_;
};

// The bytes of an ASCII DXF file holding `tags`; an empty list gives empty output.
std::string write_ascii_as(std::span<const Tag> tags, bool unicode);
// The text of several lists one after the other: `write_ascii_as` of them joined.
std::string write_ascii_lists(std::span<const std::span<const Tag>> lists, bool unicode);
// The same text in pieces that follow one another (one for a small list), for a writer that
// takes them as they are.
std::vector<std::string> write_ascii_pieces(std::span<const std::span<const Tag>> lists, bool unicode);
// The same pieces handed over in order as threads of the source's own make them, a piece
// already made taken while the next ones are being made. The lists must outlive the source.
// `list_done(k)`, when given, runs once the text of `lists[k]` is all made, on the thread that
// made its last piece; the source's end waits for it. The caller may let the list go then.
std::unique_ptr<brivok_base::PieceSource> ascii_piece_source(std::span<const std::span<const Tag>> lists, bool unicode,
                                                             std::function<void(std::size_t)> list_done = {});
// Appends the text `write_ascii_as` gives for `tags` to `out` (a caller filling one text from
// several lists reserves room for it).
void append_ascii(std::string& out, std::span<const Tag> tags, bool unicode);
// `write_ascii_as` with `unicode` false.
std::string write_ascii(std::span<const Tag> tags);
// The bytes of a binary DXF file holding `tags`.
std::string write_binary(std::span<const Tag> tags, bool unicode);
// The bytes of a binary DXF file holding the lists one after the other, in pieces handed over
// as `ascii_piece_source` hands over text: joined, `write_binary` of the lists joined.
std::unique_ptr<brivok_base::PieceSource> binary_piece_source(std::span<const std::span<const Tag>> lists, bool unicode,
                                                              std::function<void(std::size_t)> list_done = {});

// Hexadecimal text to bytes: characters other than 0-9, A-F and a-f are skipped, the digits are
// paired in order (high half first) and a last unpaired digit is dropped. "0a:FF" gives the two
// bytes 0x0A 0xFF.
std::string hex_bytes(std::string_view hex);

}  // namespace brivok_dxf
