#include "doc/array_params.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "doc/array_params_json.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/store.hpp"
#include "geom/tests/kit.hpp"

using brivok_doc::ArrayItem;
using brivok_doc::ArrayParams;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::PolarArray;
using brivok_doc::RectArray;
using brivok_doc::ReplacedItem;
using brivok_doc::entity::Entity;
using brivok_doc::entity::Insert;
using brivok_doc::store::EntityStore;
using brivok_geom::Vec2;
namespace dj = brivok_doc::json;
using brivok_geom::test::expect_near;

namespace {

ArrayParams rect(std::uint32_t cols, std::uint32_t rows, double dx = 10, double dy = 5) {
    return ArrayParams{std::string("B"), RectArray{cols, rows, dx, dy, 0.0, 0.0}, 1, 0.0, {}, std::nullopt};
}

ArrayParams polar(Vec2 center, std::uint32_t items, double fill, std::uint32_t rows = 1, double row_spacing = 0) {
    return ArrayParams{std::string("B"), PolarArray{center, items, fill, true, rows, row_spacing, 0.0}, 1, 0.0, {}, std::nullopt};
}

// A block store holding one reference per name, in order.
EntityStore block_of(const std::vector<std::string>& names, std::size_t line_at = SIZE_MAX) {
    EntityStore s;
    std::uint64_t h = 1000;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k == line_at) {
            brivok_doc::entity::Text t;  // anything that is no block reference
            EXPECT_TRUE(s.push(Entity{Handle(h++), {}, t}));
            continue;
        }
        Insert ins;
        ins.block = names[k];
        EXPECT_TRUE(s.push(Entity{Handle(h++), {}, ins}));
    }
    return s;
}

}  // namespace

TEST(ArrayParams, RectangularItems) {
    const auto items = rect(3, 2).items();
    ASSERT_TRUE(items);
    const Vec2 want[] = {{0, 0}, {10, 0}, {20, 0}, {0, 5}, {10, 5}, {20, 5}};
    ASSERT_EQ(items->size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        expect_near((*items)[k].position, want[k], 1e-9);
        EXPECT_EQ((*items)[k].i, k % 3);
        EXPECT_EQ((*items)[k].j, k / 3);
        EXPECT_EQ((*items)[k].level, 0u);
        EXPECT_EQ((*items)[k].rotation, 0.0);
    }
    // A quarter turn of the axis puts successive columns along y; levels stack in z.
    ArrayParams turned = rect(2, 1);
    std::get<RectArray>(turned.kind).axisAngle = std::numbers::pi / 2;
    std::get<RectArray>(turned.kind).rowElevation = 1.0;
    turned.levels = 2;
    turned.levelSpacing = 7.0;
    const auto t = turned.items();
    ASSERT_EQ(t->size(), 4u);
    expect_near((*t)[1].position, {0, 10}, 1e-9);
    EXPECT_EQ((*t)[3].level, 1u);
    EXPECT_EQ((*t)[3].elevation, 7.0);
}

TEST(ArrayParams, PolarItems) {
    const auto full = polar({10, 0}, 4, 360).items();
    ASSERT_EQ(full->size(), 4u);
    expect_near((*full)[0].position, {0, 0}, 1e-9);
    expect_near((*full)[1].position, {10, -10}, 1e-9);
    expect_near((*full)[2].position, {20, 0}, 1e-9);
    EXPECT_NEAR((*full)[1].rotation, std::numbers::pi / 2, 1e-12);

    const auto half = polar({10, 0}, 4, 180).items();
    EXPECT_NEAR((*half)[1].rotation, std::numbers::pi / 3, 1e-12);
    expect_near((*half)[3].position, {20, 0}, 1e-9);

    // Centre at the origin: ring 0 stays there, ring 1 starts along x.
    const auto rings = polar({0, 0}, 4, 360, 2, 3).items();
    ASSERT_EQ(rings->size(), 8u);
    for (int k = 0; k < 4; ++k) expect_near((*rings)[k].position, {0, 0}, 1e-9);
    expect_near((*rings)[4].position, {3, 0}, 1e-9);
    expect_near((*rings)[5].position, {0, 3}, 1e-9);

    ArrayParams still = polar({10, 0}, 4, 360);
    std::get<PolarArray>(still.kind).rotate = false;
    EXPECT_EQ((*still.items())[1].rotation, 0.0);
}

