#include "dxf/tag_reader.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dxf/codepage.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "dxf/tag_writer.hpp"
#include "dxf/tests/kit.hpp"

namespace {

using namespace brivok_dxf;
using brivok_dxf::test::le16;

std::string sentinel() {
    return std::string(reinterpret_cast<const char*>(binary_sentinel.data()), binary_sentinel.size());
}

std::string error_of(std::string_view bytes, std::uint64_t limit = default_group_limit) {
    auto r = parse_with_limit(bytes, limit);
    return r ? "ok" : r.error().message();
}

TEST(ParseErrors, Messages) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    std::string letters(50, 'x');
    const Case cases[] = {
        {"empty", "", "not a DXF file"},
        {"blank lines", "\n  \r\n\n", "not a DXF file"},
        {"sentinel alone", sentinel(), "not a DXF file"},
        {"sentinel and a byte", sentinel() + "x", "unexpected end of file"},
        {"one line", "0", "unexpected end of file"},
        {"one line LF", "0\n", "unexpected end of file"},
        {"bad code", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1O\nAC1032\n", "line 7: bad group code `1O`"},
        {"bad code trimmed", "\n  x y  \r\nv\n", "line 2: bad group code `x y`"},
        {"long code", letters + "\nv\n", "line 1: bad group code `" + letters.substr(0, 40) + "`"},
        {"long multibyte code", std::string(45, '\xc3') + "\n",
         "line 1: bad group code `" + [] {
             std::string s;
             for (int i = 0; i < 40; ++i) s += "\xc3\x83";  // windows-1252 decoded
             return s;
         }() + "`"},
        {"too large for 32 bits", "99999999999\nx\n", "line 1: bad group code `99999999999`"},
        {"fraction", "1.0\nx\n", "line 1: bad group code `1.0`"},
        {"code, value, code", "0\nSECTION\n2\n", "unexpected end of file"},
        {"binary text without NUL", sentinel() + le16(1) + "abc", "unexpected end of file"},
        {"binary short real", sentinel() + le16(10) + "1234567", "unexpected end of file"},
        {"binary short escape", sentinel() + le16(255) + "\x01", "unexpected end of file"},
        {"binary short chunk", sentinel() + le16(310) + "\x05" "ab", "unexpected end of file"},
        {"binary odd byte", sentinel() + le16(70) + le16(1) + "x", "unexpected end of file"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.name;
}

TEST(ParseErrors, LimitIsCheckedOnTheEstimateAndOnTheCount) {
    auto lines = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += i % 2 ? "x\n" : "1\n";
        return s;
    };
    const std::string too_large = "drawing too large: 10 DXF group codes, more than the 9 Brivok reads";
    EXPECT_EQ(error_of(lines(19), 9), too_large);
    EXPECT_EQ(error_of(lines(20), 9), too_large);
    EXPECT_EQ(error_of(lines(18), 9), "ok");
    // Binary files, and decoded text given directly, are checked on the real count.
    TagList ten;
    for (int i = 0; i < 10; ++i) ten.push_back(Tag::integer(70, i));
    EXPECT_EQ(error_of(write_binary(ten, false), 9), too_large);
    EXPECT_EQ(error_of(write_binary(ten, false), 10), "ok");
    auto r = parse_ascii_with_limit(lines(20), 9);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), DxfError::too_large(10, 9));
    EXPECT_EQ(r.error().message(), too_large);
}

TEST(ParseAscii, Lines) {
    auto r = parse("0\nSECTION");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (TagList{Tag::text(0, "SECTION")}));

    // Blank lines between groups are skipped; a blank value line is an empty text; text values
    // keep their blanks and lose every CR before the LF; numeric values are trimmed.
    r = parse("\n\n  1\r\n\r\n\n 8 \n  my layer  \r\r\n 10\n 1.5 \r\n 70\n\t7\n0\nEOF\n99\nignored\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (TagList{Tag::text(1, ""), Tag::text(8, "  my layer  "), Tag::real(10, 1.5),
                           Tag::integer(70, 7), Tag::text(0, "EOF")}));
}

