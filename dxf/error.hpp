// Why bytes are not a DXF tag stream. The message is the only form in which callers pass a
// failure on, so every message is made here.
#pragma once

#include <cstdint>
#include <string>

namespace brivok_dxf {

struct DxfError {
    enum Kind : std::uint8_t {
        NotDxf,         // "not a DXF file"
        BadCode,        // "line {line}: bad group code `{text}`"
        UnexpectedEof,  // "unexpected end of file"
        // "drawing too large: {count} DXF group codes, more than the {limit} Brivok reads"
        TooLarge,
    };

    Kind kind = NotDxf;
    std::string text;         // BadCode: the first 40 characters of the trimmed code line
    std::uint64_t line = 0;   // BadCode: the code line's number, from 1
    std::uint64_t count = 0;  // TooLarge
    std::uint64_t limit = 0;  // TooLarge

    static DxfError not_dxf();
    static DxfError bad_code(std::string text, std::uint64_t line);
    static DxfError unexpected_eof();
    static DxfError too_large(std::uint64_t count, std::uint64_t limit);

    std::string message() const;

    friend bool operator==(const DxfError&, const DxfError&) = default;
};

}  // namespace brivok_dxf
