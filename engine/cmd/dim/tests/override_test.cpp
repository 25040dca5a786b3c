// DIMOVERRIDE and the style update: overrides and text through JSON, the typed machine, and
// moving dimensions onto the current style.
#include <fmt/format.h>

#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;

namespace {

Handle linear(Session& s, double y) {
    return handle_of(run(s, "dimlinear", fmt::format(R"({{"p1":[0,{0}],"p2":[10,{0}],"at":[5,{1}]}})", y, y + 2)));
}

std::string overrides(const Session& s, Handle h) { return dimension(s, h).overrides.value().dump(); }

}  // namespace

TEST(DimOverride, JsonForms) {
    Session s = session();
    const Handle a = linear(s, 0);
    const Handle b = linear(s, 10);
    const Handle line = add_line(s, 0, 20, 5, 20);
    EXPECT_EQ(run(s, "dimoverride", fmt::format(R"({{"handles":["{}"],"DIMDLI":0.5}})", a.hex())).dump(),
              R"({"changed":1,"ignored":[]})");
    EXPECT_EQ(overrides(s, a), R"({"baselineSpacing":0.5})");
    EXPECT_EQ(refusal(s, "dimoverride", fmt::format(R"({{"handles":["{}"],"foo":1}})", a.hex())),
              "invalid parameters for `dimoverride`: no valid dimension variables given (ignored: foo)");

    // The text goes to the dimensions only, and only they are counted.
    EXPECT_EQ(run(s, "dimoverride",
                  fmt::format(R"({{"handles":["{}","{}","{}"],"text":"<> mm","DIMTXT":0.3}})", a.hex(), line.hex(), b.hex()))
                  .dump(),
              R"({"changed":2,"ignored":[]})");
    EXPECT_EQ(dimension(s, a).text, "<> mm");
    EXPECT_EQ(overrides(s, b), R"({"textHeight":0.3})");
    EXPECT_FALSE(dimension(s, a).block.has_value());
    EXPECT_EQ(run(s, "dimoverride", fmt::format(R"({{"handles":["{}"],"text":null}})", a.hex())).dump(), R"({"changed":1})");
    EXPECT_EQ(dimension(s, a).text, "");
    EXPECT_EQ(refusal(s, "dimoverride", fmt::format(R"({{"handles":["{}"],"text":"x","clear":false}})", a.hex())),
              "invalid parameters for `dimoverride`: no valid dimension variables given (ignored: )");
    EXPECT_EQ(run(s, "dimoverride", fmt::format(R"({{"handles":["{}"],"clear":true}})", b.hex())).dump(),
              R"({"changed":1,"ignored":[]})");
    EXPECT_EQ(overrides(s, b), "{}");
}

TEST(DimOverride, TypedMachine) {
    Session s = session();
    const Handle a = linear(s, 0);
    const Handle b = linear(s, 10);
    const Handle line = add_line(s, 0, 20, 5, 20);
    s.set_selection({});
    s.take_output();
    type(s, {"DIMOVERRIDE"});
    EXPECT_EQ(s.prompt_text(), "Enter dimension variable name to override [Clear overrides]");
    type(s, {"nope"});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Unknown dimension variable \"nope\"."});
    type(s, {"dimtxt"});
    EXPECT_EQ(s.prompt_text(), "Enter new value for dimension variable DIMTXT");
    type(s, {"0.25", "DIMPOST", "mm", ""});
    EXPECT_EQ(s.prompt_text(), "Select objects");
    ASSERT_TRUE(s.feed(Input::handles({a, b, line})));
    s.take_output();
    type(s, {""});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"2 dimension(s) changed."});
    EXPECT_EQ(overrides(s, a), R"({"post":"mm","textHeight":0.25})");
    EXPECT_EQ(overrides(s, b), R"({"post":"mm","textHeight":0.25})");

    // "c" clears the overrides of what is selected next.
    s.set_selection({});
    type(s, {"dov", "c"});
    ASSERT_TRUE(s.feed(Input::handles({a})));
    type(s, {""});
    EXPECT_EQ(overrides(s, a), "{}");
    EXPECT_EQ(overrides(s, b), R"({"post":"mm","textHeight":0.25})");
    // Enter at the first name prompt with nothing collected cancels.
    type(s, {"dov", ""});
    EXPECT_EQ(s.running_machine(), nullptr);
}

