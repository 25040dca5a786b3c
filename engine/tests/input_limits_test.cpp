// The bounds on what front ends hand the engine, and that they hold before anything runs.
#include "engine/input_limits.hpp"

#include <string>

#include <sys/mman.h>

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;

namespace {

Json nested(std::size_t depth) {
    Json v = Json::array();
    for (std::size_t i = 1; i < depth; ++i) v = Json::array({std::move(v)});
    return v;
}

}  // namespace

TEST(InputLimits, ParamsTextIsMeasuredThenParsedWithinTheLimits) {
    // Refused on its length alone: the pages of the text are never touched.
    const std::size_t size = limits::kParamsBytes + 1;
    void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    EXPECT_EQ(limits::parse_params(std::string_view(static_cast<const char*>(pages), size)).error(),
              "parameters too large: 268435457 bytes (at most 268435456)");
    ::munmap(pages, size);
    std::string deep = std::string(257, '[') + std::string(257, ']');
    EXPECT_EQ(limits::parse_params(deep).error(), "recursion limit exceeded");
    deep = std::string(256, '[') + std::string(256, ']');
    EXPECT_TRUE(limits::parse_params(deep));
    // The value limit is the JSON layer's (doc/tests/json_test.cpp); here it is the engine's.
    EXPECT_EQ(limits::parse_params("[[1,2],[3]]")->size(), 2u);
}

TEST(InputLimits, ParamsValuesBuiltInMemoryAreMeasuredTheSameWay) {
    EXPECT_EQ(limits::check_params(Json::object()), std::nullopt);
    EXPECT_EQ(limits::check_params(nested(256)), std::nullopt);
    EXPECT_EQ(limits::check_params(nested(257)), "recursion limit exceeded");
    // Far deeper than any parse allows: measured without recursion.
    EXPECT_EQ(limits::check_params(nested(100000)), "recursion limit exceeded");
    Json big = Json::array();
    big.get_ref<Json::array_t&>().resize(limits::kParamsValues - 1);
    EXPECT_EQ(limits::check_params(big), std::nullopt);
    big.push_back(0);
    EXPECT_EQ(limits::check_params(big), "too many values (more than 4000000)");
}

TEST(InputLimits, ExecuteRefusesBeforeTheCommandRuns) {
    Session s = session();
    auto r = s.execute("t.add", nested(300));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), EngineError::Kind::BadParams);
    EXPECT_EQ(r.error().text(), "invalid parameters for `t.add`: recursion limit exceeded");
    EXPECT_EQ(model_len(s), 0u);
    EXPECT_EQ((*s.state())->undo_depth(), 0u);
}

TEST(InputLimits, TypedLinesAndScriptsAreMeasuredWhole) {
    EXPECT_EQ(limits::check_line(std::string(limits::kLineBytes, 'x')), std::nullopt);
    EXPECT_EQ(limits::check_line(std::string(limits::kLineBytes + 1, 'x')),
              "line too long: 1048577 bytes (at most 1048576)");
    EXPECT_EQ(limits::check_line(std::string(limits::kLineEntries, ' ')),
              "too many entries on one line (more than 100000)");

    Session s = session();
    const std::string long_line(limits::kLineBytes + 1, 'x');
    EXPECT_EQ(s.cmdline(long_line).error().text(), "line too long: 1048577 bytes (at most 1048576)");
    EXPECT_EQ(s.type_line(long_line).error().text(), "line too long: 1048577 bytes (at most 1048576)");
    // A script is measured before its first line runs: the t.add of line 1 never happens.
    auto r = s.script("t.add\n" + long_line + "\nt.add\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "script line 2: line too long: 1048577 bytes (at most 1048576)");
    EXPECT_EQ(model_len(s), 0u);

    // Bytes that are not UTF-8 would become a drawing's text: refused the same way.
    EXPECT_EQ(limits::check_line("T\xc3\xa9 \xe2\x80\x94"), std::nullopt);
    for (const char* bad : {"\xff\xfe", "abc\xc3", "\xed\xa0\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(limits::check_line(bad), "the line is not UTF-8 text");
        EXPECT_EQ(s.type_line(bad).error().text(), "the line is not UTF-8 text");
        r = s.script(std::string("t.add\n") + bad + "\n");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "script line 2: the line is not UTF-8 text");
        EXPECT_EQ(model_len(s), 0u);
    }
}

// A script line is read as a line typed at the command line: a space acts as Enter.
TEST(TypeLine, SpacesActAsEnterInTypedLinesAndScripts) {
    Session s = session();
    ASSERT_TRUE(s.type_line("t.add"));
    ASSERT_TRUE(s.script("t.add\nt.line 0,0 2,0\n\n"));
    EXPECT_EQ(model_len(s), 3u);  // two t.add and the line
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.type_line("t.add nope").error().text(), "unknown command `nope`");
    EXPECT_EQ(model_len(s), 4u);  // the entry before the refused one ran
}
