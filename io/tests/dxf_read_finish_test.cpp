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
    h.scale = 2.5;
    h.angle = 0.4;
    h.origin = {3, -2};
    h.patternLines = {{30.0, {0.5, 0.25}, {1.0, 2.0}, {0.75, -0.25, 0.0}}, {120.0, {0, 0}, {0.0, 1.5}, {}}};
    h.loops.push_back({{{{0, 0}, 0, 0, 0}, {{10, 0}, 0, 0, 0}, {{10, 10}, 0, 0, 0}}, true, {}});
    ASSERT_TRUE(d.add(brivok_doc::Space::model(), {}, h));
    auto bytes = brivok_io::write_with(d, "x.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(bytes) << bytes.error().display();
    auto back = brivok_io::read(*bytes, "x.dxf");
    ASSERT_TRUE(back) << back.error().display();
    const brivok_doc::entity::Hatch* r = nullptr;
    for (const auto& e : back->model)
        if (const auto* x = e->kind.get_if<EntityKind::Type::Hatch>()) r = x;
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->angle, 0.4, 1e-9);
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
