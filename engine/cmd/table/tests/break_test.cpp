// Splitting tables into parts: `table.break` and TABLEBREAK.
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/cmd/table/tests/formula_support.hpp"
#include "engine/cmd/table/tests/table_support.hpp"
#include "engine/session.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::tables;
namespace ent = brivok_doc::entity;
using brivok_doc::tables::tablebreak::BreakDirection;
using brivok_doc::tables::tablebreak::TableBreak;

namespace {

// Ten rows 1 high.
Handle ten_rows(Session& s) {
    Table t = grid(std::vector<std::vector<std::string>>(10, {"x"}));
    // Fixes the total height at exactly 10, so the part counts expected below follow from the
    // heights alone.
    t.rowHeights.assign(10, 1.0);
    return *s.add_entity(ent::EntityKind(std::move(t)));
}

// Takes `params` by value, so the handle is added to a copy. A refusal is recorded as a test
// failure and gives back an empty Json.
Json run(Session& s, Handle h, Json params) {
    params["handle"] = h.hex();
    auto r = s.execute("table.break", params);
    EXPECT_TRUE(r) << params.dump() << (r ? "" : r.error().text());
    return r ? *r : Json();
}

// The document is captured before the command runs and compared afterwards, so a refusal that
// still changed something fails the test as well.
std::string fail(Session& s, Handle h, Json params) {
    params["handle"] = h.hex();
    const auto before = *s.doc();
    auto r = s.execute("table.break", params);
    EXPECT_FALSE(r) << params.dump();
    EXPECT_EQ(*s.doc(), before);
    return r ? std::string() : r.error().text();
}

}  // namespace

TEST(TableBreak, SettingsAndParts) {
    Session s = Session::create();
    const Handle h = ten_rows(s);
    // A positive height switches the split on.
    EXPECT_EQ(run(s, h, Json{{"height", 5}}).at("parts"), 2);
    // Fields not set here keep their defaults, so the comparison also proves that giving `height`
    // alone touches nothing but the height and the switch.
    TableBreak want;
    want.enabled = true;
    want.height = 5;
    EXPECT_EQ(table_at(s, h).breaks, want);
    // The split stays on unless switched off; null leaves the height.
    EXPECT_EQ(run(s, h, Json{{"height", nullptr}, {"direction", " Down "}, {"heights", {2, 3}}})
                  .at("parts"),
              3);
    // Three parts: 2 and 3 high from `heights`, then the remaining 5 rows under the height of 5
    // that null left in place. The direction word is accepted despite its capital and spaces.
    want.direction = BreakDirection::Down;
    want.heights = {2, 3};
    EXPECT_EQ(table_at(s, h).breaks, want);
    // A list of more than 1000 heights is cut to 1000 rather than refused, and the direction, not
    // given this time, stays Down.
    std::vector<double> many(1500, 1.0);
    run(s, h, Json{{"heights", many}});
    EXPECT_EQ(table_at(s, h).breaks->heights.size(), 1000u);
    EXPECT_EQ(table_at(s, h).breaks->direction, BreakDirection::Down);
    // An offset is written straight into the entity so that both values of `resetPositions` have
    // something to act on: false must keep it, true must clear it.
    auto with_offsets = table_at(s, h);
    with_offsets.breaks->offsets = {{1, 1}};
    (*s.doc_mut())->modify_entity(h, [&](ent::Entity& e) { e.kind = ent::EntityKind(with_offsets); });
    run(s, h, Json{{"resetPositions", false}});
    EXPECT_EQ(table_at(s, h).breaks->offsets.size(), 1u);
    // An empty `heights` clears the list, whereas leaving the key out keeps it. 1e12 is still an
    // accepted height; 1.5e12 is refused in the next test.
    run(s, h, Json{{"resetPositions", true}, {"heights", Json::array()}, {"direction", "r"}, {"height", 1e12}});
    EXPECT_TRUE(table_at(s, h).breaks->offsets.empty());
    EXPECT_TRUE(table_at(s, h).breaks->heights.empty());
    // Back to the defaults: the record goes.
    EXPECT_EQ(run(s, h, Json{{"enabled", false}, {"height", 0}}).at("parts"), 1);
    EXPECT_FALSE(table_at(s, h).breaks.has_value());
}

TEST(TableBreak, Refusals) {
    Session s = Session::create();
    const Handle h = ten_rows(s);
    struct Case {
        Json params;
        const char* message;
    };
    // The refused value is quoted as JSON, so a double keeps its ".0" and a string its quotes,
    // while a direction is quoted trimmed and in lower case.
    for (const Case& c : std::initializer_list<Case>{
             {Json{{"height", 1.5e12}}, "invalid height: 1500000000000.0"},
             {Json{{"height", -2}}, "invalid height: -2"},
             {Json{{"height", "5"}}, "invalid height: \"5\""},
             {Json{{"spacing", -1}}, "invalid spacing: -1"},
             {Json{{"heights", 3}}, "invalid heights: 3"},
             {Json{{"heights", {2, -1}}}, "`heights` must be non-negative numbers"},
             {Json{{"direction", " Up "}}, "invalid direction up (right, left, down)"},
             // A present flag or direction of the wrong type is refused, not taken as absent.
             {Json{{"enabled", "no"}}, "`enabled` (true/false) is required"},
             {Json{{"direction", 7}}, "`direction` (text) is required"}}) {
        EXPECT_EQ(fail(s, h, c.params), std::string("invalid parameters for `table.break`: ") + c.message);
    }
}

TEST(TableBreak, Typed) {
    Session s = Session::create();
    const Handle h = ten_rows(s);
    ASSERT_TRUE(s.cmdline("table.break"));
    EXPECT_EQ(s.prompt_text(), "Select a table");
    // A point on no table (typed coordinates at this prompt pick objects instead).
    ASSERT_TRUE(s.feed(Input::point({9, 9})));
    EXPECT_EQ(last_line(s), "No table there.");
    ASSERT_TRUE(s.feed(Input::point({0.5, -0.5})));
    EXPECT_EQ(s.prompt_text(), "Enter maximum part height or [Off]");
    for (const char* bad : {"0", "-3"}) {
        ASSERT_TRUE(s.cmdline(bad));
        EXPECT_EQ(last_line(s), "Requires a positive number or Off.");
    }
    // The refusals above left the prompt open, so this answers the same command: 10 rows at most 4
    // high make parts of 4, 4 and 2.
    ASSERT_TRUE(s.cmdline("4"));
    EXPECT_EQ(last_line(s), "Table in 3 part(s).");
    EXPECT_TRUE(table_at(s, h).breaks->enabled);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Table Breaks");
    // The second round switches off a table that is already off, and still reports one part.
    for (const char* off : {"o", " OFF "}) {
        ASSERT_TRUE(s.cmdline("table.break"));
        ASSERT_TRUE(s.cmdline("0.5,-0.5"));
        ASSERT_TRUE(s.cmdline(off));
        EXPECT_EQ(last_line(s), "Table in 1 part(s).");
    }
    // Off clears the flag but keeps the record, unlike the return to defaults in the first test.
    EXPECT_FALSE(table_at(s, h).breaks->enabled);
    // An empty answer at the height prompt must leave the document as it was.
    const auto before = *s.doc();
    for (const char* l : {"table.break", "0.5,-0.5", ""}) ASSERT_TRUE(s.cmdline(l));
    EXPECT_EQ(*s.doc(), before);
}
