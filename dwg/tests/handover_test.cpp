// The group forms of the bridge give what the text forms give once their text is read back.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/document.hpp"
#include "dwg/tests/real_files.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"

namespace bd = brivok_dwg;
using brivok_dxf::Tag;
using brivok_dxf::TagList;

namespace {

TagList parsed(std::string_view text) {
    auto t = brivok_dxf::parse(text);
    EXPECT_TRUE(t) << t.error().message();
    return t ? std::move(*t) : TagList{};
}

std::string text_of(const bd::Bytes& b) { return std::string(b.begin(), b.end()); }

// Groups of every kind whose values text changes, an end, and a group after it.
TagList mixed_groups() {
    return {
        Tag::text(0, "SECTION"),
        Tag::text(1, "two\r\nlines\nand\rmore"),
        Tag::text(1, "caf\xc3\xa9 \xf0\x9f\x98\x80"),
        Tag::text(1, "typed \\U+0041 escape"),
        Tag::integer(1, 42),
        Tag::real(1, 0.1),
        Tag::text(5, "1F"),
        Tag::integer(40, 3),
        Tag::real(40, NAN),
        Tag::real(40, -0.0),
        Tag::real(40, 1e-300),
        Tag::text(40, "2.5"),
        Tag::real(70, 2.9),
        Tag::real(70, -2.9),
        Tag::text(70, "12"),
        Tag::integer(70, 40000),  // wider than the code's 16 bits: text keeps it whole
        Tag::boolean(70, true),
        Tag::integer(90, -5'000'000'000),
        Tag::integer(290, 2),
        Tag::integer(290, 0),
        Tag::binary(310, "0AFF"),
        Tag::text(310, "0aff"),
        Tag::text(0, "EOF"),
        Tag::text(0, "LINE"),  // after the end: dropped
    };
}

}  // namespace

TEST(ReadBack, GivesWhatReadingTheTextGives) {
    const TagList tags = mixed_groups();
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "UTF-8" : "escaped");
        TagList back = tags;
        bd::read_back(back);
        EXPECT_EQ(back, parsed(brivok_dxf::write_ascii_as(tags, unicode)));
    }
}

// Groups read back as they are put, in one batch or in runs side by side, are those the whole
// list read back gives, and the first 0 EOF is told wherever it falls.
TEST(ReadBack, AsPutGivesWhatTheWholeListGives) {
    const TagList tags = mixed_groups();
    TagList whole = tags;
    bd::read_back(whole);
    const std::size_t n = tags.size();
    for (auto [a, b] : {std::pair<std::size_t, std::size_t>{0, 0}, {0, n}, {3, n - 3}, {n - 1, n}, {n, n}}) {
        SCOPED_TRACE(a);
        bd::CappedTags sink(std::uint64_t{1} << 30);
        sink.read_back_as_put();
        TagList first(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(a));
        ASSERT_TRUE(sink.put(first));
        std::vector<TagList> runs{TagList(tags.begin() + static_cast<std::ptrdiff_t>(a), tags.begin() + static_cast<std::ptrdiff_t>(b)),
                                  TagList(tags.begin() + static_cast<std::ptrdiff_t>(b), tags.end())};
        ASSERT_TRUE(sink.put_runs(runs));
        TagList got = sink.take();
        ASSERT_LT(sink.eof(), got.size());
        got.resize(sink.eof() + 1);
        EXPECT_EQ(got, whole);
    }
}

// Text with an ill-formed byte: written escaped, each such byte comes back as U+FFFD, and so it
// must through the groups (as UTF-8 text the reader would take the whole file for a code page).
TEST(ReadBack, IllFormedBytesBecomeReplacementCharacters) {
    const TagList tags = {Tag::text(1, "ill-formed \xff and cut \xc3"), Tag::text(0, "EOF")};
    TagList back = tags;
    bd::read_back(back);
    EXPECT_EQ(back, parsed(brivok_dxf::write_ascii_as(tags, false)));
    EXPECT_EQ(back[0].value.text(), "ill-formed \xef\xbf\xbd and cut \xef\xbf\xbd");
}

TEST(CompleteHeader, GroupsAsTheTextGivesThem) {
    bd::Header h;
    h.angbase = 0.5;
    h.angdir = -1;
    h.chamfera = -1.25;
    h.chamferb = 1e-7;
    h.elevation = NAN;  // left out
    h.thickness = 1e20;
    const std::string texts[] = {
        // $FILLETRAD present, the rest added before the first ENDSEC.
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$FILLETRAD\r\n 40\r\n2.5\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
        // A text ending with a name counts as the name.
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  1\r\nX$ANGBASE\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
        // No HEADER section first, or no end to it: unchanged.
        "  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$X\r\n  1\r\nY\r\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        bd::Bytes bytes(text.begin(), text.end());
        bd::complete_header(bytes, h);
        TagList tags = parsed(text);
        bd::complete_header(tags, h);
        EXPECT_EQ(tags, parsed(text_of(bytes)));
    }
}

TEST(NativeHandover, GroupsMatchTheTextBothWays) {
    // Every real DWG: its groups are its text read back, and the DWG made from them is the DWG
    // made from the text.
    std::size_t files = 0;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        for (const auto& path : bd::test::files_of(dir)) {
            SCOPED_TRACE(path.string());
            const bd::Bytes dwg = bd::test::read_file(path);
            auto text = bd::native::dwg_to_dxf(dwg);
            auto groups = bd::native::dwg_to_tags_with(dwg, bd::max_dwg_input, bd::max_dxf_output);
            ASSERT_EQ(text.has_value(), groups.has_value());
            if (!text) {
                EXPECT_EQ(text.error(), groups.error());
                continue;
            }
            ++files;
            TagList from_text = parsed(text_of(*text));
            ASSERT_EQ(*groups, from_text);
            for (const char* release : {"AC1015", "AC1032"}) {
                auto by_text = bd::native::dxf_to_dwg_as(*text, release);
                auto by_groups = bd::native::tags_to_dwg_as(from_text, release);
                ASSERT_EQ(by_text.has_value(), by_groups.has_value()) << release;
                if (by_text) {
                    EXPECT_TRUE(*by_text == *by_groups) << release;
                }
            }
        }
    }
    if (files == 0) GTEST_SKIP() << "no real DWG files in the test data";
}