// Items whose steps add up to a multiple of 30° or 45° turn by that angle exactly, clockwise too,
// as their references and a file hold it: 5 × 30° rounded to 149.99999999999997°.
TEST(ArrayParams, PolarItemsTurnExactly) {
    constexpr double deg = 0.017453292519943295;
    const struct {
        std::uint32_t items;
        double fill;
        int step;  // degrees
    } cases[] = {{12, 360, 30}, {8, -360, -45}, {7, 270, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        const auto items = polar({10, 0}, c.items, c.fill).items();
        ASSERT_EQ(items->size(), c.items);
        for (std::uint32_t k = 0; k < c.items; ++k) {
            EXPECT_EQ((*items)[k].rotation, (((static_cast<int>(k) * c.step) % 360 + 360) % 360) * deg) << k;
        }
    }
}

TEST(ArrayParams, Validity) {
    struct Case {
        const char* name;
        ArrayParams p;
        bool valid;
    } cases[] = {
        {"plain", rect(3, 2), true},
        {"columns 0", rect(0, 2), false},
        {"rows 0", rect(3, 0), false},
        {"levels 0", [] { auto p = rect(3, 2); p.levels = 0; return p; }(), false},
        {"10000 x 1000", rect(10000, 1000), true},
        {"10001 x 1000", rect(10001, 1000), false},
        {"product overflows", [] { auto p = rect(UINT32_MAX, UINT32_MAX); p.levels = UINT32_MAX; return p; }(), false},
        {"blank source", [] { auto p = rect(1, 1); p.source = " \u3000"; return p; }(), false},
        {"nan spacing", rect(2, 2, std::nan("")), false},
        {"infinite level spacing", [] { auto p = rect(1, 1); p.levelSpacing = INFINITY; return p; }(), false},
        {"polar infinite centre", polar({INFINITY, 0}, 3, 360), false},
        {"polar 0 items", polar({1, 0}, 0, 360), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.p.is_valid(), c.valid);
        if (c.p.item_count() <= 100) {
            EXPECT_EQ(c.p.items().has_value(), c.valid);
        }
    }
    auto p = rect(UINT32_MAX, UINT32_MAX);
    p.levels = UINT32_MAX;
    EXPECT_EQ(p.item_count(), UINT64_MAX);
}

TEST(ArrayParams, BlockForTakesTheLastReplacement) {
    ArrayParams p = rect(3, 2);
    p.replaced = {{1, 0, 0, "X"}, {2, 1, 0, "Y"}, {1, 0, 0, "Z"}};
    EXPECT_EQ(p.block_for(1, 0, 0), "Z");
    EXPECT_EQ(p.block_for(2, 1, 0), "Y");
    EXPECT_EQ(p.block_for(2, 1, 1), "B");
    EXPECT_EQ(p.block_for(0, 0, 0), "B");
}

TEST(ArrayParams, SyncNames) {
    // Six references of one block, differing only in case: the first spelling wins.
    ArrayParams p = rect(3, 2);
    p.source = "old";
    EXPECT_TRUE(p.sync_names(block_of({"Bolt", "BOLT", "bolt", "Bolt", "Bolt", "Bolt"})));
    EXPECT_EQ(p.source, "Bolt");

    const ArrayParams fixed = rect(3, 2);
    struct Case {
        const char* name;
        EntityStore block;
    } rejected[] = {
        {"one fewer", block_of({"B", "B", "B", "B", "B"})},
        {"one more", block_of({"B", "B", "B", "B", "B", "B", "B"})},
        {"a line among them", block_of({"B", "B", "B", "B", "B", "B"}, 3)},
        {"two source blocks", block_of({"B", "B", "B", "C", "B", "B"})},
    };
    for (auto& c : rejected) {
        SCOPED_TRACE(c.name);
        ArrayParams q = fixed;
        EXPECT_FALSE(q.sync_names(c.block));
        EXPECT_EQ(q, fixed);
    }
    ArrayParams no_levels = fixed;
    no_levels.levels = 0;
    EXPECT_FALSE(no_levels.sync_names(block_of({})));

    // Replaced items take the name placed at their item, the later of two entries for one item.
    ArrayParams r = rect(3, 2);
    r.replaced = {{1, 0, 0, "x1"}, {1, 0, 0, "x2"}, {2, 1, 0, "y"}};
    ASSERT_TRUE(r.sync_names(block_of({"S", "Rep", "s", "S", "S", "Other"})));
    EXPECT_EQ(r.source, "S");
    EXPECT_EQ(r.replaced[0].block, "x1");
    EXPECT_EQ(r.replaced[1].block, "Rep");
    EXPECT_EQ(r.replaced[2].block, "Other");

    // Every item replaced: the source keeps its name.
    ArrayParams all = rect(1, 1);
    all.replaced = {{0, 0, 0, "r"}};
    ASSERT_TRUE(all.sync_names(block_of({"R2"})));
    EXPECT_EQ(all.source, "B");
    EXPECT_EQ(all.replaced[0].block, "R2");

    // A failure changes nothing, not even the replaced entries met before it.
    ArrayParams partial = rect(3, 1);
    partial.replaced = {{0, 0, 0, "keep"}};
    const ArrayParams before = partial;
    EXPECT_FALSE(partial.sync_names(block_of({"new", "S", "T"})));
    EXPECT_EQ(partial, before);
}

TEST(ArrayParams, ItemEntities) {
    Drawing d = Drawing::bare();
    ArrayParams p = rect(3, 2);
    p.replaced = {{2, 0, 0, "R"}};
    auto items = p.item_entities(d);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 6u);
    EXPECT_EQ(d.next_handle.next(), 256u + 6);
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const Entity& e = (*items)[k];
        EXPECT_EQ(e.handle, Handle(256 + k));
        EXPECT_EQ(e.common.layer, "0");
        EXPECT_EQ(e.common.color, brivok_color::Color::by_block());
        EXPECT_EQ(e.common.linetype, "ByBlock");
        EXPECT_EQ(e.common.lineweight, brivok_doc::entity::Lineweight::by_block());
        const Insert* ins = e.kind.as<Insert>();
        ASSERT_NE(ins, nullptr);
        EXPECT_EQ(ins->block, k == 2 ? "R" : "B");
        EXPECT_EQ(ins->scale, brivok_geom::Vec3(1, 1, 1));
        EXPECT_TRUE(ins->attribs.empty());
    }
    EXPECT_EQ((*items)[4].kind.as<Insert>()->insert, brivok_geom::Vec3(10, 5, 0));

    // The references placed in a block match their record.
    EntityStore block;
    for (auto& e : *items) ASSERT_TRUE(block.push(std::move(e)));
    ArrayParams check = p;
    EXPECT_TRUE(check.sync_names(block));

    // Invalid: nothing, and no handle taken.
    ArrayParams bad = rect(0, 2);
    auto none = bad.item_entities(d);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(d.next_handle.next(), 256u + 6);

    // Too few handles left for all items: fails without taking any.
    d.next_handle = brivok_doc::HandleCounter(UINT64_MAX - 4);
    auto exhausted = p.item_entities(d);
    ASSERT_FALSE(exhausted);
    EXPECT_EQ(exhausted.error().message(), "handle space exhausted");
    EXPECT_EQ(d.next_handle.next(), UINT64_MAX - 4);
    d.next_handle = brivok_doc::HandleCounter(UINT64_MAX - 5);
    auto last = p.item_entities(d);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->back().handle, Handle(UINT64_MAX));
    EXPECT_TRUE(d.next_handle.exhausted());
}

