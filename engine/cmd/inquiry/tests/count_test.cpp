// COUNT, COUNTLIST and COUNTTABLE.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/tables/block.hpp"
#include "engine/tests/kit.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

using brivok_doc::Space;
using brivok_doc::tables::Block;

// The reference is not yet in any drawing; the caller adds it to a space or to a block. With cols
// and rows left at 1 it stands for a single item, otherwise for cols times rows of them.
ent::Insert ref(std::string block, double x = 0, std::uint32_t cols = 1, std::uint32_t rows = 1) {
    ent::Insert i;
    i.block = std::move(block);
    i.insert = {x, 0, 0};
    i.cols = cols;
    i.rows = rows;
    return i;
}

// A block holding references to the given names.
void define(Session& s, const std::string& name, const std::vector<std::string>& inner) {
    auto block = std::make_shared<Block>(name);
    // Each new name raises blocks.size() by one and so moves the start of the next block's handles
    // up by 100. Blocks defined one after another therefore get separate handles as long as none
    // holds more than 100 references; the largest here holds 16.
    std::uint64_t h = 0x9000 + s.doc().value()->blocks.size() * 100;
    for (const auto& n : inner) EXPECT_TRUE(block->entities.push(ent::Entity{Handle{++h}, {}, ref(n)}));
    // Inner references are plain names, so a block may name one that is defined later or even
    // itself, which the cycle tests rely on. Defining a name again replaces the earlier block.
    s.doc_mut().value()->blocks[name] = std::move(block);
}

// Three references to B, each holding two references to C.
Session nested_session() {
    Session s = view_session();
    define(s, "C", {});
    define(s, "B", {"C", "C"});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.add_entity(ref("B", i)));
    return s;
}

// The tally multiplies down the nesting: 3 references to B, each with 2 to C, give 6 of C and a
// total of 9. "nested" lists C alone because every B is placed directly in the space.
TEST(Count, NestedTally) {
    Session s = nested_session();
    const Json r = draw::run(s, "count", "{}");
    EXPECT_EQ(r["blocks"], (Json{{"B", 3}, {"C", 6}}));
    EXPECT_EQ(r["nested"], (Json{{"C", 6}}));
    EXPECT_EQ(r["spaces"], (Json{{"Model", {{"B", 3}, {"C", 6}}}}));
    EXPECT_EQ(r["total"], 9);
    EXPECT_EQ(r["truncated"], false);
    EXPECT_EQ(r["message"], "Block references in model space:\n  B: 3\n  C: 6 (6 nested)\n  Total: 9");

    // With nesting off, only the references placed in the space itself are counted, so C
    // disappears and the total drops from 9 to 3.
    const Json flat = draw::run(s, "count", R"({"nested":false})");
    EXPECT_EQ(flat["blocks"], (Json{{"B", 3}}));
    EXPECT_EQ(flat["total"], 3);

    // An array reference multiplies; lower-case names file under the definition's name.
    ASSERT_TRUE(s.add_entity(ref("b", 9, 4, 3)));
    // The 4 by 3 array adds 12 to the 3 single references, giving 15 of B, and each of those
    // brings 2 of C, giving 30.
    EXPECT_EQ(draw::run(s, "count", "{}")["blocks"], (Json{{"B", 15}, {"C", 30}}));

    // With nothing to count, the message is a sentence of its own rather than a list with a zero
    // total, and "spaces" is an empty object with no "Model" entry.
    Session empty = view_session();
    const Json none = draw::run(empty, "count", "{}");
    EXPECT_EQ(none["message"], "No block references in model space.");
    EXPECT_EQ(none["total"], 0);
    EXPECT_EQ(none["spaces"], Json::object());
}

