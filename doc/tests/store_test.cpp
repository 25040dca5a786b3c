#include "doc/store.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "base/parallel.hpp"
#include "doc/entity/entity.hpp"

using brivok_doc::Handle;
using brivok_doc::entity::Entity;
using brivok_doc::entity::Insert;
using brivok_doc::store::ChunkPtr;
using brivok_doc::store::EntityStore;

namespace {

Entity make(std::uint64_t h, double tag = 0.0) {
    Insert ins;
    ins.rotation = tag;
    return Entity{Handle(h), {}, ins};
}

double tag_of(const Entity& e) { return e.kind.as<Insert>()->rotation; }

void push_range(EntityStore& s, std::uint64_t first, std::uint64_t count) {
    for (std::uint64_t h = first; h < first + count; ++h) ASSERT_TRUE(s.push(make(h)));
}

std::vector<std::size_t> chunk_sizes(const EntityStore& s) {
    std::vector<std::size_t> out;
    for (const ChunkPtr& c : s.chunk_slices()) out.push_back(c->entities.size());
    return out;
}

std::vector<std::uint64_t> order(const EntityStore& s) {
    std::vector<std::uint64_t> out;
    for (const auto& e : s) out.push_back(e->handle.value());
    return out;
}

// The index and the chunks agree: every entity is found where it is, and nothing else is.
void expect_consistent(const EntityStore& s) {
    std::uint64_t n = 0;
    std::size_t pos = 0;
    for (const ChunkPtr& c : s.chunk_slices()) {
        ASSERT_FALSE(c->entities.empty());
        ASSERT_LE(c->entities.size(), EntityStore::kChunkMax);
        ASSERT_EQ(c->entities.size(), c->handles.size());
        EXPECT_EQ(s.chunk_pos(c->id), pos);
        for (std::size_t i = 0; i < c->entities.size(); ++i) {
            const Handle h = c->handles[i];
            ASSERT_EQ(c->entities[i]->handle, h);
            ASSERT_EQ(s.chunk_id(h), c->id);
            ASSERT_EQ(s.get(h), c->entities[i]);
            ++n;
        }
        ++pos;
    }
    EXPECT_EQ(s.len(), n);
}

}  // namespace

TEST(EntityStore, NewStoreIsEmpty) {
    EntityStore s;
    EXPECT_EQ(s.len(), 0u);
    EXPECT_EQ(s.chunk_count(), 0u);
    EXPECT_EQ(s.get(Handle(256)), nullptr);
    EXPECT_FALSE(s.contains(Handle(0)));
    EXPECT_TRUE(s.handles().empty());
    EXPECT_EQ(s.begin(), s.end());
    EXPECT_FALSE(s.remove(Handle(1)));
    EXPECT_TRUE(s.same_as(EntityStore()));
}

TEST(EntityStore, PushFillsChunksTo1024) {
    EntityStore s;
    push_range(s, 256, 1025);
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024, 1}));
    EXPECT_EQ(s.chunk_slices()[0]->id, 0u);
    EXPECT_EQ(s.chunk_slices()[1]->id, 1u);
    EXPECT_EQ(s.len(), 1025u);
    const auto hs = s.handles();
    ASSERT_EQ(hs.size(), 1025u);
    EXPECT_EQ(hs.front(), Handle(256));
    EXPECT_EQ(hs.back(), Handle(256 + 1024));
    expect_consistent(s);
    // Handles at the extremes of the range index like any other.
    ASSERT_TRUE(s.push(make(0)));
    ASSERT_TRUE(s.push(make(UINT64_MAX)));
    EXPECT_NE(s.get(Handle(0)), nullptr);
    EXPECT_NE(s.get(Handle(UINT64_MAX)), nullptr);
}

