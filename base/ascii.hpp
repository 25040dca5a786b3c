// ASCII-only text helpers: white space, case and comparison for keywords, names, ids and file
// formats that fold only A-Z. Every other byte, UTF-8 included, passes through unchanged, and
// nothing depends on the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivok_base::ascii {

// The six ASCII white-space bytes: space, tab, line feed, vertical tab, form feed, carriage return.
inline constexpr std::string_view kSpace = " \t\n\v\f\r";

constexpr bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Without the bytes of `set` at either end (the six white-space bytes by default; some file
// formats trim fewer).
constexpr std::string_view trim(std::string_view s, std::string_view set = kSpace) {
    const std::size_t b = s.find_first_not_of(set);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(set) - b + 1);
}

// Equal once A-Z are folded to a-z; every other byte must match exactly.
constexpr bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The text with A-Z folded to a-z (lower) or a-z to A-Z (upper).
// A typed whole number: the whole text an optional "+" and one or more digits, within 64 bits.
std::optional<std::uint64_t> whole_number(std::string_view s);

std::string lower(std::string_view s);
std::string upper(std::string_view s);
// The same, appended to `out` (no temporary for callers that build a key).
void append_lower(std::string& out, std::string_view s);

}  // namespace brivok_base::ascii
