// The group forms of the bridge give what the text forms give once their text is read back.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"

namespace bd = brivok_dwg;
using brivok_dxf::Tag;
using brivok_dxf::TagList;

namespace {

using brivok_dwg::test::text_of;
TagList parsed(std::string_view text) {
    auto t = brivok_dxf::parse(text);
    EXPECT_TRUE(t) << t.error().message();
    return t ? std::move(*t) : TagList{};
}

// `tags` cut before each of `cuts` (ascending places) into lists that follow one another.
std::vector<TagList> cut(const TagList& tags, std::vector<std::size_t> cuts) {
    std::vector<TagList> out;
    std::size_t from = 0;
    cuts.push_back(tags.size());
    for (std::size_t to : cuts) {
        out.emplace_back(tags.begin() + static_cast<std::ptrdiff_t>(from), tags.begin() + static_cast<std::ptrdiff_t>(to));
        from = to;
    }
    return out;
}

TagList joined(const std::vector<TagList>& lists) {
    TagList out;
    for (const TagList& l : lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

TagList joined(std::span<const std::span<const Tag>> pieces) {
    TagList out;
    for (const auto p : pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<std::span<const Tag>> spans(const std::vector<TagList>& lists) { return {lists.begin(), lists.end()}; }

// Groups of every kind whose values text changes, an end, and a group after it.
TagList mixed_groups() {
    return {
        Tag::text(0, "SECTION"),
        Tag::text(1, "two\r\nlines\nand\rmore"),
        Tag::text(1, "caf\xc3\xa9 \xf0\x9f\x98\x80"),
        Tag::text(1, "typed \\U+0041 escape"),
        Tag::text(1, "C:\\dir\\file"),
        Tag::text(1, "plain ASCII text held on the heap"),
        Tag::integer(1, 42),
        Tag::real(1, 0.1),
        Tag::text(5, "1F"),
        Tag::integer(40, 3),
        Tag::real(40, NAN),
        Tag::real(40, -INFINITY),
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
        Tag::boolean(290, true),
        Tag::integer(2000, 7),  // past the known codes: text
        Tag::binary(310, "0AFF"),
        Tag::text(310, "0aff"),
        Tag::binary(310, "00112233445566778899AABBCCDDEEFF"),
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

// Lists that follow one another read back as the list they make joined: the groups after the
// first 0 EOF go, and with them every list after its own.
TEST(ReadBack, ListsThatFollowOneAnotherAsOne) {
    const TagList tags = mixed_groups();
    TagList whole = tags;
    bd::read_back(whole);
    const std::size_t n = tags.size();
    const std::vector<std::vector<std::size_t>> cuts = {{}, {0}, {5}, {5, 5, 9}, {n - 2}, {n - 1}, {n - 1, n}, {n, n}};
    for (const auto& at : cuts) {
        SCOPED_TRACE(testing::PrintToString(at));
        std::vector<TagList> parts = cut(tags, at);
        bd::read_back(parts);
        EXPECT_EQ(joined(parts), whole);
        ASSERT_FALSE(parts.back().empty());
        EXPECT_TRUE(parts.back().back().is(0, "EOF")) << "no list after that of the 0 EOF";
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

// Groups as "code value" pairs, one to a line.
TagList groups(std::initializer_list<std::pair<int, std::string_view>> pairs) {
    TagList out;
    for (auto [code, value] : pairs) out.push_back(Tag::text(code, value));
    return out;
}

// The sections of runs that follow one another are those of the runs joined, cut wherever the
// runs are: sound files and damaged ones (a stray or missing end, a section without a name, ends
// in other letter cases, groups outside sections). The places of the groups 0 noted for each
// piece give the records that reading its groups gives.
TEST(RunSections, AsTheSectionsOfTheRunsJoined) {
    const TagList lists[] = {
        groups({{999, "before"}, {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"},
                {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "0"}, {0, "POINT"}, {8, "A"}, {0, "ENDSEC"},
                {0, "CIRCLE"}, {40, "1"}, {0, "ENDSEC"}, {0, "ENDSEC"}, {0, "EOF"}, {0, "LINE"}}),
        groups({{0, "SECTION"}, {0, "LINE"}, {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {0, "endsec"},
                {0, "ENDBLK"}, {0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {0, "EOF"}, {0, "eof"},
                {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "1"}}),
    };
    for (const TagList& tags : lists) {
        const auto want = brivok_dxf::sections(tags);
        const std::size_t n = tags.size();
        for (std::size_t a = 0; a <= n; ++a)
            for (std::size_t b : {a, std::min(n, a + 3)}) {
                SCOPED_TRACE(testing::Message() << "cut at " << a << " and " << b);
                const std::vector<TagList> runs = cut(tags, {a, b});
                const auto got = bd::internal::run_sections(spans(runs));
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t k = 0; k < got.size(); ++k) {
                    EXPECT_EQ(got[k].name, want[k].name) << k;
                    EXPECT_EQ(joined(got[k].pieces), TagList(want[k].tags.begin(), want[k].tags.end())) << k;
                    if (runs.size() < 2) continue;
                    ASSERT_EQ(got[k].heads.size(), got[k].pieces.size()) << k;
                    const bd::internal::RecordRun read(got[k].pieces), noted(got[k].pieces, got[k].heads);
                    ASSERT_EQ(noted.size(), read.size()) << k;
                    EXPECT_TRUE(std::equal(read.piece_ends().begin(), read.piece_ends().end(), noted.piece_ends().begin(),
                                           noted.piece_ends().end())) << k;
                    for (std::size_t i = 0; i < read.size(); ++i) {
                        EXPECT_EQ(noted[i].head, read[i].head) << k << " " << i;
                        EXPECT_EQ(noted[i].type, read[i].type) << k << " " << i;
                        EXPECT_EQ(noted[i].tags.data(), read[i].tags.data()) << k << " " << i;
                        EXPECT_EQ(noted[i].tags.size(), read[i].tags.size()) << k << " " << i;
                    }
                }
            }
    }
}

// Runs read back in the pass that finds their sections give the sections of the runs read back
// first and cut after their first 0 EOF: the frames are found as read back, each group is read
// back once, and the runs end there, wherever the runs and the stretches read back are cut.
TEST(RunSections, ReadingBackAsTheRunsReadBackFirst) {
    // Reads back as capitals, marking the groups other than 0 to show each is read back once.
    const bd::Codec::ReadBack read_back = [](std::span<Tag> s) {
        std::size_t eof = s.size();
        for (std::size_t i = 0; i < s.size(); ++i) {
            std::string t(s[i].value.text());
            std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            if (s[i].code != 0) t += '!';
            s[i].value.set_text(t);
            if (eof == s.size() && s[i].is(0, "EOF")) eof = i;
        }
        return eof;
    };
    // Long enough that the 0 EOF falls past the first stretches read back.
    TagList tags = groups({{0, "section"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "endsec"},
                           {0, "SECTION"}, {2, "ENTITIES"}});
    for (int i = 0; i < 3000; ++i) {
        tags.push_back(Tag::text(0, "line"));
        tags.push_back(Tag::text(8, "a"));
    }
    const std::size_t eof = tags.size() + 1;
    const TagList end = groups({{0, "endsec"}, {0, "eof"}, {0, "SECTION"}, {2, "OBJECTS"}, {0, "EOF"}});
    tags.insert(tags.end(), end.begin(), end.end());
    TagList want = tags;
    ASSERT_EQ(read_back(want), eof);
    want.resize(eof + 1);
    const auto want_secs = brivok_dxf::sections(want);
    const std::size_t n = tags.size();
    const std::vector<std::vector<std::size_t>> cuts = {{}, {0}, {3}, {2047, 2049}, {2048, 4096, eof}, {eof - 1, eof + 1},
                                                        {eof + 1}, {eof + 1, eof + 2, n - 1}, {n}};
    for (const auto& at : cuts) {
        SCOPED_TRACE(testing::PrintToString(at));
        std::vector<TagList> runs = cut(tags, at);
        std::vector<std::span<Tag>> writable(runs.begin(), runs.end());
        std::vector<std::span<const Tag>> cut_runs;
        const auto got = bd::internal::run_sections(writable, read_back, cut_runs);
        EXPECT_EQ(joined(cut_runs), want);
        ASSERT_EQ(got.size(), want_secs.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].name, want_secs[k].name) << k;
            EXPECT_EQ(joined(got[k].pieces), TagList(want_secs[k].tags.begin(), want_secs[k].tags.end())) << k;
        }
    }
}

// The records of pieces are those of the pieces joined when no record runs on into the next
// piece; the groups before the first group 0 are none of them.
TEST(RecordRun, PiecesGiveTheRecordsOfThePiecesJoined) {
    const TagList tags = groups({{8, "stray"}, {0, "LINE"}, {8, "0"}, {10, "1"}, {0, "POINT"}, {0, "TEXT"},
                                 {1, "a"}, {1, "b"}, {0, "CIRCLE"}});
    const brivok_dxf::Records want = brivok_dxf::records(tags);
    const std::vector<std::vector<std::size_t>> apart = {{}, {0}, {1}, {1, 4}, {4, 4, 5}, {8}, {9}};
    const std::vector<std::vector<std::size_t>> across = {{2}, {1, 3}, {6}};
    for (const auto& at : apart) {
        SCOPED_TRACE(testing::PrintToString(at));
        const std::vector<TagList> pieces = cut(tags, at);
        ASSERT_TRUE(bd::internal::records_apart(spans(pieces)));
        const bd::internal::RecordRun got(spans(pieces));
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, (want.begin() + static_cast<std::ptrdiff_t>(i))->type);
            EXPECT_EQ(TagList(got[i].tags.begin(), got[i].tags.end()),
                      TagList((want.begin() + static_cast<std::ptrdiff_t>(i))->tags.begin(),
                              (want.begin() + static_cast<std::ptrdiff_t>(i))->tags.end()));
        }
    }
    for (const auto& at : across) EXPECT_FALSE(bd::internal::records_apart(spans(cut(tags, at)))) << testing::PrintToString(at);
}

// Records made from the noted places of the groups 0, as each is asked for, are those found by
// reading the groups: pieces of one record or none, heads that hold a number (named by their
// digits, each time asked and from several threads at once) and a piece that ends in a head.
TEST(RecordRun, NotedPlacesGiveTheRecordsFound) {
    TagList tags = groups({{0, "LINE"}, {8, "0"}, {10, "1"}, {0, "POINT"}});
    tags.push_back(Tag::integer(0, 42));
    tags.push_back(Tag::text(8, "A"));
    tags.push_back(Tag::real(0, 2.5));
    for (const TagList& more : {groups({{0, "TEXT"}, {1, "a"}, {1, "b"}}), groups({{0, "CIRCLE"}})})
        tags.insert(tags.end(), more.begin(), more.end());
    for (const std::vector<std::size_t>& at : std::vector<std::vector<std::size_t>>{{}, {3}, {3, 3, 4}, {7, 10}, {11}}) {
        SCOPED_TRACE(testing::PrintToString(at));
        const std::vector<TagList> pieces = cut(tags, at);
        std::vector<std::vector<std::uint32_t>> heads;
        for (const TagList& piece : pieces) {
            std::vector<std::uint32_t>& h = heads.emplace_back();
            for (std::size_t i = 0; i < piece.size(); ++i)
                if (piece[i].code == 0) h.push_back(static_cast<std::uint32_t>(i));
        }
        const bd::internal::RecordRun found(spans(pieces)), noted(spans(pieces), heads), kept(spans(pieces), std::move(heads));
        for (const bd::internal::RecordRun* got : {&noted, &kept}) {
            ASSERT_EQ(got->size(), found.size());
            EXPECT_TRUE(std::ranges::equal(got->piece_ends(), found.piece_ends()));
            std::vector<std::thread> askers;
            std::vector<int> wrong(4, 0);
            for (int k = 0; k < 4; ++k)
                askers.emplace_back([&, k] {
                    for (int round = 0; round < 50; ++round)
                        for (std::size_t i = 0; i < found.size(); ++i) {
                            const brivok_dxf::Record a = (*got)[i], b = found[i];
                            wrong[k] += a.type != b.type || a.head != b.head || a.tags.data() != b.tags.data() ||
                                        a.tags.size() != b.tags.size();
                        }
                });
            for (std::thread& t : askers) t.join();
            EXPECT_EQ(wrong, std::vector<int>(4, 0));
        }
        ASSERT_EQ(found.size(), 6u);
        EXPECT_EQ(found[2].type, "42");
        EXPECT_EQ(found[3].type, "2.5");
    }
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

// Lists that hold no file, or one cut short, answer as the list they make joined.
TEST(NativeHandover, PartsAnswerAsTheListJoined) {
    const TagList head = groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}});
    const TagList tail = groups({{0, "ENDSEC"}, {0, "EOF"}});
    const std::vector<TagList> cases[] = {{}, {{}, {}}, {tail, head}, {head}, {head, {}, tail}};
    for (const auto& parts : cases) {
        SCOPED_TRACE(parts.size());
        auto want = bd::native::tags_to_dwg_as(joined(parts), "AC1032");
        auto got = bd::native::parts_to_dwg_as(parts, "AC1032");
        ASSERT_EQ(got.has_value(), want.has_value());
        if (got) EXPECT_TRUE(*got == *want);
        else EXPECT_EQ(got.error(), want.error());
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
                // The groups in lists cut between records, at a third and two thirds.
                std::vector<std::size_t> at;
                for (std::size_t k = 1; k < 3; ++k) {
                    std::size_t i = from_text.size() * k / 3;
                    while (i < from_text.size() && from_text[i].code != 0) ++i;
                    at.push_back(i);
                }
                auto by_parts = bd::native::parts_to_dwg_as(cut(from_text, at), release);
                ASSERT_EQ(by_parts.has_value(), by_groups.has_value()) << release;
                if (by_parts) {
                    EXPECT_TRUE(*by_parts == *by_groups) << release;
                }
            }
        }
    }
    if (files == 0) GTEST_SKIP() << "no real DWG files in the test data";
}
