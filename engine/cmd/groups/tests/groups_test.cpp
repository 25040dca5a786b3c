// Group records and operations, the upkeep after every command, and the group commands' faces.
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <unistd.h>

#include "doc/foreign.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/msg.hpp"
#include "engine/cmd/groups/pick.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/file_hooks_support.hpp"
#include "engine/tests/kit.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace groups = brivok_engine::cmd::groups;
using brivok_doc::tables::Group;

namespace {

// A session with `n` lines (handles 100, 101, ...).
Session with_lines(int n) {
    Session s = session();
    for (int i = 0; i < n; ++i) {
        // The doubled braces are literal braces to fmt. Line i runs from (0, i) to (1, i), and
        // each is drawn by a command of its own.
        EXPECT_TRUE(s.execute("line", Json::parse(fmt::format(R"({{"points":[[0,{0}],[1,{0}]]}})", i))));
    }
    return s;
}

// The reference points into the drawing the session holds now, so call this again after each
// command instead of keeping the result.
const brivok_doc::tables::GroupTable& all(const Session& s) { return (*s.doc())->groups; }

// Writes the list directly, past the checks of the group commands, so tests can set up records
// that create would refuse.
void set_groups(Session& s, std::vector<Group> list) { (*s.doc_mut())->groups = std::move(list); }

}  // namespace

TEST(GroupUpkeep, DropsDeadMembersAfterCommands) {
    Session s = with_lines(4);
    run(s, "group", R"({"handles":["100","101"]})");
    run(s, "group", R"({"name":"B","handles":["101","102"]})");
    // C has 101 as its only member, so it is the one group the erase leaves empty.
    run(s, "group", R"({"name":"C","handles":["101"]})");
    run(s, "erase", R"({"handles":["101"]})");
    ASSERT_EQ(all(s).size(), 2u) << "the erased object's handle left all three groups, C went with it";
    EXPECT_EQ(hex(all(s)[0].members), (std::vector<std::string>{"100"}));
    EXPECT_EQ(all(s)[1].name, "B");
    EXPECT_EQ(hex(all(s)[1].members), (std::vector<std::string>{"102"}));
    // Undo brings the removed group back with every member.
    ASSERT_TRUE(s.undo());
    // A single undo is enough, so the upkeep belongs to the same step as the erase that caused it.
    ASSERT_EQ(all(s).size(), 3u);
    EXPECT_EQ(hex(all(s)[2].members), (std::vector<std::string>{"101"}));
}

TEST(GroupUpkeep, RebuildKeepsOrderFlagsAndRepeats) {
    Session s = with_lines(3);
    // This line lives on a layout, so the upkeep has to look beyond model space to keep it as a
    // member.
    auto paper = (*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, ent::Line{{0, 0, 0}, {1, 1, 0}});
    ASSERT_TRUE(paper);
    set_groups(s, {Group{"A", "first", {Handle(0x100), Handle(0x100), *paper}, false},
                   Group{"Gone", "", {Handle(0x999)}, true}, Group{"Empty", "", {}, true},
                   Group{"Z", "", {Handle(0x102)}, true}});
    // A command that leaves the drawing the same value cleans nothing.
    run(s, "groups.list", "{}");
    EXPECT_EQ(all(s).size(), 4u);
    // Drawing a line has nothing to do with groups, yet it changes the drawing, and that is enough
    // for the upkeep to run.
    run(s, "line", R"({"points":[[5,5],[6,6]]})");
    ASSERT_EQ(all(s).size(), 2u);
    // The whole record is compared: the repeated handle, the description and the cleared flag must
    // all survive, so the upkeep may not merge repeats the way existing does.
    EXPECT_EQ(all(s)[0], (Group{"A", "first", {Handle(0x100), Handle(0x100), *paper}, false}));
    EXPECT_EQ(all(s)[1].name, "Z");
}

namespace {

// Two lines and three groups as a file may hold them: one whole, one whose members are gone and
// one left empty (a group whose members were all erased is written so).
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read_stale_groups(std::span<const std::uint8_t>,
                                                                                   std::string_view,
                                                                                   std::vector<std::string>&) {
    auto d = brivok_engine::test::lines_drawing(2);
    d->groups = std::vector<Group>{Group{"Kept", "", {Handle(0x100)}, true}, Group{"Gone", "", {Handle(0x999)}, true},
                                   Group{"*A1", "", {}, true}};
    return d;
}

}  // namespace

