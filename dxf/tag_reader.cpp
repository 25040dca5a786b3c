#include "dxf/tag_reader.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "base/utf8.hpp"
#include "dxf/codepage.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"

namespace brivok_dxf {

namespace internal {
struct ValueFill {
    // A text of `n` bytes at `p`, where at least 18 bytes can be read: a fixed-size copy.
    static void short_text(Value& v, const char* p, std::size_t n) noexcept {
        v.release();
        v.type_ = Value::Text;
        std::memcpy(v.data_, p, Value::inline_capacity);
        v.len_ = static_cast<std::uint8_t>(n);
    }
    static constexpr std::size_t capacity = Value::inline_capacity;
};
}  // namespace internal

namespace {

// The line ends of a text: the number of LF bytes, and whether some CR ends a line on its own
// (old Macintosh files end every line so, edited files mix the kinds). A CR belongs to an LF
// line end when only CRs lie between it and the LF ("\r\r\n" is one line end, as it always
// was here), so a bare one is a CR followed by neither CR nor LF, or a CR at the very end.
struct LineEnds {
    std::uint64_t lf = 0;
    bool bare_cr = false;
    bool ascii = true;  // no byte at 0x80 or above: UTF-8 without a further look
};

#if defined(__SSE2__)
// The next LF at or after `p`, or `end`; `backslash` is set when a backslash comes before it.
// Lines are short (a code, a number, a name), so a 16-byte compare beats a call to memchr per
// line, and it finds the backslash of an escape in the same pass.
const char* find_lf(const char* p, const char* end, bool& backslash) noexcept {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i bs = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto lf_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        auto bs_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, bs)));
        if (lf_mask) {
            unsigned at = static_cast<unsigned>(std::countr_zero(lf_mask));
            backslash |= (bs_mask & ((1u << at) - 1)) != 0;
            return p + at;
        }
        backslash |= bs_mask != 0;
    }
    auto r = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* line_end = r ? r : end;
    backslash |= std::memchr(p, '\\', static_cast<std::size_t>(line_end - p)) != nullptr;
    return line_end;
}

// 16 bytes at a time, byte counters summed every 255 blocks before they wrap. The bytes' high
// bits are gathered in the same pass: a text all ASCII needs no second pass to be known UTF-8.
LineEnds scan_line_ends(std::string_view s) noexcept {
    const char* p = s.data();
    const char* end = p + s.size();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    LineEnds out;
    __m128i bare = _mm_setzero_si128();
    __m128i high = _mm_setzero_si128();
    // 17 bytes: the block and the byte after it, which says what follows the block's last CR.
    while (end - p >= 17) {
        __m128i acc = _mm_setzero_si128();
        for (int k = 0; k < 255 && end - p >= 17; ++k, p += 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            high = _mm_or_si128(high, block);
            __m128i is_lf = _mm_cmpeq_epi8(block, lf);
            acc = _mm_sub_epi8(acc, is_lf);  // a match is -1
            __m128i next_ends = _mm_or_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(next, cr));
            bare = _mm_or_si128(bare, _mm_andnot_si128(next_ends, _mm_cmpeq_epi8(block, cr)));
        }
        __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        out.lf += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
                  static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    out.bare_cr = _mm_movemask_epi8(bare) != 0;
    out.ascii = _mm_movemask_epi8(high) == 0;
    for (; p != end; ++p) {
        out.lf += *p == '\n';
        out.ascii = out.ascii && static_cast<unsigned char>(*p) < 0x80;
        if (*p == '\r' && (p + 1 == end || (p[1] != '\n' && p[1] != '\r'))) out.bare_cr = true;
    }
    return out;
}
#else
const char* find_lf(const char* p, const char* end, bool& backslash) noexcept {
    auto r = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* line_end = r ? r : end;
    backslash |= std::memchr(p, '\\', static_cast<std::size_t>(line_end - p)) != nullptr;
    return line_end;
}

LineEnds scan_line_ends(std::string_view s) noexcept {
    LineEnds out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        out.lf += s[i] == '\n';
        out.ascii = out.ascii && static_cast<unsigned char>(s[i]) < 0x80;
        if (s[i] == '\r' && (i + 1 == s.size() || (s[i + 1] != '\n' && s[i + 1] != '\r'))) out.bare_cr = true;
    }
    return out;
}
#endif

#if defined(__GNUC__)
#define BRIVOK_DXF_INLINE [[gnu::always_inline]] inline
#else
#define BRIVOK_DXF_INLINE inline
#endif

// The fast lane. Well-formed files are mostly short lines of digits and names; while at least
// `lane` bytes remain, the readers below parse them without checking for the end of the text at
// every byte (every loop is bounded, so none reads more than 48 bytes ahead). A line they do not
// recognise goes the general way, which decides what it means; they never decide differently
// (tests compare them with the plain rules and with the C library). On the generated drawing
// of the tokenize benchmark this took the work from about 290 to about 210 instructions per
// group (a name group from 185 to 126); what remains of the time is largely the first touch of
// the tag list's pages.
constexpr std::ptrdiff_t lane = 64;