// Typed values as a drafter types them: a colour number, a whole number for a text variable, a
// real and a word.
TEST(DimOverride, TypedValuesKeepTheirKind) {
    Session s = session();
    const Handle a = linear(s, 0);
    s.set_selection({});
    type(s, {"DIMOVERRIDE", "DIMCLRD", "1", "DIMAPOST", "5", "DIMTXT", "0.25", "DIMTOFL", "on", ""});
    ASSERT_TRUE(s.feed(Input::handles({a})));
    type(s, {""});
    EXPECT_EQ(overrides(s, a), R"({"altPost":5,"dimLineColor":1,"forceLineInside":"on","textHeight":0.25})");
}

// A value none of the variables can take is refused once the objects are chosen, and the
// command ends: Enter at the selection prompt would only be refused again.
TEST(DimOverride, TypedRefusalEndsTheCommand) {
    Session s = session();
    const Handle a = linear(s, 0);
    s.set_selection({});
    type(s, {"DIMOVERRIDE", "DIMDLI", "x", ""});
    ASSERT_TRUE(s.feed(Input::handles({a})));
    type(s, {""});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_NE(s.output().back().find("no valid dimension variables"), std::string::npos);
    EXPECT_EQ(overrides(s, a), "{}");
}

// A typed value its variable does not take is named when the others are stored; a pair of
// double quotes is an empty text for a text variable and stays itself for any other.
TEST(DimOverride, TypedValuesNotTakenAreNamedAndQuotesEmptyAText) {
    Session s = session();
    const Handle a = linear(s, 0);
    ASSERT_TRUE(run(s, "dimoverride", fmt::format(R"({{"handles":["{}"],"DIMPOST":"mm","DIMBLK":"_DOT"}})", a.hex())).is_object());
    s.set_selection({});
    type(s, {"DIMOVERRIDE", "dimdec", "9", "DIMPOST", "\"\"", "DIMBLK", " \"\" ", "DIMTAD", "\"\"", "DIMASZ", "0.5", ""});
    ASSERT_TRUE(s.feed(Input::handles({a})));
    s.take_output();
    type(s, {""});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"1 dimension(s) changed.", "Values not taken: DIMTAD, dimdec."}));
    EXPECT_EQ(overrides(s, a), R"({"arrowBlock":"","arrowSize":0.5,"post":""})");
}

TEST(DimOverride, UpdateMovesOntoTheCurrentStyle) {
    Session s = session();
    const Handle a = linear(s, 0);
    const Handle b = linear(s, 10);
    const Handle line = add_line(s, 0, 20, 5, 20);
    run(s, "dimoverride", fmt::format(R"({{"handles":["{}"],"DIMASZ":0.5}})", a.hex()));
    run(s, "dimstyle", R"({"name":"Other"})");
    EXPECT_EQ(run(s, "dimstyle.update", fmt::format(R"({{"handles":["{}","{}","{}","FFFF"]}})", a.hex(), b.hex(), line.hex()))
                  .dump(),
              R"({"updated":2})");
    EXPECT_EQ(dimension(s, a).style, "Other");
    EXPECT_EQ(dimension(s, b).style, "Other");
    EXPECT_EQ(overrides(s, a), R"({"arrowSize":0.5})");
}

// Each change of what a dimension is drawn with moves its stored text point with the text, so
// that its grip and listings find the text where it is drawn (text above the line here, so every
// change of size moves it).
TEST(DimOverride, RestylingSettlesTheTextPoint) {
    Session s = session();
    run(s, "dimstyle", R"({"name":"Above","DIMTAD":1})");
    const Handle a = linear(s, 0);
    const Handle source = linear(s, 10);
    run(s, "dimoverride", fmt::format(R"({{"handles":["{}"],"DIMSCALE":3}})", source.hex()));
    const std::pair<const char*, std::string> changes[] = {
        {"dimstyle", R"({"name":"Above","DIMSCALE":2})"},
        {"dimoverride", fmt::format(R"({{"handles":["{}"],"DIMTXT":0.5}})", a.hex())},
        {"dimoverride", fmt::format(R"({{"handles":["{}"],"text":"<> TYP","DIMTAD":4}})", a.hex())},
        {"dimstyle", R"({"name":"Low","DIMSCALE":1})"},
        {"dimstyle.update", fmt::format(R"({{"handles":["{}"]}})", a.hex())},
        {"matchprop", fmt::format(R"({{"source":"{}","targets":["{}"]}})", source.hex(), a.hex())},
    };
    for (const auto& [id, params] : changes) {
        const double before = dimension(s, a).textMid.y;
        run(s, id, params);
        const std::string what = fmt::format("{} {}", id, params);
        if (id != std::string_view("dimstyle") || params.find("Above") != std::string::npos) {
            EXPECT_NE(dimension(s, a).textMid.y, before) << what;
        }
        expect_drawn_text(s, dimension(s, a), what.c_str());
    }
}