TEST(GroupUpkeep, OpeningCleansWithoutAnUnsavedChange) {
    // The hook replaces the file reader, and read_stale_groups ignores its arguments, so the bytes
    // on disk only have to exist.
    brivok_engine::test::FileHooks hooks{cmd::kit::IoHooks{.read = &read_stale_groups}};
    // The process number keeps test runs going on at the same time from sharing one file.
    const auto path = std::filesystem::temp_directory_path() / fmt::format("brivok_stale_groups_{}.dxf", ::getpid());
    std::ofstream(path) << "stale";
    Session s = session();
    ASSERT_TRUE(s.execute("open", Json{{"path", path.string()}}));
    // Removed before the checks, so a failing one does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(all(s).size(), 1u);
    EXPECT_EQ(all(s)[0].name, "Kept");
    const DocState& opened = **s.state();
    EXPECT_FALSE(opened.modified()) << "the cleaning is how the file reads, not an edit";
    EXPECT_EQ(opened.undo_depth(), 0u);
    // An edit that takes the last member is a change as any other.
    run(s, "erase", R"({"handles":["100"]})");
    EXPECT_TRUE(all(s).empty());
    EXPECT_TRUE((**s.state()).modified());
    // Undo returns to the state as opened, so the drawing counts as unmodified again, and the
    // group is back.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(all(s).size(), 1u);
    EXPECT_FALSE((**s.state()).modified());
}

// Every way a group goes (UNGROUP, -GROUP Explode, the last member removed or erased) takes
// what its file kept of it along, so a later group of that name starts clean; undo brings it back.
TEST(GroupUpkeep, GroupsGoneLeaveNoKeptData) {
    Session s = with_lines(4);
    auto kept = std::make_shared<brivok_doc::Foreign>();
    const std::vector<std::string> names = {"A", "B", "*A1", "D"};
    // Each group gets one kept entry under its identity name; the loop at the end looks for these
    // same four.
    for (const std::string& n : names) kept->by_name[{"NOD/ACAD_GROUP", brivok_doc::identity_name(n)}].xdict = Handle(0x77);
    (*s.doc_mut())->foreign = kept;
    set_groups(s, {Group{"A", "", {Handle(0x100)}, true}, Group{"B", "", {Handle(0x101)}, true},
                   Group{"*A1", "", {Handle(0x102)}, true}, Group{"D", "", {Handle(0x103)}, true}});
    auto keeps = [&](std::string_view n) { return (*s.doc())->foreign->keeps("NOD/ACAD_GROUP", n); };
    // The lower-case name must find group A and also remove what was kept under "A".
    run(s, "ungroup", R"({"name":"a"})");
    run(s, "-group", R"({"option":"explode","name":"B"})");
    run(s, "groupedit", R"({"name":"*A1","remove":["102"]})");
    // This has to be the last command, as the single undo below is meant to bring back D.
    run(s, "erase", R"({"handles":["103"]})");
    EXPECT_TRUE(all(s).empty());
    for (const std::string& n : names) EXPECT_FALSE(keeps(n)) << n;
    // Takes back the erase alone; A went three commands earlier and stays gone, with its kept
    // entry.
    ASSERT_TRUE(s.undo());
    EXPECT_TRUE(keeps("D"));
    EXPECT_FALSE(keeps("A"));
}

TEST(GroupUpkeep, NoCopyWhileEveryMemberLives) {
    Session s = with_lines(2);
    run(s, "group", R"({"handles":["100","101"]})");
    // Holding this pointer keeps the old drawing alive, so a copy could not land at the same
    // address and pass unnoticed.
    const auto before = *s.doc();
    groups::after_command(s, nullptr);
    EXPECT_EQ(s.doc()->get(), before.get());
}

