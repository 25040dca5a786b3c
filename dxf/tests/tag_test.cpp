/*
 * Pins down how DXF tag values are classified by group code, converted, copied, compared and
 * printed, mostly through tables of inputs beside their expected results. The checks on printed
 * reals go further: Xorshift supplies bit patterns and decimal_value turns its draws into reals as
 * if typed. The text from format_real is then held against strtod for exactness and against the
 * digits of std::to_chars for shortness and layout. Seeds are fixed and draws happen in a set
 * order, so a failure repeats on the next run; adding or moving a draw changes the values that
 * follow it.
 */
#include "dxf/tag.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dxf/group_code.hpp"

namespace {

using brivok_dxf::format_real;
using brivok_dxf::kind_of;
using brivok_dxf::Tag;
using brivok_dxf::Value;
using brivok_dxf::ValueKind;

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN compares unequal to itself, so checks that involve it go through a converted result, a text
// or Value's own equality, not through a plain comparison of doubles.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

TEST(GroupCode, KindOfFollowsTheTableRowForRow) {
    struct Case {
        std::int32_t code;
        ValueKind kind;
    };
    // Codes sit mostly at the edges of ranges, where an off-by-one in a bound shows: 59 is Real
    // but 60 is Int16, and 169 is Int64 but 170 is Int16. Codes outside the numeric and binary
    // ranges, such as 150, 1072 and the negative ones, fall back to Text.
    const Case cases[] = {
        {0, ValueKind::Text},       {9, ValueKind::Text},       {10, ValueKind::Real},
        {59, ValueKind::Real},      {60, ValueKind::Int16},     {79, ValueKind::Int16},
        {80, ValueKind::Text},      {89, ValueKind::Text},      {90, ValueKind::Int32},
        {99, ValueKind::Int32},     {100, ValueKind::Text},     {109, ValueKind::Text},
        {110, ValueKind::Real},     {149, ValueKind::Real},     {150, ValueKind::Text},
        {160, ValueKind::Int64},    {169, ValueKind::Int64},    {170, ValueKind::Int16},
        {179, ValueKind::Int16},    {180, ValueKind::Text},     {210, ValueKind::Real},
        {239, ValueKind::Real},     {240, ValueKind::Text},     {270, ValueKind::Int16},
        {289, ValueKind::Int16},    {290, ValueKind::Bool},     {299, ValueKind::Bool},
        {300, ValueKind::Text},     {309, ValueKind::Text},     {310, ValueKind::Binary},
        {319, ValueKind::Binary},   {320, ValueKind::Text},     {369, ValueKind::Text},
        {370, ValueKind::Int16},    {389, ValueKind::Int16},    {390, ValueKind::Text},
        {399, ValueKind::Text},     {400, ValueKind::Int16},    {409, ValueKind::Int16},
        {410, ValueKind::Text},     {420, ValueKind::Int32},    {430, ValueKind::Text},
        {440, ValueKind::Int32},    {459, ValueKind::Int32},    {460, ValueKind::Real},
        {469, ValueKind::Real},     {470, ValueKind::Text},     {481, ValueKind::Text},
        {482, ValueKind::Text},     {999, ValueKind::Text},     {1000, ValueKind::Text},
        {1003, ValueKind::Text},    {1004, ValueKind::Binary},  {1005, ValueKind::Text},
        {1009, ValueKind::Text},    {1010, ValueKind::Real},    {1059, ValueKind::Real},
        {1060, ValueKind::Int16},   {1070, ValueKind::Int16},   {1071, ValueKind::Int32},
        {1072, ValueKind::Text},    {-1, ValueKind::Text},      {-5, ValueKind::Text},
        {INT32_MIN, ValueKind::Text}, {INT32_MAX, ValueKind::Text},
    };
    for (const Case& c : cases) EXPECT_EQ(kind_of(c.code), c.kind) << c.code;
}

TEST(Value, TextConvertsLeniently) {
    struct Case {
        std::string text;
        std::int64_t i;
        double f;
    };
    // Surrounding blanks are ignored, but a stray character inside rejects the whole text, so
    // "42abc" and "1 000" give 0 rather than a prefix. Integers may be written as reals and are
    // cut toward zero: "-3.9" gives -3. Values out of range stop at the nearest 64-bit limit.
    // Infinities do so too as integers, yet read as 0.0 when a real is asked for.
    const Case cases[] = {
        {"  42\t", 42, 42.0},
        {"42abc", 0, 0.0},
        {"1.5e2", 150, 150.0},
        {"3.9", 3, 3.9},
        {"-3.9", -3, -3.9},
        {"1e3", 1000, 1000.0},
        {"+7", 7, 7.0},
        {"99999999999999999999", i64_max, 99999999999999999999.0},
        {"-99999999999999999999", i64_min, -99999999999999999999.0},
        {"9223372036854775807", i64_max, 9223372036854775807.0},
        {"-9223372036854775808", i64_min, -9223372036854775808.0},
        {"inf", i64_max, 0.0},
        {"-Infinity", i64_min, 0.0},
        {"NaN", 0, 0.0},
        {"letters", 0, 0.0},
        {"", 0, 0.0},
        {"-", 0, 0.0},
        {"0x10", 0, 0.0},
        {"1 000", 0, 0.0},
        {"\xc2\xa0" "5\xe3\x80\x80", 5, 5.0},  // no-break space, ideographic space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Value v = Value::text(c.text);
        EXPECT_EQ(v.as_i64(), c.i);
        EXPECT_EQ(v.as_f64(), c.f);
        EXPECT_EQ(v.as_str(), c.text);  // text stays as stored, untrimmed
    }
}

TEST(Value, NumbersBooleansAndBinaryConvert) {
    // 1e300 lies far outside 64 bits, where a plain cast from double would be undefined behaviour,
    // so the conversion has to clamp before casting.
    EXPECT_EQ(Value::real(1e300).as_i64(), i64_max);
    EXPECT_EQ(Value::real(-1e300).as_i64(), i64_min);
    // A non-finite real gives integer 0, unlike the text "inf", which gives the largest integer.
    // The two paths differ on purpose in these tables and should not be merged without changing
    // both expectations.
    for (double d : {nan, inf, -inf}) {
        EXPECT_EQ(Value::real(d).as_i64(), 0);
        EXPECT_EQ(Value::real(d).as_f64(), 0.0);
        EXPECT_EQ(Value::real(d).as_str(), "0.0");
    }
    EXPECT_EQ(Value::real(-2.7).as_i64(), -2);
    EXPECT_EQ(Value::real(2.5).as_str(), "2.5");

    for (bool b : {true, false}) {
        Value v = Value::boolean(b);
        EXPECT_EQ(v.as_str(), b ? "1" : "0");
        EXPECT_EQ(v.as_i64(), b ? 1 : 0);
        EXPECT_EQ(v.as_f64(), b ? 1.0 : 0.0);
    }
    EXPECT_EQ(Value::integer(-5).as_str(), "-5");
    EXPECT_EQ(Value::integer(0).as_str(), "0");
    EXPECT_EQ(Value::integer(i64_min).as_str(), "-9223372036854775808");
    // The largest integer has no exact double; both sides round to 2^63, so the comparison holds
    // despite the lost low bits.
    EXPECT_EQ(Value::integer(i64_max).as_f64(), 9223372036854775807.0);

    Value b = Value::binary("00ff10");
    // Binary data has no numeric reading: its hex digits are not parsed as a number, even when
    // they would form one.
    EXPECT_EQ(b.as_i64(), 0);
    EXPECT_EQ(b.as_f64(), 0.0);
    EXPECT_EQ(b.as_str(), "00ff10");
}

TEST(Value, StringsInlineAndOnTheHeapCopyAndMove) {
    // Lengths 18 and 19 are neighbours so that a change of storage between them is crossed by a
    // single byte. If the inline capacity changes, this pair has to move with it to keep testing
    // the edge.
    std::string sizes[] = {"", "a", std::string(18, 'x'), std::string(19, 'y'), std::string(5000, 'z')};
    for (const std::string& s : sizes) {
        SCOPED_TRACE(s.size());
        Value v = Value::text(s);
        EXPECT_EQ(v.text(), s);
        Value copy = v;
        EXPECT_EQ(copy.text(), s);
        EXPECT_EQ(copy, v);
        Value moved = std::move(copy);
        EXPECT_EQ(moved.text(), s);
        copy = moved;  // assigning into a moved-from value
        EXPECT_EQ(copy.text(), s);
        copy = Value::real(1.0);  // replacing a string frees it (checked under sanitizers)
        EXPECT_EQ(copy.real(), 1.0);
        moved = moved;  // self-assignment keeps the value
        EXPECT_EQ(moved.text(), s);
    }
    // Embedded NUL bytes are kept.
    std::string with_nul("a\0b", 3);
    // The string was built with an explicit length of 3; from a bare literal it would have stopped
    // at the NUL and the test would compare just "a".
    EXPECT_EQ(Value::text(with_nul).text(), with_nul);
}

TEST(Value, EqualityIsExactVariantAndBits) {
    EXPECT_NE(Value::text("1"), Value::integer(1));
    EXPECT_NE(Value::text("AB"), Value::binary("AB"));
    // Reals are compared by their bits: a NaN equals the same NaN, while 0.0 and -0.0 differ, the
    // reverse of what == on doubles gives.
    EXPECT_EQ(Value::real(nan), Value::real(nan));
    EXPECT_NE(Value::real(0.0), Value::real(-0.0));
    EXPECT_EQ(Tag::integer(70, 3), Tag::integer(70, 3));
    EXPECT_NE(Tag::integer(70, 3), Tag::integer(71, 3));
}

TEST(Tag, IsMatchesCodeAndTextExactly) {
    EXPECT_TRUE(Tag::text(0, "EOF").is(0, "EOF"));
    EXPECT_FALSE(Tag::text(0, "eof").is(0, "EOF"));
    EXPECT_FALSE(Tag::text(0, "EOF ").is(0, "EOF"));
    EXPECT_FALSE(Tag::text(1, "EOF").is(0, "EOF"));
    // The code matches here, so the false result comes from the value being an integer: a match
    // needs a text value.
    EXPECT_FALSE(Tag::integer(0, 0).is(0, ""));
}

// A list grown by unset groups and filled by moves into them holds the moved groups, whatever
// their values (a string on the heap among them changes owner once), and those moved from are
// left empty texts; growing past the list's room keeps the groups it held.
TEST(TagList, GrownUnsetAndMovedIntoHoldsTheGroupsMoved) {
    const std::vector<Tag> groups = {Tag::text(0, "LINE"),           Tag::text(1, std::string(300, 'h')),
                                     Tag::real(10, -2.5),             Tag::integer(70, i64_min),
                                     Tag::boolean(290, true),         Tag::binary(310, "00FF"),
                                     Tag::text(8, std::string(18, 'x'))};
    // Nine groups end up in the list. A reservation of 2 is meant to be outgrown by the seven
    // added ones, and 64 holds them without moving the first two.
    for (const std::size_t room : {std::size_t{2}, std::size_t{64}}) {
        SCOPED_TRACE(room);
        brivok_dxf::TagList list;
        list.reserve(room);
        list.push_back(Tag::text(0, "SECTION"));
        list.push_back(Tag::text(2, std::string(40, 'e')));
        // Works on a copy because the move empties its source, and the untouched groups are needed
        // afterwards as the expected result.
        std::vector<Tag> run = groups;
        // Until the move below has filled them, elements 2 to 8 hold nothing that may be read, so
        // just the size is checked in between.
        brivok_dxf::grow_unset(list, run.size());
        ASSERT_EQ(list.size(), 2 + run.size());
        // The address is taken after growing, since growth may have moved the list to new storage.
        brivok_dxf::move_into_unset(run.data(), run.size(), list.data() + 2);
        EXPECT_EQ(list[0], Tag::text(0, "SECTION"));
        EXPECT_EQ(list[1], Tag::text(2, std::string(40, 'e')));
        // This form of std::equal takes the second range's length on trust; the size assertion
        // above keeps it within the list.
        EXPECT_TRUE(std::equal(groups.begin(), groups.end(), list.begin() + 2));
        for (const Tag& t : run) EXPECT_EQ(t, Tag());
    }
}

TEST(FormatReal, ShortestPositionalText) {
    struct Case {
        double d;
        std::string text;
    };
    // Whole numbers keep a ".0" and small ones are written out in zeros: 2.5e-6 has digits 25 and
    // exponent -6, so five zeros follow the point, giving 0.0000025. The extremes show how long a
    // text can get: the largest double takes 17 digits and 292 zeros before its point. Non-finite
    // values become "0.0" and lose their sign.
    const Case cases[] = {
        {1.0, "1.0"},
        {100.0, "100.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.5e-6, "0.0000025"},
        {-123.456, "-123.456"},
        {0.30000000000000004, "0.30000000000000004"},
        {-0.000001, "-0.000001"},
        {999999999.999999, "999999999.999999"},
        {1234.5678, "1234.5678"},
        {-5.0, "-5.0"},
        {123456789012345.0, "123456789012345.0"},
        {-999999999999999.0, "-999999999999999.0"},
        {1e14, "100000000000000.0"},
        {1e15, "1000000000000000.0"},
        {4503599627370497.0, "4503599627370497.0"},
        {1e21, "1" + std::string(21, '0') + ".0"},
        {5e-324, "0." + std::string(323, '0') + "5"},
        {1.7976931348623157e308, "17976931348623157" + std::string(292, '0') + ".0"},
        {inf, "0.0"},
        {-inf, "0.0"},
        {nan, "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_real(c.d), c.text) << c.d;
}

TEST(FormatReal, ReadsBackExactly) {
    // A fixed-seed walk over bit patterns: every finite double must come back unchanged.
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 20000; ++i) {
        // Each of the three steps can be undone, so a nonzero state cannot turn into zero, where
        // the walk would stay stuck.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double d = std::bit_cast<double>(x);
        if (!std::isfinite(d)) continue;
        std::string s = format_real(d);
        // Checked apart from the round trip, because strtod would accept an exponent as well.
        ASSERT_EQ(s.find('e'), std::string::npos) << s;
        // Comparing bits instead of values also catches a lost minus sign on -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(s.c_str(), nullptr)),
                  std::bit_cast<std::uint64_t>(d))
            << s;
    }
}

// The significant digits of a real's text: no sign, point, leading or trailing zeros.
std::string significant(std::string_view s) {
    std::string digits;
    // A zero counts once another digit has been seen, so "0.0000025" gives "25". Zeros at the end
    // are then dropped, so "100.0" gives "1", and zero itself gives an empty text.
    for (char c : s)
        if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) digits += c;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits;
}

// A fixed sequence of arbitrary 64-bit numbers.
struct Xorshift {
    // Must start nonzero: from zero the steps below yield zero for ever.
    std::uint64_t x;
    std::uint64_t operator()() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    }
};

