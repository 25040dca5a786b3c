// Saving as DWG through the front door: the sample drawing and every real DXF file become DWGs
// of each writable release that open again with the entities of the DXF they were made from.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/header.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/linetype.hpp"
#include "doc/tables/name.hpp"
#include "geom/spline.hpp"
#include "dwg/codec.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_write_sample.hpp"
#include "io/tests/kit.hpp"

namespace fs = std::filesystem;

namespace {

using brivok_io::test::read_file;

// The release indexes, all of which write DWG.
constexpr std::uint8_t dwg_releases[] = {0, 1, 2, 3, 4, 5};

// The drawing saved as a DWG of the release and opened again; none, with the failure reported,
// when either step fails.
std::optional<brivok_doc::Drawing> through_dwg(const brivok_doc::Drawing& d, std::uint8_t release) {
    auto dwg = brivok_io::write_with(d, "out.dwg", {false, release});
    if (!dwg) {
        ADD_FAILURE() << dwg.error().display();
        return std::nullopt;
    }
    auto back = brivok_io::read(*dwg, "out.dwg");
    if (!back) {
        ADD_FAILURE() << back.error().display();
        return std::nullopt;
    }
    return std::move(*back);
}

void saves_and_reopens(const brivok_doc::Drawing& d, const std::string& what) {
    // The DWG is made from the AC1015 DXF of the drawing, so it holds what that DXF holds.
    auto dxf = brivok_io::write_with(d, "out.dxf", {false, 0});
    ASSERT_TRUE(dxf) << dxf.error().display();
    auto via_dxf = brivok_io::read(*dxf, "out.dxf");
    ASSERT_TRUE(via_dxf) << via_dxf.error().display();
    // Records the DWG writer has no encoder for yet (helices among them) are left out and counted.
    auto read = brivok_dwg::native_codec().read_dxf(
        std::span(reinterpret_cast<const std::uint8_t*>(dxf->data()), dxf->size()));
    ASSERT_TRUE(read) << read.error();
    const std::uint64_t left_out = read->stats.records_left_out;
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(what + " as release " + std::to_string(v));
        auto dwg = brivok_io::write_with(d, "out.dwg", {false, v});
        ASSERT_TRUE(dwg) << dwg.error().display();
        ASSERT_GE(dwg->size(), 6u);
        EXPECT_EQ(dwg->substr(0, 4), "AC10");
        auto back = brivok_io::read(*dwg, "out.dwg");
        ASSERT_TRUE(back) << back.error().display();
        EXPECT_LE(back->entity_count(), via_dxf->entity_count());
        EXPECT_GE(back->entity_count() + left_out, via_dxf->entity_count());
    }
}

}  // namespace

TEST(DwgSave, SampleDrawingReopensWithItsEntities) {
    saves_and_reopens(brivok_io::test::sample_drawing(), "sample");
}

TEST(DwgSave, RealDxfFilesReopenWithTheirEntities) {
    fs::path dir = fs::path(BRIVOK_TESTDATA) / "real";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus under " << dir;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".dxf") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        auto d = brivok_io::read(read_file(f), f.string());
        if (!d) continue;  // files the DXF reader refuses are its own tests' business
        saves_and_reopens(*d, f.string());
    }
}

namespace {

// The bytes of the binary groups of the first entity of model space kept as `type`.
std::size_t modeler_bytes(const brivok_doc::Drawing& d, std::string_view type) {
    for (const auto& e : d.model) {
        const auto* u = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Unknown>();
        if (!u || u->dxf_type != type) continue;
        std::size_t n = 0;
        for (const auto& t : u->tags)
            if (t.code == 310) n += t.value.size() / 2;
        return n;
    }
    return 0;
}


// A multiline text of these contents added to model space under the next handle.
brivok_doc::Handle push_note(brivok_doc::Drawing& d, std::string contents, brivok_geom::Vec3 at = {}) {
    brivok_doc::entity::MText mt;
    mt.insert = at;
    mt.height = 0.25;
    mt.width = 8;
    mt.style = "Standard";
    mt.contents = std::move(contents);
    const brivok_doc::Handle h(d.next_handle.next());
    d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
    EXPECT_TRUE(d.model.push(brivok_doc::entity::Entity{h, {}, mt}));
    return h;
}

}  // namespace