TEST(GroupOps, NamesAndUnnamedNumbers) {
    // The longest name accepted; the cases below add one character to it to cross the limit.
    const std::string at255(255, 'n');
    struct Case {
        std::string name;
        bool valid;
    };
    // The last name holds a control character written as two UTF-8 bytes. Its literal is split
    // because b is a hex digit and would otherwise be read as part of the escape.
    const Case cases[] = {{"Doors", true},   {"inner space", true}, {at255, true},   {at255 + "n", false},
                          {"", false},       {"   ", false},        {"*A1", false},  {"a\tb", false},
                          {"a:b", false},    {"a,b", false},        {"a`b", false},  {"a=b", false},
                          {"a\xc2\x85" "b", false}};
    for (const Case& c : cases) EXPECT_EQ(groups::valid_name(c.name), c.valid) << c.name;

    // With no groups the search loop does not run, and the name comes from the final return.
    EXPECT_EQ(groups::next_unnamed({}), "*A1");
    // Two groups make 2 the highest number worth marking, so the 3 is ignored and 2 is the lowest
    // free one.
    EXPECT_EQ(groups::next_unnamed({Group{"*A1", "", {}, true}, Group{"*A3", "", {}, true}}), "*A2");
    EXPECT_EQ(groups::next_unnamed({Group{"*a1", "", {}, true}}), "*A2");
    // Only the exact spelling takes a number: "*A01", "*A1x" and "A1" leave *A1 free.
    EXPECT_EQ(groups::next_unnamed({Group{"*A01", "", {}, true}, Group{"*A1x", "", {}, true}, Group{"A1", "", {}, true}}),
              "*A1");
    // Three groups, of which 1 and 2 are marked and 99 is too large, so 3 is free. The order of
    // the names in the list does not matter.
    EXPECT_EQ(groups::next_unnamed({Group{"*A2", "", {}, true}, Group{"*A1", "", {}, true}, Group{"*A99", "", {}, true}}),
              "*A3");
}

TEST(GroupOps, HandleArrays) {
    const Json p = Json::parse(R"({"add":["1A",42],"s":"1A","t":[true],"u":["zz"]})");
    // Text is read as hexadecimal and a number by its value, so 42 comes out as 2A.
    EXPECT_EQ(hex(*groups::handles_at(p, "add")), (std::vector<std::string>{"1A", "2A"}));
    // A missing key means no handles, not an error.
    EXPECT_TRUE(groups::handles_at(p, "missing")->empty());
    EXPECT_EQ(groups::handles_at(p, "s").error().text(),
              "invalid parameters for `groupedit`: `s` must be an array of object handles, got \"1A\"");
    EXPECT_EQ(groups::handles_at(p, "t").error().text(),
              "invalid parameters for `groupedit`: `t`: true is not an object handle");
    // Text that is not hexadecimal fails the whole array.
    EXPECT_FALSE(groups::handles_at(p, "u"));
}

TEST(GroupJson, CreateAndRefuse) {
    Session s = with_lines(3);
    // A present optional value of the wrong type is refused, as a missing required one would be.
    EXPECT_EQ(refusal(s, "group", R"({"handles":["100"],"name":"G","selectable":"x"})"),
              "invalid parameters for `group`: `selectable` (true/false) is required");
    EXPECT_EQ(refusal(s, "group", R"({"handles":["102"],"name":7})"),
              "invalid parameters for `group`: `name` (text) is required");
    EXPECT_TRUE(all(s).empty());
    // The dead 999 and the second 100 are dropped, which leaves two members, and the name loses
    // the blanks around it.
    EXPECT_EQ(run(s, "group", R"({"handles":["100","999","100","101"],"name":"  G  "})"),
              Json::parse(R"({"members":2,"name":"G"})"));
    EXPECT_TRUE(all(s)[0].selectable);
    // G takes no number, so the first unnamed group is *A1.
    EXPECT_EQ(run(s, "group", R"({"handles":["102"]})"), Json::parse(R"({"members":1,"name":"*A1"})"));
    // Taken before the refusals to show that none of them leaves an undo step behind.
    const auto undo_depth = (**s.state()).undo_stack().size();
    // The first case differs from G only in case and is still taken. A handle of no object and an
    // empty array end in the same refusal.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"handles":["102"],"name":"g"})", "invalid parameters for `group`: a group named \"g\" already exists"},
        {R"({"handles":["102"],"name":"a:b"})", "invalid parameters for `group`: \"a:b\" is not a valid group name"},
        {R"({"handles":["999"]})", "invalid parameters for `group`: no objects to group"},
        {R"({"handles":[]})", "invalid parameters for `group`: no objects to group"},
    };
    for (const auto& [params, text] : refusals) EXPECT_EQ(refusal(s, "group", params), text);
    EXPECT_EQ(all(s).size(), 2u);
    EXPECT_EQ((**s.state()).undo_stack().size(), undo_depth);
}

