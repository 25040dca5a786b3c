// TABLE (the maker, the JSON face and the machine), the edit frame with cell addressing, and the
// cell commands table.set and table.formula.
#include <optional>

#include <fmt/format.h>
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
namespace tables = brivok_engine::cmd::tables;
namespace ent = brivok_doc::entity;

namespace {

Handle handle_of(const Json& answer) { return *Handle::parse_hex(answer.at("handle").get<std::string>()); }

Handle add_table(Session& s, const Json& params) {
    auto r = s.execute("table", params);
    EXPECT_TRUE(r) << r.error().text();
    return handle_of(*r);
}

}  // namespace

TEST(TableMake, TitleHeaderAndDataRows) {
    Session s = Session::create();
    const Handle h = add_table(s, Json::parse(R"({"at":[0,0],"title":"T","header":["a","b","c"],"rows":2,"cols":3})"));
    const Table& t = table_at(s, h);
    ASSERT_EQ(t.rowHeights.size(), 4u);
    EXPECT_NEAR(t.rowHeights[0], 0.54, 1e-12);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(t.rowHeights[i], 0.42, 1e-12);
    EXPECT_EQ(t.colWidths, (std::vector<double>{2.5, 2.5, 2.5}));
    EXPECT_EQ(t.cells[0][0].text, "T");
    EXPECT_EQ(t.cells[0][0].merged, (std::pair<std::uint32_t, std::uint32_t>{1, 3}));
    EXPECT_EQ(t.cells[1][2].text, "c");
    EXPECT_TRUE(t.title);
    EXPECT_TRUE(t.header);
    EXPECT_EQ(t.style, "Standard");
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Table...");
}

// A new table's columns keep the default style's proportion to the text: a metric drawing's
// tables took the 2.5 meant for 0.18 text, so their 2.5 text ran far past every column.
TEST(TableMake, DefaultColumnsFollowTheStylesText) {
    struct Case {
        double text_height;
        std::optional<double> given;
        double width;
    };
    const Case cases[] = {{0.18, {}, 2.5}, {2.5, {}, 2.5 * 2.5 / 0.18}, {0.09, {}, 1.25}, {2.5, 10.0, 10.0}};
    for (const Case& c : cases) {
        TableStyle style;
        style.textHeight = c.text_height;
        const Table t = tables::make_table(style, 0, 0, 1, 2, {}, c.given, {}, {}, {});
        ASSERT_EQ(t.colWidths.size(), 2u);
        EXPECT_NEAR(t.colWidths[0], c.width, 1e-12) << c.text_height;
    }

    Session s = Session::create();
    s.new_drawing(true);
    const Table& metric = table_at(s, add_table(s, Json::parse(R"({"at":[0,0],"rows":1,"cols":2})")));
    ASSERT_EQ(metric.colWidths.size(), 2u);
    EXPECT_NEAR(metric.colWidths[0], 2.5 * metric.textHeight / 0.18, 1e-9);
    EXPECT_GT(metric.colWidths[0], 10 * metric.textHeight);
}

