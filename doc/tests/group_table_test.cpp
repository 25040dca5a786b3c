#include "doc/tables/group_table.hpp"

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using brivok_doc::Handle;
using brivok_doc::tables::Group;
using brivok_doc::tables::GroupTable;

namespace group_table_test {

Group numbered(std::size_t i) {
    const std::string description = i % 3 == 0 ? "third" : "";
    return Group{"G" + std::to_string(i), description, {Handle(0x100 + i), Handle(0x200 + i)}, i % 2 == 0};
}

std::vector<Group> numbered_list(std::size_t n) {
    std::vector<Group> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(numbered(i));
    return out;
}

// The table read three ways (iteration, index, iterator arithmetic), each of which must give the
// same list.
std::vector<Group> read_all(const GroupTable& t) {
    std::vector<Group> by_iteration(t.begin(), t.end());
    EXPECT_EQ(by_iteration.size(), t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i], by_iteration[i]) << "index " << i;
        EXPECT_EQ(*(t.begin() + static_cast<std::ptrdiff_t>(i)), by_iteration[i]) << "begin() + " << i;
    }
    EXPECT_TRUE(t.begin() + static_cast<std::ptrdiff_t>(t.size()) == t.end());
    EXPECT_EQ(t.empty(), t.size() == 0);
    return by_iteration;
}

// Chunks of `changed` that `original` does not hold.
std::size_t unshared_chunks(const GroupTable& original, const GroupTable& changed) {
    std::set<const void*> held;
    for (const auto& s : original.chunk_slices()) held.insert(s.chunk.get());
    std::size_t n = 0;
    for (const auto& s : changed.chunk_slices()) n += held.contains(s.chunk.get()) ? 0 : 1;
    return n;
}

}  // namespace group_table_test

using namespace group_table_test;

// A change to one version leaves every other version as it was, gives what the same change to a
// plain list gives, and copies only the chunks it touches.
TEST(GroupTable, ChangeToOneVersionLeavesTheOther) {
    struct Case {
        const char* name;
        std::size_t groups;      // in the table before the change
        std::size_t max_copied;  // chunks of the changed table that the original does not share
        std::function<void(GroupTable&)> change;
        std::function<void(std::vector<Group>&)> on_list;
    };
    const auto rename = [](std::size_t i) {
        return Case{"", 200, 1, [i](GroupTable& t) { t[i].name = "Renamed"; },
                    [i](std::vector<Group>& l) { l[i].name = "Renamed"; }};
    };
    const auto erase_at = [](std::size_t n, std::size_t i, std::size_t copied) {
        return Case{"", n, copied, [i](GroupTable& t) { t.erase(t.begin() + static_cast<std::ptrdiff_t>(i)); },
                    [i](std::vector<Group>& l) { l.erase(l.begin() + static_cast<std::ptrdiff_t>(i)); }};
    };
    const auto erase_where = [](bool (*pred)(const Group&), std::size_t gone, std::size_t copied) {
        return Case{"", 200, copied, [=](GroupTable& t) { EXPECT_EQ(t.erase_if(pred), gone); },
                    [=](std::vector<Group>& l) { std::erase_if(l, pred); }};
    };
    const auto named = [](const char* name, Case c) {
        c.name = name;
        return c;
    };
    const std::vector<Case> cases = {
        named("push onto a partial last chunk", {"", 200, 1, [](GroupTable& t) { t.push_back(numbered(900)); },
                                                 [](std::vector<Group>& l) { l.push_back(numbered(900)); }}),
        named("push past a full last chunk", {"", 128, 1, [](GroupTable& t) { t.emplace_back(numbered(900)); },
                                              [](std::vector<Group>& l) { l.push_back(numbered(900)); }}),
        named("push onto an empty table", {"", 0, 1, [](GroupTable& t) { t.push_back(numbered(900)); },
                                           [](std::vector<Group>& l) { l.push_back(numbered(900)); }}),
        named("rename the first group", rename(0)),
        named("rename the last of a chunk", rename(63)),
        named("rename the last group", rename(199)),
        named("edit members", {"", 200, 1, [](GroupTable& t) { t[100].members.push_back(Handle(0x999)); },
                               [](std::vector<Group>& l) { l[100].members.push_back(Handle(0x999)); }}),
        named("erase the first group", erase_at(200, 0, 1)),
        named("erase inside a chunk", erase_at(200, 70, 1)),
        named("erase the last group", erase_at(200, 199, 1)),
        named("erase the only group of a chunk", erase_at(129, 128, 0)),
        // Chunks of 42, 43, 43 and 5 are left: the last joins the one before it.
        named("erase_if taking every third", erase_where([](const Group& g) { return g.description == "third"; }, 67, 3)),
        named("erase_if taking none", erase_where([](const Group&) { return false; }, 0, 0)),
        named("erase_if taking all", erase_where([](const Group&) { return true; }, 200, 0)),
        named("clear", {"", 200, 0, [](GroupTable& t) { t.clear(); }, [](std::vector<Group>& l) { l.clear(); }}),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Group> list = numbered_list(c.groups);
        GroupTable original;
        for (const Group& g : list) original.push_back(g);
        GroupTable changed = original;
        c.change(changed);
        std::vector<Group> want = list;
        c.on_list(want);
        EXPECT_EQ(read_all(original), list) << "the other version changed";
        EXPECT_EQ(read_all(changed), want);
        EXPECT_LE(unshared_chunks(original, changed), c.max_copied);
        EXPECT_EQ(changed == original, want == list);
        EXPECT_TRUE(changed == GroupTable(want)) << "equal to the same groups chunked afresh";
    }
}