// A store built from a list at once is the store the pushes make, small or large (built on
// several threads), and takes more pushes and edits as that one does.
TEST(EntityStore, OfListIsWhatPushesMake) {
    for (std::uint64_t n : {0u, 1u, 1025u, 200'000u}) {
        std::vector<brivok_doc::store::EntityPtr> list;
        EntityStore pushed;
        std::mt19937_64 rng(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t h = rng() >> 16 | 1;
            if (!pushed.push(make(h, static_cast<double>(i)))) continue;
            list.push_back(std::make_shared<const Entity>(make(h, static_cast<double>(i))));
        }
        // A look beside the build sees every entity once, each part in list order.
        struct Record final : EntityStore::EntityLook {
            std::vector<std::vector<std::uint64_t>> seen;
            void parts(std::size_t n) override { seen.assign(n, {}); }
            void entity(std::size_t part, const Entity& e) override { seen.at(part).push_back(e.handle.value()); }
        } look;
        std::vector<std::uint64_t> listed;
        for (const auto& e : list) listed.push_back(e->handle.value());
        // The odd sizes hand the list's room over, which comes back as many empty places.
        std::vector<brivok_doc::store::EntityPtr> spent(3, std::make_shared<const Entity>(make(7)));
        auto built = n % 2 == 1 ? EntityStore::of(list, &look, &spent) : EntityStore::of(list, &look);
        ASSERT_TRUE(built);
        EXPECT_TRUE(list.empty());
        if (n % 2 == 1) {
            EXPECT_EQ(spent.size(), listed.size());
            EXPECT_TRUE(std::all_of(spent.begin(), spent.end(), [](const auto& e) { return e == nullptr; }));
        }
        std::vector<std::uint64_t> looked;
        for (const auto& part : look.seen) looked.insert(looked.end(), part.begin(), part.end());
        EXPECT_EQ(looked, listed);
        if (n == 200'000u && brivok_base::hardware_threads() > 1) {
            EXPECT_GT(look.seen.size(), 1u);
        }
        EXPECT_EQ(chunk_sizes(*built), chunk_sizes(pushed));
        EXPECT_EQ(order(*built), order(pushed));
        expect_consistent(*built);
        for (const auto& e : pushed) ASSERT_EQ(tag_of(*built->get(e->handle)), tag_of(*e));
        ASSERT_TRUE(built->push(make(1ull << 62)));
        if (n > 0) {
            EXPECT_TRUE(built->modify(pushed.handles().front(), [](Entity& e) { e.common.layer = "L"; }));
        }
        expect_consistent(*built);
    }
}

// Two entities of one handle, or a null one: no store, and the list as it was.
TEST(EntityStore, OfListRefusesRepeatedHandles) {
    for (std::size_t n : {3u, 100'000u}) {
        std::vector<brivok_doc::store::EntityPtr> list;
        for (std::uint64_t h = 1; h <= n; ++h) list.push_back(std::make_shared<const Entity>(make(h)));
        list.push_back(std::make_shared<const Entity>(make(n / 2 + 1, 5.0)));
        std::vector<brivok_doc::store::EntityPtr> spent;
        EXPECT_FALSE(EntityStore::of(list, nullptr, &spent));
        EXPECT_TRUE(spent.empty());
        ASSERT_EQ(list.size(), n + 1);
        EXPECT_EQ(tag_of(*list.back()), 5.0);
        list.back() = nullptr;
        EXPECT_FALSE(EntityStore::of(list));
        EXPECT_EQ(list.size(), n + 1);
    }
}

TEST(EntityStore, PushFrontOnFullFirstChunkOpensChunkAtFront) {
    EntityStore s;
    push_range(s, 1, 1024);
    ASSERT_TRUE(s.push_front(make(5000)));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1, 1024}));
    EXPECT_EQ(order(s).front(), 5000u);
    ASSERT_TRUE(s.push_front(make(5001)));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{2, 1024}));
    EXPECT_EQ(order(s).front(), 5001u);
    expect_consistent(s);
}

TEST(EntityStore, RepeatedHandleIsRefusedNotReplaced) {
    EntityStore s;
    ASSERT_TRUE(s.push(make(7, 1.0)));
    ASSERT_TRUE(s.push(make(8, 2.0)));
    Entity dup = make(7, 99.0);
    EXPECT_FALSE(s.push(std::move(dup)));
    EXPECT_FALSE(s.push_front(std::move(dup)));
    // Neither the store nor the refused entity changed.
    EXPECT_EQ(tag_of(dup), 99.0);
    EXPECT_EQ(tag_of(*s.get(Handle(7))), 1.0);
    EXPECT_EQ(order(s), (std::vector<std::uint64_t>{7, 8}));
    EXPECT_EQ(s.len(), 2u);
    // Replacing is explicit, keeps the place and the count.
    EXPECT_TRUE(s.replace(std::move(dup)));
    EXPECT_EQ(tag_of(*s.get(Handle(7))), 99.0);
    EXPECT_EQ(order(s), (std::vector<std::uint64_t>{7, 8}));
    Entity stranger = make(9, 3.0);
    EXPECT_FALSE(s.replace(std::move(stranger)));
    EXPECT_EQ(tag_of(stranger), 3.0);
    EXPECT_EQ(s.len(), 2u);
}