TEST(Count, AnonymousSelfAndDeepBlocks) {
    Session s = view_session();
    define(s, "D", {});
    define(s, "*U1", {"D"});
    ASSERT_TRUE(s.add_entity(ref("*U1")));
    Json r = draw::run(s, "count", "{}");
    // The anonymous block *U1 is left out of the result, but what it holds is still counted, and
    // as nested, since D is reached only through it.
    EXPECT_EQ(r["blocks"], (Json{{"D", 1}}));
    EXPECT_EQ(r["nested"], (Json{{"D", 1}}));

    // A block that holds itself is counted once, and the count says it is partial.
    Session self = view_session();
    // The placed reference to S counts once; the S inside it would lead back to the block being
    // expanded, so it is not followed and only sets the partial flag.
    define(self, "S", {"S"});
    ASSERT_TRUE(self.add_entity(ref("S")));
    r = draw::run(self, "count", "{}");
    EXPECT_EQ(r["blocks"], (Json{{"S", 1}}));
    EXPECT_EQ(r["truncated"], true);
    EXPECT_TRUE(std::string(r["message"]).ends_with("\n  (nesting too large: counts are partial)"));
    // Its table is as partial, and says so in both faces: it read as a complete take-off.
    r = draw::run(self, "counttable", R"({"at":[0,0]})");
    EXPECT_EQ(r["message"], "Table of 1 block(s) inserted.\n  (nesting too large: counts are partial)");
    // For a table this flag is about rows that did not fit, unlike the flag of the same name in
    // the count result above, which is true for this drawing. The partial count is told by the
    // message instead.
    EXPECT_EQ(r["truncated"], false) << "no rows were left out";
    // Output gathered so far is dropped, so that the comparison below sees only what the typed
    // command prints, one entry per line.
    self.take_output();
    ASSERT_TRUE(self.script("counttable\n5,5\n"));
    EXPECT_EQ(self.take_output(),
              (std::vector<std::string>{"Table of 1 block(s) inserted.", "  (nesting too large: counts are partial)"}));

    // A chain deeper than the depth limit is cut, and says so; a cycle through two blocks too.
    Session deep = view_session();
    // Builds a chain of 21 blocks, L0 to L20, each holding the next and L20 holding nothing. With
    // L0 placed once, every level reached adds exactly one to the total, so the 16 below is the
    // number of levels counted: L0 to L15.
    for (int i = 20; i >= 0; --i) define(deep, fmt::format("L{}", i), i == 20 ? std::vector<std::string>{} : std::vector<std::string>{fmt::format("L{}", i + 1)});
    ASSERT_TRUE(deep.add_entity(ref("L0")));
    r = draw::run(deep, "count", "{}");
    EXPECT_EQ(r["total"], 16);
    EXPECT_EQ(r["truncated"], true);
    Session two = view_session();
    define(two, "P", {"Q"});
    define(two, "Q", {"P"});
    ASSERT_TRUE(two.add_entity(ref("P")));
    ASSERT_TRUE(two.add_entity(ref("Q")));
    r = draw::run(two, "count", "{}");
    // The placed P counts P and its Q and stops on meeting P again; the placed Q does the same the
    // other way round. Each name thus gets 2.
    EXPECT_EQ(r["blocks"], (Json{{"P", 2}, {"Q", 2}}));
    EXPECT_EQ(r["truncated"], true);
}

// A file may hold blocks whose names differ only in case. Their nested counts were shared (one
// expansion stood for both) and a count of one listed the other's references as found.
TEST(Count, BlocksDifferingOnlyInCase) {
    Session s = view_session();
    define(s, "B", {});
    define(s, "C", {});
    define(s, "P", {"B", "B"});
    define(s, "p", {"C"});
    const Handle big = *s.add_entity(ref("P"));
    const Handle small = *s.add_entity(ref("p", 5));
    const Json r = draw::run(s, "count", "{}");
    // P brings two of B and p brings one of C. If the two shared one expansion, B and C would show
    // the same block's contents twice, for example 4 of B and none of C.
    EXPECT_EQ(r["blocks"], (Json{{"B", 2}, {"C", 1}, {"P", 1}, {"p", 1}}));
    EXPECT_EQ(r["nested"], (Json{{"B", 2}, {"C", 1}}));
    const Json one = draw::run(s, "count", R"({"block":"p"})");
    EXPECT_EQ(one["count"], 1);
    EXPECT_EQ(one["handles"], Json::array({small.hex()}));
    EXPECT_EQ(draw::run(s, "count", R"({"block":"P"})")["handles"], Json::array({big.hex()}));
    // An exact spelling wins, as with p and P above; "c" matches no name exactly and so finds C
    // without regard to case. The handle is that of the placed reference to p, which holds the C,
    // not that of the inner reference.
    EXPECT_EQ(draw::run(s, "count", R"({"block":"c"})")["handles"], Json::array({small.hex()}));
}

