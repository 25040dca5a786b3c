#include "dxf/tag.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "dxf/number.hpp"

namespace brivok_dxf {

void Value::assign_slow(Type t, std::string_view s) {
    if (s.size() <= inline_capacity) {
        // Through a copy: `s` may be this value's own heap string.
        unsigned char tmp[inline_capacity];
        if (!s.empty()) std::memcpy(tmp, s.data(), s.size());
        release();
        type_ = t;
        std::memcpy(data_, tmp, s.size());
        len_ = static_cast<std::uint8_t>(s.size());
        return;
    }
    char* p = new char[s.size()];
    std::memcpy(p, s.data(), s.size());
    std::size_t n = s.size();
    release();
    type_ = t;
    std::memcpy(data_, &p, sizeof p);
    std::memcpy(data_ + sizeof p, &n, sizeof n);
    len_ = heap;
}

Value::Value(const Value& o) : len_(o.len_), type_(o.type_) {
    if (o.len_ == heap) {
        std::string_view s = o.text();
        len_ = 0;  // stays a valid empty value should the allocation throw
        *this = Value(o.type(), s);
        return;
    }
    std::memcpy(data_, o.data_, sizeof data_);
}

Value& Value::operator=(const Value& o) {
    if (this != &o) *this = Value(o);
    return *this;
}

void Value::free_heap() noexcept {
    char* p;
    std::memcpy(&p, data_, sizeof p);
    delete[] p;
    len_ = 0;
}

std::int64_t Value::as_i64() const noexcept {
    switch (type()) {
    case Int: return load<std::int64_t>();
    case Bool: return load<bool>() ? 1 : 0;
    case Real: {
        double d = load<double>();
        return std::isfinite(d) ? saturate_to_i64(d) : 0;
    }
    case Text: return text_to_i64(text());
    case Binary: return 0;
    }
    return 0;
}

double Value::as_f64() const noexcept {
    switch (type()) {
    case Real: {
        double d = load<double>();
        return std::isfinite(d) ? d : 0.0;
    }
    case Int: return static_cast<double>(load<std::int64_t>());
    case Bool: return load<bool>() ? 1.0 : 0.0;
    case Text: return text_to_f64(text());
    case Binary: return 0.0;
    }
    return 0.0;
}

std::string Value::as_str() const {
    std::string s;
    append_str(s);
    return s;
}

void Value::append_str(std::string& out) const {
    switch (type()) {
    case Text:
    case Binary: out += text(); return;
    case Real: append_real(out, load<double>()); return;
    case Int: {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, load<std::int64_t>());
        out.append(buf, r.ptr);
        return;
    }
    case Bool: out += load<bool>() ? '1' : '0'; return;
    }
}

bool operator==(const Value& a, const Value& b) noexcept {
    if (a.type_ != b.type_) return false;
    switch (a.type()) {
    case Value::Text:
    case Value::Binary: return a.text() == b.text();
    case Value::Real:
        return std::bit_cast<std::uint64_t>(a.load<double>()) ==
               std::bit_cast<std::uint64_t>(b.load<double>());
    case Value::Int: return a.load<std::int64_t>() == b.load<std::int64_t>();
    case Value::Bool: return a.load<bool>() == b.load<bool>();
    }
    return false;
}

std::string format_real(double d) {
    std::string s;
    append_real(s, d);
    return s;
}

namespace {

// The nearest whole number of |x| < 2^51, ties to even, as rounding to nearest gives it: adding
// 1.5 * 2^52 leaves no bits below the units. Inline, where the library's call costs more than
// the rest of a step of the decimals' search.
double nearest_whole(double x) noexcept {
    constexpr double kShift = 0x1.8p52;
    return (x + kShift) - kShift;
}

}  // namespace

std::size_t format_real_to(char* out, double d) noexcept {
    char* o = out;
    auto put = [&o](std::string_view s) {
        std::memcpy(o, s.data(), s.size());
        o += s.size();
    };
    if (!std::isfinite(d)) {
        put("0.0");
        return 3;
    }
    // Whole numbers, common in drawings (zero above all), need no search for the shortest digits:
    // below 10^15 every one is exact and its digits are those of the integer.
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        if (std::signbit(d)) *o++ = '-';
        const auto r = std::to_chars(o, o + 16, static_cast<std::int64_t>(std::fabs(d)));
        o = r.ptr;
        put(".0");
        return static_cast<std::size_t>(o - out);
    }
    // A few decimals (most typed or snapped coordinates): the first count k of decimals whose
    // integer m gives m / 10^k == d is the shortest text. Below 10^9 the values that read back as
    // d, times 10^k, span less than 1, so no other k-decimal text does; and m / 10^k rounds the
    // exact quotient once, as reading the decimal does.
    if (std::fabs(d) < 1e9) {
        static constexpr double kTens[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
        for (std::size_t k = 1; k < std::size(kTens); ++k) {
            const double m = nearest_whole(d * kTens[k]);
            if (m / kTens[k] != d) continue;
            if (std::signbit(d)) *o++ = '-';
            char num[24];
            const auto r = std::to_chars(num, num + sizeof num, static_cast<std::int64_t>(std::fabs(m)));
            const auto len = static_cast<std::size_t>(r.ptr - num);
            if (len <= k) {
                put("0.");
                std::memset(o, '0', k - len);
                o += k - len;
                put(std::string_view(num, len));
            } else {
                put(std::string_view(num, len - k));
                *o++ = '.';
                put(std::string_view(num + len - k, k));
            }
            return static_cast<std::size_t>(o - out);
        }
    }
    // The shortest round-trip digits and the power of ten of the last, then laid out
    // positionally.
    const auto dec = fmt::detail::dragonbox::to_decimal(std::fabs(d));
    std::uint64_t significand = dec.significand;
    int last = dec.exponent;
    while (significand % 10 == 0) {
        significand /= 10;
        ++last;
    }
    if (std::signbit(d)) *o++ = '-';
    char digits[20];
    const auto n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, significand).ptr - digits);
    const int exp = last + static_cast<int>(n) - 1;  // of the first digit
    if (exp < 0) {
        put("0.");
        std::memset(o, '0', static_cast<std::size_t>(-exp - 1));
        o += -exp - 1;
        put(std::string_view(digits, n));
        return static_cast<std::size_t>(o - out);
    }
    auto int_len = static_cast<std::size_t>(exp) + 1;
    if (n <= int_len) {
        put(std::string_view(digits, n));
        std::memset(o, '0', int_len - n);
        o += int_len - n;
        put(".0");
    } else {
        put(std::string_view(digits, int_len));
        *o++ = '.';
        put(std::string_view(digits + int_len, n - int_len));
    }
    return static_cast<std::size_t>(o - out);
}

void append_real(std::string& out, double d) {
    char buf[max_real_chars];
    out.append(buf, format_real_to(buf, d));
}

}  // namespace brivok_dxf
