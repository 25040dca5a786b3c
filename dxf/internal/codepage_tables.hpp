// Built-in tables of the single-byte code pages: the characters of the bytes 0x80-0xFF (the
// bytes below are ASCII in every one of them); 0xFFFD where a code page maps nothing.
#pragma once

#include <array>

namespace brivok_dxf::internal {

extern const std::array<char16_t, 128> windows_874, windows_1250, windows_1251, windows_1252,
    windows_1253, windows_1254, windows_1255, windows_1256, windows_1257, windows_1258,
    iso_8859_2, iso_8859_3, iso_8859_4, iso_8859_5, iso_8859_6, iso_8859_7, iso_8859_8, ibm866,
    macintosh, dos_437, dos_850, dos_852;

}  // namespace brivok_dxf::internal