// Digits eight at a time, as the SWAR parsers of fast number readers do it. The bytes are
// little-endian: the first character is the lowest byte.
BRIVOK_DXF_INLINE std::uint64_t load8(const char* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Zero in each byte that is an ASCII digit, non-zero in the others. (A carry out of a byte at
// 0xFA or above can only disturb the bytes after it, which are past a non-digit already.)
BRIVOK_DXF_INLINE std::uint64_t non_digits(std::uint64_t v) noexcept {
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0ULL;
    return ((v & high) | (((v + 0x0606060606060606ULL) & high) >> 4)) ^ 0x3333333333333333ULL;
}

// The value of eight digit bytes.
BRIVOK_DXF_INLINE std::uint64_t eight_digits_value(std::uint64_t v) noexcept {
    v = (v & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;
    v = (v & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
    return (v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32;
}

// Decimal digits into `m`, at most 19 in all (`n` counts them, leading zeros included); false
// when there are more. Each step takes up to eight: the k digits before the first non-digit are
// moved to the top of the word, with '0' bytes below them, and read as one eight-digit number.
BRIVOK_DXF_INLINE bool lane_digits(const char*& q, std::uint64_t& m, int& n) noexcept {
    static constexpr std::uint64_t scale[] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};
    for (int step = 0; step < 3; ++step) {
        std::uint64_t v = load8(q);
        std::uint64_t x = non_digits(v);
        int k = x ? std::countr_zero(x) >> 3 : 8;
        if (k == 0) return true;
        if (n + k > 19) return false;
        if (k < 8) v = (v << (64 - 8 * k)) | (0x3030303030303030ULL >> (8 * k));
        m = m * scale[k] + eight_digits_value(v);
        q += k;
        n += k;
        if (k < 8) return true;
    }
    return non_digits(load8(q)) & 0xFF;  // a 25th digit in a row: too many
}

// At most 8 blanks, then an optional sign; true for a minus.
BRIVOK_DXF_INLINE bool lane_sign(const char*& q) noexcept {
    for (int i = 0; i < 8 && *q == ' '; ++i) ++q;
    bool neg = *q == '-';
    if (neg || *q == '+') ++q;
    return neg;
}

// An optional CR, then LF; `q` moves past it.
BRIVOK_DXF_INLINE bool lane_line_end(const char*& q) noexcept {
    if (*q == '\r') ++q;
    if (*q != '\n') return false;
    ++q;
    return true;
}

// Up to `max` digits, one at a time: codes and integers are short, and for one to four digits
// this beats the eight-at-a-time reader.
BRIVOK_DXF_INLINE int lane_short_digits(const char*& q, std::uint64_t& m, int max) noexcept {
    int n = 0;
    for (unsigned d; n <= max && (d = static_cast<unsigned char>(*q) - unsigned{'0'}) <= 9; ++n, ++q)
        m = m * 10 + d;
    return n;
}

// A code line of blanks and one to nine digits.
BRIVOK_DXF_INLINE bool lane_code(const char*& p, std::int32_t& code) noexcept {
    const char* q = p;
    for (int i = 0; i < 8 && *q == ' '; ++i) ++q;
    std::uint64_t m = 0;
    int n = lane_short_digits(q, m, 9);
    if (n == 0 || n > 9 || !lane_line_end(q)) return false;
    code = static_cast<std::int32_t>(m);
    p = q;
    return true;
}

#if defined(__SIZEOF_INT128__)
// m / 10^f correctly rounded, for the 54- to 64-bit mantissas of full-precision coordinates,
// which one division cannot round exactly. The quotient of the rounded operands is at most an
// ulp or two away; a candidate M * 2^E is the answer exactly when m / 10^f lies within half an
// ulp of it, that is when (2M - 1) 10^f < m 2^(1-E) < (2M + 1) 10^f (an end counts when M is
// even), checked in 128-bit integers. One step to a neighbour is tried; anything else (values
// too small for the test to fit, a step across a power of two) is left to `std::from_chars`.
BRIVOK_DXF_INLINE bool exact_quotient(std::uint64_t m, int f, double& out) noexcept {
    __extension__ typedef unsigned __int128 u128;
    static constexpr std::uint64_t pow10[] = {1ULL,
                                              10ULL,
                                              100ULL,
                                              1000ULL,
                                              10000ULL,
                                              100000ULL,
                                              1000000ULL,
                                              10000000ULL,
                                              100000000ULL,
                                              1000000000ULL,
                                              10000000000ULL,
                                              100000000000ULL,
                                              1000000000000ULL,
                                              10000000000000ULL,
                                              100000000000000ULL,
                                              1000000000000000ULL,
                                              10000000000000000ULL,
                                              100000000000000000ULL,
                                              1000000000000000000ULL,
                                              10000000000000000000ULL};
    double d = static_cast<double>(m) / static_cast<double>(pow10[f]);
    auto bits = std::bit_cast<std::uint64_t>(d);
    int biased = static_cast<int>(bits >> 52);
    if (biased == 0) return false;  // subnormal: not reached by 19 digits, but stay exact
    std::uint64_t M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int shift = 1 - (biased - 1075);  // 1 - E
    if (shift < 0 || shift > 64) return false;
    u128 n = static_cast<u128>(m) << shift;
    u128 p = pow10[f];
    for (int step = 0; step < 2; ++step) {
        // At a power of two the ulp below is half as wide; leave that rare case alone.
        if (M == (std::uint64_t{1} << 52)) return false;
        u128 lo = static_cast<u128>(2 * M - 1) * p;
        u128 hi = static_cast<u128>(2 * M + 1) * p;
        bool inside = (n > lo && n < hi) || ((n == lo || n == hi) && (M & 1) == 0);
        if (inside) {
            out = std::bit_cast<double>((bits & ~((std::uint64_t{1} << 52) - 1)) |
                                        (M & ((std::uint64_t{1} << 52) - 1)));
            return true;
        }
        // The neighbour on the side of the exact value, within the same binade.
        M = n >= hi ? M + 1 : M - 1;
        if (M < (std::uint64_t{1} << 52) || M >= (std::uint64_t{1} << 53)) return false;
    }
    return false;
}
#else
BRIVOK_DXF_INLINE bool exact_quotient(std::uint64_t, int, double&) noexcept { return false; }
#endif

// A real of at most 19 digits with a point and no exponent. Exact when the digits fit in 53 bits
// and the fraction in 22 digits: one division by an exact power of ten then rounds correctly,
// so the result equals `parse_real`'s. Longer mantissas (full-precision coordinates) go to
// `std::from_chars` over the digits already delimited, which rounds correctly too.
BRIVOK_DXF_INLINE bool lane_real(const char*& p, double& out) noexcept {
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* q = p;
    for (int i = 0; i < 8 && *q == ' '; ++i) ++q;
    if (*q == '+') ++q;
    const char* number = q;  // from_chars takes a minus sign but no plus
    bool neg = *q == '-';
    if (neg) ++q;
    std::uint64_t m = 0;
    int n = 0;
    if (!lane_digits(q, m, n)) return false;
    int frac = 0;
    if (*q == '.') {
        ++q;
        int before = n;
        if (!lane_digits(q, m, n)) return false;
        frac = n - before;
    }
    const char* number_end = q;
    if (n == 0 || !lane_line_end(q)) return false;
    if (m <= (std::uint64_t{1} << 53)) {
        double d = static_cast<double>(m);
        if (frac) d /= pow10[frac];
        out = neg ? -d : d;
    } else if (exact_quotient(m, frac, out)) {
        if (neg) out = -out;
    } else {
        auto r = std::from_chars(number, number_end, out, std::chars_format::fixed);
        if (r.ec != std::errc{} || r.ptr != number_end) return false;
    }
    p = q;
    return true;
}

// An integer of at most 18 digits.
BRIVOK_DXF_INLINE bool lane_int(const char*& p, std::int64_t& out) noexcept {
    const char* q = p;
    bool neg = lane_sign(q);
    std::uint64_t m = 0;
    int n = lane_short_digits(q, m, 18);
    if (n == 0 || n > 18 || !lane_line_end(q)) return false;
    out = neg ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
    p = q;
    return true;
}

#if defined(__SSE2__)
// A text value line whose LF lies within its first 16 bytes and that holds no backslash: one
// compare finds its end, and a short text is stored with a fixed-size copy.
BRIVOK_DXF_INLINE bool lane_text(const char*& p, Value& v) noexcept {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
    if (!lf) return false;
    unsigned at = static_cast<unsigned>(std::countr_zero(lf));
    auto bs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))));
    if (bs & ((1u << at) - 1)) return false;
    std::size_t n = at;
    while (n && p[n - 1] == '\r') --n;
    if (n <= internal::ValueFill::capacity)
        internal::ValueFill::short_text(v, p, n);
    else
        v.set_text(std::string_view(p, n));
    p += at + 1;
    return true;
}
#else
BRIVOK_DXF_INLINE bool lane_text(const char*&, Value&) noexcept { return false; }
#endif