TEST(TableMake, CountsFromCellsAndClamping) {
    const TableStyle style;
    // Without a title or header at least one data row; with one, none is needed.
    EXPECT_EQ(tables::make_table(style, 0, 0, 0, 2, {}, {}, {}, {}, {}).rowHeights.size(), 1u);
    const Table titled = tables::make_table(style, 0, 0, 0, 1, {}, {}, std::string(), {}, {});
    ASSERT_EQ(titled.cells.size(), 1u);
    EXPECT_EQ(titled.cells[0][0].merged, (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    EXPECT_EQ(tables::make_table(style, 0, 0, 5000, 0, 1.0, 2.0, {}, {}, {}).rowHeights.size(), 2000u);
    EXPECT_EQ(tables::make_table(style, 0, 0, 1, 999, {}, {}, {}, {}, {}).colWidths.size(), 200u);

    Session s = Session::create();
    const Handle h = add_table(s, Json::parse(R"({"at":"1,2","cells":[["x",12,true],["y"]],"header":["a",3,"c","d"]})"));
    const Table& t = table_at(s, h);
    EXPECT_EQ(t.insert, (brivok_geom::Vec3{1, 2, 0}));
    ASSERT_EQ(t.cells.size(), 3u);
    EXPECT_EQ(t.cells[0][0].text, "a");
    EXPECT_EQ(t.cells[0][1].text, "");
    EXPECT_EQ(t.cells[1][1].text, "12");
    EXPECT_EQ(t.cells[1][2].text, "true");
    EXPECT_EQ(t.cells[2][0].text, "y");
    EXPECT_EQ(t.cells[2][2].text, "");
    EXPECT_FALSE(t.title);
}

TEST(TableMake, Refusals) {
    Session s = Session::create();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"cols":3})", "invalid parameters for `table`: `at` ([x, y]) is required"},
        {R"({"at":[0,0],"cols":201})", "invalid parameters for `table`: rows must be \u2264 2000 and columns 1..=200"},
        {R"({"at":[0,0],"cols":0})", "invalid parameters for `table`: rows must be \u2264 2000 and columns 1..=200"},
        {R"({"at":[0,0],"rows":2001})", "invalid parameters for `table`: rows must be \u2264 2000 and columns 1..=200"},
        {R"({"at":[0,0],"rowHeight":0})", "invalid parameters for `table`: `rowHeight` must be positive"},
        {R"({"at":[0,0],"colWidth":"wide"})", "invalid parameters for `table`: `colWidth` must be positive"},
        {R"({"at":[0,0],"colWidth":-1})", "invalid parameters for `table`: `colWidth` must be positive"},
    };
    for (const auto& [params, want] : cases) EXPECT_EQ(fail(s, "table", Json::parse(params)), want) << params;
    // Counts that are not whole numbers of 0 or more are refused, not taken as absent.
    EXPECT_EQ(fail(s, "table", Json::parse(R"({"at":[0,0],"rows":3.5})")),
              "invalid parameters for `table`: `rows` must be a whole number, 0 or more");
    EXPECT_EQ(fail(s, "table", Json::parse(R"({"at":[0,0],"cols":-1})")),
              "invalid parameters for `table`: `cols` must be a whole number, 0 or more");
    EXPECT_EQ(fail(s, "table", Json::parse(R"({"at":[0,0],"title":7})")),
              "invalid parameters for `table`: `title` (text) is required");
}

TEST(TableMake, TitleAndHeaderRowsCountAgainstTheRowLimit) {
    const TableStyle style;
    EXPECT_EQ(tables::make_table(style, 0, 0, 5000, 1, {}, {}, std::string("T"), std::vector<std::string>{}, {})
                  .rowHeights.size(),
              2000u);
    EXPECT_EQ(tables::make_table(style, 0, 0, 5000, 1, {}, {}, std::string("T"), {}, {}).rowHeights.size(), 2000u);

    Session s = Session::create();
    const std::pair<const char*, const char*> refused[] = {
        {R"({"at":[0,0],"rows":1999,"cols":1,"title":"T","header":["a"]})", "1998"},
        {R"({"at":[0,0],"rows":2000,"cols":1,"title":"T"})", "1999"},
        {R"({"at":[0,0],"rows":2000,"cols":1,"header":["a"]})", "1999"},
    };
    for (const auto& [params, most] : refused) {
        EXPECT_EQ(fail(s, "table", Json::parse(params)),
                  fmt::format("invalid parameters for `table`: rows must be \u2264 {} and columns 1..=200", most));
    }
    // The largest table the command makes can still be edited.
    const Handle h = add_table(s, Json::parse(R"({"at":[0,0],"rows":1998,"cols":1,"title":"T","header":["a"]})"));
    EXPECT_EQ(table_at(s, h).rowHeights.size(), 2000u);
    ASSERT_TRUE(s.execute("table.set", Json{{"handle", h.hex()}, {"row", 1999}, {"col", 0}, {"text", "last"}}));
    EXPECT_EQ(table_at(s, h).cells[1999][0].text, "last");
    EXPECT_EQ(fail(s, "table.insertrow", Json{{"handle", h.hex()}}), "invalid parameters for `table.insertrow`: too many rows");
}

TEST(TableMake, StyleOfANewTable) {
    Session s = Session::create();
    auto& styles = (*s.doc_mut())->table_styles;
    TableStyle big;
    big.name = "Big";
    big.textHeight = 0.3;
    styles.push_back(big);
    (*s.doc_mut())->header.set_str("CTABLESTYLE", "big");
    EXPECT_EQ(tables::style_of(s).name, "Big");
    (*s.doc_mut())->header.set_str("CTABLESTYLE", "missing");
    EXPECT_EQ(tables::style_of(s).name, (*s.doc())->table_styles.front().name);
    EXPECT_EQ(tables::style_of(Session::empty()).name, "Standard");
}