// Old Macintosh files end lines with a CR alone, and edited files mix the kinds: every form
// reads as the LF file does, from the bytes and from decoded text, long enough for the fast
// lanes and short enough for the general path.
TEST(ParseAscii, LineEndsCrLfAndCrLfMixed) {
    std::string lf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 40; ++i) lf += "0\nLINE\n8\nlayer " + std::to_string(i) + "\n10\n1.25\n70\n7\n1\n\n";
    lf += "0\nENDSEC\n0\nEOF\n";
    auto expected = parse(lf);
    ASSERT_TRUE(expected);
    // `pick(k, next_empty)` gives the end of line k; next_empty says that the line after it is
    // empty, where a CR alone followed by an LF alone would read as one CR LF.
    auto replace_lf = [&](auto pick) {
        std::string out;
        std::size_t k = 0;
        for (std::size_t i = 0; i < lf.size(); ++i) {
            if (lf[i] != '\n') {
                out += lf[i];
                continue;
            }
            out += pick(k++, i + 1 < lf.size() && lf[i + 1] == '\n');
        }
        return out;
    };
    const char* mixed[] = {"\r", "\n", "\r\n", "\r\r\n"};
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"CR", replace_lf([](std::size_t, bool) { return "\r"; })},
        {"CR LF", replace_lf([](std::size_t, bool) { return "\r\n"; })},
        {"mixed", replace_lf([&](std::size_t k, bool next_empty) { return next_empty ? "\n" : mixed[k % 4]; })},
        {"CR, no final line end", replace_lf([](std::size_t, bool) { return "\r"; }).substr(0, lf.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = parse(c.bytes);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(*r, *expected);
        auto t = parse_ascii_with_limit(c.bytes, default_group_limit);
        ASSERT_TRUE(t) << t.error().message();
        EXPECT_EQ(*t, *expected);
    }
    // Errors count CR-ended lines, and the size estimate counts their line ends.
    EXPECT_EQ(error_of("0\rSECTION\r2\rHEADER\rx\r"), "line 5: bad group code `x`");
    std::string code_and_crs(20, '\r');
    code_and_crs[0] = '1';
    EXPECT_EQ(error_of(code_and_crs, 9),
              "drawing too large: 10 DXF group codes, more than the 9 Brivok reads");
    // A CR inside a code-page file before the decoding: the windows-1252 text still decodes.
    auto cp = parse("0\rSECTION\r2\rHEADER\r9\r$DWGCODEPAGE\r3\rANSI_1252\r0\rENDSEC\r0\rSECTION\r"
                    "2\rENTITIES\r0\rTEXT\r1\rcaf\xe9\r0\rENDSEC\r0\rEOF\r");
    ASSERT_TRUE(cp) << cp.error().message();
    EXPECT_EQ((*cp)[8], Tag::text(1, "caf\xc3\xa9"));
}

// The look before tokenizing tells an all-ASCII text from one that needs its UTF-8 checked, in
// blocks and in the bytes after the last block: a byte above 0x7F is seen wherever it lies, and
// a code-page byte is decoded, a UTF-8 character kept, with LF and with bare CR line ends.
TEST(ParseAscii, BytesAboveAsciiAnywhereInTheText) {
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"windows-1252", "caf\xe9"}, {"UTF-8", "caf\xc3\xa9"}};
    for (const auto& c : cases) {
        for (const char* end : {"\n", "\r"}) {
            for (std::size_t pad = 0; pad <= 40; ++pad) {
                SCOPED_TRACE(std::string(c.name) + (end[0] == '\r' ? " CR " : " LF ") + std::to_string(pad));
                std::string text;
                for (const char* line : {"0", "SECTION", "2", "HEADER", "9", "$DWGCODEPAGE", "3", "ANSI_1252", "0", "ENDSEC", "0",
                                         "SECTION", "2", "ENTITIES", "0", "TEXT", "1"})
                    text += std::string(line) + end;
                // The byte lands at each place in a block, and the last time among the few bytes
                // after the last block.
                text += std::string(pad, 'x') + c.value + end + "0" + end + "EOF" + end;
                auto r = parse(text);
                ASSERT_TRUE(r) << r.error().message();
                ASSERT_EQ(r->size(), 10u);
                EXPECT_EQ((*r)[8], Tag::text(1, std::string(pad, 'x') + "caf\xc3\xa9"));
            }
        }
    }
}

