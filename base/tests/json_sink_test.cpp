#include "base/json_sink.hpp"
#include "base/json_skip.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace bj = brivok_base::json;

TEST(JsonNumber, ShortestTextWithPointOrExponent) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {1e-6, "1e-6"},
        {1.25e-7, "1.25e-7"},
        {1.5e300, "1.5e300"},
        {3.141592653589793, "3.141592653589793"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(bj::format_number(c.v), c.text) << c.v;
}

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
    std::string out;
    bj::append_string(out, "a\"b\\c\n\x01\xc3\xa9");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\n\\u0001\xc3\xa9\"");
}

namespace {
struct Sample {
    double x;
    bool flag;
};
void serialize(bj::Sink& s, const Sample& v) {
    s.begin_object();
    s.member("x", v.x);
    s.member("flag", v.flag);
    s.key("list");
    s.begin_array();
    s.integer(1);
    s.begin_array();
    s.end_array();
    s.end_array();
    s.key("empty");
    s.begin_object();
    s.end_object();
    s.end_object();
}
}  // namespace

TEST(TextSink, CompactAndIndentedForms) {
    Sample v{1.0, true};
    EXPECT_EQ(bj::to_text(v), R"({"x":1.0,"flag":true,"list":[1,[]],"empty":{}})");
    EXPECT_EQ(bj::to_text(v, true),
              "{\n  \"x\": 1.0,\n  \"flag\": true,\n  \"list\": [\n    1,\n    []\n  ],\n  \"empty\": {}\n}");
}

// A left-out member goes with its whole value, whatever it holds; the depth tells a record's own
// members from nested ones of the same name.
TEST(SkipMembers, LeavesOutNamedMembersWithTheirValues) {
    std::string out;
    bj::TextSink text(out);
    auto skip = [](std::string_view key, std::size_t depth) { return key == "gone" || (key == "top" && depth == 1); };
    bj::SkipMembers sink(text, skip);
    sink.begin_object();
    sink.member("a", 1.0);
    sink.key("gone");
    sink.begin_array();
    sink.begin_object();
    sink.member("x", 2.0);
    sink.end_object();
    sink.end_array();
    sink.key("top");
    sink.string("left out");
    sink.key("inner");
    sink.begin_object();
    sink.key("top");
    sink.boolean(true);
    sink.key("gone");
    sink.null();
    sink.end_object();
    sink.member("b", "kept");
    sink.end_object();
    EXPECT_EQ(out, R"({"a":1.0,"inner":{"top":true},"b":"kept"})");
}