TEST(Count, Scopes) {
    Session s = nested_session();
    auto d = s.doc_mut().value();
    ASSERT_TRUE(d->add(Space::paper("Layout1"), {}, ref("C")));
    // COUNTLIST covers the layouts too by default: 6 of C nested in model space and the 1 placed
    // on Layout1 make 7.
    EXPECT_EQ(draw::run(s, "countlist", "{}")["blocks"], (Json{{"B", 3}, {"C", 7}}));
    // The scope word is accepted with blanks around it and in any case, and so is a layout name,
    // as the next check shows. The message then gives the layout's own spelling.
    EXPECT_EQ(draw::run(s, "count", R"({"space":"  ALL "})")["spaces"]["Layout1"], (Json{{"C", 1}}));
    EXPECT_EQ(draw::run(s, "count", R"({"space":"layout1"})")["message"],
              "Block references in layout Layout1:\n  C: 1\n  Total: 1");
    EXPECT_EQ(fails(s, "count", R"({"space":7})"),
              "invalid parameters for `count`: `space` must be current, model, all or a layout name, got 7");
    // The error carries the name of the command that was run, here countlist, though both commands
    // take the same parameters.
    EXPECT_EQ(fails(s, "countlist", R"({"space":"nope"})"), "invalid parameters for `countlist`: no layout named \"nope\"");
    // The first entity in model space is the first reference to B, so a selection of it alone
    // counts 1 of B and its 2 of C. Handles take precedence over "space", even when that asks for
    // all.
    const std::string first = (*s.doc())->model.begin()->get()->handle.hex();
    EXPECT_EQ(draw::run(s, "count", fmt::format(R"({{"handles":["{}"],"space":"all"}})", first))["message"],
              "Block references in the selection:\n  B: 1\n  C: 2 (2 nested)\n  Total: 3");
    // COUNTLIST takes every parameter of COUNT; only its default scope is all spaces.
    const std::string selection = fmt::format(R"({{"handles":["{}"]}})", first);
    EXPECT_EQ(draw::run(s, "countlist", selection), draw::run(s, "count", selection));
    EXPECT_EQ(draw::run(s, "countlist", R"({"block":"c"})"), draw::run(s, "count", R"({"block":"c","space":"all"})"));
    // Highlighting selects only what the current space holds; the count still covers every space.
    Json all = draw::run(s, "count", R"({"block":"C","space":"all","highlight":true})");
    // Handles are those of placed references: the three of B in model space that hold C, and the C
    // placed on Layout1.
    EXPECT_EQ(all["handles"].size(), 4u);
    EXPECT_EQ(s.selection().size(), 3u);
    for (Handle h : s.selection()) EXPECT_TRUE((*s.doc())->model.contains(h));
    // After the switch to Layout1 the same count selects the one reference there, and none of the
    // three in model space.
    ASSERT_TRUE(s.execute("layout.set", Json{{"name", "Layout1"}}));
    draw::run(s, "count", R"({"block":"C","space":"all","highlight":true})");
    ASSERT_EQ(s.selection().size(), 1u);
    EXPECT_FALSE((*s.doc())->model.contains(s.selection().front()));
}

