#include "dxf/tag.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include <fmt/format.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// 1.5 * 2^52 leaves no bits below the units.
double nearest_whole(double x) noexcept {
    constexpr double kShift = 0x1.8p52;
    return (x + kShift) - kShift;
}

// The two digits of each number below 100.
constexpr struct RealDigitPairs {
    char c[200];
    constexpr RealDigitPairs() : c{} {
        for (int i = 0; i < 100; ++i) {
            c[2 * i] = static_cast<char>('0' + i / 10);
            c[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
} kRealPairs;

// `v` < 10^8 as exactly eight digits, leading zeros included: four pairs that do not wait on
// one another, where writing digit by digit divides in one long chain.
void real_eight_digits(char* out, std::uint32_t v) noexcept {
    const std::uint32_t hi = v / 10000, lo = v % 10000;
    std::memcpy(out, kRealPairs.c + 2 * (hi / 100), 2);
    std::memcpy(out + 2, kRealPairs.c + 2 * (hi % 100), 2);
    std::memcpy(out + 4, kRealPairs.c + 2 * (lo / 100), 2);
    std::memcpy(out + 6, kRealPairs.c + 2 * (lo % 100), 2);
}

// `v` < 10^17 as exactly seventeen digits.
void real_seventeen_digits(char* out, std::uint64_t v) noexcept {
    const auto hi = static_cast<std::uint32_t>(v / 100000000), lo = static_cast<std::uint32_t>(v % 100000000);
    out[0] = static_cast<char>('0' + hi / 100000000);
    real_eight_digits(out + 1, hi % 100000000);
    real_eight_digits(out + 9, lo);
}

// How many of eight digits are left once the trailing zeros go (at least one is not a zero).
std::size_t real_without_trailing_zeros(const char* digits) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t w;
        std::memcpy(&w, digits, 8);
        w ^= 0x3030303030303030ULL;  // the zeros become zero bytes
        return static_cast<std::size_t>(63 - std::countl_zero(w)) / 8 + 1;
    } else {
        std::size_t n = 8;
        while (digits[n - 1] == '0') --n;
        return n;
    }
}

// A minus for a negative `d` (-0.0 too), without a branch: signs in a file follow no pattern.
void put_sign(char*& o, double d) noexcept {
    *o = '-';
    o += std::signbit(d) ? 1 : 0;
}

}  // namespace

