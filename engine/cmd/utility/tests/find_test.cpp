// FIND: the text engine and the command over the annotation kinds.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/utility/tests/utility_support.hpp"
#include "engine/cmd/utility/utility.hpp"

namespace brivok_engine::test {
namespace {

using cmd::utility::replace_in;

TEST(ReplaceIn, Occurrences) {
    struct Case {
        std::string_view text;
        std::string_view find;
        bool match_case;
        bool whole_word;
        std::size_t count;
        std::string_view replaced;  // with "#" as the replacement
    };
    const Case cases[] = {
        {"Cat category", "cat", false, false, 2, "# #egory"},
        {"Cat category", "cat", true, false, 1, "Cat #egory"},
        {"Cat category", "cat", false, true, 1, "# category"},
        {"cat_dog", "cat", false, true, 1, "#_dog"},
        {"cat9", "cat", false, true, 0, "cat9"},
        {"(cat).", "cat", false, true, 1, "(#)."},
        {"aaaa", "aa", false, false, 2, "##"},
        {"abc", "", false, false, 0, "abc"},
        {"", "a", false, false, 0, ""},
        // Unicode case and classes: letters and digits of any script join words.
        {"\xC3\x89" "cole \xC3\xA9" "cole", "\xC3\xA9" "COLE", false, false, 2, "# #"},
        {"\xC3\xA9" "cat", "cat", false, true, 0, "\xC3\xA9" "cat"},
        {"cat\xD9\xA3", "cat", false, true, 0, "cat\xD9\xA3"},
        {"cat\xE2\x85\xA7", "cat", false, true, 1, "#\xE2\x85\xA7"},  // a Roman numeral is no digit
        // The whole text is lowered at once: a final capital sigma meets a final small one.
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82", false, false, 1, "\xCE\x9F\xCE\x94#"},
        // "i" is only part of the lower-case form of a dotted capital I: no whole character.
        {"\xC4\xB0x", "i", false, false, 0, "\xC4\xB0x"},
        {"\xC4\xB0x", "\xC4\xB0", false, false, 1, "#x"},
        // Ill-formed bytes are characters of their own and survive a replacement.
        {"\xFF" "cat\xFF", "CAT", false, true, 1, "\xFF#\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [text, n] = replace_in(c.text, c.find, "#", c.match_case, c.whole_word);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(text, c.replaced);
    }
    EXPECT_EQ(replace_in("a cat", "cat", "", false, false), (std::pair<std::string, std::size_t>{"a ", 1}));
}

ent::Text text(std::string value) {
    ent::Text t;
    t.value = std::move(value);
    return t;
}

ent::MText mtext(std::string contents) {
    ent::MText m;
    m.contents = std::move(contents);
    return m;
}

ent::TableCell cell(std::string text, std::optional<std::string> formula = std::nullopt) {
    ent::TableCell c;
    c.text = std::move(text);
    c.formula = std::move(formula);
    return c;
}

struct Fixture {
    Session s = utility_session();
    Handle txt, mt, ins, dim, ml, table, other;

    Fixture() {
        txt = add(text("Cat category"));
        mt = add(mtext("\\Pcap {\\C1;c}at"));
        ent::Insert insert;
        for (std::string v : {"a cat", "cat too"}) {
            ent::Attrib a;
            a.text = text(v);
            insert.attribs.push_back(std::move(a));
        }
        ins = add(std::move(insert));
        ent::Dimension d;
        d.text = "<>\\Pcat";
        d.block = "*D1";
        dim = add(std::move(d));
        ent::MLeader leader;
        leader.text = mtext("cat\\Pdog");
        ml = add(std::move(leader));
        ent::Table t;
        t.cells = {{cell("cat"), cell("2", "=1+1")}, {cell("cat 4", "=len(\"cat\")")}};
        table = add(std::move(t));
        other = add(ent::Circle{{0, 0, 0}, 1});
        // Paper space is not searched while model space is current.
        (void)(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, text("cat"));
    }

    Handle add(ent::EntityKind kind) { return s.add_entity(std::move(kind)).value_or(Handle{}); }
    const ent::EntityKind& kind(Handle h) { return (*s.doc())->entity(h)->kind; }
};

Json record(Handle h, std::string_view type, std::size_t n) {
    return Json{{"count", n}, {"handle", h.hex()}, {"type", type}};
}

TEST(Find, SearchSelectsInStoredOrder) {
    Fixture f;
    const auto before = (*f.s.state())->current;
    EXPECT_FALSE(run(f.s, "find", R"({"find":"cat","matchCase":"yes"})"));
    auto r = run(f.s, "find", R"({"find":"cat","matchCase":false})");
    ASSERT_TRUE(r);
    const Json want = Json::array({record(f.txt, "Text", 2), record(f.mt, "MText", 1), record(f.ins, "Block Reference", 2),
                                   record(f.dim, "Dimension", 1), record(f.ml, "Multileader", 1),
                                   record(f.table, "Table", 2)});
    EXPECT_EQ((*r)["matches"], want);
    EXPECT_EQ((*r)["total"], 9);
    EXPECT_EQ((*r)["message"], "9 match(es) in 6 object(s)");
    EXPECT_EQ((*f.s.state())->selection, (std::vector<Handle>{f.txt, f.mt, f.ins, f.dim, f.ml, f.table}));
    EXPECT_EQ((*f.s.state())->current, before);

    // The letters of format codes are not text: "p" is found once, in "cap", never in "\P".
    EXPECT_EQ((*run(f.s, "find", R"({"find":"P"})"))["matches"], Json::array({record(f.mt, "MText", 1)}));
    // An empty text finds nothing and clears the selection.
    auto none = run(f.s, "find", R"({"find":""})");
    EXPECT_EQ(*none, (Json{{"matches", Json::array()}, {"message", "0 match(es) in 0 object(s)"}, {"total", 0}}));
    EXPECT_TRUE((*f.s.state())->selection.empty());

    for (std::string_view params : {"{}", R"({"find":3})", "null"}) {
        SCOPED_TRACE(params);
        EXPECT_EQ(fails(f.s, "find", params), "invalid parameters for `find`: `find` is required");
    }
}

TEST(Find, ReplaceKeepsCodesAndFormulas) {
    Fixture f;
    f.s.set_selection({f.other});
    auto r = run(f.s, "find", R"({"find":"CAT","replace":"d{o}g\\","wholeWord":true})");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["message"], "7 replacement(s) in 6 object(s)");
    Json table = record(f.table, "Table", 1);
    table["kept"] = 1;
    EXPECT_EQ((*r)["matches"][5], table);

    EXPECT_EQ(f.kind(f.txt).get_if<ent::EntityKind::Type::Text>()->value, "d{o}g\\ category");
    // The match "c" + "at" across a colour group keeps the group; the replacement is escaped.
    EXPECT_EQ(f.kind(f.mt).get_if<ent::EntityKind::Type::MText>()->contents, "\\Pcap {\\C1;d\\{o\\}g\\\\}");
    EXPECT_EQ(f.kind(f.ml).get_if<ent::EntityKind::Type::MLeader>()->text->contents, "d\\{o\\}g\\\\\\Pdog");
    const auto* dim = f.kind(f.dim).get_if<ent::EntityKind::Type::Dimension>();
    // A dimension's override is multiline text too.
    EXPECT_EQ(dim->text, "<>\\Pd\\{o\\}g\\\\");
    EXPECT_FALSE(dim->block);
    const auto& cells = f.kind(f.table).get_if<ent::EntityKind::Type::Table>()->cells;
    EXPECT_EQ(cells[0][0].text, "d{o}g\\");
    EXPECT_EQ(cells[1][0].text, "cat 4");
    // One undo step; the selection is left alone.
    EXPECT_EQ((*f.s.state())->undo_depth(), 1u);
    EXPECT_EQ((*f.s.state())->selection, std::vector<Handle>{f.other});
    ASSERT_TRUE(f.s.undo());
    EXPECT_EQ(f.kind(f.txt).get_if<ent::EntityKind::Type::Text>()->value, "Cat category");

    // Replacing with nothing deletes the occurrences and still counts them.
    auto gone = run(f.s, "find", R"({"find":"category","replace":""})");
    EXPECT_EQ((*gone)["total"], 1);
    EXPECT_EQ(f.kind(f.txt).get_if<ent::EntityKind::Type::Text>()->value, "Cat ");
}

// A cell that FIND changes is read by the table's formulas: they show its new value at once, in
// the same undo step.
TEST(Find, ReplaceRecalculatesTheFormulasOfTheTable) {
    Session s = Session::empty();
    s.new_drawing(false);
    ent::Table t;
    t.cells = {{cell("5")}, {cell("10", "=A1*2")}};
    t.colWidths = {2.5};
    t.rowHeights = {0.5, 0.5};
    const Handle h = *s.add_entity(std::move(t));
    auto r = run(s, "find", R"({"find":"5","replace":"7"})");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["total"], 1);
    const auto cells = [&] { return (*s.doc())->entity(h)->kind.get_if<ent::EntityKind::Type::Table>()->cells; };
    EXPECT_EQ(cells()[0][0].text, "7");
    EXPECT_EQ(cells()[1][0].text, "14");
    EXPECT_EQ((*s.state())->undo_depth(), 1u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(cells()[0][0].text, "5");
    EXPECT_EQ(cells()[1][0].text, "10");
}

// The percent codes of any text show one character each: their letters are never matched, and a
// replacement keeps them whole.
TEST(Find, PercentCodesAreTheirCharacters) {
    struct Case {
        const char* name;
        std::string text;
        bool mtext;
        const char* params;
        std::size_t count;
        std::string after;
    };
    const Case cases[] = {
        {"degree letter", "45%%d wide", false, R"({"find":"d","replace":"x"})", 1, "45%%d wixe"},
        {"degree sign", "45%%d wide", false, R"({"find":"\u00b0","replace":" deg"})", 1, "45 deg wide"},
        {"switch joins no word", "%%u50%%u mm", false, R"({"find":"50","replace":"60","wholeWord":true})", 1,
         "%%u60%%u mm"},
        {"numbered code", "%%065pple", false, R"({"find":"apple","replace":"pear"})", 1, "pear"},
        {"code in the find text", "45%%D wide", false, R"({"find":"%%d","replace":"%%c"})", 1, "45%%c wide"},
        {"multiline text", "%%c10\\P%%p0.1", true, R"({"find":"p","replace":"x"})", 0, "%%c10\\P%%p0.1"},
        {"code across a format", "%{\\C1;%d}", true, R"({"find":"%d","replace":"x"})", 1, "%{\\C1;x}"},
        // A stacked fraction reads apart from its whole number, as it shows.
        {"whole and fraction", "10\\S1/2; in", true, R"({"find":"10 1/2","replace":"11"})", 1, "11\\S; in"},
        {"whole number alone", "10\\S1/2;", true, R"({"find":"10","replace":"12","wholeWord":true})", 1,
         "12\\S1/2;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = utility_session();
        const Handle h = *s.add_entity(c.mtext ? ent::EntityKind(mtext(c.text)) : ent::EntityKind(text(c.text)));
        auto r = run(s, "find", c.params);
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)["total"], c.count);
        const ent::EntityKind& k = (*s.doc())->entity(h)->kind;
        const std::string& now =
            c.mtext ? k.get_if<ent::EntityKind::Type::MText>()->contents : k.get_if<ent::EntityKind::Type::Text>()->value;
        EXPECT_EQ(now, c.after);
    }
    // Attributes, table cells and dimension overrides alike.
    Session s = utility_session();
    ent::Insert insert;
    ent::Attrib a;
    a.text = text("%%c12");
    insert.attribs.push_back(a);
    (void)s.add_entity(std::move(insert));
    ent::Table t;
    t.cells = {{cell("%%p0.5")}};
    (void)s.add_entity(std::move(t));
    ent::Dimension d;
    d.text = "%%c<>";
    (void)s.add_entity(std::move(d));
    EXPECT_EQ((*run(s, "find", R"({"find":"c"})"))["total"], 0);
    EXPECT_EQ((*run(s, "find", R"({"find":"p"})"))["total"], 0);
}

TEST(Find, TypedRunsWithEmptyParameters) {
    Fixture f;
    auto r = f.s.cmdline("find");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `find`: `find` is required");
}

// A replacement that gives a single-line text or an attribute value a line break says what a
// file keeps of it, as TEXT and TEXTEDIT say it; a multiline text keeps its breaks and says
// nothing. FIND said nothing, and a saved text showed blanks where the breaks had been.
TEST(Find, ReplacementWithALineBreakSaysWhatAFileKeeps) {
    const std::string text_note(cmd::kit::msg::kTextLineBreaks), attrib_note(cmd::kit::msg::kAttribLineBreaks);
    struct Case {
        const char* kind;
        const char* replace;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"text", "a\\nb", {text_note}},
        {"text", "a\\r\\nb", {text_note}},
        {"text", "a b", {}},
        {"attrib", "a\\nb", {attrib_note}},
        {"mtext", "a\\nb", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.replace);
        Session s = utility_session();
        const std::string_view kind = c.kind;
        if (kind == "text") {
            (void)s.add_entity(text("cat here"));
        } else if (kind == "attrib") {
            ent::Insert insert;
            ent::Attrib a;
            a.text = text("cat here");
            insert.attribs.push_back(a);
            (void)s.add_entity(std::move(insert));
        } else {
            ent::MText m;
            m.contents = "cat here";
            (void)s.add_entity(std::move(m));
        }
        s.take_output();
        auto r = run(s, "find", fmt::format(R"({{"find":"cat","replace":"{}"}})", c.replace));
        ASSERT_TRUE(r);
        std::string message = "1 replacement(s) in 1 object(s)";
        for (const std::string& n : c.notes) message += "\n" + n;
        EXPECT_EQ((*r)["message"], message);
        EXPECT_EQ(s.take_output(), c.notes);
    }
}

