// The reader's finishing steps as a file written and read back shows them: layouts created in tab
// order, draw order from a sort table, custom hatch patterns kept line for line.
#include <gtest/gtest.h>

#include "doc/entity/hatch.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::entity::EntityKind;

TEST(DxfReadFinish, LayoutsInTabOrder) {
    auto layout = [](std::string h, std::string name, std::string tab) {
        return Groups{{0, "LAYOUT"}, {5, std::move(h)}, {100, "AcDbLayout"}, {1, std::move(name)}, {71, std::move(tab)}};
    };
    // B and C share tab 1 and keep their file order, so equal tabs must not be reordered; A, first
    // in the file, goes last with tab 2.
    Drawing d = read_ok(file({section("OBJECTS", concat({layout("A0", "A", "2"), layout("A1", "B", "1"), layout("A2", "C", "1")}))}));
    std::vector<std::string> names;
    for (const auto& l : d.layouts) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "A"}));
}

TEST(DxfReadFinish, SortTableOrdersModelSpace) {
    auto line = [](std::string h) {
        return Groups{{0, "LINE"}, {5, std::move(h)}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
    };
    const Groups tables{{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"}, {100, "AcDbSymbolTableRecord"},
                        {2, "*Model_Space"}, {0, "ENDTAB"}};
    Drawing d = read_ok(file({section("TABLES", tables), section("ENTITIES", concat({line("10"), line("11"), line("12")})),
                              section("OBJECTS", {{0, "SORTENTSTABLE"}, {5, "90"}, {100, "AcDbSortentsTable"}, {330, "1F"},
                                                  {331, "10"}, {5, "13"}})}));
    std::vector<std::uint64_t> order;
    for (const auto& e : d.model) order.push_back(e->handle.value());
    EXPECT_EQ(order, (std::vector<std::uint64_t>{0x11, 0x12, 0x10}));
}

TEST(DxfReadFinish, CustomPatternComesBackLineForLine) {
    Drawing d = Drawing::new_metric();
    brivok_doc::entity::Hatch h;
    h.pattern = "MINE";
    // Scale, angle and origin all differ from their neutral values, so if writing or reading
    // applied one of them to the pattern lines without the other side undoing it, the comparison
    // would show it.
    h.scale = 2.5;
    h.angle = 0.4;
    h.origin = {3, -2};
    // The first line has a dash, a gap as the negative length and a dot as the zero; the second
    // has no dashes and is continuous.
    h.patternLines = {{30.0, {0.5, 0.25}, {1.0, 2.0}, {0.75, -0.25, 0.0}}, {120.0, {0, 0}, {0.0, 1.5}, {}}};
    h.loops.push_back({{{{0, 0}, 0, 0, 0}, {{10, 0}, 0, 0, 0}, {{10, 10}, 0, 0, 0}}, true, {}});
    ASSERT_TRUE(d.add(brivok_doc::Space::model(), {}, h));
    auto bytes = brivok_io::write_with(d, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(bytes) << bytes.error().display();
    auto back = brivok_io::read(*bytes, "x.dxf");
    ASSERT_TRUE(back) << back.error().display();
    // The pointer reaches into back, which has to live until the last check.
    const brivok_doc::entity::Hatch* r = nullptr;
    for (const auto& e : back->model)
        if (const auto* x = e->kind.get_if<EntityKind::Type::Hatch>()) r = x;
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->angle, 0.4, 1e-9);
    // The counts must agree before the loop, since one index walks both lists.
    ASSERT_EQ(r->patternLines.size(), h.patternLines.size());
    for (std::size_t i = 0; i < h.patternLines.size(); ++i) {
        const auto &a = h.patternLines[i], &b = r->patternLines[i];
        EXPECT_NEAR(a.angle, b.angle, 1e-9) << i;
        EXPECT_NEAR(a.origin.x, b.origin.x, 1e-9) << i;
        EXPECT_NEAR(a.origin.y, b.origin.y, 1e-9) << i;
        EXPECT_NEAR(a.delta.x, b.delta.x, 1e-9) << i;
        EXPECT_NEAR(a.delta.y, b.delta.y, 1e-9) << i;
        ASSERT_EQ(a.dashes.size(), b.dashes.size()) << i;
        for (std::size_t k = 0; k < a.dashes.size(); ++k) EXPECT_NEAR(a.dashes[k], b.dashes[k], 1e-9) << i;
    }
}

}  // namespace

namespace {

// Images and multilines in blocks find their definitions and styles however long the BLOCKS
// section is: a long one is looked through side by side for them first.
TEST(DxfReadFinish, ImagesAndMultilinesInALongBlocksSection) {
    // Both sizes must give the same result. With 5000 blocks of 15 groups each, 75,000 groups
    // stand ahead of the image and the multiline, so these two are found only if the search
    // reaches the very end of the section.
    for (int blocks : {4, 5000}) {
        SCOPED_TRACE(blocks);
        Groups body;
        for (int k = 0; k < blocks; ++k) {
            body.insert(body.end(), {{0, "BLOCK"}, {2, "B" + std::to_string(k)}});
            for (int i = 0; i < 2; ++i)
                body.insert(body.end(), {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
            body.push_back({0, "ENDBLK"});
        }
        body.insert(body.end(), {{0, "BLOCK"}, {2, "Img"}, {0, "IMAGE"}, {5, "1A"}, {100, "AcDbEntity"}, {8, "0"},
                                 {100, "AcDbRasterImage"}, {340, "2B"}, {0, "ENDBLK"}});
        // The style is called pipe here and Pipe in OBJECTS, so names must match without regard to
        // case.
        body.insert(body.end(), {{0, "BLOCK"}, {2, "Ml"}, {0, "MLINE"}, {5, "1C"}, {100, "AcDbEntity"}, {8, "0"},
                                 {100, "AcDbMline"}, {2, "pipe"}, {11, "0"}, {74, "1"}, {41, "0.5"}, {74, "1"}, {41, "-0.5"},
                                 {0, "ENDBLK"}});
        // OBJECTS comes after BLOCKS, so the definition 2B and the style are still unread at the
        // point in the file where the blocks refer to them.
        const Groups objs{{0, "IMAGEDEF"}, {5, "2B"}, {100, "AcDbRasterImageDef"}, {1, "maps/plan.png"},
                          {0, "MLINESTYLE"}, {5, "B1"}, {100, "AcDbMlineStyle"}, {2, "Pipe"}, {70, "1"}, {62, "3"},
                          {49, "0.5"}, {49, "-0.5"}};
        Drawing d = read_ok(file({section("BLOCKS", body), section("OBJECTS", objs)}));
        const auto image = all(d.blocks.at("Img")->entities);
        ASSERT_EQ(image.size(), 1u);
        const auto* im = image[0]->kind.get_if<EntityKind::Type::Image>();
        ASSERT_NE(im, nullptr);
        EXPECT_EQ(im->path, "maps/plan.png");
        const auto mline = all(d.blocks.at("Ml")->entities);
        ASSERT_EQ(mline.size(), 1u);
        const auto* ml = mline[0]->kind.get_if<EntityKind::Type::MLine>();
        ASSERT_NE(ml, nullptr);
        // The fill comes from bit 1 of group 70 in the style, so its presence shows that the style
        // was found.
        EXPECT_TRUE(ml->def.fill.has_value());
    }
}

}  // namespace
