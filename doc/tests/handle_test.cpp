#include "doc/handle.hpp"

#include <unordered_set>

#include <gtest/gtest.h>

#include "doc/error.hpp"
#include "doc/handle_counter.hpp"
#include "doc/handle_json.hpp"
#include "doc/json.hpp"

using brivok_doc::DocError;
using brivok_doc::Handle;
using brivok_doc::HandleCounter;
namespace dj = brivok_doc::json;

TEST(Handle, TextDebugAndJsonForms) {
    EXPECT_EQ(Handle(0).hex(), "0");
    EXPECT_EQ(Handle(255).hex(), "FF");
    EXPECT_EQ(Handle(675).hex(), "2A3");
    EXPECT_EQ(Handle(UINT64_MAX).hex(), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Handle(675).debug(), "Handle(675)");
    EXPECT_EQ(dj::to_text(Handle(675)), "675");
    EXPECT_EQ(dj::to_text(std::vector<Handle>{Handle(1), Handle(26)}), "[1,26]");
    EXPECT_LT(Handle(2), Handle(10));
    std::unordered_set<Handle> set{Handle(1), Handle(1), Handle(2)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Handle, ParseHex) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {" 1a\n", 26},
        {"+FF", 255},
        {"2a3", 675},
        {"\u20031A\u3000", 26},  // Unicode white space
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-1", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {"FFFFFFFFFFFFFFFF", UINT64_MAX},
        {"10000000000000000", std::nullopt},
        {"000000000000000002A", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto h = Handle::parse_hex(c.text);
        ASSERT_EQ(h.has_value(), c.value.has_value());
        if (h) {
            EXPECT_EQ(h->value(), *c.value);
        }
    }
}

TEST(Handle, JsonReaders) {
    EXPECT_EQ(dj::read_handle_text("26"), Handle(26));
    EXPECT_EQ(dj::read_handle_text("18446744073709551615"), Handle(UINT64_MAX));
    EXPECT_EQ(dj::read_handles_text("[3, 1, 2]"), (std::vector<Handle>{Handle(3), Handle(1), Handle(2)}));
    EXPECT_EQ(dj::read_handles_text("[]"), std::vector<Handle>{});
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"-1", "invalid value: integer `-1`, expected u64 at line 1 column 2"},
        {"1.0", "invalid type: floating point `1.0`, expected u64 at line 1 column 3"},
        {"1e2", "invalid type: floating point `100.0`, expected u64 at line 1 column 3"},
        {"\"1A\"", "invalid type: string \"1A\", expected u64 at line 1 column 4"},
        {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto h = dj::read_handle_text(c.text);
        ASSERT_FALSE(h);
        EXPECT_EQ(h.error(), c.error);
    }
    EXPECT_EQ(dj::read_handles_text("[1,-2]").error(), "invalid value: integer `-2`, expected u64 at line 1 column 5");
    EXPECT_EQ(dj::read_handles_text("{}").error(), "invalid type: map, expected a sequence at line 1 column 1");
}

TEST(DocError, Messages) {
    EXPECT_EQ(DocError::no_layer("A").message(), "no such layer `A`");
    EXPECT_EQ(DocError::no_block("B").message(), "no such block `B`");
    EXPECT_EQ(DocError::no_entity(Handle(256)).message(), "no such entity Handle(256)");
    EXPECT_EQ(DocError::other("plain").message(), "plain");
    EXPECT_EQ(DocError::no_such_space("Paper(\"Sheet\")").message(), "no such space Paper(\"Sheet\")");
    EXPECT_EQ(DocError::no_such_space("Paper(\"Sheet\")").kind(), DocError::Kind::Other);
    EXPECT_EQ(DocError::handles_exhausted().message(), "handle space exhausted");
}

TEST(HandleCounter, NeverRepeatsOrWraps) {
    HandleCounter c;
    EXPECT_EQ(c.take(), Handle(256));
    EXPECT_EQ(c.take(), Handle(257));

    HandleCounter top(UINT64_MAX - 1);
    EXPECT_EQ(top.take(), Handle(UINT64_MAX - 1));
    EXPECT_EQ(top.take(), Handle(UINT64_MAX));
    EXPECT_TRUE(top.exhausted());
    for (int i = 0; i < 2; ++i) {
        auto h = top.take();
        ASSERT_FALSE(h);
        EXPECT_EQ(h.error(), DocError::handles_exhausted());
    }
}

TEST(HandleCounter, SeedsFromFilesAreBounded) {
    HandleCounter c;
    c.raise_to(100);  // lower: kept
    EXPECT_EQ(c.next(), 256u);
    c.raise_to(0x1000);
    EXPECT_EQ(c.next(), 0x1000u);
    c.raise_to(Handle::kMaxFromFile);
    EXPECT_EQ(c.next(), Handle::kMaxFromFile);
    c.raise_to(Handle::kMaxFromFile + 1);  // absurd seed: ignored
    c.raise_to(UINT64_MAX);
    EXPECT_EQ(c.next(), Handle::kMaxFromFile);
    EXPECT_EQ(Handle::from_file(Handle::kMaxFromFile), Handle(Handle::kMaxFromFile));
    EXPECT_EQ(Handle::from_file(Handle::kMaxFromFile + 1), std::nullopt);
}
