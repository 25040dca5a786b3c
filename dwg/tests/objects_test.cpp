#include "dwg/internal/objects.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/internal/crc.hpp"

namespace bi = brivok_dwg::internal;

namespace {

// Writes bit codes most significant bit first, as the object data holds them.
struct BitWriter {
    std::vector<std::uint8_t> bytes;
    std::size_t n = 0;

    void bit(bool v) {
        if (n % 8 == 0) bytes.push_back(0);
        if (v) bytes.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    void bits(std::uint64_t v, int k) {
        for (int i = k - 1; i >= 0; --i) bit((v >> i) & 1);
    }
    void RC(std::uint8_t v) { bits(v, 8); }
    void RL(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) RC(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void BS(std::uint16_t v) {
        if (v == 0) return bits(2, 2);
        bits(0, 2);
        RC(static_cast<std::uint8_t>(v));
        RC(static_cast<std::uint8_t>(v >> 8));
    }
    void BL(std::uint32_t v) {
        if (v == 0) return bits(2, 2);
        bits(0, 2);
        RL(v);
    }
    void H(std::uint8_t code, std::uint8_t value) {
        bits(code, 4);
        bits(1, 4);
        RC(value);
    }
    void zeros_to(std::size_t bit) {
        while (n < bit) this->bit(false);
    }
};

// An R2000 dictionary claiming `items` entries, with room for many (zero bits: empty names and
// null handles), framed with its size and CRC.
std::vector<std::uint8_t> dictionary(std::uint32_t items, std::size_t data_bytes, std::size_t handle_bytes) {
    BitWriter w;
    w.BS(42);
    w.RL(static_cast<std::uint32_t>(data_bytes * 8));
    w.H(0, 0x20);
    w.BS(0);  // no extended data
    w.BL(0);  // no reactors
    w.BL(items);
    w.BS(0);
    w.RC(0);
    w.zeros_to((data_bytes + handle_bytes) * 8);
    std::vector<std::uint8_t> out(2 + w.bytes.size());
    out[0] = static_cast<std::uint8_t>(w.bytes.size());
    out[1] = static_cast<std::uint8_t>(w.bytes.size() >> 8);
    std::copy(w.bytes.begin(), w.bytes.end(), out.begin() + 2);
    std::uint16_t crc = bi::crc16(bi::crc16_seed, out.data(), out.size());
    out.push_back(static_cast<std::uint8_t>(crc));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

}  // namespace

// A count that the object's bits could hold, but whose items would take far more memory than a
// real file's records, stops at the arena's limit; with room to spare the same object is read
// as a misread (its names run past the data) and nothing else happens.
TEST(DwgObjects, CountsCannotTakeMoreMemoryThanTheArenaAllows) {
    const std::vector<std::uint8_t> made = dictionary(50000, 20000, 8000);
    auto bytes = std::make_shared<const brivok_dwg::ObjectBytes>(made.begin(), made.end());
    ASSERT_LT(bytes->size(), 0x8000u);
    bi::ObjectContext small{brivok_dwg::Release::AC1015, nullptr, {}, bytes, std::make_shared<bi::Arena>(1 << 20)};
    EXPECT_THROW((void)bi::decode_object(0, 0x20, small), bi::ArenaFull);

    bi::ObjectContext roomy{brivok_dwg::Release::AC1015, nullptr, {}, bytes, std::make_shared<bi::Arena>()};
    auto o = bi::decode_object(0, 0x20, roomy);
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->outcome, bi::Outcome::Misread);
    EXPECT_EQ(o->name, "DICTIONARY");
}

// Large blocks come from the system, or from a room of addresses taken at once, and go back to
// it one by one: what they hold stays whole while their arena lives, even as blocks beside them
// go, and the limit counts them as it counts the others. A room too small for all the blocks
// gives what it holds, the rest coming as without one.
TEST(DwgObjects, ArenaLargeBlocksKeepTheirBytesAndTheCount) {
    for (const std::size_t room : {std::size_t{0}, std::size_t{8} << 20, std::size_t{256} << 20}) {
        SCOPED_TRACE(room);
        auto source = std::make_shared<bi::LimitedResource>(std::uint64_t{256} << 20, room);
        using Parts = std::vector<std::pair<std::uint8_t*, std::size_t>>;
        auto whole = [](const Parts& parts, std::uint8_t salt) {
            for (std::size_t i = 0; i < parts.size(); ++i) {
                auto [p, n] = parts[i];
                const auto v = static_cast<std::uint8_t>(i * 7 + salt);
                if (!std::all_of(p, p + n, [v](std::uint8_t b) { return b == v; })) return false;
            }
            return true;
        };
        {
            // Two arenas drawing in turn, so that their blocks lie side by side in the room.
            auto first = std::make_unique<bi::Arena>(source, bi::LimitedResource::system_block);
            bi::Arena second(source, bi::LimitedResource::system_block);
            Parts a, b;
            for (std::size_t i = 0; i < 60; ++i) {
                const std::size_t n = 200'000 + i * 4'001;
                auto* p = static_cast<std::uint8_t*>(first->memory.allocate(n, 8));
                std::fill(p, p + n, static_cast<std::uint8_t>(i * 7 + 1));
                a.emplace_back(p, n);
                auto* q = static_cast<std::uint8_t*>(second.memory.allocate(n + 999, 8));
                std::fill(q, q + n + 999, static_cast<std::uint8_t>(i * 7 + 2));
                b.emplace_back(q, n + 999);
            }
            EXPECT_GE(source->used(), std::uint64_t{36} << 20);
            EXPECT_TRUE(whole(a, 1));
            EXPECT_TRUE(whole(b, 2));
            first.reset();
            EXPECT_TRUE(whole(b, 2));
        }
        EXPECT_EQ(source->used(), 0u);
    }

    bi::LimitedResource small(std::uint64_t{2} << 20);
    EXPECT_THROW((void)small.allocate(std::size_t{3} << 20), bi::ArenaFull);
    EXPECT_EQ(small.used(), 0u);
    void* fits = small.allocate(std::size_t{3} << 19);
    EXPECT_EQ(small.used(), std::uint64_t{3} << 19);
    small.deallocate(fits, std::size_t{3} << 19);
    EXPECT_EQ(small.used(), 0u);
    // An arena's ask past the limit, or past any size, is refused the same way.
    bi::Arena limited(std::make_shared<bi::LimitedResource>(std::uint64_t{2} << 20));
    EXPECT_THROW((void)limited.memory.allocate(std::size_t{3} << 20, 8), bi::ArenaFull);
    volatile std::size_t past_any = SIZE_MAX - 4;  // read at run time: no size holds it
    EXPECT_THROW((void)limited.memory.allocate(past_any, 8), bi::ArenaFull);
}

// The rest of a buffer of the room that its arena gives back goes to the next arena that asks,
// without touching what the first handed out; the count follows, and the first arena goes on in a
// buffer of its own. A buffer not of the room stays whole with its arena.
TEST(DwgObjects, ArenaRestsGoToTheNextArena) {
    for (const std::size_t room : {std::size_t{0}, std::size_t{64} << 20}) {
        SCOPED_TRACE(room);
        auto source = std::make_shared<bi::LimitedResource>(std::uint64_t{256} << 20, room);
        {
            auto first = std::make_unique<bi::Arena>(source, bi::LimitedResource::system_block);
            auto* a = static_cast<std::uint8_t*>(first->memory.allocate(100'000, 8));
            std::fill(a, a + 100'000, std::uint8_t{1});
            const std::uint64_t before = source->used();
            first->memory.give_back_rest();
            EXPECT_EQ(source->used() < before, room > 0);
            bi::Arena second(source, bi::LimitedResource::system_block);
            auto* b = static_cast<std::uint8_t*>(second.memory.allocate(200'000, 8));
            std::fill(b, b + 200'000, std::uint8_t{2});
            if (room > 0) {
                EXPECT_TRUE(b > a && b < a + bi::LimitedResource::system_block);
            }
            auto* c = static_cast<std::uint8_t*>(first->memory.allocate(50'000, 8));
            std::fill(c, c + 50'000, std::uint8_t{3});
            EXPECT_TRUE(c < b || c >= b + 200'000);
            EXPECT_TRUE(std::all_of(a, a + 100'000, [](std::uint8_t v) { return v == 1; }));
            first.reset();
            EXPECT_TRUE(std::all_of(b, b + 200'000, [](std::uint8_t v) { return v == 2; }));
        }
        EXPECT_EQ(source->used(), 0u);
    }
}

// A record's name points at a text kept once per distinct name: it outlives what it was made
// from, and names of the same text, however and wherever made, are one.
TEST(DwgObjects, RecordNamesAreKeptOncePerTextOnAnyThread) {
    using brivok_dwg::RecordName;
    RecordName made;
    {
        std::string source = "A_NAME_LONGER_THAN_A_SHORT_STRING";
        made = source;
        source.assign(source.size(), 'x');
    }
    EXPECT_EQ(made, "A_NAME_LONGER_THAN_A_SHORT_STRING");
    std::vector<RecordName> elsewhere(3);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < elsewhere.size(); ++k)
        threads.emplace_back([&elsewhere, k] {
            // Another name first, so that the thread's own list of names met holds more than one.
            const RecordName other = std::string_view("LINE");
            const std::string text = "A_NAME_LONGER_THAN_A_SHORT_STRING";
            elsewhere[k] = text;
            EXPECT_EQ(other, "LINE");
        });
    for (auto& t : threads) t.join();
    for (const RecordName& n : elsewhere) {
        EXPECT_EQ(n, made);
        EXPECT_EQ(n.c_str(), made.c_str());
    }
    const RecordName line = "LINE", lines = "LINES", none;
    EXPECT_NE(line, lines);
    EXPECT_LT(line, lines);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, RecordName(std::string()));
    EXPECT_EQ("x" + line, "xLINE");
}

// Records let go while their holder counts wait keep every arena alive that a record still
// needs, and leave none behind once all of its records went: with more arenas than the waiting
// counts have room for, and with threads letting go records of the same arenas side by side.
TEST(DwgObjects, ArenasEndWithTheirLastRecordWhenCountsWait) {
    constexpr std::size_t arenas = 40, per_arena = 24;
    for (const std::size_t threads : {std::size_t{1}, std::size_t{6}}) {
        SCOPED_TRACE(threads);
        std::vector<std::weak_ptr<bi::Arena>> watched;
        std::vector<std::shared_ptr<brivok_dwg::Record>> recs;
        for (std::size_t a = 0; a < arenas; ++a) {
            auto arena = std::make_shared<bi::Arena>();
            watched.push_back(arena);
            for (std::size_t i = 0; i < per_arena; ++i) {
                auto r = std::allocate_shared<brivok_dwg::Record>(bi::ArenaAllocator<brivok_dwg::Record>(arena),
                                                                  &arena->memory);
                r->fields.resize(1);
                r->fields[0].v = static_cast<std::int64_t>(a * per_arena + i);
                recs.push_back(std::move(r));
            }
        }
        // The first record of every fifth arena stays beyond the letting go.
        auto stays = [&](std::size_t k) { return k % per_arena == 0 && k / per_arena % 5 == 0; };
        // Records taken in turn, so that every thread lets go records of every arena.
        std::vector<std::thread> pool;
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                const bi::HoldersLater later;
                for (std::size_t k = t; k < recs.size(); k += threads)
                    if (!stays(k)) recs[k].reset();
            });
        }
        for (std::thread& th : pool) th.join();
        for (std::size_t a = 0; a < arenas; ++a) EXPECT_EQ(watched[a].expired(), a % 5 != 0) << a;
        for (std::size_t k = 0; k < recs.size(); ++k) {
            if (!stays(k)) continue;
            ASSERT_TRUE(recs[k]);
            EXPECT_EQ(recs[k]->fields[0].integer(), static_cast<std::int64_t>(k));
            {
                const bi::HoldersLater later;
                recs[k].reset();
                // Its count waits: the arena outlives its last record until the end.
                EXPECT_FALSE(watched[k / per_arena].expired());
            }
            EXPECT_TRUE(watched[k / per_arena].expired());
        }
    }
}