// An R2018 DXF keeps the modeler data of its solid and its region in its data store: the drawing
// read from it holds them in the entities, and every DWG saved from it, and the drawing that DWG
// opens as, still has them (where both used to come out empty).
TEST(DwgSave, ModelerDataOfTheDataStoreReachTheDwg) {
    const fs::path f = fs::path(BRIVOK_TESTDATA) / "real" / "2018" / "TS1.dxf";
    if (!fs::exists(f)) GTEST_SKIP() << "no " << f;
    auto d = brivok_io::read(read_file(f), f.string());
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(modeler_bytes(*d, "3DSOLID"), 5486u);
    EXPECT_EQ(modeler_bytes(*d, "REGION"), 1709u);
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(*d, v);
        ASSERT_TRUE(back);
        EXPECT_EQ(modeler_bytes(*back, "3DSOLID"), 5486u);
        EXPECT_EQ(modeler_bytes(*back, "REGION"), 1709u);
    }
}

// Texts that are read back with no caret undone hold a tab (and a caret) again after a DWG of
// each release: a single-line text, an attribute default, a dimension's text, a table cell and
// a multileader's text. The DWG's text went to the reader as a caret escape ("^I", "^ "), which
// these texts kept as they stood.
TEST(DwgSave, TabsOfTextsReadAsTheyStandComeBack) {
    using namespace brivok_doc::entity;
    using Type = EntityKind::Type;
    brivok_doc::Drawing d = brivok_io::test::annotated_drawing();
    MLeader ml;
    ml.leaders = {{{0, 0, 0}, {1, 1, 0}}};
    ml.landing = {2, 1, 0};
    ml.style = "Standard";
    ml.text = MText{};
    ml.text->insert = {2.5, 1, 0};
    ml.text->height = 0.2;
    ml.text->style = "Standard";
    ml.text->contents = "m\tl";
    const brivok_doc::Handle leader(d.next_handle.next());
    d.next_handle = brivok_doc::HandleCounter(leader.value() + 1);
    ASSERT_TRUE(d.model.push(Entity{leader, {}, ml}));
    const std::string tabbed = "\ta\tb^c";
    std::vector<brivok_doc::Handle> changed;
    for (const auto& e : d.model) {
        const Type t = e->kind.type();
        if (t == Type::Text || t == Type::AttDef || t == Type::Dimension || t == Type::Table) changed.push_back(e->handle);
    }
    for (brivok_doc::Handle h : changed)
        ASSERT_TRUE(d.modify_entity(h, [&](Entity& e) {
            if (auto* t = e.kind.get_if<Type::Text>()) t->value = tabbed;
            if (auto* a = e.kind.get_if<Type::AttDef>()) a->text.value = tabbed;
            if (auto* m = e.kind.get_if<Type::Dimension>()) m->text = tabbed + " <>";
            if (auto* tb = e.kind.get_if<Type::Table>()) tb->cells.back().back().text = tabbed;
        }));
    changed.push_back(leader);
    auto shown = [](const EntityKind& k) -> std::string {
        if (auto* t = k.get_if<Type::Text>()) return t->value;
        if (auto* a = k.get_if<Type::AttDef>()) return a->text.value;
        if (auto* m = k.get_if<Type::Dimension>()) return m->text;
        if (auto* tb = k.get_if<Type::Table>()) return tb->cells.back().back().text;
        if (auto* m = k.get_if<Type::MLeader>()) return m->text ? m->text->contents : "(none)";
        return "(kind)";
    };
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        for (brivok_doc::Handle h : changed) {
            auto e = back->entity(h);
            ASSERT_TRUE(e) << h.value();
            EXPECT_EQ(shown(e->kind), shown(d.entity(h)->kind)) << e->kind.type_name();
        }
    }
}

