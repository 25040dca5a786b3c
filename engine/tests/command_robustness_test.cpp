// What every command shares when given bad options or asked to edit guarded objects: a present
// option of the wrong type, sign or range is refused and changes nothing (no drawing, selection
// or undo change, no drawing closed); objects on locked layers are passed over or refused by
// every command that changes objects; symbol names with control characters are refused; a
// single-line text given line breaks says what a file makes of them; GROUP takes the objects
// chosen beforehand, so that Enter does not make one more group each time; `drawing.inspect`
// says when the extents leave out blocks nested too deep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/tables/block.hpp"
#include "engine/doc_state.hpp"
#include "engine/session.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
namespace ent = brivok_doc::entity;

namespace {

Json parse(std::string_view text) { return *brivok_doc::json::parse(text); }

// Two drawings, the second active and modified: a line, a circle and a text, all selected.
struct Fixture {
    Session s = Session::create();
    std::vector<Handle> made;

    Fixture() {
        s.new_drawing(false);
        made.push_back(test::add_line(s, 0, 0, 10, 0));
        made.push_back(*s.add_entity(ent::Circle{{5, 5, 0}, 2}));
        ent::Text t;
        t.value = "note";
        t.height = 1;
        made.push_back(*s.add_entity(std::move(t)));
        s.set_selection(made);
    }

    const brivok_doc::Drawing& drawing() const { return **s.doc(); }
};

}  // namespace

TEST(WrongTypedOptions, AreRefusedAndChangeNothing) {
    struct Case {
        const char* id;
        const char* params;
    };
    const Case cases[] = {
        {"close", R"({"index":-1})"},
        {"close", R"({"index":"1"})"},
        {"close", R"({"index":1.5})"},
        {"purge", R"({"type":7})"},
        {"purge", R"({"names":7})"},
        {"layer.set", R"({"name":"0","locked":"yes"})"},
        {"plot", R"({"path":5})"},
        {"export", R"({"path":5,"format":"svg"})"},
        {"hatch", R"({"points":"x"})"},
        {"copy", R"({"from":[0,0],"to":[1,1],"count":1000000000})"},
        {"copy", R"({"from":[0,0],"to":[1,1],"count":"3"})"},
        {"undo", R"({"count":-1})"},
        {"undo", R"({"count":"2"})"},
        {"erase", R"({"handles":"12E"})"},
        {"trim", R"({"handle":"100","pick":[1,0],"edges":5})"},
        {"dimbreak", R"({"mode":5})"},
        {"delconstraint", R"({"ids":"1"})"},
        {"audit", R"({"fix":"yes"})"},
        {"aiobjectscaleremove", R"({"handles":5})"},
        {"wblock", R"({"path":"w.dxf","name":5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.params);
        Fixture f;
        const auto before = (*f.s.state())->current;
        const auto selection = f.s.selection();
        const std::size_t steps = (*f.s.state())->undo_stack().size();
        const std::size_t docs = f.s.document_count();
        const auto r = f.s.execute(c.id, parse(c.params));
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.error().text().empty());
        EXPECT_EQ(f.s.document_count(), docs);
        EXPECT_EQ((*f.s.state())->current, before);
        EXPECT_EQ(f.s.selection(), selection);
        EXPECT_EQ((*f.s.state())->undo_stack().size(), steps);
    }
}

TEST(WrongTypedOptions, NullCountsAsAbsent) {
    Fixture f;
    const std::size_t docs = f.s.document_count();
    ASSERT_TRUE(f.s.execute("close", parse(R"({"index":null})")));
    EXPECT_EQ(f.s.document_count(), docs - 1);
}

TEST(LockedLayers, EditsOfManyPassOverAndEditsOfOneRefuse) {
    Fixture f;
    ASSERT_TRUE(f.s.execute("layer.new", parse(R"({"name":"L"})")));
    ASSERT_TRUE(f.s.execute("layer.new", parse(R"({"name":"M"})")));
    const Handle line = f.made[0], circle = f.made[1];
    const Json handles = Json::array({line.hex(), circle.hex()});
    ASSERT_TRUE(f.s.execute("laymch", Json{{"handles", Json::array({line.hex()})}, {"layer", "L"}}));
    ASSERT_TRUE(f.s.execute("layer.set", parse(R"({"name":"L","locked":true})")));

    // LAYMCH and properties.set pass over the locked line and do not count it.
    auto moved = f.s.execute("laymch", Json{{"handles", handles}, {"layer", "M"}});
    ASSERT_TRUE(moved);
    EXPECT_EQ((*moved)["changed"], 1);
    auto set = f.s.execute("properties.set", Json{{"handles", handles}, {"color", 3}});
    ASSERT_TRUE(set);
    EXPECT_EQ((*set)["changed"], 1);
    EXPECT_EQ(f.drawing().entity(line)->common.layer, "L");
    EXPECT_EQ(f.drawing().entity(circle)->common.layer, "M");

    // A constraint on the locked line is refused, as MOVE of one picked object is.
    const auto before = (*f.s.state())->current;
    auto fixed = f.s.execute("geomconstraint", Json{{"type", "horizontal"}, {"h1", line.hex()}});
    ASSERT_FALSE(fixed);
    EXPECT_EQ(fixed.error().text(), "The object is on a locked layer.");
    EXPECT_EQ((*f.s.state())->current, before);
}

