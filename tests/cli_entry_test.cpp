#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support.hpp"

using brivok_test::run_cli;

TEST(CliEntry, VersionGoesToStandardOutput) {
    for (auto flag : {"--version", "-V"}) {
        auto r = run_cli({flag, "ignored"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "brivok-cli 0.5.0\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliEntry, UsageFailureForMissingOrUnknownMode) {
    for (auto args : {std::vector<std::string>{}, {"help"}, {"--help"}, {"Info"}}) {
        auto r = run_cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(r.err.size(), 1134u);  // the 1133-byte text and its line feed
        EXPECT_EQ(r.err.substr(0, 7), "usage:\n");
        EXPECT_EQ(r.err.back(), '\n');
    }
}

// A failure that repeats an argument shows its controls escaped, on one line.
TEST(CliEntry, FailuresShowArgumentsEscaped) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"info", "--j\x1b[2Json"}, "info: unknown option --j\\x1B[2Json"},
        {{"commands", "--a\nb"}, "commands: unknown option --a\\nb"},
        {{"perf", "5\x1b[2J"}, "perf: bad entity count 5\\x1B[2J"},
        {{"run", "--cmd", "li\x1bne {bad"}, "--cmd li\\x1Bne: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = run_cli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
}