TEST(EntityStore, RemoveTakesEmptyChunkOut) {
    EntityStore s;
    push_range(s, 1, 1025);
    const auto before = order(s);
    EntityStore copy = s;
    EXPECT_FALSE(s.remove(Handle(99999)));
    EXPECT_TRUE(s.same_as(copy));
    auto e = s.remove(Handle(1025));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->handle, Handle(1025));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024}));
    EXPECT_FALSE(s.contains(Handle(1025)));
    EXPECT_EQ(s.len(), 1024u);
    EXPECT_FALSE(s.remove(Handle(1025)));
    expect_consistent(s);
    EXPECT_EQ(order(copy), before);
}

TEST(EntityStore, MoveNextTo) {
    EntityStore s;
    push_range(s, 1, 5);
    EntityStore before = s;
    EXPECT_FALSE(s.move_next_to(Handle(2), Handle(2), false));
    EXPECT_FALSE(s.move_next_to(Handle(2), Handle(77), false));
    EXPECT_FALSE(s.move_next_to(Handle(77), Handle(2), true));
    EXPECT_TRUE(s.same_as(before));

    EXPECT_TRUE(s.move_next_to(Handle(5), Handle(2), false));
    EXPECT_EQ(order(s), (std::vector<std::uint64_t>{1, 5, 2, 3, 4}));
    EXPECT_TRUE(s.move_next_to(Handle(1), Handle(4), true));
    EXPECT_EQ(order(s), (std::vector<std::uint64_t>{5, 2, 3, 4, 1}));
    expect_consistent(s);

    // After the last entity of b's chunk: the end of that chunk, not the next chunk.
    EntityStore t;
    push_range(t, 1, 1030);
    EXPECT_TRUE(t.move_next_to(Handle(1030), Handle(1024), true));
    EXPECT_EQ(chunk_sizes(t), (std::vector<std::size_t>{1025, 5}));
    EXPECT_EQ(t.chunk_slices()[0]->handles.back(), Handle(1030));
    expect_consistent(t);
}

TEST(EntityStore, MovesSplitChunkPast2048) {
    EntityStore s;
    push_range(s, 1, 2049);  // chunks 0, 1, 2 of 1024, 1024 and 1
    // Move the whole second chunk into the first, one at a time, after entity 1.
    for (std::uint64_t h = 1025; h <= 2048; ++h) ASSERT_TRUE(s.move_next_to(Handle(h), Handle(1), true));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{2048, 1}));
    const auto before = order(s);
    ASSERT_TRUE(s.move_next_to(Handle(2049), Handle(1), false));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024, 1025}));
    // The split keeps store order; the new half comes right after the first.
    std::vector<std::uint64_t> expect = before;
    expect.erase(std::find(expect.begin(), expect.end(), 2049u));
    expect.insert(expect.begin(), 2049u);
    EXPECT_EQ(order(s), expect);
    EXPECT_EQ(s.chunk_slices()[1]->id, 3u);  // a new chunk; ids are never reused
    expect_consistent(s);
}

TEST(EntityStore, SendToBackAndBringToFront) {
    EntityStore s;
    push_range(s, 1, 2000);
    EXPECT_TRUE(s.send_to_back(Handle(2000)));
    EXPECT_EQ(order(s).front(), 2000u);
    EXPECT_TRUE(s.bring_to_front(Handle(2000)));
    EXPECT_EQ(order(s).back(), 2000u);
    EXPECT_TRUE(s.bring_to_front(Handle(1)));
    EXPECT_EQ(order(s).back(), 1u);
    EXPECT_EQ(s.len(), 2000u);
    EXPECT_FALSE(s.send_to_back(Handle(4242)));
    EXPECT_FALSE(s.bring_to_front(Handle(4242)));
    expect_consistent(s);
}

