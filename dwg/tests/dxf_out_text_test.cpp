// Texts of a DWG written as DXF keep every character: line breaks as carets (the break between
// the rows of a tolerance frame as "^J"), a caret beside them as "^ ", the texts whose reader
// undoes carets (multiline text, descriptions) escaped whole, and the C1 controls as they are.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/writer.hpp"
#include "dxf/tag_reader.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::read_file;
using brivok_dwg::test::real_dir;

// The text of group `code` of the first record of type `type`.
std::string group_of(const bd::Bytes& dxf, std::string_view type, int code) {
    auto parsed = brivok_dxf::parse(std::string_view(reinterpret_cast<const char*>(dxf.data()), dxf.size()));
    if (!parsed) return "(unparsed)";
    for (const auto& sec : brivok_dxf::sections(*parsed))
        for (const auto& r : brivok_dxf::records(sec.tags)) {
            if (r.type != type) continue;
            for (const auto& t : r.tags)
                if (t.code == code) return t.str();
        }
    return "(none)";
}

}  // namespace

TEST(DwgDxfText, ControlCharactersGoAsCarets) {
    struct Case {
        const char* type;
        std::string text, dxf;
    };
    const Case cases[] = {
        {"TOLERANCE", "{\\Fgdt;j}%%v0.1\n{\\Fgdt;n}%%v0.2", "{\\Fgdt;j}%%v0.1^J{\\Fgdt;n}%%v0.2"},
        {"TOLERANCE", "2^3", "2^3"},  // no control character: the caret as it is
        // A NUL, which no text line carries, goes escaped.
        {"TOLERANCE", std::string("a\0b", 3), "a^@b"},
        {"MTEXT", "a\xC2\x85" "b\tc^d\ne", "a\xC2\x85" "b^Ic^ d^Je"},
        {"MTEXT", "x\xC2\x9Fy", "x\xC2\x9Fy"},
        // The drawing undoes the carets of a multiline text: a caret goes escaped on its own too.
        {"MTEXT", "2^3 ^J", "2^ 3 ^ J"},
    };
    int checked = 0;
    for (const char* dir : {"2000", "2010", "2018"}) {
        const fs::path path = real_dir() / dir / "Leader.dwg";
        if (!fs::exists(path)) continue;
        const bd::Bytes original = read_file(path);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(dir) + " " + c.type + " " + c.dxf);
            auto doc = bi::read_dwg(original);
            ASSERT_TRUE(doc) << doc.error();
            // The record made in the file: its text set as the DWG would hold it.
            bd::Record* rec = nullptr;
            for (auto& e : doc->entities)
                if (e->name == c.type) rec = e.get();
            // The R2000 drawing has no tolerance frame.
            if (!rec && std::string_view(c.type) == "TOLERANCE") continue;
            ASSERT_NE(rec, nullptr);
            rec->fields[static_cast<std::size_t>(rec->schema->slot("text"))].v = c.text;
            auto dwg = bi::write_document(*doc);
            ASSERT_TRUE(dwg) << dwg.error();
            auto dxf = bd::native::dwg_to_dxf(*dwg);
            ASSERT_TRUE(dxf) << dxf.error();
            std::string got = group_of(*dxf, rec->name, 1);
            // R2000 text goes as ASCII with \U+ escapes.
            if (std::string_view(dir) == "2000") got = brivok_dxf::unescape_unicode(got);
            EXPECT_EQ(got, c.dxf);
            ++checked;
        }
    }
    if (checked == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// The texts of XRECORD data and extended data in an R2000 or R2004 file are bytes of its code
// page; in the DXF they are the same characters.
TEST(DwgDxfText, CodePageTextsOfDataKeepTheirCharacters) {
    const fs::path path = real_dir() / "2000" / "Leader.dwg";
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
    auto doc = bi::read_dwg(read_file(path));
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->codepage, 30);  // ANSI_1252
    bd::Record* xrecord = nullptr;
    for (auto& o : doc->objects)
        if (!xrecord && o->name == "XRECORD" && o->schema) xrecord = o.get();
    ASSERT_NE(xrecord, nullptr);
    // Group 1, its length, the code page, then "Grüße" in windows-1252.
    const std::vector<std::uint8_t> data = {1, 0, 5, 0, 30, 'G', 'r', 0xFC, 0xDF, 'e'};
    xrecord->fields[static_cast<std::size_t>(xrecord->schema->slot("data"))].v = data;
    xrecord->fields[static_cast<std::size_t>(xrecord->schema->slot("num_bytes"))].v = std::int64_t{10};
    // The extended data of the first record that has some: a string of the same text in front.
    bd::Record* owner = nullptr;
    for (auto* list : {&doc->entities, &doc->objects})
        for (auto& r : *list)
            if (!owner && r && !r->common.eed.empty()) owner = r.get();
    ASSERT_NE(owner, nullptr);
    auto& eed = owner->common.eed.front().data;
    const std::vector<std::uint8_t> text = {0, 5, 30, 0, 'G', 'r', 0xFC, 0xDF, 'e'};
    eed.insert(eed.begin(), text.begin(), text.end());
    auto dwg = bi::write_document(*doc);
    ASSERT_TRUE(dwg) << dwg.error();
    auto dxf = bd::native::dwg_to_dxf(*dwg);
    ASSERT_TRUE(dxf) << dxf.error();
    EXPECT_EQ(brivok_dxf::unescape_unicode(group_of(*dxf, "XRECORD", 1)), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(brivok_dxf::unescape_unicode(group_of(*dxf, owner->name, 1000)), "Gr\xC3\xBC\xC3\x9F" "e");
}

// A table cell's text is read back from DXF with its caret escapes undone, so the DWG holds the
// characters themselves and gives DXF the same escapes again, a caret without a control
// character beside it included.
TEST(DwgDxfText, TableCellTextsKeepTheirCarets) {
    int checked = 0;
    for (auto [dir, release] : {std::pair{"2000", bd::Release::AC1015}, std::pair{"2018", bd::Release::AC1032}}) {
        const fs::path path = real_dir() / dir / "TS1.dxf";
        if (!fs::exists(path)) continue;
        const bd::Bytes original = read_file(path);
        for (auto [escaped, held] : {std::pair<std::string, std::string>{"a^Jb^ c", "a\nb^c"}, {"x^ y", "x^y"}}) {
            SCOPED_TRACE(std::string(dir) + " " + escaped);
            // Every line "some text" (the title cell's among them) made the escaped text.
            std::string text(original.begin(), original.end());
            for (std::size_t at = 0; (at = text.find("\nsome text\r", at)) != std::string::npos;) {
                text.replace(at + 1, 9, escaped);
                at += escaped.size();
            }
            auto dwg = bd::native::dxf_to_dwg_as(bd::Bytes(text.begin(), text.end()), bd::release_code(release));
            ASSERT_TRUE(dwg) << dwg.error();
            if (release == bd::Release::AC1015) {
                // The older form holds each cell's own text.
                auto doc = bi::read_dwg(*dwg);
                ASSERT_TRUE(doc) << doc.error();
                const bd::Record* table = nullptr;
                for (const auto& e : doc->entities)
                    if (!table && e->name == "ACAD_TABLE") table = e.get();
                ASSERT_NE(table, nullptr);
                const bi::Block* cell = bi::item_block(table->schema->block, "cells");
                ASSERT_NE(cell, nullptr);
                const bd::Items& cells = table->fields[static_cast<std::size_t>(table->schema->slot("cells"))].items();
                ASSERT_FALSE(cells.empty());
                EXPECT_EQ(cells[0][static_cast<std::size_t>(cell->slot_of("text"))].text().str(), held);
            }
            auto dxf = bd::native::dwg_to_dxf(*dwg);
            ASSERT_TRUE(dxf) << dxf.error();
            std::string got = group_of(*dxf, "ACAD_TABLE", 1);
            if (std::string_view(dir) == "2000") got = brivok_dxf::unescape_unicode(got);
            EXPECT_EQ(got, escaped);
            ++checked;
        }
    }
    if (checked == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// A group's description is read from DXF with its caret escapes undone: a tab, a line break and
// a caret go to DXF escaped and come back from it as themselves, so a description survives a
// DWG save.
TEST(DwgDxfText, GroupDescriptionKeepsTabsAndCarets) {
    const std::string held = "doors\tlevel ^2 ^I\r\nnext";
    int checked = 0;
    for (const char* dir : {"2000", "2018"}) {
        const fs::path path = real_dir() / dir / "Leader.dwg";
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(dir);
        auto doc = bi::read_dwg(read_file(path));
        ASSERT_TRUE(doc) << doc.error();
        bd::Record* group = nullptr;
        for (auto& o : doc->objects)
            if (!group && o && o->name == "GROUP") group = o.get();
        ASSERT_NE(group, nullptr);
        group->fields[static_cast<std::size_t>(group->schema->slot("description"))].v = held;
        auto dwg = bi::write_document(*doc);
        ASSERT_TRUE(dwg) << dwg.error();
        auto dxf = bd::native::dwg_to_dxf(*dwg);
        ASSERT_TRUE(dxf) << dxf.error();
        std::string got = group_of(*dxf, "GROUP", 300);
        if (std::string_view(dir) == "2000") got = brivok_dxf::unescape_unicode(got);
        EXPECT_EQ(got, "doors^Ilevel ^ 2 ^ I^M^Jnext");
        // And back: the DWG made from that DXF holds the same description.
        auto again = bd::native::dxf_to_dwg_as(*dxf, std::string_view(dir) == "2000" ? "AC1015" : "AC1032");
        ASSERT_TRUE(again) << again.error();
        auto back = bi::read_dwg(*again);
        ASSERT_TRUE(back) << back.error();
        const bd::Record* read = nullptr;
        for (const auto& o : back->objects)
            if (!read && o && o->name == "GROUP") read = o.get();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->fields[static_cast<std::size_t>(read->schema->slot("description"))].text().str(), held);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// A stored text whose length counts its terminating zero (real files of release 2007 to 2013
// store a material's empty extended data string so) is the text without it, as the DXF of the
// same drawing holds it: the zero went into the DXF as "^@".
TEST(DwgDxfText, StoredTerminatingZerosAreNoCharacters) {
    for (const char* file : {"2007/Constraints.dwg", "2010/Constraints.dwg", "2013/Leader.dwg"}) {
        SCOPED_TRACE(file);
        const fs::path path = real_dir() / file;
        if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
        auto dxf = bd::native::dwg_to_dxf(read_file(path));
        ASSERT_TRUE(dxf) << dxf.error();
        EXPECT_EQ(group_of(*dxf, "MATERIAL", 1000), "");
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(dxf->data()), dxf->size()).find("^@"),
                  std::string_view::npos);
    }
    // Data of a record in a code page: "A" and its zero.
    const fs::path path = real_dir() / "2000" / "Leader.dwg";
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
    auto doc = bi::read_dwg(read_file(path));
    ASSERT_TRUE(doc) << doc.error();
    bd::Record* xrecord = nullptr;
    for (auto& o : doc->objects)
        if (!xrecord && o->name == "XRECORD" && o->schema) xrecord = o.get();
    ASSERT_NE(xrecord, nullptr);
    const std::vector<std::uint8_t> data = {1, 0, 2, 0, 30, 'A', 0};
    xrecord->fields[static_cast<std::size_t>(xrecord->schema->slot("data"))].v = data;
    xrecord->fields[static_cast<std::size_t>(xrecord->schema->slot("num_bytes"))].v = std::int64_t{7};
    auto dwg = bi::write_document(*doc);
    ASSERT_TRUE(dwg) << dwg.error();
    auto dxf = bd::native::dwg_to_dxf(*dwg);
    ASSERT_TRUE(dxf) << dxf.error();
    EXPECT_EQ(group_of(*dxf, "XRECORD", 1), "A");
}