TEST(SymbolNames, ControlCharactersAndBytesNotUtf8AreRefusedEverywhere) {
    struct Case {
        const char* id;
        Json params;
    };
    const Case cases[] = {
        {"layer.new", Json{{"name", "A\n  0\nEOF"}}},
        {"style", Json{{"name", std::string("S\0T", 3)}}},
        {"dimstyle", Json{{"name", "D\tS"}}},
        {"view", Json{{"option", "save"}, {"name", "V\nW"}}},
        {"group", Json{{"name", "G\x1b[2J"}}},
        {"block", Json{{"name", "B\rC"}, {"handles", Json::array({"100"})}}},
        // Bytes that are not UTF-8 would make the saved file unreadable.
        {"group", Json{{"name", "G\xa4"}}},
        {"layer.new", Json{{"name", "L\xff\xfe"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        const auto before = (*f.s.state())->current;
        const auto r = f.s.execute(c.id, c.params);
        ASSERT_FALSE(r);
        for (char ch : r.error().text()) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u);
        EXPECT_EQ((*f.s.state())->current, before);
    }
}

// A single-line text given line breaks, made or edited, keeps them and says that a file saves them
// as spaces; TEXTEDIT once said nothing. A multiline text keeps them as paragraphs, unsaid.
TEST(TextLineBreaks, AreKeptAndSaid) {
    const std::string note = "A single-line text holds no line breaks: they are saved as spaces (multiline text keeps them).";
    Fixture f;
    auto r = f.s.execute("text", parse(R"({"at":[0,0],"text":"one\ntwo"})"));
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["message"], note);
    auto plain = f.s.execute("text", parse(R"({"at":[0,0],"text":"one two"})"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->contains("message"));
    auto mtext = f.s.execute("mtext", parse(R"({"at":[0,0],"text":"m"})"));
    auto attdef = f.s.execute("attdef", parse(R"({"tag":"T","at":[0,0]})"));
    ASSERT_TRUE(mtext && attdef);
    // An attribute definition's line breaks go to a DXF file in a multi-line attribute: its note says so.
    const std::string attrib_note =
        "An attribute value keeps its line breaks in a DXF file, as a multi-line attribute; a DWG file saves them as "
        "spaces.";
    struct Case {
        const Json* made;
        const char* text;
        bool said;
        const std::string* says = nullptr;
    } cases[] = {{&*plain, "a\nb", true}, {&*plain, "a\r\nb", true}, {&*attdef, "a\nb", true, &attrib_note},
                 {&*plain, "a b", false},  {&*mtext, "a\nb", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Json handle = c.made->at("handle");
        auto edited = f.s.execute("textedit", Json{{"handle", handle}, {"text", c.text}});
        ASSERT_TRUE(edited) << edited.error().text();
        EXPECT_EQ(edited->contains("message"), c.said);
        if (c.said) {
            EXPECT_EQ((*edited)["message"], c.says != nullptr ? *c.says : note);
        }
    }
}

TEST(GroupTyped, TakesTheObjectsChosenBeforehand) {
    Fixture f;
    ASSERT_TRUE(f.s.cmdline("group"));
    EXPECT_EQ(f.drawing().groups.size(), 1u);
    EXPECT_TRUE(f.s.selection().empty());
    // Enter repeats GROUP, which now asks for objects rather than grouping the same ones again.
    ASSERT_TRUE(f.s.cmdline(""));
    EXPECT_NE(f.s.running_machine(), nullptr);
    f.s.cancel();
    EXPECT_EQ(f.drawing().groups.size(), 1u);
}

TEST(InspectWarnings, SayWhenBlocksNestPastTheLimit) {
    // Blocks B0..B(n-1): each holds a reference to the next, the last a line; model space holds
    // a reference to B0, so that n references lie in a row.
    for (const auto& [n, warned] : {std::pair{16u, false}, std::pair{17u, true}}) {
        SCOPED_TRACE(n);
        Session s = Session::create();
        {
            auto& d = **s.doc_mut();
            for (unsigned k = n; k-- > 0;) {
                auto b = std::make_shared<brivok_doc::tables::Block>("B" + std::to_string(k));
                ent::EntityKind kind = test::line(0, 0, 1, 1);
                if (k + 1 < n) {
                    ent::Insert in;
                    in.block = "B" + std::to_string(k + 1);
                    kind = in;
                }
                ASSERT_TRUE(b->entities.push(ent::Entity{*d.next_handle.take(), {}, std::move(kind)}));
                d.blocks[b->name] = b;
            }
            ent::Insert top;
            top.block = "B0";
            ASSERT_TRUE(d.add_as_is(brivok_doc::Space::model(), {}, top));
        }
        auto r = s.execute("drawing.inspect", Json{{"entities", false}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->contains("warnings"), warned);
        EXPECT_EQ((*r)["extents"].is_null(), warned);
    }
}
