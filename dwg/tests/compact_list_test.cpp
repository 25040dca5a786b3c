#include "dwg/compact_list.hpp"

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/document.hpp"

using brivok_dwg::CompactList;

namespace {

// Counts what it hands out; refuses requests over `limit` bytes, as a reading's arena does.
class Counting : public std::pmr::memory_resource {
public:
    explicit Counting(std::size_t limit = SIZE_MAX) : limit_(limit) {}
    std::size_t live = 0, asked = 0;

private:
    void* do_allocate(std::size_t n, std::size_t align) override {
        asked += n;
        if (n > limit_) throw std::bad_alloc();
        live += n;
        return std::pmr::new_delete_resource()->allocate(n, align);
    }
    void do_deallocate(void* p, std::size_t n, std::size_t align) override {
        live -= n;
        std::pmr::new_delete_resource()->deallocate(p, n, align);
    }
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
    std::size_t limit_;
};

// Hands out any amount without taking it (what is asked of it is never written).
class Pretending : public std::pmr::memory_resource {
public:
    long live = 0;

private:
    void* do_allocate(std::size_t, std::size_t) override {
        ++live;
        return &live;
    }
    void do_deallocate(void*, std::size_t, std::size_t) override { --live; }
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
};

std::vector<std::string> texts(const CompactList<std::string>& l) { return {l.begin(), l.end()}; }

}  // namespace

TEST(CompactList, FitsAValueInTheRoomOfAText) {
    static_assert(sizeof(CompactList<brivok_dwg::Value>) == 16);
    static_assert(sizeof(brivok_dwg::Items) <= sizeof(brivok_dwg::Text));
    static_assert(sizeof(brivok_dwg::Value) == sizeof(brivok_dwg::Text) + 8);
    static_assert(sizeof(brivok_dwg::Value) == 32);
}

// A record's colour and range are held without optionals' flags; what was set, and only that,
// must read back, zeros included.
TEST(RecordLayout, PartsKeepWhatWasSetInLessRoom) {
    static_assert(sizeof(brivok_dwg::Color) == 12);
    static_assert(sizeof(brivok_dwg::MaybeRaw) == sizeof(brivok_dwg::RawRecord));
    static_assert(sizeof(brivok_dwg::Record) == 208);
    struct Case {
        std::optional<std::uint32_t> rgb;
        std::optional<std::int32_t> transparency;
    };
    for (const Case& c : {Case{}, Case{0u, {}}, Case{{}, 0}, Case{0xFFFFFFu, -1}, Case{0x102030u, 0x02000040}}) {
        brivok_dwg::Color color;
        color.index = 7;
        if (c.rgb) color.set_rgb(*c.rgb);
        if (c.transparency) color.set_transparency(*c.transparency);
        const brivok_dwg::Color copy = color;
        EXPECT_EQ(copy.index, 7);
        EXPECT_EQ(copy.rgb(), c.rgb);
        EXPECT_EQ(copy.transparency(), c.transparency);
    }
    brivok_dwg::MaybeRaw raw;
    EXPECT_FALSE(raw);
    raw = brivok_dwg::RawRecord{0, 0, 0};
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->offset, 0u);
    raw = brivok_dwg::RawRecord{1u << 31, 12, 4};
    EXPECT_EQ(raw->size, 12u);
    EXPECT_EQ(raw->frame, 4u);
    raw.reset();
    EXPECT_FALSE(raw.has_value());
}

// Texts long enough to live on the heap, so that a value moved wrongly or freed twice shows.
TEST(CompactList, GrowsInsertsAndErasesAsAVector) {
    Counting memory;
    {
        CompactList<std::string> l(&memory);
        std::vector<std::string> want;
        for (int i = 0; i < 40; ++i) {
            std::string s = "a text longer than the short form " + std::to_string(i);
            l.push_back(s);
            want.push_back(s);
        }
        // An argument that is one of the list's own values survives the growth it causes.
        while (l.size() < l.capacity()) l.emplace_back("fill");
        while (want.size() < l.size()) want.emplace_back("fill");
        l.emplace_back(l[0]);
        want.push_back(want[0]);
        const std::string middle[] = {"inserted one, also long enough for the heap", "and two"};
        l.insert(l.begin() + 3, std::begin(middle), std::end(middle));
        want.insert(want.begin() + 3, std::begin(middle), std::end(middle));
        l.erase(l.begin() + 10, l.begin() + 20);
        want.erase(want.begin() + 10, want.begin() + 20);
        l.resize(60);
        want.resize(60);
        EXPECT_EQ(texts(l), want);
        l.resize(5);
        want.resize(5);
        EXPECT_EQ(texts(l), want);
        EXPECT_GT(memory.live, 0u);
    }
    EXPECT_EQ(memory.live, 0u);
}