// A replacement may not grow a text past a million bytes: a few bytes of input replacing a
// frequent letter would otherwise ask for gigabytes. The command is refused and changes nothing;
// so is one that makes a text longer than a DWG file holds. Below that, and in a text read
// longer than it, replacing goes on.
TEST(Find, ReplacementsStayWithinTheLongestText) {
    const std::string thousand(1000, 'a');
    const std::string wide(1000, 'b');
    const std::string sixty(60, 'b');
    struct Case {
        bool mtext;
        std::string contents;
        std::string replace;
        bool refused;
        bool past_a_million = true;
    };
    const Case cases[] = {
        {false, thousand + "a", wide, true},
        {true, thousand + "a", wide, true},
        {false, thousand, wide, true, false},
        {false, thousand, sixty, false},
        {true, "{\\C1;" + std::string(999, 'a') + "}", sixty, false},
        {false, std::string(1'500'000, 'a'), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} -> {}", c.mtext ? "mtext" : "text", c.contents.size(), c.replace.size()));
        Session s = utility_session();
        const Handle h = c.mtext ? *s.add_entity(mtext(c.contents)) : *s.add_entity(text(c.contents));
        const auto before = *s.doc();
        const Json params{{"find", "a"}, {"replace", c.replace}};
        auto r = s.execute("find", params);
        if (c.refused) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().text(),
                      c.past_a_million ? "invalid parameters for `find`: the replacement would make a text of " + h.hex() +
                                             " longer than 1000000 bytes"
                                       : "object " + h.hex() +
                                             ": a text may be at most 65534 characters long, as a DWG file holds; the "
                                             "drawing was kept as it was");
            EXPECT_EQ(*s.doc(), before);
            EXPECT_EQ((*s.state())->undo_depth(), 0u);
        } else {
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ((*s.state())->undo_depth(), 1u);
        }
    }
}

}  // namespace
}  // namespace brivok_engine::test