TEST(GroupJson, Ungroup) {
    Session s = with_lines(3);
    for (const char* n : {"A", "B", "C"}) run(s, "group", fmt::format(R"({{"name":"{}","handles":["100","101"]}})", n));
    // Blank parts are skipped, and "a" and "A" name the same group, which is reported once. The
    // answer follows the order of the list, not the order asked for.
    EXPECT_EQ(run(s, "ungroup", R"({"name":"c, ,a,A"})"), Json::parse(R"({"ungrouped":["A","C"]})"));
    // A text of commas alone names no group at all, while a blank inside an array is looked up as
    // a name and not found.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"name":",,"})", "the objects are not in a group"},
        {R"({"name":[1]})", "`name` must hold group names"},
        {R"({"name":true})", "`name` must be a group name or an array of names, got true"},
        {R"({"name":[" "]})", "no group named \"\""},
        {R"({"handles":["102"]})", "the objects are not in a group"},
    };
    for (const auto& [params, text] : refusals) {
        EXPECT_EQ(refusal(s, "ungroup", params), std::string("invalid parameters for `ungroup`: ") + text);
    }
    run(s, "group", R"({"name":"D","handles":["101"]})");
    // B was left by the first call and still holds 101, so both groups go, again in list order.
    EXPECT_EQ(run(s, "ungroup", R"({"handles":["101"]})"), Json::parse(R"({"ungrouped":["B","D"]})"));
}

TEST(GroupJson, GroupEdit) {
    Session s = with_lines(4);
    run(s, "group", R"({"name":"G","handles":["100","101"]})");
    run(s, "group", R"({"name":"H","handles":["103"]})");
    // One call adds, removes and renames. 100 is already a member and is not added twice; 101
    // leaves and 102 joins, which makes two.
    EXPECT_EQ(run(s, "groupedit", R"({"name":" g ","add":["102","100"],"remove":["101"],"rename":"g2"})"),
              Json::parse(R"({"members":2,"name":"g2"})"));
    EXPECT_EQ(hex(all(s)[0].members), (std::vector<std::string>{"100", "102"}));
    // Only the case changes. The name is found, but on the group being renamed, so it does not
    // count as taken.
    EXPECT_EQ(run(s, "groupedit", R"({"name":"g2","rename":"G2"})"), Json::parse(R"({"members":2,"name":"G2"})"));
    // In the first case the removal alone would empty the group, but the bad handle in `add`
    // refuses the call before anything is changed.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"name":"G2","add":["999"],"remove":["100","102"]})", "`add`: no object with handle 999"},
        {R"({"name":"G2","rename":"h"})", "\"h\" is not a valid new group name, or a group of that name exists"},
        {R"({"name":"nope "})", "no group named \"nope \""},
        {R"({"add":["100"]})", "`name` is required"},
    };
    for (const auto& [params, text] : refusals) {
        EXPECT_EQ(refusal(s, "groupedit", params), std::string("invalid parameters for `groupedit`: ") + text);
    }
    // Both groups are still there, so no refused call was carried out in part.
    EXPECT_EQ(all(s).size(), 2u);
    // Emptying the group deletes it and leaves nothing to rename; the answer repeats the name as
    // it was asked for.
    EXPECT_EQ(run(s, "groupedit", R"({"name":"g2","remove":["100","102"],"rename":"X"})"),
              Json::parse(R"({"deleted":true,"members":0,"name":"g2"})"));
    EXPECT_EQ(all(s).size(), 1u);
}

