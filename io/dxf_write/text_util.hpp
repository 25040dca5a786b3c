// Small text helpers of the DXF writer.
#pragma once

#include <string_view>

namespace brivok_io::dxf_write {

// The longest prefix of UTF-8 text of at most `max` bytes that ends on a character boundary.
inline std::string_view cut_utf8(std::string_view s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace brivok_io::dxf_write
