#include "doc/files/pat.hpp"

#include <gtest/gtest.h>

namespace files = brivok_doc::files;
namespace lib = brivok_doc::library;
using Strings = std::vector<std::string>;

namespace {

Strings names(const files::Parsed<files::UserPattern>& p) {
    Strings n;
    for (const auto& i : p.items) n.push_back(i.name);
    return n;
}

}  // namespace

TEST(PatFile, ReadsPatternsAndComments) {
    auto p = files::parse_pat("\xEF\xBB\xBF\xEF\xBB\xBF*mine, My pattern ; note\r\n45, 0,0, 0,0.125\n"
                              "; a comment line\n\n  *Two,\n0,0,0,0,0.25,0.5,-.25,  ; tail\n90, 1,2, 3,4,\n");
    EXPECT_EQ(p.warnings, Strings{});
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].name, "MINE");
    EXPECT_EQ(p.items[0].description, "My pattern");
    EXPECT_EQ(p.items[0].lines, (std::vector{lib::pl(45, 0, 0, 0, 0.125, {})}));
    EXPECT_EQ(p.items[1].name, "TWO");
    EXPECT_EQ(p.items[1].description, "");
    EXPECT_EQ(p.items[1].lines, (std::vector{lib::pl(0, 0, 0, 0, 0.25, {0.5, -0.25}), lib::pl(90, 1, 2, 3, 4, {})}));

    // A last line without a line feed counts; a header name keeps non-ASCII letters as written.
    auto q = files::parse_pat("*straße,d\x01" "esc\n1e2,+1.,-.5E+1,0,1");
    ASSERT_EQ(q.items.size(), 1u);
    EXPECT_EQ(q.items[0].name, "STRAßE");
    EXPECT_EQ(q.items[0].description, "desc");
    EXPECT_EQ(q.items[0].lines[0], lib::pl(100, 1, -5, 0, 1, {}));
}

TEST(PatFile, Warnings) {
    struct Case {
        const char* name;
        std::string text;
        Strings warnings;
        Strings patterns;
    } cases[] = {
        {"zero spacing drops the pattern once",
         "*MINE\n0,0,0,0,1\n0,0,0,0,0\n0,0,0,0,1\nxx\n",
         {"line 3: pattern MINE: a line family with zero spacing (delta-y); skipped"},
         {}},
        {"numbers out of range or not decimal",
         "*A\n0,0,0,0,1e7\n*B\n0,inf,0,0,1\n*C\n0,nan,0,0,1\n*D\n0,0x1,0,0,1\n*E\n0,1e-400,0,0,1\n",
         {"line 2: pattern A: `1e7` is not a number; skipped", "line 4: pattern B: `inf` is not a number; skipped",
          "line 6: pattern C: `nan` is not a number; skipped", "line 8: pattern D: `0x1` is not a number; skipped"},
         {"E"}},
        {"an empty field among the first five",
         "*A\n0,,0,0,1\n",
         {"line 2: pattern A: `` is not a number; skipped"},
         {}},
        {"too few numbers",
         "*A\n0,0,0,1\n",
         {"line 2: pattern A: a line family needs angle, x, y, delta-x and delta-y; skipped"},
         {}},
        {"a header without a name",
         ",desc\n*,desc\n0,0,0,0,1\n0,0,0,0,1\n",
         {"line 1: line family without a *NAME line before it; skipped", "line 2: a definition without a name; skipped",
          "line 3: line family without a *NAME line before it; skipped",
          "line 4: line family without a *NAME line before it; skipped"},
         {}},
        {"a name with a control character",
         "*a\x02" "b\n0,0,0,0,1\n",
         {"line 1: a definition name that is too long or has control characters; skipped",
          "line 2: line family without a *NAME line before it; skipped"},
         {}},
        {"names differing in case, and a pattern without families",
         "*Abc\n0,0,0,0,1\n*EMPTY, nothing\n*aBC\n0,0,0,0,2\n",
         {"line 3: pattern EMPTY has no line families; skipped",
          "line 4: pattern ABC is defined twice; the first definition is kept"},
         {"ABC"}},
        {"a line too long",
         "*A\n0,0,0,0,1" + std::string(4096, ' ') + "\n0,0,0,0,2 ;" + std::string(5000, 'x') + "\n" +
             std::string(4097, '1') + "\n",
         {"line 4: line too long; skipped"},
         {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = files::parse_pat(c.text);
        EXPECT_EQ(p.warnings, c.warnings);
        EXPECT_EQ(names(p), c.patterns);
    }
}

TEST(PatFile, Limits) {
    // 150 bad lines: 100 numbered warnings and the closing one.
    std::string bad;
    for (int i = 0; i < 150; ++i) bad += "1,2,3,4,5\n";
    auto p = files::parse_pat(bad);
    ASSERT_EQ(p.warnings.size(), 101u);
    EXPECT_EQ(p.warnings[99], "line 100: line family without a *NAME line before it; skipped");
    EXPECT_EQ(p.warnings.back(), "more problems not listed");

    // 261 numbers are the most a family holds; a trailing comma changes nothing.
    std::string dashes = "0,0,0,0,1";
    for (int i = 0; i < 256; ++i) dashes += ",1";
    auto full = files::parse_pat("*A\n" + dashes + ",\n");
    ASSERT_EQ(full.items.size(), 1u);
    EXPECT_EQ(full.items[0].lines[0].dashes.size(), 256u);
    auto over = files::parse_pat("*A\n" + dashes + ",1\n");
    EXPECT_EQ(over.warnings, Strings{"line 2: pattern A: more than 256 dashes in a line family; skipped"});

    std::string many = "*BIG\n";
    for (int i = 0; i < 1025; ++i) many += "0,0,0,0,1\n";
    many += "*NEXT\n0,0,0,0,1\n";
    auto big = files::parse_pat(many);
    EXPECT_EQ(big.warnings, Strings{"line 1026: pattern BIG: more than 1024 line families; skipped"});
    EXPECT_EQ(names(big), Strings{"NEXT"});

    std::string patterns;
    for (int i = 0; i < 4098; ++i) patterns += "*P" + std::to_string(i) + "\n0,0,0,0,1\n";
    auto lots = files::parse_pat(patterns);
    EXPECT_EQ(lots.items.size(), 4096u);
    EXPECT_EQ(lots.warnings, (Strings{"line 8193: more than 4096 patterns; P4096 skipped",
                                      "line 8195: more than 4096 patterns; P4097 skipped"}));
}

TEST(PatFile, Numbers) {
    EXPECT_EQ(files::number(" -1.5e3 "), -1500.0);
    EXPECT_EQ(files::number("+.5"), 0.5);
    EXPECT_EQ(files::number("5."), 5.0);
    EXPECT_EQ(files::number("1000000"), 1e6);
    EXPECT_EQ(files::number("1e-400"), 0.0);
    for (const char* bad : {"", ".", "+", "1e", "1e+", "1000000.5", "1e400", "1 2", "--1", "0x10", "Infinity", "1,5"}) {
        EXPECT_FALSE(files::number(bad)) << bad;
    }
}
