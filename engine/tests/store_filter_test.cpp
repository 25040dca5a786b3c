#include "engine/store_filter.hpp"

#include <gtest/gtest.h>

#include "engine/tests/support.hpp"

namespace {

using brivok_doc::store::EntityPtr;
using brivok_doc::store::EntityStore;
using brivok_engine::filter_entities;

// The very entities that pass, in store order, from stores of one chunk and of many (looked
// through side by side), a chunk of uneven fill among them.
TEST(StoreFilter, KeepsTheEntitiesThatPassInStoreOrder) {
    for (std::uint64_t n : {0u, 700u, 300'000u}) {
        EntityStore s;
        for (std::uint64_t h = 1; h <= n; ++h) {
            ASSERT_TRUE(s.push(brivok_doc::entity::Entity{brivok_doc::Handle(h), {}, brivok_engine::test::line(0, 0, 1, double(h))}));
        }
        if (n > 2000) s.split_chunk(1);
        auto keep = [](const brivok_doc::entity::Entity& e) { return e.handle.value() % 3 == 1 || e.handle.value() % 1000 == 0; };
        std::vector<EntityPtr> expected;
        for (const auto& e : s)
            if (keep(*e)) expected.push_back(e);
        EXPECT_EQ(filter_entities(s, keep), expected) << n;
    }
}

}  // namespace