// A line break in a dimension's text is drawn as a new paragraph; a DXF and every DWG gave it
// back as a space, so the text ran onto one line. It comes back as the paragraph code.
TEST(DwgSave, LineBreaksOfADimensionTextComeBackAsParagraphs) {
    using namespace brivok_doc::entity;
    using Type = EntityKind::Type;
    brivok_doc::Drawing d = brivok_io::test::annotated_drawing();
    std::optional<brivok_doc::Handle> dim;
    for (const auto& e : d.model) {
        if (e->kind.type() == Type::Dimension) dim = e->handle;
    }
    ASSERT_TRUE(dim);
    ASSERT_TRUE(d.modify_entity(*dim, [](Entity& e) { e.kind.get_if<Type::Dimension>()->text = "A\r\nB\nC <>"; }));
    std::vector<std::pair<std::string, std::uint8_t>> saves = {{"out.dxf", 0}};
    for (std::uint8_t v : dwg_releases) saves.emplace_back("out.dwg", v);
    for (const auto& [name, v] : saves) {
        SCOPED_TRACE(name + " " + std::to_string(v));
        auto bytes = brivok_io::write_with(d, name, {false, v});
        ASSERT_TRUE(bytes) << bytes.error().display();
        auto back = brivok_io::read(*bytes, name);
        ASSERT_TRUE(back) << back.error().display();
        auto e = back->entity(*dim);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind.get_if<Type::Dimension>()->text, "A\\PB\\PC <>");
    }
}

// Long texts go from a DWG to the reader in pieces of 250 characters. In a DWG of release 2000
// or 2004 the characters outside its code page are \U+ escapes, and a piece that ended inside
// one (or between the two of a surrogate pair) came back with the escape in place of the
// character: a multiline text and a table cell keep every character in every release.
TEST(DwgSave, LongTextsKeepTheCharactersOutsideTheCodePage) {
    using namespace brivok_doc::entity;
    using Type = EntityKind::Type;
    const std::string a246(246, 'A');
    const std::string texts[] = {
        a246 + "\xE2\x88\x85 14 HOLES" + std::string(20, 'B'),                  // U+2205 across the cut
        std::string(240, 'A') + "\xF0\x9F\x98\x80" + std::string(30, 'B'),      // U+1F600, a pair
        a246 + "\xE2\x88\x85" + a246 + "\xE2\x89\xA5" + a246 + "\xE2\x89\xA4",  // several pieces
    };
    for (const std::string& text : texts) {
        brivok_doc::Drawing d = brivok_io::test::annotated_drawing();
        const brivok_doc::Handle note = push_note(d, text, {0, 30, 0});
        std::vector<brivok_doc::Handle> changed{note};
        for (const auto& e : d.model)
            if (e->kind.type() == Type::Table) changed.push_back(e->handle);
        ASSERT_EQ(changed.size(), 2u);
        ASSERT_TRUE(d.modify_entity(changed[1], [&](Entity& e) { e.kind.get_if<Type::Table>()->cells.back().back().text = text; }));
        auto shown = [](const EntityKind& k) -> std::string {
            if (auto* m = k.get_if<Type::MText>()) return m->contents;
            if (auto* tb = k.get_if<Type::Table>()) return tb->cells.back().back().text;
            return "(kind)";
        };
        for (std::uint8_t v : dwg_releases) {
            SCOPED_TRACE(std::to_string(text.size()) + " as release " + std::to_string(v));
            auto back = through_dwg(d, v);
            ASSERT_TRUE(back);
            for (brivok_doc::Handle h : changed) {
                auto e = back->entity(h);
                ASSERT_TRUE(e) << h.value();
                EXPECT_EQ(shown(e->kind), text) << e->kind.type_name();
            }
        }
    }
}

