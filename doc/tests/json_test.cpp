#include "doc/json.hpp"

#include <string>

#include <gtest/gtest.h>

namespace dj = brivok_doc::json;

TEST(JsonParse, KeepsLastOfRepeatedKeysOrRefusesThem) {
    auto v = dj::parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(v);
    EXPECT_EQ(dj::dump(*v), R"({"a":3,"b":2})");
    auto refused = dj::parse(R"({"a":1,"a":2})", {.dups = dj::Dups::Refuse});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "duplicate field `a`");
    // Same key in different objects is not a repetition.
    EXPECT_TRUE(dj::parse(R"({"a":{"a":1},"b":{"a":2}})", {.dups = dj::Dups::Refuse}));
}

TEST(JsonParse, NestingLimit) {
    std::string ok(256, '['), deep(257, '[');
    ok += std::string(256, ']');
    deep += std::string(257, ']');
    EXPECT_TRUE(dj::parse(ok));
    auto r = dj::parse(deep);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "recursion limit exceeded");
}

TEST(JsonParse, ValueLimitCountsEveryValue) {
    // {"a":[1,2,{"b":null}]} holds six values: the object, the array, 1, 2, the inner object, null.
    const std::string text = R"({"a":[1,2,{"b":null}]})";
    EXPECT_TRUE(dj::parse(text, {.max_values = 6}));
    for (std::size_t max : {0, 1, 5}) {
        auto r = dj::parse(text, {.max_values = max});
        ASSERT_FALSE(r) << max;
        EXPECT_EQ(r.error(), dj::too_many_values(max));
    }
    EXPECT_EQ(dj::too_many_values(5), "too many values (more than 5)");
    // The parse stops at the first value past the limit, long before the end of a huge array.
    std::string huge = "[0";
    for (int i = 0; i < 100000; ++i) huge += ",0";
    huge += "]";
    EXPECT_FALSE(dj::parse_ordered(huge, {.max_values = 10}));
}

TEST(JsonParse, SyntaxErrorsCarryPosition) {
    auto r = dj::parse("{\n  \"a\": }");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("at line 2 column"), std::string::npos) << r.error();
    // The column of the last byte read, counted from 1, as the reader of typed values gives it.
    EXPECT_EQ(dj::parse("[1,\n  }").error(),
              "syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal at line 2 column 3");
    EXPECT_EQ(dj::parse("{bad").error(),
              "syntax error while parsing object key - invalid literal; last read: '{b'; expected string literal at line 1 "
              "column 2");
    EXPECT_EQ(dj::parse("{\"a\":1").error(),
              "syntax error while parsing object - unexpected end of input; expected '}' at line 1 column 6");
    EXPECT_EQ(dj::parse("[1e999]").error(), "number overflow parsing '1e999' at line 1 column 6");
    EXPECT_FALSE(dj::parse(""));
    EXPECT_FALSE(dj::parse("[1] x"));
}

TEST(JsonParse, SyntaxErrorsQuoteTheTextLastRead) {
    // The token is the caller's bytes: a DEL and a character cut in two are shown escaped,
    // whether or not the library says what it expected after it.
    EXPECT_EQ(dj::parse("{\"~\x7f").error(),
              "syntax error while parsing object key - invalid string: missing closing quote; last read: "
              "'\"~\\x7F'; expected string literal at line 1 column 4");
    EXPECT_EQ(dj::parse("\xc6\x82").error(),
              "syntax error while parsing value - invalid literal; last read: '\xef\xbf\xbd' at line 1 column 1");
    // A token holding the library's own words is still shown whole and escaped.
    EXPECT_EQ(dj::parse("\"1'; expected 9\xb9").error(),
              "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: "
              "'\"1'; expected 9\xef\xbf\xbd' at line 1 column 16");
}

TEST(JsonDump, SortedKeysExactNumbersPrettyForm) {
    auto v = dj::parse(R"({"b":[1.0,2,1e-7,null],"a":{"z":true,"y":"t"},"c":{},"d":[]})");
    ASSERT_TRUE(v);
    EXPECT_EQ(dj::dump(*v), R"({"a":{"y":"t","z":true},"b":[1.0,2,1e-7,null],"c":{},"d":[]})");
    EXPECT_EQ(dj::dump(dj::Value{{"k", 1}}, true), "{\n  \"k\": 1\n}");
    auto o = dj::parse_ordered(R"({"b":1,"a":2})");
    ASSERT_TRUE(o);
    EXPECT_EQ(dj::dump(*o), R"({"b":1,"a":2})");
}

namespace {
struct Rec {
    double x;
};
void serialize(dj::Sink& s, const Rec& r) {
    s.begin_object();
    s.member("x", r.x);
    s.key("list");
    s.begin_array();
    s.number(0.5);
    s.begin_object();
    s.member("q", "w");
    s.end_object();
    s.end_array();
    s.end_object();
}
}  // namespace

TEST(JsonValueSink, BuildsTheSameJsonAsTheTextWriter) {
    Rec r{2.0};
    dj::OrderedSink ordered;
    serialize(ordered, r);
    auto o = ordered.take();
    EXPECT_EQ(dj::dump(o), dj::to_text(r));
    // A plain value holds the same members, sorted by key.
    EXPECT_EQ(dj::dump(dj::to_value(r)), R"({"list":[0.5,{"q":"w"}],"x":2.0})");
    std::string round;
    dj::TextSink sink(round);
    dj::write_value(sink, o);
    EXPECT_EQ(round, dj::to_text(r));
}

TEST(JsonMessages, ReadFailureTexts) {
    EXPECT_EQ(dj::invalid_type(dj::Value("a"), "a Vec2"), "invalid type: string \"a\", expected a Vec2");
    EXPECT_EQ(dj::invalid_type(dj::Value(7.5), "u8"), "invalid type: floating point `7.5`, expected u8");
    EXPECT_EQ(dj::invalid_type(dj::Value(nullptr), "x"), "invalid type: null, expected x");
    EXPECT_EQ(dj::unknown_variant("foo", {"byLayer", "byBlock", "index", "true"}),
              "unknown variant `foo`, expected one of `byLayer`, `byBlock`, `index`, `true`");
    EXPECT_EQ(dj::missing_field("kind"), "missing field `kind`");
}
