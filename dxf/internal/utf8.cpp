#include "dxf/internal/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brivok_dxf::internal {

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

bool cont(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence at `p` (which holds at least one byte), or 0.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end) noexcept {
    unsigned char c = p[0];
    auto left = static_cast<std::size_t>(end - p);
    if (c < 0x80) return 1;
    if (c < 0xC2) return 0;
    if (c < 0xE0) return left >= 2 && cont(p[1]) ? 2 : 0;
    if (c < 0xF0) {
        if (left < 3 || !cont(p[1]) || !cont(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogates
        return 3;
    }
    if (c < 0xF5) {
        if (left < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3])) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
        if (c == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

bool is_ascii(std::string_view s) noexcept {
    const char* p = s.data();
    const char* end = p + s.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & high_bits) return false;
    }
    for (; p != end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

bool valid_utf8(std::string_view s) noexcept {
    auto p = reinterpret_cast<const unsigned char*>(s.data());
    auto end = p + s.size();
    while (p != end) {
        // Most DXF text is ASCII: skip it sixteen or eight bytes at a time.
#if defined(__SSE2__)
        if (end - p >= 16 &&
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0) {
            p += 16;
            continue;
        }
#endif
        if (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (!(w & high_bits)) {
                p += 8;
                continue;
            }
        }
        std::size_t n = sequence_length(p, end);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

char32_t next_char(const char*& p, const char* end) noexcept {
    auto u = reinterpret_cast<const unsigned char*>(p);
    std::size_t n = sequence_length(u, reinterpret_cast<const unsigned char*>(end));
    switch (n) {
    case 1: ++p; return u[0];
    case 2: p += 2; return static_cast<char32_t>(((u[0] & 0x1F) << 6) | (u[1] & 0x3F));
    case 3:
        p += 3;
        return static_cast<char32_t>(((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F));
    case 4:
        p += 4;
        return static_cast<char32_t>(((u[0] & 0x07) << 18) | ((u[1] & 0x3F) << 12) |
                                     ((u[2] & 0x3F) << 6) | (u[3] & 0x3F));
    default: ++p; return replacement;
    }
}

std::string_view first_chars(std::string_view s, std::size_t n) noexcept {
    const char* p = s.data();
    const char* end = p + s.size();
    for (std::size_t i = 0; i < n && p != end; ++i) next_char(p, end);
    return s.substr(0, static_cast<std::size_t>(p - s.data()));
}

}  // namespace brivok_dxf::internal