// Handles given in any order, repeated or not held, come back once each in store order, also
// when they lie in several chunks and some were moved.
TEST(EntityStore, InOrderFollowsStoreOrder) {
    EntityStore s;
    push_range(s, 1, 2500);
    ASSERT_TRUE(s.send_to_back(Handle(2400)));
    ASSERT_TRUE(s.bring_to_front(Handle(3)));
    ASSERT_TRUE(s.move_next_to(Handle(1500), Handle(7), false));
    const std::vector<Handle> given{Handle(3),    Handle(2400), Handle(9999), Handle(8),   Handle(1500),
                                    Handle(7),    Handle(2200), Handle(8),    Handle(1),   Handle(1024)};
    std::vector<std::uint64_t> expect;
    for (std::uint64_t h : order(s)) {
        if (std::ranges::count(given, Handle(h)) > 0) expect.push_back(h);
    }
    std::vector<std::uint64_t> got;
    for (Handle h : s.in_order(given)) got.push_back(h.value());
    EXPECT_EQ(got, expect);
    EXPECT_EQ(got.front(), 2400u);
    EXPECT_EQ(got.back(), 3u);
    EXPECT_TRUE(s.in_order({}).empty());
}

TEST(EntityStore, CopyThenPushSharesAllButTheLastChunk) {
    EntityStore a;
    push_range(a, 1, 3000);
    const EntityStore b0 = a;
    EntityStore b = a;
    EXPECT_TRUE(b.same_as(a));
    ASSERT_TRUE(b.push(make(9000)));
    EXPECT_FALSE(b.same_as(a));
    EXPECT_TRUE(a.same_as(b0));
    EXPECT_EQ(a.len(), 3000u);
    EXPECT_FALSE(a.contains(Handle(9000)));
    const auto ca = a.chunk_slices(), cb = b.chunk_slices();
    ASSERT_EQ(ca.size(), cb.size());
    EXPECT_EQ(ca[0], cb[0]);
    EXPECT_EQ(ca[1], cb[1]);
    EXPECT_NE(ca[2], cb[2]);
    EXPECT_NE(ca[2]->serial(), cb[2]->serial());
    EXPECT_EQ(ca[2]->id, cb[2]->id);
    expect_consistent(a);
    expect_consistent(b);
}

TEST(EntityStore, CopyThenModifyKeepsEveryOtherChunk) {
    EntityStore a;
    push_range(a, 1, 5000);
    EntityStore b = a;
    const Handle target(2500);  // in the third chunk
    auto held = b.get(target);
    EXPECT_TRUE(b.modify(target, [](Entity& e) {
        e.kind.as<Insert>()->rotation = 1.5;
        e.handle = Handle(1);  // an edit cannot move the entity to another handle
    }));
    EXPECT_EQ(tag_of(*b.get(target)), 1.5);
    EXPECT_EQ(b.get(target)->handle, target);
    EXPECT_EQ(tag_of(*a.get(target)), 0.0);
    EXPECT_EQ(tag_of(*held), 0.0);  // a holder keeps the version it was handed
    EXPECT_EQ(b.get(Handle(1))->handle, Handle(1));
    const auto ca = a.chunk_slices(), cb = b.chunk_slices();
    ASSERT_EQ(ca.size(), cb.size());
    for (std::size_t i = 0; i < ca.size(); ++i) {
        SCOPED_TRACE(i);
        const bool changed = i == 2;
        EXPECT_EQ(ca[i] != cb[i], changed);
        EXPECT_EQ(ca[i]->serial() != cb[i]->serial(), changed);
        EXPECT_EQ(ca[i]->id, cb[i]->id);
    }
    // Only the edited entity was copied in the changed chunk.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < ca[2]->entities.size(); ++i) differing += ca[2]->entities[i] != cb[2]->entities[i];
    EXPECT_EQ(differing, 1u);
    EXPECT_FALSE(b.modify(Handle(777777), [](Entity&) { ADD_FAILURE() << "edit run for a missing handle"; }));
}

