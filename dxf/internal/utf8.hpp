// UTF-8 helpers shared by the code-page decoders, the escape codec and the tokenizers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace brivok_dxf::internal {

inline constexpr char32_t replacement = 0xFFFD;

// True when every byte is below 0x80.
bool is_ascii(std::string_view s) noexcept;

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool valid_utf8(std::string_view s) noexcept;

// Decodes the character at `p` and advances past it; a byte that starts no well-formed
// sequence gives U+FFFD and advances by one.
char32_t next_char(const char*& p, const char* end) noexcept;

inline void append_utf8(std::string& out, char32_t c) {
    char buf[4];
    std::size_t n;
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    if (c < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (c >> 6));
        buf[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (c >> 12));
        buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        buf[0] = static_cast<char>(0xF0 | (c >> 18));
        buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(buf, n);
}

// The first `n` characters of UTF-8 text (all of it when it has fewer).
std::string_view first_chars(std::string_view s, std::size_t n) noexcept;

}  // namespace brivok_dxf::internal