// The value read from a text of `whole` and `decimals` arbitrary decimals, as typed coordinates are.
double decimal_value(Xorshift& next, bool negative, std::uint64_t whole, int decimals) {
    char text[64];
    // The width comes from `decimals` and pads with zeros: a draw of 45 with 3 decimals becomes
    // ".045", not ".45". Callers pass 1 to 8 decimals, so the text fits the buffer even with a
    // 20-digit whole part.
    std::snprintf(text, sizeof text, "%s%llu.%0*llu", negative ? "-" : "", static_cast<unsigned long long>(whole), decimals,
                  static_cast<unsigned long long>(next() % static_cast<std::uint64_t>(std::pow(10, decimals))));
    // Reading the finished text rounds once, to the double nearest the decimal; adding a whole
    // part and a fraction could round differently.
    return std::strtod(text, nullptr);
}

TEST(FormatReal, FewDecimalsGiveTheShortestDigits) {
    // Values of 1 to 8 decimals at magnitudes around the short-decimal range's bound, and
    // arbitrary bit patterns: each text reads back as the value and has the digits of the
    // shortest round-trip form.
    std::vector<double> values;
    Xorshift next{0x2545F4914F6CDD1DULL};
    for (int i = 0; i < 40000; ++i) {
        const int decimals = 1 + static_cast<int>(next() % 8);
        // Even rounds stay below 1000, while odd ones spread up to 2000000000 and so fall on both
        // sides of 10^9.
        const std::uint64_t whole = next() % (i % 2 == 0 ? 1000 : 2000000000);
        values.push_back(decimal_value(next, i % 3 == 0, whole, decimals));
        values.push_back(std::bit_cast<double>(next()));
    }
    for (double d : {1e9, -1e9, 999999999.5, 1e9 - 1e-6, 0.1 + 0.2, 1.0 / 3.0, 1e-7, 5e-7, 0.5, 4.35, 2.675}) values.push_back(d);
    for (double d : values) {
        if (!std::isfinite(d)) continue;
        const std::string s = format_real(d);
        // Needed beside the digit comparison below, which ignores the sign and the place of the
        // point.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(s.c_str(), nullptr)), std::bit_cast<std::uint64_t>(d)) << s;
        char sci[64];
        const auto r = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
        // Cut before the 'e' so that the exponent's digits are not counted. to_chars writes no
        // terminating NUL, so r.ptr marks the end.
        const std::string_view mantissa(sci, static_cast<std::size_t>(std::find(sci, r.ptr, 'e') - sci));
        ASSERT_EQ(significant(s), significant(mantissa)) << s << " " << std::string_view(sci, r.ptr);
    }
}