TEST(ParseAscii, ValuesByKind) {
    struct Case {
        int code;
        const char* line;
        Value value;
    };
    const Case cases[] = {
        {70, "3.7", Value::integer(3)},
        {70, "abc", Value::integer(0)},
        {70, "100000", Value::integer(100000)},
        {70, "-1e300", Value::integer(INT64_MIN)},
        {70, "inf", Value::integer(INT64_MAX)},
        {70, "", Value::integer(0)},
        {160, "-9223372036854775808", Value::integer(INT64_MIN)},
        {290, "2", Value::boolean(true)},
        {290, "0.0", Value::boolean(false)},
        {290, "1.0", Value::boolean(false)},
        {290, "yes", Value::boolean(false)},
        {290, "", Value::boolean(false)},
        {10, "1e400", Value::real(0.0)},
        {10, "nan", Value::real(0.0)},
        {10, "x", Value::real(0.0)},
        {10, "-2.5E-3", Value::real(-2.5e-3)},
        {310, " 00ff ", Value::binary("00ff")},
        {1, " \\U+00E9 ", Value::text(" \xc3\xa9 ")},
        {-1, "neg", Value::text("neg")},
        {1072, "12", Value::text("12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.line);
        auto r = parse(std::to_string(c.code) + "\n" + c.line + "\n");
        ASSERT_TRUE(r) << r.error().message();
        ASSERT_EQ(r->size(), 1u);
        EXPECT_EQ((*r)[0].code, c.code);
        EXPECT_EQ((*r)[0].value, c.value);
    }
}

// A file saved by a text editor may begin with a UTF-8 byte order mark: it is no part of the
// first group code, with either line end; one further down is text like any other.
TEST(ParseAscii, ALeadingByteOrderMarkIsDropped) {
    for (std::string_view end : {"\n", "\r\n"}) {
        const std::string nl(end);
        auto r = parse(std::string(kUtf8Bom) + "  0" + nl + "SECTION" + nl + "1" + nl + std::string(kUtf8Bom) + "x" + nl);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(*r, (TagList{Tag::text(0, "SECTION"), Tag::text(1, std::string(kUtf8Bom) + "x")}));
    }
    // Only one mark is the editor's.
    EXPECT_FALSE(parse(std::string(kUtf8Bom) + std::string(kUtf8Bom) + "0\nEOF\n"));
}

TEST(ParseAscii, DecodesTheFileCodePage) {
    auto r = parse("  9\n$DWGCODEPAGE\n  3\nANSI_1251\n  8\n\xe9\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->back(), Tag::text(8, "\xd0\xb9"));
}

TEST(ParseBinary, Layout) {
    std::string b = sentinel();
    b += le16(255) + le16(10) + std::string(8, '\0');  // escaped code 10
    b += le16(0xFFFF) + std::string("neg\0", 4);        // code -1, text
    b += le16(310) + "\x03\x01\xab\xff";                // binary chunk
    double nan = std::nan("");
    b += le16(20);
    b.append(reinterpret_cast<const char*>(&nan), 8);
    b += le16(290) + "\x07";
    b += le16(160) + std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    b += le16(0) + std::string("EOF\0", 4) + le16(70) + "junk after EOF";
    auto r = parse(b);
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->size(), 7u);
    EXPECT_EQ((*r)[0], Tag::real(10, 0.0));
    EXPECT_EQ((*r)[1], Tag::text(-1, "neg"));
    EXPECT_EQ((*r)[2], Tag::binary(310, "01ABFF"));
    EXPECT_TRUE(std::isnan((*r)[3].value.real()));
    EXPECT_EQ((*r)[4], Tag::boolean(290, true));
    EXPECT_EQ((*r)[5], Tag::integer(160, -1));
    EXPECT_EQ((*r)[6], Tag::text(0, "EOF"));
    // Ending exactly after a group without 0 EOF is fine.
    auto r2 = parse(sentinel() + le16(70) + le16(-2));
    ASSERT_TRUE(r2);
    EXPECT_EQ(*r2, (TagList{Tag::integer(70, -2)}));
}

TEST(ParseBinary, DecodesStringsByCodePageAndEscapes) {
    std::string b = sentinel();
    for (auto [code, s] : std::initializer_list<std::pair<int, std::string_view>>{
             {9, "$ACADVER"}, {1, "AC1018"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}, {8, "\xe9"},
             {1, "\\U+00E9"}}) {
        b += le16(code);
        b += s;
        b += '\0';
    }
    auto r = parse(b);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[4], Tag::text(8, "\xd0\xb9"));
    EXPECT_EQ((*r)[5], Tag::text(1, "\xc3\xa9"));
}

TEST(Sections, CutIntoViews) {
    TagList tags = {
        Tag::text(999, "before"), Tag::text(0, "SECTION"), Tag::text(2, "HEADER"),
        Tag::text(9, "$ACADVER"), Tag::text(1, "AC1032"),  Tag::text(0, "ENDSEC"),
        Tag::text(0, "SECTION"),  Tag::text(2, "BLOCKS"),  Tag::text(0, "ENDSEC"),
        Tag::text(0, "section"),  Tag::text(0, "SECTION"), Tag::text(2, "ENTITIES"),
        Tag::text(0, "LINE"),     Tag::text(0, "EOF"),
    };
    auto s = sections(tags);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "HEADER");
    ASSERT_EQ(s[0].tags.size(), 2u);
    EXPECT_EQ(s[0].tags.data(), &tags[3]);  // a view, not a copy
    EXPECT_EQ(s[1].name, "BLOCKS");
    EXPECT_TRUE(s[1].tags.empty());
    EXPECT_EQ(s[2].name, "ENTITIES");  // no ENDSEC: runs to the 0 EOF, which is not content
    EXPECT_EQ(s[2].tags.size(), 1u);
    EXPECT_EQ(s[2].end, SectionEnd::Eof);
    EXPECT_EQ(s[0].end, SectionEnd::Endsec);

    // Without a name the groups start right after 0 SECTION.
    TagList nameless = {Tag::text(0, "SECTION"), Tag::text(9, "$X"), Tag::text(0, "ENDSEC"),
                        Tag::text(0, "SECTION")};
    s = sections(nameless);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].name, "");
    EXPECT_EQ(s[0].tags.size(), 1u);
    EXPECT_EQ(s[1].tags.size(), 0u);
}

