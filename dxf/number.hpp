// Numbers and white space in DXF text, read the one way every reader of this library reads them.
//
// The syntax is strict (no blanks, no hexadecimal, no digit separators) and the callers decide
// what a failure means; the lenient conversions of tag values build on these.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brivok_dxf {

// `s` without leading and trailing Unicode white space (the White_Space property: tab, LF, VT,
// FF, CR, space, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000). `s` is UTF-8; bytes that are not white space are never touched.
std::string_view trim(std::string_view s) noexcept;

// `s` without leading and trailing ASCII white space: tab, LF, form feed, CR and space (not VT).
std::string_view trim_ascii(std::string_view s) noexcept;

// Equal when ASCII letters are folded; every other byte must match exactly (names in DXF
// files compare this way).
bool iequals(std::string_view a, std::string_view b) noexcept;

// A signed decimal 64-bit integer: an optional single + or -, then one or more ASCII digits and
// nothing else. Overflow, an empty text or a lone sign give none.
std::optional<std::int64_t> parse_int(std::string_view s) noexcept;

// A real in the standard decimal syntax: an optional sign, digits with an optional decimal
// point (at least one digit on either side), an optional exponent (e or E, optional sign, one
// or more digits); or the words inf, infinity and nan in any case after an optional sign.
// Results are correctly rounded; too large a magnitude gives an infinity, too small a zero.
std::optional<double> parse_real(std::string_view s) noexcept;

// `d` truncated toward zero and saturated at the 64-bit bounds; NaN gives 0, the infinities
// give the bounds.
std::int64_t saturate_to_i64(double d) noexcept;

// Text read as an integer, leniently: trimmed, then a decimal integer if it is one, else a real
// truncated toward zero with saturation; anything unreadable, and NaN, gives 0.
std::int64_t text_to_i64(std::string_view s) noexcept;

// Text read as a real, leniently: trimmed, then parsed; unreadable, infinite or NaN gives 0.0.
double text_to_f64(std::string_view s) noexcept;

}  // namespace brivok_dxf