#if defined(__SSE2__)
// A binary-file string of at most 15 ASCII bytes without a backslash, at `p` where at least 32
// bytes can be read: one compare finds its NUL, and nothing needs decoding or unescaping. On
// success `used` is the string's length with its NUL.
BRIVOK_DXF_INLINE bool lane_binary_text(const char* p, Value& v, std::size_t& used) noexcept {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    if (!nul) return false;
    unsigned at = static_cast<unsigned>(std::countr_zero(nul));
    unsigned before = (1u << at) - 1;
    auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    auto bs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))));
    if ((high | bs) & before) return false;
    internal::ValueFill::short_text(v, p, at);
    used = at + 1;
    return true;
}
#else
BRIVOK_DXF_INLINE bool lane_binary_text(const char*, Value&, std::size_t&) noexcept { return false; }
#endif

// The general code line: Unicode-trimmed, a signed 32-bit decimal integer. Returns false for
// a blank line; sets `error` for anything else that is not a code.
bool slow_code(std::string_view line, std::int32_t& code, std::uint64_t line_no,
               std::optional<DxfError>& error) {
    std::string_view t = trim(line);
    if (t.empty()) return false;
    auto v = parse_int(t);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) {
        error = DxfError::bad_code(std::string(brivok_base::utf8::first_chars(t, 40)), line_no);
        return false;
    }
    code = static_cast<std::int32_t>(*v);
    return true;
}

void set_unescaped_text(Value& v, std::string_view s) {
    if (has_unicode_escape(s))
        v.set_text(unescape_unicode(s));
    else
        v.set_text(s);
}

std::int64_t int_of_line(std::string_view t) noexcept {
    if (auto i = parse_int(t)) return *i;
    if (auto d = parse_real(t)) return saturate_to_i64(*d);
    return 0;
}

// The value of a value line, by the kind of its code, written in place. `backslash` says
// whether the line holds a backslash (and so perhaps an escape).
void set_ascii_value(Value& v, ValueKind kind, std::string_view line, bool backslash) {
    switch (kind) {
    case ValueKind::Text:
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (backslash)
            set_unescaped_text(v, line);
        else
            v.set_text(line);
        return;
    case ValueKind::Real: {
        auto d = parse_real(trim(line));
        v.set_real(d && std::isfinite(*d) ? *d : 0.0);
        return;
    }
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64: v.set_integer(int_of_line(trim(line))); return;
    case ValueKind::Bool: {
        auto i = parse_int(trim(line));
        v.set_boolean(i && *i != 0);
        return;
    }
    case ValueKind::Binary: v.set_binary(trim(line)); return;
    }
}

template <class T>
T load_le(const unsigned char* p) noexcept {
    // Files are little-endian, as is every machine this builds for.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void append_hex(std::string& out, const unsigned char* p, std::size_t n) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
}

// The text with every bare CR (see LineEnds) turned into an LF, so that the tokenizer, which
// splits at LF and drops the CRs before it, reads CR, LF and CR LF line ends alike. Only files
// that have a bare CR pay for the copy.
std::string with_lf_line_ends(std::string_view s, std::uint64_t& lf_count) {
    std::string out(s);
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n;) {
        if (out[i] != '\r') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && out[j] == '\r') ++j;
        if (j == n || out[j] != '\n') {
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(j), '\n');
            lf_count += j - i;
        }
        i = j;
    }
    return out;
}

// Where the tokenizer puts its groups: appended to a list, or into the slots of a room made
// beforehand (a piece of a larger list), which fails the tokenizing once it is full.
struct Append {
    TagList& tags;
    Tag* next(std::int32_t) { return &tags.emplace_back(); }
};
struct Slots {
    Tag* at;
    std::size_t room;
    std::size_t used = 0;
    Tag* next(std::int32_t) { return used < room ? at + used++ : nullptr; }
};
// Tokenizes the lines from p to end into `out`, stopping after 0 EOF (`eof` set). Line numbers
// in errors count from `line_no`.
template <class Out>
std::optional<DxfError> tokenize(const char* p, const char* end, Out& out, std::uint64_t limit, std::uint64_t line_no,
                                 bool& eof) {
    std::uint64_t count = 0;
    std::optional<DxfError> error;
    while (p != end) {
        ++line_no;
        std::int32_t code;
        if (end - p < lane || !lane_code(p, code)) {
            bool unused = false;
            const char* lf = find_lf(p, end, unused);
            std::string_view line(p, static_cast<std::size_t>(lf - p));
            p = lf == end ? end : lf + 1;
            if (!slow_code(line, code, line_no, error)) {
                if (error) return error;
                continue;  // a blank line where a code belongs
            }
        }
        if (p == end) return DxfError::unexpected_eof();
        ++line_no;
        // Filled in place: a temporary tag costs a store-forwarding stall per group.
        Tag* slot = out.next(code);
        if (slot == nullptr) return DxfError::too_large(count + 1, count);
        Tag& tag = *slot;
        tag.code = code;
        ValueKind kind = kind_of(code);
        bool done = false;
        if (end - p >= lane) {
            if (kind == ValueKind::Real) {
                double d;
                if ((done = lane_real(p, d))) tag.value.set_real(d);
            } else if (is_integer_kind(kind)) {
                std::int64_t i;
                if ((done = lane_int(p, i))) tag.value.set_integer(i);
            } else if (kind == ValueKind::Text) {
                done = lane_text(p, tag.value);
            }
        }
        if (!done) {
            bool backslash = false;
            const char* lf = find_lf(p, end, backslash);
            std::string_view line(p, static_cast<std::size_t>(lf - p));
            p = lf == end ? end : lf + 1;
            set_ascii_value(tag.value, kind, line, backslash);
        }
        if (++count > limit) return DxfError::too_large(count, limit);
        if (code == 0 && tag.is(0, "EOF")) {
            eof = true;
            break;
        }
    }
    return std::nullopt;
}

