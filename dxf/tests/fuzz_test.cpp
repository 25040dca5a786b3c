// Damaged input: truncated, bit-flipped, spliced and garbage files must give a tag list or the
// tokenizer's own error, never a crash or a hang. Seeded, so a failure reproduces.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "dxf/codepage.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"

namespace {

using namespace brivok_dxf;

TagList sample() {
    TagList t = {Tag::text(0, "SECTION"), Tag::text(2, "HEADER"), Tag::text(9, "$ACADVER"),
                 Tag::text(1, "AC1018"), Tag::text(9, "$DWGCODEPAGE"), Tag::text(3, "ANSI_932"),
                 Tag::text(0, "ENDSEC"), Tag::text(0, "SECTION"), Tag::text(2, "ENTITIES")};
    for (int i = 0; i < 20; ++i) {
        t.push_back(Tag::text(0, "LWPOLYLINE"));
        t.push_back(Tag::text(5, std::to_string(100 + i)));
        t.push_back(Tag::text(8, "\xe6\x97\xa5 layer \\M+18140 \\U+D83D\\U+DE00"));
        t.push_back(Tag::integer(90, 2));
        t.push_back(Tag::integer(70, i % 2));
        t.push_back(Tag::real(10, i * 0.25));
        t.push_back(Tag::real(20, -i * 1e-7));
        t.push_back(Tag::boolean(290, i % 3 == 0));
        t.push_back(Tag::binary(310, "DEADBEEF00"));
        t.push_back(Tag::integer(160, std::int64_t{1} << 40));
        t.push_back(Tag::integer(1071, -i));
    }
    t.push_back(Tag::text(0, "ENDSEC"));
    t.push_back(Tag::text(0, "EOF"));
    return t;
}

// Reads `bytes`; whatever comes back must be usable by everything downstream.
void check(const std::string& bytes) {
    auto r = parse_with_limit(bytes, 100000);
    if (!r) {
        EXPECT_FALSE(r.error().message().empty());
        return;
    }
    ASSERT_FALSE(r->empty());
    std::size_t in_sections = 0;
    for (const Section& s : sections(*r)) in_sections += s.tags.size();
    EXPECT_LE(in_sections, r->size());
    for (const Record& rec : records(*r)) EXPECT_NE(rec.head, nullptr);
    for (bool unicode : {false, true}) {
        EXPECT_TRUE(parse(write_ascii_as(*r, unicode)));
        EXPECT_TRUE(parse(write_binary(*r, unicode)));
    }
}

std::string mutate(std::string s, std::mt19937_64& rng) {
    auto pick = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
    switch (rng() % 6) {
    case 0: s.resize(pick(s.size() + 1)); break;  // truncated
    case 1:
        for (int k = 0, n = 1 + static_cast<int>(rng() % 8); k < n && !s.empty(); ++k)
            s[pick(s.size())] ^= static_cast<char>(1 << (rng() % 8));
        break;
    case 2:
        for (int k = 0, n = 1 + static_cast<int>(rng() % 8); k < n && !s.empty(); ++k)
            s[pick(s.size())] = static_cast<char>(rng());
        break;
    case 3: {  // a random chunk copied elsewhere
        std::size_t from = pick(s.size()), len = pick(64);
        s.insert(pick(s.size() + 1), s.substr(from, len));
        break;
    }
    case 4: {  // a chunk removed
        std::size_t at = pick(s.size());
        s.erase(at, pick(64));
        break;
    }
    default: {  // garbage inserted
        std::string g(pick(32) + 1, '\0');
        for (char& c : g) c = static_cast<char>(rng());
        s.insert(pick(s.size() + 1), g);
        break;
    }
    }
    return s;
}

TEST(Fuzz, MutatedAsciiAndBinaryFiles) {
    TagList tags = sample();
    const std::string seeds[] = {write_ascii_as(tags, false), write_ascii_as(tags, true),
                                 write_binary(tags, false), write_binary(tags, true)};
    std::mt19937_64 rng(20240917);
    for (const std::string& seed : seeds) {
        for (int i = 0; i < 1500; ++i) {
            std::string bytes = mutate(seed, rng);
            if (rng() % 4 == 0) bytes = mutate(bytes, rng);
            SCOPED_TRACE(i);
            check(bytes);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(Fuzz, PureGarbage) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 500; ++i) {
        std::string g(static_cast<std::size_t>(rng() % 4096), '\0');
        for (char& c : g) c = static_cast<char>(rng());
        if (i % 2) g.insert(0, reinterpret_cast<const char*>(binary_sentinel.data()), binary_sentinel.size());
        check(g);
    }
    // Decoders take any bytes in any code page.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const char* name : {"ANSI_932", "ANSI_936", "ANSI_949", "ANSI_950", "DOS437", "ANSI_1253"}) {
        auto d = codepage::decoder(name);
        ASSERT_TRUE(d);
        std::string text(codepage::decode(all + all, *d).view());
        EXPECT_FALSE(text.empty()) << name;
        codepage::encode(text, *d);
    }
}

}  // namespace
