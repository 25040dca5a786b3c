// The spatial index: entity ids, entries, unbounded ids, and the chunk-keyed cache that renews
// only what changed.
#include "engine/spatial/index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "doc/gdt.hpp"
#include "doc/tables/name.hpp"
#include "engine/bounds.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::Bounds2;

namespace {

ent::EntityKind xline(double x, double y) {
    return ent::EntityKind::of<ent::EntityKind::Type::XLine>(ent::RayLine{Vec3{x, y, 0}, Vec3{1, 0, 0}});
}

std::vector<std::uint32_t> ids(const spatial::SpatialIndex& ix, Bounds2 r, bool unbounded = false) {
    return ix.query(r, unbounded).value_or(std::vector<std::uint32_t>{});
}

}  // namespace

TEST(SpatialIndex, IdsCountAcrossChunks) {
    Drawing d = Drawing::new_imperial();
    for (int i = 0; i < 2027; ++i) ASSERT_TRUE(d.add(Space::model(), {}, line(i, 0, i + 0.5, 0)));
    // Chunks of 1024 and 1000 followed by one of 3.
    d.model.split_chunk(1);
    ASSERT_GE(d.model.chunk_count(), 2u);
    auto ix = spatial::SpatialIndex::build_from(d, d.model, nullptr);
    const auto chunks = ix->chunks();
    std::uint32_t expected_first = 0;
    for (const auto& [first, rec] : chunks) {
        EXPECT_EQ(first, expected_first);
        expected_first += static_cast<std::uint32_t>(rec->size());
    }
    EXPECT_EQ(ids(*ix, Bounds2::of({2026, -1}, {2026.1, 1})), (std::vector<std::uint32_t>{2026}));
    // Borders count, and the ids resolve to the entities in store order.
    EXPECT_EQ(ids(*ix, Bounds2::of({10.5, 0}, {11, 0})), (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ((*ix->entity(11))->handle, d.model.handles()[11]);
    EXPECT_EQ(ix->bounds(11), Bounds2::of({11, 0}, {11.5, 0}));
    EXPECT_EQ(ix->entity(2027), nullptr);
    EXPECT_TRUE(ix->bounds(5000).is_empty());
    // A rectangle the index can't search is declined; an empty one finds only unbounded ids.
    EXPECT_EQ(ix->query(Bounds2::of({0, 0}, {std::nan(""), 1}), false), std::nullopt);
    EXPECT_TRUE(ids(*ix, Bounds2::of({1, 1}, {0, 0})).empty());
}

TEST(SpatialIndex, RaysAndConstructionLinesAreUnbounded) {
    Drawing d = Drawing::new_imperial();
    ASSERT_TRUE(d.add(Space::model(), {}, line(0, 0, 1, 0)));
    ASSERT_TRUE(d.add(Space::model(), {}, xline(500, 500)));
    auto ix = spatial::SpatialIndex::build_from(d, d.model, nullptr);
    EXPECT_EQ(ids(*ix, Bounds2::of({-5, -5}, {5, 5}), true), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(ids(*ix, Bounds2::of({-5, -5}, {5, 5}), false), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(ids(*ix, Bounds2::of({1, 1}, {0, 0}), true), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(ix->query(Bounds2::empty(), true), std::nullopt);  // infinite corners
    EXPECT_EQ(ix->unbounded_ids().size(), 1u);
}

TEST(SpatialIndex, AnEditRenewsOnlyItsChunk) {
    spatial::clear_cache();
    auto d = lines_drawing(5000);
    auto first = spatial::index_store(*d, d->model);
    EXPECT_EQ(first->built_records(), d->model.chunk_count());
    EXPECT_EQ(spatial::index_store(*d, d->model), first);  // unchanged: the same index

    Drawing edited = *d;
    const Handle h = edited.model.handles()[1500];
    ASSERT_TRUE(edited.modify_entity(h, [](ent::Entity& e) { e.kind = line(1000, 1000, 1001, 1001); }));
    auto second = spatial::index_store(edited, edited.model);
    EXPECT_EQ(second->built_records(), 1u);
    EXPECT_EQ(ids(*second, Bounds2::of({999, 999}, {1002, 1002})), (std::vector<std::uint32_t>{1500}));
    // The moved line's old place is empty now, even though the updated tree came from the old one.
    EXPECT_TRUE(ids(*second, Bounds2::of({0.2, 1500}, {0.3, 1500})).empty());
    EXPECT_EQ(ids(*second, Bounds2::of({0.2, 1499}, {0.3, 1499})), (std::vector<std::uint32_t>{1499}));
    // The former drawing still has its own index, found again from the edited one.
    auto again = spatial::index_store(*d, d->model);
    EXPECT_EQ(again->built_records(), 1u);
    EXPECT_EQ(ids(*again, Bounds2::of({0.2, 1500}, {0.3, 1500})), (std::vector<std::uint32_t>{1500}));

    // Keys are never shared, even between drawings.
    std::unordered_set<std::uint32_t> keys;
    for (const auto* ix : {first.get(), second.get(), again.get()}) {
        for (const auto& [b, r] : ix->chunks()) keys.insert(r->key);
    }
    EXPECT_EQ(keys.size(), d->model.chunk_count() + 2);
}

TEST(SpatialIndex, BlockChangesRenewOnlyRecordsMeasuredThroughBlocks) {
    spatial::clear_cache();
    Drawing d = Drawing::new_imperial();
    for (int i = 0; i < 1100; ++i) ASSERT_TRUE(d.add(Space::model(), {}, line(i, 0, i + 1, 0)));
    ent::Insert ref;
    ref.block = "B";
    ASSERT_TRUE(d.add(Space::model(), {}, ref));
    d.blocks["B"] = std::make_shared<brivok_doc::tables::Block>("B");
    auto ix = spatial::index_store(d, d.model);
    Drawing changed = d;
    changed.blocks["B"] = std::make_shared<brivok_doc::tables::Block>("B");
    auto renewed = spatial::index_store(changed, changed.model);
    EXPECT_NE(renewed, ix);
    EXPECT_EQ(renewed->built_records(), 1u);  // the chunk holding the block reference
    changed.header.set_f64("DIMSCALE", 2.0);
    EXPECT_EQ(spatial::index_store(changed, changed.model)->built_records(), changed.model.chunk_count());
}

// A tolerance frame is sized by its dimension style and that style's text style: a change of
// either renews its record, so that the frame is found where it is now drawn.
TEST(SpatialIndex, ToleranceFramesFollowTheirStyles) {
    spatial::clear_cache();
    Drawing d = Drawing::new_imperial();
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(d.add(Space::model(), {}, line(i, -100, i + 1, -100)));
    brivok_doc::gdt::Tolerance frame;
    frame.insert = Vec3{0, 0, 0};
    frame.dir = Vec3{1, 0, 0};
    frame.style = d.dim_styles.front().name;
    frame.text = "{\\Fgdt;j}%%v0.1";
    const Handle h = *d.add(Space::model(), {}, frame);
    const std::uint32_t id = 300;
    auto ix = spatial::index_store(d, d.model);
    ASSERT_EQ((*ix->entity(id))->handle, h);
    ASSERT_EQ(ix->bounds(id), bounds::entity(d, **ix->entity(id)));

    Drawing taller = d;
    taller.dim_styles.front().textHeight *= 50;
    auto renewed = spatial::index_store(taller, taller.model);
    EXPECT_EQ(renewed->bounds(id), bounds::entity(taller, *taller.model.get(h)));
    EXPECT_NE(renewed->bounds(id), ix->bounds(id));

    Drawing fixed = d;
    auto ts = std::ranges::find_if(fixed.text_styles, [&](const auto& t) {
        return brivok_doc::tables::same_name(t.name, fixed.dim_styles.front().textStyle);
    });
    ASSERT_NE(ts, fixed.text_styles.end());
    ts->height = 40;
    auto restyled = spatial::index_store(fixed, fixed.model);
    EXPECT_EQ(restyled->bounds(id), bounds::entity(fixed, *fixed.model.get(h)));
    EXPECT_NE(restyled->bounds(id), ix->bounds(id));
}

// The centre of a short arc is found only by a query that asks for outlying snap points; a
// selection's query still sees the arc by its drawn box alone.
TEST(SpatialIndex, OutlyingSnapPointsOnlyWhenAsked) {
    Drawing d = Drawing::new_imperial();
    ASSERT_TRUE(d.add(Space::model(), {}, line(20, 20, 21, 20)));
    ASSERT_TRUE(d.add(Space::model(), {}, ent::Arc{Vec3{0, 0, 0}, 10, 1.4, 1.7}));
    auto ix = spatial::SpatialIndex::build_from(d, d.model, nullptr);
    const Bounds2 centre = Bounds2::of({-0.1, -0.1}, {0.1, 0.1});
    EXPECT_TRUE(ids(*ix, centre).empty());
    EXPECT_EQ(ix->query(centre, false, true), (std::vector<std::uint32_t>{1}));
    // Near the arc itself it is found once either way.
    const Bounds2 top = Bounds2::of({-1, 9.9}, {1, 10.1});
    EXPECT_EQ(ids(*ix, top), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(ix->query(top, false, true), (std::vector<std::uint32_t>{1}));
}