// A text longer than a field of a DWG holds is cut between characters: the characters outside
// the code page are 7-byte escapes in releases 2000 and 2004, and a cut inside one came back as
// a dangling "\U+" (a layer description, an extended-data string of 255 bytes at most; a
// multiline text of 65534); later releases hold 65535 UTF-16 units, and a cut between the two
// of a character above U+FFFF left half of it.
TEST(DwgSave, TextsTooLongForTheReleaseAreCutBetweenCharacters) {
    using namespace brivok_doc::entity;
    const std::string description = [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "\xD0\x96";  // U+0416
        return s;
    }();
    const std::string contents = [] {
        std::string s = "abc";  // so that the cut falls inside an escape
        for (int i = 0; i < 9400; ++i) s += "\xE2\x88\x85";  // U+2205
        return s;
    }();
    brivok_doc::Drawing d;
    brivok_doc::tables::Layer layer("Notes");
    layer.description = description;
    d.layers.push_back(layer);
    const brivok_doc::Handle note = push_note(d, contents);
    // U+1F600 across the 65535th unit
    const brivok_doc::Handle wide = push_note(d, std::string(65534, 'a') + "\xF0\x9F\x98\x80");
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        const auto l = std::ranges::find(back->layers, std::string("Notes"), &brivok_doc::tables::Layer::name);
        ASSERT_NE(l, back->layers.end());
        auto e = back->entity(note);
        ASSERT_TRUE(e);
        const auto* m = e->kind.get_if<EntityKind::Type::MText>();
        ASSERT_NE(m, nullptr);
        auto e2 = back->entity(wide);
        ASSERT_TRUE(e2);
        const auto* m2 = e2->kind.get_if<EntityKind::Type::MText>();
        ASSERT_NE(m2, nullptr);
        EXPECT_EQ(m2->contents, std::string(65534, 'a')) << m2->contents.substr(65530);
        const std::pair<std::string, std::string> kept[] = {{l->description, description}, {m->contents, contents}};
        for (const auto& [got, whole] : kept) {
            if (v >= 2) {
                EXPECT_EQ(got, whole);
            } else {
                EXPECT_TRUE(whole.starts_with(got)) << got.substr(got.size() > 40 ? got.size() - 40 : 0);
                EXPECT_GT(got.size(), whole.size() / 2);
            }
        }
    }
}

// A table of many empty cells reopens from a DWG of every release: each cell's fields are a few
// bits in the file but a whole row of values once read, and the reader took the table of 260 rows
// by 200 columns for a damaged file in releases 2010 and later.
TEST(DwgSave, LargeTablesOfEmptyCellsReopen) {
    using namespace brivok_doc::entity;
    constexpr std::size_t rows = 260, cols = 200;
    Table t;
    t.colWidths.assign(cols, 2.5);
    t.rowHeights.assign(rows, 0.42);
    t.cells.assign(rows, std::vector<TableCell>(cols));
    t.cells[rows - 1][cols - 1].text = "last";
    brivok_doc::Drawing d;
    const brivok_doc::Handle h(d.next_handle.next());
    d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
    ASSERT_TRUE(d.model.push(Entity{h, {}, t}));
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        auto e = back->entity(h);
        ASSERT_TRUE(e);
        const auto* got = e->kind.get_if<EntityKind::Type::Table>();
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->cells.size(), rows);
        ASSERT_EQ(got->colWidths.size(), cols);
        EXPECT_EQ(got->cells.back().back().text, "last");
    }
}

// What a table carries beside its cells (formulas, row styles) and a table style's own cell
// styles come back from a DWG of every release also when their extended data outgrows a block
// of 32767 bytes: a thousand formulas, or 64 cell styles, used to be left out of the file whole.
TEST(DwgSave, LargeExtendedDataOfTablesAndTableStylesComeBack) {
    using namespace brivok_doc::entity;
    constexpr std::size_t rows = 1000;
    Table t;
    t.colWidths.assign(2, 2.5);
    t.rowHeights.assign(rows, 0.42);
    t.cells.assign(rows, std::vector<TableCell>(2));
    for (std::size_t r = 0; r < rows; ++r) {
        t.cells[r][0].text = std::to_string(r);
        t.cells[r][1].formula = "=A" + std::to_string(r + 1) + "*2";
        t.cells[r][1].text = std::to_string(2 * r);
    }
    t.rowStyles.assign(rows, "Data");
    brivok_doc::Drawing d;
    const brivok_doc::Handle h(d.next_handle.next());
    d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
    ASSERT_TRUE(d.model.push(Entity{h, {}, t}));
    brivok_doc::tables::TableStyle ts;
    ts.name = "Many";
    for (int i = 0; i < 64; ++i) {
        brivok_doc::tables::cellstyle::CellStyle cs;
        cs.name = "Style \xC3\xA9 " + std::to_string(i);
        cs.precision = static_cast<std::uint8_t>(i % 9);
        ts.set_cell_style(cs);
    }
    ASSERT_EQ(ts.cellStyles.size(), 64u);
    d.table_styles.push_back(ts);
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        auto e = back->entity(h);
        ASSERT_TRUE(e);
        const auto* got = e->kind.get_if<EntityKind::Type::Table>();
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->cells.size(), rows);
        EXPECT_EQ(got->cells.back()[1].formula, t.cells.back()[1].formula);
        EXPECT_EQ(got->rowStyles, t.rowStyles);
        const auto* style = brivok_doc::tables::find_named(back->table_styles, "Many");
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->cellStyles, ts.cellStyles);
    }
}