TEST(Count, OneBlockAndAlikeObjects) {
    Session s = nested_session();
    Json r = draw::run(s, "count", R"({"block":"c","highlight":true})");
    EXPECT_EQ(r["block"], "C");
    EXPECT_EQ(r["count"], 6);
    EXPECT_EQ(r["nested"], 6);
    // Six of C are found but only three handles are listed, because each handle is a placed
    // reference to B that holds two of them.
    EXPECT_EQ(r["handles"].size(), 3u);
    EXPECT_EQ(r["message"], "Block C: 6 in model space (6 nested).");
    EXPECT_EQ(s.selection().size(), 3u);
    // A name with no definition is not an error; it counts as 0 and is shown as it was typed.
    EXPECT_EQ(draw::run(s, "count", R"({"block":"Z"})")["message"], "Block Z: 0 in model space.");

    Session c = view_session();
    // Position does not matter for likeness but size does: the circles of radius 1 match at
    // different centres, and the one of radius 2 does not. Of the lines, the two running one unit
    // along X match, while the one running along Y is as long but differs in direction.
    const Handle a = *c.add_entity(ent::Circle{{0, 0, 0}, 1});
    ASSERT_TRUE(c.add_entity(ent::Circle{{5, 5, 0}, 1}));
    ASSERT_TRUE(c.add_entity(ent::Circle{{5, 5, 0}, 2}));
    const Handle line = add_line(c, 0, 0, 1, 0);
    add_line(c, 3, 3, 4, 3);
    add_line(c, 0, 0, 0, 1);
    r = draw::run(c, "count", fmt::format(R"({{"object":"{}"}})", a.hex()));
    EXPECT_EQ(r["count"], 2);
    EXPECT_EQ(r["message"], "Circle: 2 like the selected one in model space.");
    // The object may also be given as a number, the handle's value, instead of hex text.
    EXPECT_EQ(draw::run(c, "count", fmt::format(R"({{"object":{}}})", line.value()))["count"], 2);
    EXPECT_EQ(fails(c, "count", R"({"object":"xyz"})"), "invalid parameters for `count`: `object`: \"xyz\" is not an object handle");
    EXPECT_EQ(fails(c, "count", R"({"object":1.5})"), "invalid parameters for `count`: `object`: 1.5 is not an object handle");
    // FFFF reads as a valid handle, so it passes the form check that the two values above fail,
    // and is refused only because the drawing holds no such object.
    EXPECT_EQ(fails(c, "count", R"({"object":"FFFF"})"), "invalid parameters for `count`: no object with handle FFFF");
}

// A picked array is known by the block it repeats, not by its anonymous block.
TEST(Count, PickedArrayCountsItsBlock) {
    Session s = view_session();
    define(s, "TERM", {});
    define(s, "FUSE", {});
    // As an associative array keeps it: the items refer to a block holding the source.
    define(s, "*U1", {"TERM"});
    // The picked array *U2 holds 16 references to *U1, each holding one TERM, so the named block
    // lies two anonymous levels down. With the TERM placed on its own the count is 17, of which 16
    // are nested.
    define(s, "*U2", std::vector<std::string>(16, "*U1"));
    const Handle array = *s.add_entity(ref("*U2"));
    ASSERT_TRUE(s.add_entity(ref("TERM", 20)));
    Json r = draw::run(s, "count", fmt::format(R"({{"object":"{}"}})", array.hex()));
    EXPECT_EQ(r["block"], "TERM");
    EXPECT_EQ(r["count"], 17);
    EXPECT_EQ(r["message"], "Block TERM: 17 in model space (16 nested).");

    // Holding several named blocks, it counts the one it holds most of.
    define(s, "*U3", {"FUSE", "TERM", "TERM"});
    // *U3 holds two of TERM against one of FUSE, so TERM is chosen although FUSE comes first in
    // the block.
    const Handle mixed = *s.add_entity(ref("*U3"));
    EXPECT_EQ(draw::run(s, "count", fmt::format(R"({{"object":"{}"}})", mixed.hex()))["block"], "TERM");

    ASSERT_TRUE(s.cmdline("count"));
    s.take_output();
    ASSERT_TRUE(s.feed(Input::handles({array})));
    // The pick at the prompt takes the same route as the "object" parameter. The two of TERM in
    // *U3 have since raised the count from 17 to 19, and the nested part from 16 to 18.
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Block TERM: 19 in model space (18 nested)."});
}

TEST(Count, Typed) {
    Session s = nested_session();
    s.take_output();
    // The second, empty line accepts the default List at the prompt, which reports on the current
    // space.
    ASSERT_TRUE(s.script("count\n\n"));
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Block references in model space:", "  B: 3", "  C: 6 (6 nested)", "  Total: 9"}));
    ASSERT_TRUE(s.script("count\ns\n"));
    EXPECT_EQ(s.take_output().front(), "Block references in all spaces:");
    const Handle circle = *s.add_entity(ent::Circle{{0, 0, 0}, 1});
    ASSERT_TRUE(s.cmdline("count"));
    EXPECT_EQ(s.prompt_text(), "Select object to count or [List/Spaces] <List>");
    s.take_output();
    ASSERT_TRUE(s.feed(Input::handles({circle})));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Circle: 1 like the selected one in model space."});
    // Picking an object at the prompt also leaves the objects counted as the selection, without a
    // highlight parameter.
    EXPECT_EQ(s.selection(), std::vector<Handle>{circle});
}