// The shortest round-trip digits of `d` (as the standard library's shortest scientific form
// gives them) laid out without an exponent: the text format_real must give, byte for byte.
std::string positional(double d) {
    // Comes before the sign is looked at, so negative infinity gives "0.0" without a minus.
    if (!std::isfinite(d)) return "0.0";
    char sci[64];
    const auto r = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
    const std::string_view text(sci, static_cast<std::size_t>(r.ptr - sci));
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    // The exponent has a sign and at least two digits, as in "+02", which stoi reads as 2.
    const int exp = std::stoi(std::string(text.substr(e + 1)));
    // signbit, unlike a test for d < 0, keeps the minus of -0.0.
    std::string out = std::signbit(d) ? "-" : "";
    if (exp < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    const auto whole = static_cast<std::size_t>(exp) + 1;
    // 100.0 has digits "1" and exponent 2, so three whole places are filled as "1", "00" and ".0".
    // Zero comes through here too, as "0" with exponent 0.
    if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0') + ".0";
    // More digits than whole places remain here, so the part after the point is not empty:
    // 1234.5678 has exponent 3 and splits after four digits.
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

TEST(FormatReal, IsTheShortestDigitsLaidOutPositionally) {
    // Values of up to seven decimals on both sides of the magnitudes where short decimals are told
    // apart by scaling (10^9) and whole numbers by their integer (10^15), with their neighbours
    // (which need all their digits); values with about as many zeros after the point as the
    // digits of a real; whole numbers beyond 2^53; and arbitrary bit patterns.
    std::vector<double> values;
    Xorshift next{0x6A09E667F3BCC909ULL};
    for (int i = 0; i < 60000; ++i) {
        const int decimals = 1 + static_cast<int>(next() % 7);
        // The shift is at most 55, so the scale runs from 1 to 2^55 and small magnitudes come up
        // as often as large ones; a single wide modulus would give almost none below 10^9.
        const std::uint64_t scale = std::uint64_t{1} << (next() % 56);
        const std::uint64_t whole = next() % scale;
        const double d = decimal_value(next, i % 2 == 0, whole, decimals);
        values.insert(values.end(), {d, std::nextafter(d, 0.0), std::nextafter(d, inf), std::bit_cast<double>(next())});
    }
    // The factor keeps one digit before the point, so 1.5 with 10 zeros becomes about 1.5e-11,
    // which has ten zeros after the point.
    for (int zeros = 10; zeros <= 22; ++zeros)
        for (double digits : {1.0, 1.5, 1.2345678901234567, 9.999999999999998})
            values.push_back(digits * std::pow(10.0, -zeros - 1));
    // 9007199254740993 is 2^53 + 1, which no double holds; the literal itself rounds to a
    // neighbour, and the expected text follows from that rounded value.
    for (double d : {1e9, 999999999.9999999, 999999999.999999, 1e9 + 0.5, 1e15 - 0.5, 1e15, 1e15 + 2, 9007199254740993.0,
                     123456789012345678.0, 1e22, 1e23, 0.000001, 0.0000015, 5e-7, 0.1 + 0.2, -0.0, 5e-324, 1.7976931348623157e308})
        values.insert(values.end(), {d, -d, std::nextafter(d, 0.0), std::nextafter(d, inf)});
    // Non-finite patterns are not skipped, as both sides give "0.0" for them. A failure prints the
    // bits, which identify the value without relying on any decimal text.
    for (double d : values) ASSERT_EQ(format_real(d), positional(d)) << std::bit_cast<std::uint64_t>(d);
}

}  // namespace