// Texts from this size on are cut into pieces that threads tokenize at once.
constexpr std::size_t kPieceBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxPieces = 8;
// How far into a binary file read with its body apart the end of its header is looked for (its
// first stretch ends there, and the others take the decoding it gives).
constexpr std::size_t kFirstStretch = std::size_t{1} << 20;
// How far past a planned cut a group 0 is looked for.
constexpr std::size_t kCutSearch = std::size_t{1} << 20;

// The start of the first line at or after `from` that reads as a group code 0 ("0", maybe
// indented) followed by a line starting with a capital letter (a record or section name): where
// a piece may begin. Null when there is none within reach.
const char* find_cut(const char* from, const char* end) {
    const char* limit = end - from > static_cast<std::ptrdiff_t>(kCutSearch) ? from + kCutSearch : end;
    const char* p = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(limit - from)));
    while (p != nullptr && p + 1 < limit) {
        const char* line = p + 1;
        const char* q = line;
        while (q < limit && *q == ' ') ++q;
        if (q < limit && *q == '0') {
            ++q;
            if (q < limit && *q == '\r') ++q;
            if (q + 1 < limit && *q == '\n' && q[1] >= 'A' && q[1] <= 'Z') return line;
        }
        p = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(limit - line)));
    }
    return nullptr;
}

// The tokens of a large text from several threads, one piece each, or none where the pieces do
// not join up into exactly what one pass gives (a piece that fails or does not end where the next
// begins, as when a cut falls on a value that looks like a group 0): the caller then reads the
// whole text in one pass, which also gives the errors and line numbers of a damaged file.
//
// Each piece is tokenized straight into its place in the one list: two lines a group give its
// room, and a piece that holds fewer groups (blank lines where codes belong) is moved up after.
std::optional<TagList> parse_ascii_parallel(std::string_view text, std::uint64_t limit, std::size_t spare) {
    const std::size_t wanted = std::min({brivok_base::hardware_threads(), kMaxPieces, text.size() / kPieceBytes});
    if (wanted < 2) return std::nullopt;
    const char* begin = text.data();
    const char* end = begin + text.size();
    std::vector<const char*> cuts{begin};
    for (std::size_t k = 1; k < wanted; ++k) {
        const char* c = find_cut(begin + text.size() * k / wanted, end);
        if (c != nullptr && c > cuts.back()) cuts.push_back(c);
    }
    if (cuts.size() < 2) return std::nullopt;
    cuts.push_back(end);
    const std::size_t n = cuts.size() - 1;

    struct Piece {
        std::size_t at = 0, room = 0, used = 0;
        bool ok = false;
        bool eof = false;
    };
    std::vector<Piece> pieces(n);
    brivok_base::parallel_tasks(n, [&](std::size_t i) {
        // The last piece may end in a line without an LF.
        pieces[i].room = static_cast<std::size_t>(std::count(cuts[i], cuts[i + 1], '\n')) / 2 + (i + 1 == n ? 1 : 0);
    });
    std::size_t rooms = 0;
    for (Piece& piece : pieces) {
        piece.at = rooms;
        rooms += piece.room;
    }
    if (rooms > limit + n) return std::nullopt;
    TagList out;
    try {
        out.reserve(rooms + spare);
        brivok_base::resize_populated(out, rooms);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    brivok_base::parallel_tasks(n, [&](std::size_t i) {
        Piece& piece = pieces[i];
        try {
            Slots slots{out.data() + piece.at, piece.room};
            piece.ok = !tokenize(cuts[i], cuts[i + 1], slots, limit, 0, piece.eof);
            piece.used = slots.used;
        } catch (...) {
            // A piece that cannot be read here is read again by the single pass.
        }
    });
    std::size_t used = 0;
    std::uint64_t total = 0;
    while (used < n) {
        if (!pieces[used].ok) return std::nullopt;
        total += pieces[used].used;
        if (pieces[used++].eof) break;
    }
    if (total > limit || total == 0) return std::nullopt;
    std::size_t filled = 0;
    for (std::size_t i = 0; i < used; ++i) {
        const Piece& piece = pieces[i];
        if (piece.at != filled) {
            std::move(out.begin() + static_cast<std::ptrdiff_t>(piece.at), out.begin() + static_cast<std::ptrdiff_t>(piece.at + piece.used),
                      out.begin() + static_cast<std::ptrdiff_t>(filled));
        }
        filled += piece.used;
    }
    out.resize(filled);
    return out;
}

std::expected<TagList, DxfError> parse_ascii(std::string_view text, std::uint64_t limit,
                                             std::uint64_t lf_count, std::size_t spare = 0) {
    if (auto tags = parse_ascii_parallel(text, limit, spare)) return std::move(*tags);
    TagList tags;
    // Two lines per group in a well-formed file: one allocation for the whole list.
    tags.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(lf_count / 2 + 1, limit + 1)) + spare);
    bool eof = false;
    Append append{tags};
    if (auto error = tokenize(text.data(), text.data() + text.size(), append, limit, 0, eof)) return std::unexpected(std::move(*error));
    if (tags.empty()) return std::unexpected(DxfError::not_dxf());
    return tags;
}

}  // namespace

bool is_binary(std::string_view bytes) noexcept {
    return bytes.size() >= binary_sentinel.size() &&
           std::memcmp(bytes.data(), binary_sentinel.data(), binary_sentinel.size()) == 0;
}

std::expected<TagList, DxfError> parse(std::string_view bytes) {
    return parse_with_limit(bytes, default_group_limit);
}

