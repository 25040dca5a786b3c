// ATTEDIT and -ATTEDIT in both faces: values of one reference, choosing by patterns, and
// find and replace.
#include <fmt/format.h>

#include "doc/entity/insert.hpp"
#include "engine/cmd/block/attribs/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::attribs;
namespace attedit = brivok_engine::cmd::attedit;

namespace {

std::vector<std::string> values(const Session& s, Handle h) {
    std::vector<std::string> out;
    for (const auto& a : reference_of(s, h).attribs) out.push_back(a.text.value);
    return out;
}

}  // namespace

TEST(Attedit, ValuesOfOneReference) {
    Session s = door_session();
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"x"})");
    const Handle b = place(s, {5, 0});
    const Handle line = add_line(s, {0, 0}, {1, 0});
    EXPECT_EQ(outcome(s, "attedit", fmt::format(R"({{"handles":["{}","{}"],"values":{{"width":"x","nope":1}}}})", hex(a),
                                                hex(b)).c_str()),
              R"({"changed":1,"unknownTags":["nope"]})")
        << "an attribute that already held the value counts; only the first handle is edited";
    EXPECT_EQ(outcome(s, "attedit", fmt::format(R"({{"handle":"{}","values":{{"depth":2.5}}}})", hex(a)).c_str()),
              R"({"changed":1})");
    EXPECT_EQ(values(s, a), (std::vector<std::string>{"x", "2.5"}));
    EXPECT_EQ(values(s, b), (std::vector<std::string>{"800", "40"}));
    EXPECT_EQ(outcome(s, "attedit", fmt::format(R"({{"handle":"{}","values":{{"a":"1"}}}})", hex(line)).c_str()),
              R"({"changed":0,"unknownTags":["a"]})");
    EXPECT_EQ(outcome(s, "attedit", "{}"), "invalid parameters for `attedit`: `handle` is required");
    EXPECT_EQ(outcome(s, "attedit", R"({"handle":"FFFF"})"), "no such entity Handle(65535)");
}

