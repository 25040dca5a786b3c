#include "dxf/tag_writer.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tests/kit.hpp"

namespace {

using namespace brivok_dxf;
using brivok_dxf::test::le16;

// The bytes after the sentinel.
std::string body(const std::string& binary) {
    EXPECT_TRUE(is_binary(binary));
    return binary.substr(binary_sentinel.size());
}

TEST(WriteAscii, CodesRightAlignedAndCrLf) {
    TagList tags = {Tag::text(0, "SECTION"), Tag::text(2, "HEADER")};
    EXPECT_EQ(write_ascii(tags), "  0\r\nSECTION\r\n  2\r\nHEADER\r\n");
    tags = {Tag::real(10, 1.0), Tag::integer(100, 5), Tag::integer(1000, -1),
            Tag::text(-1, "x"), Tag::text(12345, "y")};
    EXPECT_EQ(write_ascii(tags), " 10\r\n1.0\r\n100\r\n5\r\n1000\r\n-1\r\n -1\r\nx\r\n12345\r\ny\r\n");
    EXPECT_EQ(write_ascii({}), "");
}

TEST(WriteAscii, ValuesAsWritten) {
    struct Case {
        Value value;
        bool unicode;
        std::string line;
    };
    const Case cases[] = {
        {Value::real(std::numeric_limits<double>::infinity()), false, "0.0"},
        {Value::real(-0.0), false, "-0.0"},
        {Value::real(2.5e-6), false, "0.0000025"},
        {Value::boolean(true), false, "1"},
        {Value::text("a\nb\rc"), false, "a b c"},
        {Value::text("a\nb\rc"), true, "a b c"},
        {Value::text("\xc3\xa9"), false, "\\U+00E9"},
        {Value::text("\xc3\xa9"), true, "\xc3\xa9"},
        {Value::text("\xf0\x9f\x98\x80"), false, "\\U+D83D\\U+DE00"},
        {Value::binary("0a:ff zz"), false, "0a:ff zz"},  // as stored, whatever it holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(write_ascii_as(TagList{Tag{1, c.value}}, c.unicode), "  1\r\n" + c.line + "\r\n");
    }
}

TEST(WriteBinary, ValuesByKindOfCode) {
    struct Case {
        const char* name;
        Tag tag;
        bool unicode;
        std::string value_bytes;
    };
    auto f64 = [](double d) {
        std::string s(8, '\0');
        std::memcpy(s.data(), &d, 8);
        return s;
    };
    auto i32 = [](std::int32_t v) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &v, 4);
        return s;
    };
    const Case cases[] = {
        {"text", Tag::text(1, "ab"), false, std::string("ab\0", 3)},
        {"line feed", Tag::text(1, "a\nb"), true, std::string("a b\0", 4)},
        {"escaped", Tag::text(1, "\xc3\xa9"), false, std::string("\\U+00E9\0", 8)},
        {"utf-8", Tag::text(1, "\xc3\xa9"), true, std::string("\xc3\xa9\0", 3)},
        {"nul removed", Tag::text(1, std::string("a\0b", 3)), true, std::string("ab\0", 3)},
        {"integer as text", Tag::integer(1, -5), false, std::string("-5\0", 3)},
        {"real", Tag::real(10, 1.5), false, f64(1.5)},
        {"nan", Tag::real(10, std::nan("")), false, f64(0.0)},
        {"text real", Tag::text(10, " 2.5 "), false, f64(2.5)},
        {"int real", Tag::integer(10, 3), false, f64(3.0)},
        {"int16 high", Tag::integer(70, 100000), false, le16(32767)},
        {"int16 low", Tag::integer(70, -100000), false, le16(-32768)},
        {"int16 of real", Tag::real(70, 3.7), false, le16(3)},
        {"int32", Tag::integer(1071, std::int64_t{1} << 40), false, i32(2147483647)},
        {"bool", Tag::integer(290, 5), false, std::string("\x01", 1)},
        {"bool false", Tag::boolean(290, false), false, std::string("\x00", 1)},
        {"hex", Tag::binary(310, "0a:FF"), false, std::string("\x02\x0a\xff", 3)},
        {"empty hex", Tag::binary(310, ""), false, std::string("\x00", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(body(write_binary(TagList{c.tag}, c.unicode)), le16(c.tag.code) + c.value_bytes);
    }
    // Int64 codes keep all 64 bits.
    std::string b = body(write_binary(TagList{Tag::integer(160, -2)}, false));
    std::int64_t v;
    std::memcpy(&v, b.data() + 2, 8);
    EXPECT_EQ(v, -2);
}

TEST(WriteBinary, LeavesOutCodesBeyond16BitsAndChunksBinaryData) {
    TagList tags = {Tag::integer(70, 1), Tag::text(70000, "gone"), Tag::text(-32768, "kept"),
                    Tag::integer(71, 2)};
    EXPECT_EQ(body(write_binary(tags, false)),
              le16(70) + le16(1) + le16(-32768) + std::string("kept\0", 5) + le16(71) + le16(2));

    std::string hex;
    for (int i = 0; i < 600; ++i) hex += "A5";
    auto back = parse(write_binary(TagList{Tag::binary(310, hex), Tag::text(0, "EOF")}, false));
    ASSERT_TRUE(back) << back.error().message();
    ASSERT_EQ(back->size(), 4u);
    EXPECT_EQ((*back)[0].text().size(), 510u);
    EXPECT_EQ((*back)[1].text().size(), 510u);
    EXPECT_EQ((*back)[2].text().size(), 180u);
    EXPECT_EQ((*back)[2].code, 310);
}

TEST(HexBytes, SkipsNonDigitsAndDropsAnUnpairedOne) {
    EXPECT_EQ(hex_bytes("0a:FF"), std::string("\x0a\xff", 2));
    EXPECT_EQ(hex_bytes("ABC"), std::string("\xab", 1));
    EXPECT_EQ(hex_bytes(""), "");
    EXPECT_EQ(hex_bytes("xyz"), "");
}

TEST(WriteRead, BothSerialisationsReadBackTheSameTags) {
    TagList tags = {
        Tag::text(0, "SECTION"),  Tag::text(2, "ENTITIES"), Tag::text(0, "LINE"),
        Tag::text(5, "1F"),       Tag::text(8, "Layer \xc3\xa9\xe6\x97\xa5"),
        Tag::real(10, 0.1),       Tag::real(20, -1e-300),   Tag::real(30, 1e300),
        Tag::integer(62, -7),     Tag::integer(90, 123456), Tag::integer(160, -(std::int64_t{1} << 50)),
        Tag::boolean(290, true),  Tag::binary(310, "00FF10"), Tag::text(999, "comment"),
        Tag::text(1000, "\xf0\x9f\x98\x80 x"), Tag::integer(1071, -3), Tag::text(0, "ENDSEC"),
        Tag::text(0, "EOF"),
    };
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode);
        auto ascii = parse(write_ascii_as(tags, unicode));
        ASSERT_TRUE(ascii) << ascii.error().message();
        EXPECT_EQ(*ascii, tags);
        auto binary = parse(write_binary(tags, unicode));
        ASSERT_TRUE(binary) << binary.error().message();
        EXPECT_EQ(*binary, tags);
    }
}