namespace {

// Line ends and whether the bytes are UTF-8 (valid is true only where that was looked at), of a
// large text in parts side by side. Each part ends after an LF, so no CR LF pair and no character
// is cut: the parts' answers together are the whole text's. The scan of the line ends tells
// which parts are ASCII; only the others are read again to check their UTF-8.
struct TextScan {
    LineEnds ends;
    bool valid = false;
};
constexpr std::size_t kScanPart = std::size_t{4} << 20;

TextScan scan_text(std::string_view s) {
    // Parts several times as many as the threads, taken as each thread gets free: two threads the
    // system starts on one core then hold up the end by a part, not by half of theirs.
    const std::size_t threads = brivok_base::hardware_threads();
    const std::size_t wanted = std::min(8 * threads, s.size() / kScanPart);
    if (threads < 2 || wanted < 2) {
        const LineEnds ends = scan_line_ends(s);
        return {ends, ends.ascii && !ends.bare_cr};
    }
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < wanted; ++k) {
        const std::size_t lf = s.find('\n', std::max(cuts.back(), s.size() * k / wanted));
        if (lf == std::string_view::npos) break;
        if (lf + 1 < s.size()) cuts.push_back(lf + 1);
    }
    cuts.push_back(s.size());
    const std::size_t n = cuts.size() - 1;
    std::vector<TextScan> parts(n);
    brivok_base::parallel_each(n, [&](std::size_t k) {
        const std::string_view part = s.substr(cuts[k], cuts[k + 1] - cuts[k]);
        parts[k].ends = scan_line_ends(part);
        // Not worth it where the line ends need mending first.
        parts[k].valid = !parts[k].ends.bare_cr && (parts[k].ends.ascii || brivok_base::utf8::valid(part));
    });
    TextScan out;
    out.valid = true;
    for (const TextScan& part : parts) {
        out.ends.lf += part.ends.lf;
        out.ends.bare_cr = out.ends.bare_cr || part.ends.bare_cr;
        out.ends.ascii = out.ends.ascii && part.ends.ascii;
        out.valid = out.valid && part.valid;
    }
    return out;
}

}  // namespace

std::expected<std::unique_ptr<AsciiText>, DxfError> ascii_text(std::string_view bytes, std::uint64_t limit) {
    // Text editors put a UTF-8 byte order mark in front of files they save; it is no part of
    // the first group code.
    if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
    // An oversized file is refused after one scan, before decoding costs anything.
    const TextScan scan = scan_text(bytes);
    const LineEnds& ends = scan.ends;
    auto out = std::make_unique<AsciiText>();
    out->lines = ends.lf;
    // CR and LF are the same bytes in every code page read here (no lead byte of the East Asian
    // ones takes them as its second byte), so line ends are mended before decoding.
    if (ends.bare_cr) {
        out->mended = with_lf_line_ends(bytes, out->lines);
        bytes = out->mended;
    }
    const std::uint64_t estimate = (out->lines + 1) / 2;
    if (estimate > limit) return std::unexpected(DxfError::too_large(estimate, limit));
    // Decoding keeps every LF, so the count holds for the text too.
    // ASCII reads the same in every code page (mended line ends stay ASCII).
    out->decoded = scan.valid || ends.ascii ? codepage::Decoded::borrow(bytes) : codepage::decode_ascii_file(bytes);
    return out;
}

std::expected<TagList, DxfError> parse_ascii_text(const AsciiText& text, std::uint64_t limit) {
    return parse_ascii(text.view(), limit, text.lines);
}

std::optional<DxfError> tokenize_lines(std::string_view text, TagList& tags, std::uint64_t limit, bool& eof) {
    eof = false;
    Append append{tags};
    return tokenize(text.data(), text.data() + text.size(), append, limit, 0, eof);
}

std::expected<TagList, DxfError> parse_with_limit(std::string_view bytes, std::uint64_t limit) {
    if (is_binary(bytes))
        return parse_binary_with_limit(bytes.substr(binary_sentinel.size()), limit);
    auto text = ascii_text(bytes, limit);
    if (!text) return std::unexpected(std::move(text.error()));
    return parse_ascii_text(**text, limit);
}

std::expected<TagList, DxfError> parse_ascii_with_limit(std::string_view text,
                                                        std::uint64_t limit, std::size_t spare) {
    const LineEnds ends = scan_line_ends(text);
    if (!ends.bare_cr) return parse_ascii(text, limit, ends.lf, spare);
    std::uint64_t lf_count = ends.lf;
    const std::string mended = with_lf_line_ends(text, lf_count);
    return parse_ascii(mended, limit, lf_count, spare);
}

namespace {

// One group of a binary file at `pos` into `tag`, `pos` moved past it; false where the file ends
// inside it.
BRIVOK_DXF_INLINE bool binary_group(std::string_view bytes, std::size_t& pos, Tag& tag, codepage::BinaryText& strings,
                                    std::string& scratch) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size - pos < 2) return false;
    auto raw = load_le<std::uint16_t>(data + pos);
    std::size_t v = pos + 2;
    if (raw == 255) {
        if (size - pos < 4) return false;
        raw = load_le<std::uint16_t>(data + pos + 2);
        v = pos + 4;
    }
    auto code = static_cast<std::int32_t>(static_cast<std::int16_t>(raw));
    std::size_t left = size - v;
    tag.code = code;
    Value& value = tag.value;
    switch (kind_of(code)) {
    case ValueKind::Text: {
        if (left >= 32 && code != 9 && strings.pending == codepage::BinaryText::Pending::Other &&
            lane_binary_text(bytes.data() + v, value, pos)) {
            pos += v;
            return true;
        }
        auto nul = static_cast<const unsigned char*>(std::memchr(data + v, 0, left));
        if (!nul) return false;
        std::string_view s(bytes.data() + v, static_cast<std::size_t>(nul - (data + v)));
        if (brivok_base::utf8::is_ascii(s)) {
            // Every decoder returns ASCII unchanged: skip the decoding, keep the state (which
            // only a group 9, or the string right after one, can change).
            if (code == 9 || strings.pending != codepage::BinaryText::Pending::Other) strings.observe(code, s);
            set_unescaped_text(value, s);
        } else {
            set_unescaped_text(value, strings.string(code, s));
        }
        pos = static_cast<std::size_t>(nul - data) + 1;
        return true;
    }
    case ValueKind::Real:
        if (left < 8) return false;
        value.set_real(load_le<double>(data + v));
        pos = v + 8;
        return true;
    case ValueKind::Int16:
        if (left < 2) return false;
        value.set_integer(load_le<std::int16_t>(data + v));
        pos = v + 2;
        return true;
    case ValueKind::Int32:
        if (left < 4) return false;
        value.set_integer(load_le<std::int32_t>(data + v));
        pos = v + 4;
        return true;
    case ValueKind::Int64:
        if (left < 8) return false;
        value.set_integer(load_le<std::int64_t>(data + v));
        pos = v + 8;
        return true;
    case ValueKind::Bool:
        if (left < 1) return false;
        value.set_boolean(data[v] != 0);
        pos = v + 1;
        return true;
    case ValueKind::Binary: {
        if (left < 1) return false;
        std::size_t n = data[v];
        if (left - 1 < n) return false;
        scratch.clear();
        append_hex(scratch, data + v + 1, n);
        value.set_binary(scratch);
        pos = v + 1 + n;
        return true;
    }
    }
    return true;
}