// Damaged structure: a stray ENDSEC inside a section, a section closed by the next one, a list
// that ends inside a section.
TEST(Sections, DamagedStructureLosesNoRecord) {
    TagList tags = {
        Tag::text(0, "SECTION"), Tag::text(2, "ENTITIES"), Tag::text(0, "LINE"), Tag::text(0, "ENDSEC"),
        Tag::text(0, "ENDSEC"),  Tag::text(999, "note"),   Tag::text(0, "CIRCLE"), Tag::text(8, "0"),
        Tag::text(0, "ENDSEC"),  Tag::text(0, "SECTION"),  Tag::text(2, "BLOCKS"), Tag::text(0, "BLOCK"),
        Tag::text(0, "SECTION"), Tag::text(2, "OBJECTS"),  Tag::text(0, "LAYOUT"),
    };
    auto s = sections(tags);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].name, "ENTITIES");
    EXPECT_FALSE(s[0].resumed);
    EXPECT_EQ(s[1].name, "ENTITIES");  // the CIRCLE after the doubled ENDSEC resumes it
    EXPECT_TRUE(s[1].resumed);
    ASSERT_EQ(s[1].tags.size(), 2u);
    EXPECT_EQ(s[1].tags.data(), &tags[6]);
    EXPECT_EQ(s[2].name, "BLOCKS");
    EXPECT_EQ(s[2].end, SectionEnd::NextSection);
    EXPECT_EQ(s[2].tags.size(), 1u);
    EXPECT_EQ(s[3].name, "OBJECTS");
    EXPECT_EQ(s[3].end, SectionEnd::EndOfList);
    EXPECT_EQ(s[3].tags.size(), 1u);

    // Before the first section nothing is resumed; a lower-case section word is no record.
    TagList loose = {Tag::text(0, "LINE"), Tag::text(0, "SECTION"), Tag::text(2, "HEADER"), Tag::text(0, "ENDSEC"),
                     Tag::text(0, "eof")};
    s = sections(loose);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].name, "HEADER");
}

TEST(Records, StartAtEveryGroupZero) {
    TagList tags = {Tag::text(5, "A"), Tag::text(0, "LINE"), Tag::text(8, "0"),
                    Tag::text(0, "CIRCLE"), Tag::integer(0, 7)};
    Records r = records(tags);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].type, "LINE");
    EXPECT_EQ(r[0].tags.size(), 1u);
    EXPECT_EQ(r[0].head, &tags[1]);
    EXPECT_EQ(r[1].type, "CIRCLE");
    EXPECT_TRUE(r[1].tags.empty());
    EXPECT_EQ(r[2].type, "7");  // a hand-built numeric group 0, as text
    Records moved = std::move(r);
    EXPECT_EQ(moved[2].type, "7");
    EXPECT_TRUE(records(std::span<const Tag>()).empty());
}

}  // namespace

namespace {

// The tokenizer's value rules written plainly, line by line: the fast paths must agree with it.
brivok_dxf::TagList reference_parse(std::string_view text) {
    using namespace brivok_dxf;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        lines.push_back(text.substr(0, lf));
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    TagList out;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        auto code = static_cast<std::int32_t>(*parse_int(trim(lines[i])));
        std::string_view v = lines[i + 1];
        std::string_view t = trim(v);
        switch (kind_of(code)) {
        case ValueKind::Text:
            while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
            out.push_back(Tag::text(code, unescape_unicode(v)));
            break;
        case ValueKind::Real: {
            auto d = parse_real(t);
            out.push_back(Tag::real(code, d && std::isfinite(*d) ? *d : 0.0));
            break;
        }
        case ValueKind::Bool: out.push_back(Tag::boolean(code, parse_int(t).value_or(0) != 0)); break;
        case ValueKind::Binary: out.push_back(Tag::binary(code, t)); break;
        default: out.push_back(Tag::integer(code, text_to_i64(t)));
        }
    }
    return out;
}

TEST(ParseAscii, FastPathsAgreeWithThePlainRules) {
    std::uint64_t x = 0x2545F4914F6CDD1DULL;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + next() % 10);
        return s;
    };
    const char* pieces[] = {"", " ", "  ", "+", "-", ".", "e5", "E-3", "\r", "\r\r", "\t", "x",
                            "\\U+00E9", "\xc2\xa0", "0", "00000000"};
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        const int codes[] = {10, 40, 70, 90, 160, 290, 1, 310, 1071};
        int code = codes[next() % 9];
        if (next() % 4 == 0) text += ' ';
        text += std::to_string(code);
        text += next() % 3 ? "\r\n" : "\n";
        std::string v;
        if (next() % 3) v += pieces[next() % 5];
        v += digits(static_cast<int>(next() % 22));
        if (next() % 2) {
            v += '.';
            v += digits(static_cast<int>(next() % 24));
        }
        if (next() % 4 == 0) v += pieces[next() % 16];
        v += next() % 3 ? "\r" : "";
        text += v;
        text += '\n';
    }
    auto fast = brivok_dxf::parse(text);
    ASSERT_TRUE(fast) << fast.error().message();
    brivok_dxf::TagList ref = reference_parse(text);
    ASSERT_EQ(fast->size(), ref.size());
    for (std::size_t i = 0; i < ref.size(); ++i)
        ASSERT_EQ((*fast)[i], ref[i]) << "group " << i << " code " << ref[i].code << " value `"
                                      << ref[i].str() << "`";
}

}  // namespace