// A DWG file holds a value of at most 65,534 characters: a longer one is refused and nothing
// changes, as the file would cut it.
TEST(Attedit, ValueLongerThanAFileHoldsIsRefused) {
    Session s = door_session();
    const Handle a = place(s, {0, 0});
    const auto before = *s.doc();
    const std::size_t depth = (*s.state())->undo_depth();
    EXPECT_EQ(outcome(s, "attedit",
                      fmt::format(R"({{"handle":"{}","values":{{"WIDTH":"{}"}}}})", hex(a), std::string(65'535, 'y')).c_str()),
              "object " + hex(a) + ": a text may be at most 65534 characters long, as a DWG file holds; the drawing "
                                   "was kept as it was");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((*s.state())->undo_depth(), depth);
    EXPECT_EQ(outcome(s, "attedit",
                      fmt::format(R"({{"handle":"{}","values":{{"WIDTH":"{}"}}}})", hex(a), std::string(65'534, 'y')).c_str()),
              R"({"changed":1})");
}

TEST(Attedit, Replacement) {
    struct Case {
        std::string value, find, with;
        std::optional<std::string> want;
    };
    const std::string big(40000, 'v');
    const Case cases[] = {
        {"AaA", "A", "B", "BaB"},            // case-sensitive
        {"aaaa", "aa", "a", "aa"},           // non-overlapping, left to right
        {"abc", "b", "", "ac"},              // an empty replacement deletes
        {"abc", "x", "y", std::nullopt},     // nothing to replace
        {"abc", "", "y", std::nullopt},      // nothing to look for
        {big + "AA", "A", std::string(20000, 'r'), std::nullopt},  // would pass 65,536 bytes
        {std::string(65534, 'v') + "A", "A", "BC", std::string(65534, 'v') + "BC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(attedit::replaced(c.value, c.find, c.with), c.want) << c.value.substr(0, 10) << " " << c.find;
    }
}

TEST(Attedit, GlobalFindAndReplace) {
    Session s = door_session();
    (*s.doc_mut())->header.set_i64("ATTMODE", 0);
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"A1","DEPTH":"A2"})");
    const Handle b = place(s, {5, 0}, R"({"WIDTH":"","DEPTH":"a"})");
    EXPECT_EQ(outcome(s, "-attedit", R"({"find":"A","replace":"AA"})"), R"({"changed":2})")
        << "invisible attributes too, whatever ATTMODE holds; upper case only";
    EXPECT_EQ(values(s, a), (std::vector<std::string>{"AA1", "AA2"}));
    // A handle listed twice is edited once.
    EXPECT_EQ(
        outcome(s, "-attedit", fmt::format(R"({{"find":"1","replace":"11","handles":["{0}","{0}"]}})", hex(a)).c_str()),
        R"({"changed":1})");
    EXPECT_EQ(values(s, a)[0], "AA11");
    // "\" selects the empty value; pieces are joined by commas; # is one digit.
    EXPECT_EQ(outcome(s, "-attedit", R"({"find":"x","value":"\\","replace":"y"})"), R"({"changed":0})")
        << "the empty value holds no x";
    EXPECT_EQ(outcome(s, "-attedit", R"({"find":"a","replace":"b","value":"Q*, a","tag":"dep*"})"), R"({"changed":1})");
    EXPECT_EQ(values(s, b), (std::vector<std::string>{"", "b"}));
    EXPECT_EQ(outcome(s, "-attedit", R"({"find":"1","replace":"9","value":"AA#"})"), R"({"changed":0})")
        << "AA11 has two digits";
    EXPECT_EQ(outcome(s, "-attedit", R"({"find":"1","replace":"9","value":"AA##","block":"d*"})"), R"({"changed":1})");
    EXPECT_EQ(outcome(s, "-attedit", R"({"find":""})"),
              "invalid parameters for `-attedit`: `find` (a non-empty string) is required");
    EXPECT_EQ(outcome(s, "-attedit", R"({"find":"A","handles":"x"})"),
              "`handles` must be an array of object handles, got \"x\"");
}

TEST(AtteditTyped, PickAndAnswer) {
    Session s = door_session();
    const Handle line = add_line(s, {9, 9}, {10, 9});
    {
        auto& d = **s.doc_mut();
        auto b = std::make_shared<brivok_doc::tables::Block>("FIXED");
        d.blocks["FIXED"] = b;
    }
    Handle fixed = *cmd::blocks::insert_with(s, "FIXED", {0, 0}, 1, 1, 0, std::nullopt, Json::object());
    ASSERT_TRUE((*s.doc_mut())->modify_entity(fixed, [](ent::Entity& e) {
        e.kind.get_if<Type::Insert>()->attribs.push_back(attdef("C", "c", {0, 0, 0}, false, true));
    }));
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"w"})");

    type(s, {"attedit"});
    EXPECT_EQ(s.prompt_text(), "Select block reference");
    type(s, {"word"});
    EXPECT_EQ(s.output().back(), "Select a block reference.");
    ASSERT_TRUE(s.input(Input::handles({line})));
    EXPECT_EQ(s.output().back(), "Select a block reference.");
    ASSERT_TRUE(s.input(Input::handles({line, fixed})));
    EXPECT_EQ(s.output().back(), "That block reference has no editable attributes.");
    ASSERT_TRUE(s.input(Input::handles({fixed, a})));
    EXPECT_EQ(s.prompt_text(), "Enter value for WIDTH <w>");
    ASSERT_TRUE(s.feed(Input::text("  wide  ")));
    EXPECT_EQ(s.prompt_text(), "Enter value for DEPTH <40>");
    type(s, {""});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(values(s, a), (std::vector<std::string>{"  wide  ", "40"})) << "typed values keep their blanks";
}

TEST(AtteditTyped, GlobalEditing) {
    Session s = door_session();
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"A","DEPTH":"A"})");
    const Handle b = place(s, {5, 0}, R"({"WIDTH":"AB"})");
    type(s, {"-attedit"});
    EXPECT_EQ(s.prompt_text(), "Edit attributes one at a time? [Yes/No] <Y>");
    type(s, {"n"});
    EXPECT_EQ(s.output().back(), "Performing global editing of attribute values.");
    EXPECT_EQ(s.prompt_text(), "Edit only attributes visible on screen? [Yes/No] <Y>");
    type(s, {"n"});
    EXPECT_EQ(s.prompt_text(), "Enter block name specification <*>");
    type(s, {""});
    EXPECT_EQ(s.prompt_text(), "Enter attribute tag specification <*>");
    type(s, {""});
    EXPECT_EQ(s.prompt_text(), "Enter attribute value specification <*>");
    type(s, {""});
    EXPECT_EQ(s.output().back(), "4 attributes selected.") << "every reference, invisible attributes too";
    EXPECT_EQ(s.prompt_text(), "Enter string to change");
    type(s, {""});
    EXPECT_EQ(s.output().back(), "Requires the string to change.");
    type(s, {"A", "C"});
    EXPECT_EQ(s.output().back(), "3 attributes changed.");
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(values(s, a), (std::vector<std::string>{"C", "C"}));
    EXPECT_EQ(values(s, b), (std::vector<std::string>{"CB", "40"}));

    // Visible only: a selection; one attribute matches and the singular follows the count.
    type(s, {"-attedit", "n", "y", "", "width", "CB"});
    EXPECT_EQ(s.prompt_text(), "Select attributes");
    ASSERT_TRUE(s.input(Input::handles({a, b})));
    type(s, {""});
    EXPECT_EQ(s.output().back(), "1 attribute selected.");
    s.cancel();
    // A selection that yields nothing ends the command with the plural.
    type(s, {"-attedit", "y", "nope", "", ""});
    ASSERT_TRUE(s.input(Input::handles({a})));
    type(s, {""});
    EXPECT_EQ(s.output().back(), "0 attributes selected.");
    EXPECT_FALSE(s.running_command());
}

// An attribute value pattern holding a blank, typed on one line, matches that value: split at the
// blank, the pattern was its first word and the rest of the line ran as a command.
TEST(AtteditTyped, ValuePatternWithBlanks) {
    Session s = door_session();
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"HOLLOW CORE"})");
    const Handle b = place(s, {5, 0}, R"({"WIDTH":"HOLLOW"})");
    ASSERT_TRUE(s.type_line("-attedit n n * WIDTH"));
    ASSERT_TRUE(s.type_line("HOLLOW CORE"));
    EXPECT_EQ(s.output().back(), "1 attribute selected.");
    ASSERT_TRUE(s.type_line("HOLLOW CORE"));
    ASSERT_TRUE(s.type_line("POCKET"));
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(values(s, a), (std::vector<std::string>{"POCKET", "40"}));
    EXPECT_EQ(values(s, b), (std::vector<std::string>{"HOLLOW", "40"}));
}

// A reference on a locked layer keeps its values and the others are edited, in the typed face as in
// the JSON one; the typed global edit once refused the whole edit at the locked one. Typed ATTEDIT
// refuses such a reference when it is picked, not after asking every value.
TEST(AtteditTyped, LockedReferencesArePassedOver) {
    Session s = door_session();
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"A"})");
    const Handle held = place(s, {5, 0}, R"({"WIDTH":"A"})");
    {
        auto& d = **s.doc_mut();
        d.ensure_layer("Held");
        d.layer("Held")->locked = true;
    }
    ASSERT_TRUE((*s.doc_mut())->modify_entity(held, [](ent::Entity& e) { e.common.layer = "Held"; }));

    type(s, {"-attedit", "n", "n", "", "width", "", "A", "B"});
    EXPECT_EQ(s.output().back(), "1 attribute changed.");
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(values(s, a)[0], "B");
    EXPECT_EQ(values(s, held)[0], "A");

    type(s, {"-attedit", "y", "", "width", ""});
    ASSERT_TRUE(s.input(Input::handles({held, a})));
    type(s, {""});
    EXPECT_EQ(s.output()[s.output().size() - 2], "1 attribute selected.");
    EXPECT_EQ(s.output().back(), "WIDTH = B");
    s.cancel();

    type(s, {"attedit"});
    ASSERT_TRUE(s.input(Input::handles({held})));
    EXPECT_EQ(s.output().back(), "The object is on a locked layer.");
    EXPECT_EQ(s.prompt_text(), "Select block reference");
    s.cancel();
}

TEST(AtteditTyped, OneAtATime) {
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        d.ensure_layer("Walls");
        d.ensure_layer("Doors");
    }
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"AA"})");
    ASSERT_TRUE((*s.doc_mut())->modify_entity(a, [](ent::Entity& e) { e.common.layer = "Doors"; }));
    type(s, {"-attedit", "", "", "", ""});
    ASSERT_TRUE(s.input(Input::handles({a})));
    type(s, {""});
    const auto& out = s.output();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], "1 attribute selected.") << "ATTMODE 1 hides the invisible DEPTH";
    EXPECT_EQ(out.back(), "WIDTH = AA");
    EXPECT_EQ(s.prompt_text(), "Enter an option [Value/Layer/Color/Next] <N>");
    type(s, {"h"});
    EXPECT_EQ(s.output().back(), "Height is not available yet.");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");

    type(s, {"layer"});
    EXPECT_EQ(s.prompt_text(), "Enter new layer name <Doors>") << "a definition on layer 0 shows the reference's layer";
    type(s, {"nope"});
    EXPECT_EQ(s.output().back(), "Cannot find layer \"nope\".");
    type(s, {"walls"});
    type(s, {"color"});
    EXPECT_EQ(s.prompt_text(), "Enter new color [Truecolor/COlorbook] <ByLayer>");
    type(s, {"purple"});
    EXPECT_EQ(s.output().back(), "Enter a color name or a number from 0 to 256.");
    type(s, {"t", "1,2"});
    EXPECT_EQ(s.output().back(), "Enter three values from 0 to 255, separated by commas.");
    type(s, {"1,2,3"});
    type(s, {"v", "c", "A", "B"});
    EXPECT_EQ(s.output().back(), "WIDTH = BB") << "a change replaces in the current attribute and shows it";
    type(s, {"v", "", ""});
    EXPECT_EQ(s.output().back(), "WIDTH = ") << "Enter empties the value";
    type(s, {"n"});
    EXPECT_FALSE(s.running_command()) << "Next on the last match ends";

    const auto props = reference_of(s, a).attribs[0].props;
    EXPECT_EQ(props.layer, "Walls");
    EXPECT_EQ(props.color, brivok_color::Color::true_color({1, 2, 3}));
    EXPECT_EQ(values(s, a)[0], "");

    // A value that would reach beyond the drawing's range is refused when it is typed and asked
    // again; the command goes on and its edits stay.
    const Handle far = place(s, {999999999980, 0}, R"({"WIDTH":"AA"})");
    type(s, {"-attedit", "", "", "", ""});
    ASSERT_TRUE(s.input(Input::handles({far})));
    const std::string wide(200, 'X');
    type(s, {"", "v", "", wide.c_str()});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_EQ(s.prompt_text().rfind("Enter new attribute value", 0), 0u) << s.prompt_text();
    type(s, {"ok", "n"});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(values(s, far)[0], "ok");
}

