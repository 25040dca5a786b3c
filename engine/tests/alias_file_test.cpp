#include "engine/alias_file.hpp"

#include <gtest/gtest.h>

#include "engine/command.hpp"

using namespace brivok_engine;
namespace pgp = brivok_engine::pgp;

namespace {
using Entries = std::vector<std::pair<std::string, std::string>>;
}

TEST(AliasFile, ReadsAliasLinesOnly) {
    auto a = pgp::load(
        "; comment line\r\n"
        "\n"
        "L,   *LINE\r\n"
        "  CO , *Copy  \n"
        "NOTEPAD, START NOTEPAD, 1,*File to edit: ,\n"  // an external command, not an alias
        "X, EXPLODE\n"                                  // no "*": not an alias
        "TWO WORDS, *MOVE\n"
        ", *MOVE\n"
        "E, *\n"
        "ZZ, *zoom.window");
    EXPECT_EQ(a.entries, (Entries{{"l", "line"}, {"co", "copy"}, {"zz", "zoom.window"}}));
    EXPECT_TRUE(a.warnings.empty());
    // A byte order mark before the first line is not part of its alias.
    EXPECT_EQ(pgp::load("\xEF\xBB\xBF" "L,*LINE\r\n").entries, (Entries{{"l", "line"}}));
}

TEST(AliasFile, TheLastDefinitionWins) {
    auto a = pgp::load("A,*ARC\nB,*BREAK\nA,*AREA\n");
    EXPECT_EQ(a.entries, (Entries{{"b", "break"}, {"a", "area"}}));
}

TEST(AliasFile, AtMostTenThousandDistinctAliases) {
    std::string text;
    for (int i = 0; i < 10005; ++i) text.append("a").append(std::to_string(i)).append(",*line\n");
    text += "a0,*arc\n";  // a redefinition still counts as one alias
    auto a = pgp::load(text);
    ASSERT_EQ(a.entries.size(), 10000u);
    EXPECT_EQ(a.entries.back(), (std::pair<std::string, std::string>{"a0", "arc"}));
    EXPECT_EQ(a.warnings, (std::vector<std::string>{"more than 10000 aliases; the rest are skipped"}));
}

TEST(AliasFile, NamesAndCommands) {
    EXPECT_EQ(pgp::alias_name("  Ab "), "ab");
    EXPECT_EQ(pgp::alias_name("a b"), std::nullopt);
    EXPECT_EQ(pgp::alias_name(""), std::nullopt);
    EXPECT_EQ(pgp::command_id(" * LINE "), "line");
    EXPECT_EQ(pgp::command_id("LINE"), std::nullopt);
}

TEST(AliasFile, UserAliasesComeBetweenIdsAndTableAliases) {
    EXPECT_EQ(pgp::user_alias("rr"), std::nullopt);
    pgp::install(pgp::load("RR,*reinit\nREINIT,*aliasedit\n"), "/x/acad.pgp");
    EXPECT_EQ(pgp::user_alias("rr"), "reinit");
    EXPECT_EQ(pgp::loaded_path(), "/x/acad.pgp");
    EXPECT_EQ(cmd::resolve_alias("RR"), "reinit");
    EXPECT_EQ(cmd::resolve_alias("Reinit"), "reinit");  // an id beats a user alias
    EXPECT_EQ(cmd::resolve_alias("unknown"), "unknown");
    pgp::install(pgp::Aliases{}, std::nullopt);
    EXPECT_EQ(cmd::resolve_alias("RR"), "rr");
}