// Blanks around a name make it another name. The DWG writer matched records by names with the
// blanks dropped: an object on layer "A" came back on " A ", one with the linetype " DASHED " came
// back dashed as DASHED, and a linetype named " bylayer " was lost with its objects set ByLayer.
TEST(DwgSave, NamesThatDifferByBlanksStayApart) {
    using namespace brivok_doc::entity;
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    brivok_doc::tables::Layer padded(" A ");
    padded.color = brivok_color::Color::index(1);
    brivok_doc::tables::Layer plain("A");
    plain.color = brivok_color::Color::index(3);
    d.layers.push_back(padded);
    d.layers.push_back(plain);
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("DASHED", "plain", {0.5, -0.25}));
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple(" DASHED ", "padded", {1.0, -0.5, 0.0, -0.5}));
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple(" bylayer ", "reserved look-alike", {2.0, -1.0}));
    struct Placed {
        std::string layer, linetype;
    };
    const std::vector<Placed> placed = {{"A", "DASHED"}, {" A ", " DASHED "}, {"A", " bylayer "}, {" A ", "ByLayer"}};
    std::vector<brivok_doc::Handle> handles;
    for (const Placed& p : placed) {
        Common c;
        c.layer = p.layer;
        c.linetype = p.linetype;
        const brivok_doc::Handle h(d.next_handle.next());
        d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
        ASSERT_TRUE(d.model.push(Entity{h, c, Line{{0, 0, 0}, {1, 1, 0}}}));
        handles.push_back(h);
    }
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            auto e = back->entity(handles[i]);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->common.layer, placed[i].layer);
            EXPECT_EQ(e->common.linetype, placed[i].linetype);
        }
        for (const auto* name : {" A ", "A"}) {
            const auto* l = back->layer(name);
            ASSERT_NE(l, nullptr) << name;
            EXPECT_EQ(l->name, name);
            EXPECT_EQ(l->color, d.layer(name)->color) << name;
        }
        for (const auto* name : {"DASHED", " DASHED ", " bylayer "}) {
            const auto* l = back->linetype(name);
            ASSERT_NE(l, nullptr) << name;
            EXPECT_EQ(l->name, name);
            EXPECT_EQ(l->description, d.linetype(name)->description);
            EXPECT_EQ(l->elements.size(), d.linetype(name)->elements.size()) << name;
        }
    }
}

// Every kind of plot style an object can carry comes back from a DXF and from each DWG release:
// ByBlock names no plot style object, and a named one on a polyline rides on its head record.
TEST(DwgSave, PlotStylesOfObjectsComeBack) {
    using namespace brivok_doc::entity;
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    struct Placed {
        std::string style;
        bool polyline;
    };
    const std::vector<Placed> placed = {{"ByBlock", false}, {"Thick", false}, {"ByLayer", false},
                                        {"ByBlock", true},  {"Thick", true}};
    std::vector<brivok_doc::Handle> handles;
    for (const Placed& p : placed) {
        Common c;
        c.plotStyle = p.style;
        const brivok_doc::Handle h(d.next_handle.next());
        d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
        EntityKind k = p.polyline ? EntityKind(Polyline3d{{{0, 0, 0}, {1, 1, 1}, {2, 0, 2}}, false})
                                  : EntityKind(Line{{0, 0, 0}, {1, 1, 0}});
        ASSERT_TRUE(d.model.push(Entity{h, c, std::move(k)}));
        handles.push_back(h);
    }
    auto check = [&](const brivok_doc::Drawing& back) {
        for (std::size_t i = 0; i < placed.size(); ++i) {
            auto e = back.entity(handles[i]);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->common.plotStyle, placed[i].style) << i;
        }
    };
    auto dxf = brivok_io::write_with(d, "out.dxf", {false, 0});
    ASSERT_TRUE(dxf) << dxf.error().display();
    auto from_dxf = brivok_io::read(*dxf, "out.dxf");
    ASSERT_TRUE(from_dxf) << from_dxf.error().display();
    check(*from_dxf);
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        check(*back);
    }
}