TEST(AtteditTyped, ARefusedLastAnswerIsAskedAgain) {
    Session s = door_session();
    const Handle a = place(s, {0, 0});
    type(s, {"attedit"});
    ASSERT_TRUE(s.input(Input::handles({a})));
    type(s, {"w"});
    // The reference goes while the last question is open (as a script or another front end may do).
    (*s.doc_mut())->remove_entity(a);
    type(s, {"d"});
    EXPECT_EQ(s.output().back(), fmt::format("no such entity {}", a.debug()));
    EXPECT_EQ(s.prompt_text(), "Enter value for DEPTH <40>");
}

// A value given line breaks keeps them, in both faces of INSERT, ATTEDIT, -ATTEDIT and ATTDEF, and the
// command says what a file makes of them, as TEXT does; they once went in without a word.
TEST(AttributeLineBreaks, AreKeptAndSaid) {
    const std::string note =
        "An attribute value keeps its line breaks in a DXF file, as a multi-line attribute; a DWG file saves them as "
        "spaces.";
    Session s = door_session();
    const Handle a = place(s, {0, 0});
    struct Case {
        const char* id;
        std::string params;
        bool said;
    } cases[] = {
        {"attedit", fmt::format(R"({{"handle":"{}","values":{{"WIDTH":"9\n10"}}}})", hex(a)), true},
        {"attedit", fmt::format(R"({{"handle":"{}","values":{{"WIDTH":"9 10","NONE":"x\ny"}}}})", hex(a)), false},
        {"-attedit", fmt::format(R"({{"handles":["{}"],"find":"9 ","replace":"9\r\n"}})", hex(a)), true},
        {"-attedit", fmt::format(R"({{"handles":["{}"],"find":"absent","replace":"\n"}})", hex(a)), false},
        {"insert", R"({"name":"DOOR","at":[5,5],"attribs":{"depth":"4\n0"}})", true},
        {"insert", R"({"name":"DOOR","at":[5,5],"attribs":{"depth":"40"}})", false},
        {"attdef", R"({"tag":"NOTE","at":[0,0],"default":"a\nb"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        const auto r = s.execute(c.id, Json::parse(c.params));
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(r->contains("message"), c.said);
        if (c.said) {
            EXPECT_EQ((*r)["message"], note);
            EXPECT_EQ(s.output().back(), note);
        }
    }
    EXPECT_EQ(values(s, a), (std::vector<std::string>{"9\r\n10", "40"}));

    // Typed, through the value prompt of ATTEDIT.
    type(s, {"attedit"});
    ASSERT_TRUE(s.input(Input::handles({a})));
    ASSERT_TRUE(s.feed(Input::text("one\ntwo")));
    type(s, {""});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(values(s, a), (std::vector<std::string>{"one\ntwo", "40"}));
    EXPECT_EQ(s.output().back(), note);
}

// An attached drawing's layers are left out of the saved file: an attribute put on one named a
// layer the file lacks. The layer answer refuses it and asks again.
TEST(AtteditTyped, XrefLayersAreRefused) {
    Session s = door_session();
    (*s.doc_mut())->ensure_layer("PLAN|Tags");
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"AA"})");
    type(s, {"-attedit", "", "", "width", ""});
    ASSERT_TRUE(s.input(Input::handles({a})));
    type(s, {"", "l", "plan|tags"});
    EXPECT_EQ(s.output().back(), "`PLAN|Tags` is an xref-dependent layer");
    EXPECT_EQ(s.prompt_text().rfind("Enter new layer name", 0), 0u) << s.prompt_text();
    s.cancel();
    EXPECT_FALSE(reference_of(s, a).attribs[0].props.layer);
}