TEST(EntityStore, ModifyOfUnsharedEntityEditsInPlace) {
    EntityStore s;
    ASSERT_TRUE(s.push(make(1)));
    const Entity* before = s.get(Handle(1)).get();
    EXPECT_TRUE(s.modify(Handle(1), [](Entity& e) { e.kind.as<Insert>()->rotation = 2.0; }));
    EXPECT_EQ(s.get(Handle(1)).get(), before);
    EXPECT_EQ(tag_of(*s.get(Handle(1))), 2.0);
}

TEST(EntityStore, SortByKey) {
    EntityStore s;
    push_range(s, 1, 2500);
    ASSERT_TRUE(s.send_to_back(Handle(2500)));
    const auto before = order(s);
    s.sort_by_key([](const Entity&) { return std::uint64_t{7}; });
    EXPECT_EQ(order(s), before);
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024, 1024, 452}));
    EXPECT_EQ(s.chunk_slices()[0]->id, 0u);
    EXPECT_EQ(s.chunk_slices()[2]->id, 2u);
    // Odd handles share the lowest key and keep their order; even ones by descending handle.
    s.sort_by_key([](const Entity& e) {
        const std::uint64_t h = e.handle.value();
        return h % 2 == 1 ? std::uint64_t{0} : UINT64_MAX - h;
    });
    const auto after = order(s);
    ASSERT_EQ(after.size(), 2500u);
    EXPECT_EQ(after[0], 1u);
    EXPECT_EQ(after[1], 3u);
    EXPECT_EQ(after[1249], 2499u);
    EXPECT_EQ(after[1250], 2500u);
    EXPECT_EQ(after[1251], 2498u);
    expect_consistent(s);
}

TEST(EntityStore, FindsEntitiesAfterShiftsInTheirChunk) {
    EntityStore s;
    push_range(s, 1, 1000);
    // Removing from the front of a chunk moves every later entity away from the slot the index
    // remembers for it; inserting at the front moves them the other way.
    for (std::uint64_t h = 1; h <= 300; ++h) ASSERT_TRUE(s.remove(Handle(h)));
    for (std::uint64_t h = 5000; h < 5100; ++h) ASSERT_TRUE(s.push_front(make(h)));
    expect_consistent(s);
    EXPECT_EQ(s.get(Handle(150)), nullptr);
}

TEST(EntityStore, ChunkChurnRenumbersAndStaysConsistent) {
    EntityStore s;
    push_range(s, 1, 1024);
    // Each round opens a chunk at the front and empties it again: ids of removed chunks pile up
    // until the store renumbers its chunks.
    std::uint32_t highest = 0;
    for (std::uint64_t round = 0; round < 500; ++round) {
        ASSERT_TRUE(s.push_front(make(100000 + round)));
        highest = std::max(highest, *s.chunk_id(Handle(100000 + round)));
        ASSERT_TRUE(s.remove(Handle(100000 + round)));
    }
    EXPECT_LT(highest, 100u);
    expect_consistent(s);
    EXPECT_EQ(order(s).front(), 1u);
}