namespace {

brivok_doc::tables::Linetype texted(std::string name, const std::vector<std::string>& texts) {
    brivok_doc::tables::Linetype l;
    l.name = std::move(name);
    brivok_doc::tables::DashElement dash;
    dash.length = 0.5;
    l.elements.push_back(dash);
    for (const std::string& t : texts) {
        brivok_doc::tables::DashElement e;
        e.length = -0.2;
        e.text = t;
        e.style = "Standard";
        e.scale = 0.1;
        l.elements.push_back(e);
    }
    return l;
}

std::vector<std::string> texts_of(const brivok_doc::tables::Linetype& l) {
    std::vector<std::string> out;
    for (const auto& e : l.elements)
        if (e.text) out.push_back(*e.text);
    return out;
}

}  // namespace

// The texts of a linetype share one small area of the DWG record. They went in as UTF-8 bytes
// taken for characters, so "é" came back as two other characters, and a text with no room left
// pointed at the first text and came back as that one. Now each text keeps its characters (as far
// as an older release's code page goes), and one that does not fit whole keeps the part that fits.
TEST(DwgSave, LinetypeTextsKeepTheirCharactersAndTheirOwnPlace) {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    const std::string w(100, 'W'), x = "X" + std::string(99, 'W'), y = "Y" + std::string(99, 'W');
    d.linetypes.push_back(texted("ACCENTS", {"Gaz é", "Ø", "€"}));
    d.linetypes.push_back(texted("CROWDED", {w, x, y}));
    // Characters outside the code page, and one beyond 16 bits.
    d.linetypes.push_back(texted("WIDE", {"\xCE\xA9\xE2\x98\x83", "\xF0\x9F\x98\x80 pipe"}));
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        const auto* accents = back->linetype("ACCENTS");
        ASSERT_NE(accents, nullptr);
        EXPECT_EQ(texts_of(*accents), (std::vector<std::string>{"Gaz é", "Ø", "€"}));
        // Releases 2000 and 2004 hold one code-page byte a character: those the page lacks are "?".
        const auto* wide = back->linetype("WIDE");
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(texts_of(*wide), v < 2 ? (std::vector<std::string>{"??", "?? pipe"})
                                         : (std::vector<std::string>{"\xCE\xA9\xE2\x98\x83", "\xF0\x9F\x98\x80 pipe"}));
        const auto* crowded = back->linetype("CROWDED");
        ASSERT_NE(crowded, nullptr);
        const std::vector<std::string> got = texts_of(*crowded);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], w);
        EXPECT_EQ(got[1], x);
        EXPECT_FALSE(got[2].empty());
        EXPECT_TRUE(y.starts_with(got[2])) << got[2];
    }
}

// A DWG record counts a linetype's dashes in one byte. A linetype of 256 dashes (as many as a
// linetype file may give) was left out of the file whole, and objects drawn with it lost it;
// it now keeps its first 255 dashes.
TEST(DwgSave, ALinetypeOfMoreDashesThanTheRecordCountsKeepsTheFirstOnes) {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    std::vector<double> lengths;
    for (int i = 0; i < 256; ++i) lengths.push_back(i % 2 == 0 ? 0.1 * (1 + i % 7) : -0.1);
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("LONGPATTERN", "256 dashes", lengths));
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        const auto* l = back->linetype("LONGPATTERN");
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->elements.size(), 255u);
        for (std::size_t i = 0; i < 255; ++i) EXPECT_DOUBLE_EQ(l->elements[i].length, lengths[i]) << i;
    }
}

