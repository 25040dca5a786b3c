// The choice of linetypes from a load request.
#include "engine/cmd/props/linfile/choice.hpp"

#include <gtest/gtest.h>

using brivok_engine::cmd::props::linfile::chosen;

TEST(LinetypeChoice, CommaSeparatedPatterns) {
    const struct {
        const char* load;
        const char* name;
        bool want;
    } cases[] = {
        {"DASH*, hidden", "DASHDOT", true},
        {"DASH*, hidden", "dashed2", true},
        {"DASH*, hidden", "HIDDEN", true},
        {"DASH*, hidden", "HIDDEN2", false},
        {"DASH*, hidden", "BORDER", false},
        {"  , ", "BORDER", false},
        {"", "BORDER", false},
        {"*", "BORDER", true},
        {"CENTER#", "CENTER2", true},
    };
    for (const auto& c : cases) EXPECT_EQ(chosen(c.load, c.name), c.want) << c.load << " / " << c.name;
}
