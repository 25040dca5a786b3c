// UTF-8 from bytes of unknown origin: checks, decoding and encoding, counting and cutting by
// characters, and trimming. Standard library only.
//
// One rule for ill-formed input everywhere: a byte that starts no well-formed sequence (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate, a value above U+10FFFF)
// is one character of its own, which decodes as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_base::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The byte order mark editors put in front of UTF-8 files they save: it names the encoding and is
// no part of the text.
inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

// True when every byte is below 0x80.
bool is_ascii(std::string_view s) noexcept;

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool valid(std::string_view s) noexcept;

// The length of the well-formed sequence that starts at s[i] (i < s.size()), or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) noexcept;

// Decodes the character at s[i] (i < s.size()) and moves i past it; an ill-formed byte gives
// U+FFFD and moves i by one.
char32_t next(std::string_view s, std::size_t& i) noexcept;
// The same for a pointer into text that ends at `end` (p < end).
char32_t next(const char*& p, const char* end) noexcept;

// Appends the UTF-8 form of `c`; a value that is no Unicode scalar value (a surrogate, or above
// U+10FFFF) is written as U+FFFD.
void append(std::string& out, char32_t c);

// Whole texts: decoded (ill-formed bytes become U+FFFD each), encoded, or kept as UTF-8 with every
// ill-formed byte replaced by U+FFFD.
std::u32string to_u32(std::string_view s);
std::string from_u32(std::u32string_view s);
std::string lossy(std::string_view s);

// The number of characters.
std::size_t count(std::string_view s) noexcept;

// The first `n` characters (all of the text when it has fewer).
std::string_view first_chars(std::string_view s, std::size_t n) noexcept;

// The longest prefix of at most `max` bytes that does not end inside a sequence (it never stops
// in front of a continuation byte).
std::string_view prefix_bytes(std::string_view s, std::size_t max) noexcept;

// `s` without the characters at either end for which `drop` holds; ill-formed bytes are never
// dropped.
std::string_view trim_if(std::string_view s, bool (*drop)(char32_t)) noexcept;

// The 25 code points of the Unicode White_Space property (tab to carriage return, space, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000), written out here
// rather than asked of ICU for the libraries that use only the standard library (geom, dxf; the
// DXF reader trims every number it reads this way). Everything else asks `unicode::is_white_space`,
// which is the reference: a base test checks that the two agree on every code point.
constexpr bool is_white_space(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    if (c >= 0x2000 && c <= 0x200A) return true;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// `s` without White_Space characters (the list above) at either end.
std::string_view trim_white_space(std::string_view s) noexcept;

}  // namespace brivok_base::utf8