// The dimension variables that the headers of the older releases have no room for come back
// from every release, kept among the drawing's variables there, and a drawing read back keeps
// them through its next save.
TEST(DwgSave, DimensionVariablesOfLaterReleasesComeBackFromEveryRelease) {
    using brivok_doc::header::HVal;
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("DASHED", "dashes", {0.5, -0.25}));
    const std::vector<std::pair<std::string, HVal>> set = {
        {"DIMASSOC", HVal::integer(1)},     {"DIMFXLON", HVal::integer(1)},  {"DIMARCSYM", HVal::integer(2)},
        {"DIMFXL", HVal::real(2.5)},        {"DIMJOGANG", HVal::real(1.0)},  {"DIMLTYPE", HVal::text("DASHED")},
        {"DIMLTEX1", HVal::text("DASHED")},
    };
    for (const auto& [name, v] : set) d.header.set(name, v);
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        auto again = brivok_io::write_with(*back, "out.dwg", {false, v});
        ASSERT_TRUE(again) << again.error().display();
        auto twice = brivok_io::read(*again, "out.dwg");
        ASSERT_TRUE(twice) << twice.error().display();
        for (const auto& [name, want] : set) {
            const HVal* got = back->header.get(name);
            ASSERT_NE(got, nullptr) << name;
            EXPECT_EQ(*got, want) << name;
            const HVal* kept = twice->header.get(name);
            ASSERT_NE(kept, nullptr) << name;
            EXPECT_EQ(*kept, want) << name << " after a second save";
        }
        // Values changed back to what a file without them gives replace those the file held.
        twice->header.set("DIMLTYPE", HVal::text(""));
        twice->header.set("DIMASSOC", HVal::integer(2));
        auto reset = brivok_io::write_with(*twice, "out.dwg", {false, v});
        ASSERT_TRUE(reset) << reset.error().display();
        auto plain = brivok_io::read(*reset, "out.dwg");
        ASSERT_TRUE(plain) << plain.error().display();
        EXPECT_EQ(plain->header.str("DIMLTYPE", "?"), "");
        EXPECT_EQ(plain->header.i64("DIMASSOC", 0), 2);
    }
}

// Splines drawn through fit points (open, closed, with end tangents and a tolerance, of another
// knot spacing) come back from a DWG of every release as from a DXF: the fit data with the
// curve. A DWG spline holds either its fit data or its control data, and the DWG kept only the
// control data, so a reopened spline had no fit points left.
TEST(DwgSave, FittedSplinesKeepTheirFitPoints) {
    using namespace brivok_doc::entity;
    using brivok_geom::FitOptions;
    using brivok_geom::KnotParam;
    using brivok_geom::Vec2;
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    const std::vector<Vec2> pts = {{0, 0}, {10, 2}, {15, 10}, {5, 12}};
    FitOptions ends;
    ends.start_tangent = Vec2{1, 0};
    ends.end_tangent = Vec2{0, 1};
    ends.tolerance = 0.5;
    FitOptions spaced;
    spaced.knots = KnotParam::SqrtChord;
    const std::vector<brivok_geom::Spline> splines = {
        brivok_geom::Spline::fit_with(pts, false, {}), brivok_geom::Spline::fit_with(pts, true, {}),
        brivok_geom::Spline::fit_with(pts, false, ends), brivok_geom::Spline::fit_with(pts, true, ends),
        brivok_geom::Spline::fit_with(pts, false, spaced)};
    std::vector<brivok_doc::Handle> handles;
    for (const auto& s : splines) {
        const brivok_doc::Handle h(d.next_handle.next());
        d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
        ASSERT_TRUE(d.model.push(Entity{h, Common{}, EntityKind(s)}));
        handles.push_back(h);
    }
    auto dxf = brivok_io::write_with(d, "out.dxf", {false, 0});
    ASSERT_TRUE(dxf) << dxf.error().display();
    auto from_dxf = brivok_io::read(*dxf, "out.dxf");
    ASSERT_TRUE(from_dxf) << from_dxf.error().display();
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            auto want = from_dxf->entity(handles[i]);
            auto got = back->entity(handles[i]);
            ASSERT_TRUE(want && got) << i;
            const auto* a = want->kind.get_if<EntityKind::Type::Spline>();
            const auto* b = got->kind.get_if<EntityKind::Type::Spline>();
            ASSERT_TRUE(a && b) << i;
            EXPECT_EQ(b->fit.size(), pts.size()) << i;
            EXPECT_EQ(*b, *a) << i;
        }
    }
}