TEST(TableTyped, PromptsCountsAndInsertion) {
    Session s = Session::create();
    ASSERT_TRUE(s.cmdline("table"));
    EXPECT_EQ(s.prompt_text(), "Enter number of columns <5>");
    for (const char* bad : {"0.5", "201", "abc"}) {
        ASSERT_TRUE(s.cmdline(bad));
        EXPECT_EQ(s.output().back(), "Requires an integer between 1 and 200.");
    }
    ASSERT_TRUE(s.cmdline("2.5"));
    EXPECT_EQ(s.prompt_text(), "Enter number of data rows <1>");
    // The style's title and header rows count against the table's 2000 rows.
    ASSERT_TRUE(s.cmdline("1999"));
    EXPECT_EQ(s.output().back(), "Requires an integer between 1 and 1998.");
    ASSERT_TRUE(s.cmdline("2"));
    EXPECT_EQ(s.prompt_text(), "Specify insertion point");
    ASSERT_TRUE(s.cmdline("4,5"));
    ASSERT_EQ((*s.doc())->model.len(), 1u);
    const Table& t = *(*(*s.doc())->model.begin())->kind.get_if<ent::EntityKind::Type::Table>();
    // The default style has title and header rows.
    EXPECT_EQ(t.colWidths.size(), 3u);
    EXPECT_EQ(t.rowHeights.size(), 4u);
    EXPECT_TRUE(t.title && t.header);
    EXPECT_EQ(t.insert, (brivok_geom::Vec3{4, 5, 0}));
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Table...");
}

TEST(TableTyped, DefaultsAndCancel) {
    Session s = Session::create();
    (*s.doc_mut())->table_styles.front().title = false;
    for (const char* l : {"tb", "", "", "0,0"}) ASSERT_TRUE(s.cmdline(l)) << l;
    ASSERT_EQ((*s.doc())->model.len(), 1u);
    const Table& t = *(*(*s.doc())->model.begin())->kind.get_if<ent::EntityKind::Type::Table>();
    EXPECT_EQ(t.colWidths.size(), 5u);
    EXPECT_EQ(t.rowHeights.size(), 2u);
    EXPECT_FALSE(t.title);
    EXPECT_TRUE(t.header);
    for (const char* l : {"table", "", "", ""}) ASSERT_TRUE(s.cmdline(l)) << l;
    EXPECT_EQ(s.output().back(), "*Cancel*");
    EXPECT_EQ((*s.doc())->model.len(), 1u);
}

TEST(TableEdit, FindsTheTable) {
    Session s = Session::create();
    const Handle h = add_table(s, Json::parse(R"({"at":[0,0],"rows":2,"cols":2})"));
    const Handle line = *s.add_entity(ent::Line{{0, 0, 0}, {1, 1, 0}});
    auto text_of = [&](std::size_t r, std::size_t c) { return table_at(s, h).cells[r][c].text; };

    ASSERT_TRUE(s.execute("table.set", Json{{"handle", h.hex()}, {"row", 0}, {"col", 1}, {"text", "hex"}}));
    EXPECT_EQ(text_of(0, 1), "hex");
    ASSERT_TRUE(s.execute("table.set", Json{{"handle", h.value()}, {"row", 1}, {"col", 0}, {"text", "int"}}));
    EXPECT_EQ(text_of(1, 0), "int");
    // Without a handle: the first table of the selection.
    EXPECT_EQ(fail(s, "table.set", Json{{"row", 0}, {"col", 0}, {"text", "x"}}),
              "invalid parameters for `table.set`: `handle` of a table is required");
    s.set_selection({line, h});
    ASSERT_TRUE(s.execute("table.set", Json{{"handle", nullptr}, {"row", 0}, {"col", 0}, {"text", "sel"}}));
    EXPECT_EQ(text_of(0, 0), "sel");
    // A handle that is given but unusable never falls back to the selection.
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", "zz"}, {"row", 0}, {"col", 0}, {"text", "x"}}),
              "invalid parameters for `table.set`: `handle`: \"zz\" is not an object handle (a hex string such as "
              "\"1A2\")");
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", line.hex()}, {"row", 0}, {"col", 0}, {"text", "x"}}),
              "invalid parameters for `table.set`: object is not a table");
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", h.hex()}, {"row", 2}, {"col", 0}}),
              "invalid parameters for `table.set`: cell (2, 0) is outside the 2\u00d72 table");
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", h.hex()}, {"row", 1.0}, {"col", 0}}),
              "invalid parameters for `table.set`: `row` is required");
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", h.hex()}, {"row", 1}, {"col", -1}}),
              "invalid parameters for `table.set`: `col` is required");
}