TEST(ArrayParams, Json) {
    ArrayParams p = rect(3, 2);
    EXPECT_EQ(dj::to_text(p),
              R"({"source":"B","kind":{"type":"rect","cols":3,"rows":2,"colSpacing":10.0,"rowSpacing":5.0,)"
              R"("axisAngle":0.0,"rowElevation":0.0},"levels":1,"levelSpacing":0.0})");
    p.replaced = {{1, 2, 0, "R"}};
    const std::string with = dj::to_text(p);
    EXPECT_NE(with.find(R"("replaced":[{"i":1,"j":2,"level":0,"block":"R"}])"), std::string::npos);
    EXPECT_EQ(brivok_doc::read_array_params_text(with), p);

    ArrayParams q = polar({1.5, -2}, 6, 270, 2, 4);
    const std::string ptext = dj::to_text(q);
    EXPECT_NE(ptext.find(R"({"type":"polar","center":{"x":1.5,"y":-2.0},"items":6,"fill":270.0,"rotate":true,)"),
              std::string::npos);
    EXPECT_EQ(brivok_doc::read_array_params_text(ptext), q);
    dj::Reader from_value(dj::to_value(q));
    EXPECT_EQ(brivok_doc::read_array_params(from_value), q);
}

TEST(ArrayParams, JsonReading) {
    const auto ok = [](const char* text) {
        auto r = brivok_doc::read_array_params_text(text);
        EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error());
        return r.value_or(ArrayParams());
    };
    const ArrayParams a =
        ok(R"({"kind":{"rows":2,"colSpacing":1,"type":"rect","cols":3,"rowSpacing":2},"source":"S","x":[1]})");
    EXPECT_EQ(a.levels, 1u);
    EXPECT_EQ(a.levelSpacing, 0.0);
    EXPECT_TRUE(a.replaced.empty());
    EXPECT_EQ(std::get<RectArray>(a.kind).axisAngle, 0.0);
    const ArrayParams b =
        ok(R"({"source":"S","kind":{"type":"polar","center":[1,2],"items":4,"fill":360,"rotate":false}})");
    EXPECT_EQ(std::get<PolarArray>(b.kind).rows, 1u);
    EXPECT_EQ(std::get<PolarArray>(b.kind).center, Vec2(1, 2));
    const ArrayParams c = ok(R"(["S",["rect",1,2,3,4],3,1.5,[[0,1,2,"R"]]])");
    EXPECT_EQ(c.levels, 3u);
    EXPECT_EQ(c.replaced, (std::vector<ReplacedItem>{{0, 1, 2, "R"}}));
    EXPECT_EQ(std::get<RectArray>(c.kind).rowSpacing, 4.0);
    const ArrayParams d =
        ok(R"({"source":"S","kind":["polar",[0,0],3,90,true],"replaced":[{"i":1,"j":0,"block":"Q"}]})");
    EXPECT_EQ(d.replaced[0].level, 0u);

    struct Bad {
        const char* text;
        const char* error_starts;
    } bad[] = {
        {R"({"kind":{"type":"rect","cols":1,"rows":1,"colSpacing":0,"rowSpacing":0}})", "missing field `source`"},
        {R"({"source":"S"})", "missing field `kind`"},
        {R"({"source":"S","kind":{"cols":1}})", "missing field `type`"},
        {R"({"source":"S","kind":{"type":"hex"}})", "unknown variant `hex`, expected `rect` or `polar`"},
        {R"({"source":"S","kind":{"type":3}})", "invalid type: integer `3`, expected variant identifier"},
        {R"({"source":"S","kind":{"type":"polar","center":[0,0],"items":3,"fill":90}})", "missing field `rotate`"},
        {R"({"source":"S","kind":{"type":"rect","cols":1.5,"rows":1,"colSpacing":0,"rowSpacing":0}})",
         "invalid type: floating point `1.5`, expected u32"},
        {R"({"source":"S","kind":{"type":"rect","cols":4294967296,"rows":1,"colSpacing":0,"rowSpacing":0}})",
         "invalid value"},
        {R"({"source":"S","kind":5})", "invalid type: integer `5`, expected internally tagged enum ArrayKind"},
        {R"({"source":"S","kind":["rect",1,2,3]})", "invalid length"},
        {R"({"source":"S","kind":{"type":"rect","cols":1,"rows":1,"colSpacing":0,"rowSpacing":0},"replaced":[[1,2]]})",
         "invalid length 2, expected struct ReplacedItem with 4 elements"},
        {R"("S")", "invalid type: string \"S\", expected struct ArrayParams"},
        {R"({"source":"S","source":"T"})", "duplicate field `source`"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        auto r = brivok_doc::read_array_params_text(c.text);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().rfind(c.error_starts, 0), 0u) << r.error();
    }
}
