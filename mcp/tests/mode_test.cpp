#include "mcp/mode.hpp"

#include "mcp/error.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace brivok_mcp {
namespace {

TEST(McpMode, Arguments) {
    const std::string needs = "--connect needs HOST:PORT (the app's --control port, e.g. 127.0.0.1:7979)";
    struct Case {
        std::vector<std::string> args;
        std::string connect;  // empty: headless
        std::string error;
    };
    const Case cases[] = {
        {{}, "", ""},
        {{"--connect", " 127.0.0.1:7979\t"}, "127.0.0.1:7979", ""},
        {{"--connect"}, "", needs},
        {{"--connect", "  "}, "", needs},
        {{"--connect", "-x"}, "", needs},
        {{"--connect", " -x"}, "", needs},
        {{"--connect", "a:1", "--connect", "b:2"}, "", "--connect given more than once"},
        {{"--connect", "a:1", "--connect"}, "", needs},
        {{"--port"}, "", "mcp: unknown argument --port\nUSAGE"},
        {{"--connect", "a:1", "x"}, "", "mcp: unknown argument x\nUSAGE"},
        {{"--CONNECT", "a:1"}, "", "mcp: unknown argument --CONNECT\nUSAGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto r = parse_mode_args(c.args, "USAGE");
        if (c.error.empty()) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->connect.value_or(""), c.connect);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

}  // namespace
}  // namespace brivok_mcp

namespace brivok_mcp {
namespace {

TEST(McpMode, TimeoutSetting) {
    EXPECT_EQ(remote_options(nullptr)->call_timeout, RemoteOptions{}.call_timeout);
    EXPECT_EQ(remote_options("2.5")->call_timeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(remote_options(" 600 ")->call_timeout, std::chrono::milliseconds(600000));
    for (const char* bad : {"", "0", "-3", "abc", "5s", "nan", "inf", "1e12"}) {
        SCOPED_TRACE(bad);
        auto r = remote_options(bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "BRIVOK_MCP_TIMEOUT must be a number of seconds above 0, not `" + std::string(bad) + "`");
    }
}

// The failures that repeat what the user gave reach the terminal with its controls escaped.
TEST(McpMode, FailuresShowTheGivenTextEscaped) {
    auto timeout = remote_options("5\x1b[2J");
    ASSERT_FALSE(timeout);
    EXPECT_EQ(timeout.error(), "BRIVOK_MCP_TIMEOUT must be a number of seconds above 0, not `5\\x1B[2J`");
    const std::vector<std::string> args = {"--connect", "127.0.0.1:\x1b[2J"};
    auto connected = run_mode(args, "USAGE");
    ASSERT_FALSE(connected);
    EXPECT_TRUE(connected.error().starts_with("brivok-cli: cannot connect to 127.0.0.1:\\x1B[2J: ")) << connected.error();
    EXPECT_EQ(connected.error().find('\x1b'), std::string::npos);
    // What is said of a connection made, or failing on the way, shows the address so too.
    const std::string address = "h\x1b[2J:1";
    const std::string said[] = {msg::connected_to(address), msg::brivok_at(address, "gone"),
                                msg::reply_lost(address, "gone", "entity.add")};
    for (const std::string& s : said) {
        EXPECT_NE(s.find("h\\x1B[2J:1"), std::string::npos) << s;
        EXPECT_EQ(s.find('\x1b'), std::string::npos) << s;
    }
}

}  // namespace
}  // namespace brivok_mcp
