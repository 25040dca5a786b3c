// Undo and redo give the groups back exactly, over a table long enough to span several of the
// group table's shared chunks.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/tables/group.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;

namespace group_undo_test {

using brivok_doc::tables::Group;

std::vector<Group> groups_now(const Session& s) {
    const auto& t = (*s.doc())->groups;
    return {t.begin(), t.end()};
}

// Whether undo (redo) took a step back (forward).
bool undone(Session& s) {
    auto r = s.undo();
    return r && r->has_value();
}
bool redone(Session& s) {
    auto r = s.redo();
    return r && r->has_value();
}

// A session with `lines` lines (handles 100, 101, ...) and, made one GROUP at a time, `groups`
// groups: group i holds lines i and i + 1, and every fifth is named.
Session grouped(std::size_t lines, std::size_t groups, std::vector<std::vector<Group>>& steps) {
    Session s = session();
    for (std::size_t i = 0; i < lines; ++i) {
        add(s, ent::Line{{0, static_cast<double>(i), 0}, {1, static_cast<double>(i), 0}});
    }
    steps.push_back(groups_now(s));
    for (std::size_t i = 0; i < groups; ++i) {
        Json p{{"handles", Json::array({Handle(0x100 + i).hex(), Handle(0x101 + i).hex()})}};
        if (i % 5 == 0) p["name"] = fmt::format("N{}", i);
        run(s, "group", p);
        steps.push_back(groups_now(s));
    }
    return s;
}

}  // namespace group_undo_test

using namespace group_undo_test;

TEST(GroupUndo, EveryGroupStepUndoesAndRedoesExactly) {
    std::vector<std::vector<Group>> steps;
    Session s = grouped(200, 150, steps);
    ASSERT_EQ(steps.back().size(), 150u);
    for (std::size_t k = steps.size() - 1; k-- > 0;) {
        ASSERT_TRUE(undone(s));
        ASSERT_EQ(groups_now(s), steps[k]) << "undone back to " << k << " groups";
    }
    for (std::size_t k = 1; k < steps.size(); ++k) {
        ASSERT_TRUE(redone(s));
        ASSERT_EQ(groups_now(s), steps[k]) << "redone up to " << k << " groups";
    }
}

TEST(GroupUndo, ChangesToSomeGroupsUndoAndRedoExactly) {
    struct Case {
        const char* name;
        const char* id;
        const char* params;
        std::size_t groups_after;
    };
    const Case cases[] = {
        {"ungroup one in the middle", "ungroup", R"({"name":"N70"})", 149},
        {"ungroup the first and one in the last chunk", "ungroup", R"({"name":["N0","N145"]})", 148},
        // Line 0x140 is in groups 63 and 64, on both sides of a chunk boundary.
        {"erase a member of two groups", "erase", R"({"handles":["140"]})", 150},
        // Group 0 holds only 100 and 101: it goes, and group 1 keeps 102.
        {"erase every member of a group", "erase", R"({"handles":["100","101"]})", 149},
        {"rename", "groupedit", R"({"name":"N65","rename":"Renamed"})", 150},
        {"remove a member", "groupedit", R"({"name":"N130","remove":["182"]})", 150},
        {"remove every member", "groupedit", R"({"name":"N145","remove":["191","192"]})", 149},
    };
    std::vector<std::vector<Group>> steps;
    Session s = grouped(200, 150, steps);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Group> before = groups_now(s);
        run(s, c.id, c.params);
        const std::vector<Group> after = groups_now(s);
        EXPECT_EQ(after.size(), c.groups_after);
        EXPECT_NE(after, before);
        ASSERT_TRUE(undone(s));
        EXPECT_EQ(groups_now(s), before);
        ASSERT_TRUE(redone(s));
        EXPECT_EQ(groups_now(s), after);
        ASSERT_TRUE(undone(s));
    }
    EXPECT_EQ(groups_now(s), steps.back());
}
