/*
 * Escapes control characters and carets and undoes the escapes, each in one pass over the bytes,
 * after a first look that returns a plain copy when there is nothing to change.
 */
#include "dxf/caret.hpp"

#include <algorithm>

namespace brivok_dxf {

bool needs_caret_escapes(std::string_view text) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed
    // and count as control characters.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '^' || static_cast<unsigned char>(c) < 0x20; });
}

std::string caret_escaped(std::string_view text) {
    if (!needs_caret_escapes(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20) {
            out += '^';
            out += static_cast<char>(u + 0x40);
        } else if (c == '^') {
            out += "^ ";
        } else {
            out += c;
        }
    }
    return out;
}

std::string caret_decoded(std::string_view s) {
    if (s.find('^') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char n = i + 1 < s.size() ? s[i + 1] : '\0';
        if (s[i] != '^' || i + 1 == s.size()) {
            out += s[i];
        } else if (n == ' ') {
            out += '^';
            ++i;
        } else if (n >= '@' && n <= '_') {
            // Undoes the + 0x40 of escaping: a line feed, 10, went out as 'J', 74, and 74 - 64
            // gives 10 again.
            out += static_cast<char>(n - '@');
            ++i;
        } else {
            out += '^';
        }
    }
    return out;
}

}  // namespace brivok_dxf