namespace {

TEST(ParseAscii, LongMantissasRoundCorrectly) {
    // Full-precision coordinates: 17 to 19 digits with the point anywhere, against the C library.
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    std::string text;
    std::vector<double> expected;
    for (int i = 0; i < 100000; ++i) {
        int digits = 17 + static_cast<int>(next() % 3);
        int point = static_cast<int>(next() % (digits + 1));
        std::string v = next() % 2 ? "-" : "";
        v += static_cast<char>('1' + next() % 9);
        for (int k = 1; k < digits; ++k) {
            if (k == point) v += '.';
            v += static_cast<char>('0' + next() % 10);
        }
        expected.push_back(std::strtod(v.c_str(), nullptr));
        text += " 10\r\n";
        text += v;
        text += "\r\n";
    }
    // Exact halfway cases, which round to the even neighbour: 2^52 + j + 0.5 and 2^54 + 4j + 2.
    for (std::uint64_t j = 0; j < 2000; ++j) {
        for (std::string v : {std::to_string((std::uint64_t{1} << 52) + j) + ".5",
                              std::to_string((std::uint64_t{1} << 54) + 4 * j + 2),
                              std::to_string((std::uint64_t{1} << 54) + 4 * j + 2) + ".0"}) {
            expected.push_back(std::strtod(v.c_str(), nullptr));
            text += " 10\r\n";
            text += v;
            text += "\r\n";
        }
    }
    auto r = brivok_dxf::parse(text);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint64_t>((*r)[i].value.real()),
                  std::bit_cast<std::uint64_t>(expected[i]))
            << (*r)[i].str() << " vs " << expected[i];
}

}  // namespace

