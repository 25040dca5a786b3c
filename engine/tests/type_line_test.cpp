// A line typed at the command line over the built commands: a space ends an entry, except at a
// prompt whose answer is free text, which takes the rest of the line; a quoted entry holds spaces.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "engine/sysvar.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
namespace draw = brivok_engine::test::draw;
namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

namespace {

// A drawing with the block DOOR (a line and the attribute WIDTH, asked as "Door width"), then
// one linear dimension, the last object made.
Session fixture() {
    Session s = draw::session();
    auto& d = **s.doc_mut();
    auto b = std::make_shared<brivok_doc::tables::Block>("DOOR");
    (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::EntityKind(ent::Line{{0, 0, 0}, {2, 0, 0}})});
    ent::Attrib width;
    width.tag = "WIDTH";
    width.prompt = "Door width";
    width.text.value = "800";
    (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::EntityKind::of<Type::AttDef>(width)});
    d.blocks["DOOR"] = b;
    EXPECT_TRUE(s.execute("dimlinear", Json::parse(R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})")));
    return s;
}

std::string variable(const Session& s, const char* name) {
    auto v = sysvars::get(s, name);
    if (!v) return "none";
    return v->is_string() ? v->get<std::string>() : v->dump();
}

// What the last model object says: its text, or a reference's block, place, scale and values.
std::string last_object(const Session& s) {
    const ent::Entity e = draw::model(s).back();
    if (const auto* t = e.kind.get_if<Type::Text>()) return t->value;
    if (const auto* m = e.kind.get_if<Type::MText>()) return m->contents;
    if (const auto* d = e.kind.get_if<Type::Dimension>()) return d->text;
    if (const auto* c = e.kind.get_if<Type::Circle>()) return fmt::format("circle r{}", c->radius);
    if (const auto* i = e.kind.get_if<Type::Insert>()) {
        std::string out = fmt::format("{} at {},{} x{}", i->block, i->insert.x, i->insert.y, i->scale.x);
        for (const auto& a : i->attribs) out += ": " + a.text.value;
        return out;
    }
    return "other";
}

}  // namespace

TEST(TypeLine, NamesAndOptionsEndAtASpaceFreeTextTakesTheRest) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "type line dir";
    std::filesystem::create_directories(dir);
    const std::string lin = (dir / "dashes.lin").string();
    std::ofstream(lin) << "*DASHX,Dashes\nA,.5,-.25\n";
    const std::string load = "-linetype l DASHX " + lin;

    struct Case {
        const char* name;
        std::vector<std::string> lines;  // each typed as one line; an empty one is Enter
        std::function<std::string(const Session&)> seen;
        const char* want;
    };
    const auto clayer = [](const Session& s) { return variable(s, "CLAYER"); };
    const auto dashx = [](const Session& s) { return std::string((*s.doc())->linetype("DASHX") ? "loaded" : "missing"); };
    const auto layers = [](const Session& s) {
        std::vector<std::string> names;
        for (const auto& l : (*s.doc())->layers) names.push_back(l.name);
        std::ranges::sort(names);
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
        return out;
    };
    const Case cases[] = {
        // A number variable's value ends at a space too, so the line goes on to draw with it.
        {"setvar", {"setvar circlerad 5 circle 0,0 "}, last_object, "circle r5"},
        {"text variable value", {"setvar savefilepath /tmp/a b"},
         [](const Session& s) { return variable(s, "SAVEFILEPATH"); }, "/tmp/a b"},
        {"block name, then an attribute value", {"-insert DOOR 3,4 2 2 0 Nine hundred wide"}, last_object,
         "DOOR at 3,4 x2: Nine hundred wide"},
        {"quoted name", {"-layer make \"Interior walls\" "}, clayer, "Interior walls"},
        {"quote left open", {"-layer make \"Open plan", ""}, clayer, "Open plan"},
        // A list's quoted name, and a list written with a space after each comma, are one entry.
        {"quoted name in a list", {"-layer new \"A B\",C "}, layers, "0,A B,C,Defpoints"},
        {"space after a comma", {"-layer new Walls, Doors "}, layers, "0,Defpoints,Doors,Walls"},
        {"text content", {"text 0,0 2.5 0 Hello big world", ""}, last_object, "Hello big world"},
        {"mtext content", {"mtext 0,0 10,5 Two words", ""}, last_object, "Two words"},
        {"dimension text", {"dimedit n Length is <>", "l", ""}, last_object, "Length is <>"},
        // Free text may begin with an apostrophe: it names no transparent command there.
        {"text beginning with an apostrophe", {"text 0,0 2.5 0 'Twas brillig", ""}, last_object, "'Twas brillig"},
        {"mtext line naming a command", {"mtext 0,0 10,5 'zoom", ""}, last_object, "'zoom"},
        {"dimension text beginning with an apostrophe", {"dimedit n 'A' side <>", "l", ""}, last_object,
         "'A' side <>"},
        {"file path holding a space", {load, ""}, dashx, "loaded"},
        {"file path in double quotes", {"-linetype l DASHX \"" + lin + "\"", ""}, dashx, "loaded"},
        // A keyword holding a space, typed in full, is one entry (the setting starts on).
        {"spaced keyword", {"view e Layer snapshot n"},
         [](const Session& s) { return std::string(s.settings().view_layer_snapshot ? "on" : "off"); }, "off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = fixture();
        for (const std::string& line : c.lines) {
            auto r = s.type_line(line);
            ASSERT_TRUE(r) << line << ": " << r.error().text();
        }
        EXPECT_EQ(s.running_command(), nullptr) << s.prompt_text();
        EXPECT_EQ(c.seen(s), c.want);
    }
}