TEST(TableEdit, NormalisesAndRefusesTablesBeyondTheLimits) {
    Session s = Session::create();
    Table uneven = grid({{"a", "b"}, {"c", ""}});
    uneven.cells[1].resize(1);
    uneven.rowHeights.push_back(0.5);
    const Handle h = *s.add_entity(ent::EntityKind(uneven));
    ASSERT_TRUE(s.execute("table.set", Json{{"handle", h.hex()}, {"row", 2}, {"col", 1}, {"text", "z"}}));
    const Table& t = table_at(s, h);
    ASSERT_EQ(t.cells.size(), 3u);
    for (const auto& row : t.cells) EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(t.cells[2][1].text, "z");

    Table huge = grid({{"a"}});
    huge.rowHeights.assign(2500, 0.5);
    const Handle big = *s.add_entity(ent::EntityKind(huge));
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", big.hex()}, {"row", 0}, {"col", 0}, {"text", "x"}}),
              "invalid parameters for `table.set`: the table has 2500 rows and 1 columns; tables of more than 2000 "
              "rows or 200 columns can't be edited");
    EXPECT_EQ(table_at(s, big).rowHeights.size(), 2500u);
}

TEST(TableEdit, PaperSpaceTablesAndMergedBlocks) {
    Session s = Session::create();
    Table t = grid({{"", "", ""}, {"", "", ""}, {"", "", ""}});
    t.cells[0][0].merged = std::pair{2u, 2u};
    const auto layout = (*s.doc())->layouts.front().name;
    const Handle h = *(*s.doc_mut())->add(brivok_doc::Space::paper(layout), {}, ent::EntityKind(t));
    ASSERT_TRUE(s.execute("table.set", Json{{"handle", h.hex()}, {"row", 1}, {"col", 1}, {"text", "in"}}));
    EXPECT_EQ(table_at(s, h).cells[0][0].text, "in");
    EXPECT_EQ(table_at(s, h).cells[1][1].text, "");

    Table m = grid({{"", "", ""}, {"", "", ""}, {"", "", ""}});
    m.cells[0][2].merged = std::pair{0u, 3u};
    EXPECT_EQ(tables::anchors(m), (std::vector<tables::Block>{{0, 2, 1, 3}}));
    tables::set_anchors(m, {{1, 1, 5, 5}, {2, 2, 1, 1}, {0, 0, 1, 2}, {0, 0, 2, 1}});
    EXPECT_EQ(tables::anchors(m), (std::vector<tables::Block>{{0, 0, 2, 1}, {1, 1, 2, 2}}));
}

TEST(TableSet, TextsAndFormulas) {
    Session s = Session::create();
    const Handle h = add_table(s, Json::parse(R"({"at":[0,0],"cells":[["4",""]]})"));
    auto cell = [&](std::size_t c) { return table_at(s, h).cells[0][c]; };
    auto set = [&](Json p) {
        p["handle"] = h.hex();
        p["row"] = 0;
        p["col"] = 1;
        auto r = s.execute("table.set", p);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(*r, (Json{{"handle", h.hex()}}));
    };
    set({{"text", " =A1+1"}});
    EXPECT_EQ(cell(1).formula, "=A1+1");
    EXPECT_EQ(cell(1).text, "5");
    set({{"formula", " Sum(A1:A1) "}, {"text", "ignored"}});
    EXPECT_EQ(cell(1).formula, "=Sum(A1:A1)");
    EXPECT_EQ(cell(1).text, "4");
    // A text or formula that is no string is refused and changes nothing.
    auto refused = [&](Json p) {
        p["handle"] = h.hex();
        p["row"] = 0;
        p["col"] = 1;
        const auto before = cell(1);
        auto r = s.execute("table.set", p);
        EXPECT_EQ(cell(1), before) << p.dump();
        return r ? std::string() : r.error().text();
    };
    EXPECT_EQ(refused({{"text", "  plain  "}, {"formula", 5}}),
              "invalid parameters for `table.set`: `formula` (text) is required");
    EXPECT_EQ(refused({{"text", 5}}), "invalid parameters for `table.set`: `text` (text) is required");
    set({{"text", "  plain  "}});
    EXPECT_FALSE(cell(1).formula);
    EXPECT_EQ(cell(1).text, "  plain  ");
    set({{"text", ""}});
    EXPECT_EQ(cell(1).text, "");
    // Editing a cell recalculates the table.
    set({{"text", "=A1*2"}});
    ASSERT_TRUE(s.execute("table.set", Json{{"handle", h.hex()}, {"row", 0}, {"col", 0}, {"text", "10"}}));
    EXPECT_EQ(cell(1).text, "20");
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Set Table Cell");
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(cell(1).text, "8");
}