// A DWG holds no viewport numbers, so a sheet's own viewport is the one read first. A sheet whose
// own viewport comes after a viewport of the user (sent to the back, say) reopens with each still
// what it was: the user's viewport is not taken for the sheet's, nor the sheet's for the user's.
TEST(DwgSave, ASheetsOwnViewportStaysItsOwnWhereverItStands) {
    using namespace brivok_doc::entity;
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    ASSERT_FALSE(d.layouts.empty());
    auto viewport = [&](std::uint32_t id, double size) {
        Viewport v;
        v.id = id;
        v.center = {size / 2, size / 2, 0};
        v.width = v.height = size;
        v.viewCenter = {0, 0};
        v.viewHeight = 10;
        const brivok_doc::Handle h(d.next_handle.next());
        d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
        EXPECT_TRUE(d.layouts[0].entities.push(Entity{h, Common{}, EntityKind(v)}));
        return h;
    };
    const brivok_doc::Handle user = viewport(2, 4);
    const brivok_doc::Handle own = viewport(1, 11);
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        auto id_of = [&](brivok_doc::Handle h) -> std::optional<std::uint32_t> {
            auto e = back->entity(h);
            const auto* vp = e ? e->kind.get_if<EntityKind::Type::Viewport>() : nullptr;
            if (vp == nullptr) return std::nullopt;
            return vp->id;
        };
        EXPECT_EQ(id_of(own), 1u);
        ASSERT_TRUE(id_of(user));
        EXPECT_NE(*id_of(user), 1u);
        EXPECT_DOUBLE_EQ(back->entity(user)->kind.get_if<EntityKind::Type::Viewport>()->width, 4);
    }
}

// A viewport's view twist is kept by a DWG of every release, and an untwisted one stays untwisted.
TEST(DwgSave, AViewportKeepsItsViewTwist) {
    using namespace brivok_doc::entity;
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    ASSERT_FALSE(d.layouts.empty());
    auto viewport = [&](std::uint32_t id, double twist) {
        Viewport v;
        v.id = id;
        v.center = {5, 4, 0};
        v.width = 4;
        v.height = 2;
        v.viewCenter = {2, 3};
        v.viewHeight = 6;
        v.twist = twist;
        const brivok_doc::Handle h(d.next_handle.next());
        d.next_handle = brivok_doc::HandleCounter(h.value() + 1);
        EXPECT_TRUE(d.layouts[0].entities.push(Entity{h, Common{}, EntityKind(v)}));
        return h;
    };
    const brivok_doc::Handle twisted = viewport(2, 30 * 0.017453292519943295);
    const brivok_doc::Handle plain = viewport(3, 0);
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        auto twist_of = [&](brivok_doc::Handle h) -> std::optional<double> {
            auto e = back->entity(h);
            const auto* vp = e ? e->kind.get_if<EntityKind::Type::Viewport>() : nullptr;
            if (vp == nullptr) return std::nullopt;
            return vp->twist;
        };
        ASSERT_TRUE(twist_of(twisted));
        EXPECT_DOUBLE_EQ(*twist_of(twisted), 30 * 0.017453292519943295);
        EXPECT_EQ(twist_of(plain), 0.0);
    }
}

// A current dimension style's newer variables (those a DXF keeps in the style's extension list)
// reach the DWG's own style record and header: the header took the defaults, so every new
// dimension of the reopened drawing carried them as overrides of its style.
TEST(DwgSave, NewerVariablesOfTheCurrentDimensionStyleReachTheHeader) {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("DASHED", "dashes", {0.5, -0.25}));
    brivok_doc::tables::DimStyle house;
    house.name = "House";
    house.jogAngle = 60.0;
    house.fixedExt = true;
    house.fixedExtLength = 0.25;
    house.arcSymbol = 2;
    house.dimLinetype = "DASHED";
    house.extLinetype1 = "DASHED";
    house.extLinetype2 = "ByBlock";
    d.dim_styles.push_back(house);
    d.header.set("DIMSTYLE", brivok_doc::header::HVal::text("House"));
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto back = through_dwg(d, v);
        ASSERT_TRUE(back);
        const brivok_doc::tables::DimStyle* got = back->dim_style("House");
        ASSERT_NE(got, nullptr);
        EXPECT_DOUBLE_EQ(got->jogAngle, 60.0);
        EXPECT_TRUE(got->fixedExt);
        EXPECT_DOUBLE_EQ(got->fixedExtLength, 0.25);
        EXPECT_EQ(got->arcSymbol, 2);
        EXPECT_EQ(got->dimLinetype, "DASHED");
        EXPECT_EQ(got->extLinetype1, "DASHED");
        EXPECT_EQ(got->extLinetype2, "ByBlock");
        EXPECT_TRUE(back->dim_overrides().empty()) << back->dim_overrides().value().dump();
    }
}