// A stretch of a binary file walked from a place guessed to start a group, lengths only: how
// many groups start before `to`, where the last of them ends, whether it stopped at a 0 EOF, and
// whether its strings are such that the decoder's state changes nothing in them (no group 9, no
// byte outside ASCII), so that reading them without that state gives what the one pass gives.
// With `mark_every` set, it also marks its groups 0 that frame sections and, at least that many
// bytes apart, those a run of records may begin at.
struct BinaryMark {
    std::size_t pos = 0;    // where the group begins
    std::size_t index = 0;  // its place among the stretch's groups
    std::size_t value = 0;  // where its name begins
    bool framing = false;
};
struct BinaryStretch {
    std::size_t from = 0, to = 0;
    std::size_t groups = 0, end = 0, at = 0;
    bool whole = false;  // walked to `to` (or to a 0 EOF) without the file ending inside a group
    bool plain = true;
    bool eof = false;
    std::size_t last_variable = std::string::npos;  // where its last group 9 that names $ACADVER or $DWGCODEPAGE begins
    std::size_t mark_every = 0;
    std::vector<BinaryMark> marks;
};

// A record name a run of records may begin at: one that no POLYLINE or INSERT takes into its own.
bool run_starts_at(std::string_view name) {
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z' && name != "VERTEX" && name != "ATTRIB" && name != "SEQEND";
}

bool framing_name(std::string_view v) {
    auto same = [v](std::string_view word) {
        return v.size() == word.size() && std::equal(v.begin(), v.end(), word.begin(), [](char a, char b) {
                   return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
               });
    };
    return same("SECTION") || same("ENDSEC") || same("EOF");
}

// The length of the string at `p` up to its NUL, with `left` bytes readable there, or npos when
// no NUL ends it; `ascii`: whether its bytes all lie below 0x80. Most strings of a file are short:
// one compare finds their end.
BRIVOK_DXF_INLINE std::size_t binary_string_length(const unsigned char* p, std::size_t left, bool& ascii) noexcept {
#if defined(__SSE2__)
    if (left >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())))) {
            const unsigned at = static_cast<unsigned>(std::countr_zero(nul));
            ascii = (static_cast<unsigned>(_mm_movemask_epi8(block)) & ((1u << at) - 1)) == 0;
            return at;
        }
    }
#endif
    const auto* nul = static_cast<const unsigned char*>(std::memchr(p, 0, left));
    if (nul == nullptr) return std::string::npos;
    const auto n = static_cast<std::size_t>(nul - p);
    ascii = brivok_base::utf8::is_ascii(std::string_view(reinterpret_cast<const char*>(p), n));
    return n;
}

void walk_binary(std::string_view bytes, BinaryStretch& st) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t pos = st.from;
    std::size_t groups = 0;
    bool plain = true;
    std::size_t next_mark = st.from;
    auto stop = [&](bool whole) {
        st.groups = groups;
        st.end = pos;
        st.plain = plain;
        st.whole = whole;
    };
    while (pos < st.to) {
        if (size - pos < 2) return stop(false);
        auto raw = load_le<std::uint16_t>(data + pos);
        std::size_t v = pos + 2;
        if (raw == 255) {
            if (size - pos < 4) return stop(false);
            raw = load_le<std::uint16_t>(data + pos + 2);
            v = pos + 4;
        }
        const auto code = static_cast<std::int32_t>(static_cast<std::int16_t>(raw));
        const std::size_t left = size - v;
        std::size_t len = 0;
        switch (kind_of(code)) {
        case ValueKind::Text: {
            bool ascii = true;
            const std::size_t n = binary_string_length(data + v, left, ascii);
            if (n == std::string::npos) return stop(false);
            const std::string_view s(bytes.data() + v, n);
            plain = plain && code != 9 && ascii;
            // Only these variables change how strings decode (other groups 9 are texts of a line
            // type's shapes and the like); one that needs decoding may be either.
            if (code == 9 && (!ascii || s.find("$ACADVER") != std::string_view::npos || s.find("$DWGCODEPAGE") != std::string_view::npos))
                st.last_variable = pos;
            len = s.size() + 1;
            // A record name that decoding or an escape could turn into EOF: left to the one pass.
            if (code == 0 && (!ascii || s.find('\\') != std::string_view::npos)) return stop(false);
            if (code == 0 && st.mark_every != 0) {
                if (framing_name(s)) {
                    st.marks.push_back({pos, groups, v, true});
                } else if (pos >= next_mark && run_starts_at(s)) {
                    st.marks.push_back({pos, groups, v, false});
                    next_mark = pos + st.mark_every;
                }
            }
            if (code == 0 && s == "EOF") {
                ++groups;
                pos = v + len;
                st.eof = true;
                return stop(true);
            }
            break;
        }
        case ValueKind::Real:
        case ValueKind::Int64: len = 8; break;
        case ValueKind::Int16: len = 2; break;
        case ValueKind::Int32: len = 4; break;
        case ValueKind::Bool: len = 1; break;
        case ValueKind::Binary:
            if (left < 1) return stop(false);
            len = 1 + std::size_t{data[v]};
            break;
        }
        if (left < len) return stop(false);
        pos = v + len;
        ++groups;
    }
    stop(true);
}