// An entry that the running command's prompt refuses ends the line: the entries after it were
// meant for the prompts after that one, and typed on they would answer other questions. So does
// an entry that ends a command whose result is then undone. In a script only the second is a
// failure: a prompt that stands is answered by the next line.
TEST(TypeLine, ARefusedEntryEndsTheLine) {
    struct Case {
        const char* line;
        const char* still_running;  // the command left waiting, if any
    };
    const Case cases[] = {
        {"circle abc 0,0 5", "CIRCLE"},
        {"line 0,0 zz 5,5 ", "LINE"},
        {"pline 0,0 w x 1 1 5,5 ", "PLINE"},
        {"circle 0,0 1e300 line 0,0 5,5 ", nullptr},  // a circle beyond the drawing's range
        {"line 0,0 2e12,0 5,5 ", "LINE"},              // a point beyond it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Session s = draw::session();
        auto r = s.type_line(c.line);
        ASSERT_TRUE(r) << r.error().text();
        ASSERT_TRUE(s.refusal());
        ASSERT_FALSE(s.output().empty());
        EXPECT_EQ(s.output().back(), *s.refusal());
        if (c.still_running != nullptr) {
            ASSERT_NE(s.running_machine(), nullptr);
            EXPECT_EQ(s.running_machine()->name(), c.still_running);
        } else {
            EXPECT_EQ(s.running_machine(), nullptr);
        }
        EXPECT_TRUE(draw::model(s).empty());

        Session script = draw::session();
        auto scripted = script.script(std::string(c.line) + "\n");
        EXPECT_EQ(!scripted, c.still_running == nullptr);
        if (!scripted) {
            EXPECT_EQ(scripted.error().text(), *s.refusal());
        }
        EXPECT_EQ(script.output().back(), *s.refusal());
        EXPECT_TRUE(draw::model(script).empty());
        // The next entry that the prompt takes clears it.
        s.cancel();
        ASSERT_TRUE(s.type_line("circle 0,0 5"));
        EXPECT_FALSE(s.refusal());
        EXPECT_EQ(draw::model(s).size(), 1u);
    }
}
