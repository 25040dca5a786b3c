// ASCII-only text helpers for the command line, keywords, ids and names that the engine compares
// without regard to ASCII case. Non-ASCII bytes pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace brivok_engine::ascii {

constexpr bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Without leading and trailing ASCII white space.
std::string_view trim(std::string_view s);
std::string lower(std::string_view s);
std::string upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace brivok_engine::ascii