namespace {

// A large file is tokenized in pieces by several threads; what comes out must be what one pass
// gives: every group in order, the stop at 0 EOF, and for a damaged file the error of one pass
// with its line number (a bad code, a value cut off at the end); a blank line where a code
// belongs is skipped as one pass skips it.
TEST(ParseAscii, LargeFilesGiveWhatOnePassGives) {
    TagList tags{Tag::text(0, "SECTION"), Tag::text(2, "ENTITIES")};
    for (int i = 0; tags.size() < 1'400'000; ++i) {
        tags.push_back(Tag::text(0, i % 3 == 0 ? "LINE" : "CIRCLE"));
        tags.push_back(Tag::text(5, std::to_string(100 + i)));
        tags.push_back(Tag::text(8, "0"));  // a value "0" before a line that is not a name
        tags.push_back(Tag::real(10, i * 0.25));
        tags.push_back(Tag::real(20, -i / 3.0));
        tags.push_back(Tag::text(1, i % 7 == 0 ? std::string(40, 'Q') : "EOF"));
    }
    tags.push_back(Tag::text(0, "ENDSEC"));
    tags.push_back(Tag::text(0, "EOF"));
    const std::string text = write_ascii_as(tags, true);
    ASSERT_GT(text.size(), std::size_t{16} << 20);
    auto whole = parse(text);
    ASSERT_TRUE(whole) << whole.error().message();
    EXPECT_TRUE(*whole == tags);
    // Room kept for groups to come: the same groups, and appending that many moves none.
    for (const std::string& s : {text, text.substr(0, text.find("\r\n  0\r\n", 4000) + 2)}) {
        auto roomy = parse_ascii_with_limit(s, default_group_limit, 5000);
        ASSERT_TRUE(roomy) << roomy.error().message();
        EXPECT_TRUE(std::equal(roomy->begin(), roomy->end(), tags.begin()));
        const Tag* first = roomy->data();
        roomy->insert(roomy->end(), tags.begin(), tags.begin() + 5000);
        EXPECT_EQ(roomy->data(), first);
    }

    // Lines past 0 EOF are not read, whatever they hold.
    const std::size_t half = text.find("\r\n  0\r\nLINE\r\n", text.size() / 2) + 2;
    std::string early = text.substr(0, half) + "  0\r\nEOF\r\n" + text.substr(half) + "garbage\n";
    auto stopped = parse(early);
    ASSERT_TRUE(stopped) << stopped.error().message();
    EXPECT_EQ(stopped->back(), Tag::text(0, "EOF"));
    EXPECT_LT(stopped->size(), tags.size());

    // Damage late in the file: the one-pass error, its line number counted from the start.
    const auto line_of = [&](std::size_t at) { return std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1; };
    const std::size_t late = text.find("\r\n  0\r\nCIRCLE\r\n", text.size() * 7 / 8) + 2;
    std::string bad = text;
    bad.replace(late, 3, "  Z");
    EXPECT_EQ(error_of(bad), "line " + std::to_string(line_of(late)) + ": bad group code `Z`");
    std::string blank = text;
    blank.insert(late, "\n");  // a blank line where a code belongs is skipped
    auto skipped = parse(blank);
    ASSERT_TRUE(skipped) << skipped.error().message();
    EXPECT_TRUE(*skipped == tags);
    // Pieces with blank lines hold fewer groups than their lines make room for: the groups after
    // them move up, and none is lost or repeated.
    const std::size_t early_at = text.find("\r\n  0\r\nCIRCLE\r\n", text.size() / 8) + 2;
    const std::string blanks = text.substr(0, early_at) + "\n\n" + text.substr(early_at, late - early_at) + "\n\n\n" + text.substr(late);
    auto moved = parse(blanks);
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_TRUE(*moved == tags);
    EXPECT_EQ(error_of(text.substr(0, late + 4)), "unexpected end of file");

    // A bare CR or a byte that is not UTF-8 far into the file: the whole text is mended or
    // decoded as a small one would be, wherever the scan cut it.
    std::string cr = text;
    cr.erase(text.find("\r\n", text.size() * 3 / 4) + 1, 1);
    auto mended = parse(cr);
    ASSERT_TRUE(mended) << mended.error().message();
    EXPECT_TRUE(*mended == tags);
    const std::size_t value = text.find("\r\nEOF\r\n", text.size() * 15 / 16) + 2;
    std::string latin = text;
    latin.replace(value, 3, "caf\xe9");
    auto small = parse("0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\ncaf\xe9\n0\nENDSEC\n0\nEOF\n");
    auto decoded = parse(latin);
    ASSERT_TRUE(small) << small.error().message();
    ASSERT_TRUE(decoded) << decoded.error().message();
    const auto at = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(value), '\n') / 2);
    EXPECT_EQ((*decoded)[at].value.text(), (*small)[3].value.text());
    EXPECT_NE((*decoded)[at].value.text(), "caf\xe9");
    // A UTF-8 character there is kept as it is: only that part is checked, and it passes.
    std::string utf8 = text;
    utf8.replace(value, 3, "caf\xc3\xa9");
    auto kept = parse(utf8);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ((*kept)[at].value.text(), "caf\xc3\xa9");
}


