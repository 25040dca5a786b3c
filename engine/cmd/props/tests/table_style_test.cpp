// TABLESTYLE: creating and changing table styles, their cell styles and the current one.
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/props/tests/support.hpp"
#include "engine/session.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::props;

namespace {

// Runs the `tablestyle` command against new sessions and checks both its answer text and the
// drawing it leaves behind. Snapshots of the whole drawing are compared with the drawing after a
// listing or a refused call, so a partial write shows up even where no single field is checked.
// The index passed to style_at is the table order: in these tests 0 is the Standard style a new
// session starts with and 1 is the first style a test adds.
const brivok_doc::tables::TableStyle& style_at(const Session& s, std::size_t i) { return drawing(s).table_styles.at(i); }

}  // namespace

TEST(TableStyleCommand, CreatesChangesAndMakesCurrent) {
    Session s = Session::create();
    const auto fresh = *s.doc();
    EXPECT_EQ(answer(s, "tablestyle"),
              R"({"current":"Standard","styles":[{"header":true,"margin":0.06,"name":"Standard","textHeight":0.18,"title":true}]})");
    EXPECT_EQ(*s.doc(), fresh);  // a listing changes nothing

    // The blanks around the name are trimmed, and a call without `current` makes the style
    // current.
    ASSERT_TRUE(run(s, "tablestyle", R"({"name":"  Grid  "})"));
    ASSERT_EQ(drawing(s).table_styles.size(), 2u);
    EXPECT_EQ(style_at(s, 1).name, "Grid");
    EXPECT_EQ(drawing(s).header.str("CTABLESTYLE", ""), "Grid");

    // The same style under another case; margin 0 is taken, wrong values are refused.
    ASSERT_TRUE(run(s, "tablestyle", R"({"name":"grid","textHeight":0.25,"margin":0,"title":false})"));
    const auto kept = *s.doc();
    // Each pair holds the parameters and the tail of the expected refusal. The 1e300 rows are
    // finite and above zero, so only the upper limit can refuse them.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"name":"grid","header":"no"})", "`header` (true/false) is required"},
        {R"({"name":"grid","current":"yes"})", "`current` (true/false) is required"},
        {R"({"name":"grid","textHeight":0})", "`textHeight` must be above 0 and at most 1e9"},
        {R"({"name":"grid","textHeight":1e300})", "`textHeight` must be above 0 and at most 1e9"},
        {R"({"name":"grid","margin":-1})", "`margin` must be 0 or more and at most 1e9"},
        {R"({"name":"grid","margin":1e300})", "`margin` must be 0 or more and at most 1e9"},
    };
    for (const auto& [params, why] : refusals) {
        EXPECT_EQ(answer(s, "tablestyle", params), fmt::format("invalid parameters for `tablestyle`: {}", why)) << params;
    }
    EXPECT_EQ(*s.doc(), kept);
    ASSERT_EQ(drawing(s).table_styles.size(), 2u);
    // The stored name keeps the spelling it was created with, while the header below takes the
    // spelling of the latest call, "grid".
    EXPECT_EQ(style_at(s, 1).name, "Grid");
    EXPECT_EQ(style_at(s, 1).textHeight, 0.25);
    EXPECT_EQ(style_at(s, 1).margin, 0.0);
    EXPECT_FALSE(style_at(s, 1).title);
    // No accepted call gave `header`, so it still has the value a new style starts with.
    EXPECT_TRUE(style_at(s, 1).header);
    EXPECT_EQ(drawing(s).header.str("CTABLESTYLE", ""), "grid");

    // With `current` false the third style is added and the header stays on "grid".
    ASSERT_TRUE(run(s, "tablestyle", R"({"name":"Lines","current":false})"));
    EXPECT_EQ(drawing(s).table_styles.size(), 3u);
    EXPECT_EQ(drawing(s).header.str("CTABLESTYLE", ""), "grid");
    EXPECT_EQ(answer(s, "tablestyle", R"({"name":5})"), "invalid parameters for `tablestyle`: `name` (text) is required");
}

TEST(TableStyleCommand, CellStylesAndRefusals) {
    Session s = Session::create();
    ASSERT_TRUE(run(s, "tablestyle", R"({"name":"Grid","cellStyle":{"name":"Totals","align":"MC","style":"Standard"}})"));
    EXPECT_TRUE(style_at(s, 1).has_cell_style("Totals"));
    // "MC" is middle centre: counted row by row from the top left, TL is 1, ML is 4 and MC is 5.
    EXPECT_EQ(style_at(s, 1).cell_style("Totals").align, 5);
    EXPECT_TRUE(style_at(s, 0).cellStyles.empty());

    // A refused cell style fails the command and adds no table style.
    const auto before = *s.doc();
    // The refusal carries the id `tablestyle.cellstyle`, which tells a bad cell style from a bad
    // table style. "New" is itself a valid name, so the comparison below fails if the style is
    // added before its cell style is checked.
    EXPECT_EQ(answer(s, "tablestyle", R"({"name":"New","cellStyle":{"name":"T","fill":true}})"),
              "invalid parameters for `tablestyle.cellstyle`: invalid fill true");
    EXPECT_EQ(*s.doc(), before);
    // Names the drawing files could not keep.
    for (const char* name : {"a|b", "x<y", "semi;colon", "back`quote"}) {
        EXPECT_EQ(answer(s, "tablestyle", fmt::format(R"({{"name":"{}"}})", name)),
                  "invalid parameters for `tablestyle`: bad style name")
            << name;
    }
    // Length alone refuses this name, as its 256 letters are all plain.
    EXPECT_EQ(answer(s, "tablestyle", fmt::format(R"({{"name":"{}"}})", std::string(256, 'n'))),
              "invalid parameters for `tablestyle`: bad style name");
    EXPECT_EQ(*s.doc(), before);
}