// Random operations against a plain list, with snapshots that must never change.
TEST(EntityStore, MatchesReferenceModel) {
    std::mt19937_64 rng(12345);
    EntityStore s;
    std::vector<std::pair<std::uint64_t, double>> model;
    std::vector<std::pair<EntityStore, std::vector<std::pair<std::uint64_t, double>>>> snapshots;
    std::uint64_t next = 1;
    auto pick = [&]() -> std::uint64_t {
        if (model.empty() || rng() % 20 == 0) return 1000000 + rng() % 100;  // unknown
        return model[rng() % model.size()].first;
    };
    auto find = [&](std::uint64_t h) {
        return std::find_if(model.begin(), model.end(), [h](const auto& p) { return p.first == h; });
    };
    for (int step = 0; step < 20000; ++step) {
        const auto op = rng() % 100;
        if (op < 40) {
            const double tag = static_cast<double>(rng() % 1000);
            if (rng() % 4 == 0) {
                ASSERT_TRUE(s.push_front(make(next, tag)));
                model.insert(model.begin(), {next, tag});
            } else {
                ASSERT_TRUE(s.push(make(next, tag)));
                model.emplace_back(next, tag);
            }
            ++next;
        } else if (op < 55) {
            const auto h = pick();
            const bool had = find(h) != model.end();
            EXPECT_EQ(s.remove(Handle(h)) != nullptr, had);
            if (had) model.erase(find(h));
        } else if (op < 80) {
            const auto a = pick(), b = pick();
            const bool ok = a != b && find(a) != model.end() && find(b) != model.end();
            const bool after = rng() % 2 == 0;
            EXPECT_EQ(s.move_next_to(Handle(a), Handle(b), after), ok);
            if (ok) {
                const auto moved = *find(a);
                model.erase(find(a));
                auto at = find(b);
                model.insert(after ? at + 1 : at, moved);
            }
        } else if (op < 86) {
            const auto h = pick();
            const bool had = find(h) != model.end();
            const bool back = rng() % 2 == 0;
            EXPECT_EQ(back ? s.send_to_back(Handle(h)) : s.bring_to_front(Handle(h)), had);
            if (had) {
                const auto moved = *find(h);
                model.erase(find(h));
                if (back) model.insert(model.begin(), moved); else model.push_back(moved);
            }
        } else if (op < 96) {
            const auto h = pick();
            const double tag = static_cast<double>(rng() % 1000);
            const bool had = find(h) != model.end();
            EXPECT_EQ(s.modify(Handle(h), [tag](Entity& e) { e.kind.as<Insert>()->rotation = tag; }), had);
            if (had) find(h)->second = tag;
        } else if (op < 98) {
            snapshots.emplace_back(s, model);
        } else {
            // Pile entities after one, to grow a chunk past 2048.
            if (model.size() > 10) {
                const auto b = model[rng() % model.size()].first;
                for (int k = 0; k < 100; ++k) {
                    const auto a = model[rng() % model.size()].first;
                    if (a == b) continue;
                    ASSERT_TRUE(s.move_next_to(Handle(a), Handle(b), true));
                    const auto moved = *find(a);
                    model.erase(find(a));
                    model.insert(find(b) + 1, moved);
                }
            }
        }
    }
    auto check = [](const EntityStore& st, const std::vector<std::pair<std::uint64_t, double>>& m) {
        ASSERT_EQ(st.len(), m.size());
        std::size_t i = 0;
        for (const auto& e : st) {
            ASSERT_EQ(e->handle.value(), m[i].first);
            ASSERT_EQ(tag_of(*e), m[i].second);
            ++i;
        }
        expect_consistent(st);
    };
    check(s, model);
    EXPECT_GT(s.len(), 2048u);
    for (const auto& [snap, m] : snapshots) check(snap, m);
}

namespace {

// A store whose chunks have been churned (uneven sizes, slots the index remembers out of date).
EntityStore churned(std::uint64_t n, std::mt19937_64& rng) {
    EntityStore s;
    push_range(s, 1, n);
    for (std::uint64_t k = 0; k < n / 8; ++k) {
        const std::uint64_t a = 1 + rng() % n, b = 1 + rng() % n;
        if (a != b) (void)s.move_next_to(Handle(a), Handle(b), rng() % 2 == 0);
    }
    for (std::uint64_t k = 0; k < n / 16; ++k) (void)s.remove(Handle(1 + rng() % n));
    return s;
}

void expect_same_layout(const EntityStore& a, const EntityStore& b) {
    EXPECT_EQ(chunk_sizes(a), chunk_sizes(b));
    EXPECT_EQ(order(a), order(b));
    ASSERT_EQ(a.chunk_count(), b.chunk_count());
    for (std::size_t i = 0; i < a.chunk_count(); ++i) EXPECT_EQ(a.chunk_slices()[i]->id, b.chunk_slices()[i]->id);
    expect_consistent(a);
}

}  // namespace