// A large binary file is read in stretches side by side from guessed record starts; what comes
// out must be what one pass gives: the groups in order, the stop at 0 EOF, strings decoded by the
// header's code page wherever they are, escapes, the one-pass error for a file cut short, and
// guesses that land inside a value (a real whose bytes look like a record start).
TEST(ParseBinary, LargeFilesGiveWhatOnePassGives) {
    TagList tags{Tag::text(0, "SECTION"), Tag::text(2, "HEADER"), Tag::text(9, "$ACADVER"), Tag::text(1, "AC1018"),
                 Tag::text(9, "$DWGCODEPAGE"), Tag::text(3, "ANSI_1251"), Tag::text(0, "ENDSEC"),
                 Tag::text(0, "SECTION"), Tag::text(2, "ENTITIES")};
    // The bytes of a real and the next group's code that read as group 0, a record name and a
    // handle group: 00 00 'L' 'N' 'E' 00 05 00.
    double decoy = 0;
    const char decoy_bytes[8] = {'\0', '\0', 'L', 'N', 'E', '\0', '\x05', '\0'};
    std::memcpy(&decoy, decoy_bytes, 8);
    const std::size_t head = tags.size();
    for (int i = 0; tags.size() < 2'000'000; ++i) {
        tags.push_back(Tag::text(0, i % 3 == 0 ? "LINE" : "CIRCLE"));
        tags.push_back(Tag::text(5, std::to_string(100 + i)));
        tags.push_back(Tag::text(8, i % 5 == 0 ? std::string(40, 'Q') : "0"));
        tags.push_back(Tag::real(10, i * 0.25));
        tags.push_back(Tag::text(1, "EOF"));
    }
    tags.push_back(Tag::text(0, "ENDSEC"));
    tags.push_back(Tag::text(0, "EOF"));
    const std::string bytes = write_binary(tags, false);
    ASSERT_GT(bytes.size(), std::size_t{8} << 20);
    auto whole = parse(bytes);
    ASSERT_TRUE(whole) << whole.error().message();
    EXPECT_TRUE(*whole == tags);
    // Values that look like record starts all over: the guesses that land on them are caught.
    TagList decoys = tags;
    for (std::size_t i = head; i < decoys.size(); ++i)
        if (decoys[i].code == 10) decoys[i] = Tag::real(10, decoy);
    auto misled = parse(write_binary(decoys, false));
    ASSERT_TRUE(misled) << misled.error().message();
    EXPECT_TRUE(*misled == decoys);

    // A record start far into the file (one group 0 "LINE", by its bytes).
    const std::string line = le16(0) + std::string("LINE", 5);
    const auto at_line = [&](std::size_t from) { return bytes.find(line, from); };
    // 0 EOF in the middle: nothing after it is read.
    const std::size_t half = at_line(bytes.size() / 2);
    auto stopped = parse(bytes.substr(0, half) + le16(0) + std::string("EOF", 4) + bytes.substr(half) + "junk");
    ASSERT_TRUE(stopped) << stopped.error().message();
    EXPECT_EQ(stopped->back(), Tag::text(0, "EOF"));
    EXPECT_LT(stopped->size(), tags.size());
    // A record name escaped to read EOF stops the read as well.
    auto escaped = parse(bytes.substr(0, half) + le16(0) + std::string("\\U+0045OF", 10) + bytes.substr(half));
    ASSERT_TRUE(escaped) << escaped.error().message();
    EXPECT_EQ(escaped->back(), Tag::text(0, "EOF"));
    EXPECT_EQ(escaped->size(), stopped->size());
    // A string far from the header decoded by its code page; an escape there too.
    const std::size_t late = at_line(bytes.size() * 7 / 8);
    const std::string odd = le16(1) + std::string("\xe9\0", 2) + le16(1) + std::string("\\U+00E9", 8);
    auto decoded = parse(bytes.substr(0, late) + odd + bytes.substr(late));
    ASSERT_TRUE(decoded) << decoded.error().message();
    auto first_after = [&](const TagList& t, std::int32_t code) {
        return std::find_if(t.begin() + static_cast<std::ptrdiff_t>(t.size() * 3 / 4), t.end(), [&](const Tag& g) {
            return g.code == code && g.value.is_text() && g.value.text() != "EOF";
        });
    };
    auto e = first_after(*decoded, 1);
    ASSERT_NE(e, decoded->end());
    EXPECT_EQ(*e, Tag::text(1, "\xd0\xb9"));
    EXPECT_EQ(*(e + 1), Tag::text(1, "\xc3\xa9"));
    EXPECT_EQ(decoded->size(), tags.size() + 2);
    // Cut short inside a group, and a list over the limit: the one pass's errors.
    EXPECT_EQ(error_of(bytes.substr(0, late + 3)), "unexpected end of file");
    EXPECT_EQ(error_of(bytes, tags.size() - 1), DxfError::too_large(tags.size(), tags.size() - 1).message());
}