// The pieces are copied in blocks of a fixed size where the room allows (`out` holds
// `max_real_chars`, far more than the short texts need): a copy of a length known only at run
// time costs a call.
std::size_t format_real_to(char* out, double d) noexcept {
    char* o = out;
    if (!std::isfinite(d)) {
        std::memcpy(o, "0.0", 3);
        return 3;
    }
    // Whole numbers, common in drawings (zero above all), need no search for the shortest digits:
    // below 10^15 every one is exact and its digits are those of the integer.
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        put_sign(o, d);
        const auto r = std::to_chars(o, o + 16, static_cast<std::int64_t>(std::fabs(d)));
        o = r.ptr;
        std::memcpy(o, ".0", 2);
        return static_cast<std::size_t>(o + 2 - out);
    }
    // Up to six decimals (most typed or snapped coordinates). Below 10^9 the values that read back
    // as d, times 10^6, lie within 0.2 of a whole number, so when some text of k <= 6 decimals
    // reads back as d, m = d * 10^6 rounded is its digits followed by 6 - k zeros, and m / 10^6
    // (one rounding of the exact quotient, as reading a decimal does) gives d again; when none
    // does, m / 10^6 does not either. The first k whose text reads back is then m without its
    // trailing zeros, and it is the shortest text: no other text of k decimals reads back as d.
    if (std::fabs(d) < 1e9) {
        const double m = nearest_whole(d * 1e6);
        if (m / 1e6 == d) {
            // m is no multiple of 10^6, or d would be whole.
            put_sign(o, d);
            const auto a = static_cast<std::uint64_t>(std::fabs(m));
            const auto whole = static_cast<std::uint32_t>(a / 1000000);
            const auto frac = static_cast<std::uint32_t>(a % 1000000);
            // Nine digits of the whole part, then the six decimals and two zeros.
            char text[17];
            text[0] = static_cast<char>('0' + whole / 100000000);
            real_eight_digits(text + 1, whole % 100000000);
            real_eight_digits(text + 9, frac * 100);
            const auto n = static_cast<std::size_t>(fmt::detail::count_digits(std::uint64_t{whole}));
            std::memcpy(o, text + 9 - n, 9);
            o += n;
            *o++ = '.';
            std::memcpy(o, text + 9, 8);
            return static_cast<std::size_t>(o + real_without_trailing_zeros(text + 9) - out);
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
    put_sign(o, d);
    // The digits right-aligned in seventeen, '0's after them: any 17 bytes from the first digit on
    // can be read.
    char text[40];
    real_seventeen_digits(text, significand);
    std::memset(text + 17, '0', sizeof text - 17);
    const auto n = static_cast<std::size_t>(fmt::detail::count_digits(significand));
    const char* digits = text + 17 - n;
    const int exp = last + static_cast<int>(n) - 1;  // of the first digit
    if (exp < 0) {
        const auto zeros = static_cast<std::size_t>(-exp - 1);
        std::memcpy(o, "0.", 2);
        o += 2;
        if (zeros <= 16) std::memset(o, '0', 16);
        else std::memset(o, '0', zeros);
        o += zeros;
        std::memcpy(o, digits, 17);
        return static_cast<std::size_t>(o + n - out);
    }
    const auto int_len = static_cast<std::size_t>(exp) + 1;
    if (n <= int_len) {
        std::memcpy(o, digits, 17);
        o += n;
        std::memset(o, '0', int_len - n);
        o += int_len - n;
        std::memcpy(o, ".0", 2);
        return static_cast<std::size_t>(o + 2 - out);
    }
    std::memcpy(o, digits, 17);
    o[int_len] = '.';
    std::memcpy(o + int_len + 1, digits + int_len, 17);
    return static_cast<std::size_t>(o + n + 1 - out);
}

void append_real(std::string& out, double d) {
    char buf[max_real_chars];
    out.append(buf, format_real_to(buf, d));
}

namespace {

// Stands for `n` requests for an unset group, so that the list makes them all in one insert,
// whose loop over groups that do nothing the compiler drops.
struct UnsetGroups {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = internal::Unset;
    using difference_type = std::ptrdiff_t;
    using pointer = const internal::Unset*;
    using reference = internal::Unset;
    std::ptrdiff_t i = 0;
    internal::Unset operator*() const noexcept { return {}; }
    UnsetGroups& operator++() noexcept {
        ++i;
        return *this;
    }
    UnsetGroups& operator--() noexcept {
        --i;
        return *this;
    }
    UnsetGroups& operator+=(std::ptrdiff_t d) noexcept {
        i += d;
        return *this;
    }
    friend std::ptrdiff_t operator-(UnsetGroups a, UnsetGroups b) noexcept { return a.i - b.i; }
    friend bool operator==(UnsetGroups a, UnsetGroups b) noexcept { return a.i == b.i; }
};

}  // namespace

void grow_unset(TagList& list, std::size_t n) {
    list.insert(list.end(), UnsetGroups{0}, UnsetGroups{static_cast<std::ptrdiff_t>(n)});
}

void move_into_unset(Tag* from, std::size_t n, Tag* to) noexcept {
#if defined(__x86_64__)
    // A group is three words, written as such past the caches (none across a line in room
    // aligned as the heap aligns it).
    static_assert(sizeof(Tag) == 3 * sizeof(long long) && alignof(Tag) <= alignof(long long));
    for (std::size_t i = 0; i < n; ++i) {
        long long w[3];
        std::memcpy(w, static_cast<const void*>(from + i), sizeof w);
        auto* at = reinterpret_cast<long long*>(static_cast<void*>(to + i));
        _mm_stream_si64(at, w[0]);
        _mm_stream_si64(at + 1, w[1]);
        _mm_stream_si64(at + 2, w[2]);
        // What the group held is the copy's now: the old one is made anew, empty, not destroyed.
        ::new (static_cast<void*>(from + i)) Tag();
    }
    _mm_sfence();
#else
    for (std::size_t i = 0; i < n; ++i) {
        ::new (static_cast<void*>(to + i)) Tag(std::move(from[i]));
        from[i] = Tag();
    }
#endif
}

}  // namespace brivok_dxf