// Removing a list at once leaves the store as removing its handles one after the other does,
// chunks and ids alike, on lists short and long (taken side by side), with repeats, handles not
// held, whole chunks and lists in store order; a copy taken before keeps everything.
TEST(EntityStore, RemoveManyIsRemovingOneAfterAnother) {
    for (std::uint64_t n : {50u, 3000u, 40'000u}) {
        for (int kind = 0; kind < 5; ++kind) {
            SCOPED_TRACE(testing::Message() << n << " entities, list " << kind);
            std::mt19937_64 rng(n + static_cast<std::uint64_t>(kind));
            const EntityStore start = churned(n, rng);
            const std::vector<std::uint64_t> start_order = order(start);
            std::vector<Handle> list;
            if (kind == 0) {
                for (std::uint64_t k = 0; k < n / 3; ++k) list.push_back(Handle(1 + rng() % (n + 50)));
            } else if (kind == 1) {
                list = start.handles();
                std::shuffle(list.begin(), list.end(), rng);
                list.push_back(list.front());
            } else if (kind == 2) {
                // Every other chunk whole, backwards.
                for (std::size_t c = 0; c < start.chunk_count(); c += 2) {
                    const auto& hs = start.chunk_slices()[c]->handles;
                    list.insert(list.end(), hs.rbegin(), hs.rend());
                }
            } else {
                // In store order: all of them, or every third.
                const std::vector<Handle> all = start.handles();
                for (std::size_t i = 0; i < all.size(); i += kind == 3 ? 1 : 3) list.push_back(all[i]);
            }
            EntityStore one_by_one = start;
            std::size_t taken = 0;
            std::vector<Handle> not_held;
            for (Handle h : list) {
                if (one_by_one.remove(h)) {
                    ++taken;
                } else if (!start.contains(h)) {
                    not_held.push_back(h);
                }
            }
            EntityStore at_once = start;
            std::vector<Handle> missing;
            EXPECT_EQ(at_once.remove_many(list, &missing), taken);
            EXPECT_EQ(missing, not_held);
            expect_same_layout(at_once, one_by_one);
            // The store goes on working: what was taken can come back, and is found.
            ASSERT_TRUE(at_once.push(make(n + 1000)));
            expect_consistent(at_once);
            EXPECT_EQ(order(start), start_order);
            expect_consistent(start);
        }
    }
}

// Replacing a list at once is replacing one after the other, whether the entries are copied or
// taken, the chunks shared with a copy of the store or held by it alone, the list in store order
// or shuffled; a list naming a handle twice or one not held changes nothing and keeps its entries.
TEST(EntityStore, ReplaceManyIsReplacingOneAfterAnother) {
    using brivok_doc::store::EntityPtr;
    for (std::uint64_t n : {40u, 20'000u}) {
        for (const bool shuffled : {false, true}) {
            std::mt19937_64 rng(n);
            const EntityStore start = churned(n, rng);
            std::vector<EntityPtr> list;
            EntityStore one_by_one = start;
            for (const auto& e : start) {
                if (rng() % 3 == 0) continue;
                const double tag = static_cast<double>(rng() % 1000) + 1;
                list.push_back(std::make_shared<const Entity>(make(e->handle.value(), tag)));
                if (rng() % 5 == 0) list.push_back(nullptr);
                ASSERT_TRUE(one_by_one.replace(make(e->handle.value(), tag)));
            }
            if (shuffled) std::shuffle(list.begin(), list.end(), rng);
            const auto nulls = std::count(list.begin(), list.end(), nullptr);
            for (const bool take : {false, true}) {
                for (const bool shared : {true, false}) {
                    std::mt19937_64 again(n);
                    EntityStore at_once = shared ? start : churned(n, again);
                    auto given = list;
                    ASSERT_TRUE(take ? at_once.replace_many(std::move(given)) : at_once.replace_many(given));
                    expect_same_layout(at_once, one_by_one);
                    for (const auto& e : one_by_one) EXPECT_EQ(tag_of(*at_once.get(e->handle)), tag_of(*e));
                    EXPECT_EQ(std::count(given.begin(), given.end(), nullptr),
                              take ? static_cast<std::ptrdiff_t>(given.size()) : nulls);
                }
            }
            for (const auto& e : start) EXPECT_EQ(tag_of(*e), 0.0);

            const EntityPtr& first = *std::find_if(list.begin(), list.end(), [](const EntityPtr& e) { return e != nullptr; });
            for (const std::uint64_t bad : {first->handle.value(), n + 77}) {
                for (const bool take : {false, true}) {
                    EntityStore refused = start;
                    auto with_bad = list;
                    with_bad.push_back(std::make_shared<const Entity>(make(bad, 5)));
                    const auto kept = with_bad;
                    EXPECT_FALSE(take ? refused.replace_many(std::move(with_bad)) : refused.replace_many(with_bad));
                    EXPECT_TRUE(refused.same_as(start));
                    EXPECT_EQ(with_bad, kept);
                }
            }
        }
    }
}

namespace {

// Replaces the listed entities whose tag the table gives with a copy so tagged, leaves the others;
// notes which worker saw which list index.
class TagEdit final : public EntityStore::EntityEdit {
public:
    TagEdit(const std::map<std::uint64_t, double>& tags, std::size_t throw_at = SIZE_MAX) : tags_(tags), throw_at_(throw_at) {}
    void workers(std::size_t n) override {
        workers_ = n;
        seen_.assign(n, {});
    }
    brivok_doc::store::EntityPtr edit(std::size_t worker, std::size_t index, const Entity& e) override {
        EXPECT_LT(worker, workers_);
        seen_.at(worker).push_back(index);
        if (index == throw_at_) throw std::bad_alloc();
        const auto it = tags_.find(e.handle.value());
        if (it == tags_.end()) return nullptr;
        return std::make_shared<const Entity>(make(e.handle.value(), it->second));
    }
    // Every list index given once, each worker's in the list's order within a chunk's run.
    std::vector<std::size_t> seen() const {
        std::vector<std::size_t> all;
        for (const auto& w : seen_) all.insert(all.end(), w.begin(), w.end());
        std::sort(all.begin(), all.end());
        return all;
    }
    std::size_t workers() const { return workers_; }

private:
    const std::map<std::uint64_t, double>& tags_;
    std::size_t throw_at_;
    std::size_t workers_ = 0;
    std::vector<std::vector<std::size_t>> seen_;
};

}  // namespace

// Editing a list at once is replacing what the edits make one after the other: the list in store
// order or shuffled, the chunks shared with a copy of the store or held by it alone, the edits
// leaving some entities as they are. A list naming a handle twice or one not held edits nothing
// and changes nothing; an edit that throws leaves the store as it was.
TEST(EntityStore, EditManyIsReplacingOneAfterAnother) {
    for (std::uint64_t n : {40u, 20'000u}) {
        for (const bool shuffled : {false, true}) {
            std::mt19937_64 rng(n + 7);
            const EntityStore start = churned(n, rng);
            std::vector<Handle> list;
            std::map<std::uint64_t, double> tags;
            EntityStore one_by_one = start;
            for (const auto& e : start) {
                if (rng() % 3 == 0) continue;
                list.push_back(e->handle);
                if (rng() % 4 == 0) continue;  // listed, left as it is
                const double tag = static_cast<double>(rng() % 1000) + 1;
                tags[e->handle.value()] = tag;
                ASSERT_TRUE(one_by_one.replace(make(e->handle.value(), tag)));
            }
            if (shuffled) std::shuffle(list.begin(), list.end(), rng);
            std::vector<std::size_t> every(list.size());
            std::iota(every.begin(), every.end(), std::size_t{0});
            for (const bool shared : {true, false}) {
                std::mt19937_64 again(n + 7);
                EntityStore at_once = shared ? start : churned(n, again);
                TagEdit edit(tags);
                EXPECT_EQ(at_once.edit_many(list, edit), tags.size());
                EXPECT_GE(edit.workers(), 1u);
                EXPECT_EQ(edit.seen(), every);
                expect_same_layout(at_once, one_by_one);
                expect_consistent(at_once);
                for (const auto& e : one_by_one) EXPECT_EQ(tag_of(*at_once.get(e->handle)), tag_of(*e));
            }
            for (const auto& e : start) EXPECT_EQ(tag_of(*e), 0.0);

            for (const std::uint64_t bad : {list.front().value(), n + 77}) {
                EntityStore refused = start;
                auto with_bad = list;
                with_bad.push_back(Handle(bad));
                TagEdit edit(tags);
                EXPECT_FALSE(refused.edit_many(with_bad, edit));
                EXPECT_TRUE(edit.seen().empty());
                EXPECT_TRUE(refused.same_as(start));
            }
            EntityStore thrown = start;
            TagEdit edit(tags, list.size() / 2);
            EXPECT_THROW((void)thrown.edit_many(list, edit), std::bad_alloc);
            EXPECT_TRUE(thrown.same_as(start));
        }
    }
}