// A list long enough to be written in pieces gives the bytes of writing it group by group: no
// group lost, doubled or reordered at a seam, whatever the pieces' sizes.
TEST(WriteAscii, LongListWrittenInPiecesMatchesOneByOne) {
    for (std::size_t groups : {std::size_t{400'003}, std::size_t{1'000'001}}) {
        TagList tags;
        tags.reserve(groups);
        for (std::size_t i = 0; tags.size() < groups; ++i) {
            tags.push_back(Tag::text(0, "LINE"));
            tags.push_back(Tag::text(5, std::to_string(i)));
            tags.push_back(Tag::real(10, static_cast<double>(i) / 7.0));
            tags.push_back(Tag::integer(62, static_cast<std::int64_t>(i % 256)));
        }
        tags.resize(groups);
        std::string expected;
        AsciiWriter w(expected, true);
        for (const Tag& t : tags) w.put(t);
        EXPECT_EQ(write_ascii_as(tags, true), expected) << groups;
        // The pieces, as a file writer takes them, are that text cut into parts.
        const std::span<const Tag> one[] = {tags};
        const std::vector<std::string> pieces = write_ascii_pieces(one, true);
        EXPECT_GT(pieces.size(), 1u);
        std::string joined;
        for (const std::string& p : pieces) joined += p;
        EXPECT_EQ(joined, expected) << groups;
        // Taken from a source as its threads make them: the same pieces, in order.
        auto source = ascii_piece_source(one, true);
        std::vector<std::string> taken;
        while (auto p = source->next()) taken.push_back(std::move(*p));
        EXPECT_EQ(taken, pieces) << groups;
        EXPECT_FALSE(source->next());
        // A source let go before its last piece is taken stops its threads.
        auto dropped = ascii_piece_source(one, true);
        ASSERT_TRUE(dropped->next());
        dropped.reset();
        // Binary pieces join to the bytes of the whole list, the sentinel once at the start,
        // the list cut anywhere into lists that follow one another.
        const std::string whole = write_binary(tags, true);
        const std::span<const Tag> all(tags);
        const std::span<const Tag> cut[] = {all.first(groups / 3), all.subspan(groups / 3, 1), all.subspan(groups / 3 + 1)};
        for (std::span<const std::span<const Tag>> lists : {std::span<const std::span<const Tag>>(one), std::span<const std::span<const Tag>>(cut)}) {
            auto binary = binary_piece_source(lists, true);
            std::string bytes;
            std::size_t n = 0;
            for (; auto p = binary->next(); ++n) bytes += *p;
            EXPECT_GT(n, 1u);
            EXPECT_EQ(bytes, whole) << groups;
        }
    }
    // A short list is one piece.
    const TagList few = {Tag::text(0, "EOF")};
    const std::span<const Tag> short_one[] = {few};
    auto source = ascii_piece_source(short_one, false);
    EXPECT_EQ(source->next(), std::optional<std::string>("  0\r\nEOF\r\n"));
    EXPECT_FALSE(source->next());
    auto binary = binary_piece_source(short_one, false);
    EXPECT_EQ(binary->next(), std::optional<std::string>(write_binary(few, false)));
    EXPECT_FALSE(binary->next());
}

// A source told to report each list whose text is all made reports every list that holds
// groups once, by its end, and never before its text is made: the caller lets the list go then
// (here it overwrites the groups, which must not reach the text).
TEST(WriteAscii, ListsReportedOnceTheirTextIsMade) {
    TagList first, second;
    for (std::size_t i = 0; i < 300'000; ++i) {
        first.push_back(Tag::text(0, "LINE"));
        first.push_back(Tag::real(10, static_cast<double>(i) / 3.0));
        second.push_back(Tag::text(0, "POINT"));
        second.push_back(Tag::integer(62, static_cast<std::int64_t>(i % 256)));
    }
    TagList tail = {Tag::text(0, "EOF")};
    TagList none;
    std::vector<std::span<const Tag>> spans = {first, none, second, tail};
    std::string expected;
    for (const auto& l : spans) expected += write_ascii_as(l, true);
    for (const bool binary : {false, true}) {
        TagList a = first, b = second, c = tail;
        std::vector<TagList*> owned = {&a, nullptr, &b, &c};
        const std::vector<std::span<const Tag>> views = {a, none, b, c};
        std::vector<int> reported(views.size(), 0);
        std::mutex guard;
        auto done = [&](std::size_t k) {
            const std::lock_guard lock(guard);
            ++reported[k];
            for (Tag& t : *owned[k]) t = Tag::text(999, "gone");
        };
        auto source = binary ? binary_piece_source(views, true, done) : ascii_piece_source(views, true, done);
        std::string text;
        std::size_t n = 0;
        for (; auto p = source->next(); ++n) text += *p;
        source.reset();
        EXPECT_GT(n, 4u);
        if (binary) {
            TagList all = first;
            all.insert(all.end(), second.begin(), second.end());
            all.insert(all.end(), tail.begin(), tail.end());
            // Compared whole: a diff of texts this long would not fit in memory.
            EXPECT_TRUE(text == write_binary(all, true));
        } else {
            EXPECT_TRUE(text == expected);
        }
        EXPECT_EQ(reported, (std::vector<int>{1, 0, 1, 1})) << binary;
    }
}

// The lists are written straight into the room reserved for their text: groups that need
// escapes, line breaks in texts, texts longer than the room and reals of hundreds of digits give
// the bytes of writing them group by group, in short lists and in long ones, also appended to a
// text that holds some already (with room to spare or none).
TEST(WriteAscii, BufferedListsMatchOneByOne) {
    const TagList odd = {
        Tag::text(1, "Caf\xc3\xa9 \xe2\x88\x85 \xf0\x9f\x98\x80"),
        Tag::text(1, "two\r\nlines\nand\rmore"),
        Tag::text(1, "0123456789abcde\n0123456789abcdef\r"),
        Tag::text(1, "01234567\xc3\xa9 past the first eight"),
        Tag::text(1, std::string(20'000, 'x')),
        Tag::text(1, std::string(70'000, 'y') + "\xc3\xa9"),
        Tag::text(3, ""),
        Tag::binary(310, "00FF10AB"),
        Tag::real(40, 1e-300),
        Tag::real(40, -2.2250738585072014e-308),
        Tag::real(40, 1e300),
        Tag::integer(-1, 7),
        Tag::integer(1071, -9223372036854775807LL - 1),
        Tag::boolean(290, true),
        Tag::text(1000, "\xff\xfe broken"),
    };
    for (std::size_t repeat : {std::size_t{1}, std::size_t{3'000}, std::size_t{150'000}}) {
        TagList tags;
        for (std::size_t i = 0; i < repeat; ++i) {
            tags.push_back(Tag::text(0, "LINE"));
            tags.push_back(Tag::real(10, static_cast<double>(i) / 3.0));
            // The odd groups at the ends and now and then between.
            if (i < odd.size()) tags.push_back(odd[i]);
            if (i % 997 == 0) tags.push_back(odd[i % 2]);
        }
        tags.insert(tags.end(), odd.begin(), odd.end());
        for (bool unicode : {false, true}) {
            std::string expected;
            AsciiWriter w(expected, unicode);
            for (const Tag& t : tags) w.put(t);
            EXPECT_EQ(write_ascii_as(tags, unicode), expected) << repeat << " " << unicode;
            for (const std::size_t room : {std::size_t{0}, std::size_t{100}, expected.size() + 200}) {
                std::string out = "head\r\n";
                out.reserve(room);
                append_ascii(out, tags, unicode);
                EXPECT_TRUE(out == "head\r\n" + expected) << repeat << " " << unicode << " " << room;
            }
        }
    }
}

}  // namespace
