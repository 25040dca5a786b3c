// The free texts of records and objects come back from every file the front door writes as they
// were given: line breaks, tabs and other control characters, carets, blanks, long and non-ASCII
// texts. A line break went to DXF as a blank, and so to a DWG too.
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/table.hpp"
#include "doc/entity/mline/style.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/group.hpp"
#include "doc/tables/layer.hpp"
#include "doc/tables/linetype.hpp"
#include "dxf/caret.hpp"
#include "io/front_door.hpp"

namespace brivok_io {
namespace {

using brivok_doc::Drawing;

struct RecordTextFile {
    const char* name;
    WriteOptions options;
    std::string label() const {
        return std::string(name) + (options.binary ? " binary" : "") + " release " + std::to_string(options.version);
    }
};

std::expected<Drawing, std::string> record_texts_reread(const Drawing& d, const RecordTextFile& f) {
    auto bytes = write_with(d, f.name, f.options);
    if (!bytes) return std::unexpected(bytes.error().display());
    auto back = read(*bytes, f.name);
    if (!back) return std::unexpected(back.error().display());
    return std::move(*back);
}

// Every file kind written: ASCII and binary DXF of the newest release and of the oldest (whose
// texts go as ASCII with \U+ escapes), and a DWG of each release.
std::vector<RecordTextFile> record_text_files() {
    std::vector<RecordTextFile> out = {{"t.dxf", {}}, {"t.dxf", {true, 255}}, {"t.dxf", {false, 0}}, {"t.dxf", {true, 0}}};
    for (std::uint8_t v = 0; v <= 5; ++v) out.push_back({"t.dwg", {false, v}});
    return out;
}

const std::vector<std::string>& record_texts() {
    static const std::vector<std::string> texts = {
        "a\tb",
        "line1\nline2",
        "line1\r\nline2\n",
        "up ^ and ^J and ^I^ and ^^J",
        " leading and trailing ",
        std::string(300, 'x') + "y",
        "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87",
        "bell\x01" "end",
        "literal \\U+0041 beside a caret ^",
        std::string(254, 'z') + "\nafter",
    };
    return texts;
}

// A drawing whose block, group, layer, linetype and multiline style descriptions are `text`.
Drawing described(const std::string& text) {
    Drawing d = Drawing::bare();
    auto block = std::make_shared<brivok_doc::tables::Block>("D");
    block->description = text;
    d.blocks.emplace("D", block);
    brivok_doc::tables::Group group;
    group.name = "G";
    group.description = text;
    d.groups.push_back(group);
    brivok_doc::tables::Layer layer = d.layers.front();
    layer.name = "L";
    layer.description = text;
    d.layers.push_back(layer);
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("DASHY", text, {0.5, -0.25}));
    brivok_doc::entity::mline::MLineStyle mline;
    mline.name = "M";
    mline.description = text;
    d.mline_styles.push_back(mline);
    return d;
}

TEST(RecordTextsRoundTrip, DescriptionsComeBackAsGiven) {
    for (const std::string& text : record_texts()) {
        SCOPED_TRACE(text);
        const Drawing d = described(text);
        for (const RecordTextFile& f : record_text_files()) {
            auto back = record_texts_reread(d, f);
            ASSERT_TRUE(back) << f.label() << ": " << back.error();
            auto b = back->blocks.find("D");
            const brivok_doc::tables::Group* g = nullptr;
            for (const auto& x : back->groups)
                if (x.name == "G") g = &x;
            const brivok_doc::tables::Layer* l = back->layer("L");
            const brivok_doc::tables::Linetype* lt = back->linetype("DASHY");
            const auto* m = back->mline_style("M");
            ASSERT_TRUE(b != back->blocks.end() && g && l && lt && m) << f.label();
            EXPECT_EQ(b->second->description, text) << "block in " << f.label();
            EXPECT_EQ(g->description, text) << "group in " << f.label();
            // A layer's description goes in extended data, whose texts hold 255 bytes, escapes
            // included: a longer one keeps its beginning, none of an escape cut in two.
            if (brivok_dxf::caret_escaped(text).size() <= 255) {
                EXPECT_EQ(l->description, text) << "layer in " << f.label();
            } else {
                EXPECT_TRUE(text.starts_with(l->description) && l->description.size() >= 254) << "layer in " << f.label() << ": " << l->description;
            }
            EXPECT_EQ(lt->description, text) << "linetype in " << f.label();
            EXPECT_EQ(m->description, text) << "multiline style in " << f.label();
        }
    }
}

// A multiline text reads its carets back as escapes: one in the contents, beside a control
// character or not, goes escaped also through a DWG, where it came back as the escape's character.
TEST(RecordTextsRoundTrip, MultilineTextKeepsItsCarets) {
    for (const std::string contents : {"2^3 ^J", "tab\there ^I", "a^ b"}) {
        SCOPED_TRACE(contents);
        Drawing d = Drawing::bare();
        brivok_doc::entity::MText mt;
        mt.height = 0.25;
        mt.style = "Standard";
        mt.contents = contents;
        const brivok_doc::Handle h(d.next_handle.next());
        d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
        ASSERT_TRUE(d.model.push(brivok_doc::entity::Entity{h, {}, mt}));
        for (const RecordTextFile& f : record_text_files()) {
            auto back = record_texts_reread(d, f);
            ASSERT_TRUE(back) << f.label() << ": " << back.error();
            std::string got = "(none)";
            for (const auto& e : back->model)
                if (const auto* m = e->kind.get_if<brivok_doc::entity::EntityKind::Type::MText>()) got = m->contents;
            EXPECT_EQ(got, contents) << f.label();
        }
    }
}

// A text holding an escape's characters meant literally (\U+0041, \M+18140, a surrogate pair)
// comes back from every file as written: the DXF reader resolves escapes in every text, and so
// does the DWG reader, so each writer guards the backslash of each. A long multiline text's
// literal escape may be cut between two of its pieces.
TEST(RecordTextsRoundTrip, LiteralEscapesStayLiteral) {
    namespace ent = brivok_doc::entity;
    for (const std::string literal : {"A\\U+0041B", "x\\M+18140", "\\U+D83D\\U+DE00", "\\U+005C"}) {
        SCOPED_TRACE(literal);
        Drawing d = Drawing::bare();
        auto add = [&](ent::EntityKind kind) {
            const brivok_doc::Handle h(d.next_handle.next());
            d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
            ASSERT_TRUE(d.model.push(ent::Entity{h, {}, std::move(kind)}));
        };
        ent::Text text;
        text.height = 1;
        text.value = "T" + literal;
        add(text);
        ent::MText mt;
        mt.height = 0.25;
        mt.style = "Standard";
        mt.contents = "M" + literal;
        add(mt);
        mt.contents = std::string(247, 'm') + literal;
        add(mt);
        auto block = std::make_shared<brivok_doc::tables::Block>("B");
        ent::Attrib def;
        def.tag = "TAG";
        def.prompt = "P";
        def.text.height = 1;
        def.text.value = "D" + literal;
        ASSERT_TRUE(block->entities.push(ent::Entity{brivok_doc::Handle(d.next_handle.next()), {},
                                                     ent::EntityKind::of<ent::EntityKind::Type::AttDef>(def)}));
        d.next_handle = brivok_doc::HandleCounter(d.next_handle.next() + 1);
        d.blocks.emplace("B", block);
        ent::Insert ins;
        ins.block = "B";
        ent::Attrib att;
        att.tag = "TAG";
        att.text.height = 1;
        att.text.value = "V" + literal;
        ins.attribs = {att};
        add(ins);
        ent::Table table;
        table.colWidths = {2};
        table.rowHeights = {1};
        table.textHeight = 0.25;
        ent::TableCell cell;
        cell.text = "C" + literal;
        table.cells = {{cell}};
        add(table);
        const std::vector<std::string> want = {"T" + literal, "M" + literal, std::string(247, 'm') + literal,
                                               "V" + literal, "C" + literal, "D" + literal};
        for (const RecordTextFile& f : record_text_files()) {
            auto back = record_texts_reread(d, f);
            ASSERT_TRUE(back) << f.label() << ": " << back.error();
            std::vector<std::string> got;
            for (const auto& e : back->model) {
                if (const auto* t = e->kind.get_if<ent::EntityKind::Type::Text>()) got.push_back(t->value);
                if (const auto* m = e->kind.get_if<ent::EntityKind::Type::MText>()) got.push_back(m->contents);
                if (const auto* i = e->kind.get_if<ent::EntityKind::Type::Insert>()) {
                    for (const auto& a : i->attribs) got.push_back(a.text.value);
                }
                if (const auto* t = e->kind.get_if<ent::EntityKind::Type::Table>()) {
                    if (!t->cells.empty() && !t->cells[0].empty()) got.push_back(t->cells[0][0].text);
                }
            }
            if (auto b = back->blocks.find("B"); b != back->blocks.end()) {
                for (const auto& e : b->second->entities)
                    if (const auto* a = e->kind.get_if<ent::EntityKind::Type::AttDef>()) got.push_back(a->text.value);
            }
            EXPECT_EQ(got, want) << f.label();
        }
    }
}

// A single-line text, an attribute's value, a definition's prompt and a dimension's text keep
// their control characters and carets through every file: a DXF line held the raw bytes (a NUL among them) and
// a DWG came back with the caret escapes as their two characters.
TEST(RecordTextsRoundTrip, SingleLineTextsKeepControlCharactersAndCarets) {
    namespace ent = brivok_doc::entity;
    for (const std::string& value : {std::string("a\0b\x07" "c^d", 7), std::string("up ^ and ^J and ^I^ and ^^J"),
                                    std::string("a\tb ^")}) {
        SCOPED_TRACE(value);
        Drawing d = Drawing::bare();
        auto push = [&](ent::EntityKind kind) {
            const brivok_doc::Handle h(d.next_handle.next());
            d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
            return ent::Entity{h, {}, std::move(kind)};
        };
        ent::Text text;
        text.height = 1;
        text.value = value;
        ASSERT_TRUE(d.model.push(push(text)));
        auto block = std::make_shared<brivok_doc::tables::Block>("B");
        ent::Attrib def;
        def.tag = "TAG";
        def.prompt = value;
        def.text = text;
        ASSERT_TRUE(block->entities.push(push(ent::EntityKind::of<ent::EntityKind::Type::AttDef>(def))));
        d.blocks.emplace("B", block);
        ent::Insert ins;
        ins.block = "B";
        ent::Attrib att;
        att.tag = "TAG";
        att.text = text;
        ins.attribs = {att};
        ASSERT_TRUE(d.model.push(push(ins)));
        ent::Dimension dim;
        dim.text = value;
        dim.style = "Standard";
        dim.defpt = {10, 0, 0};
        dim.p13 = {0, 0, 0};
        dim.p14 = {10, 0, 0};
        ASSERT_TRUE(d.model.push(push(dim)));
        for (const RecordTextFile& f : record_text_files()) {
            auto back = record_texts_reread(d, f);
            ASSERT_TRUE(back) << f.label() << ": " << back.error();
            std::vector<std::string> got;
            for (const auto& e : back->model) {
                if (const auto* t = e->kind.get_if<ent::EntityKind::Type::Text>()) got.push_back(t->value);
                if (const auto* i = e->kind.get_if<ent::EntityKind::Type::Insert>()) {
                    for (const auto& a : i->attribs) got.push_back(a.text.value);
                }
                if (const auto* m = e->kind.get_if<ent::EntityKind::Type::Dimension>()) got.push_back(m->text);
            }
            if (auto b = back->blocks.find("B"); b != back->blocks.end()) {
                for (const auto& e : b->second->entities) {
                    if (const auto* a = e->kind.get_if<ent::EntityKind::Type::AttDef>()) {
                        got.push_back(a->text.value);
                        got.push_back(a->prompt);
                    }
                }
            }
            EXPECT_EQ(got, std::vector<std::string>(5, value)) << f.label();
        }
    }
}

// A DXF written elsewhere holds a single-line text's control characters as caret escapes.
TEST(RecordTextsRoundTrip, SingleLineTextReadsCaretEscapes) {
    const std::string file = "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n"
                             "a^Jb^Ic^ d^e\n0\nENDSEC\n0\nEOF\n";
    auto d = read(file, "c.dxf");
    ASSERT_TRUE(d) << d.error().display();
    std::string got = "(none)";
    for (const auto& e : d->model)
        if (const auto* t = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Text>()) got = t->value;
    EXPECT_EQ(got, "a\nb\tc^d^e");
}

// Groups kept as read (an entity and an object of unknown kinds, extended data) hold their texts
// resolved: the characters of an escape meant literally are guarded when they are written again,
// as the model's own texts are, and stay literal through every later save.
TEST(RecordTextsRoundTrip, LiteralEscapesStayLiteralInKeptGroups) {
    const std::string guarded = "k\\U+005CU+0041";
    const std::string file = "0\nSECTION\n2\nENTITIES\n0\nWIDGETX\n5\nA1\n8\n0\n1\n" + guarded +
                             "\n0\nLINE\n5\nA2\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n1001\nAPPX\n1000\n" + guarded +
                             "\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n3\nMYOBJ\n350\nA3\n"
                             "0\nWIDGETOBJ\n5\nA3\n330\nC\n1\n" + guarded + "\n0\nENDSEC\n0\nEOF\n";
    // How many times the drawing written as ASCII DXF holds the guarded text.
    auto guarded_lines = [&](const Drawing& d) {
        auto bytes = write_with(d, "t.dxf", {});
        if (!bytes) return -1;
        const std::string text(bytes->begin(), bytes->end());
        int n = 0;
        for (std::size_t at = text.find(guarded); at != std::string::npos; at = text.find(guarded, at + 1)) ++n;
        return n;
    };
    auto first = read(file, "k.dxf");
    ASSERT_TRUE(first) << first.error().display();
    EXPECT_EQ(guarded_lines(*first), 3);
    for (const RecordTextFile& f : record_text_files()) {
        auto back = record_texts_reread(*first, f);
        ASSERT_TRUE(back) << f.label() << ": " << back.error();
        EXPECT_EQ(guarded_lines(*back), 3) << f.label();
    }
}

}  // namespace
}  // namespace brivok_io