// The memory rules of a pmr vector: a copy takes the default resource, a move takes the memory
// along, an assignment keeps the list's own resource (moving value by value when they differ).
TEST(CompactList, KeepsTheMemoryRulesOfAPmrVector) {
    Counting a, b;
    CompactList<std::string> from(&a);
    from.resize(3);
    from[1] = "a value held on the heap by its text, long";

    CompactList<std::string> copy(from);
    EXPECT_EQ(copy.get_allocator().resource(), std::pmr::get_default_resource());
    EXPECT_EQ(texts(copy), texts(from));

    CompactList<std::string> into(&b);
    into = from;
    EXPECT_EQ(into.get_allocator().resource(), &b);
    EXPECT_EQ(texts(into), texts(from));

    const std::string* held = from.data();
    CompactList<std::string> moved(std::move(from));
    EXPECT_EQ(moved.data(), held);
    EXPECT_EQ(moved.get_allocator().resource(), &a);
    EXPECT_TRUE(from.empty());

    const std::size_t before = b.live;
    into = std::move(moved);  // other memory: the values are moved into b's
    EXPECT_EQ(into.get_allocator().resource(), &b);
    EXPECT_EQ(into[1], "a value held on the heap by its text, long");
    EXPECT_GE(b.live, before);

    CompactList<std::string> same(&b);
    held = into.data();
    same = std::move(into);  // the same memory: taken whole
    EXPECT_EQ(same.data(), held);
}

// A list without room still names its resource (held where its values' address will be), and
// gives back to it exactly what it took, its values' room and the word before it.
TEST(CompactList, KeepsItsResourceWhileEmptyAndGivesBackWhatItTook) {
    Counting a;
    {
        CompactList<std::uint64_t> l(&a);
        EXPECT_EQ(l.get_allocator().resource(), &a);
        EXPECT_EQ(l.data(), nullptr);
        EXPECT_EQ(l.begin(), l.end());
        for (std::uint64_t i = 0; i < 100; ++i) l.push_back(i);
        EXPECT_GT(a.live, 0u);
        CompactList<std::uint64_t> moved(std::move(l));
        EXPECT_EQ(l.get_allocator().resource(), &a);  // the moved-from list keeps it
        l.push_back(5);
        moved.erase(moved.begin(), moved.begin() + 50);
        EXPECT_EQ(moved.size(), 50u);
        EXPECT_EQ(moved.front(), 50u);
        l = std::move(moved);
        EXPECT_EQ(l.size(), 50u);
        EXPECT_EQ(l.back(), 99u);
        l.clear();
        EXPECT_EQ(l.get_allocator().resource(), &a);
    }
    EXPECT_EQ(a.live, 0u);
}

// A list may be given its first room within a larger block of its resource (a record's, whose
// fields come in the same allocation): its values fill that room and nothing before it, it names
// the resource, and grows and moves from there as from room it took itself.
TEST(CompactList, TakesRoomHandedOutWithSomethingElse) {
    using List = CompactList<std::string>;
    static_assert(List::room_align >= alignof(std::string));
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
        std::pmr::monotonic_buffer_resource arena;
        constexpr std::size_t before = 24;  // what the block holds ahead of the list's room
        auto* block = static_cast<unsigned char*>(arena.allocate(before + List::room_size(n), List::room_align));
        std::fill(block, block + before, 0xA5);
        List l(&arena);
        l.take_room(block + before, n);
        EXPECT_TRUE(std::all_of(block, block + before, [](unsigned char c) { return c == 0xA5; })) << n;
        EXPECT_EQ(l.size(), n);
        EXPECT_EQ(l.capacity(), n);
        EXPECT_EQ(l.get_allocator().resource(), &arena);
        if (n == 0) {
            EXPECT_EQ(l.data(), nullptr);
        } else {
            EXPECT_GT(static_cast<void*>(l.data()), static_cast<void*>(block + before));
            EXPECT_LE(static_cast<void*>(l.data() + n), static_cast<void*>(block + before + List::room_size(n)));
        }
        for (const std::string& v : l) EXPECT_TRUE(v.empty());
        if (n) l.back() = "the last value, long enough to be held on the heap";
        for (int i = 0; i < 3; ++i) l.push_back(std::to_string(i));
        ASSERT_EQ(l.size(), n + 3);
        if (n) {
            EXPECT_EQ(l[n - 1], "the last value, long enough to be held on the heap");
        }
        EXPECT_EQ(l.back(), "2");
        EXPECT_EQ(l.get_allocator().resource(), &arena);
        List moved(std::move(l));
        EXPECT_EQ(moved.size(), n + 3);
        EXPECT_EQ(moved.get_allocator().resource(), &arena);
        EXPECT_EQ(l.get_allocator().resource(), &arena);
    }
}