// A place at or after `from` that looks like the start of a record: group 0 (two zero bytes), a
// name of capitals, digits and underscores ended by a NUL, and a group that begins a record's
// body. Only a guess: the walk of the
// stretch before it confirms it.
std::size_t guess_binary_record(std::string_view bytes, std::size_t from) {
    const std::size_t size = bytes.size();
    const std::size_t last = std::min(size, from + kCutSearch);
    for (std::size_t i = from; i + 3 < last; ++i) {
        if (bytes[i] != '\0' || bytes[i + 1] != '\0') continue;
        std::size_t j = i + 2;
        while (j < size && j - i < 40 &&
               ((bytes[j] >= 'A' && bytes[j] <= 'Z') || (bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == '_'))
            ++j;
        if (j == i + 2 || j + 2 >= size || bytes[j] != '\0') continue;
        // A record goes on with its handle, owner, subclass, group or layer.
        const auto next = load_le<std::uint16_t>(reinterpret_cast<const unsigned char*>(bytes.data()) + j + 1);
        if (next == 5 || next == 100 || next == 330 || next == 102 || next == 8) return i;
    }
    return std::string::npos;
}

// The stretches of a large binary file walked side by side, each from a guessed record start,
// the guesses confirmed in order (a stretch must end exactly where the next begins, else the next
// is walked again from there): those up to
// the 0 EOF or the end of the file, each with the place of its first group in the whole list.
// None where a guess fails or a stretch but the first meets the decoder's state: with `plain`, any
// string it would decode (they are read without the state), else a group 9 naming a variable of
// the decoding (they are read with
// the state the first gives; `first_cut` then ends the first stretch early, so that it holds the
// header and little more).
struct BinaryWalk {
    std::vector<BinaryStretch> parts;
    std::uint64_t total = 0;
};
std::optional<BinaryWalk> walk_stretches(std::string_view bytes, std::size_t most, std::size_t piece, std::size_t mark_every,
                                         bool plain, std::size_t first_cut = 0) {
    const std::size_t wanted = std::min(most, bytes.size() / piece);
    if (wanted < 2) return std::nullopt;
    std::vector<std::size_t> guesses;
    if (first_cut != 0 && first_cut < bytes.size() / wanted) guesses.push_back(first_cut);
    for (std::size_t k = 1; k < wanted; ++k) guesses.push_back(bytes.size() * k / wanted);
    std::vector<BinaryStretch> parts(1);
    for (std::size_t at : guesses) {
        const std::size_t c = guess_binary_record(bytes, at);
        if (c == std::string::npos || c <= parts.back().from) continue;
        parts.back().to = c;
        parts.emplace_back().from = c;
    }
    if (parts.size() < 2) return std::nullopt;
    parts.back().to = bytes.size();
    for (BinaryStretch& p : parts) p.mark_every = mark_every;
    const std::size_t n = parts.size();
    brivok_base::parallel_each(n, [&](std::size_t k) { walk_binary(bytes, parts[k]); });
    std::size_t used = 0;
    std::uint64_t total = 0;
    while (used < n) {
        if (used > 0 && parts[used - 1].end != parts[used].from) {
            // A guess that fell inside a group (a value that looks like a record start): the
            // stretch walked again from where the one before it truly ends.
            BinaryStretch again;
            again.from = parts[used - 1].end;
            again.to = std::max(parts[used].to, again.from);
            again.mark_every = mark_every;
            parts[used] = std::move(again);
            walk_binary(bytes, parts[used]);
        }
        const BinaryStretch& p = parts[used];
        // The first stretch is read with the state; the others must not need it.
        if (!p.whole || (used > 0 && (plain ? !p.plain : p.last_variable != std::string::npos))) return std::nullopt;
        parts[used].at = total;
        total += p.groups;
        ++used;
        if (p.eof) break;
    }
    // The last stretch must end the file or its list.
    if (!parts[used - 1].eof && parts[used - 1].end != bytes.size()) return std::nullopt;
    parts.resize(used);
    return BinaryWalk{std::move(parts), total};
}

// Groups of the whole list left out of a fill: [from, to) by their places, the first beginning
// at byte `begin` and the one at `to` at byte `end`. None by default.
struct BinarySkip {
    std::uint64_t from = UINT64_MAX, to = UINT64_MAX;
    std::size_t begin = 0, end = 0;
};

// The groups of a walked stretch read into `out`, each at its place in the whole list less the
// groups skipped; false where it does not read as it was walked. With `with`, its strings are
// decoded so (the first stretch's are decoded from the start of the file); with `ends`, that is
// set to the decoding it ends with. Only the last may end with the decoding's state astir.
bool read_stretch(std::string_view bytes, const BinaryStretch& p, Tag* out, const BinarySkip& skip, const BinaryDecoding* with,
                  BinaryDecoding* ends, bool last) {
    try {
        codepage::BinaryText strings;
        if (with != nullptr) {
            strings.decoder = with->decoder;
            strings.utf8 = with->utf8;
        }
        std::string scratch;
        auto read = [&](std::size_t& pos, std::uint64_t g, std::uint64_t stop) {
            for (; g < stop; ++g) {
                Tag& t = out[g < skip.from ? g : g - (skip.to - skip.from)];
                if (!binary_group(bytes, pos, t, strings, scratch)) return false;
            }
            return true;
        };
        const std::uint64_t first = p.at, end = p.at + p.groups;
        std::size_t pos = p.from;
        bool good = true;
        if (first < skip.from) {
            good = read(pos, first, std::min(end, skip.from));
            // The part before the skip ends where the skipped groups begin.
            if (end > skip.from) good = good && pos == skip.begin;
        }
        if (good && end > skip.to) {
            if (first < skip.to) pos = skip.end;
            good = read(pos, std::max(first, skip.to), end);
        }
        const bool to_end = end <= skip.from || end > skip.to;
        if (ends != nullptr) *ends = {strings.decoder, strings.utf8};
        // What follows is read without this stretch's state: it must be at rest.
        return good && (!to_end || pos == p.end) && (last || strings.pending == codepage::BinaryText::Pending::Other);
    } catch (...) {
        return false;  // read again by the one pass
    }
}

// The groups of the walked stretches read into `out` side by side (see `read_stretch`).
bool fill_stretches(std::string_view bytes, const std::vector<BinaryStretch>& parts, Tag* out, const BinarySkip& skip) {
    const std::size_t n = parts.size();
    std::vector<char> ok(n, 0);
    brivok_base::parallel_each(n, [&](std::size_t k) { ok[k] = read_stretch(bytes, parts[k], out, skip, nullptr, nullptr, k + 1 == n); });
    return std::find(ok.begin(), ok.end(), 0) == ok.end();
}

// A large binary file read in stretches side by side: walked, then the groups read into their
// places. None where the walk is refused, a stretch meets an error, or the list would pass
// `limit`: the one pass reads it then.
std::optional<TagList> parse_binary_parallel(std::string_view bytes, std::uint64_t limit) {
    auto walk = walk_stretches(bytes, std::min(brivok_base::hardware_threads(), kMaxPieces), kPieceBytes, 0, true);
    if (!walk || walk->total > limit || walk->total == 0) return std::nullopt;
    TagList out;
    try {
        brivok_base::resize_populated(out, walk->total);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!fill_stretches(bytes, walk->parts, out.data(), {})) return std::nullopt;
    return out;
}

}  // namespace

std::expected<TagList, DxfError> parse_binary_with_limit(std::string_view bytes,
                                                         std::uint64_t limit) {
    if (bytes.empty()) return std::unexpected(DxfError::not_dxf());
    if (auto tags = parse_binary_parallel(bytes, limit)) return std::move(*tags);
    const std::size_t size = bytes.size();
    TagList tags;
    // A group takes at least 3 bytes and usually 8 to 12; the list grows if needed.
    tags.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size / 8 + 1, limit + 1)));
    codepage::BinaryText strings;
    std::string scratch;
    std::size_t pos = 0;
    while (pos < size) {
        Tag& tag = tags.emplace_back();
        if (!binary_group(bytes, pos, tag, strings, scratch)) return std::unexpected(DxfError::unexpected_eof());
        if (tags.size() > limit) return std::unexpected(DxfError::too_large(tags.size(), limit));
        if (tag.code == 0 && tag.is(0, "EOF")) break;
    }
    if (tags.empty()) return std::unexpected(DxfError::not_dxf());
    return tags;
}

