#include "engine/interactive.hpp"

#include <gtest/gtest.h>

#include "base/json_sink.hpp"

using namespace brivok_engine;

namespace {
Accept points() { return Accept{.point = true, .enter = true}; }
}  // namespace

TEST(Prompt, DisplayPlainStyle) {
    Prompt p("Specify next point", points());
    EXPECT_EQ(p.display(), "Specify next point");
    EXPECT_EQ(p.kw({"Close", "Undo"}).display(), "Specify next point [Close/Undo]");
    EXPECT_EQ(p.kw({"Close", "Undo"}).with_default("Close").display(),
              "Specify next point [Close/Undo] <Close>");
    EXPECT_EQ(Prompt("Fix any errors detected?", {}).kw({"Yes", "No"}).with_default("N").display(),
              "Fix any errors detected? [Yes/No] <N>");
    EXPECT_EQ(p.with_default("1.0000").display(), "Specify next point <1.0000>");
}

// A prompt's parts may come from a file (a block name offered as the default, an attribute's
// prompt): no control reaches the terminal, but a text offered for editing keeps its line breaks.
TEST(Prompt, DisplayShowsOutsideTextSafely) {
    const Prompt p = Prompt("Tag \x1b]0;x\x07 value", points()).kw({"O\x1bK"}).with_default("DOOR\x1b[2J\r\tX\nY\u202E");
    EXPECT_EQ(p.display(), "Tag \\x1B]0;x\\x07 value [O\\x1BK] <DOOR\\x1B[2J\\r\\tX\nY\\u{202E}>");
    // The answer Enter gives stays the value itself.
    EXPECT_EQ(p.default_answer, "DOOR\x1b[2J\r\tX\nY\u202E");
}

TEST(Prompt, DisplayOrStyles) {
    struct Case {
        const char* text;
        PromptStyle style;
        std::vector<std::string> kws;
        std::optional<std::string> def;
        const char* expected;
    };
    const Case cases[] = {
        {"Specify next point", PromptStyle::Or, {"Undo"}, {}, "Specify next point or [Undo]"},
        {"Specify base radius", PromptStyle::OrColon, {"Diameter"}, "1.0000",
         "Specify base radius or [Diameter] <1.0000>:"},
        {"Enter mline style name", PromptStyle::Or, {"?"}, {}, "Enter mline style name or [?]"},
        {"Keep it?", PromptStyle::OrColon, {"Yes", "No"}, {}, "Keep it? [Yes/No]:"},
        {"", PromptStyle::Or, {"A", "B"}, {}, "[A/B]"},
        {"Radius", PromptStyle::OrColon, {}, "2", "Radius <2>:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Prompt p(c.text, points());
        p.style = c.style;
        p.keywords = c.kws;
        p.default_answer = c.def;
        EXPECT_EQ(p.display(), c.expected);
    }
}

TEST(Prompt, KeywordAbbreviations) {
    EXPECT_EQ(keyword_abbreviation("eXit"), "X");
    EXPECT_EQ(keyword_abbreviation("Layer2"), "L2");
    EXPECT_EQ(keyword_abbreviation("2Points"), "2P");
    EXPECT_EQ(keyword_abbreviation("CLose"), "CL");
    EXPECT_EQ(keyword_abbreviation("?"), "?");
    EXPECT_EQ(keyword_abbreviation("none"), "n");
    EXPECT_EQ(keyword_abbreviation(""), "");
}

TEST(Prompt, MatchKeyword) {
    Prompt p("Enter an option", {});
    p.keywords = {"Height", "fOrmat", "Fill", "eXit", "Second pt", "CLose", "3P", "2P", "?"};
    struct Case {
        const char* typed;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"height", "Height"},   {" H ", "Height"},     {"x", "eXit"},       {"EXIT", "eXit"},
        {"fo", "fOrmat"},       {"o", "fOrmat"},       {"fi", "Fill"},      {"e", "eXit"},
        {"second", "Second pt"}, {"cl", "CLose"},      {"clo", "CLose"},    {"c", std::nullopt},
        {"3p", "3P"},           {"2P", "2P"},          {"p", std::nullopt}, {"?", "?"},
        {"", std::nullopt},     {"   ", std::nullopt}, {"zz", std::nullopt}, {"heights", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(p.match_keyword(c.typed), c.expected);
    }
}

TEST(Prompt, PrefixNeedsTheAbbreviationLength) {
    Prompt p("Load or save", {});
    p.keywords = {"LOad", "Save"};
    EXPECT_EQ(p.match_keyword("l"), std::nullopt);
    EXPECT_EQ(p.match_keyword("lo"), "LOad");
    EXPECT_EQ(p.match_keyword("loa"), "LOad");
    EXPECT_EQ(p.match_keyword("sa"), "Save");
}

TEST(Prompt, PicksObjects) {
    EXPECT_TRUE(Prompt("Select objects", Accept{.point = true, .select = true, .enter = true}).picks_objects());
    EXPECT_TRUE(Prompt("Select the base line", Accept{.point = true}).picks_objects());
    EXPECT_FALSE(Prompt("Select a size", Accept{.point = true, .number = true}).picks_objects());
    EXPECT_FALSE(Prompt("Specify first point", Accept{.point = true}).picks_objects());
}

TEST(Prompt, AcceptJson) {
    EXPECT_EQ(brivok_base::json::to_text(Accept{.point = true, .enter = true}),
              R"({"point":true,"number":false,"text":false,"select":false,"enter":true})");
}

TEST(Input, KindsAndPayloads) {
    EXPECT_TRUE(Input::enter().is(Input::Kind::Enter));
    EXPECT_TRUE(Input::keyword("Close").is_keyword("Close"));
    EXPECT_FALSE(Input::text("Close").is_keyword("Close"));
    EXPECT_EQ(Input::point({1, 2}).where(), (Vec2{1, 2}));
    const std::vector<Handle> list{Handle(0x1A2), Handle(26)};
    EXPECT_EQ(Input::handles(list).handle_list(), list);
    DeferredSnap s{.mode = 256, .shape = DeferredSnap::Shape::Circle, .a = {0, 0}, .b = {}, .radius = 2, .pick = {3, 4}};
    Input in = Input::snap(s);
    EXPECT_EQ(in.deferred(), s);
    EXPECT_EQ(in.where(), (Vec2{3, 4}));
}