TEST(CountTable, InsertsAndUndoes) {
    Session s = nested_session();
    const std::size_t before = (*s.doc())->model.len();
    const Json r = draw::run(s, "counttable", R"({"at":[0,0]})");
    EXPECT_EQ(r["message"], "Table of 2 block(s) inserted.");
    EXPECT_EQ(r["rows"], 2);
    EXPECT_EQ(r["truncated"], false);
    // The whole table is one new entity, whatever its number of rows, and is recorded as a single
    // undo step.
    ASSERT_EQ((*s.doc())->model.len(), before + 1);
    const auto table = (*s.doc())->entity(*Handle::parse_hex(std::string(r["handle"])));
    ASSERT_TRUE(table && table->kind.type() == ent::EntityKind::Type::Table);
    EXPECT_EQ(doc_of(s).undo_stack().back().label, "Count Table");

    Session empty = view_session();
    EXPECT_EQ(fails(empty, "counttable", R"({"at":[0,0]})"), "invalid parameters for `counttable`: No block references in model space.");
    // The same empty drawing gives a different error here, which shows that the missing point is
    // noticed before the lack of references.
    EXPECT_EQ(fails(empty, "counttable"), "invalid parameters for `counttable`: `at` ([x, y]) is required");
    EXPECT_EQ((*empty.doc())->model.len(), 0u);

    s.take_output();
    ASSERT_TRUE(s.script("counttable\n\n"));
    // An empty answer at the point prompt ends the command with no message and no table.
    EXPECT_EQ(s.take_output(), std::vector<std::string>{});
    ASSERT_TRUE(s.script("counttable\n5,5\n"));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Table of 2 block(s) inserted."});
}

// In a metric drawing the table's columns are wide enough for its text: they were the 2.5 meant
// for 0.18 text, so "Block Count" in 2.5 text ran far past a table 5 wide.
TEST(CountTable, MetricColumnsFitTheText) {
    Session s = Session::create();
    s.new_drawing(true);
    define(s, "Chair", {});
    ASSERT_TRUE(s.add_entity(ref("Chair")));
    const Json r = draw::run(s, "counttable", R"({"at":[0,0]})");
    const auto table = (*s.doc())->entity(*Handle::parse_hex(r["handle"].get<std::string>()));
    ASSERT_TRUE(table);
    const auto& t = *table->kind.get_if<ent::EntityKind::Type::Table>();
    ASSERT_EQ(t.colWidths.size(), 2u);
    // The bound is a multiple of the table's own text height, so it holds at any text size; for
    // 2.5 text it asks for more than 25. "Block Count" has 11 characters.
    EXPECT_GT(t.colWidths[0], 10 * t.textHeight);
}

TEST(CountTable, ManyNamesAreReported) {
    // Three names more than a table can list, each placed once; the padded numbers run from N0000
    // to N2000.
    Session s = view_session();
    for (int i = 0; i < 2001; ++i) {
        define(s, fmt::format("N{:04}", i), {});
        ASSERT_TRUE(s.add_entity(ref(fmt::format("N{:04}", i))));
    }
    const Json r = draw::run(s, "counttable", R"({"at":[0,0]})");
    // Beside its title and header rows, so that the table commands can still edit it.
    EXPECT_EQ(r["rows"], 1998);
    EXPECT_EQ(r["truncated"], true);
    EXPECT_EQ(r["message"], "Table of 1998 block(s) inserted.\nOnly the first 1998 of 2001 block names fit in a table.");
    const auto table = (*s.doc())->entity(*Handle::parse_hex(r["handle"].get<std::string>()));
    ASSERT_TRUE(table);
    // The 1998 listed blocks with the title and header rows make 2000 rows in all.
    EXPECT_EQ(table->kind.get_if<brivok_doc::entity::EntityKind::Type::Table>()->rowHeights.size(), 2000u);
}

}  // namespace
}  // namespace brivok_engine::test