std::optional<BinaryBody> cut_binary_body(std::string_view bytes, std::uint64_t limit, std::size_t run_bytes) {
    // Stretches enough for the cores to share unequal parts (the body is read apart: what is
    // left of some stretches is short), of a few runs each.
    run_bytes = std::max<std::size_t>(run_bytes, 1);
    const std::size_t piece = std::clamp<std::size_t>(run_bytes * 4, 256, kPieceBytes);
    const std::string_view endsec("\0\0ENDSEC\0", 9);  // the group 0 ENDSEC, by its bytes
    const std::size_t header_end = bytes.substr(0, kFirstStretch).find(endsec);
    const std::size_t first_cut = header_end == std::string_view::npos ? 0 : header_end + endsec.size();
    auto walk = walk_stretches(bytes, 4 * brivok_base::hardware_threads(), piece, run_bytes, false, first_cut);
    if (!walk || walk->total > limit || walk->total == 0) return std::nullopt;
    const std::vector<BinaryStretch>& parts = walk->parts;
    BinarySkip body;
    struct Cut {
        std::size_t pos;
        std::uint64_t index;  // the place of its group in the whole list
    };
    std::vector<Cut> cuts;
    bool inside = false, ended = false;
    for (const BinaryStretch& p : parts) {
        for (const BinaryMark& m : p.marks) {
            if (!m.framing) {
                if (inside && m.pos > body.begin) cuts.push_back({m.pos, p.at + m.index});
                continue;
            }
            const std::string_view name(bytes.data() + m.value);  // the walk saw its NUL
            if (inside) {
                // The first group that frames sections after the body's start must be its end.
                if (name != "ENDSEC") return std::nullopt;
                body.to = p.at + m.index;
                body.end = m.pos;
                ended = true;
                break;
            }
            if (name != "SECTION") continue;
            std::size_t after = m.value + name.size() + 1;
            Tag next;
            codepage::BinaryText strings;
            std::string scratch;
            if (!binary_group(bytes, after, next, strings, scratch) || !next.is(2, "ENTITIES")) continue;
            body.from = p.at + m.index + 2;
            body.begin = after;
            inside = true;
        }
        if (ended) break;
    }
    if (!ended || body.from >= body.to) return std::nullopt;
    // The body is read with the decoding the first stretch ends with: no variable of the decoding
    // may follow its start there (the other stretches hold none).
    if (parts[0].last_variable != std::string::npos && parts[0].last_variable >= body.begin) return std::nullopt;
    BinaryBody out;
    out.body_at = body.from;
    out.body_groups = body.to - body.from;
    cuts.insert(cuts.begin(), {body.begin, body.from});
    cuts.push_back({body.end, body.to});
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        out.runs.push_back(bytes.substr(cuts[i].pos, cuts[i + 1].pos - cuts[i].pos));
        out.run_groups.push_back(cuts[i + 1].index - cuts[i].index);
    }
    // The first stretch (the header, where the file has its end near the start) read first, apart:
    // the others take the decoding it ends with.
    const BinaryStretch& head = parts[0];
    const std::uint64_t head_end = head.at + head.groups;
    const std::uint64_t head_rest =
        std::min(head_end, body.from) - std::min(head.at, body.from) + std::max(head_end, body.to) - std::max(head.at, body.to);
    TagList head_groups(head_rest);
    if (!read_stretch(bytes, head, head_groups.data(), body, nullptr, &out.decoding, parts.size() == 1)) return std::nullopt;
    // Then the rest side by side.
    try {
        brivok_base::resize_populated(out.rest, walk->total - (body.to - body.from));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    std::move(head_groups.begin(), head_groups.end(), out.rest.begin());
    const std::size_t n = parts.size();
    std::vector<char> ok(n, 1);
    brivok_base::parallel_each(n - 1, [&](std::size_t k) {
        ok[k + 1] = read_stretch(bytes, parts[k + 1], out.rest.data(), body, &out.decoding, nullptr, k + 2 == n);
    });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return std::nullopt;
    return out;
}

namespace {

codepage::BinaryText decoding_strings(const BinaryDecoding& decoding) {
    codepage::BinaryText strings;
    strings.decoder = decoding.decoder;
    strings.utf8 = decoding.utf8;
    return strings;
}

}  // namespace

bool tokenize_binary_run(std::string_view run, const BinaryDecoding& decoding, TagList& tags) {
    codepage::BinaryText strings = decoding_strings(decoding);
    std::string scratch;
    for (std::size_t pos = 0; pos < run.size();)
        if (!binary_group(run, pos, tags.emplace_back(), strings, scratch)) return false;
    return true;
}

std::vector<std::size_t> record_cuts(std::span<const Tag> tags, std::size_t parts) {
    std::vector<std::size_t> at(parts + 1, tags.size());
    at[0] = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t i = std::max(tags.size() * k / parts, at[k - 1]);
        while (i < tags.size() && tags[i].code != 0) ++i;
        at[k] = i;
    }
    return at;
}

bool frames_sections(const Tag& t) {
    return t.code == 0 && (t.value.is_text() || t.value.is_binary()) && framing_name(t.value.text());
}

namespace {

// A flat list as `section_bounds` walks it.
struct Flat {
    std::span<const Tag> tags;
    std::size_t size() const { return tags.size(); }
    const Tag& operator[](std::size_t i) const { return tags[i]; }
    std::size_t next_zero(std::size_t i) const {
        while (i < tags.size() && tags[i].code != 0) ++i;
        return i;
    }
};

}  // namespace

std::vector<Section> sections(std::span<const Tag> tags) {
    std::vector<Section> out;
    for (SectionBounds& b : section_bounds(Flat{tags}))
        out.push_back({std::move(b.name), tags.subspan(b.from, b.to - b.from), b.end, b.resumed});
    return out;
}

Records records(std::span<const Tag> tags) {
    Records r;
    r.items_.reserve(static_cast<std::size_t>(
        std::count_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 0; })));
    const std::size_t n = tags.size();
    std::size_t i = 0;
    while (i < n && tags[i].code != 0) ++i;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && tags[j].code != 0) ++j;
        const Tag& head = tags[i];
        std::string_view type;
        if (head.value.is_text() || head.value.is_binary()) {
            type = head.value.text();
        } else {
            r.names_.push_back(head.str());
            type = r.names_.back();
        }
        r.items_.push_back(Record{type, tags.subspan(i + 1, j - i - 1), &head});
        i = j;
    }
    return r;
}

}  // namespace brivok_dxf
