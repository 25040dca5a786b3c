#include "dxf/number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace brivok_dxf {

namespace {

bool ascii_space_unicode(unsigned char c) noexcept {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Length of the UTF-8 white-space sequence that starts `s`, or 0.
std::size_t leading_space(std::string_view s) noexcept {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0;
    unsigned char c = b(0);
    if (c < 0x80) return ascii_space_unicode(c) ? 1 : 0;
    if (c == 0xC2 && s.size() >= 2) return (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;
    if (s.size() < 3) return 0;
    unsigned char c1 = b(1), c2 = b(2);
    if (c == 0xE1) return (c1 == 0x9A && c2 == 0x80) ? 3 : 0;                // U+1680
    if (c == 0xE3) return (c1 == 0x80 && c2 == 0x80) ? 3 : 0;                // U+3000
    if (c != 0xE2) return 0;
    if (c1 == 0x80)
        return ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) ? 3 : 0;
    if (c1 == 0x81) return c2 == 0x9F ? 3 : 0;                                // U+205F
    return 0;
}

// Length of the UTF-8 white-space sequence that ends `s`, or 0.
std::size_t trailing_space(std::string_view s) noexcept {
    if (s.empty()) return 0;
    auto c = static_cast<unsigned char>(s.back());
    if (c < 0x80) return ascii_space_unicode(c) ? 1 : 0;
    if (s.size() >= 2 && leading_space(s.substr(s.size() - 2)) == 2) return 2;
    if (s.size() >= 3 && leading_space(s.substr(s.size() - 3)) == 3) return 3;
    return 0;
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool equals_lower(std::string_view s, std::string_view lower) noexcept {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Powers of ten that doubles hold exactly.
constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

std::string_view trim(std::string_view s) noexcept {
    while (std::size_t n = leading_space(s)) s.remove_prefix(n);
    while (std::size_t n = trailing_space(s)) s.remove_suffix(n);
    return s;
}

std::string_view trim_ascii(std::string_view s) noexcept {
    auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    while (!s.empty() && sp(s.front())) s.remove_prefix(1);
    while (!s.empty() && sp(s.back())) s.remove_suffix(1);
    return s;
}

bool iequals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i], d = b[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
        if (c != d) return false;
    }
    return true;
}

std::optional<std::int64_t> parse_int(std::string_view s) noexcept {
    const char* p = s.data();
    const char* end = p + s.size();
    bool neg = false;
    if (p != end && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    if (p == end) return std::nullopt;
    // Accumulate the magnitude unsigned so that the most negative value fits.
    std::uint64_t limit = neg ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t v = 0;
    for (; p != end; ++p) {
        if (!is_digit(*p)) return std::nullopt;
        auto d = static_cast<std::uint64_t>(*p - '0');
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    if (neg) return static_cast<std::int64_t>(0 - v);
    return static_cast<std::int64_t>(v);
}

std::optional<double> parse_real(std::string_view s) noexcept {
    const char* p = s.data();
    const char* end = p + s.size();
    bool neg = false;
    if (p != end && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    if (p == end) return std::nullopt;
    if (!is_digit(*p) && *p != '.') {
        std::string_view word(p, static_cast<std::size_t>(end - p));
        double v;
        if (equals_lower(word, "inf") || equals_lower(word, "infinity"))
            v = std::numeric_limits<double>::infinity();
        else if (equals_lower(word, "nan"))
            v = std::numeric_limits<double>::quiet_NaN();
        else
            return std::nullopt;
        return neg ? -v : v;
    }

    // Up to 19 significant digits fit in 64 bits; `exp10` scales them to the value.
    std::uint64_t mant = 0;
    int digits = 0;
    int exp10 = 0;
    bool any_digit = false;
    bool inexact = false;  // significant digits beyond the 19th
    for (; p != end && is_digit(*p); ++p) {
        any_digit = true;
        int d = *p - '0';
        if (mant == 0 && d == 0) continue;
        if (digits < 19) {
            mant = mant * 10 + static_cast<std::uint64_t>(d);
            ++digits;
        } else {
            ++exp10;
            inexact |= d != 0;
        }
    }
    if (p != end && *p == '.') {
        for (++p; p != end && is_digit(*p); ++p) {
            any_digit = true;
            int d = *p - '0';
            if (mant == 0 && d == 0) {
                --exp10;
                continue;
            }
            if (digits < 19) {
                mant = mant * 10 + static_cast<std::uint64_t>(d);
                ++digits;
                --exp10;
            } else {
                inexact |= d != 0;
            }
        }
    }
    if (!any_digit) return std::nullopt;
    int exp_value = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool eneg = false;
        if (p != end && (*p == '+' || *p == '-')) {
            eneg = *p == '-';
            ++p;
        }
        if (p == end) return std::nullopt;
        for (; p != end; ++p) {
            if (!is_digit(*p)) return std::nullopt;
            // Saturate: any exponent this large already decides zero or infinity.
            if (exp_value < 1'000'000) exp_value = exp_value * 10 + (*p - '0');
        }
        if (eneg) exp_value = -exp_value;
    }
    if (p != end) return std::nullopt;
    if (mant == 0) return neg ? -0.0 : 0.0;

    int e = exp10 + exp_value;
    // Exact operands and one rounding: the correctly rounded result (Clinger's fast path).
    if (!inexact && mant <= (std::uint64_t{1} << 53) && e >= -22 && e <= 22) {
        double v = static_cast<double>(mant);
        v = e < 0 ? v / exact_pow10[-e] : v * exact_pow10[e];
        return neg ? -v : v;
    }
    int magnitude = e + digits;  // the value lies in [10^(magnitude-1), 10^magnitude)
    if (magnitude > 400) return neg ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
    if (magnitude < -400) return neg ? -0.0 : 0.0;
    const char* first = s.data() + (s.front() == '+' ? 1 : 0);
    double v = 0.0;
    auto r = std::from_chars(first, s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        v = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return neg ? -v : v;
    }
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::int64_t saturate_to_i64(double d) noexcept {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

std::int64_t text_to_i64(std::string_view s) noexcept {
    s = trim(s);
    if (auto i = parse_int(s)) return *i;
    if (auto d = parse_real(s)) return saturate_to_i64(*d);
    return 0;
}

double text_to_f64(std::string_view s) noexcept {
    auto d = parse_real(trim(s));
    return d && std::isfinite(*d) ? *d : 0.0;
}

}  // namespace brivok_dxf
