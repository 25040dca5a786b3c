// Saving as DWG through the front door: the sample drawing and every real DXF file become DWGs
// of each writable release that open again with the entities of the DXF they were made from.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "dwg/codec.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_write_sample.hpp"
#include "io/tests/kit.hpp"

namespace fs = std::filesystem;

namespace {

using brivok_io::test::read_file;

// The release indexes, all of which write DWG.
constexpr std::uint8_t dwg_releases[] = {0, 1, 2, 3, 4, 5};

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
        auto dwg = brivok_io::write_with(*d, "out.dwg", {false, v});
        ASSERT_TRUE(dwg) << dwg.error().display();
        auto back = brivok_io::read(*dwg, "out.dwg");
        ASSERT_TRUE(back) << back.error().display();
        EXPECT_EQ(modeler_bytes(*back, "3DSOLID"), 5486u);
        EXPECT_EQ(modeler_bytes(*back, "REGION"), 1709u);
    }
}

// A single-line text and an attribute default holding a tab (and a caret) come back from every
// DWG release as they were: the tab went out as "^I", which reading a text keeps as it stands.
TEST(DwgSave, TabsOfSingleLineTextsComeBack) {
    const std::string dxf = "0\nSECTION\n2\nENTITIES\n"
                            "0\nTEXT\n5\nA0\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n\ta\tb^c\n"
                            "0\nATTDEF\n5\nA1\n8\n0\n10\n0\n20\n2\n30\n0\n40\n1\n1\nd\te\n3\nP\n2\nT\n70\n0\n"
                            "0\nENDSEC\n0\nEOF\n";
    auto d = brivok_io::read(dxf, "in.dxf");
    ASSERT_TRUE(d) << d.error().display();
    using Type = brivok_doc::entity::EntityKind::Type;
    for (std::uint8_t v : dwg_releases) {
        SCOPED_TRACE(v);
        auto dwg = brivok_io::write_with(*d, "out.dwg", {false, v});
        ASSERT_TRUE(dwg) << dwg.error().display();
        auto back = brivok_io::read(*dwg, "out.dwg");
        ASSERT_TRUE(back) << back.error().display();
        auto text = back->entity(brivok_doc::Handle(0xA0));
        auto attdef = back->entity(brivok_doc::Handle(0xA1));
        ASSERT_TRUE(text && text->kind.get_if<Type::Text>());
        ASSERT_TRUE(attdef && attdef->kind.get_if<Type::AttDef>());
        EXPECT_EQ(text->kind.get_if<Type::Text>()->value, "\ta\tb^c");
        EXPECT_EQ(attdef->kind.get_if<Type::AttDef>()->text.value, "d\te");
    }
}