TEST(DashGroup, Order) {
    struct Case {
        const char* params;
        const char* members;  // or the refusal
    };
    // `to` is a position in the list after the moved members are taken out. In the first case 101
    // and 102 leave 100 103 104 and go in at 3, the end. In the fourth only three members remain,
    // so position 4 also means the end. Without `count` one member moves.
    const Case cases[] = {
        {R"("from":1,"to":3,"count":2)", "100 103 104 101 102"},
        {R"("from":3,"to":0,"count":2)", "103 104 100 101 102"},
        {R"("from":0,"to":4)", "101 102 103 104 100"},
        {R"("from":0,"to":4,"count":2)", "102 103 104 100 101"},
        {R"("from":4,"to":0,"count":2)", "positions must be within 0-4"},
        {R"("from":0,"to":5)", "positions must be within 0-4"},
        {R"("from":0,"to":1,"count":0)", "positions must be within 0-4"},
        // Whole numbers past the signed range are still positions, only out of range.
        {R"("from":9223372036854775808,"to":0)", "positions must be within 0-4"},
        {R"("from":0,"to":18446744073709551615)", "positions must be within 0-4"},
        {R"("from":1,"to":0,"count":18446744073709551615)", "positions must be within 0-4"},
        {R"("from":1.0,"to":1)", "`from` must be a whole number from 0"},
        {R"("from":-1,"to":1)", "`from` must be a whole number from 0"},
        {R"("from":1,"to":1,"count":"2")", "`count` must be a whole number from 0"},
        {R"("to":1)", "`from` is required"},
        {R"("from":1)", "`to` is required"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh session, since a reordering would change the starting
        // order of the next.
        Session s = with_lines(5);
        run(s, "group", R"({"name":"G","handles":["100","101","102","103","104"]})");
        auto r = s.execute("-group", Json::parse(fmt::format(R"({{"option":"order","name":"G",{}}})", c.params)));
        // A refusal expected but not given, or the other way round, still fails, because the text
        // is compared with the same field in both branches.
        if (r) {
            std::string got;
            for (const auto& h : r->at("members")) {
                if (!got.empty()) got += ' ';
                got += h.template get<std::string>();
            }
            EXPECT_EQ(got, c.members) << c.params;
        } else {
            EXPECT_EQ(r.error().text(), std::string("invalid parameters for `-group`: ") + c.members) << c.params;
        }
    }
}

TEST(DashGroup, OptionsAndListing) {
    Session s = with_lines(3);
    // An option that is no text is refused, not taken for create.
    EXPECT_EQ(refusal(s, "-group", R"({"option":5,"name":"Apple","handles":["100"]})"),
              "invalid parameters for `-group`: `option` (text) is required");
    // Without an option the command creates a group, unlike the empty option text below, which is
    // refused as unknown.
    EXPECT_EQ(run(s, "-group", R"({"name":"Apple","handles":["100"]})"), Json::parse(R"({"name":"Apple"})"));
    run(s, "-group", R"({"name":"b","handles":["101"]})");
    run(s, "-group", R"({"name":"Cherry","handles":["102"]})");
    run(s, "group", R"({"handles":["102"]})");
    const auto names = [&](const char* params) {
        std::string got;
        const Json listed = run(s, "-group", params);
        for (const auto& g : listed.at("groups")) got += g.at("name").template get<std::string>() + ";";
        return got;
    };
    // The option is matched without blanks or case, and commas separate the patterns. *A1 is left
    // out because it starts with a star and not with A.
    EXPECT_EQ(names(R"({"option":" LIST ","name":"A*, b"})"), "Apple;b;");
    // A filter without a single pattern lists everything, as does a missing one.
    EXPECT_EQ(names(R"({"option":"?","name":","})"), "Apple;b;Cherry;*A1;");
    EXPECT_EQ(names(R"({"option":"?"})"), "Apple;b;Cherry;*A1;");
    // Each question mark stands for exactly one character, so only the five letters of Apple fit.
    EXPECT_EQ(names(R"({"option":"?","name":"?????"})"), "Apple;");
    EXPECT_EQ(refusal(s, "-group", R"({"option":""})"), "invalid parameters for `-group`: unknown option ``");
    EXPECT_EQ(refusal(s, "-group", R"({"option":"add","name":"zz"})"),
              "invalid parameters for `-group`: no group named \"zz\"");
    EXPECT_EQ(refusal(s, "-group", R"({"option":"rename","name":"b"})"),
              "invalid parameters for `-group`: `newName` is required");
    EXPECT_EQ(run(s, "-group", R"({"option":"rename","name":"b","newName":"  Banana "})"),
              Json::parse(R"({"name":"Banana"})"));
    // With no value given the flag changes from its default of true to false.
    EXPECT_EQ(run(s, "-group", R"({"option":"selectable","name":"banana"})"), Json::parse(R"({"selectable":false})"));
    // Only 100 is new, as 101 has been in the group since it was created.
    EXPECT_EQ(run(s, "-group", R"({"option":"add","name":"banana","handles":["100","101"]})"),
              Json::parse(R"({"added":1})"));
    // These are the only two members, so the group goes with them.
    EXPECT_EQ(run(s, "-group", R"({"option":"remove","name":"banana","handles":["100","101"]})"),
              Json::parse(R"({"deleted":true,"removed":2})"));
    EXPECT_EQ(run(s, "-group", R"({"option":"explode","name":"cherry"})"), Json::parse(R"({"ungrouped":["Cherry"]})"));
}

TEST(GroupTyped, GroupUngroupGroupEdit) {
    Session s = with_lines(3);
    // Nothing is selected beforehand, so the objects come from the typed "all".
    s.set_selection({});
    // "n" and "d" are followed by the name and the description, which is stored without its
    // blanks; the last, empty entry ends the selection.
    type(s, {"group", "n", "Doors", "d", "  front  ", "all", ""});
    ASSERT_EQ(all(s).size(), 1u);
    EXPECT_EQ(all(s)[0].description, "front");
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ(s.output().back(), "Group \"Doors\" created with 3 object(s).");
    type(s, {"group", "n", "doors"});
    EXPECT_EQ(s.output().back(), "A group named \"doors\" already exists.");
    // The taken name did not end the command: this second name answers the same prompt and is
    // refused in its turn, until cancel leaves it.
    ASSERT_TRUE(s.cmdline("n:x"));
    EXPECT_EQ(s.output().back(), "\"n:x\" is not a valid group name.");
    s.cancel();
    // GROUPEDIT: an unknown option, then removing every member.
    type(s, {"groupedit", "n", "Doors", "frob"});
    EXPECT_EQ(s.output().back(), "Invalid option.");
    // An unknown option leaves GROUPEDIT at its prompt, so the removal can be typed straight on.
    type(s, {"r", "all", ""});
    EXPECT_EQ(s.output().back(), "Group Doors has no objects left and was deleted.");
    EXPECT_TRUE(all(s).empty());
    // UNGROUP takes the pick-first selection: every group holding a selected object.
    run(s, "group", R"({"name":"A","handles":["100"]})");
    run(s, "group", R"({"name":"B","handles":["100","101"]})");
    s.set_selection({Handle(0x100)});
    type(s, {"ungroup"});
    EXPECT_TRUE(all(s).empty());
    // 100 is in both groups, so both go, and B is reported last.
    EXPECT_EQ(s.output().back(), "Group B ungrouped.");
    // The selection was enough: the command finished without asking for anything.
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Ungroup");
}

TEST(GroupTyped, DashGroupOrderAndList) {
    Session s = with_lines(5);
    run(s, "group", R"({"name":"G","description":"row","handles":["100","101","102","103","104"]})");
    // Refused entries are asked for again. 5 and 1.5 fail as the first position, 3.0 passes as 3,
    // and 0 is the target. The count 3 fails because only two members stand from position 3 on.
    type(s, {"-group", "o", "g", "5", "1.5", "3.0", "0", "3"});
    // The last three lines are the refusals of 5, 1.5 and the count 3, so this one belongs to the
    // 5.
    EXPECT_EQ(s.output()[s.output().size() - 3], "Requires a whole number between 0 and 4.");
    EXPECT_EQ(s.output().back(), "Requires a whole number between 1 and 2.");
    type(s, {"2"});
    EXPECT_EQ(s.output().back(), "Group reordered.");
    // 103 and 104 moved to the front, the same result as the parameter call with from 3, to 0 and
    // count 2.
    EXPECT_EQ(hex(all(s)[0].members), (std::vector<std::string>{"103", "104", "100", "101", "102"}));
    type(s, {"-group", "?", ""});
    EXPECT_EQ(s.output().back(), "G: row, 5 object(s), selectable");
    type(s, {"-group", "frob"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    // The prompt is still open after the bad keyword. Enter takes the default, which creates a
    // group, the star asks for an unnamed one, and "last" picks a single object.
    type(s, {"", "*", "", "last", ""});
    EXPECT_EQ(s.output().back(), "Group *A1 created with 1 object(s).");
}

TEST(GroupPick, ExpandsWholeSelectableGroups) {
    Session s = with_lines(5);
    run(s, "group", R"({"name":"A","handles":["100","101","102"]})");
    run(s, "group", R"({"name":"B","handles":["102","103"]})");
    run(s, "group", R"({"name":"C","handles":["104"],"selectable":false})");
    const auto expand = [&](std::vector<Handle> hs) { return hex(groups::pick::expand(s, std::move(hs))); };
    // 101 meets A first and brings 100 and 102; 103 then meets B, whose 102 is already in. The
    // picked handles stay in front.
    EXPECT_EQ(expand({Handle(0x101), Handle(0x103)}), (std::vector<std::string>{"101", "103", "100", "102"}));
    // C is not selectable, so its member brings nothing along.
    EXPECT_EQ(expand({Handle(0x104)}), (std::vector<std::string>{"104"}));
    (*s.doc_mut())->hidden_objects.insert(Handle(0x100));
    // 102 is in both groups, so A comes first by list order and gives 101, as 100 is hidden; then
    // B gives 103.
    EXPECT_EQ(expand({Handle(0x102)}), (std::vector<std::string>{"102", "101", "103"}));
    // The answer 0 shows that the session started with the value 1: without a value only the group
    // bit flips.
    EXPECT_EQ(run(s, "pickstyle", "{}"), Json::parse(R"({"message":"<Group selection off>","value":0})"));
    EXPECT_EQ(expand({Handle(0x102)}), (std::vector<std::string>{"102"}));
    // While GROUPEDIT runs, a pick takes only the picked object.
    run(s, "pickstyle", R"({"value":" 3 "})");
    // Stops where GROUPEDIT waits for the objects to remove, so it is still the running command
    // when expand is called.
    type(s, {"groupedit", "n", "A", "r"});
    EXPECT_EQ(expand({Handle(0x102)}), (std::vector<std::string>{"102"}));
}

TEST(GroupPick, Pickstyle) {
    Session s = session();
    // The number must be written as a whole one: 1.0 is refused although it equals 1, and true is
    // not taken as 1.
    for (const char* bad : {R"({"value":4})", R"({"value":-1})", R"({"value":1.0})", R"({"value":true})",
                            R"({"value":""})", R"({"value":"a"})"}) {
        EXPECT_EQ(refusal(s, "pickstyle", bad), "invalid parameters for `pickstyle`: `value` must be 0, 1, 2 or 3");
    }
    // The zeros add nothing, but the final 4 is past the limit.
    EXPECT_EQ(refusal(s, "pickstyle", R"({"value":"0000000000000000000004"})"),
              "invalid parameters for `pickstyle`: `value` must be 0, 1, 2 or 3");
    // Length alone does not refuse a text: one plus sign and any number of leading zeros still
    // read as 1.
    EXPECT_EQ(run(s, "pickstyle", R"({"value":"+0000000000000000000001"})").at("value"), 1);
    EXPECT_EQ(run(s, "pickstyle", R"({"value":2})"), Json::parse(R"({"message":"<Group selection off>","value":2})"));
    // Flipping the group bit of 2 gives 3, so the other bit is kept.
    EXPECT_EQ(run(s, "pickstyle", "{}").at("value"), 3);
    type(s, {"pickstyle", "002"});
    EXPECT_EQ(s.settings().pickstyle, 2);
    // 7 is refused and the prompt stays open, so the 0 typed next answers the same command and
    // ends it.
    type(s, {"pickstyle", "7"});
    EXPECT_EQ(s.output().back(), "Requires an integer between 0 and 3.");
    type(s, {"0"});
    EXPECT_EQ(s.settings().pickstyle, 0);
    EXPECT_EQ(s.running_command(), nullptr);
}

// Names of the drawing's groups come from files too: every message shows them safe to print.
TEST(GroupMessages, NamesOfGroupsHeldAreShownSafely) {
    namespace m = brivok_engine::cmd::groups::msg;
    // The escape byte ends before the bracket, which is no hex digit, so the rest of the name is
    // plain characters.
    const std::string bad = "A\x1b[2Jb";
    for (const std::string& shown : {m::renamed(bad, bad), m::added_to(1, bad), m::removed_from(1, bad), m::deleted(bad),
                                     m::list_line(bad, bad, 1, true), m::selectable_question(bad, false)}) {
        SCOPED_TRACE(shown);
        // The raw byte may not reach the text; the next check wants it spelled out in visible
        // characters, with the hex digits in upper case.
        EXPECT_EQ(shown.find('\x1b'), std::string::npos);
        EXPECT_NE(shown.find("A\\x1B[2Jb"), std::string::npos);
    }
    // An empty description drops out together with its comma, so the object count follows the name
    // directly.
    EXPECT_EQ(m::list_line("Doors", "", 3, true), "Doors: 3 object(s), selectable");
}