// A table built from a list, by brace list or one push at a time, reads back the same, and
// equality looks at the groups whatever their chunks.
TEST(GroupTable, EqualityFollowsTheGroupsNotTheChunks) {
    GroupTable pushed;
    for (const Group& g : numbered_list(130)) pushed.push_back(g);
    EXPECT_TRUE(pushed == GroupTable(numbered_list(130)));
    // The same groups in chunks of 63, 64 and 3 rather than 64, 64 and 2.
    std::vector<Group> longer = numbered_list(130);
    longer.insert(longer.begin() + 5, Group{"X", "", {}, true});
    GroupTable shifted(longer);
    shifted.erase(shifted.begin() + 5);
    ASSERT_EQ(shifted.chunk_slices().front().chunk->size(), 63u);
    EXPECT_TRUE(shifted == pushed);
    EXPECT_TRUE(pushed == shifted);
    GroupTable other = pushed;
    other[64].selectable = !other[64].selectable;
    EXPECT_FALSE(other == pushed);
    other[64].selectable = !other[64].selectable;
    EXPECT_TRUE(other == pushed);
    EXPECT_FALSE(GroupTable(numbered_list(3)) == GroupTable(numbered_list(4)));
    EXPECT_EQ(read_all(GroupTable{numbered(0), numbered(1)}), numbered_list(2));
}

// Seeded random pushes, edits and erasures, with a copy kept after every step as undo keeps a
// version: each table and each kept copy must read back as a plain list given the same steps.
TEST(GroupTable, RandomStepsMatchAPlainListInEveryVersion) {
    std::mt19937 rng(107);
    GroupTable t;
    std::vector<Group> list;
    std::vector<std::pair<GroupTable, std::vector<Group>>> versions;
    for (std::size_t step = 0; step < 3000; ++step) {
        const unsigned op = rng() % 10;
        if (op < 5 || list.empty()) {
            Group g = numbered(step);
            t.push_back(g);
            list.push_back(std::move(g));
        } else if (op < 7) {
            const std::size_t i = rng() % list.size();
            t[i].members.push_back(Handle(step));
            list[i].members.push_back(Handle(step));
        } else if (op < 9) {
            const std::size_t i = rng() % list.size();
            auto next = t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            ASSERT_TRUE(i == list.size() ? next == t.end() : *next == list[i]) << "the position after " << i;
        } else {
            const std::size_t mod = 2 + rng() % 30;
            const auto pick = [mod](const Group& g) { return g.members.front().value() % mod == 0; };
            EXPECT_EQ(t.erase_if(pick), static_cast<std::size_t>(std::erase_if(list, pick)));
        }
        ASSERT_EQ(t.size(), list.size());
        if (step % 50 == 0) {
            ASSERT_EQ(read_all(t), list) << "step " << step;
        }
        versions.emplace_back(t, list);
    }
    for (const auto& [table, want] : versions) {
        ASSERT_EQ(table.size(), want.size());
        ASSERT_TRUE(std::equal(table.begin(), table.end(), want.begin()));
    }
    // Erasing leaves no run of near-empty chunks behind: each small chunk sits beside one too
    // full to take it.
    const auto slices = t.chunk_slices();
    for (std::size_t k = 0; k + 1 < slices.size(); ++k) {
        const std::size_t a = slices[k].chunk->size();
        const std::size_t b = slices[k + 1].chunk->size();
        EXPECT_TRUE(std::min(a, b) >= GroupTable::kChunk / 4 || a + b > GroupTable::kChunk) << a << " beside " << b;
    }
}