// A binary file's ENTITIES body cut out for reading apart: the rest and the runs read again give
// exactly the groups of one pass; files whose body is not plainly framed or needs the strings'
// decoding state are refused.
TEST(ParseBinary, TheEntitiesBodyCutOutGivesWhatOnePassGives) {
    const TagList head{Tag::text(0, "SECTION"), Tag::text(2, "HEADER"), Tag::text(9, "$ACADVER"), Tag::text(1, "AC1018"),
                       Tag::text(9, "$DWGCODEPAGE"), Tag::text(3, "ANSI_1251"), Tag::text(0, "ENDSEC"),
                       Tag::text(0, "SECTION"), Tag::text(2, "BLOCKS"), Tag::text(0, "BLOCK"), Tag::text(5, "1F"),
                       Tag::text(0, "ENDBLK"), Tag::text(0, "ENDSEC"), Tag::text(0, "SECTION"), Tag::text(2, "ENTITIES")};
    double decoy = 0;  // a real whose bytes read as group 0 "LNE" and a handle code
    const char decoy_bytes[8] = {'\0', '\0', 'L', 'N', 'E', '\0', '\x05', '\0'};
    std::memcpy(&decoy, decoy_bytes, 8);
    TagList body;
    for (int i = 0; i < 3000; ++i) {
        body.push_back(Tag::text(0, i % 7 == 0 ? "POLYLINE" : i % 7 < 3 ? "VERTEX" : "LINE"));
        body.push_back(Tag::text(5, std::to_string(100 + i)));
        body.push_back(Tag::text(102, "{ACAD_REACTORS"));
        body.push_back(Tag::text(102, "}"));
        body.push_back(Tag::text(8, i % 5 == 0 ? std::string(40, 'Q') : "0"));
        body.push_back(Tag::real(10, i % 3 == 0 ? decoy : i * 0.25));
        body.push_back(Tag::integer(70, i));
        body.push_back(Tag::text(1, "EOF"));
        if (i % 11 == 0) body.push_back(Tag::text(-3, "n"));
    }
    const TagList tail{Tag::text(0, "ENDSEC"), Tag::text(0, "SECTION"), Tag::text(2, "OBJECTS"), Tag::text(0, "DICTIONARY"),
                       Tag::text(5, "C"), Tag::text(0, "ENDSEC"), Tag::text(0, "EOF")};
    auto file = [&](const TagList& middle, const TagList& end = {}) {
        TagList all = head;
        all.insert(all.end(), middle.begin(), middle.end());
        all.insert(all.end(), (end.empty() ? tail : end).begin(), (end.empty() ? tail : end).end());
        return write_binary(all, false).substr(binary_sentinel.size());
    };
    auto with = [&](std::size_t at, const TagList& extra) {
        TagList b = body;
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
        return b;
    };
    // The one pass's groups from what the cut gives.
    auto joined = [](const BinaryBody& cut) {
        TagList out(cut.rest.begin(), cut.rest.begin() + static_cast<std::ptrdiff_t>(cut.body_at));
        std::uint64_t groups = 0;
        for (std::size_t r = 0; r < cut.runs.size(); ++r) {
            const std::size_t from = out.size();
            EXPECT_TRUE(tokenize_binary_run(cut.runs[r], cut.decoding, out));
            EXPECT_EQ(out[from].code, 0);
            EXPECT_EQ(out.size() - from, cut.run_groups[r]);
            groups += cut.run_groups[r];
        }
        EXPECT_EQ(groups, cut.body_groups);
        out.insert(out.end(), cut.rest.begin() + static_cast<std::ptrdiff_t>(cut.body_at), cut.rest.end());
        return out;
    };
    const std::string plain = file(body);
    for (std::size_t run : {1u, 64u, 300u, 5000u}) {
        auto cut = cut_binary_body(plain, default_group_limit, run);
        ASSERT_TRUE(cut) << run;
        EXPECT_EQ(cut->body_at, head.size());
        EXPECT_GT(cut->runs.size(), run < 5000 ? 20u : 1u);
        EXPECT_TRUE(joined(*cut) == *parse_binary_with_limit(plain, default_group_limit)) << run;
        // No run begins at a member of a POLYLINE's run.
        for (std::string_view r : cut->runs) EXPECT_NE(r.substr(2, 7), std::string_view("VERTEX\0", 7));
    }
    EXPECT_FALSE(cut_binary_body(plain, 1000, 64)) << "over the limit";
    // An ENDSEC that ends the file stands for the whole tail.
    EXPECT_TRUE(cut_binary_body(file(body, {Tag::text(0, "ENDSEC")}), default_group_limit, 64));

    // A record start in the middle of the body, by its bytes.
    const std::size_t mid = plain.find(le16(0) + std::string("LINE", 5), plain.size() / 2);
    ASSERT_NE(mid, std::string::npos);
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"a header variable", file(with(9000, {Tag::text(9, "$DWGCODEPAGE"), Tag::text(3, "ANSI_1252")}))},
        {"EOF inside", file(with(9000, {Tag::text(0, "EOF")}))},
        {"a section inside", file(with(9000, {Tag::text(0, "SECTION"), Tag::text(2, "OBJECTS")}))},
        {"endsec in another case", file(with(9000, {Tag::text(0, "Endsec")}))},
        {"no ENDSEC", file(body, {Tag::text(0, "EOF")})},
        {"cut short", plain.substr(0, plain.size() / 2 + 3)},
        {"no body", file({})},
    };
    for (const auto& c : refused) EXPECT_FALSE(cut_binary_body(c.bytes, default_group_limit, 64)) << c.what;

    // Strings of the body and of the rest after it (before the objects' record) decoded by the
    // header's code page.
    const std::size_t late = plain.find(le16(0) + std::string("DICTIONARY", 11));
    ASSERT_NE(late, std::string::npos);
    const std::string odd = le16(1) + std::string("caf\xe9\0", 5);
    const std::string decoded_file = plain.substr(0, mid) + odd + plain.substr(mid, late - mid) + odd + plain.substr(late);
    auto cut = cut_binary_body(decoded_file, default_group_limit, 64);
    ASSERT_TRUE(cut);
    const TagList groups = joined(*cut);
    EXPECT_TRUE(groups == *parse_binary_with_limit(decoded_file, default_group_limit));
    EXPECT_EQ(std::count(groups.begin(), groups.end(), Tag::text(1, "caf\xd0\xb9")), 2);
    // A variable of the decoding after the header: refused; another group 9 (a line type's text)
    // is a text like any other.
    const std::string variable = le16(9) + std::string("$ACADVER\0", 9);
    EXPECT_FALSE(cut_binary_body(plain.substr(0, late) + variable + plain.substr(late), default_group_limit, 64));
    EXPECT_TRUE(cut_binary_body(plain.substr(0, mid) + le16(9) + std::string("o\0", 2) + plain.substr(mid), default_group_limit, 64));
}

}  // namespace
