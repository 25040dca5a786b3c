// The caret escapes of text groups: every control character and every caret goes escaped and comes
// back as it was; a caret before anything else stays a caret.
#include "dxf/caret.hpp"

#include <string>

#include <gtest/gtest.h>

using brivok_dxf::caret_decoded;
using brivok_dxf::caret_escaped;

TEST(Caret, EscapesAndReadsBack) {
    struct Case {
        std::string text, escaped;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a\nb", "a^Jb"},
        {"tab\there", "tab^Ihere"},
        {"x^y", "x^ y"},
        {std::string("nul\0end", 7), "nul^@end"},
        {"\x1F^", "^_^ "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(caret_escaped(c.text), c.escaped) << c.escaped;
        EXPECT_EQ(caret_decoded(c.escaped), c.text) << c.escaped;
    }
    // What no writer makes still reads: a caret before a lower-case letter or at the end.
    EXPECT_EQ(caret_decoded("^a and ^"), "^a and ^");
}