TEST(TableSet, BadFormulasFailFirst) {
    Session s = Session::create();
    const Handle h = add_table(s, Json::parse(R"({"at":[0,0]})"));
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", h.hex()}, {"row", 0}, {"col", 0}, {"formula", "Sum("}}),
              "invalid parameters for `table.set`: #SYNTAX: not a formula Brivok can evaluate: =Sum(");
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", "zz"}, {"row", 0}, {"col", 0}, {"text", "=(((1"}}),
              "invalid parameters for `table.set`: #SYNTAX: not a formula Brivok can evaluate: =(((1");
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", h.hex()}, {"row", 0}, {"col", 0}, {"formula", " "}}),
              "invalid parameters for `table.set`: #SYNTAX: not a formula Brivok can evaluate: =");
    const std::string deep = "=" + std::string(33, '-') + "1";
    EXPECT_EQ(fail(s, "table.set", Json{{"handle", h.hex()}, {"row", 0}, {"col", 0}, {"formula", deep}}),
              "invalid parameters for `table.set`: #LIMIT: not a formula Brivok can evaluate: " + deep);
}

TEST(TableFormula, BuildsFormulas) {
    Session s = Session::create();
    const Handle h = add_table(
        s, Json::parse(R"({"at":[0,0],"title":"T","header":["a","b"],"rows":4,"cells":[["1","2"],["3","4"],["5","6"]]})"));
    struct Case {
        Json params;
        const char* formula;
        const char* text;
    };
    const Case cases[] = {
        {{{"function", "SUM"}, {"row", 5}, {"col", 0}}, "=Sum(A3:A5)", "9"},
        {{{"function", " average "}, {"row", 5}, {"col", 1}}, "=Average(B3:B5)", "4"},
        {{{"row", 5}, {"col", 1}, {"range", " A3:B4 "}}, "=Sum(A3:B4)", "10"},
        {{{"function", "count"}, {"row", 5}, {"col", 0}, {"range", "A1:B5"}}, "=Count(A1:B5)", "6"},
        {{{"function", "cell"}, {"row", 5}, {"col", 0}, {"cell", "b$2"}}, "=b$2", "#VALUE"},
        {{{"function", "equation"}, {"row", 5}, {"col", 0}, {"expression", "A3*2"}}, "=A3*2", "2"},
        {{{"function", "equation"}, {"row", 5}, {"col", 0}, {"expression", " =max(A3:B5) "}}, "=max(A3:B5)", "6"},
    };
    for (const Case& c : cases) {
        Json p = c.params;
        p["handle"] = h.hex();
        auto r = s.execute("table.formula", p);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(*r, (Json{{"handle", h.hex()}, {"formula", c.formula}}));
        const auto& cell = table_at(s, h).cells[5][p.at("col").get<std::size_t>()];
        EXPECT_EQ(cell.formula, c.formula);
        EXPECT_EQ(cell.text, c.text) << c.formula;
    }
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Insert Table Formula");
}

TEST(TableFormula, Refusals) {
    Session s = Session::create();
    const Handle h = add_table(s, Json::parse(R"({"at":[0,0],"title":"T","header":["a"],"rows":4})"));
    const std::pair<Json, const char*> cases[] = {
        {{{"function", "avg"}, {"row", 5}, {"col", 0}},
         "invalid parameters for `table.formula`: unknown function avg (sum, average, count, min, max, cell, equation)"},
        {{{"row", 2}, {"col", 0}},
         "invalid parameters for `table.formula`: `range` is required (no data cells above this one)"},
        {{{"row", 3.0}, {"col", 0}}, "invalid parameters for `table.formula`: `row` is required"},
        {{{"row", 3}}, "invalid parameters for `table.formula`: `col` is required"},
        {{{"function", "cell"}, {"row", 3}, {"col", 0}}, "invalid parameters for `table.formula`: `cell` (e.g. \"A1\") is required"},
        {{{"function", "cell"}, {"row", 3}, {"col", 0}, {"cell", "B0"}}, "invalid parameters for `table.formula`: invalid cell B0"},
        {{{"function", "equation"}, {"row", 3}, {"col", 0}}, "invalid parameters for `table.formula`: `expression` is required"},
        {{{"row", 3}, {"col", 0}, {"range", "A1:"}},
         "invalid parameters for `table.set`: #SYNTAX: not a formula Brivok can evaluate: =Sum(A1:)"},
        {{{"row", 9}, {"col", 0}, {"range", "A1:A2"}}, "invalid parameters for `table.set`: cell (9, 0) is outside the 6\u00d71 table"},
    };
    for (const auto& [params, want] : cases) {
        Json p = params;
        p["handle"] = h.hex();
        EXPECT_EQ(fail(s, "table.formula", p), want) << p.dump();
    }
    // The default range starts below the title and header whichever way the table is named.
    auto r = s.execute("table.formula", Json{{"handle", h.value()}, {"row", 4}, {"col", 0}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("formula"), "=Sum(A3:A4)");
    s.set_selection({h});
    r = s.execute("table.formula", Json{{"row", 5}, {"col", 0}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("formula"), "=Sum(A3:A5)");
    EXPECT_EQ(fail(s, "table.formula", Json{{"function", 3}, {"row", 5}, {"col", 0}}),
              "invalid parameters for `table.formula`: `function` (text) is required");
}

// A row grows to the lines its cells' texts need at their style's text height and margins (5/3 of
// the height a line, 0.06 above and below in the default style), scaled with the table, as a new
// table and after every edit; a merged cell's need goes to its last row; rows never shrink.
TEST(TableFit, RowsGrowToTheLinesOfTheirCells) {
    Session s = Session::create();
    const Handle h = add_table(s, Json::parse(R"({"at":[0,0],"cols":2,"cells":[["x\ny","z"],["one"],[""]]})"));
    const auto heights = [&] { return table_at(s, h).rowHeights; };
    EXPECT_NEAR(heights()[0], 0.3 + 0.18 + 0.12, 1e-12) << "two lines";
    EXPECT_NEAR(heights()[1], 0.42, 1e-12) << "one line fits the default row";

    ASSERT_TRUE(s.execute("table.set", Json::parse(R"({"handle":"100","row":2,"col":1,"text":"1\r\n2\r3"})")));
    EXPECT_NEAR(heights()[2], 0.6 + 0.18 + 0.12, 1e-12);
    ASSERT_TRUE(s.execute("table.set", Json::parse(R"({"handle":"100","row":2,"col":1,"text":"1"})")));
    EXPECT_NEAR(heights()[2], 0.9, 1e-12) << "a row does not shrink";

    // Four lines over the merged rows 0 and 1 (0.6 + 0.42 high) need 1.2: the last row takes it.
    ASSERT_TRUE(s.execute("table.merge", Json::parse(R"({"handle":"100","row":0,"col":1,"rows":2})")));
    ASSERT_TRUE(s.execute("table.set", Json::parse(R"({"handle":"100","row":1,"col":1,"text":"a\nb\nc\nd"})")));
    EXPECT_NEAR(heights()[0], 0.6, 1e-12);
    EXPECT_NEAR(heights()[1], 0.6, 1e-12);

    // A cell style's own text height, and a table scaled to twice the style's text height.
    ASSERT_TRUE(s.execute("tablestyle.cellstyle", Json::parse(R"({"name":"Big","textHeight":0.5})")));
    ASSERT_TRUE(s.execute("table.cellstyle", Json::parse(R"({"handle":"100","style":"Big","row":1,"col":0})")));
    EXPECT_NEAR(heights()[1], 0.5 + 0.12, 1e-12);
    ASSERT_TRUE(s.execute("scale", Json::parse(R"({"handles":["100"],"base":[0,0],"factor":2})")));
    ASSERT_TRUE(s.execute("table.set", Json::parse(R"({"handle":"100","row":0,"col":0,"text":"x\ny\nz"})")));
    EXPECT_NEAR(heights()[0], 2 * (0.6 + 0.18 + 0.12), 1e-12);
    // Tables of a table style follow a change of its cell style at once.
    ASSERT_TRUE(s.execute("tablestyle.cellstyle", Json::parse(R"({"name":"Big","textHeight":1})")));
    EXPECT_NEAR(heights()[1], 2 * (1 + 0.12), 1e-12);
    // And a change of the table style's own margin: the one-line row 2 (1.8 high) needs 2 * 1.18.
    ASSERT_TRUE(s.execute("tablestyle", Json::parse(R"({"name":"standard","margin":0.5})")));
    EXPECT_NEAR(heights()[2], 2 * (0.18 + 1), 1e-12);
}
