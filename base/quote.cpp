#include "base/quote.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/utf8.hpp"

namespace brivok_base::quote {

namespace {

constexpr std::size_t kMaxPlainChars = 24;
constexpr std::string_view kEllipsis = "\u2026";

// True for the characters that turn or cut a line: the bidirectional embeddings, overrides,
// isolates and marks, and the line and paragraph separators.
constexpr bool turns_line(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void append_hex(std::string& out, std::uint32_t v, int digits) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

std::string quoted(std::string_view s, std::size_t max_chars, bool keep_line_feeds) {
    std::string out;
    out.reserve(std::min(s.size(), max_chars + 8));
    std::size_t i = 0;
    for (std::size_t n = 0; i < s.size() && n < max_chars; ++n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c == '\n' && keep_line_feeds) {
            out.push_back('\n');
            ++i;
            continue;
        }
        if (c < 0x80) {
            ++i;
            switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += "\\x"; append_hex(out, c, 2);
            }
            continue;
        }
        const std::size_t at = i;
        const char32_t cp = utf8::next(s, i);
        if ((cp >= 0x80 && cp < 0xA0) || turns_line(cp)) {
            out += "\\u{";
            append_hex(out, static_cast<std::uint32_t>(cp), cp < 0x100 ? 2 : 4);
            out.push_back('}');
        } else if (cp == utf8::kReplacement && i - at == 1) {
            utf8::append(out, utf8::kReplacement);
        } else {
            out.append(s.substr(at, i - at));
        }
    }
    if (i < s.size()) out += kEllipsis;
    return out;
}

}  // namespace

std::string text(std::string_view s, std::size_t max_chars) { return quoted(s, max_chars, false); }

std::string lines(std::string_view s, std::size_t max_chars) { return quoted(s, max_chars, true); }

std::string real(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // The longest fixed form of a double is about 330 characters; the buffer holds every one.
    std::array<char, 400> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    if (static_cast<std::size_t>(r.ptr - buf.data()) <= kMaxPlainChars) return std::string(buf.data(), r.ptr);
    r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
    return std::string(buf.data(), r.ptr);
}

}  // namespace brivok_base::quote
