#include <gtest/gtest.h>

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
