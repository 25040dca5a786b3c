#include "doc/json_reader.hpp"

#include <gtest/gtest.h>

#include "doc/json.hpp"

namespace dj = brivok_doc::json;

TEST(JsonReader, SyntaxDepthAndRepeatedKeysFailWithPosition) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 10"},
        {"{\"b\":{\"a\":1},\n \"c\":{\"a\":2,\"a\":3}}", "duplicate field `a` at line 2 column 15"},
        {"[1,\n  }", "syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal at line 2 column 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = dj::Reader::parse(c.text);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
    std::string ok(256, '['), deep(257, '[');
    ok += std::string(256, ']');
    deep += std::string(257, ']');
    EXPECT_TRUE(dj::Reader::parse(ok));
    auto r = dj::Reader::parse(deep);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 257");
}

TEST(JsonReader, ScalarsNameTheirExpectationAndPosition) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
        {" -1", "invalid value: integer `-1`, expected u8 at line 1 column 3"},
        {"7.5", "invalid type: floating point `7.5`, expected u8 at line 1 column 3"},
        {"\n\"a\"", "invalid type: string \"a\", expected u8 at line 2 column 3"},
        {"null", "invalid type: null, expected u8 at line 1 column 4"},
        {"{}", "invalid type: map, expected u8 at line 1 column 1"},
        {"[true]", "invalid type: sequence, expected u8 at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = dj::read_text<std::uint8_t>(c.text, dj::read_u8);
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error(), c.error);
    }
    EXPECT_EQ(dj::read_text<std::uint8_t>(" 255 ", dj::read_u8), 255);
    EXPECT_EQ(dj::read_text<std::uint64_t>("18446744073709551615", dj::read_u64), UINT64_MAX);
    EXPECT_EQ(dj::read_text<double>("-2", dj::read_f64), -2.0);
    EXPECT_EQ(dj::read_text<double>("null", dj::read_f64).error(), "invalid type: null, expected f64 at line 1 column 4");
}

TEST(JsonReader, TextAndValueReadAlike) {
    const char* text = R"({"y": 2, "skip": {"deep": [1, {"x": 9}]}, "x": 1})";
    auto from_text = dj::read_text<brivok_geom::Vec2>(text, dj::read_vec2);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*from_text, brivok_geom::Vec2(1, 2));
    auto value = dj::parse(text);
    ASSERT_TRUE(value);
    dj::Reader r(*value);
    EXPECT_EQ(dj::read_vec2(r), brivok_geom::Vec2(1, 2));
    // From a value there is no position to give.
    dj::Reader missing(dj::Value{{"x", 1}});
    EXPECT_EQ(dj::read_vec2(missing).error(), "missing field `y`");
    EXPECT_EQ(dj::read_text<brivok_geom::Vec2>(R"({"x":1})", dj::read_vec2).error(),
              "missing field `y` at line 1 column 7");
    EXPECT_EQ(dj::read_text<brivok_geom::Vec2>("[1,2,3]", dj::read_vec2).error(),
              "invalid length 3, expected struct Vec2 with 2 elements at line 1 column 7");
}

TEST(JsonReader, HoldAValueAndComeBack) {
    auto r = dj::Reader::parse(R"({"v":[1,2],"k":"a"})");
    ASSERT_TRUE(r);
    r->next();  // {
    r->next();  // "v"
    const auto held = r->tell();
    r->skip();
    EXPECT_EQ(r->peek(), dj::Reader::Token::Key);
    EXPECT_EQ(r->text(), "k");
    r->seek(held);
    auto seq = dj::read_seq<std::uint8_t>(*r, dj::read_u8);
    ASSERT_TRUE(seq);
    EXPECT_EQ(*seq, (std::vector<std::uint8_t>{1, 2}));
}