// Texts up to 15 bytes are held in place, longer ones on the heap: each length on either side
// of that reads back the same after a copy, a move and an assignment of its own view.
TEST(Text, HoldsShortAndLongTextsAlike) {
    using brivok_dwg::Text;
    for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 200u}) {
        std::string want(n, 'x');
        for (std::size_t i = 0; i < n; ++i) want[i] = static_cast<char>('a' + i % 26);
        Text t(want);
        EXPECT_EQ(t, want) << n;
        EXPECT_EQ(t.size(), n);
        EXPECT_EQ(t.c_str()[n], '\0');
        Text copy(t);
        Text moved(std::move(copy));
        EXPECT_EQ(moved, want);
        EXPECT_TRUE(copy.empty());
        moved = moved.view();
        EXPECT_EQ(moved, want);
        Text other("an earlier text, longer than the short form");
        other = std::move(moved);
        EXPECT_EQ(other.str(), want);
    }
}

// A list past the 32-bit size asks its resource first, so that a limited one refuses it in its
// own way; one that would give the memory still sees the list refused.
TEST(CompactList, RefusesListsPastItsSize) {
    const std::size_t n = std::size_t{UINT32_MAX} + 1;
    Counting limited(1 << 20);
    CompactList<char> l(&limited);
    EXPECT_THROW(l.resize(n), std::bad_alloc);
    EXPECT_EQ(limited.asked, n);
    Pretending roomy;
    CompactList<char> r(&roomy);
    EXPECT_THROW(r.reserve(n), std::length_error);
    EXPECT_EQ(roomy.live, 0);
    EXPECT_TRUE(r.empty());
}

// A list moved from one held inside one of its own values (a nested list taking its parent's
// place) keeps the values moved, as a vector does.
TEST(CompactList, TakesTheListOfOneOfItsOwnValues) {
    using brivok_dwg::Items;
    using brivok_dwg::Value;
    Items inner(2, 1);
    inner.values[0].v = std::string("a text long enough to live on the heap, inside");
    inner.values[1].v = std::int64_t{7};
    CompactList<Value> list(1, std::pmr::get_default_resource());
    list[0].v = std::move(inner);
    list = std::move(std::get<Items>(list[0].v).values);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text(), "a text long enough to live on the heap, inside");
    EXPECT_EQ(list[1].integer(), 7);
}

// The handles few records hold are boxed: a record without them holds no box, and each one set
// reads back alone, through a copy, zeros included once a box is there.
TEST(RecordLayout, SeldomHandlesReadBackAsSet) {
    using brivok_dwg::Common;
    Common none;
    none.set_material(0);
    // The chain is every saved entity's: it makes no box.
    none.prev = 7;
    none.next = 9;
    EXPECT_FALSE(none.seldom);
    EXPECT_EQ(none.plotstyle() | none.material() | none.color_book(), 0u);
    EXPECT_EQ(Common(none).prev, 7u);
    EXPECT_EQ(Common(none).next, 9u);
    struct Case {
        void (Common::*set)(std::uint64_t);
        std::uint64_t (Common::*get)() const;
    };
    const Case cases[] = {{&Common::set_plotstyle, &Common::plotstyle}, {&Common::set_material, &Common::material},
                          {&Common::set_color_book, &Common::color_book}};
    for (const Case& c : cases) {
        Common x;
        (x.*c.set)(0xFFFFFFFFFFFFFFFFull);
        const Common copy = x;
        std::uint64_t others = 0;
        for (const Case& o : cases)
            if (o.get != c.get) others |= (copy.*o.get)();
        EXPECT_EQ((copy.*c.get)(), 0xFFFFFFFFFFFFFFFFull);
        EXPECT_EQ(others, 0u);
        (x.*c.set)(0);
        EXPECT_EQ((x.*c.get)(), 0u);
        EXPECT_EQ((copy.*c.get)(), 0xFFFFFFFFFFFFFFFFull);
    }
}
